/*
 * Builds a sales receipt as a stack of layout blocks and writes it as a one-page PDF. The
 * coroutine at the end loads the fonts, copies its arguments into a job and awaits that job in the
 * background. The job runs render, which calls receipt once per copy, puts a heavier dashed line
 * between copies, measures the stack at the paper's width and then sets the page height from the
 * result. The page width has to be set before measuring, because wrapping and so the height depend
 * on it.
 */
#include "core/pdf/thermal_receipt.h"

#include "core/pdf/document_text.h"
#include "core/pdf/pdf_layout.h"
#include "core/pdf/pdf_service.h"
#include "core/utils/app_error.h"
#include "core/utils/app_fonts.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <algorithm>
#include <memory>

namespace ThermalReceipt {
namespace {

using namespace pdf;

// 72 points and 25.4 mm both make one inch, so a 58 mm roll is 58 * 72 / 25.4 = 164.4 points wide.
constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kHeading = 8.5;
constexpr double kSmall = 6.5;
constexpr double kRow = 7.5;
constexpr int kMaxItemLines = 2;

// A dashed line across the full width, centred in its strip; dashes and gaps
// are `dash` points long whatever the thickness.
class DashBlock final : public Block {
public:
    DashBlock(double thickness, double strip, double dash)
        : m_thickness(thickness), m_strip(strip), m_dash(dash) {}
    // Claims the whole width on offer, so the line spans its container whatever stands next to it.
    double naturalWidth(const Context&, double maxWidth) const override { return maxWidth; }
    double height(const Context&, double) const override { return m_strip; }
    void paint(const Context&, QPainter& p, const QRectF& rect) const override {
        QPen pen(Qt::black, m_thickness);
        // The default square cap would lengthen each dash by half a pen width at both ends and eat
        // into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        // A pen's dash pattern counts in pen widths.
        pen.setDashPattern({m_dash / m_thickness, m_dash / m_thickness});
        p.save();
        p.setPen(pen);
        const double y = rect.top() + rect.height() / 2;
        p.drawLine(QPointF(rect.left(), y), QPointF(rect.right(), y));
        p.restore();
    }

private:
    double m_thickness, m_strip, m_dash;
};

// Text of which only the first `lines` lines are laid out and printed.
class ClampedText final : public Block {
public:
    ClampedText(QString text, TextStyle style, int lines)
        : m_text(std::move(text)), m_style(style), m_lines(lines) {}
    // The extra 0.01 leaves room for rounding, so text later laid out at this very width does not
    // wrap early; maxWidth still caps the result.
    double naturalWidth(const Context& ctx, double maxWidth) const override {
        layout(ctx, maxWidth);
        return std::min(maxWidth, m_natural + 0.01);
    }
    double height(const Context& ctx, double width) const override {
        layout(ctx, width);
        return m_height;
    }
    void paint(const Context& ctx, QPainter& p, const QRectF& rect) const override {
        layout(ctx, rect.width());
        p.save();
        p.setPen(m_style.color);
        m_layout->draw(&p, rect.topLeft());
        p.restore();
    }

private:
    // Measuring and painting share this layout, which is rebuilt when the width changes. The
    // context is not part of the check, so a block relies on getting the same font families and an
    // equivalent device for as long as it lives.
    void layout(const Context& ctx, double width) const {
        if (m_layout && m_width == width)
            return;
        QFont font;
        font.setFamilies(ctx.families);
        font.setPointSizeF(m_style.size);
        font.setBold(m_style.bold);
        // Unhinted glyphs, together with the design metrics set below, keep text widths
        // independent of the device's pixel grid, so measured and printed widths agree.
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setStyleStrategy(QFont::PreferNoShaping);
        m_layout = std::make_unique<QTextLayout>(m_text, font, ctx.device);
        QTextOption option(Qt::AlignLeft);
        // A long word without blanks is broken inside instead of running into the quantity column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        m_layout->setTextOption(option);
        m_layout->beginLayout();
        double y = 0;
        double natural = 0;
        // Stops at the line limit or at the end of the text, whichever comes first. Text beyond
        // the limit gets no line at all, so it adds nothing to the height and is cut without an
        // ellipsis.
        for (int n = 0; n < m_lines; ++n) {
            QTextLine line = m_layout->createLine();
            if (!line.isValid())
                break;
            // Keeps the line width positive when the cell is left with no room.
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
            natural = std::max(natural, double(line.naturalTextWidth()));
        }
        m_layout->endLayout();
        m_width = width;
        m_height = y;
        m_natural = natural;
    }

