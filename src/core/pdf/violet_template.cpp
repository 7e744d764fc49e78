/*
 * Turns a document's maps into a column of layout blocks and renders it as a PDF. build reads the
 * inter-state flag once and hands it to both the item table and the totals, so the two show the
 * same tax split. It then stacks the title row, number and date pairs, cards, table, totals, notes
 * and closing block, with fixed gaps between them. The footer, totals rows and signature block are
 * borrowed from ClassicTemplate, so a change there shows up here too.
 */
#include "core/pdf/violet_template.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/document_text.h"
#include "core/pdf/template_parts.h"
#include "core/utils/app_fonts.h"

using namespace pdf;
using namespace TemplateParts;

namespace {

using T = DocumentText;

// The leading FF of these values is the alpha byte, so the colours are fully opaque.
const QColor kAccent = argb(0xFF6D28D9);
const QColor kFrame = argb(0xFFB0BEC5);
const QColor kGrid = argb(0xFFCFD8DC);
const QColor kLine = argb(0xFF455A64);
const QColor kLabel = argb(0xFF607D8B);
const QColor kNote = argb(0xFF78909C);
const QColor kStripe = argb(0xFFECEFF1);
const QColor kWhite = QColor(255, 255, 255);
const QColor kBlack = QColor(0, 0, 0);

// Callers get their own copy and may adjust it, as the totals panel does with padding and width.
BoxStyle frame(bool shrink) {
    BoxStyle s;
    s.border = kFrame;
    s.borderWidth = 0.5;
    s.radius = 4;
    s.padding = QMarginsF(10, 10, 10, 10);
    s.shrink = shrink;
    return s;
}

// The 2 points of space above belong to the block, so lines can be stacked without separate gaps.
BlockPtr line(const QString& s) {
    return column({gap(0, 2), txt(s, 8, false, kLine)}, Align::Stretch);
}

// Adds side space only; the space above and below the cells comes from the table's own cell
// padding.
BlockPtr padded(BlockPtr b, double side) {
    BoxStyle s;
    s.padding = QMarginsF(side, 0, side, 0);
    return box(std::move(b), s);
}

// The fixed columns take 356 points with IGST and 397 with CGST and SGST; the item name gets what
// is left of the width.
BlockPtr itemsTable(const QVariantList& items, bool inter) {
    struct Col {
        const char* header;
        double width;  // 0: the rest
        Qt::Alignment align;
    };
    const Qt::Alignment L = Qt::AlignLeft, C = Qt::AlignHCenter, R = Qt::AlignRight;
    const std::vector<Col> cols =
        inter ? std::vector<Col>{{"Item", 0, L},  {"GST Rate", 45, C}, {"Qty", 30, C},
                                 {"Rate", 65, R}, {"Amount", 70, R},   {"IGST", 68, R},
                                 {"Total", 78, R}}
              : std::vector<Col>{{"Item", 0, L},  {"GST Rate", 45, C}, {"Qty", 30, C},
                                 {"Rate", 62, R}, {"Amount", 66, R},   {"CGST", 60, R},
                                 {"SGST", 60, R}, {"Total", 74, R}};
    std::vector<Column> columns;
    std::vector<BlockPtr> header;
    for (const Col& c : cols) {
        columns.push_back(c.width > 0 ? Column{c.width, 0} : Column{0, 3});
        // Narrow side space keeps "GST Rate" on one line in its 45 pt.
        header.push_back(padded(txt(QString::fromLatin1(c.header), 7.5, true, kWhite, C), 2));
    }
    std::vector<std::vector<BlockPtr>> rows;
    int index = 0;
    for (const QVariant& v : items) {
        const QVariantMap item = v.toMap();
        // The presence of the key decides, not its content: an unreadable qty_display reads as 0
        // and does not fall back to quantity.
        const double qty = item.contains(QStringLiteral("qty_display")) ? num(item, "qty_display")
                                                                        : num(item, "quantity");
        const double tax = num(item, "gst_amount");
        // The cells must follow the order of cols: five shared ones, then one or two tax cells,
        // then the total, which makes 7 or 8 to match the header.
        std::vector<BlockPtr> cells{
            txt(QString::number(++index) + QStringLiteral(". ") + str(item, "product_name"), 8),
            txt(T::fixed(num(item, "gst_rate"), 0) + QLatin1Char('%'), 8, false, kBlack, C),
            txt(T::quantity(qty), 8, false, kBlack, C),
            txt(T::inr(num(item, "price")), 8, false, kBlack, R),
            txt(T::inr(num(item, "taxable_amount")), 8, false, kBlack, R)};
        if (inter) {
            cells.push_back(txt(T::inr(tax), 8, false, kBlack, R));
        } else {
            // An item carries one tax amount, split evenly here: 36 shows as 18 and 18. The totals
            // panel does not add these up but reads the document's own cgst and sgst.
            cells.push_back(txt(T::inr(tax / 2), 8, false, kBlack, R));
            cells.push_back(txt(T::inr(tax / 2), 8, false, kBlack, R));
        }
        cells.push_back(txt(T::inr(num(item, "total")), 8, false, kBlack, R));
        for (BlockPtr& cell : cells) cell = padded(cell, 6);
        rows.push_back(std::move(cells));
    }
    TableStyle style;
    // No side padding here, since the cells already bring their own: 2 points in the header and 6
    // in the rows.
    style.cellPadding = QMarginsF(0, 4, 0, 4);
    style.grid = kGrid;
    style.headerFill = kAccent;
    style.rowFills = {kWhite, kStripe};
    // A table that runs over several pages shows its header once, at the top.
    style.repeatHeader = false;
    return table(std::move(columns), std::move(header), std::move(rows), style);
}

// The flag selects the tax rows, which are printed even at 0. Discount and TCS need a positive
// amount, while the round-off may have either sign.
BlockPtr totalsBox(const QVariantMap& d, bool inter) {
    using ClassicTemplate::totalsRow;
    std::vector<BlockPtr> rows{totalsRow(QStringLiteral("Amount"), T::inr(num(d, "subtotal")))};
    if (inter) {
        rows.push_back(totalsRow(QStringLiteral("IGST"), T::inr(num(d, "igst"))));
    } else {
        rows.push_back(totalsRow(QStringLiteral("CGST"), T::inr(num(d, "cgst"))));
        rows.push_back(totalsRow(QStringLiteral("SGST"), T::inr(num(d, "sgst"))));
    }
    if (const double flat = num(d, "flat_discount"); flat > 0)
        rows.push_back(totalsRow(QStringLiteral("Discount"), QStringLiteral("- ") + T::inr(flat)));
    if (const double tcs = num(d, "tcs_amount"); tcs > 0)
        rows.push_back(totalsRow(QStringLiteral("TCS"), T::inr(tcs)));
    if (const double r = num(d, "round_off"); r != 0)
        rows.push_back(totalsRow(QStringLiteral("Round Off"), T::signedAmount(r)));
    BoxStyle band;
    band.fill = kAccent;
    rows.push_back(
        box(totalsRow(QStringLiteral("Total (INR)"), T::inr(num(d, "total")), true, kWhite), band));
    BoxStyle panel = frame(false);
    // Dropping the frame's 10 point padding lets the coloured total band reach the panel's border.
    panel.padding = QMarginsF();
    panel.width = 260;
    return aligned(box(column(rows), panel), Align::End);
}

// Numbers the notes when at least two non-blank lines remain. "Pay by Friday", a blank line and
// "No returns" become "1. Pay by Friday" and "2. No returns".
BlockPtr notesBox(const QString& notes) {
    QStringList kept;
    for (const QString& l : notes.split(QLatin1Char('\n'))) {
        if (!l.trimmed().isEmpty())
            kept << l;
    }
    std::vector<BlockPtr> body{txt(QStringLiteral("Additional Notes"), 10, true, kAccent),
                               gap(0, 6)};
    // With one line or none, the original text is printed unnumbered, blank lines included.
    if (kept.size() < 2) {
        body.push_back(txt(notes, 8, false, kLine));
    } else {
        for (int i = 0; i < kept.size(); ++i) {
            body.push_back(
                txt(QString::number(i + 1) + QStringLiteral(". ") + kept[i], 8, false, kLine));
            body.push_back(gap(0, 3));
        }
    }
    return aligned(box(column(body, Align::Start), frame(true)), Align::Start);
}

}  // namespace

