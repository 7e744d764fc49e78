/*
 * Holds the logic of the product form apart from its widgets. A draft starts from a saved product,
 * from the values carried over after a save, or from its defaults. The form edits it, validate
 * reports messages by field, and body turns it into the request. body does no checking of its own,
 * so validate has to run first. The remaining functions make the labels and unit choices from the
 * same draft.
 */
#include "core/models/product_form.h"

#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"

namespace {

QString fieldText(Money m) {
    return decimalText(m);
}

}  // namespace

// Leaves fieldDefs and fieldTexts empty. Until they are filled, body sends no custom fields, even
// though the stored values are kept in customValues.
ProductDraft ProductDraft::fromProduct(const Product& p) {
    ProductDraft d;
    d.editing = true;
    d.name = p.name;
    d.hsnCode = p.hsnCode;
    d.barcode = p.barcode;
    d.description = p.description;
    d.salePrice = fieldText(p.salePrice);
    // A purchase price of 0 shows as a blank field, while a sale price of 0 is written out.
    d.purchasePrice = p.purchasePrice.isZero() ? QString() : fieldText(p.purchasePrice);
    d.stock = fieldText(p.stock);
    d.lowStockAlert = fieldText(p.lowStockAlert);
    d.gstRate = p.gstRate;
    d.unit = p.unit;
    d.altUnit = p.altUnit;
    // The same condition as Product::hasAltUnit. The unit's name is copied even when the switch
    // stays off, so code that needs to know whether it applies must look at altUnitOn.
    d.altUnitOn = !p.altUnit.isEmpty() && p.altUnitConversion.isPositive();
    // A whole conversion without decimals (12), any other in full (0.5).
    d.conversion =
        p.altUnitConversion.isPositive() ? p.altUnitConversion.toString() : QStringLiteral("1");
    // An id of 0 means no category; the draft then holds no value and body sends empty text.
    if (p.categoryId != 0)
        d.categoryId = QString::number(p.categoryId);
    d.trackStock = p.trackStock;
    d.trackBatch = p.trackBatch;
    d.trackSerial = p.trackSerial;
    // An MRP of 0 is shown because it is a set value. A wholesale price of 0 is left blank, as
    // Product::rateFor ignores it anyway.
    d.mrp = p.mrp ? p.mrp->toString(2) : QString();
    d.wholesalePrice = p.wholesalePrice && p.wholesalePrice->isPositive()
                           ? p.wholesalePrice->toString()
                           : QString();
    d.wholesaleMinQty = p.wholesaleMinQty.isPositive() ? p.wholesaleMinQty.toString() : QString();
    d.customValues = p.customFields;
    return d;
}

// Each value is taken on its own, so one that is missing or of another kind leaves just that
// default in place. The types asked for here must match those carryOver stores: text, text, double
// and bool.
ProductDraft ProductDraft::fromCarryOver(const CarryOver& carry) {
    ProductDraft d;
    if (const auto category = carry.get<QString>(QStringLiteral("category")))
        d.categoryId = *category;
    if (const auto unit = carry.get<QString>(QStringLiteral("unit")))
        d.unit = *unit;
    if (const auto rate = carry.get<double>(QStringLiteral("gst_rate"))) {
        // A double that Money cannot take leaves the default rate of 18.
        if (const auto m = Money::tryFromDouble(*rate))
            d.gstRate = *m;
    }
    if (const auto track = carry.get<bool>(QStringLiteral("track_stock")))
        d.trackStock = *track;
    return d;
}

CarryOver ProductDraft::carryOver() const {
    CarryOver c;
    // Without a category no key is stored, so the next form starts with none chosen.
    if (categoryId)
        c.values.insert(QStringLiteral("category"), *categoryId);
    c.values.insert(QStringLiteral("unit"), unit);
    c.values.insert(QStringLiteral("gst_rate"), gstRate.toDouble());
    c.values.insert(QStringLiteral("track_stock"), trackStock);
    return c;
}

// The switch stays on when the alternate unit is dropped, so validate then asks for a new one.
void ProductDraft::chooseUnit(const QString& u) {
    unit = u;
    if (altUnit == u)
        altUnit.clear();
}

// The conversion text stays in the draft; body ignores it while the switch is off.
void ProductDraft::setAltUnitOn(bool on) {
    altUnitOn = on;
    if (!on)
        altUnit.clear();
}

