/*
 * Turns one document's data into the block tree of a single invoice layout; nothing is measured or
 * drawn until that tree is rendered. Each helper reads its texts from the business or document map
 * and returns one finished block, and build pushes those blocks onto the body in the order they
 * are printed. The item table, totals, words, QR blocks, signature and footer come from
 * ClassicTemplate, so a change there shows here too. Sizes are in points, because the layout
 * writes at 72 units to the inch.
 */
#include "core/pdf/gst_pro_template.h"

#include "core/pdf/classic_template.h"
#include "core/pdf/document_text.h"
#include "core/pdf/template_parts.h"
#include "core/utils/app_fonts.h"

using namespace pdf;
using namespace TemplateParts;

namespace {

using T = DocumentText;

// kBand is also the text colour of the card captions and of the logo placeholder, so a lighter
// band would also make those harder to read on their white and kCard grounds.
const QColor kBand = argb(0xFF1A237E);
const QColor kPanel = argb(0xFF283593);
const QColor kCard = argb(0xFFE8EAF6);
const QColor kBandText = argb(0xFFB3BCF5);
const QColor kPanelLabel = argb(0xFF90CAF9);
const QColor kDetailLabel = argb(0xFF546E7A);
const QColor kPartyLine = argb(0xFF455A64);
const QColor kWhite = QColor(255, 255, 255);
const QColor kBlack = QColor(0, 0, 0);

// The label sits in a fixed 36-point cell so that the colons of stacked lines stand under each
// other, and the value takes the rest and wraps there. The gap below is the line spacing, so
// callers add none.
BlockPtr meta(const QString& label, const QString& value) {
    return column({row({Cell::width(txt(label, 7.5, false, kPanelLabel), 36),
                        Cell::natural(txt(QStringLiteral(": "), 7.5, false, kPanelLabel)),
                        Cell::grow(txt(value, 7.5, true, kWhite))},
                       Align::Start),
                   gap(0, 2)},
                  Align::Stretch);
}

// Label and value are spans of one text, not cells of a row, so a long value wraps under its
// label. It also keeps the natural width small: a row with a growing cell would claim the full
// width, and bankCard sets several of these side by side.
BlockPtr detail(const QString& label, const QString& value) {
    return column({text({{label + QStringLiteral(": "), TextStyle{7.5, false, kDetailLabel}},
                         {value, TextStyle{7.5, true, kBlack}}}),
                   gap(0, 2)},
                  Align::Stretch);
}

BlockPtr caption(const QString& s) {
    return txt(s, 7.5, true, kBand);
}

BlockPtr band(const QVariantMap& b, const QVariantMap& d, const QString& title) {
    BlockPtr logo;
    const QImage img = imageOf(b.value(QStringLiteral("logo_bytes")));
    // Without a readable logo a drawn placeholder fills the tile, so the band keeps its shape.
    if (!img.isNull()) {
        logo = fittedImage(img, 60, 60);
    } else {
        logo = column({gap(0, 10), aligned(pictureIcon(28, kBand), Align::Center), gap(0, 3),
                       txt(QStringLiteral("LOGO"), 7, true, kBand, Qt::AlignHCenter)},
                      Align::Stretch);
    }
    EdgeStyle tile;
    tile.fill = kWhite;
    tile.padding = QMarginsF(6, 6, 6, 6);
    tile.radii[0] = 6;
    tile.radii[3] = 6;
    // 60 points of logo plus 6 of padding on either side make 72. The row below repeats this width
    // for its cell, so the numbers must change together.
    tile.width = 72;
    tile.minHeight = 72;

    std::vector<BlockPtr> seller{txt(str(b, "name"), 16, true, kWhite), gap(0, 3)};
    // Candidate lines are gathered first and the empty ones dropped in the loop below, because an
    // empty text would still take the height of a line.
    QStringList lines{str(b, "address"), placeLine(b, true)};
    if (const QString g = str(b, "gstin"); !g.isEmpty())
        lines << QStringLiteral("GSTIN: ") + g;
    if (const QString phone = str(b, "phone"); !phone.isEmpty()) {
        QString contact = QStringLiteral("Ph: ") + phone + QStringLiteral("  ");
        // The e-mail shares the phone's line, so it is printed only together with a phone number.
        if (const QString email = str(b, "email"); !email.isEmpty())
            contact += QStringLiteral("| ") + email;
        lines << contact;
    }
    for (const QString& l : lines) {
        if (!l.isEmpty())
            seller.push_back(txt(l, 8, false, kBandText));
    }
    // Padding above and below only; the space to the logo comes from the 12-point cell in the row.
    BoxStyle sellerPad;
    sellerPad.padding = QMarginsF(0, 10, 0, 10);

    std::vector<BlockPtr> particulars{txt(title, 9, true, kPanelLabel), gap(0, 6),
                                      meta(QStringLiteral("No."), str(d, "invoice_number")),
                                      meta(QStringLiteral("Date"), str(d, "date"))};
    // The due date is left out when empty, while number, date and mode keep their labels even
    // without a value.
    if (const QString due = str(d, "due_date"); !due.isEmpty())
        particulars.push_back(meta(QStringLiteral("Due"), due));
    particulars.push_back(meta(QStringLiteral("Mode"), str(d, "payment_mode")));
    EdgeStyle panel;
    panel.fill = kPanel;
    panel.padding = QMarginsF(10, 10, 10, 10);
    panel.radii[1] = 6;
    panel.radii[2] = 6;
    panel.width = 150;

    BoxStyle frame;
    frame.fill = kBand;
    frame.radius = 6;
    // Stretch hands each cell the height of the tallest one, so the tile and the panel reach the
    // full height of the band however many seller lines there are.
    return box(row({Cell::width(edged(logo, tile), 72), Cell::width(gap(12, 0), 12),
                    Cell::grow(box(column(seller, Align::Stretch), sellerPad)),
                    Cell::width(edged(column(particulars, Align::Stretch), panel), 150)},
                   Align::Stretch),
               frame);
}

// `inter` only picks the wording of the supply type; no tax is worked out here.
BlockPtr partyRow(const QVariantMap& d, bool inter) {
    std::vector<BlockPtr> bill{caption(QStringLiteral("BILL TO")), gap(0, 4),
                               txt(str(d, "party_name"), 10, true)};
    if (const QString a = str(d, "party_address"); !a.isEmpty())
        bill.push_back(txt(a, 8, false, kPartyLine));
    if (const QString g = str(d, "party_gstin"); !g.isEmpty())
        bill.push_back(txt(QStringLiteral("GSTIN: ") + g, 8, false, kPartyLine));
    if (const QString p = str(d, "party_phone"); !p.isEmpty())
        bill.push_back(txt(QStringLiteral("Ph: ") + p, 8, false, kPartyLine));
    BoxStyle billCard;
    billCard.fill = kCard;
    billCard.radius = 4;
    billCard.padding = QMarginsF(8, 8, 8, 8);

    std::vector<BlockPtr> supply{
        caption(QStringLiteral("SUPPLY DETAILS")), gap(0, 4),
        detail(QStringLiteral("Type"),
               inter ? QStringLiteral("Inter-State") : QStringLiteral("Intra-State"))};
    if (const QString notes = str(d, "notes"); !notes.isEmpty())
        supply.push_back(detail(QStringLiteral("Note"), notes));
    BoxStyle supplyCard;
    supplyCard.border = kCard;
    supplyCard.borderWidth = 1;
    supplyCard.radius = 4;
    supplyCard.padding = QMarginsF(8, 8, 8, 8);
    supplyCard.width = 140;

    // With Align::Start each card keeps its own height, so a long address does not stretch the
    // supply card.
    return row({Cell::grow(box(column(bill, Align::Stretch), billCard)), Cell::width(gap(8, 0), 8),
                Cell::width(box(column(supply, Align::Stretch), supplyCard), 140)},
               Align::Start);
}

// Expects a bank name, which build checks before calling; account and IFSC are left out when
// empty. The details take their natural widths from left to right, each measured against what the
// earlier ones left.
BlockPtr bankCard(const QVariantMap& b) {
    std::vector<Cell> cells{Cell::natural(detail(QStringLiteral("Bank"), str(b, "bank_name"))),
                            Cell::width(gap(16, 0), 16)};
    if (const QString account = str(b, "bank_account"); !account.isEmpty())
        cells.push_back(Cell::natural(detail(QStringLiteral("Account"), account)));
    cells.push_back(Cell::width(gap(16, 0), 16));
    if (const QString ifsc = str(b, "bank_ifsc"); !ifsc.isEmpty())
        cells.push_back(Cell::natural(detail(QStringLiteral("IFSC"), ifsc)));
    BoxStyle card;
    card.fill = kCard;
    card.radius = 4;
    card.padding = QMarginsF(8, 8, 8, 8);
    return box(column({caption(QStringLiteral("BANK DETAILS")), gap(0, 4),
                       row(std::move(cells), Align::Center)},
                      Align::Stretch),
               card);
}

}  // namespace