namespace VioletTemplate {

// Splitting keeps empty pieces, so repeated blanks survive the join. The first character is not
// raised: "tax INVOICE" becomes "tax Invoice".
QString titleCase(const QString& text) {
    QStringList pieces = text.split(QLatin1Char(' '));
    for (QString& p : pieces) {
        if (!p.isEmpty())
            p = p.left(1) + p.mid(1).toLower();
    }
    return pieces.join(QLatin1Char(' '));
}

BlockPtr meta(const QString& label, const QString& value) {
    return column({txt(label, 8, false, kLabel), gap(0, 2), txt(value, 10, true)}, Align::Start);
}

BlockPtr card(const QString& title, std::vector<BlockPtr> lines) {
    std::vector<BlockPtr> body{txt(title, 11, true, kAccent), gap(0, 6)};
    for (BlockPtr& l : lines) body.push_back(std::move(l));
    return box(column(body, Align::Stretch), frame(false));
}

// The name line is always there; address, place and contact lines are skipped when empty, so the
// card closes up without holes.
std::vector<BlockPtr> fromLines(const QVariantMap& b) {
    std::vector<BlockPtr> lines{txt(businessName(b), 10, true)};
    if (const QString a = str(b, "address"); !a.isEmpty())
        lines.push_back(line(a));
    if (const QString p = placeLine(b, true); !p.isEmpty())
        lines.push_back(line(p));
    // The order of this array is the order on the card.
    const std::pair<const char*, const char*> labelled[] = {
        {"gstin", "GSTIN: "}, {"phone", "Phone: "}, {"email", "Email: "}};
    for (const auto& [key, label] : labelled) {
        if (const QString v = str(b, key); !v.isEmpty())
            lines.push_back(line(QLatin1String(label) + v));
    }
    return lines;
}

// Reads the party_ keys, which lets build pass the whole document map as the party. The name line
// stays even when the name is empty.
std::vector<BlockPtr> toLines(const QVariantMap& d) {
    std::vector<BlockPtr> lines{txt(str(d, "party_name"), 10, true)};
    if (const QString a = str(d, "party_address"); !a.isEmpty())
        lines.push_back(line(a));
    if (const QString g = str(d, "party_gstin"); !g.isEmpty())
        lines.push_back(line(QStringLiteral("GSTIN: ") + g));
    if (const QString p = str(d, "party_phone"); !p.isEmpty())
        lines.push_back(line(QStringLiteral("Phone: ") + p));
    return lines;
}

BlockPtr titleRow(const QString& title, const QVariantMap& business) {
    std::vector<Cell> cells{Cell::grow(txt(title, 26, true, kAccent))};
    if (const QImage logo = imageOf(business.value(QStringLiteral("logo_bytes"))); !logo.isNull()) {
        // The logo is 46 points high with its width in proportion, up to 200: a 300 × 100 image
        // gets 138. A 1000 × 100 one would need 460, is held to 200 and so shrinks to 20 points
        // high.
        const double w = logo.height() > 0 ? 46.0 * logo.width() / logo.height() : 46;
        cells.push_back(Cell::width(fittedImage(logo, std::min(w, 200.0), 46), std::min(w, 200.0)));
    }
    return row(std::move(cells), Align::Start);
}

// Both cards grow, sharing the width around a 12 point gap. The stem "Invoice" gives the titles
// "Invoice From" and "Invoice For".
BlockPtr cardRow(const QString& stem, const QVariantMap& business, const QVariantMap& party) {
    return row({Cell::grow(card(stem + QStringLiteral(" From"), fromLines(business))),
                Cell::width(gap(12, 0), 12),
                Cell::grow(card(stem + QStringLiteral(" For"), toLines(party)))},
               Align::Start);
}

BlockPtr closingNote() {
    return txt(
        QStringLiteral("This is an electronically generated document, no signature is required."),
        8, false, kNote);
}

Document build(const DocumentInput& in) {
    const QVariantMap& d = in.document;
    const bool inter = T::flag(d.value(QStringLiteral("is_inter_state")));
    // Used in the heading, the pair labels and the card titles, so "TAX INVOICE" leads to "Tax
    // Invoice No" and "Tax Invoice From".
    const QString stem = titleCase(in.title);

    QString thirdLabel, thirdValue;
    // One further date is shown at most: the first filled one of due date, validity and delivery
    // date. A document with both of the first two shows the due date.
    if (const QString due = str(d, "due_date"); !due.isEmpty()) {
        thirdLabel = QStringLiteral("Due Date");
        thirdValue = due;
    } else if (const QString valid = str(d, "valid_until"); !valid.isEmpty()) {
        thirdLabel = QStringLiteral("Valid Till Date");
        thirdValue = valid;
    } else {
        thirdLabel = QStringLiteral("Delivery Date");
        thirdValue = str(d, "delivery_date");
    }
    std::vector<Cell> pairs{
        Cell::natural(meta(stem + QStringLiteral(" No"), str(d, "invoice_number"))),
        Cell::width(gap(30, 0), 30),
        Cell::natural(meta(stem + QStringLiteral(" Date"), str(d, "date")))};
    // The spacer is added together with its pair, so a missing date leaves no loose gap at the
    // end.
    if (!thirdValue.isEmpty()) {
        pairs.push_back(Cell::width(gap(30, 0), 30));
        pairs.push_back(Cell::natural(meta(thirdLabel, thirdValue)));
    }

    Document doc;
    // The PDF's title is the document number, or the given title in its original case when there
    // is none.
    doc.title = str(d, "invoice_number").isEmpty() ? in.title : str(d, "invoice_number");
    doc.footer = ClassicTemplate::footer;
    std::vector<BlockPtr>& body = doc.body;
    body.push_back(titleRow(stem, in.business));
    body.push_back(gap(0, 10));
    body.push_back(row(std::move(pairs), Align::Center));
    body.push_back(gap(0, 14));
    body.push_back(cardRow(stem, in.business, d));
    body.push_back(gap(0, 14));
    body.push_back(itemsTable(in.items, inter));
    body.push_back(gap(0, 12));
    body.push_back(totalsBox(d, inter));
    if (const QString notes = str(d, "notes"); !notes.isEmpty()) {
        body.push_back(gap(0, 14));
        body.push_back(notesBox(notes));
    }
    body.push_back(gap(0, 20));
    // The closing note says that no signature is required, so it must not appear together with the
    // signature block.
    if (in.showStatusStamp)
        body.push_back(
            ClassicTemplate::signatureBlock(in.business, ClassicTemplate::paymentStatus(d), true));
    else
        body.push_back(closingNote());
    return doc;
}

// Does its work on the calling thread and does not call AppFonts::load itself.
QByteArray render(const DocumentInput& in) {
    return build(in).render(AppFonts::families());
}

}  // namespace VioletTemplate
