/*
 * Holds the rules that document forms share: line figures, GST type, checks before saving, and
 * carrying values into the next form. Lines keep the typed texts, and each figure is worked out
 * from them on demand, so there is no stored total to refresh after an edit. The GST type depends
 * on the customer and on interStateManual, so a new customer takes effect on it only when
 * applyAutoGstType runs afterwards. Lookups by id return pointers into the caller's list, and the
 * form stores copies.
 */
#include "core/models/document_entry.h"

#include "core/models/json_fields.h"

#include "core/utils/decimal_text.h"
#include "core/utils/place_of_supply.h"

#include <QJsonArray>

namespace {

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

}  // namespace

QJsonObject DocumentEntry::draftState() const {
    // Typed texts are recorded rather than computed figures, so changing "1" to "1.0" counts as a
    // change. A missing product or customer is recorded as id 0, and the date as its day alone, so
    // the time of day makes no difference.
    QJsonArray lines;
    for (const DocumentLine& line : items) {
        QJsonArray serials;
        for (const QString& serial : line.serialNos) serials.append(serial);
        lines.append(QJsonObject{
            {QStringLiteral("product"), line.product ? line.product->id : 0},
            {QStringLiteral("qty"), line.qtyText},
            {QStringLiteral("price"), line.priceText},
            {QStringLiteral("discount"), line.discountText},
            {QStringLiteral("description"), line.descriptionText},
            {QStringLiteral("gst"), line.gstRate.toString()},
            {QStringLiteral("altUnit"), line.useAltUnit},
            {QStringLiteral("serials"), serials},
        });
    }
    return QJsonObject{
        {QStringLiteral("customer"), customer ? customer->id : 0},
        {QStringLiteral("customerName"), customer ? customer->name : QString()},
        {QStringLiteral("date"), date.date().toString(kIsoDay)},
        {QStringLiteral("interState"), isInterState},
        {QStringLiteral("lines"), lines},
        {QStringLiteral("notes"), notesText},
        {QStringLiteral("roundOff"), roundOff},
    };
}

QString priceSourceName(PriceSource source) {
    switch (source) {
        case PriceSource::Party:
            return QStringLiteral("party");
        case PriceSource::Last:
            return QStringLiteral("last");
        case PriceSource::Manual:
            return QStringLiteral("manual");
        case PriceSource::Level:
            break;
    }
    // Level leaves the switch by break and ends here, which gives every path a return value
    // without a default case.
    return QStringLiteral("level");
}

// --- lines -------------------------------------------------------------------

Money DocumentLine::qty() const {
    return typedNumberOr(qtyText, blankQty);
}
Money DocumentLine::price() const {
    return typedNumberOr(priceText, 0);
}
Money DocumentLine::discount() const {
    return typedNumberOr(discountText, 0);
}
Money DocumentLine::gross() const {
    return qty() * price();
}
Money DocumentLine::discountAmount() const {
    // This and the three figures below run the same calculation on the current texts, so they
    // agree with each other after any edit.
    return InvoiceMath::line(mathInput(), false).discount;
}
Money DocumentLine::taxable() const {
    return InvoiceMath::line(mathInput(), false).taxable;
}
Money DocumentLine::gstAmount() const {
    return InvoiceMath::line(mathInput(), false).gst;
}
Money DocumentLine::total() const {
    return InvoiceMath::line(mathInput(), false).total;
}

bool DocumentLine::inAltUnit() const {
    // The flag alone is not enough: set on a product without an alternate unit, it leaves the line
    // in the primary unit. Testing product first also keeps the call off an empty optional.
    return useAltUnit && product && product->hasAltUnit();
}

Money DocumentLine::qtyInPrimaryUnit() const {
    // With a conversion of 12, a quantity of 2 in the alternate unit gives 24.
    return inAltUnit() ? qty() * product->altUnitConversion : qty();
}

QString DocumentLine::unitUsed() const {
    if (!product)
        return QString();
    return inAltUnit() ? product->altUnit : product->unit;
}

InvoiceLineInput DocumentLine::mathInput() const {
    InvoiceLineInput in;
    in.quantity = qty();
    in.price = price();
    in.discountPercent = discount();
    in.gstRate = gstRate;
    return in;
}

// --- form --------------------------------------------------------------------