namespace GstProTemplate {

Document build(const DocumentInput& in) {
    const QVariantMap& d = in.document;
    const bool inter = T::flag(d.value(QStringLiteral("is_inter_state")));

    Document doc;
    doc.page.margins = QMarginsF(28, 28, 28, 28);
    // The invoice number names the PDF when there is one; the band prints in.title either way.
    doc.title = str(d, "invoice_number").isEmpty() ? in.title : str(d, "invoice_number");
    doc.footer = ClassicTemplate::footer;
    std::vector<BlockPtr>& body = doc.body;
    body.push_back(band(in.business, d, in.title));
    // The gaps are body entries of their own, not padding inside the blocks, so pagination can
    // drop one that falls at a page break.
    body.push_back(gap(0, 10));
    body.push_back(partyRow(d, inter));
    body.push_back(gap(0, 10));
    body.push_back(ClassicTemplate::itemTable(in.items));
    body.push_back(gap(0, 10));
    body.push_back(ClassicTemplate::totalsPanel(d));
    body.push_back(gap(0, 8));
    body.push_back(ClassicTemplate::amountInWords(num(d, "total")));
    // These two get the body itself instead of returning a block, so the place of the calls
    // decides where their blocks are printed.
    ClassicTemplate::addEInvoice(body, in);
    ClassicTemplate::addPaymentQr(body, in);
    if (!str(in.business, "bank_name").isEmpty()) {
        body.push_back(gap(0, 10));
        body.push_back(bankCard(in.business));
    }
    body.push_back(gap(0, 20));
    body.push_back(
        ClassicTemplate::signatureBlock(in.business, ClassicTemplate::paymentStatus(d), true));
    return doc;
}

QByteArray render(const DocumentInput& in) {
    return build(in).render(AppFonts::families());
}

}  // namespace GstProTemplate
