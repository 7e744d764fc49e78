/*
 * Lays out an invoice from loosely typed maps: `build` reads the totals once, picks a header and a
 * totals style for the layout, and appends the body blocks from top to bottom. Amounts are printed
 * as the document carries them, apart from the subtotal, to which line discounts are added back.
 * Blocks for e-invoices and UPI payment appear only when their data is there, and then need the QR
 * encoder that `needsQr` tells the caller to supply. The functions of `ClassicTemplate` also
 * expose single blocks, such as the footer that the account statement uses. `render` turns the
 * result into PDF bytes.
 */
#include "core/pdf/classic_template.h"

#include "core/pdf/document_text.h"
#include "core/pdf/qr_encoder.h"
#include "core/utils/app_error.h"
#include "core/utils/app_fonts.h"

#include <QImage>

using namespace pdf;

namespace {

using T = DocumentText;

// `fromRgba` reads the value as alpha, red, green, blue from the top byte down, so each constant
// needs its leading FF to be opaque.
QColor argb(quint32 v) {
    return QColor::fromRgba(v);
}
const QColor kWhite = QColor(255, 255, 255);
const QColor kBlack = QColor(0, 0, 0);
const QColor kFrame = argb(0xFFB0BEC5);
const QColor kLabel = argb(0xFF78909C);
const QColor kDetail = argb(0xFF455A64);
const QColor kHsn = argb(0xFF546E7A);
const QColor kTableHead = argb(0xFF0D47A1);
const QColor kTint = argb(0xFFECEFF1);
const QColor kTotals = argb(0xFF263238);
const QColor kGreen = argb(0xFF2E7D32);
const QColor kRed = argb(0xFFC62828);
const QColor kMinGreen = argb(0xFF388E3C);
const QColor kMinRed = argb(0xFFD32F2F);
const QColor kOrange = argb(0xFFF57C00);

BlockPtr txt(const QString& s, double size, bool bold = false, QColor color = kBlack,
             Qt::Alignment align = Qt::AlignLeft) {
    return text(s, TextStyle{size, bold, color}, align);
}

// An absent key arrives at the conversion as an invalid `QVariant`. The optional lines in this
// file are left out by testing the text returned here for emptiness.
QString str(const QVariantMap& m, const char* key) {
    return T::textOf(m.value(QLatin1String(key)));
}
double num(const QVariantMap& m, const char* key) {
    return T::toD(m.value(QLatin1String(key)));
}

// Only a `QByteArray` is taken as picture data. Another type, empty bytes and bytes Qt can't
// decode all give a null image, which `logoLead` and `signature` treat as "no picture".
QImage imageOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = value.toByteArray();
    return bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

// ---- Headers ----------------------------------------------------------------

QString businessName(const QVariantMap& b) {
    // The fallback is for a missing key only; a name that is present but empty is printed as it
    // is.
    return b.contains(QStringLiteral("name")) ? str(b, "name") : QStringLiteral("Your Business");
}

// Empty parts are dropped before joining, so no stray comma appears: city "Pune" with no state and
// pincode "411001" gives "Pune, 411001". With `withPincode` false the result is just "Pune".
QString placeLine(const QVariantMap& b, bool withPincode) {
    QStringList parts;
    for (const char* key : {"city", "state", "pincode"}) {
        if (!withPincode && qstrcmp(key, "pincode") == 0)
            continue;
        const QString v = str(b, key);
        if (!v.isEmpty())
            parts << v;
    }
    return parts.join(QStringLiteral(", "));
}

// GSTIN, address, place and phone lines, each left out when empty.
QStringList detailLines(const QVariantMap& b, bool withEmail) {
    QStringList lines;
    if (const QString g = str(b, "gstin"); !g.isEmpty())
        lines << QStringLiteral("GSTIN: ") + g;
    if (const QString a = str(b, "address"); !a.isEmpty())
        lines << a;
    if (const QString p = placeLine(b, true); !p.isEmpty())
        lines << p;
    if (const QString ph = str(b, "phone"); !ph.isEmpty())
        lines << QStringLiteral("Ph: ") + ph;
    // The email is asked for by the classic header alone, as `addDetails` passes false for the
    // other styles that use these lines.
    if (withEmail) {
        if (const QString e = str(b, "email"); !e.isEmpty())
            lines << e;
    }
    return lines;
}

BlockPtr subText(const QString& s) {
    return column({gap(0, 1), txt(s, 8, false, argb(0xFFCFD8DC))}, Align::Start);
}

// Returns the cells that go in front of the business name. Without a usable logo there are none,
// not even the 12-wide gap, so the name starts at the left edge.
std::vector<Cell> logoLead(const QVariantMap& b, bool boxed, double height) {
    const QImage img = imageOf(b.value(QStringLiteral("logo_bytes")));
    if (img.isNull())
        return {};
    BlockPtr logo = image(img, height);
    // The white padding sets the logo off from a coloured header. Headers without a fill behind
    // the logo pass false.
    if (boxed) {
        BoxStyle s;
        s.fill = kWhite;
        s.radius = 4;
        s.padding = QMarginsF(4, 4, 4, 4);
        s.shrink = true;
        logo = box(logo, s);
    }
    return {Cell::natural(logo), Cell::width(gap(12, 0), 12)};
}

// Takes the logo cells by value and appends to them, so an empty `lead` works too. The business
// column grows, which pushes the document column to the right edge.
BlockPtr headerRow(std::vector<Cell> lead, BlockPtr business, BlockPtr doc,
                   Align cross = Align::Start) {
    lead.push_back(Cell::grow(business));
    lead.push_back(Cell::natural(doc));
    return row(std::move(lead), cross);
}

BlockPtr filledBox(BlockPtr child, QColor fill, double radius, QMarginsF pad, bool shrink = false) {
    BoxStyle s;
    s.fill = fill;
    s.radius = radius;
    s.padding = pad;
    s.shrink = shrink;
    return box(std::move(child), s);
}

// The due date line is left out when empty, whereas the date and mode lines are printed in any
// case, with nothing after the label if the value is missing.
BlockPtr classicHeader(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    std::vector<BlockPtr> left{txt(businessName(b), 18, true, kWhite), gap(0, 4)};
    for (const QString& line : detailLines(b, true)) left.push_back(subText(line));
    std::vector<BlockPtr> right{txt(title, 13, true, argb(0xFF90CAF9)), gap(0, 6),
                                txt(str(d, "invoice_number"), 12, true, kWhite), gap(0, 6),
                                subText(QStringLiteral("Date: ") + str(d, "date"))};
    if (const QString due = str(d, "due_date"); !due.isEmpty())
        right.push_back(subText(QStringLiteral("Due: ") + due));
    right.push_back(subText(QStringLiteral("Mode: ") + str(d, "payment_mode")));
    return filledBox(
        headerRow(logoLead(b, true, 42), column(left, Align::Start), column(right, Align::End)),
        argb(0xFF263238), 6, QMarginsF(14, 14, 14, 14));
}

void addDetails(std::vector<BlockPtr>& out, const QVariantMap& b, QColor color) {
    for (const QString& line : detailLines(b, false)) out.push_back(txt(line, 8, false, color));
}

// Appends to `out` in place, so the caller's order of calls is the order on the page. Only the
// executive header asks for the payment mode; the modern and minimal ones do without it.
void addDates(std::vector<BlockPtr>& out, const QVariantMap& d, QColor color, bool mode) {
    out.push_back(txt(QStringLiteral("Date: ") + str(d, "date"), 8, false, color));
    if (const QString due = str(d, "due_date"); !due.isEmpty())
        out.push_back(txt(QStringLiteral("Due: ") + due, 8, false, color));
    if (mode)
        out.push_back(txt(QStringLiteral("Mode: ") + str(d, "payment_mode"), 8, false, color));
}

BlockPtr modernHeader(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    const QColor detail = argb(0xFFBBDEFB);
    // An empty block 3 high inside this filled box, 40 wide, draws the short accent line under the
    // business name.
    BoxStyle bar;
    bar.fill = argb(0xFF90CAF9);
    bar.width = 40;
    std::vector<BlockPtr> left{txt(businessName(b), 20, true, kWhite), gap(0, 6),
                               box(gap(0, 3), bar), gap(0, 6)};
    addDetails(left, b, detail);
    std::vector<BlockPtr> right{
        filledBox(txt(title, 10, true, kWhite), kTableHead, 4, QMarginsF(10, 4, 10, 4), true),
        gap(0, 8), txt(str(d, "invoice_number"), 14, true, kWhite), gap(0, 4)};
    addDates(right, d, detail, false);
    return filledBox(
        headerRow(logoLead(b, true, 44), column(left, Align::Start), column(right, Align::End)),
        argb(0xFF1565C0), 6, QMarginsF(16, 16, 16, 16));
}

// This header has no fill, so its texts use dark colours, and the rule at the bottom separates it
// from the body.
BlockPtr minimalHeader(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    const QColor detail = argb(0xFF607D8B);
    std::vector<BlockPtr> left{txt(businessName(b), 20, true, kTotals)};
    addDetails(left, b, detail);
    std::vector<BlockPtr> right{txt(title, 11, true, kDetail), gap(0, 4),
                                txt(str(d, "invoice_number"), 13, true, kTotals), gap(0, 2)};
    addDates(right, d, detail, false);
    return column(
        {headerRow(logoLead(b, false, 46), column(left, Align::Start), column(right, Align::End)),
         gap(0, 8), rule(1, kFrame, 16)});
}

// Only the document side sits on a filled panel. That is why `addDates` gets the light tone here
// while the business details get a dark one.
BlockPtr executiveHeader(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    const QColor teal = argb(0xFF00695C);
    const QColor light = argb(0xFF80CBC4);
    std::vector<BlockPtr> left{txt(businessName(b), 20, true, teal), gap(0, 4)};
    addDetails(left, b, kHsn);
    std::vector<BlockPtr> right{txt(title, 9, true, light), gap(0, 4),
                                txt(str(d, "invoice_number"), 14, true, kWhite), gap(0, 4)};
    addDates(right, d, light, true);
    const BlockPtr panel =
        filledBox(column(right, Align::End), teal, 6, QMarginsF(14, 10, 14, 10), true);
    return leftBar(headerRow(logoLead(b, false, 46), column(left, Align::Start), panel), 5, teal,
                   12);
}

// Squeezes the details into one line joined by bars and puts the due date after the date. The
// address, pincode, email and payment mode are not printed in this style.
BlockPtr compactHeader(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    const QColor light = argb(0xFFFFCCBC);
    QStringList info;
    if (const QString g = str(b, "gstin"); !g.isEmpty())
        info << QStringLiteral("GSTIN: ") + g;
    if (const QString p = placeLine(b, false); !p.isEmpty())
        info << p;
    if (const QString ph = str(b, "phone"); !ph.isEmpty())
        info << QStringLiteral("Ph: ") + ph;
    const BlockPtr left = column({txt(businessName(b), 16, true, kWhite),
                                  txt(info.join(QStringLiteral("  |  ")), 7.5, false, light)},
                                 Align::Start);
    QString dates = str(d, "date");
    if (const QString due = str(d, "due_date"); !due.isEmpty())
        dates += QStringLiteral("  Due: ") + due;
    const BlockPtr right =
        column({txt(title, 8, true, light), txt(str(d, "invoice_number"), 13, true, kWhite),
                txt(dates, 7.5, false, light)},
               Align::End);
    return filledBox(headerRow(logoLead(b, true, 34), left, right, Align::Center), argb(0xFFE65100),
                     6, QMarginsF(14, 10, 14, 10));
}

// ---- Body ---------------------------------------------------------------------

BlockPtr framed(BlockPtr child) {
    BoxStyle s;
    s.border = kFrame;
    s.borderWidth = 0.5;
    s.radius = 4;
    s.padding = QMarginsF(10, 10, 10, 10);
    s.shrink = true;
    return aligned(box(std::move(child), s), Align::Start);
}

// The party name line is always present; phone, GSTIN and address are added only when they have
// text, so the frame is no taller than needed.
BlockPtr billTo(const QVariantMap& d) {
    std::vector<BlockPtr> lines{txt(QStringLiteral("BILL TO"), 8, true, kLabel), gap(0, 4),
                                txt(str(d, "party_name"), 12, true)};
    if (const QString v = str(d, "party_phone"); !v.isEmpty())
        lines.push_back(txt(QStringLiteral("Ph: ") + v, 8, false, kDetail));
    if (const QString v = str(d, "party_gstin"); !v.isEmpty())
        lines.push_back(txt(QStringLiteral("GSTIN: ") + v, 8, false, kDetail));
    if (const QString v = str(d, "party_address"); !v.isEmpty())
        lines.push_back(txt(v, 8, false, kDetail));
    return framed(column(lines, Align::Start));
}

// Columns, header and row cells are built in three separate places that must agree in number and
// order. The discount column is optional in all three, and `withDiscount` controls it throughout.
BlockPtr itemsTable(const QVariantList& items) {
    // The whole list is searched first because the columns are fixed before a row is made. One
    // discounted item is enough to give every row the extra cell.
    bool withDiscount = false;
    for (const QVariant& v : items) {
        if (num(v.toMap(), "discount") > 0)
            withDiscount = true;
    }
    // Each column has two widths, one for tables with the discount column and one for those
    // without. A width of 0 marks the column that takes the remaining space.
    struct Col {
        const char* header;
        Qt::Alignment align;
        double with, without;
    };
    const Qt::Alignment C = Qt::AlignHCenter, L = Qt::AlignLeft, R = Qt::AlignRight;
    std::vector<Col> cols{{"#", C, 18, 20},
                          {"Item / HSN Code", L, 0, 0},
                          {"Qty", C, 30, 36},
                          {"Unit", C, 30, 32},
                          {"Rate (₹)", R, 52, 60}};
    // Its second width of 0 is never read, because the column exists only when `withDiscount` is
    // true and the first width is used.
    if (withDiscount)
        cols.push_back({"Disc%", R, 36, 0});
    cols.insert(cols.end(), {{"Taxable (₹)", R, 56, 64},
                             {"GST%", C, 32, 34},
                             {"GST (₹)", R, 52, 58},
                             {"Total (₹)", R, 58, 64}});
    std::vector<Column> columns;
    std::vector<BlockPtr> header;
    for (const Col& c : cols) {
        const double w = withDiscount ? c.with : c.without;
        // The fixed widths add up to 364 with the discount column and 368 without it, so the item
        // column keeps nearly the same room in both cases.
        columns.push_back(w > 0 ? Column{w, 0} : Column{0, 3});
        header.push_back(txt(QString::fromUtf8(c.header), 7.5, true, kWhite, c.align));
    }
    std::vector<std::vector<BlockPtr>> rows;
    rows.reserve(size_t(items.size()));
    int index = 0;
    for (const QVariant& v : items) {
        const QVariantMap item = v.toMap();
        std::vector<BlockPtr> name{txt(str(item, "product_name"), 8, true)};
        if (const QString hsn = str(item, "hsn_code"); !hsn.isEmpty())
            name.push_back(txt(QStringLiteral("HSN: ") + hsn, 7, false, kHsn));
        // `qty_display` wins whenever the key is present, even if its value is zero; `quantity` is
        // used only in its absence.
        const double qty = item.contains(QStringLiteral("qty_display")) ? num(item, "qty_display")
                                                                        : num(item, "quantity");
        const double disc = num(item, "discount");
        // Numbering starts at 1, because the index is raised before it is printed. An item without
        // a unit shows a dash.
        std::vector<BlockPtr> cells{
            txt(QString::number(++index), 8, false, kBlack, C), column(name, Align::Stretch),
            txt(T::quantity(qty), 8, false, kBlack, C),
            txt(T::unitOf(item).value_or(QStringLiteral("-")), 8, false, kBlack, C),
            txt(T::inr(num(item, "price")), 8, false, kBlack, R)};
        if (withDiscount) {
            // Undiscounted items still get a cell, holding a dash. Leaving it out would shift the
            // amounts that follow one column to the left.
            cells.push_back(
                txt(disc > 0 ? T::fixed(disc, 0) + QLatin1Char('%') : QStringLiteral("-"), 8, false,
                    kBlack, R));
        }
        cells.push_back(txt(T::inr(num(item, "taxable_amount")), 8, false, kBlack, R));
        cells.push_back(
            txt(T::fixed(num(item, "gst_rate"), 0) + QLatin1Char('%'), 8, false, kBlack, C));
        cells.push_back(txt(T::inr(num(item, "gst_amount")), 8, false, kBlack, R));
        cells.push_back(txt(T::inr(num(item, "total")), 8, false, kBlack, R));
        rows.push_back(std::move(cells));
    }
    TableStyle style;
    style.grid = kFrame;
    style.headerFill = kTableHead;
    style.rowFills = {kWhite, kTint};
    style.repeatHeader = false;
    return table(std::move(columns), std::move(header), std::move(rows), style);
}

// Holds the figures of one document as `totalsOf` read them, so that both totals styles, the
// amount in words and the payment code work from the same values. `discount` is the sum given on
// the lines, while `flat` is a separate reduction with its own row.
struct Totals {
    bool inter = false;
    double subtotal = 0, discount = 0, cgst = 0, sgst = 0, igst = 0, total = 0, paid = 0, due = 0,
           flat = 0, roundOff = 0, tcs = 0;

