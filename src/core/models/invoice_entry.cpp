/*
 * Holds the logic of the sales invoice form: filling it, pricing its lines, checking it and
 * turning it into what is sent. A form starts from newForm and may then be filled by applyCarry,
 * prefillFromInvoice or applyCombined. Numbers the user types stay as text and are read when
 * totals() or request() needs them, so both work from the same input. Each line remembers where
 * its price came from, and that source decides whether a later change of customer or quantity may
 * replace it. checkBeforeSave belongs before request(), which does no checking of its own.
 */
#include "core/models/invoice_entry.h"

#include "core/models/json_fields.h"
#include "core/utils/decimal_text.h"
#include "core/utils/place_of_supply.h"

#include <QJsonArray>

namespace {

// Blank parts are dropped, so "A1, ,B2," gives A1 and B2. This matters because checkBeforeSave
// compares the number of entries with the quantity.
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
    // 12.00 equals its own rounding and gives "12"; 2.5 does not and goes to decimalText.
    return qty == qty.round(0) ? qty.toString(0) : decimalText(qty);
}

}  // namespace

// Rates are percentages. The first entry's empty code stands for no TCS, which tcsRate() relies
// on, and a zero rate, as for "OTHER", makes chooseTcsSection leave the rate field empty. Codes
// must stay distinct, since chooseTcsSection looks a rate up by code.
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

// The first source that fits wins: a party rate above zero, then the last price, then the price
// level. With a party rate of 90 and a last price of 95 the answer is 90. A last price recorded in
// another unit, say Box for a product kept in Pcs, is passed over because it would be read as a
// price per Pcs. Only the price level looks at the quantity.
PriceChoice choosePrice(const Product& product, Money qtyInPrimaryUnit, const PricingData& data) {
    if (const auto party = data.partyRates.constFind(product.id);
        party != data.partyRates.cend() && party->isPositive())
        return {*party, PriceSource::Party};
    if (const auto last = data.lastPrices.constFind(product.id);
        last != data.lastPrices.cend() &&
        (last->unitUsed.isEmpty() || last->unitUsed == product.unit))
        return {last->price, PriceSource::Last};
    return {product.rateFor(data.priceLevel, qtyInPrimaryUnit), PriceSource::Level};
}

// --- form --------------------------------------------------------------------

QJsonObject InvoiceEntry::draftState() const {
    // Extends the base form's draft with the invoice's own fields. The discount and TCS rate are
    // stored as typed, not as parsed numbers; a missing due date becomes an empty string and a
    // missing salesman 0.
    QJsonObject state = DocumentEntry::draftState();
    state.insert(QStringLiteral("paymentMode"), paymentMode);
    state.insert(QStringLiteral("invoiceType"), invoiceType);
    state.insert(QStringLiteral("dueDate"), dueDate ? dueDate->toString(Qt::ISODate) : QString());
    state.insert(QStringLiteral("flatDiscount"), flatDiscountText);
    state.insert(QStringLiteral("salesman"), salesmanId.value_or(0));
    state.insert(QStringLiteral("tcsSection"), tcsSection);
    state.insert(QStringLiteral("tcsRate"), tcsRateText);
    return state;
}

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
    // Without a section the rate is zero whatever text is left in the rate field, so neither
    // totals() nor request() carries a leftover rate.
    if (tcsSection.isEmpty())
        return Money();
    return typedNumberOr(tcsRateText, 0);
}

// Worked out afresh from the current lines and fields on each call; nothing is cached, so no edit
// has to trigger an update here.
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
    // Uses the quantity in the primary unit, so a purchase price of 40 and 3 units add 120. Lines
    // without a product add nothing.
    for (const InvoiceEntryLine& l : items)
        if (l.product)
            cost += l.product->purchasePrice * l.qtyInPrimaryUnit();
    return cost;
}

Money InvoiceEntry::estimatedProfit() const {
    const InvoiceTotals t = totals();
    return InvoiceMath::estimatedProfit(t.subtotal, t.totalGst, flatDiscount(), estimatedCost());
}

// One line with a purchase price above zero is enough. With none, the estimated cost would have
// nothing to count and the profit figure would mean little.
bool InvoiceEntry::showsProfit() const {
    for (const InvoiceEntryLine& l : items)
        if (l.product && l.product->purchasePrice.isPositive())
            return true;
    return false;
}

QString InvoiceEntry::tcsRowLabel() const {
    const Money rate = tcsRate();
    // A whole rate such as 1 reads "TCS @ 1% (+)"; 0.1 differs from its rounding and is written
    // with three decimals, as 0.100.
    const QString text = rate == rate.round(0) ? rate.toString(0) : rate.toString(3);
    return QStringLiteral("TCS @ %1% (+)").arg(text);
}

// Replaces whatever rate was typed. Choosing "206C(1H)" fills in 0.1, while an unknown code or one
// with a zero rate clears the field.
void InvoiceEntry::chooseTcsSection(const QString& code) {
    tcsSection = code;
    Money rate;
    for (const TcsSection& s : tcsSections())
        if (s.code == code)
            rate = s.rate;
    tcsRateText = rate.isPositive() ? decimalText(rate) : QString();
}

