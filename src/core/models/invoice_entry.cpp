#include "core/models/invoice_entry.h"

#include "core/models/json_fields.h"
#include "core/utils/decimal_text.h"
#include "core/utils/place_of_supply.h"

#include <QJsonArray>

namespace {

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// The value's text form read as a typed number.
std::optional<Money> numberIn(const QJsonValue& value) {
    return readTypedNumber(jsonTextForm(value));
}

std::optional<QDate> isoDay(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

const Customer* customerWithId(const QList<Customer>& customers, qint64 id) {
    for (const Customer& c : customers)
        if (c.id == id)
            return &c;
    return nullptr;
}

const Product* productWithId(const QList<Product>& products, int id) {
    for (const Product& p : products)
        if (p.id == id)
            return &p;
    return nullptr;
}

QStringList splitSerials(const QString& text) {
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString s = part.trimmed();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// A quantity as the combined lines show it: whole numbers without a point.
QString quantityText(Money qty) {
    return qty == qty.round(0) ? qty.toString(0) : decimalText(qty);
}

}  // namespace

const QList<TcsSection>& tcsSections() {
    static const QList<TcsSection> sections = {
        {QString(), QStringLiteral("No TCS"), Money()},
        {QStringLiteral("206C(1H)"), QStringLiteral("206C(1H) \u2013 Sale of goods"),
         Money::fromString("0.1")},
        {QStringLiteral("206C(1)"), QStringLiteral("206C(1) \u2013 Scrap"), Money(1)},
        {QStringLiteral("206C(1)M"), QStringLiteral("206C(1) \u2013 Minerals / coal"), Money(1)},
        {QStringLiteral("206C(1F)"), QStringLiteral("206C(1F) \u2013 Motor vehicle > \u20b910L"),
         Money(1)},
        {QStringLiteral("206C(1G)"), QStringLiteral("206C(1G) \u2013 Overseas tour / LRS"),
         Money(5)},
        {QStringLiteral("OTHER"), QStringLiteral("Other"), Money()},
    };
    return sections;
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
    return QStringLiteral("level");
}

PriceChoice choosePrice(const Product& product, Money qtyInPrimaryUnit, const PricingData& data) {
    const QString key = QString::number(product.id);
    const std::optional<Money> party = numberIn(data.partyRates.value(key));
    if (party && party->isPositive())
        return {*party, PriceSource::Party};
    const QJsonValue lastEntry = data.lastPrices.value(key);
    if (lastEntry.isObject()) {
        const QJsonObject last = lastEntry.toObject();
        const QString unit = jsonTextForm(last.value(QLatin1String("unit_used")));
        if (unit.isEmpty() || unit == product.unit) {
            if (const std::optional<Money> price = numberIn(last.value(QLatin1String("price"))))
                return {*price, PriceSource::Last};
        }
    }
    return {product.rateFor(data.priceLevel, qtyInPrimaryUnit), PriceSource::Level};
}

// --- lines -------------------------------------------------------------------

Money InvoiceEntryLine::qty() const {
    return typedNumberOr(qtyText, 1);
}
Money InvoiceEntryLine::price() const {
    return typedNumberOr(priceText, 0);
}
Money InvoiceEntryLine::discount() const {
    return typedNumberOr(discountText, 0);
}
Money InvoiceEntryLine::gross() const {
    return qty() * price();
}
Money InvoiceEntryLine::discountAmount() const {
    return InvoiceMath::line(mathInput(), false).discount;
}
Money InvoiceEntryLine::taxable() const {
    return InvoiceMath::line(mathInput(), false).taxable;
}
Money InvoiceEntryLine::gstAmount() const {
    return InvoiceMath::line(mathInput(), false).gst;
}
Money InvoiceEntryLine::total() const {
    return InvoiceMath::line(mathInput(), false).total;
}

bool InvoiceEntryLine::inAltUnit() const {
    return useAltUnit && product && product->hasAltUnit();
}

Money InvoiceEntryLine::qtyInPrimaryUnit() const {
    return inAltUnit() ? qty() * product->altUnitConversion : qty();
}

QString InvoiceEntryLine::unitUsed() const {
    if (!product)
        return QString();
    return inAltUnit() ? product->altUnit : product->unit;
}

InvoiceLineInput InvoiceEntryLine::mathInput() const {
    InvoiceLineInput in;
    in.quantity = qty();
    in.price = price();
    in.discountPercent = discount();
    in.gstRate = gstRate;
    return in;
}

// --- form --------------------------------------------------------------------

InvoiceEntry InvoiceEntry::newForm(bool roundOffSetting, const QDateTime& now) {
    InvoiceEntry e;
    e.date = now;
    e.roundOff = roundOffSetting;
    return e;
}

Money InvoiceEntry::flatDiscount() const {
    return typedNumberOr(flatDiscountText, 0);
}

Money InvoiceEntry::tcsRate() const {
    if (tcsSection.isEmpty())
        return Money();
    return typedNumberOr(tcsRateText, 0);
}

InvoiceTotals InvoiceEntry::totals() const {
    InvoiceTotalsInput in;
    for (const InvoiceEntryLine& l : items) in.lines << l.mathInput();
    in.interState = isInterState;
    in.flatDiscount = flatDiscount();
    in.tcsRate = tcsRate();
    in.roundOff = roundOff;
    return InvoiceMath::invoice(in);
}

Money InvoiceEntry::estimatedCost() const {
    Money cost;
    for (const InvoiceEntryLine& l : items)
        if (l.product)
            cost += l.product->purchasePrice * l.qtyInPrimaryUnit();
    return cost;
}

Money InvoiceEntry::estimatedProfit() const {
    const InvoiceTotals t = totals();
    return InvoiceMath::estimatedProfit(t.subtotal, t.totalGst, flatDiscount(), estimatedCost());
}

bool InvoiceEntry::showsProfit() const {
    for (const InvoiceEntryLine& l : items)
        if (l.product && l.product->purchasePrice.isPositive())
            return true;
    return false;
}

QString InvoiceEntry::tcsRowLabel() const {
    const Money rate = tcsRate();
    const QString text = rate == rate.round(0) ? rate.toString(0) : rate.toString(3);
    return QStringLiteral("TCS @ %1% (+)").arg(text);
}

void InvoiceEntry::chooseTcsSection(const QString& code) {
    tcsSection = code;
    Money rate;
    for (const TcsSection& s : tcsSections())
        if (s.code == code)
            rate = s.rate;
    tcsRateText = rate.isPositive() ? decimalText(rate) : QString();
}

void InvoiceEntry::applyAutoGstType(const std::optional<QJsonObject>& business) {
    if (interStateManual)
        return;
    const QString gstin = customer ? customer->gstin : QString();
    const QString state = customer ? customer->state : QString();
    if (const std::optional<bool> inter = PlaceOfSupply::isInterState(business, gstin, state))
        isInterState = *inter;
}

void InvoiceEntry::setGstTypeByHand(bool interState) {
    isInterState = interState;
    interStateManual = true;
}

void InvoiceEntry::useAutoGstType(const std::optional<QJsonObject>& business) {
    interStateManual = false;
    applyAutoGstType(business);
}

bool InvoiceEntry::applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                              const std::optional<QJsonObject>& business) {
    if (const auto lite = carry.get<bool>(QStringLiteral("lite_mode")))
        liteMode = *lite;
    if (const auto id = carry.get<qint64>(QStringLiteral("customer_id"))) {
        const Customer* c = customerWithId(customers, *id);
        customer = c ? std::optional<Customer>(*c) : std::nullopt;
    }
    if (const auto text = carry.get<QString>(QStringLiteral("date"))) {
        if (const auto day = isoDay(*text))
            date = QDateTime(*day, date.time());
    }
    if (const auto mode = carry.get<QString>(QStringLiteral("payment_mode")))
        paymentMode = *mode;
    if (const auto inter = carry.get<bool>(QStringLiteral("is_inter_state")))
        isInterState = *inter;
    applyAutoGstType(business);
    return customer.has_value();
}

void InvoiceEntry::prefillFromInvoice(const Invoice& invoice, const QList<Customer>& customers,
                                      const QList<Product>& products,
                                      const std::optional<QJsonObject>& business) {
    editing = invoice;
    liteMode = false;
    if (const Customer* c = customerWithId(customers, invoice.partyId)) {
        customer = *c;
    } else {
        Customer built;
        built.id = invoice.partyId;
        built.name = invoice.partyName;
        built.phone = invoice.partyPhone;
        built.gstin = invoice.partyGstin;
        customer = built;
    }
    if (const auto day = isoDay(invoice.date))
        date = QDateTime(*day, date.time());
    dueDate = invoice.dueDate.trimmed().isEmpty() ? std::nullopt : isoDay(invoice.dueDate);
    paymentMode = invoice.paymentMode;
    isInterState = invoice.isInterState;
    salesmanId = invoice.salesmanId;
    interStateManual = false;
    applyAutoGstType(business);
    notesText = invoice.notes;
    tcsSection = invoice.tcsSection;
    tcsRateText = invoice.tcsRate.isPositive() ? decimalText(invoice.tcsRate) : QString();
    // What the invoice was saved with, so saving it again changes nothing
    // the user did not change.
    flatDiscountText =
        invoice.flatDiscount.isZero() ? QStringLiteral("0") : decimalText(invoice.flatDiscount);
    if (invoice.roundOffEnabled)
        roundOff = *invoice.roundOffEnabled;
    else if (!invoice.roundOff.isZero())
        roundOff = true;
    if (!invoice.invoiceType.isEmpty())
        invoiceType = invoice.invoiceType;

    items.clear();
    for (const InvoiceItem& it : invoice.items) {
        InvoiceEntryLine line;
        if (const Product* p = productWithId(products, it.productId)) {
            line.product = *p;
        } else {
            Product built;
            built.id = it.productId;
            built.name = it.productName;
            built.unit = it.unit;
            built.gstRate = it.gstRate;
            built.salePrice = it.rate;
            built.altUnitConversion = 1;
            built.trackStock = true;
            line.product = built;
        }
        line.useAltUnit = !it.unitUsed.isEmpty() && it.unitUsed == line.product->altUnit;
        const Money qty = line.useAltUnit && it.qtyDisplay ? *it.qtyDisplay : it.quantity;
        line.qtyText = decimalText(qty);
        line.priceText = decimalText(it.rate);
        line.discountText = decimalText(it.discount);
        line.gstRate = it.gstRate;
        line.priceSource = PriceSource::Manual;
        line.serialNos = splitSerials(it.serialNos);
        line.descriptionText = it.description;
        items << line;
    }
    if (items.isEmpty())
        items << InvoiceEntryLine();
}

void InvoiceEntry::applyCombined(const CombinedInvoiceSource& source,
                                 const QList<Customer>& customers, const QList<Product>& products,
                                 const std::optional<QJsonObject>& business) {
    combined = source;
    const Customer* c = customerWithId(customers, source.customerId);
    customer = c ? std::optional<Customer>(*c) : std::nullopt;
    // The first order's GST type stands over the one the customer's state
    // would give.
    if (source.isInterState)
        setGstTypeByHand(*source.isInterState);
    else
        applyAutoGstType(business);
    liteMode = false;
    notesText = source.notes;
    QList<InvoiceEntryLine> lines;
    for (const CombinedLine& cl : source.lines) {
        const Product* p = productWithId(products, cl.productId);
        if (!p)
            continue;
        InvoiceEntryLine line;
        line.product = *p;
        line.qtyText = quantityText(cl.quantity);
        line.priceText = cl.price.toString(2);
        line.discountText = decimalText(cl.discountPercent);
        line.gstRate = cl.gstRate;
        line.priceSource = PriceSource::Manual;
        lines << line;
    }
    if (!lines.isEmpty())
        items = lines;
}

InvoiceEntryLine* InvoiceEntry::lineAt(int line) {
    return line >= 0 && line < items.size() ? &items[line] : nullptr;
}

void InvoiceEntry::applyProduct(int line, const Product& product) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l)
        return;
    l->product = product;
    l->useAltUnit = false;
    l->serialNos.clear();
    priceItem(line);
    l->gstRate = product.gstRate;
}