void DocumentEntry::applyAutoGstType(const std::optional<QJsonObject>& business) {
    // A choice made by hand outlasts later changes of customer, until useAutoGstType clears the
    // flag.
    if (interStateManual)
        return;
    const QString gstin = customer ? customer->gstin : QString();
    const QString state = customer ? customer->state : QString();
    const QString pin = customer ? customer->pincode : QString();
    // Assigned only when there is an answer, so an unknown place keeps the current type instead of
    // falling back to false.
    if (const std::optional<bool> inter = PlaceOfSupply::isInterState(business, gstin, state, pin))
        isInterState = *inter;
}

void DocumentEntry::setGstTypeByHand(bool interState) {
    isInterState = interState;
    interStateManual = true;
}

std::optional<QString> DocumentEntry::igstRefusal(
    const std::optional<QJsonObject>& business) const {
    // Without both sides there is nothing to compare, so no refusal is given.
    if (!customer || !business)
        return std::nullopt;
    const QString own =
        PlaceOfSupply::codeFor(jsonTextForm(business->value(QStringLiteral("gstin"))),
                               jsonTextForm(business->value(QStringLiteral("state"))));
    return PlaceOfSupply::igstRefusal(
        own, PlaceOfSupply::placeOf(customer->gstin, customer->state, customer->pincode),
        customer->name);
}

std::optional<QString> DocumentEntry::chooseGstType(bool interState,
                                                    const std::optional<QJsonObject>& business) {
    if (interState) {
        // Asked before anything is set, so a refusal leaves both isInterState and interStateManual
        // untouched. Choosing the type within the state skips this test.
        if (std::optional<QString> refused = igstRefusal(business))
            return refused;
    }
    setGstTypeByHand(interState);
    return std::nullopt;
}

void DocumentEntry::useAutoGstType(const std::optional<QJsonObject>& business) {
    // Must be cleared first, or applyAutoGstType would return at once.
    interStateManual = false;
    applyAutoGstType(business);
}

// The pointer leads into items and must not be kept once lines are added or removed. An index out
// of range gives null, which callers have to test.
DocumentLine* DocumentEntry::lineAt(int line) {
    return line >= 0 && line < items.size() ? &items[line] : nullptr;
}

void DocumentEntry::toggleAltUnit(int line) {
    DocumentLine* l = lineAt(line);
    if (!l || !l->product)
        return;
    l->useAltUnit = !l->useAltUnit;
    const Product& p = *l->product;
    // The price starts again from the product's sale price, replacing a typed one: a sale price of
    // 10 with conversion 12 gives 120.00, and switching back gives 10.00.
    const Money price = l->useAltUnit ? p.salePrice * p.altUnitConversion : p.salePrice;
    l->priceText = price.toString(2);
}

void DocumentEntry::setPriceTyped(int line, const QString& text) {
    if (DocumentLine* l = lineAt(line)) {
        l->priceText = text;
        // Marks the price as the user's own, so that it can be told from one filled in by a price
        // rule.
        l->priceSource = PriceSource::Manual;
    }
}

bool DocumentEntry::removeItem(int line) {
    // Keeps at least one line in the form; an index out of range also changes nothing.
    if (items.size() <= 1 || !lineAt(line))
        return false;
    items.removeAt(line);
    return true;
}

QString DocumentEntry::removeItemQuestion(int line) const {
    // The bounds are tested here because lineAt is not const. A bad index or a line without a
    // product gets the general wording.
    const bool named = line >= 0 && line < items.size() && items[line].product;
    return QStringLiteral("Remove \"%1\"?")
        .arg(named ? items[line].product->name : QStringLiteral("this item"));
}

std::optional<SaveCheckFailure> DocumentEntry::checkPartyAndProducts() const {
    using Kind = SaveCheckFailure::Kind;
    if (!customer)
        return SaveCheckFailure{Kind::NoCustomer, QStringLiteral("Please select a customer")};
    // Stops at the first line without a product and reports its index, counted from 0.
    for (int i = 0; i < items.size(); ++i)
        if (!items[i].product)
            return SaveCheckFailure{Kind::LineWithoutProduct,
                                    QStringLiteral("Please select products for all items"), i};
    return std::nullopt;
}

