#pragma once

#include "core/models/json_fields.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>
#include <optional>

// A product of the inventory. The defaults are those of a product made in
// code (an entry form prefilling from a saved line).
struct Product {
    int id = 0;
    QString name;
    QString hsnCode;
    QString barcode;
    QString category;  // the category's name
    int categoryId = 0;
    QString unit = QStringLiteral("Pcs");
    QString altUnit;
    Money altUnitConversion = 1;
    Money gstRate = 18;
    Money salePrice;
    Money purchasePrice;
    Money stock;
    Money lowStockAlert;
    QString description;
    bool trackStock = true;
    bool trackBatch = false;
    std::optional<Money> mrp;
    std::optional<Money> wholesalePrice;
    Money wholesaleMinQty;
    bool trackSerial = false;
    CustomFields customFields;

    bool hasAltUnit() const { return !altUnit.isEmpty() && altUnitConversion > 0; }

    // The unit price for a customer of `priceLevel` buying `quantity`: the
    // wholesale price (when there is one above 0) for the level "WHOLESALE"
    // or from the wholesale minimum quantity on, else the sale price.
    Money rateFor(const QString& priceLevel, Money quantity) const;

    // Never fails: every field has a lenient reading.
    static Product fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Product&, const Product&) = default;
};

// A product entered with its name and sale price alone (the first-run
// wizard), for the business `companyId`. The price goes as typed; none
// typed is "0".
struct NewProduct {
    QString name;
    QString salePrice;
    QString companyId;

    QJsonObject toJson() const;
};

// What an add or an update of a product sends, as the product form gives it:
// the figures as typed, the flags as "1" or "0" and the category's id as
// text (empty: none), except the wholesale minimum quantity, a number. The
// defaults are those of a new form. Custom fields go only when the business
// has field definitions; a body without them sends no such key.
struct ProductBody {
    QString name;
    QString hsnCode;
    QString barcode;
    QString salePrice;
    QString purchasePrice;
    QString openingStock = QStringLiteral("0");
    QString lowStockAlert = QStringLiteral("0");
    QString gstRate = QStringLiteral("18");
    QString unit = QStringLiteral("Pcs");
    QString altUnit;
    QString altUnitConversion = QStringLiteral("1");
    QString categoryId;
    QString description;
    bool trackStock = true;
    bool trackBatch = false;
    bool trackSerial = false;
    QString mrp;
    QString wholesalePrice;
    Money wholesaleMinQty;
    std::optional<CustomFields> customFields;

    QJsonObject toJson() const;

    friend bool operator==(const ProductBody&, const ProductBody&) = default;
};

// The figures a bulk update sets on one product: only those given, each as
// a JSON number after the product's `id`.
struct ProductFigures {
    int id = 0;
    std::optional<Money> salePrice;
    std::optional<Money> purchasePrice;
    std::optional<Money> stock;
    std::optional<Money> gstRate;

    QJsonObject toJson() const;

    friend bool operator==(const ProductFigures&, const ProductFigures&) = default;
};
