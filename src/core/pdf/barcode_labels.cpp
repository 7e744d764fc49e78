/*
 * Produces barcode labels, from the choice of stock and the making of in-store codes to the
 * finished PDF. `buildLabelsPdf` checks the fonts, cuts the items into pages with `labelPages` and
 * loads the encoder if an item has a barcode. A background job then encodes each distinct barcode
 * once, before painting starts, and calls `drawLabel` for each grid cell. The symbols are shared
 * through a map keyed by the trimmed barcode, so the encoding loop and `drawLabel` must trim
 * alike.
 */
#include "core/pdf/barcode_labels.h"

#include "core/pdf/linear_barcode.h"
#include "core/platform/app_modules.h"
#include "core/utils/app_fonts.h"
#include "core/utils/error_utils.h"
#include "core/utils/in_background.h"

#include <qcoro/qcorofuture.h>
#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <memory>

namespace {

constexpr double kA4WidthMm = 210;
constexpr double kA4HeightMm = 297;
constexpr int kQuietModules = 10;

QString priceText(const Money& m) {
    return QStringLiteral("₹") + m.toString(2);
}

struct LabelStyle {
    QStringList families;
    bool small = false;
};

QFont fontOf(const LabelStyle& s, double points, bool bold) {
    QFont f;
    f.setFamilies(s.families);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

using Symbols = QHash<QString, LinearSymbol>;  // trimmed barcode → its symbol

// Text lines run down from the top, the price row is pinned to the bottom and the barcode gets the
// height left between them. The painter's state is saved and restored so that the clip and pen of
// one label don't reach the next.
void drawLabel(QPainter& p, const QRectF& box, const Product& product, const QString& business,
               const Symbols& symbols, const LabelStyle& style, bool showMrp, bool showSale) {
    const QRectF inner = box.adjusted(4, 2, -4, -2);
    p.save();
    // Names are drawn on a single line and not shortened. The clip cuts a long one at the label's
    // edge instead of letting it run into the neighbour.
    p.setClipRect(box);
    p.setPen(Qt::black);
    double y = inner.top();
    // Each call draws at `y` and then moves `y` down by the font height, so the order of the calls
    // is the order on the label.
    const auto line = [&](const QString& text, const QFont& font, Qt::Alignment align) {
        p.setFont(font);
        const double h = QFontMetricsF(font).height();
        p.drawText(QRectF(inner.left(), y, inner.width(), h), int(align) | int(Qt::TextSingleLine),
                   text);
        y += h;
    };
    if (!business.isEmpty() && !style.small)
        line(business, fontOf(style, 5.5, false), Qt::AlignHCenter | Qt::AlignTop);
    line(product.name, fontOf(style, style.small ? 6 : 7, true), Qt::AlignHCenter | Qt::AlignTop);
    y += 1;

    // The price row below dereferences `product.mrp` on the strength of this flag, so the
    // `has_value` test has to stay part of it.
    const bool mrpShown = showMrp && product.mrp.has_value();
    const bool priceRow = showSale || mrpShown;
    const QFont saleFont = fontOf(style, style.small ? 6.5 : 7.5, true);
    const QFont smallFont = fontOf(style, 6, false);
    const double priceHeight = priceRow ? QFontMetricsF(saleFont).height() : 0;
    // On a short label the text may use up all the height. The lower bound of 0 keeps the box from
    // turning negative.
    const QRectF codeBox(inner.left(), y, inner.width(),
                         std::max(0.0, inner.bottom() - priceHeight - y));

    const QString code = product.barcode.trimmed();
    if (code.isEmpty()) {
        p.setFont(smallFont);
        p.drawText(codeBox, int(Qt::AlignCenter) | int(Qt::TextSingleLine),
                   QStringLiteral("No barcode"));
    } else {
        // The map is const here, so looking up an absent code would give an empty symbol and not
        // add one.
        const LinearSymbol& symbol = symbols[code];
        const double textHeight = QFontMetricsF(smallFont).height();
        const double barsHeight = std::max(2.0, codeBox.height() - textHeight);
        // Ten blank modules on each side: the quiet zones scanners need.
        const double moduleWidth =
            codeBox.width() / double(symbol.modules.size() + 2 * kQuietModules);
        // On the 50 mm roll the inner width is 141.7 - 8 = 133.7 points. A symbol of 95 modules
        // then has modules of 133.7 / 115 = 1.16 points, and its bars start 11.6 points in.
        const double left = codeBox.left() + kQuietModules * moduleWidth;
        // One rectangle is filled per dark module; neighbouring ones touch and form the wider
        // bars.
        for (size_t i = 0; i < symbol.modules.size(); ++i) {
            if (symbol.modules[i])
                p.fillRect(
                    QRectF(left + double(i) * moduleWidth, codeBox.top(), moduleWidth, barsHeight),
                    Qt::black);
        }
        p.setFont(smallFont);
        p.drawText(QRectF(codeBox.left(), codeBox.top() + barsHeight, codeBox.width(), textHeight),
                   int(Qt::AlignHCenter | Qt::AlignTop) | int(Qt::TextSingleLine), symbol.text);
    }

    if (priceRow) {
        const QRectF row(inner.left(), inner.bottom() - priceHeight, inner.width(), priceHeight);
        if (mrpShown) {
            p.setFont(smallFont);
            p.drawText(row, int(Qt::AlignLeft | Qt::AlignVCenter) | int(Qt::TextSingleLine),
                       QStringLiteral("MRP ") + priceText(*product.mrp));
        }
        if (showSale) {
            p.setFont(saleFont);
            // A sale price alone is centred. Beside an MRP it moves to the right, because both
            // share the same row rectangle.
            const Qt::Alignment side = mrpShown ? Qt::AlignRight : Qt::AlignHCenter;
            p.drawText(row, int(side | Qt::AlignVCenter) | int(Qt::TextSingleLine),
                       priceText(product.salePrice));
        }
    }
    p.restore();
}

}  // namespace

double LabelLayout::sideMarginMm() const {
    return isRoll() ? 0 : 7;
}

double LabelLayout::topMarginMm() const {
    if (isRoll())
        return 0;
    // For 24 labels the free height is 297 - 8 × 33.9 = 25.8 mm, half of which is 12.9, capped at
    // 12. For 65 labels it is 297 - 13 × 21.2 = 21.4 mm, giving 10.7. A grid taller than the page
    // gets 0.
    return std::min(12.0, std::max(0.0, (pageMm.height() - rows * labelHeightMm) / 2));
}

const QList<LabelLayout>& labelLayouts() {
    // Values follow the field order of `LabelLayout`. On a sheet, the columns times the label
    // width plus two 7 mm margins must fit in 210 mm: 4 × 48.5 + 14 = 208.
    static const QList<LabelLayout> layouts{
        {QStringLiteral("A4 sheet — 24 labels (3×8, 63.5×33.9 mm)"),
         {kA4WidthMm, kA4HeightMm},
         3,
         8,
         63.5,
         33.9},
        {QStringLiteral("A4 sheet — 40 labels (4×10, 48.5×25.4 mm)"),
         {kA4WidthMm, kA4HeightMm},
         4,
         10,
         48.5,
         25.4},
        {QStringLiteral("A4 sheet — 65 labels (5×13, 38.1×21.2 mm)"),
         {kA4WidthMm, kA4HeightMm},
         5,
         13,
         38.1,
         21.2},
        {QStringLiteral("Thermal roll — 50×25 mm"), {50, 25}, 1, 1, 50, 25},
        {QStringLiteral("Thermal roll — 38×25 mm"), {38, 25}, 1, 1, 38, 25},
    };
    return layouts;
}

// Digits are weighted 1, 3, 1, 3 and so on from the left. For 400638133393 the sum is 89, so the
// check digit is 1. The characters are taken to be digits; `isValidEan13` tests that before
// calling.
QString ean13CheckDigit(const QString& twelveDigits) {
    int sum = 0;
    for (int i = 0; i < 12 && i < twelveDigits.size(); ++i) {
        const int digit = twelveDigits.at(i).unicode() - '0';
        sum += (i % 2 == 0) ? digit : 3 * digit;
    }
    // The outer modulo turns 10 into 0 when the sum is a multiple of ten, which keeps the result
    // to one character.
    return QString::number((10 - sum % 10) % 10);
}

bool isValidEan13(const QString& text) {
    if (text.size() != 13)
        return false;
    // The range is compared directly because `QChar::isDigit` would also accept digits of other
    // scripts.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return ean13CheckDigit(text.left(12)) == text.right(1);
}

QString generatedEan13(qint64 productId, qint64 businessId) {
    if (productId < 0 || productId > 99'999'999)
        throw AppError(QStringLiteral("Item %1 has an id too long for an in-store EAN-13 code. "
                                      "Enter its barcode by hand.")
                           .arg(productId));
    // The remainder of a negative number is negative in C++, so 1000 is added and the modulo taken
    // again: -7 becomes 993, and 1234 becomes 234.
    const qint64 business = ((businessId % 1000) + 1000) % 1000;
    // Business 7 and product 42 give 200700000042. Its weighted sum is 33, so the check digit is 7
    // and the code 2007000000427.
    const QString twelve = QStringLiteral("2%1%2")
                               .arg(business, 3, 10, QLatin1Char('0'))
                               .arg(productId, 8, 10, QLatin1Char('0'));
    return twelve + ean13CheckDigit(twelve);
}

QList<QList<Product>> labelPages(const LabelItems& items, const LabelLayout& layout) {
    QList<QList<Product>> pages;
    const int perPage = std::max(1, layout.perPage());
    for (const auto& [product, copies] : items) {
        for (int i = 0; i < copies; ++i) {
            // A page is opened only when a label is waiting for it, so no page is ever empty: 30
            // copies on a 24-label sheet make pages of 24 and 6. Items with zero or negative
            // copies add nothing.
            if (pages.isEmpty() || pages.last().size() == perPage)
                pages.append(QList<Product>());
            pages.last().append(product);
        }
    }
    return pages;
}

QCoro::Task<QByteArray> buildLabelsPdf(QString businessName, LabelItems items, LabelLayout layout,
                                       bool showMrp, bool showSalePrice) {
    if (!AppFonts::load())
        throw AppError(
            QStringLiteral("The document fonts could not be loaded. Reinstall "
                           "Veltrona ERP."));
    const QList<QList<Product>> pages = labelPages(items, layout);
    bool anyCode = false;
    // Without a barcode the encoder stays null and its module isn't needed. The job skips empty
    // codes before it touches the pointer, so both tests must trim in the same way.
    for (const auto& item : items) anyCode = anyCode || !item.first.barcode.trimmed().isEmpty();
    const LinearBarcodeEncoder* encoder = nullptr;
    const auto module = QString::fromLatin1(LinearBarcodeEncoder::kModule);
    if (anyCode)
        encoder = co_await AppModules::load<LinearBarcodeEncoder>(module);
    LabelStyle style{AppFonts::families(), layout.isSmall()};

    // Everything is captured by copy, since the job runs in the background.
    const auto job = [=]() -> QByteArray {
        Symbols symbols;
        for (const auto& item : items) {
            const QString code = item.first.barcode.trimmed();
            if (code.isEmpty() || symbols.contains(code))
                continue;
            // Thirteen digits with a wrong check digit are not rejected but encoded as Code 128.
            const auto kind = isValidEan13(code) ? LinearBarcodeEncoder::Kind::Ean13
                                                 : LinearBarcodeEncoder::Kind::Code128;
            LinearSymbol symbol = encoder->encode(kind, code.toUtf8());
            // One barcode that can't be encoded stops the whole document, even if its item has no
            // copies to print.
            if (!symbol.error.isEmpty())
                throw AppError(symbol.error);
            symbols.insert(code, symbol);
        }

        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, which `kPointsPerMm` and the insets
        // in `drawLabel` rely on.
        writer.setResolution(72);
        // An exact match keeps the page at the label's own size instead of a standard size close
        // to it.
        writer.setPageSize(
            QPageSize(layout.pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("Veltrona ERP"));
        writer.setTitle(QStringLiteral("Barcode Labels"));
        QPainter painter;
        if (!painter.begin(&writer))
            throw AppError(QStringLiteral("The label document could not be started."));
        const double w = layout.labelWidthMm * kPointsPerMm;
        const double h = layout.labelHeightMm * kPointsPerMm;
        const double left = layout.sideMarginMm() * kPointsPerMm;
        const double top = layout.topMarginMm() * kPointsPerMm;
        for (qsizetype page = 0; page < pages.size(); ++page) {
            // The writer starts out with its first page open, so a new one is asked for only from
            // the second on.
            if (page > 0)
                writer.newPage();
            const QList<Product>& labels = pages[page];
            for (qsizetype i = 0; i < labels.size(); ++i) {
                // Labels fill the grid row by row: with 3 columns, index 7 lands in row 2, column
                // 1, both counted from 0.
                const int row = int(i) / layout.columns;
                const int column = int(i) % layout.columns;
                const QRectF box(left + column * w, top + row * h, w, h);
                drawLabel(painter, box, labels[i], businessName, symbols, style, showMrp,
                          showSalePrice);
            }
        }
        // Ending the painter makes the writer finish the PDF, so this has to come before `bytes`
        // is returned.
        painter.end();
        return bytes;
    };
    co_return co_await inBackground(job);
}