// Only values present in the carry replace the form's own. The keys must match those nextCarry()
// writes.
bool InvoiceEntry::applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                              const std::optional<QJsonObject>& business) {
    if (const auto lite = carry.get<bool>(QStringLiteral("lite_mode")))
        liteMode = *lite;
    if (const auto mode = carry.get<QString>(QStringLiteral("payment_mode")))
        paymentMode = *mode;
    return applyCarryOver(carry, customers, business);
}

void InvoiceEntry::prefillFromInvoice(const Invoice& invoice, const QList<Customer>& customers,
                                      const QList<Product>& products,
                                      const std::optional<QJsonObject>& business) {
    // Marks the form as an edit and keeps the saved lines, whose quantities checkBeforeSave adds
    // back to the available stock.
    editing = invoice;
    liteMode = false;
    selectSavedCustomer(customers, invoice.partyId, invoice.partyName, invoice.partyPhone,
                        invoice.partyGstin);
    setSavedDate(invoice.date);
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
    // A flag sent by the server wins, even when it is off. Without one, a non-zero round-off
    // amount shows that rounding was applied; failing both, the form keeps the setting it already
    // had.
    if (invoice.roundOffEnabled)
        roundOff = *invoice.roundOffEnabled;
    else if (!invoice.roundOff.isZero())
        roundOff = true;
    if (!invoice.invoiceType.isEmpty())
        invoiceType = invoice.invoiceType;

    items.clear();
    for (const InvoiceItem& it : invoice.items) {
        InvoiceEntryLine line;
        if (const Product* p = productWithId(products, it.productId))
            line.product = *p;
        else
            line.product =
                standInProduct(it.productId, it.productName, it.unit, it.gstRate, it.rate);
        // An empty unit_used is ruled out first, so it cannot match a product whose alternate unit
        // is empty too.
        line.useAltUnit = !it.unitUsed.isEmpty() && it.unitUsed == line.product->altUnit;
        // A line saved as 2 Box, stored as 24 Pcs, shows 2 when Box is the alternate unit. Without
        // a display quantity it falls back to the stored one.
        const Money qty = line.useAltUnit && it.qtyDisplay ? *it.qtyDisplay : it.quantity;
        line.qtyText = decimalText(qty);
        line.priceText = decimalText(it.rate);
        line.discountText = decimalText(it.discount);
        line.gstRate = it.gstRate;
        // Marked manual so that repriceForCustomer and onQtyChanged leave the saved price alone.
        line.priceSource = PriceSource::Manual;
        line.serialNos = splitSerials(it.serialNos);
        line.descriptionText = it.description;
        items << line;
    }
    // Keeps at least one line on the form, blank if the invoice had none.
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
    // When no source line matched a product, the lines already on the form stay.
    if (!lines.isEmpty())
        items = lines;
}

// The product must be set and the alternate unit switched off before priceItem, which reads the
// line's product and its primary-unit quantity. Serial numbers are cleared because they belonged
// to the product chosen before. A line number that lineAt does not find changes nothing.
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

// Overwrites the price whatever its source, a manual one included; callers that must keep a typed
// price have to test for it first, as repriceForCustomer does.
void InvoiceEntry::priceItem(int line) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l || !l->product)
        return;
    const PriceChoice choice = choosePrice(*l->product, l->qtyInPrimaryUnit(), pricing);
    l->priceText = choice.price.toString(2);
    l->priceSource = choice.source;
}

// Reads the pricing data as it stands, so the new customer's rates must be in place before the
// call. Manual prices are kept, and lines in the alternate unit are skipped because choosePrice
// takes no account of that unit.
void InvoiceEntry::repriceForCustomer() {
    for (int i = 0; i < items.size(); ++i) {
        const InvoiceEntryLine& l = items[i];
        if (l.product && l.priceSource != PriceSource::Manual && !l.useAltUnit)
            priceItem(i);
    }
}

// Only a price taken from the price level can follow the quantity, and only when the product has
// both a wholesale price and a minimum quantity above zero. Party, last and manual prices stay as
// they are. The source remains Level, so the next quantity change is handled the same way.
void InvoiceEntry::onQtyChanged(int line) {
    InvoiceEntryLine* l = lineAt(line);
    if (!l || !l->product || l->priceSource != PriceSource::Level || l->useAltUnit)
        return;
    const Product& p = *l->product;
    if (!p.wholesalePrice || !p.wholesalePrice->isPositive() || !p.wholesaleMinQty.isPositive())
        return;
    l->priceText = p.rateFor(pricing.priceLevel, l->qtyInPrimaryUnit()).toString(2);
}

QString InvoiceEntry::removeItemQuestion(int line) const {
    const bool named = line >= 0 && line < items.size() && items[line].product;
    const QString name = named ? items[line].product->name : QStringLiteral("this item");
    return QStringLiteral("Remove \"%1\" from the invoice?").arg(name);
}