void InvoiceEntry::priceItem(int line) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l || !l->product)
        return;
    const PriceChoice choice = choosePrice(*l->product, l->qtyInPrimaryUnit(), pricing);
    l->priceText = choice.price.toString(2);
    l->priceSource = choice.source;
}

void InvoiceEntry::repriceForCustomer() {
    for (int i = 0; i < items.size(); ++i) {
        const InvoiceEntryLine& l = items[i];
        if (l.product && l.priceSource != PriceSource::Manual && !l.useAltUnit)
            priceItem(i);
    }
}

void InvoiceEntry::onQtyChanged(int line) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l || !l->product || l->priceSource != PriceSource::Level || l->useAltUnit)
        return;
    const Product& p = *l->product;
    if (!p.wholesalePrice || !p.wholesalePrice->isPositive() || !p.wholesaleMinQty.isPositive())
        return;
    l->priceText = p.rateFor(pricing.priceLevel, l->qtyInPrimaryUnit()).toString(2);
}

void InvoiceEntry::toggleAltUnit(int line) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l || !l->product)
        return;
    l->useAltUnit = !l->useAltUnit;
    const Product& p = *l->product;
    const Money price = l->useAltUnit ? p.salePrice * p.altUnitConversion : p.salePrice;
    l->priceText = price.toString(2);
}