namespace product_form {

namespace {

// Expects a text that is not blank, which validate checks beforehand. A price of 0 passes.
std::optional<QString> priceError(const QString& text) {
    const auto m = readTypedNumber(text);
    if (!m)
        return QStringLiteral("Enter a valid price");
    if (m->isNegative())
        return QStringLiteral("Price cannot be negative");
    return std::nullopt;
}

std::optional<QString> optionalNumberError(const QString& text) {
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const auto m = readTypedNumber(text);
    if (!m)
        return QStringLiteral("Enter a number");
    if (m->isNegative())
        return QStringLiteral("Cannot be negative");
    return std::nullopt;
}

}  // namespace

QMap<ProductField, QString> validate(const ProductDraft& d) {
    QMap<ProductField, QString> out;
    auto check = [&](ProductField f, std::optional<QString> e) {
        if (e)
            out.insert(f, *e);
    };
    if (d.name.trimmed().isEmpty())
        out.insert(ProductField::Name, QStringLiteral("Required"));
    if (d.salePrice.trimmed().isEmpty())
        out.insert(ProductField::SalePrice, QStringLiteral("Required"));
    else
        check(ProductField::SalePrice, priceError(d.salePrice));
    if (!d.purchasePrice.trimmed().isEmpty())
        check(ProductField::PurchasePrice, priceError(d.purchasePrice));
    // These checks follow the stock switch, while the wholesale ones below run either way.
    if (d.trackStock) {
        check(ProductField::Mrp, optionalNumberError(d.mrp));
        if (!d.editing)
            check(ProductField::Stock, optionalNumberError(d.stock));
        check(ProductField::LowStockAlert, optionalNumberError(d.lowStockAlert));
    }
    check(ProductField::WholesalePrice, optionalNumberError(d.wholesalePrice));
    check(ProductField::WholesaleMinQty, optionalNumberError(d.wholesaleMinQty));
    if (d.altUnitOn) {
        if (d.altUnit.isEmpty())
            out.insert(ProductField::AltUnit, QStringLiteral("Select alt unit"));
        const auto c = readTypedNumber(d.conversion);
        // A conversion of 0 is refused as well as an unreadable one, since one alternate unit must
        // equal some amount of the main unit.
        if (!c || !c->isPositive())
            out.insert(ProductField::Conversion, QStringLiteral("Enter conversion"));
    }
    return out;
}

// A sale price of 90 against a purchase price of 100 gives true; equal prices give false. validate
// lets such a pair pass, so the question has to be asked separately.
bool asksLowSalePrice(const ProductDraft& d) {
    const Money sale = typedNumberOr(d.salePrice, Money());
    const Money purchase = typedNumberOr(d.purchasePrice, Money());
    return purchase.isPositive() && sale < purchase;
}

ProductBody body(const ProductDraft& d) {
    ProductBody b;
    b.name = d.name.trimmed();
    b.hsnCode = d.hsnCode.trimmed();
    b.barcode = d.barcode.trimmed();
    b.salePrice = d.salePrice.trimmed();
    b.purchasePrice = d.purchasePrice.trimmed();
    b.openingStock = d.stock.trimmed();
    b.lowStockAlert = d.lowStockAlert.trimmed();
    b.gstRate = decimalText(d.gstRate);
    b.unit = d.unit;
    b.altUnit = d.altUnitOn ? d.altUnit : QString();
    b.altUnitConversion = QStringLiteral("1");
    // With the switch off or the text blank, the conversion stays at the neutral "1".
    if (d.altUnitOn && !d.conversion.trimmed().isEmpty())
        b.altUnitConversion = d.conversion.trimmed();
    b.categoryId = d.categoryId.value_or(QString());
    b.description = d.description.trimmed();
    b.trackStock = d.trackStock;
    // The draft keeps its own batch and serial choices, so they return if stock tracking is
    // switched on again.
    b.trackBatch = d.trackStock && d.trackBatch;
    b.trackSerial = d.trackStock && d.trackSerial;
    b.mrp = d.mrp.trimmed();
    b.wholesalePrice = d.wholesalePrice.trimmed();
    // Text that does not read as a number becomes 0, which turns the quantity rule off.
    b.wholesaleMinQty = typedNumberOr(d.wholesaleMinQty, Money());
    if (!d.fieldDefs.isEmpty()) {
        // Starts from the stored values so that names without a definition survive an update. With
        // Colour "Red" and Size "M" stored and only Size defined, typing "L" sends Colour "Red"
        // and Size "L". A defined name without a text is sent empty.
        CustomFields custom = d.customValues;
        for (const ItemFieldDef& def : d.fieldDefs)
            custom.insert(def.name, d.fieldTexts.value(def.name).trimmed());
        b.customFields = custom;
    }
    return b;
}

QString gstRateLabel(Money rate) {
    return rate.toString();
}

QString conversionLabel(const ProductDraft& d) {
    return QStringLiteral("1 %1 = ? %2")
        .arg(d.altUnit.isEmpty() ? QStringLiteral("Alt") : d.altUnit, d.unit);
}

QString conversionHint(const ProductDraft& d) {
    if (d.altUnit.isEmpty())
        return {};
    // An unreadable conversion shows as 1 while the user is still typing.
    const Money n = typedNumberOr(d.conversion, Money(1));
    return QStringLiteral("1 %1 = %2 %3  •  Stock shown in %3")
        .arg(d.altUnit, decimalText(n), d.unit);
}

QStringList unitChoices(const QStringList& units, const QString& current) {
    return optionsWith<QString>(units, current);
}

// With Pcs and Box listed, Pcs as the unit and Crate as the alternate, the result is Box and
// Crate. The main unit is removed so that it cannot be its own alternate.
QStringList altUnitChoices(const QStringList& units, const ProductDraft& d) {
    QStringList out = unitChoices(units, d.unit);
    out.removeAll(d.unit);
    if (!d.altUnit.isEmpty() && d.altUnit != d.unit && !out.contains(d.altUnit))
        out.append(d.altUnit);
    return out;
}

QString unitAfterLoad(const QStringList& units, const QString& current) {
    // The empty test also guards units.first() below, which needs at least one entry.
    if (units.isEmpty() || units.contains(current))
        return current;
    return units.contains(QStringLiteral("Pcs")) ? QStringLiteral("Pcs") : units.first();
}

const QStringList& builtInUnits() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QStringList units{
        QStringLiteral("Pcs"),    QStringLiteral("Kg"),     QStringLiteral("Gm"),
        QStringLiteral("Litre"),  QStringLiteral("Ml"),     QStringLiteral("Meter"),
        QStringLiteral("Cm"),     QStringLiteral("Box"),    QStringLiteral("Dozen"),
        QStringLiteral("Set"),    QStringLiteral("Pair"),   QStringLiteral("Bag"),
        QStringLiteral("Bottle"), QStringLiteral("Packet"), QStringLiteral("Nos"),
        QStringLiteral("Crate"),  QStringLiteral("Carton"), QStringLiteral("Bundle"),
        QStringLiteral("Roll")};
    return units;
}

}  // namespace product_form