// Returns the first kind of failure found: party and lines, then serial numbers, then stock. A
// serial failure names the first line at fault, while the stock failure gathers its items into one
// message and carries no line number.
std::optional<SaveCheckFailure> InvoiceEntry::checkBeforeSave() const {
    using Kind = SaveCheckFailure::Kind;
    // Has to run first: the loops below use each line's product without testing it, so they depend
    // on this check to stop a form that has a line without one.
    if (std::optional<SaveCheckFailure> first = checkPartyAndLines())
        return first;
    for (int i = 0; i < items.size(); ++i) {
        const InvoiceEntryLine& l = items[i];
        if (!l.product->trackSerial)
            continue;
        const Money needed = l.qtyInPrimaryUnit().round(0);
        // The count must match exactly, so too many serials fail as well as too few. Two units
        // with one serial picked ask for 2.
        if (Money(int(l.serialNos.size())) != needed)
            return SaveCheckFailure{Kind::Serials,
                                    QStringLiteral("Pick %1 serial number(s) for %2")
                                        .arg(needed.toString(0), l.product->name),
                                    i};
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
        // Asking for exactly what is available passes. With 3 in stock and 5 on the saved invoice,
        // 8 is accepted and 9 is listed as 9 requested, 8 available.
        if (wanted > available)
            over << QStringLiteral("%1 (%2 requested, %3 available)")
                        .arg(p.name, wanted.toString(0), available.toString(0));
    }
    if (over.isEmpty())
        return std::nullopt;
    // The first placeholder completes the word before it: "item exceeds" for one entry, "items
    // exceed" for more.
    const QString text =
        QStringLiteral(
            "The following item%1 available stock:\n\n%2\n\n"
            "Please reduce the quantity before saving.")
            .arg(over.size() == 1 ? QStringLiteral(" exceeds") : QStringLiteral("s exceed"),
                 over.join(QLatin1Char('\n')));
    return SaveCheckFailure{Kind::Stock, text};
}

InvoiceRequest InvoiceEntry::request(bool overrideCreditLimit) const {
    InvoiceRequest r;
    if (customer)
        r.customerId = customer->id;
    r.date = date.date();
    r.dueDate = dueDate;
    r.invoiceType = invoiceType;
    r.paymentMode = paymentMode;
    r.isInterState = isInterState;
    r.isInterStateManual = interStateManual;
    // Tells an empty salesman choice apart from a form that has no salesmen to offer.
    r.sendsSalesman = !salesmen.isEmpty();
    r.salesmanId = salesmanId;
    r.overrideCreditLimit = overrideCreditLimit;
    r.roundOff = roundOff;
    r.notes = notesText;
    r.flatDiscount = flatDiscount();
    r.tcsSection = tcsSection;
    r.tcsRate = tcsRate();
    if (combined)
        r.sources = InvoiceRequest::Sources{combined->orderIds, combined->challanIds};
    for (const InvoiceEntryLine& l : items) {
        InvoiceRequest::Line line;
        line.productId = l.product ? l.product->id : 0;
        // The quantity goes out twice: in the primary unit, and as shown together with its unit.
        // If a Box holds 12 Pcs, 2 Box is sent as 24 with a display quantity of 2.
        line.quantity = l.qtyInPrimaryUnit();
        line.qtyDisplay = l.qty();
        line.unitUsed = l.unitUsed();
        line.price = l.price();
        line.discount = l.discount();
        line.gstRate = l.gstRate;
        line.serialNos = l.serialNos;
        line.description = l.descriptionText;
        r.lines << line;
    }
    return r;
}

// Adds the two values applyCarry reads back to the base form's carry, so the next invoice starts
// with the same payment mode and lite mode.
CarryOver InvoiceEntry::nextCarry() const {
    CarryOver carry = carryOver();
    carry.values.insert(QStringLiteral("payment_mode"), paymentMode);
    carry.values.insert(QStringLiteral("lite_mode"), liteMode);
    return carry;
}

// Lines come from the form, but the invoice figures come from the saved invoice, so they are the
// stored amounts and not a new calculation. Line quantities are the displayed ones, not the
// primary-unit ones; 2 at 100 gives a line total of 200.
QJsonObject InvoiceEntry::pushInvoiceMap(const Invoice& saved) const {
    const QString savedDate = saved.date;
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
        {QStringLiteral("date"), savedDate.isEmpty() ? isoText(date.date()) : savedDate},
        {QStringLiteral("notes"), notesText.trimmed()},
        {QStringLiteral("items"), lines},
    };
    const std::pair<const char*, Money> figures[] = {{"subtotal", saved.subtotal},
                                                     {"cgst", saved.totalCgst},
                                                     {"sgst", saved.totalSgst},
                                                     {"igst", saved.totalIgst},
                                                     {"total", saved.totalAmount}};
    for (const auto& [key, value] : figures)
        map.insert(QLatin1String(key), jsonfields::number(value));
    return map;
}

QJsonObject InvoiceEntry::pushPartyMap() const {
    // Without a customer the map is empty rather than filled with blank fields.
    if (!customer)
        return {};
    return QJsonObject{
        {QStringLiteral("name"), customer->name},
        {QStringLiteral("gstin"), customer->gstin},
        {QStringLiteral("phone"), customer->phone},
        {QStringLiteral("email"), customer->email},
    };
}