void InvoiceEntry::setPriceTyped(int line, const QString& text) {
    if (InvoiceEntryLine* l = lineAt(line)) {
        l->priceText = text;
        l->priceSource = PriceSource::Manual;
    }
}

bool InvoiceEntry::removeItem(int line) {
    if (items.size() <= 1 || !lineAt(line))
        return false;
    items.removeAt(line);
    return true;
}

QString InvoiceEntry::removeItemQuestion(int line) const {
    const bool named = line >= 0 && line < items.size() && items[line].product;
    const QString name = named ? items[line].product->name : QStringLiteral("this item");
    return QStringLiteral("Remove \"%1\" from the invoice?").arg(name);
}

std::optional<SaveCheckFailure> InvoiceEntry::checkBeforeSave() const {
    using Kind = SaveCheckFailure::Kind;
    if (!customer)
        return SaveCheckFailure{Kind::NoCustomer, QStringLiteral("Please select a customer")};
    for (const InvoiceEntryLine& l : items)
        if (!l.product)
            return SaveCheckFailure{Kind::LineWithoutProduct,
                                    QStringLiteral("Please select products for all items")};
    for (const InvoiceEntryLine& l : items) {
        if (!l.product->trackSerial)
            continue;
        const Money needed = l.qtyInPrimaryUnit().round(0);
        if (Money(int(l.serialNos.size())) != needed)
            return SaveCheckFailure{Kind::Serials, QStringLiteral("Pick %1 serial number(s) for %2")
                                                       .arg(needed.toString(0), l.product->name)};
    }
    QStringList over;
    for (const InvoiceEntryLine& l : items) {
        const Product& p = *l.product;
        if (!p.trackStock)
            continue;
        // On edit the invoice's own quantities are still out of stock; they
        // come back when it is saved again.
        Money available = p.stock;
        if (editing)
            for (const InvoiceItem& old : editing->items)
                if (old.productId == p.id)
                    available += old.quantity;
        const Money wanted = l.qtyInPrimaryUnit();
        if (wanted > available)
            over << QStringLiteral("%1 (%2 requested, %3 available)")
                        .arg(p.name, wanted.toString(0), available.toString(0));
    }
    if (over.isEmpty())
        return std::nullopt;
    const QString text =
        QStringLiteral(
            "The following item%1 available stock:\n\n%2\n\n"
            "Please reduce the quantity before saving.")
            .arg(over.size() == 1 ? QStringLiteral(" exceeds") : QStringLiteral("s exceed"),
                 over.join(QLatin1Char('\n')));
    return SaveCheckFailure{Kind::Stock, text};
}

