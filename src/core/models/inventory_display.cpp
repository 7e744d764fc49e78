/*
 * Turns products and categories into the values that list models hand to their views, one role at
 * a time. A model passes a record and a role to one of the inventory_rows functions, which works
 * out the stock state where it matters and then picks a text from inventory_text or a tone. The
 * stock rules at the top feed the tags, tones and warning flags, so what a row says and how it is
 * coloured come from the same test. Nothing is cached: a changed stock shows at the next call.
 */
#include "core/models/inventory_display.h"

#include "core/pdf/document_text.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

// The level is tested first because a product without one would otherwise pass at zero stock (0 <=
// 0). The boundary counts as low: with a level of 5, a stock of 5 is low and 6 is not.
bool isLowStock(Money stock, Money lowStockAlert) {
    return lowStockAlert.isPositive() && stock <= lowStockAlert;
}

StockStatus stockStatus(Money stock, Money lowStockAlert) {
    // Must come before the low test, since a stock of 0 with a level of 5 is also low by
    // isLowStock. It needs no level, so a product without one can still be out of stock.
    if (!stock.isPositive())
        return StockStatus::Out;
    return isLowStock(stock, lowStockAlert) ? StockStatus::Low : StockStatus::InStock;
}

StatusTone stockStatusTone(StockStatus status) {
    switch (status) {
        case StockStatus::Out:
            return StatusTone::Danger;
        case StockStatus::Low:
            return StatusTone::Warning;
        // Leaves the switch for the return below it. With no default case, a compiler can warn
        // when a new state is not handled here.
        case StockStatus::InStock:
            break;
    }
    return StatusTone::Success;
}

QString stockStatusTag(StockStatus status) {
    switch (status) {
        case StockStatus::Out:
            return QStringLiteral("Out of Stock");
        case StockStatus::Low:
            return QStringLiteral("Low Stock");
        case StockStatus::InStock:
            break;
    }
    return {};
}

