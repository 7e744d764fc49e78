/*
 * Lays out an invoice as a stack of ruled boxes and two tables, built from the maps in a
 * DocumentInput. build first reduces the items to Line records, then passes the same records to
 * the particulars table and the tax analysis, so both show the same net amounts. Totals and
 * document-level taxes are read from the document map and are not summed from the lines. The
 * inter-state flag is read once and decides in each part whether IGST or the CGST and SGST pair is
 * shown. render builds the document and lays it out in one call.
 */
#include "core/pdf/tally_template.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/document_text.h"
#include "core/pdf/template_parts.h"
#include "core/utils/app_fonts.h"

using namespace pdf;
using namespace TemplateParts;

namespace {

using T = DocumentText;

const QColor kRule = argb(0xFF90A4AE);
const QColor kFill = argb(0xFFFFF9C4);
const QColor kHead = argb(0xFF37474F);
const QColor kLabel = argb(0xFF546E7A);
const QColor kTaxLabel = argb(0xFF455A64);
const QColor kBand = argb(0xFF4472C4);
const QColor kWhite = QColor(255, 255, 255);
const QColor kBlack = QColor(0, 0, 0);

BoxStyle bordered(QMarginsF padding, bool shrink = false) {
    BoxStyle s;
    s.border = kRule;
    s.borderWidth = 0.5;
    s.padding = padding;
    s.shrink = shrink;
    return s;
}

Qt::Alignment side(bool right) {
    return right ? Qt::AlignRight : Qt::AlignLeft;
}

// Header, plain and bold cells share the 8 pt size and differ in weight and colour; pass right for
// amounts so that they end on one edge.
BlockPtr hd(const QString& s, bool right = false) {
    return txt(s, 8, true, kHead, side(right));
}

BlockPtr cell(const QString& s, bool right = false) {
    return txt(s, 8, false, kBlack, side(right));
}

BlockPtr boldCell(const QString& s, bool right = false) {
    return txt(s, 8, true, kBlack, side(right));
}

// The 5 pt sides and 3 pt top and bottom of a summary row inside a table
// whose cells have 4 pt: one point less above and below.
BlockPtr tight(BlockPtr b) {
    BoxStyle s;
    s.padding = QMarginsF(0, -1, 0, -1);
    return box(std::move(b), s);
}

// Gives four cells to match the particulars table: the label stands right-aligned under
// Particulars, the amount under Amount, and the other two stay blank.
std::vector<BlockPtr> taxRow(const QString& label, const QString& amount) {
    return {tight(gap(0, 0)), tight(txt(label, 8, false, kTaxLabel, Qt::AlignRight)),
            tight(gap(0, 0)), tight(cell(amount, true))};
}

// The label cell takes the spare width, which pushes the value to the right edge.
BlockPtr meta(const QString& label, const QString& value) {
    BoxStyle pad;
    pad.padding = QMarginsF(5, 3, 5, 3);
    return box(row({Cell::grow(txt(label, 7.5, false, kLabel)),
                    Cell::natural(txt(value, 7.5, true, kBlack, Qt::AlignRight))},
                   Align::Start),
               pad);
}

// An item with its figures worked out once. amount is net of the line discount, rate is a
// percentage, and cgst, sgst and igst are money amounts.
struct Line {
    QVariantMap item;
    double qty = 0, price = 0, amount = 0, rate = 0, cgst = 0, sgst = 0, igst = 0;
};

// The fallback is read only when the first key is absent. A cgst_amount of 0 therefore stays 0,
// even if cgst holds something else.
double taxOf(const QVariantMap& item, const char* key, const char* fallback) {
    return numEither(item, key, fallback);
}

std::vector<Line> linesOf(const QVariantList& items) {
    std::vector<Line> lines;
    for (const QVariant& v : items) {
        Line l;
        l.item = v.toMap();
        // A qty_display key wins over quantity whenever it is present, and the price is multiplied
        // by whichever was chosen.
        l.qty = l.item.contains(QStringLiteral("qty_display")) ? num(l.item, "qty_display")
                                                               : num(l.item, "quantity");
        l.price = num(l.item, "price");
        // A quantity of 3 at 200 with a discount of 10 gives a gross of 600 and an amount of 540.
        // The tax amounts below are taken as stored and are not worked out from this figure.
        const double gross = l.qty * l.price;
        l.amount = gross - gross * num(l.item, "discount") / 100;
        l.rate = num(l.item, "gst_rate");
        l.cgst = taxOf(l.item, "cgst_amount", "cgst");
        l.sgst = taxOf(l.item, "sgst_amount", "sgst");
        l.igst = taxOf(l.item, "igst_amount", "igst");
        lines.push_back(std::move(l));
    }
    return lines;
}

// Three cells side by side: the logo, the seller's details, and a list of invoice particulars. The
// outer frame comes from bordered, while the two inner lines are the logo cell's right edge and
// the particulars cell's left edge.
BlockPtr sellerBox(const QVariantMap& b, const QVariantMap& d, bool inter) {
    // The logo, or a placeholder glyph when the business has none.
    BlockPtr logo;
    // imageOf gives a null image for missing or undecodable bytes, so both cases end in the
    // placeholder.
    const QImage img = imageOf(b.value(QStringLiteral("logo_bytes")));
    if (!img.isNull()) {
        logo = fittedImage(img, 68, 68);
    } else {
        logo = column({gap(0, 14), aligned(pictureIcon(24, kRule), Align::Center), gap(0, 4),
                       txt(QStringLiteral("Logo"), 7, false, argb(0xFF78909C), Qt::AlignHCenter)},
                      Align::Stretch);
    }
    // The 68 pt image and 6 pt of padding on each side make exactly 80 pt, the cell's width and
    // least height. The minimum keeps the cell from shrinking around the shorter placeholder. The
    // width is repeated in the row below, so change both together.
    EdgeStyle logoCell;
    logoCell.edges = Right;
    logoCell.line = kRule;
    logoCell.padding = QMarginsF(6, 6, 6, 6);
    logoCell.width = 80;
    logoCell.minHeight = 80;

    std::vector<BlockPtr> seller{txt(str(b, "name"), 10, true)};
    QStringList lines;
    // Plain values may be empty here because the loop below skips empty lines. The GSTIN and phone
    // are tested first, since their prefix alone would make the line non-empty and let it through.
    lines << str(b, "address") << placeLine(b, true);
    if (const QString g = str(b, "gstin"); !g.isEmpty())
        lines << QStringLiteral("GSTIN: ") + g;
    if (const QString p = str(b, "phone"); !p.isEmpty())
        lines << QStringLiteral("Ph: ") + p;
    lines << str(b, "email");
    for (const QString& l : lines) {
        if (!l.isEmpty())
            seller.push_back(txt(l, 8));
    }
    BoxStyle sellerPad;
    sellerPad.padding = QMarginsF(6, 6, 6, 6);

    // One block placed several times in the list; blocks are held by shared pointers and painting
    // does not change them.
    const BlockPtr divider = rule(0.5, kRule, 0.5);
    std::vector<BlockPtr> particulars{
        meta(QStringLiteral("Invoice No."), str(d, "invoice_number")),
        divider,
        meta(QStringLiteral("Dated"), str(d, "date")),
        divider,
        meta(QStringLiteral("Mode of Payment"), str(d, "payment_mode")),
        divider};
    // The optional row brings its own divider, so the list has one rule between neighbours whether
    // or not there is a due date. Supply Type closes the list and has none after it.
    if (const QString due = str(d, "due_date"); !due.isEmpty()) {
        particulars.push_back(meta(QStringLiteral("Due Date"), due));
        particulars.push_back(divider);
    }
    particulars.push_back(meta(QStringLiteral("Supply Type"), inter
                                                                  ? QStringLiteral("Inter-State")
                                                                  : QStringLiteral("Intra-State")));
    // This width must also match its cell in the row below.
    EdgeStyle particularsCell;
    particularsCell.edges = Left;
    particularsCell.line = kRule;
    particularsCell.width = 180;

    // Stretch gives the cells the full row height, so the inner lines reach the frame even when
    // one column is shorter than the others.
    return box(row({Cell::width(edged(logo, logoCell), 80),
                    Cell::grow(box(column(seller, Align::Stretch), sellerPad)),
                    Cell::width(edged(column(particulars, Align::Stretch), particularsCell), 180)},
                   Align::Stretch),
               bordered(QMarginsF()));
}

// Two boxes, the filled caption above the buyer's details, each shrunk to its content and set at
// the left. The name line is added even when empty; address, GSTIN and phone only when they have
// text.
BlockPtr buyer(const QVariantMap& d) {
    BoxStyle label = bordered(QMarginsF(6, 3, 6, 3), true);
    label.fill = kFill;
    std::vector<BlockPtr> lines{txt(str(d, "party_name"), 9, true)};
    if (const QString a = str(d, "party_address"); !a.isEmpty())
        lines.push_back(txt(a, 8));
    if (const QString g = str(d, "party_gstin"); !g.isEmpty())
        lines.push_back(txt(QStringLiteral("GSTIN: ") + g, 8));
    if (const QString p = str(d, "party_phone"); !p.isEmpty())
        lines.push_back(txt(QStringLiteral("Ph: ") + p, 8));
    return column(
        {aligned(box(txt(QStringLiteral("Buyer (Bill to)"), 9, true), label), Align::Start),
         aligned(box(column(lines, Align::Start), bordered(QMarginsF(6, 6, 6, 6), true)),
                 Align::Start)},
        Align::Stretch);
}

// The look shared by both tables. Each caller gets its own copy, so setting row fills on one
// leaves the other alone. The header is printed once and not repeated on a following page.
TableStyle gridStyle() {
    TableStyle style;
    style.cellPadding = QMarginsF(5, 4, 5, 4);
    style.grid = kRule;
    style.headerFill = kFill;
    style.repeatHeader = false;
    return style;
}

// Rows go in a fixed order: items, a blank spacer, taxes, optional adjustments, then the total.
// The total must stay last, because the fill is given to the final row.
BlockPtr particularsTable(const std::vector<Line>& lines, const QVariantMap& d, bool inter) {
    std::vector<std::vector<BlockPtr>> rows;
    int index = 0;
    for (const Line& l : lines) {
        const QString unit = T::unitOf(l.item).value_or(QString());
        // The small second line shows the price before discount, while the Amount column is net: 3
        // at 200 less 10 percent reads "@" the price of 200 beside an amount of 540.
        const BlockPtr name = column({boldCell(str(l.item, "product_name")),
                                      txt(T::quantity(l.qty) + QLatin1Char(' ') + unit +
                                              QStringLiteral(" @ ") + T::inr(l.price),
                                          7, false, kLabel)},
                                     Align::Stretch);
        // The serial number is raised before it is printed, so it starts at 1.
        rows.push_back({cell(QString::number(++index)), name, cell(str(l.item, "hsn_code")),
                        cell(T::inr(l.amount), true)});
    }
    rows.push_back({gap(0, 0), gap(0, 0), gap(0, 0), gap(0, 0)});
    // Only the taxes that apply get a row, even when their amount is zero.
    if (inter) {
        rows.push_back(taxRow(QStringLiteral("IGST"), T::inr(num(d, "igst"))));
    } else {
        rows.push_back(taxRow(QStringLiteral("CGST"), T::inr(num(d, "cgst"))));
        rows.push_back(taxRow(QStringLiteral("SGST"), T::inr(num(d, "sgst"))));
    }
    // The line amounts above are net of their discounts already: the line
    // discount is not taken off a second time here.
    if (const double flat = num(d, "flat_discount"); flat > 0)
        rows.push_back(
            taxRow(QStringLiteral("Less: Discount"), QStringLiteral("- ") + T::inr(flat)));
    // TCS appears only when positive, but rounding can go either way: -0.40 and 0.40 both get a
    // row, and only an exact 0 is left out.
    if (const double tcs = num(d, "tcs_amount"); tcs > 0)
        rows.push_back(taxRow(QStringLiteral("TCS"), T::inr(tcs)));
    if (const double r = num(d, "round_off"); r != 0)
        rows.push_back(taxRow(QStringLiteral("Round Off"), T::signedAmount(r)));
    rows.push_back({gap(0, 0), gap(0, 0), boldCell(QStringLiteral("Total")),
                    boldCell(T::inr(num(d, "total")), true)});
    // Set up after the last row is added, since rowFills takes one entry for each row. The spacer
    // and total are added even for an invoice without items, so back() has a row to point at.
    TableStyle style = gridStyle();
    // Only the last row, the total, is filled.
    style.rowFills.assign(rows.size(), QColor());
    style.rowFills.back() = kFill;
    // Three columns are fixed at 24, 56 and 72 pt, 152 in all; Particulars takes whatever width is
    // left.
    return table({{24, 0}, {0, 1}, {56, 0}, {72, 0}},
                 {hd(QStringLiteral("Sl.")), hd(QStringLiteral("Particulars")),
                  hd(QStringLiteral("HSN/SAC")), hd(QStringLiteral("Amount"), true)},
                 std::move(rows), style);
}

// One row for each invoice line, with no merging of equal HSN codes. Inter-state tables have 5
// columns and others 7, and the header, the line rows and the total row must each supply that many
// cells.
BlockPtr taxAnalysis(const std::vector<Line>& lines, const QVariantMap& d, bool inter) {
    std::vector<Column> columns{{0, 1}, {64, 0}};
    std::vector<BlockPtr> head{hd(QStringLiteral("HSN/SAC")), hd(QStringLiteral("Taxable"))};
    const QStringList kinds = inter ? QStringList{QStringLiteral("IGST")}
                                    : QStringList{QStringLiteral("CGST"), QStringLiteral("SGST")};
    for (const QString& k : kinds) {
        columns.push_back({42, 0});
        columns.push_back({56, 0});
        head.push_back(hd(k + QStringLiteral(" Rate")));
        head.push_back(hd(k + QStringLiteral(" Amt")));
    }
    columns.push_back({64, 0});
    head.push_back(hd(QStringLiteral("Total Tax"), true));

    std::vector<std::vector<BlockPtr>> rows;
    for (const Line& l : lines) {
        std::vector<BlockPtr> r{cell(str(l.item, "hsn_code")), cell(T::inr(l.amount), true)};
        if (inter) {
            // The rate is printed as stored, with "0" when the key is missing; the other branch
            // formats a number because it has to halve it.
            const QString rate = l.item.contains(QStringLiteral("gst_rate"))
                                     ? str(l.item, "gst_rate")
                                     : QStringLiteral("0");
            r.push_back(cell(rate + QLatin1Char('%'), true));
            r.push_back(cell(T::inr(l.igst), true));
            // IGST is the only tax on this line, so it is also the line's total tax.
            r.push_back(cell(T::inr(l.igst), true));
        } else {
            // CGST and SGST each carry half the GST rate: 18 gives 9.00% and 5 gives 2.50%, which
            // is why two decimals are kept.
            const QString half = T::fixed(l.rate / 2, 2) + QLatin1Char('%');
            r.push_back(cell(half, true));
            r.push_back(cell(T::inr(l.cgst), true));
            r.push_back(cell(half, true));
            r.push_back(cell(T::inr(l.sgst), true));
            r.push_back(cell(T::inr(l.cgst + l.sgst), true));
        }
        rows.push_back(std::move(r));
    }
    // Must stay the same sum as taxTotal in build, or the figure here and the amount in words
    // below the table would disagree.
    const double taxTotal = inter ? num(d, "igst") : num(d, "cgst") + num(d, "sgst");
    std::vector<BlockPtr> total{boldCell(QStringLiteral("Total")),
                                cell(T::inr(num(d, "subtotal")), true)};
    if (inter) {
        total.push_back(gap(0, 0));
        total.push_back(cell(T::inr(num(d, "igst")), true));
    } else {
        // Rates do not add up, so the total row leaves a blank under each rate column to keep the
        // amounts under their headings.
        total.push_back(gap(0, 0));
        total.push_back(cell(T::inr(num(d, "cgst")), true));
        total.push_back(gap(0, 0));
        total.push_back(cell(T::inr(num(d, "sgst")), true));
    }
    total.push_back(cell(T::inr(taxTotal), true));
    rows.push_back(std::move(total));
    TableStyle style = gridStyle();
    style.rowFills.assign(rows.size(), QColor());
    style.rowFills.back() = kFill;
    return table(std::move(columns), std::move(head), std::move(rows), style);
}

// The declaration takes the spare width on the left and the signature block 160 pt on the right,
// with a thin line between them inside one frame.
BlockPtr declaration(const QVariantMap& b) {
    BoxStyle leftPad;
    leftPad.padding = QMarginsF(6, 6, 6, 6);
    const BlockPtr left = box(
        column({txt(QStringLiteral("Declaration"), 8, true), gap(0, 3),
                txt(QStringLiteral("We declare that this invoice shows the actual price of the "
                                   "goods described and that all particulars are true and "
                                   "correct."),
                    7, false, kTaxLabel),
                gap(0, 30), txt(QStringLiteral("Customer's Seal and Signature"), 8, false, kLabel)},
               Align::Stretch),
        leftPad);
    // The vertical line is a filled box 0.5 pt wide; the 90 pt gap inside gives it its height.
    BoxStyle vline;
    vline.fill = kRule;
    vline.width = 0.5;
    const BlockPtr divider = box(gap(0, 90), vline);
    // This padding of 6 pt above and below, added to the 78 pt gap in the row further down, makes
    // 90 pt, the divider's height. That gap sits in a cell of almost no width and serves only to
    // hold the row open.
    BoxStyle rightPad;
    rightPad.padding = QMarginsF(6, 6, 6, 6);
    const BlockPtr signLines = column(
        {txt(QStringLiteral("For ") + str(b, "name"), 8, true, kBlack, Qt::AlignRight), gap(0, 24),
         txt(QStringLiteral("Authorised Signatory"), 8, false, kLabel, Qt::AlignRight)},
        Align::Stretch);
    // 90 pt high with the lines at its foot.
    const BlockPtr right =
        box(row({Cell::width(gap(0, 78), 0.01), Cell::grow(signLines)}, Align::End), rightPad);
    // End alignment sets the parts on a common foot, so both signature captions stay low if one
    // side grows taller.
    return box(
        row({Cell::grow(left), Cell::width(divider, 0.5), Cell::width(right, 160)}, Align::End),
        bordered(QMarginsF()));
}

}  // namespace