QJsonObject InvoiceEntry::requestBody(bool overrideCreditLimit) const {
    QJsonObject body;
    body.insert(QStringLiteral("customer_id"),
                customer ? QString::number(customer->id) : QString());
    body.insert(QStringLiteral("date"), date.date().toString(kIsoDay));
    body.insert(QStringLiteral("due_date"), dueDate ? dueDate->toString(kIsoDay) : QString());
    body.insert(QStringLiteral("invoice_type"), invoiceType);
    body.insert(QStringLiteral("payment_mode"), paymentMode);
    body.insert(QStringLiteral("is_inter_state"), flagText(isInterState));
    body.insert(QStringLiteral("is_inter_state_manual"), flagText(interStateManual));
    if (!salesmen.isEmpty())
        body.insert(QStringLiteral("salesman_id"),
                    salesmanId ? QJsonValue(*salesmanId) : QJsonValue(QString()));
    if (overrideCreditLimit)
        body.insert(QStringLiteral("override_credit_limit"), QStringLiteral("1"));
    body.insert(QStringLiteral("round_off"), flagText(roundOff));
    body.insert(QStringLiteral("notes"), notesText.trimmed());
    body.insert(QStringLiteral("flat_discount"), decimalText(flatDiscount()));
    const Money rate = tcsRate();
    body.insert(QStringLiteral("tcs_section"), rate.isPositive() ? tcsSection : QString());
    body.insert(QStringLiteral("tcs_rate"), decimalText(rate));
    if (combined) {
        QJsonArray orders, challans;
        for (qint64 id : combined->orderIds) orders.append(id);
        for (qint64 id : combined->challanIds) challans.append(id);
        body.insert(QStringLiteral("source_order_ids"), orders);
        body.insert(QStringLiteral("source_challan_ids"), challans);
    }
    QJsonArray lines;
    for (const InvoiceEntryLine& l : items) {
        QJsonObject o;
        o.insert(QStringLiteral("product_id"), QString::number(l.product ? l.product->id : 0));
        o.insert(QStringLiteral("quantity"), decimalText(l.qtyInPrimaryUnit()));
        o.insert(QStringLiteral("qty_display"), decimalText(l.qty()));
        o.insert(QStringLiteral("unit_used"), l.unitUsed());
        o.insert(QStringLiteral("price"), decimalText(l.price()));
        o.insert(QStringLiteral("discount"), decimalText(l.discount()));
        o.insert(QStringLiteral("gst_rate"), decimalText(l.gstRate));
        if (!l.serialNos.isEmpty())
            o.insert(QStringLiteral("serial_nos"), QJsonArray::fromStringList(l.serialNos));
        const QString description = l.descriptionText.trimmed();
        if (!description.isEmpty())
            o.insert(QStringLiteral("description"), description);
        lines.append(o);
    }
    body.insert(QStringLiteral("items"), lines);
    return body;
}