QString wholeNumberText(Money value) {
    // A small negative such as -0.4 can round to a zero that keeps its minus sign; that text is
    // swapped for a plain "0".
    const QString text = value.toString(0);
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

QString quantityText(Money value) {
    return DocumentText::quantity(value.toDouble());
}

namespace inventory_text {

QString productSubtitle(const Product& p) {
    // Trimming serves only the test: a code of blanks counts as missing, while a real code is
    // shown as stored.
    const QString hsn = p.hsnCode.trimmed().isEmpty() ? QStringLiteral("-") : p.hsnCode;
    // Both values go in through one arg call, so a "%1" inside the code is not taken for a
    // placeholder.
    return QStringLiteral("GST: %1% • HSN: %2").arg(wholeNumberText(p.gstRate), hsn);
}

QString barcodeLine(const Product& p) {
    if (p.barcode.trimmed().isEmpty())
        return {};
    return QStringLiteral("Barcode / SKU: ") + p.barcode;
}

QString productStockText(const Product& p) {
    return QStringLiteral(" %1 %2").arg(wholeNumberText(p.stock), p.unit);
}

QString stockRowText(const Product& p) {
    return QStringLiteral("%1 %2").arg(wholeNumberText(p.stock), p.unit);
}

QString currentStockText(const Product& p) {
    // Fractions survive here: a stock of 2.5 reads as 2.5, where wholeNumberText would give 3.
    return QStringLiteral("Current Stock: %1 %2").arg(decimalText(p.stock), p.unit);
}

QString summaryCaption(const Product& p) {
    const QString category =
        p.category.trimmed().isEmpty() ? QStringLiteral("Uncategorized") : p.category;
    const QString hsn = p.hsnCode.trimmed().isEmpty() ? QStringLiteral("-") : p.hsnCode;
    return QStringLiteral("%1 • HSN: %2").arg(category, hsn);
}

QString unitPriceText(Money price) {
    return QStringLiteral("₹%1/unit").arg(quantityText(price));
}

Money stockValue(const Product& p) {
    // Rounds the product, not its factors: 0.333 at 10.10 is 3.3633, which becomes 3.36. A
    // negative stock gives a negative value.
    return (p.stock * p.purchasePrice).round(2);
}

QString categoryItemsText(const Category& c) {
    return QStringLiteral("%1 items").arg(c.itemCount);
}

QString categoryInUseText(const Category& c) {
    // Exactly 1 takes the singular; 0 reads as "0 active products".
    const QString noun = c.itemCount == 1 ? QStringLiteral("product") : QStringLiteral("products");
    return QStringLiteral("\"%1\" still has %2 active %3. Move or delete those products first.")
        .arg(c.name)
        .arg(c.itemCount)
        .arg(noun);
}

// Calls the category empty without looking at itemCount, so the caller must choose between this
// text and categoryInUseText.
QString deleteCategoryText(const Category& c) {
    return QStringLiteral("Delete empty category \"%1\"? This cannot be undone.").arg(c.name);
}

QString deleteProductText(const Product& p) {
    return QStringLiteral(
               "Delete \"%1\"? Products with sales or purchase history cannot be "
               "deleted.")
        .arg(p.name);
}

}  // namespace inventory_text

namespace inventory_rows {

namespace {

QVariant tone(StatusTone t) {
    return int(t);
}

}  // namespace

QVariant productRole(const Product& p, int role) {
    // Tests the unrounded stock, so 5.4 against a level of 5 is not low although the row shows
    // "5". The one flag sets both the amber text and the warning sign, which keeps them together.
    const bool low = isLowStock(p.stock, p.lowStockAlert);
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case BadgeToneRole:
            return tone(StatusTone::Brand);
        case SubtitleRole:
            return inventory_text::productSubtitle(p);
        case DetailRole:
            return inventory_text::barcodeLine(p);
        case DetailToneRole:
            return tone(StatusTone::Muted);
        case TrailingRole:
            return CurrencyUtils::format(p.salePrice.toDouble());
        case TrailingToneRole:
            return tone(StatusTone::Brand);
        case TrailingSubRole:
            return inventory_text::productStockText(p);
        case TrailingSubToneRole:
            return tone(low ? StatusTone::Warning : StatusTone::Muted);
        case TrailingWarningRole:
            return low;
        case IdRole:
            return p.id;
        // BadgeRole lands here too; a view then gets an invalid QVariant, which converts to an
        // empty string.
        default:
            return {};
    }
}

QVariant stockRole(const Product& p, int role) {
    // Asks only for low, not for out of stock: a product at 0 without a level looks like any other
    // row in this list.
    const bool low = isLowStock(p.stock, p.lowStockAlert);
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case BadgeToneRole:
            return tone(low ? StatusTone::Warning : StatusTone::Brand);
        case WarningBadgeRole:
            return low;
        case SubtitleRole:
            return p.category.trimmed().isEmpty() ? QStringLiteral("Uncategorized") : p.category;
        case TrailingRole:
            return inventory_text::stockRowText(p);
        case TrailingToneRole:
            return tone(low ? StatusTone::Warning : StatusTone::Brand);
        case TrailingSubRole:
            return low ? QStringLiteral("LOW") : QString();
        case TrailingSubToneRole:
            // One tone is enough, because the text it colours is empty unless the stock is low.
            return tone(StatusTone::Warning);
        case IdRole:
            return p.id;
        default:
            return {};
    }
}

QVariant summaryRole(const Product& p, int role) {
    // Unlike the product and stock lists, this one uses the three-state rule, so a product at 0
    // without a level takes the Danger tone here. The badge, tag and quantity share that tone.
    const StockStatus status = stockStatus(p.stock, p.lowStockAlert);
    const StatusTone statusTone = stockStatusTone(status);
    switch (role) {
        case Qt::DisplayRole:
            return p.name;
        case BadgeRole:
            // The empty test is needed because front() must not be called on an empty string.
            return p.name.isEmpty() ? QStringLiteral("P") : QString(p.name.front());
        case BadgeToneRole:
            return tone(statusTone);
        case SubtitleRole:
            return inventory_text::summaryCaption(p);
        case DetailRole:
            return stockStatusTag(status);
        case DetailToneRole:
            return tone(statusTone);
        case TrailingRole:
            return QStringLiteral("%1 %2").arg(quantityText(p.stock), p.unit);
        case TrailingToneRole:
            return tone(statusTone);
        case TrailingSubRole:
            return CurrencyUtils::formatNoDecimal(inventory_text::stockValue(p).toDouble());
        case TrailingSubToneRole:
            return tone(StatusTone::Muted);
        case TrailingThirdRole:
            return inventory_text::unitPriceText(p.purchasePrice);
        case IdRole:
            return p.id;
        default:
            return {};
    }
}

// Categories have no stock state, so the badge tone is fixed and the stock-related roles fall to
// the default.
QVariant categoryRole(const Category& c, int role) {
    switch (role) {
        case Qt::DisplayRole:
            return c.name;
        case BadgeToneRole:
            return tone(StatusTone::Brand);
        case SubtitleRole:
            return inventory_text::categoryItemsText(c);
        case IdRole:
            return c.id;
        default:
            return {};
    }
}

}  // namespace inventory_rows