    // The stored subtotal is already net of line discounts. Where the line
    // discount is shown as a row of its own, the subtotal above it is the
    // amount before them, so that the rows read down add up to the total.
    double shownSubtotal() const { return discount > 0 ? subtotal + discount : subtotal; }
};

BlockPtr tRow(const QString& label, const QString& value, bool bold = false,
              QColor color = kTotals) {
    BoxStyle s;
    s.padding = QMarginsF(10, 5, 10, 5);
    return box(row({Cell::grow(txt(label, 8.5, bold, color)),
                    Cell::natural(txt(value, 8.5, bold, color, Qt::AlignRight))}),
               s);
}

// Builds the framed panel. Apart from the subtotal and the grand total, a row appears only if its
// amount is worth showing, so a simple bill has just two rows.
BlockPtr totalsSection(const Totals& t) {
    // With a stored subtotal of 900 and line discounts of 100, this prints 1000, and the next row
    // takes off 100.
    std::vector<BlockPtr> rows{tRow(QStringLiteral("Subtotal"), T::inr(t.shownSubtotal()))};
    if (t.discount > 0)
        rows.push_back(tRow(QStringLiteral("Discount"), QStringLiteral("- ") + T::inr(t.discount),
                            false, kGreen));
    // The test on CGST decides for both rows, so they appear or vanish together. The IGST row
    // below belongs to inter-state documents only.
    if (!t.inter && t.cgst > 0) {
        rows.push_back(tRow(QStringLiteral("CGST"), T::inr(t.cgst)));
        rows.push_back(tRow(QStringLiteral("SGST"), T::inr(t.sgst)));
    }
    if (t.inter && t.igst > 0)
        rows.push_back(tRow(QStringLiteral("IGST"), T::inr(t.igst)));
    // This second row named "Discount" is the flat one. It stands below the taxes, apart from the
    // line discounts above them.
    if (t.flat > 0)
        rows.push_back(
            tRow(QStringLiteral("Discount"), QStringLiteral("- ") + T::inr(t.flat), false, kGreen));
    if (t.tcs > 0)
        rows.push_back(tRow(QStringLiteral("TCS"), T::inr(t.tcs)));
    // Rounding can go either way, so the test is for non-zero, not for positive, and the amount is
    // printed with its sign.
    if (t.roundOff != 0)
        rows.push_back(tRow(QStringLiteral("Round Off"), T::signedAmount(t.roundOff)));
    BoxStyle band;
    band.fill = kTotals;
    // `tRow` returns a padded box without a fill; the outer box puts the dark band behind the
    // whole row, which is why the text is white.
    rows.push_back(box(tRow(QStringLiteral("Grand Total"), T::inr(t.total), true, kWhite), band));
    if (t.paid > 0)
        rows.push_back(tRow(QStringLiteral("Paid"), T::inr(t.paid), false, kGreen));
    // Nothing is printed for a due amount of zero or below, as on a settled document.
    if (t.due > 0)
        rows.push_back(tRow(QStringLiteral("Balance Due"), T::inr(t.due), true, kRed));
    BoxStyle panel;
    panel.border = kFrame;
    panel.borderWidth = 0.5;
    panel.radius = 4;
    panel.width = 250;
    return aligned(box(column(rows), panel), Align::End);
}

// An invalid `QColor`, the default, stands for "no colour chosen": the label and the value then
// get two different tones. A valid colour applies to both.
BlockPtr minTotalRow(const QString& label, const QString& value, bool bold = false,
                     QColor color = QColor()) {
    BoxStyle s;
    s.padding = QMarginsF(0, 2, 0, 2);
    return box(row({Cell::grow(txt(label, 9, bold, color.isValid() ? color : kDetail)),
                    Cell::natural(
                        txt(value, 9, bold, color.isValid() ? color : kTotals, Qt::AlignRight))}),
               s);
}

// The plainer counterpart of `totalsSection`, with no frame and narrower by 50. A new kind of
// amount has to be added to both functions to show up in all layouts.
BlockPtr totalsSectionMinimal(const Totals& t) {
    std::vector<BlockPtr> rows{
        minTotalRow(QStringLiteral("Subtotal"), T::inr(t.shownSubtotal()))};
    if (t.discount > 0)
        rows.push_back(minTotalRow(QStringLiteral("Discount"),
                                   QStringLiteral("- ") + T::inr(t.discount), false, kMinGreen));
    // The tax rows are not tested for zero here, unlike in `totalsSection`, so an untaxed document
    // still lists them with zero amounts.
    if (t.inter) {
        rows.push_back(minTotalRow(QStringLiteral("IGST"), T::inr(t.igst)));
    } else {
        rows.push_back(minTotalRow(QStringLiteral("CGST"), T::inr(t.cgst)));
        rows.push_back(minTotalRow(QStringLiteral("SGST"), T::inr(t.sgst)));
    }
    if (t.flat > 0)
        rows.push_back(minTotalRow(QStringLiteral("Discount"),
                                   QStringLiteral("- ") + T::inr(t.flat), false, kMinGreen));
    if (t.tcs > 0)
        rows.push_back(minTotalRow(QStringLiteral("TCS"), T::inr(t.tcs)));
    if (t.roundOff != 0)
        rows.push_back(minTotalRow(QStringLiteral("Round Off"), T::signedAmount(t.roundOff)));
    rows.push_back(rule(0.5, argb(0xFF90A4AE), 16));
    rows.push_back(minTotalRow(QStringLiteral("Total"), T::inr(t.total), true));
    if (t.paid > 0)
        rows.push_back(minTotalRow(QStringLiteral("Paid"), T::inr(t.paid), false, kMinGreen));
    if (t.due > 0)
        rows.push_back(minTotalRow(QStringLiteral("Balance Due"), T::inr(t.due), true, kMinRed));
    BoxStyle s;
    s.width = 200;
    return aligned(box(column(rows), s), Align::End);
}

// Raises `AppError` when there is no encoder or the payload can't be encoded, so the document
// fails as a whole instead of being issued without its code.
BlockPtr qrBlock(const QrEncoder* qr, const QString& payload, double side) {
    if (!qr)
        throw AppError(QStringLiteral("The QR code could not be drawn: no QR encoder."));
    const QrMatrix m = qr->encode(payload.toUtf8());
    if (!m.error.isEmpty())
        throw AppError(m.error);
    return modules(m.dark, m.size, side);
}

// Appends nothing, not even its gap, when the document has no IRN. The caller can therefore call
// it for every document.
void eInvoiceBlock(std::vector<BlockPtr>& body, const QVariantMap& d, const QrEncoder* qr) {
    const QString irn = str(d, "irn");
    if (irn.isEmpty())
        return;
    const QString signedQr = str(d, "signed_qr");
    std::vector<BlockPtr> lines{txt(QStringLiteral("e-Invoice"), 9, true),
                                txt(QStringLiteral("IRN: ") + irn, 7)};
    // The date is printed only together with an acknowledgement number; by itself it is ignored.
    if (const QString ack = str(d, "ack_no"); !ack.isEmpty()) {
        lines.push_back(txt(
            QStringLiteral("Ack No: ") + ack + QStringLiteral("   Ack Date: ") + str(d, "ack_date"),
            7));
    }
    if (const QString ewb = str(d, "ewb_no"); !ewb.isEmpty())
        lines.push_back(txt(QStringLiteral("E-way bill: ") + ewb, 8));
    std::vector<Cell> cells;
    // The signed text is optional. Without it the encoder isn't used, and the lines take the full
    // width because the code and its gap are both left out.
    if (!signedQr.isEmpty()) {
        cells.push_back(Cell::width(qrBlock(qr, signedQr, 80), 80));
        cells.push_back(Cell::width(gap(10, 0), 10));
    }
    cells.push_back(Cell::grow(column(lines, Align::Stretch)));
    body.push_back(gap(0, 8));
    body.push_back(row(std::move(cells), Align::Start));
}

// Declared ahead because `upiQr` uses it before its definition further down.
QString upiIdOf(const DocumentInput& in);

void upiQr(std::vector<BlockPtr>& body, const DocumentInput& in, double due) {
    const QString upi = upiIdOf(in);
    // Amounts up to half a paisa would show as 0.00, so they get no code. Written as a negated
    // comparison, the test also turns away a value that is not a number. `needsQr` uses the same
    // limit and has to follow any change.
    if (upi.isEmpty() || !(due > 0.005))
        return;
    // The name is read with `str` and not `businessName`, which keeps the "Your Business"
    // placeholder out of the payment request.
    const QString uri = ClassicTemplate::upiUri(upi, str(in.business, "name"), due,
                                                str(in.document, "invoice_number"));
    const BlockPtr lines = column({txt(QStringLiteral("Scan to pay with any UPI app"), 9, true),
                                   txt(QStringLiteral("Amount due: Rs. ") + T::fixed(due, 2), 9),
                                   txt(QStringLiteral("UPI ID: ") + upi, 8)},
                                  Align::Start);
    body.push_back(gap(0, 8));
    body.push_back(row({Cell::width(qrBlock(in.qr, uri, 70), 70), Cell::width(gap(10, 0), 10),
                        Cell::natural(lines)},
                       Align::Center));
}

BlockPtr notesBox(const QString& notes) {
    return framed(
        column({txt(QStringLiteral("Notes:"), 8, true), gap(0, 3), txt(notes, 8, false, kDetail)},
               Align::Start));
}

BlockPtr signature(const QVariantMap& b, const QString& status, bool showStamp) {
    // Only the exact texts "PAID" and "PARTIAL" have colours of their own; any other status,
    // including "UNPAID", is red.
    const QColor stamp = status == QLatin1String("PAID")      ? kMinGreen
                         : status == QLatin1String("PARTIAL") ? kOrange
                                                              : kMinRed;
    // An empty block holds the place of a stamp that isn't wanted, so the row has the same cells
    // either way.
    BlockPtr left = gap(0, 0);
    if (showStamp) {
        BoxStyle s;
        s.border = stamp;
        s.borderWidth = 2;
        s.radius = 4;
        s.padding = QMarginsF(12, 6, 12, 6);
        s.shrink = true;
        left = box(txt(status, 14, true, stamp), s);
    }
    const QImage sign = imageOf(b.value(QStringLiteral("signature_bytes")));
    // Without a signature picture a blank of the same height, 36, is used. The line stays where it
    // would be and leaves room to sign by hand.
    const BlockPtr right = column(
        {sign.isNull() ? gap(0, 36) : image(sign, 36), rule(1, kLabel, 16),
         txt(QStringLiteral("Authorised Signatory"), 8, false, kHsn), txt(str(b, "name"), 9, true)},
        Align::Center);
    return row({Cell::natural(left), Cell::grow(gap(0, 0)), Cell::width(right, 160)}, Align::End);
}

// No id, an empty id and one made of blanks all come out as the empty string, so `upiQr` and
// `needsQr` need a single test.
QString upiIdOf(const DocumentInput& in) {
    return in.upiId.value_or(QString()).trimmed();
}

// A query component: letters, digits and - . _ ~ stay, a blank is "+",
// anything else its UTF-8 bytes as %XX.
QString queryComponent(const QString& s) {
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // The loop runs over UTF-8 bytes, not characters, so one accented letter gives two escapes:
    // "é" becomes "%C3%A9".
    for (const char c : s.toUtf8()) {
        // Plain `char` may be signed, and a byte above 127 would then be negative and give a wrong
        // index into `hex` after the shift.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            u == '-' || u == '.' || u == '_' || u == '~') {
            out += QLatin1Char(char(u));
        } else if (u == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // The upper four bits come first, then the lower four: "@" is 0x40 and becomes "%40".
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 15]);
        }
    }
    return out;
}

}  // namespace

