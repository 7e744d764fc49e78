#pragma once

#include "core/models/carry_over.h"
#include "core/models/item_field_def.h"
#include "core/models/json_fields.h"
#include "core/models/product.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

// What the product form holds, as typed: the texts of its fields and its
// choices. The form's widgets only mirror it; the checks, the request body
// and the values carried to the next empty form are worked out here.
struct ProductDraft {
    QString name, hsnCode, barcode, salePrice, purchasePrice;
    QString stock = QStringLiteral("0");
    QString lowStockAlert = QStringLiteral("0");
    QString description, mrp, wholesalePrice, wholesaleMinQty;
    QString conversion = QStringLiteral("1");
    Money gstRate = 18;
    QString unit = QStringLiteral("Pcs");
    bool altUnitOn = false;
    QString altUnit;                    // empty: none chosen
    std::optional<QString> categoryId;  // the id's text
    bool trackStock = true, trackBatch = false, trackSerial = false;
    bool editing = false;  // the stock field then shows the current stock, read-only
    // Stored values of an edited product (names without a definition too).
    CustomFields customValues;
    // The loaded definitions and the text of each one's field.
    QList<ItemFieldDef> fieldDefs;
    QMap<QString, QString> fieldTexts;

    // The form filled from a saved product, in edit mode.
    static ProductDraft fromProduct(const Product& p);
    // A new form after Save & New: category, unit, GST rate and stock
    // tracking from the carry-over when of the right kind.
    static ProductDraft fromCarryOver(const CarryOver& carry);
    CarryOver carryOver() const;

    // Choosing the unit drops an alternate unit equal to it.
    void chooseUnit(const QString& u);
    // Turning the alternate unit off forgets the chosen one.
    void setAltUnitOn(bool on);
};

enum class ProductField {
    Name,
    SalePrice,
    PurchasePrice,
    Mrp,
    Stock,
    LowStockAlert,
    WholesalePrice,
    WholesaleMinQty,
    AltUnit,
    Conversion,
};

namespace product_form {

// The message of every field that fails its check; empty when all pass.
// MRP, stock and reorder level are checked only while stock tracking is on,
// the alternate unit only while its switch is on; the read-only current
// stock of an edited product is never checked.
QMap<ProductField, QString> validate(const ProductDraft& d);
// A purchase price above 0 with a sale price below it (blank counts as 0).
bool asksLowSalePrice(const ProductDraft& d);
// The add and update request body: texts trimmed, the alternate unit and
// its conversion only while its switch is on, batch and serial tracking only
// with stock tracking, custom fields when the business has definitions.
ProductBody body(const ProductDraft& d);

// 18 → "18", 0.25 → "0.25"; the drop-down shows it followed by "% GST".
QString gstRateLabel(Money rate);
// "1 Box = ? Pcs" ("Alt" while no alternate unit is chosen).
QString conversionLabel(const ProductDraft& d);
// "1 Box = 12.0 Pcs  •  Stock shown in Pcs"; empty while none is chosen.
QString conversionHint(const ProductDraft& d);
// The unit drop-down's entries (before "+ New unit…"): the list without
// repeats plus the current unit when missing.
QStringList unitChoices(const QStringList& units, const QString& current);
// The alternate unit's entries: the unit choices without the unit, plus the
// chosen alternate unit when it is set, differs and is missing.
QStringList altUnitChoices(const QStringList& units, const ProductDraft& d);
// The unit a new product takes when the server's list arrives: kept when
// listed, else "Pcs" when listed, else the first.
QString unitAfterLoad(const QStringList& units, const QString& current);

// The 19 units offered before the server's list arrives.
const QStringList& builtInUnits();

}  // namespace product_form