CarryOver InvoiceEntry::nextCarry() const {
    CarryOver carry;
    if (customer)
        carry.values.insert(QStringLiteral("customer_id"), qint64(customer->id));
    carry.values.insert(QStringLiteral("date"), date.date().toString(kIsoDay));
    carry.values.insert(QStringLiteral("payment_mode"), paymentMode);
    carry.values.insert(QStringLiteral("is_inter_state"), isInterState);
    carry.values.insert(QStringLiteral("lite_mode"), liteMode);
    return carry;
}

QJsonObject InvoiceEntry::pushInvoiceMap(const QJsonObject& saved) const {
    const QString savedDate = jsonTextForm(saved.value(QLatin1String("date")));
    QJsonArray lines;
    for (const InvoiceEntryLine& l : items) {
        const Money qty = l.qty();
        const Money rate = l.price();
        lines.append(QJsonObject{
            {QStringLiteral("product_name"), l.product ? l.product->name : QString()},
            {QStringLiteral("description"), l.descriptionText.trimmed()},
            {QStringLiteral("category"), l.product ? l.product->category : QString()},
            {QStringLiteral("unit"), l.unitUsed()},
            {QStringLiteral("gst_rate"), l.gstRate.toDouble()},
            {QStringLiteral("quantity"), qty.toDouble()},
            {QStringLiteral("rate"), rate.toDouble()},
            {QStringLiteral("total"), (qty * rate).toDouble()},
        });
    }
    QJsonObject map{
        {QStringLiteral("party_name"), customer ? customer->name : QString()},
        {QStringLiteral("date"), savedDate.isEmpty() ? date.date().toString(kIsoDay) : savedDate},
        {QStringLiteral("notes"), notesText.trimmed()},
        {QStringLiteral("items"), lines},
    };
    for (const char* key : {"subtotal", "cgst", "sgst", "igst", "total"})
        map.insert(QLatin1String(key), saved.value(QLatin1String(key)));
    return map;
}

QJsonObject InvoiceEntry::pushPartyMap() const {
    if (!customer)
        return {};
    return QJsonObject{
        {QStringLiteral("name"), customer->name},
        {QStringLiteral("gstin"), customer->gstin},
        {QStringLiteral("phone"), customer->phone},
        {QStringLiteral("email"), customer->email},
    };
}