namespace ClassicTemplate {

BlockPtr header(InvoiceTemplate layout, const QVariantMap& business, const QVariantMap& document,
                const QString& title) {
    switch (layout) {
        case InvoiceTemplate::modern:
            return modernHeader(business, document, title);
        case InvoiceTemplate::minimal:
            return minimalHeader(business, document, title);
        case InvoiceTemplate::executive:
            return executiveHeader(business, document, title);
        case InvoiceTemplate::compact:
            return compactHeader(business, document, title);
        // The classic header serves its own layout and every value not named above, so each layout
        // gets a header.
        default:
            return classicHeader(business, document, title);
    }
}

// Has the signature that `Document` expects of a footer, so `build` and the account statement can
// assign it directly. It takes both numbers from its arguments and keeps no state.
BlockPtr footer(int page, int count) {
    const QColor c = kLabel;
    return column({gap(0, 6), rule(0.5, kFrame, 0.5), gap(0, 5),
                   row({Cell::grow(txt(QStringLiteral("Generated by Veltrona ERP"), 7, false, c)),
                        Cell::natural(txt(QStringLiteral("Page %1 of %2").arg(page).arg(count), 7,
                                          false, c, Qt::AlignRight))})});
}

BlockPtr amountInWords(double amount) {
    return filledBox(row({Cell::natural(txt(QStringLiteral("Amount in words: "), 8, true)),
                          Cell::grow(txt(T::toWords(amount), 8, false, argb(0xFF37474F)))},
                         Align::Center),
                     argb(0xFFE3F2FD), 4, QMarginsF(10, 7, 10, 7));
}

QString upiUri(const QString& upiId, const QString& payee, double due,
               const QString& invoiceNumber) {
    // The amount is made absolute, so the request never carries a minus sign. Trimming leaves
    // plain "Invoice" when there is no invoice number.
    const std::pair<const char*, QString> params[] = {
        {"pa", upiId},
        {"pn", payee},
        {"am", T::fixed(std::fabs(due), 2)},
        {"cu", QStringLiteral("INR")},
        {"tn", (QStringLiteral("Invoice ") + invoiceNumber).trimmed()}};
    QStringList parts;
    // Keys and values are both escaped, so an "&" in a business name can't split the request. The
    // payee "My Shop" becomes "pn=My+Shop", and an empty value leaves the bare key without "=".
    for (const auto& [key, value] : params) {
        const QString k = queryComponent(QLatin1String(key));
        parts << (value.isEmpty() ? k : k + QLatin1Char('=') + queryComponent(value));
    }
    return QStringLiteral("upi://pay?") + parts.join(QLatin1Char('&'));
}

// Lets the caller find out whether `in.qr` must be set before calling `build`. Its two conditions
// repeat those of `eInvoiceBlock` and `upiQr`; if they drifted apart, a document could reach
// `qrBlock` without an encoder and raise an error.
bool needsQr(const DocumentInput& in) {
    const bool eInvoice =
        !str(in.document, "irn").isEmpty() && !str(in.document, "signed_qr").isEmpty();
    const bool payment = !upiIdOf(in).isEmpty() && num(in.document, "due_amount") > 0.005;
    return eInvoice || payment;
}

namespace {

Totals totalsOf(const QVariantMap& d) {
    Totals t;
    t.inter = T::flag(d.value(QStringLiteral("is_inter_state")));
    t.subtotal = num(d, "subtotal");
    // `discount` is preferred whenever the key exists, even at zero; `total_discount` is read only
    // when it is missing.
    t.discount =
        d.contains(QStringLiteral("discount")) ? num(d, "discount") : num(d, "total_discount");
    t.cgst = num(d, "cgst");
    t.sgst = num(d, "sgst");
    t.igst = num(d, "igst");
    t.total = num(d, "total");
    t.paid = num(d, "paid_amount");
    t.due = num(d, "due_amount");
    t.flat = num(d, "flat_discount");
    t.roundOff = num(d, "round_off");
    t.tcs = num(d, "tcs_amount");
    return t;
}

}  // namespace

// Gives other callers the row of the framed panel. An invalid colour selects the normal text
// colour, so they needn't know `kTotals`.
BlockPtr totalsRow(const QString& label, const QString& value, bool bold, QColor color) {
    return tRow(label, value, bold, color.isValid() ? color : kTotals);
}

BlockPtr signatureBlock(const QVariantMap& business, const QString& status, bool showStamp) {
    return signature(business, status, showStamp);
}

// A document that doesn't carry the key counts as unpaid. A status that is present but empty is
// returned empty, not replaced.
QString paymentStatus(const QVariantMap& d) {
    return d.contains(QStringLiteral("payment_status")) ? str(d, "payment_status")
                                                        : QStringLiteral("UNPAID");
}

BlockPtr itemTable(const QVariantList& items) {
    return itemsTable(items);
}

BlockPtr totalsPanel(const QVariantMap& document) {
    return totalsSection(totalsOf(document));
}

void addEInvoice(std::vector<BlockPtr>& body, const DocumentInput& in) {
    eInvoiceBlock(body, in.document, in.qr);
}

// Reads the due amount afresh from the document, as `totalsOf` does, so the code asks for the same
// sum as in `build`.
void addPaymentQr(std::vector<BlockPtr>& body, const DocumentInput& in) {
    upiQr(body, in, num(in.document, "due_amount"));
}

Document build(const DocumentInput& in) {
    const QVariantMap& d = in.document;
    const Totals t = totalsOf(d);
    const QString status = paymentStatus(d);
    // Two of the layouts share the plain totals; all others get the framed panel.
    const bool minimalTotals =
        in.layout == InvoiceTemplate::minimal || in.layout == InvoiceTemplate::compact;

    Document doc;
    // The document is titled by its invoice number; the general title steps in when there is none.
    doc.title = str(d, "invoice_number").isEmpty() ? in.title : str(d, "invoice_number");
    const auto top = header(in.layout, in.business, d, in.title);
    // The header is laid out once and shared by all pages. It is captured by value because the
    // lambda is called after `build` has returned.
    doc.header = [top](int, int) {
        return column({top, gap(0, 6)});
    };
    doc.footer = footer;
    // The body is a plain sequence, so the order of the calls below is the order on paper. Gaps
    // are pushed by hand between the fixed blocks.
    std::vector<BlockPtr>& body = doc.body;
    body.push_back(gap(0, 10));
    body.push_back(billTo(d));
    body.push_back(gap(0, 14));
    body.push_back(itemsTable(in.items));
    body.push_back(gap(0, 10));
    body.push_back(minimalTotals ? totalsSectionMinimal(t) : totalsSection(t));
    body.push_back(gap(0, 10));
    // The words spell out the grand total, not the balance due, so they stay the same after a part
    // payment.
    body.push_back(amountInWords(t.total));
    // The next two calls bring their own leading gap, so a block that is left out leaves no empty
    // space behind.
    eInvoiceBlock(body, d, in.qr);
    upiQr(body, in, t.due);
    if (const QString notes = str(d, "notes"); !notes.isEmpty()) {
        body.push_back(gap(0, 10));
        body.push_back(notesBox(notes));
    }
    body.push_back(gap(0, 20));
    body.push_back(signature(in.business, status, in.showStatusStamp));
    return doc;
}

// Builds and draws in one blocking call. An `AppError` raised for a QR code is not caught here and
// goes to the caller.
QByteArray render(const DocumentInput& in) {
    return build(in).render(AppFonts::families());
}

}  // namespace ClassicTemplate
