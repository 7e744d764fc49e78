#pragma once

#include "core/models/category.h"
#include "core/models/product.h"
#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QString>
#include <QVariant>

// How inventory rows read on screen: the low and out-of-stock rules, the
// stock and price texts and what each row of the product, stock, stock
// summary and category lists shows. No widgets: the screens paint what these
// give.

// A low-stock level above 0 and a stock not above it. A level of 0 or less
// means the product has no level and is never low.
bool isLowStock(Money stock, Money lowStockAlert);

// The stock summary's three states: out of stock first (0 or less), then
// low (as isLowStock), else in stock.
enum class StockStatus { InStock, Low, Out };
StockStatus stockStatus(Money stock, Money lowStockAlert);
StatusTone stockStatusTone(StockStatus status);
// The tag under a summary row: "Low Stock", "Out of Stock", or none.
QString stockStatusTag(StockStatus status);

// A figure rounded to a whole number (half away from zero), plain digits.
QString wholeNumberText(Money value);

// The summary's quantity text: whole numbers without decimals, any other
// number with two (0.125 → "0.13"); the rule printed documents use.
QString quantityText(Money value);

namespace inventory_rows {

// The roles of the inventory list models. Qt::DisplayRole is the title.
enum Role {
    BadgeRole = Qt::UserRole + 1,  // QString: text in the round badge (empty: an icon)
    BadgeToneRole,                 // int(StatusTone)
    WarningBadgeRole,              // bool: the badge holds a warning sign
    SubtitleRole,                  // QString
    DetailRole,                    // QString: a third, smaller line (may be empty)
    DetailToneRole,                // int(StatusTone)
    TrailingRole,                  // QString: the bold figure on the right
    TrailingToneRole,              // int(StatusTone)
    TrailingWarningRole,           // bool: a small warning sign before the trailing sub text
    TrailingSubRole,               // QString: under the bold figure (may be empty)
    TrailingSubToneRole,           // int(StatusTone)
    TrailingThirdRole,             // QString: a third line on the right (may be empty)
    IdRole,                        // int
};

// A row of the product list: badge, name, "GST: 18% • HSN: -", the barcode
// line when there is one, the sale price, and " <stock> <unit>" amber when low.
QVariant productRole(const Product& product, int role);
// A row of the stock list: "<stock> <unit>" rounded to a whole number, "LOW"
// under it when low; the category (or "Uncategorized") as subtitle.
QVariant stockRole(const Product& product, int role);
// A row of the stock summary: initial badge in the status colour, "<category>
// • HSN: <hsn>", the status tag, the quantity, the stock value and the unit price.
QVariant summaryRole(const Product& product, int role);
// A row of the categories list: its name and "<n> items".
QVariant categoryRole(const Category& category, int role);

}  // namespace inventory_rows

namespace inventory_text {

// "GST: 18% • HSN: 1006"; the rate rounded to a whole number, "-" for no code.
QString productSubtitle(const Product& product);
// "Barcode / SKU: <code>", or empty without a barcode.
QString barcodeLine(const Product& product);
// " <stock> <unit>": a blank, the stock rounded to a whole number, a blank, the unit.
QString productStockText(const Product& product);
// "<stock> <unit>" with the stock rounded to a whole number.
QString stockRowText(const Product& product);
// "Current Stock: 12.0 Pcs": the shortest decimal text of the stock.
QString currentStockText(const Product& product);
// "<category> • HSN: <hsn>" with "Uncategorized" and "-" for the empty ones.
QString summaryCaption(const Product& product);
// "₹250/unit", "₹99.50/unit".
QString unitPriceText(Money price);
// The stock at its purchase price, to the paisa.
Money stockValue(const Product& product);
// "<n> items" (always plural).
QString categoryItemsText(const Category& category);
// The text of the "Category In Use" dialog, singular for one product.
QString categoryInUseText(const Category& category);
// The delete confirmations.
QString deleteCategoryText(const Category& category);
QString deleteProductText(const Product& product);

}  // namespace inventory_text
