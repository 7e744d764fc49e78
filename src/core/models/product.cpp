/*
 * Converts products between JSON and their structs, and picks the unit price for a sale. Product
 * goes both ways: fromJson puts a default where a value is missing, and toJson writes the same
 * keys back. The other three structs are only written, as request bodies: NewProduct and
 * ProductBody send prices as text, ProductFigures sends JSON numbers. Flags travel as "1" or "0"
 * throughout.
 */
#include "core/models/product.h"

#include "core/models/json_fields.h"

#include <QJsonDocument>

using namespace jsonfields;

namespace {

// mrp and wholesale_price: none when missing, null or of empty text form;
// otherwise a number, 0 when it does not read.
std::optional<Money> optionalPrice(const QJsonValue& v) {
    // This test comes first because parseMoney would turn a missing price into 0, and the two must
    // stay apart.
    if (jsonTextForm(v).isEmpty())
        return std::nullopt;
    return parseMoney(v);
}

// Text and not a JSON bool, because fromJson compares the flags with "0" and "1".
inline QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

// With a sale price of 100, a wholesale price of 80 and a minimum of 10, a quantity of 9 costs 100
// each and 10 costs 80 each. The level "WHOLESALE" gets 80 for any quantity; the comparison is
// case-sensitive.
Money Product::rateFor(const QString& priceLevel, Money quantity) const {
    if (!wholesalePrice || *wholesalePrice <= 0)
        return salePrice;
    if (priceLevel == QLatin1String("WHOLESALE"))
        return *wholesalePrice;
    // A minimum of 0 means no quantity rule. Without the first test, every quantity from 0 up
    // would get the wholesale price.
    if (wholesaleMinQty > 0 && quantity >= wholesaleMinQty)
        return *wholesalePrice;
    return salePrice;
}

Product Product::fromJson(const QJsonObject& o) {
    Product p;
    p.id = parseInt(at(o, "id"));
    p.name = text(o, QLatin1String("name"));
    p.hsnCode = text(o, QLatin1String("hsn_code"));
    p.barcode = text(o, QLatin1String("barcode"));
    p.category = text(o, QLatin1String("category"));
    p.categoryId = parseInt(at(o, "category_id"));
    p.unit = text(o, QLatin1String("unit"), QStringLiteral("Pcs"));
    p.altUnit = text(o, QLatin1String("alt_unit"));
    // The fallbacks 1 and 18, like "Pcs" above, repeat the defaults of the struct's members;
    // change them together.
    p.altUnitConversion = parseMoney(at(o, "alt_unit_conversion"), 1);
    p.gstRate = parseMoney(at(o, "gst_rate"), 18);
    p.salePrice = parseMoney(at(o, "sale_price"));
    p.purchasePrice = parseMoney(at(o, "purchase_price"));
    p.stock = parseMoney(at(o, "stock"));
    p.lowStockAlert = parseMoney(at(o, "low_stock_alert"));
    p.description = text(o, QLatin1String("description"));
    // Flags compare text forms exactly: only "0" (text or number) turns
    // stock tracking off, only "1" turns batch or serial tracking on.
    p.trackStock = textForm(o, QLatin1String("track_stock")) != QLatin1String("0");
    // A missing flag therefore reads as off here, while a missing track_stock reads as on, which
    // matches the struct's defaults.
    p.trackBatch = textForm(o, QLatin1String("track_batch")) == QLatin1String("1");
    p.mrp = optionalPrice(at(o, "mrp"));
    p.wholesalePrice = optionalPrice(at(o, "wholesale_price"));
    p.wholesaleMinQty = parseMoney(at(o, "wholesale_min_qty"));
    p.trackSerial = textForm(o, QLatin1String("track_serial")) == QLatin1String("1");
    p.customFields = parseCustomFields(at(o, "custom_fields"));
    return p;
}

// Writes every key that fromJson reads; a field added to one belongs in the other too.
QJsonObject Product::toJson() const {
    QJsonValue fields(QJsonValue::Null);
    if (!customFields.isEmpty()) {
        // Custom fields travel as a string holding compact JSON, not as a nested object. With
        // none, the key is still sent, as null.
        const QJsonDocument doc(customFieldsObject(customFields));
        fields = QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
    }
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("category"), category},
        {QStringLiteral("category_id"), categoryId},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("alt_unit"), altUnit},
        {QStringLiteral("alt_unit_conversion"), number(altUnitConversion)},
        {QStringLiteral("gst_rate"), number(gstRate)},
        {QStringLiteral("sale_price"), number(salePrice)},
        {QStringLiteral("purchase_price"), number(purchasePrice)},
        {QStringLiteral("stock"), number(stock)},
        {QStringLiteral("low_stock_alert"), number(lowStockAlert)},
        {QStringLiteral("description"), description},
        {QStringLiteral("track_stock"), flag(trackStock)},
        {QStringLiteral("track_batch"), flag(trackBatch)},
        {QStringLiteral("mrp"), number(mrp)},
        {QStringLiteral("wholesale_price"), number(wholesalePrice)},
        {QStringLiteral("wholesale_min_qty"), number(wholesaleMinQty)},
        {QStringLiteral("track_serial"), flag(trackSerial)},
        {QStringLiteral("custom_fields"), fields},
    };
}

// Only a truly empty price becomes "0"; the text is not trimmed here.
QJsonObject NewProduct::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("sale_price"), salePrice.isEmpty() ? QStringLiteral("0") : salePrice},
            {QStringLiteral("company_id"), companyId}};
}

QJsonObject ProductBody::toJson() const {
    // Stock goes out as opening_stock here, where Product::toJson writes stock. The wholesale
    // minimum is the one figure sent as a number.
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("barcode"), barcode},
        {QStringLiteral("sale_price"), salePrice},
        {QStringLiteral("purchase_price"), purchasePrice},
        {QStringLiteral("opening_stock"), openingStock},
        {QStringLiteral("low_stock_alert"), lowStockAlert},
        {QStringLiteral("gst_rate"), gstRate},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("alt_unit"), altUnit},
        {QStringLiteral("alt_unit_conversion"), altUnitConversion},
        {QStringLiteral("category_id"), categoryId},
        {QStringLiteral("description"), description},
        {QStringLiteral("track_stock"), flag(trackStock)},
        {QStringLiteral("track_batch"), flag(trackBatch)},
        {QStringLiteral("mrp"), mrp},
        {QStringLiteral("wholesale_price"), wholesalePrice},
        {QStringLiteral("wholesale_min_qty"), number(wholesaleMinQty)},
        {QStringLiteral("track_serial"), flag(trackSerial)},
    };
    // The test is whether a map was given, not whether it holds anything: an empty map still sends
    // the key. Unlike Product::toJson, this nests the object itself.
    if (customFields)
        o.insert(QStringLiteral("custom_fields"), customFieldsObject(*customFields));
    return o;
}

QJsonObject ProductFigures::toJson() const {
    QJsonObject o{{QStringLiteral("id"), id}};
    // Leaves the key out when no value is given, so that figure is absent from the request. A
    // given 0 is sent: stock set to 0 sends id and stock 0.
    const auto put = [&o](const char* key, const std::optional<Money>& value) {
        if (value)
            o.insert(QLatin1String(key), number(*value));
    };
    put("sale_price", salePrice);
    put("purchase_price", purchasePrice);
    put("stock", stock);
    put("gst_rate", gstRate);
    return o;
}