namespace TallyTemplate {

Document build(const DocumentInput& in) {
    const QVariantMap& d = in.document;
    const bool inter = T::flag(d.value(QStringLiteral("is_inter_state")));
    const std::vector<Line> lines = linesOf(in.items);
    // The figure that is spelled out below the tax analysis.
    const double taxTotal = inter ? num(d, "igst") : num(d, "cgst") + num(d, "sgst");

    BoxStyle band;
    band.fill = kBand;
    band.padding = QMarginsF(8, 6, 8, 6);

    Document doc;
    doc.page.margins = QMarginsF(24, 24, 24, 24);
    doc.title = str(d, "invoice_number").isEmpty() ? in.title : str(d, "invoice_number");
    doc.footer = ClassicTemplate::footer;
    // Blocks print in the order they are pushed here.
    std::vector<BlockPtr>& body = doc.body;
    body.push_back(box(txt(in.title, 13, true, kWhite, Qt::AlignHCenter), band));
    body.push_back(sellerBox(in.business, d, inter));
    body.push_back(buyer(d));
    body.push_back(gap(0, 6));
    body.push_back(particularsTable(lines, d, inter));
    body.push_back(
        box(row({Cell::natural(txt(QStringLiteral("Amount Chargeable (in words): "), 8, true)),
                 Cell::grow(txt(T::toWords(num(d, "total")), 8))},
                Align::Start),
            bordered(QMarginsF(6, 4, 6, 4))));
    body.push_back(gap(0, 8));
    body.push_back(taxAnalysis(lines, d, inter));
    body.push_back(gap(0, 4));
    body.push_back(
        aligned(box(txt(QStringLiteral("Tax Amount (in words): ") + T::toWords(taxTotal), 8),
                    bordered(QMarginsF(6, 3, 6, 3), true)),
                Align::Start));
    body.push_back(gap(0, 6));
    body.push_back(declaration(in.business));
    return doc;
}

// Builds and lays out on the calling thread, and does not call AppFonts::load itself as
// renderOffThread does.
QByteArray render(const DocumentInput& in) {
    return build(in).render(AppFonts::families());
}

}  // namespace TallyTemplate