std::optional<SaveCheckFailure> DocumentEntry::checkPartyAndLines() const {
    using Kind = SaveCheckFailure::Kind;
    // Has to come first: the messages below read l.product, which is certain to be set only after
    // this check passes.
    if (std::optional<SaveCheckFailure> failure = checkPartyAndProducts())
        return failure;
    for (int i = 0; i < items.size(); ++i) {
        const DocumentLine& l = items[i];
        // A typed text that does not read would otherwise count as 1 or 0.
        const bool qtyTyped = !l.qtyText.trimmed().isEmpty();
        const std::optional<Money> qty = readTypedNumber(l.qtyText);
        // A blank text skips this test, while "0", "-2" and "abc" are refused.
        if (qtyTyped && (!qty || *qty <= Money(0)))
            return SaveCheckFailure{
                Kind::BadQuantity,
                QStringLiteral("Enter a quantity above 0 for %1").arg(l.product->name), i};
        const bool priceTyped = !l.priceText.trimmed().isEmpty();
        const std::optional<Money> price = readTypedNumber(l.priceText);
        // Unlike the quantity, a price of "0" is accepted; "-1" and "abc" are not.
        if (priceTyped && (!price || *price < Money(0)))
            return SaveCheckFailure{
                Kind::BadPrice, QStringLiteral("Enter a valid price for %1").arg(l.product->name),
                i};
    }
    return std::nullopt;
}

CarryOver DocumentEntry::carryOver() const {
    CarryOver carry;
    // Stored as qint64, the type applyCarryOver asks for. Without a customer the key is left out,
    // and the next form then keeps the customer it has.
    if (customer)
        carry.values.insert(QStringLiteral("customer_id"), qint64(customer->id));
    carry.values.insert(QStringLiteral("date"), date.date().toString(kIsoDay));
    carry.values.insert(QStringLiteral("is_inter_state"), isInterState);
    return carry;
}

bool DocumentEntry::applyCarryOver(const CarryOver& carry, const QList<Customer>& customers,
                                   const std::optional<QJsonObject>& business) {
    if (const auto id = carry.get<qint64>(QStringLiteral("customer_id"))) {
        const Customer* c = customerWithId(customers, *id);
        // A customer no longer listed clears the selection, whereas a carry without the key leaves
        // it alone.
        customer = c ? std::optional<Customer>(*c) : std::nullopt;
    }
    if (const auto text = carry.get<QString>(QStringLiteral("date")))
        setSavedDate(*text);
    if (const auto inter = carry.get<bool>(QStringLiteral("is_inter_state")))
        isInterState = *inter;
    // Runs last because it needs the customer set above. Where the place of supply is known and
    // the type was not set by hand, its result replaces the carried one.
    applyAutoGstType(business);
    return customer.has_value();
}

void DocumentEntry::selectSavedCustomer(const QList<Customer>& customers, qint64 id,
                                        const QString& name, const QString& phone,
                                        const QString& gstin) {
    if (const Customer* c = customerWithId(customers, id)) {
        customer = *c;
        return;
    }
    // Only these four fields are known from the saved document; the others keep their defaults.
    Customer built;
    built.id = int(id);
    built.name = name;
    built.phone = phone;
    built.gstin = gstin;
    customer = built;
}

void DocumentEntry::setSavedDate(const QString& isoText) {
    // Only the day is replaced, and a text that is no date leaves the form's date unchanged.
    if (const auto day = isoDay(isoText))
        date = QDateTime(*day, date.time());
}

// The first match is returned as a pointer into the caller's list, valid only while that list
// lives unchanged; null when the id is not found.
const Customer* DocumentEntry::customerWithId(const QList<Customer>& customers, qint64 id) {
    for (const Customer& c : customers)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Product* DocumentEntry::productWithId(const QList<Product>& products, qint64 id) {
    for (const Product& p : products)
        if (p.id == id)
            return &p;
    return nullptr;
}

Product DocumentEntry::standInProduct(qint64 id, const QString& name, const QString& unit,
                                      Money gstRate, Money salePrice) {
    Product p;
    p.id = int(id);
    p.name = name;
    p.unit = unit;
    p.gstRate = gstRate;
    p.salePrice = salePrice;
    // A conversion of 1 keeps the sale price the same if toggleAltUnit multiplies by it.
    p.altUnitConversion = 1;
    p.trackStock = true;
    return p;
}

std::optional<QDate> DocumentEntry::isoDay(const QString& text) {
    // Ten characters cover the day, so "2024-04-05T10:30:00" is read as "2024-04-05". An
    // impossible day such as "2024-02-30" gives none.
    const QDate d = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

QString DocumentEntry::isoText(const QDate& day) {
    // An invalid day gives an empty text.
    return day.toString(kIsoDay);
}