    QString m_text;
    TextStyle m_style;
    int m_lines;
    // Mutable because the const measuring and painting methods fill this cache on demand; one
    // block must therefore not be used from two threads at once.
    mutable std::unique_ptr<QTextLayout> m_layout;
    mutable double m_width = -1;
    mutable double m_height = 0;
    mutable double m_natural = 0;
};

TextStyle style(double size, bool bold = false) {
    TextStyle s;
    s.size = size;
    s.bold = bold;
    return s;
}

QString str(const QVariantMap& map, const char* key) {
    return DocumentText::textOf(map.value(QLatin1String(key)));
}

double num(const QVariantMap& map, const char* key) {
    return DocumentText::toD(map.value(QLatin1String(key)));
}

BlockPtr centred(const QString& text, TextStyle s) {
    return pdf::text(text, s, Qt::AlignHCenter);
}

// The line sits 8 points down its 16 point strip. Its 3 point dashes become 3 / 0.5 = 6 pen widths
// in the pattern.
BlockPtr dash() {
    return std::make_shared<DashBlock>(0.5, 16, 3);
}

// The growing label cell pushes the value to the right edge. Start alignment keeps both level at
// the top when one of them wraps.
BlockPtr labelled(const QString& label, const QString& value, bool bold = false,
                  double size = kRow) {
    return pdf::row({Cell::grow(pdf::text(label, style(size, bold))),
                     Cell::natural(pdf::text(value, style(size, bold), Qt::AlignRight))},
                    Align::Start);
}

QString money(double v) {
    return DocumentText::fixed(v, 2);
}

QString whole(double v) {
    return DocumentText::fixed(v, 0);
}

// Builds a self-contained row: the numbers take their natural widths and the name gets the rest,
// on at most two lines. Rate and amount are shown without decimals to save width.
BlockPtr itemLine(const QVariantMap& item) {
    const QVariant shown = item.value(QStringLiteral("qty_display"));
    // A null or blank qty_display counts as missing, so the plain quantity is used instead.
    const bool hasDisplay =
        shown.isValid() && !shown.isNull() && !DocumentText::textOf(shown).trimmed().isEmpty();
    const double qty =
        DocumentText::toD(hasDisplay ? shown : item.value(QStringLiteral("quantity")));
    const double rate = num(item, "price");
    double amount = qty * rate;
    // A stored amount beats the product, total_amount before total, and even a stored 0 counts.
    // Quantity 3 at 40 gives 120 when neither key is set, but 126 when total holds 126.
    for (const char* key : {"total_amount", "total"}) {
        const QVariant v = item.value(QLatin1String(key));
        if (v.isValid() && !v.isNull()) {
            amount = DocumentText::toD(v);
            break;
        }
    }
    const TextStyle s = style(kSmall);
    return pdf::row(
        {Cell::grow(std::make_shared<ClampedText>(str(item, "product_name"), s, kMaxItemLines)),
         Cell::width(gap(2, 0), 2),
         Cell::natural(pdf::text(DocumentText::quantity(qty), s, Qt::AlignRight)),
         Cell::width(gap(6, 0), 6), Cell::natural(pdf::text(whole(rate), s, Qt::AlignRight)),
         Cell::width(gap(6, 0), 6), Cell::natural(pdf::text(whole(amount), s, Qt::AlignRight))},
        Align::Center);
}

// Lays out one copy from top to bottom. Number, date, subtotal and total are printed whatever they
// hold; the other document fields appear when they have something to show.
std::vector<BlockPtr> receipt(const QVariantMap& business, const QVariantMap& document,
                              const QVariantList& items) {
    std::vector<BlockPtr> out;
    const QVariant nameValue = business.value(QStringLiteral("name"));
    // The default name replaces a missing or null value, while an empty string is kept as it is.
    const QString name = nameValue.isValid() && !nameValue.isNull()
                             ? DocumentText::textOf(nameValue)
                             : QStringLiteral("Your Business");
    out.push_back(centred(name, style(kHeading, true)));
    QStringList address;
    // Empty parts are left out before joining, so a missing city leaves no doubled comma.
    for (const char* key : {"address", "city", "state"})
        if (const QString part = str(business, key); !part.isEmpty())
            address << part;
    if (!address.isEmpty())
        out.push_back(centred(address.join(QStringLiteral(", ")), style(kSmall)));
    if (const QString phone = str(business, "phone"); !phone.isEmpty())
        out.push_back(centred(QStringLiteral("Ph: ") + phone, style(kSmall)));
    if (const QString gstin = str(business, "gstin"); !gstin.isEmpty())
        out.push_back(centred(QStringLiteral("GSTIN: ") + gstin, style(kSmall)));
    out.push_back(dash());

    out.push_back(labelled(QStringLiteral("Invoice#"), str(document, "invoice_number")));
    out.push_back(labelled(QStringLiteral("Date"), str(document, "date")));
    // Naming std::pair in the first entry fixes the element type of the list; the plain braces
    // after it could not be deduced on their own.
    for (const auto& [label, key] : {std::pair{"Customer", "party_name"},
                                     {"Phone", "party_phone"},
                                     {"Mode", "payment_mode"}}) {
        if (const QString value = str(document, key); !value.isEmpty())
            out.push_back(labelled(QString::fromLatin1(label), value));
    }
    out.push_back(dash());

    const TextStyle head = style(kSmall, true);
    out.push_back(
        pdf::row({Cell::grow(pdf::text(QStringLiteral("Item"), head)), Cell::width(gap(2, 0), 2),
                  Cell::natural(pdf::text(QStringLiteral("Qty"), head)), Cell::width(gap(6, 0), 6),
                  Cell::natural(pdf::text(QStringLiteral("Rate"), head)), Cell::width(gap(6, 0), 6),
                  Cell::natural(pdf::text(QStringLiteral("Amt"), head))},
                 Align::Center));
    out.push_back(gap(0, 2));
    for (const QVariant& v : items) out.push_back(itemLine(v.toMap()));
    out.push_back(dash());

    out.push_back(labelled(QStringLiteral("Subtotal"), money(num(document, "subtotal"))));
    // The amounts decide which taxes appear, with no inter-state flag: cgst 45, sgst 45 and igst 0
    // print two lines.
    for (const auto& [label, key] :
         {std::pair{"CGST", "cgst"}, {"SGST", "sgst"}, {"IGST", "igst"}}) {
        if (const double tax = num(document, key); tax > 0)
            out.push_back(labelled(QString::fromLatin1(label), money(tax)));
    }
    // The discount is held as a positive number and gets its minus sign here, so 50 prints as
    // -50.00.
    if (const double flat = num(document, "flat_discount"); flat > 0)
        out.push_back(labelled(QStringLiteral("Discount"), QLatin1Char('-') + money(flat)));
    if (const double tcs = num(document, "tcs_amount"); tcs > 0)
        out.push_back(labelled(QStringLiteral("TCS"), money(tcs)));
    // Rounding can go either way, so this tests for non-zero where the lines above test for
    // positive.
    if (const double round = num(document, "round_off"); round != 0)
        out.push_back(labelled(QStringLiteral("Round Off"), DocumentText::signedAmount(round)));
    out.push_back(dash());

    const QString rupee = QStringLiteral("₹");
    out.push_back(
        labelled(QStringLiteral("TOTAL"), rupee + money(num(document, "total")), true, kHeading));
    if (const double paid = num(document, "paid_amount"); paid > 0)
        out.push_back(labelled(QStringLiteral("Paid"), rupee + money(paid)));
    // A settled bill has nothing due and so shows no balance line.
    if (const double due = num(document, "due_amount"); due > 0)
        out.push_back(labelled(QStringLiteral("Balance Due"), rupee + money(due), true));
    out.push_back(dash());
    out.push_back(centred(QStringLiteral("Thank You!"), style(kRow, true)));
    out.push_back(gap(0, 4));
    return out;
}

}  // namespace

double RollPaper::widthPt() const {
    return widthMm * kPointsPerMm;
}

double RollPaper::marginPt() const {
    return marginMm * kPointsPerMm;
}

// The braces fill name, widthMm and marginMm in that order.
RollPaper paperFor(const QString& paperSize) {
    if (paperSize == QLatin1String("58mm"))
        return {QStringLiteral("58mm"), 58, 3};
    if (paperSize == QLatin1String("112mm"))
        return {QStringLiteral("112mm"), 112, 5};
    return {QStringLiteral("80mm"), 80, 4};
}

QByteArray render(const QVariantMap& business, int copies, const QVariantMap& document,
                  const QVariantList& items, const QString& paperSize,
                  const QStringList& families) {
    const RollPaper paper = paperFor(paperSize);
    Document doc;
    doc.title = str(document, "invoice_number");
    const double m = paper.marginPt();
    doc.page.margins = QMarginsF(m, m, m, m);
    for (int copy = 0; copy < copies; ++copy) {
        // The separator goes before every copy but the first, so two copies have one between them.
        // At 1 point it is twice as thick as the lines inside a receipt.
        if (copy > 0) {
            doc.body.push_back(gap(0, 4));
            doc.body.push_back(std::make_shared<DashBlock>(1, 16, 3));
            doc.body.push_back(gap(0, 4));
        }
        for (BlockPtr& b : receipt(business, document, items)) doc.body.push_back(std::move(b));
    }
    // Measured on a page of the roll's width, then laid out on one page that long.
    doc.page.size = QSizeF(paper.widthPt(), 10000);
    const double length = doc.measuredHeight(families);
    // The measured length becomes the page height as it stands, so it must already include the
    // margins. The lower bound leaves at least 1 point between them: on the 80 mm roll 2 * 11.34 +
    // 1 = 23.68 points, which matters when there are no copies.
    doc.page.size = QSizeF(paper.widthPt(), std::max(length, 2 * m + 1));
    return doc.render(families);
}

}  // namespace ThermalReceipt

// The parameters are taken by value because the coroutine may suspend, and references to the
// caller's objects could dangle by then.
QCoro::Task<QByteArray> PdfService::generateThermalInvoice(QVariantMap business, int copies,
                                                           QVariantMap document, QVariantList items,
                                                           QString paperSize) {
    if (!AppFonts::load())
        throw AppError(
            QStringLiteral("The document fonts could not be loaded. Reinstall "
                           "Veltrona ERP."));
    // Read before the switch to the background, so the job itself needs no access to AppFonts.
    const QStringList families = AppFonts::families();
    const auto job = [business, copies, document, items, paperSize, families] {
        return ThermalReceipt::render(business, copies, document, items, paperSize, families);
    };
    co_return co_await inBackground(job);
}
