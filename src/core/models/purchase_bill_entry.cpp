/*
 * Holds the state of the purchase bill form and turns it into totals, a draft, the save request
 * and the maps passed on after saving. A form begins with newForm and may then be filled by
 * prefill from a saved bill or by applyCarry from the values nextCarry took from the previous one.
 * The vendor is kept in the customer field shared with other documents, and vendor and asParty
 * convert between the two. Prices, quantities and the TDS rate stay as typed text until figures or
 * request reads them. checkBeforeSave belongs before request, which does no checking of its own.
 */
#include "core/models/purchase_bill_entry.h"

#include "core/models/json_fields.h"
#include "core/utils/app_error.h"
#include "core/utils/decimal_text.h"
#include "core/utils/invoice_math.h"

#include <QJsonArray>

namespace {

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

// An invalid date gives an empty text, as QDate::toString does.
QString isoOf(const QDate& day) {
    return day.toString(kIsoDay);
}

QString textAt(const QJsonObject& o, const char* key) {
    return jsonfields::textForm(o, QLatin1String(key));
}

// A whole number read from a number or its text; none otherwise.
std::optional<qint64> wholeAt(const QJsonObject& o, const char* key) {
    const QJsonValue v = jsonfields::at(o, key);
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Accepts a number only when nothing is lost by dropping its fraction: 12.0 gives 12,
        // while 12.5 gives none.
        if (d == double(qint64(d)))
            return qint64(d);
        return std::nullopt;
    }
    if (v.isString())
        if (const std::optional<int> n = readWholeNumber(v.toString()))
            return *n;
    return std::nullopt;
}

}  // namespace

// --- TDS sections -------------------------------------------------------------

const QList<TdsSection>& tdsSections() {
    // Built once and kept for the life of the program, which is what lets tdsSectionWithCode hand
    // out pointers into it. The entry with the empty code stands for no deduction. The 0.1 rate is
    // read from text because a double cannot hold 0.1 exactly.
    static const QList<TdsSection> sections = {
        {QString(), QStringLiteral("No TDS"), Money()},
        {QStringLiteral("194C"), QStringLiteral("194C — Contractor (1% individual / 2% company)"),
         Money(1)},
        {QStringLiteral("194J"), QStringLiteral("194J — Professional / technical fees"), Money(10)},
        {QStringLiteral("194H"), QStringLiteral("194H — Commission / brokerage"), Money(2)},
        {QStringLiteral("194I"), QStringLiteral("194I — Rent"), Money(10)},
        {QStringLiteral("194Q"), QStringLiteral("194Q — Purchase of goods"),
         Money::fromString(QLatin1String("0.1"))},
    };
    return sections;
}

// The empty code finds the "No TDS" entry, so a null result means a code that is not in the list,
// for example one saved on an older bill. The pointer belongs to the list and must not be deleted.
const TdsSection* tdsSectionWithCode(const QString& code) {
    for (const TdsSection& s : tdsSections())
        if (s.code == code)
            return &s;
    return nullptr;
}

QString tdsRateFieldText(Money rate) {
    // A rate of 0 leaves the field blank; figures and request read a blank field as 0 again.
    return rate.isPositive() ? decimalText(rate) : QString();
}

// --- request ------------------------------------------------------------------

QJsonObject PurchaseBillLineRequest::toJson() const {
    // Ids and decimals are sent as text, so amounts do not pass through a double on the way out.
    QJsonObject o{
        {QStringLiteral("product_id"), QString::number(productId)},
        {QStringLiteral("quantity"), decimalText(quantity)},
        {QStringLiteral("qty_display"), decimalText(qtyDisplay)},
        {QStringLiteral("unit_used"), unitUsed},
        {QStringLiteral("price"), decimalText(price)},
        {QStringLiteral("gst_rate"), decimalText(gstRate)},
    };
    // The expiry travels only with a batch. No batch leaves both keys out, while a batch without
    // an expiry sends expiry_date as an empty text.
    if (batchNo) {
        o.insert(QStringLiteral("batch_no"), *batchNo);
        o.insert(QStringLiteral("expiry_date"), expiry ? isoOf(*expiry) : QString());
    }
    if (serialNos)
        o.insert(QStringLiteral("serial_nos"), *serialNos);
    return o;
}

QJsonObject PurchaseBillRequest::toJson() const {
    QJsonArray lines;
    for (const PurchaseBillLineRequest& l : items) lines.append(l.toJson());
    QJsonObject o{
        {QStringLiteral("vendor_id"), QString::number(vendorId)},
        {QStringLiteral("date"), isoOf(date)},
        {QStringLiteral("due_date"), dueDate ? isoOf(*dueDate) : QString()},
        {QStringLiteral("vendor_invoice"), vendorInvoice},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("is_inter_state"), isInterState ? "1" : "0"},
        {QStringLiteral("is_inter_state_manual"), interStateManual ? "1" : "0"},
        {QStringLiteral("round_off"), roundOff ? "1" : "0"},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("items"), lines},
    };
    // Without a section both TDS keys are left out. The rate goes as a JSON number, unlike the
    // line amounts above.
    if (tdsSection) {
        o.insert(QStringLiteral("tds_section"), *tdsSection);
        o.insert(QStringLiteral("tds_rate"), jsonfields::number(tdsRate));
    }
    return o;
}

QJsonObject PurchaseBillRequest::toUpdateJson(qint64 id) const {
    QJsonObject o = toJson();
    // An update is the create body plus the id, so a field added to toJson reaches both requests.
    o.insert(QStringLiteral("id"), QString::number(id));
    return o;
}

PurchaseBillCreateReply PurchaseBillCreateReply::fromJson(const QJsonObject& reply) {
    PurchaseBillCreateReply r;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only a JSON true counts as accepted; 1 or the text "true" does not.
    r.accepted = success.isBool() && success.toBool();
    r.message = jsonfields::text(reply, QLatin1String("message"));
    const QJsonValue bill = reply.value(QStringLiteral("invoice"));
    // An accepted reply may still lack the invoice. Then bill is empty and saved holds defaults,
    // with id 0, so callers need to look at more than accepted before using them.
    if (r.accepted && bill.isObject()) {
        r.bill = bill.toObject();
        r.saved = PurchaseBill::fromJson(r.bill);
    }
    return r;
}

// --- form ---------------------------------------------------------------------

PurchaseBillEntry PurchaseBillEntry::newForm(bool roundOffSetting, const QDateTime& now) {
    PurchaseBillEntry e;
    e.date = now;
    e.roundOff = roundOffSetting;
    return e;
}

QJsonObject PurchaseBillEntry::draftState() const {
    // The shared fields come from the base class, and this method adds what only a purchase bill
    // has.
    QJsonObject o = DocumentEntry::draftState();
    QJsonArray extras;
    for (const DocumentLine& l : items)
        extras.append(QJsonObject{
            {QStringLiteral("batch"), l.batchText},
            {QStringLiteral("expiry"), l.expiry ? isoOf(*l.expiry) : QString()},
            {QStringLiteral("serials"), l.serialText},
        });
    o.insert(QStringLiteral("lineExtras"), extras);
    o.insert(QStringLiteral("due"), dueDate ? isoOf(*dueDate) : QString());
    o.insert(QStringLiteral("vendorInvoice"), vendorInvoiceText);
    o.insert(QStringLiteral("mode"), paymentMode);
    o.insert(QStringLiteral("tds"), tdsSection);
    o.insert(QStringLiteral("tdsRate"), tdsRateText);
    return o;
}

std::optional<Vendor> PurchaseBillEntry::vendor() const {
    if (!customer)
        return std::nullopt;
    Vendor v;
    // Copies only the Party part the two types share; whatever Vendor adds to it keeps its
    // default.
    static_cast<Party&>(v) = static_cast<const Party&>(*customer);
    return v;
}

Customer PurchaseBillEntry::asParty(const Vendor& vendor) {
    Customer c;
    static_cast<Party&>(c) = static_cast<const Party&>(vendor);
    return c;
}

InvoiceTotals PurchaseBillEntry::totals() const {
    return figures().totals;
}

Money PurchaseBillEntry::tdsAmount() const {
    return figures().tds;
}

// The single calculation behind both totals and tdsAmount, so the two cannot disagree. It is
// worked out afresh on each call from the current lines and typed texts.
PurchaseBillFigures PurchaseBillEntry::figures() const {
    QList<InvoiceLineInput> lines;
    lines.reserve(items.size());
    for (const DocumentLine& l : items) lines << l.mathInput();
    return InvoiceMath::bill(lines, isInterState, roundOff,
                             tdsSection.isEmpty() ? Money() : typedNumberOr(tdsRateText, 0));
}

void PurchaseBillEntry::chooseTdsSection(const QString& code) {
    tdsSection = code;
    const TdsSection* s = tdsSectionWithCode(code);
    // Picking a section replaces any rate typed before: 194J puts in its default of 10. The empty
    // code and an unlisted code both clear the field.
    tdsRateText = tdsRateFieldText(s ? s->defaultRate : Money());
}

void PurchaseBillEntry::applyProduct(int line, const Product& product) {
    DocumentLine* l = lineAt(line);
    if (!l)
        return;
    l->product = product;
    // The purchase price is per primary unit, so the line has to go back to that unit along with
    // the new price. Quantity, batch and serial texts are left as they were.
    l->useAltUnit = false;
    l->priceText = product.purchasePrice.toString(2);
    l->gstRate = product.gstRate;
}

void PurchaseBillEntry::toggleAltUnit(int line) {
    DocumentLine* l = lineAt(line);
    // The product is tested before it is used, since a blank line has none.
    if (!l || !l->product || !l->product->hasAltUnit())
        return;
    // Flipped before the price is worked out, so the price follows the new unit. With a purchase
    // price of 5 and a conversion of 12 the line goes to "60.00", and the next toggle gives
    // "5.00". A price typed by hand is overwritten both ways.
    l->useAltUnit = !l->useAltUnit;
    const Product& p = *l->product;
    const Money price = l->useAltUnit ? p.purchasePrice * p.altUnitConversion : p.purchasePrice;
    l->priceText = price.toString(2);
}

// How many serials the line stands for, counted in the primary unit; 0 for an index outside the
// list.
int PurchaseBillEntry::serialCount(int line) const {
    if (line < 0 || line >= items.size())
        return 0;
    // units() counts the smallest steps of Money, so dividing by the steps in one gives the whole
    // number: a quantity rounded to 24 returns 24.
    return int(items[line].qtyInPrimaryUnit().round(0).units() / Money(1).units());
}

// Rebuilds a form line from a saved one. A product missing from the list is replaced by one made
// from the line's own name, unit, rate and price, so line.product is set on both paths; the code
// further down dereferences it without a test.
DocumentLine PurchaseBillEntry::lineFromSaved(const QJsonObject& item,
                                              const QList<Product>& products) {
    DocumentLine line;
    const qint64 id = wholeAt(item, "product_id").value_or(0);
    if (const Product* p = productWithId(products, id)) {
        line.product = *p;
    } else {
        const Money price = parseMoney(jsonfields::at(item, "price"));
        Product stand = standInProduct(id, textAt(item, "product_name"), textAt(item, "unit"),
                                       parseMoney(jsonfields::at(item, "gst_rate")), Money());
        stand.purchasePrice = price;
        line.product = stand;
    }
    const QString unitUsed = textAt(item, "unit_used");
    // The empty test comes first because a product without an alternative unit can have an empty
    // altUnit, which would match an empty unit_used.
    line.useAltUnit = !unitUsed.isEmpty() && unitUsed == line.product->altUnit;
    // qty_display is the quantity in the unit shown and matches unit_used; quantity is the
    // fallback.
    QString qty = textAt(item, "qty_display");
    if (qty.isEmpty())
        qty = textAt(item, "quantity");
    line.qtyText = qty.isEmpty() ? QStringLiteral("1") : qty;
    const QString price = textAt(item, "price");
    line.priceText = price.isEmpty() ? QStringLiteral("0") : price;
    // Taken from the saved line and not from the product, so a rate changed on the product since
    // then does not alter the bill being edited.
    line.gstRate = parseMoney(jsonfields::at(item, "gst_rate"));
    line.batchText = textAt(item, "batch_no");
    line.expiry = isoDay(textAt(item, "expiry_date"));
    // The detail sends a line's serials; they are shown so an edit keeps them.
    if (line.product->trackSerial)
        line.serialText = textAt(item, "serial_nos");
    return line;
}

// Fills the form from a saved bill. The bill itself is kept in editBill, where editId later finds
// the id for the update.
void PurchaseBillEntry::prefill(const QJsonObject& bill, const QList<Customer>& vendors,
                                const QList<Product>& products,
                                const std::optional<QJsonObject>& business) {
    editBill = bill;
    selectSavedCustomer(vendors, wholeAt(bill, "vendor_id").value_or(0), textAt(bill, "party_name"),
                        textAt(bill, "party_phone"), textAt(bill, "party_gstin"));
    setSavedDate(textAt(bill, "date"));
    const QString due = textAt(bill, "due_date").trimmed();
    dueDate = due.isEmpty() ? std::nullopt : isoDay(due);
    vendorInvoiceText = textAt(bill, "vendor_invoice");
    const std::optional<QString> mode =
        jsonfields::optionalTextForm(bill, QLatin1String("payment_mode"));
    // Cash stands in when the bill has no payment mode to read.
    paymentMode = mode ? *mode : QStringLiteral("Cash");
    isInterState = textAt(bill, "is_inter_state") == QLatin1String("1");
    // A GST type set by hand stays as saved; otherwise the places decide.
    interStateManual = textAt(bill, "is_inter_state_manual") == QLatin1String("1");
    // Has to follow the vendor, the saved GST type and the manual flag, since the outcome depends
    // on them.
    applyAutoGstType(business);
    notesText = textAt(bill, "notes");
    tdsSection = textAt(bill, "tds_section");
    // The saved rate is shown, not the section's default. Going through chooseTdsSection here
    // would turn a 194J bill saved at 7.5 into one at 10.
    tdsRateText = tdsRateFieldText(parseMoney(jsonfields::at(bill, "tds_rate")));

    items.clear();
    for (const QJsonValue& v : bill.value(QStringLiteral("items")).toArray())
        if (v.isObject())
            items << lineFromSaved(v.toObject(), products);
    // The form keeps at least one line to type into, even for a bill that came without any.
    if (items.isEmpty())
        items << DocumentLine();
}

// Applies what nextCarry stored. Each value is optional, and one that is absent leaves its field
// as it was. Keys and types have to match on both sides.
void PurchaseBillEntry::applyCarry(const CarryOver& carry, const QList<Customer>& vendors,
                                   const std::optional<QJsonObject>& business) {
    if (const auto id = carry.get<qint64>(QStringLiteral("vendor_id"))) {
        const Customer* v = customerWithId(vendors, *id);
        // A carried vendor who is no longer in the list clears the selection instead of keeping
        // the earlier one.
        customer = v ? std::optional<Customer>(*v) : std::nullopt;
    }
    if (const auto text = carry.get<QString>(QStringLiteral("date")))
        setSavedDate(*text);
    if (const auto mode = carry.get<QString>(QStringLiteral("payment_mode")))
        paymentMode = *mode;
    if (const auto inter = carry.get<bool>(QStringLiteral("is_inter_state")))
        isInterState = *inter;
    // Done last, when the carried vendor and GST type are in place.
    applyAutoGstType(business);
}

CarryOver PurchaseBillEntry::nextCarry() const {
    CarryOver carry;
    if (customer)
        carry.values.insert(QStringLiteral("vendor_id"), qint64(customer->id));
    carry.values.insert(QStringLiteral("date"), isoOf(date.date()));
    carry.values.insert(QStringLiteral("payment_mode"), paymentMode);
    carry.values.insert(QStringLiteral("is_inter_state"), isInterState);
    return carry;
}

std::optional<SaveCheckFailure> PurchaseBillEntry::checkBeforeSave() const {
    std::optional<SaveCheckFailure> failure = checkPartyAndLines();
    // The shared check speaks of a customer, so only that message is reworded; other failures pass
    // through unchanged.
    if (failure && failure->kind == SaveCheckFailure::Kind::NoCustomer)
        failure->text = QStringLiteral("Please select a vendor");
    return failure;
}

// Reads the typed texts into a request. A line without a product goes out with id 0, which is why
// checkBeforeSave has to pass first.
PurchaseBillRequest PurchaseBillEntry::request() const {
    PurchaseBillRequest r;
    if (customer)
        r.vendorId = customer->id;
    r.date = date.date();
    r.dueDate = dueDate;
    r.vendorInvoice = vendorInvoiceText.trimmed();
    r.paymentMode = paymentMode;
    r.isInterState = isInterState;
    r.interStateManual = interStateManual;
    r.roundOff = roundOff;
    r.notes = notesText.trimmed();
    for (const DocumentLine& l : items) {
        PurchaseBillLineRequest line;
        line.productId = l.product ? l.product->id : 0;
        // The same amount in two forms: quantity in the primary unit, qtyDisplay as typed. The
        // price belongs to the unit shown, as toggleAltUnit sets it.
        line.quantity = l.qtyInPrimaryUnit();
        line.qtyDisplay = l.qty();
        line.unitUsed = l.unitUsed();
        line.price = l.price();
        line.gstRate = l.gstRate;
        const QString batch = l.batchText.trimmed();
        // Batch text left from an earlier product is not sent when the present one does not track
        // batches. A blank batch also drops the expiry.
        if (l.product && l.product->trackBatch && !batch.isEmpty()) {
            line.batchNo = batch;
            line.expiry = l.expiry;
        }
        const QString serials = l.serialText.trimmed();
        if (l.product && l.product->trackSerial && !serials.isEmpty())
            line.serialNos = serials;
        r.items << line;
    }
    if (!tdsSection.isEmpty()) {
        r.tdsSection = tdsSection;
        r.tdsRate = typedNumberOr(tdsRateText, 0);
    }
    return r;
}

// Meant for an edit only: it throws AppError when there is no bill or its id is not a whole
// number, so an update cannot go out with a made-up id.
qint64 PurchaseBillEntry::editId() const {
    const std::optional<qint64> id = editBill ? wholeAt(*editBill, "id") : std::optional<qint64>();
    if (!id)
        throw AppError(QStringLiteral("This bill has no valid id."));
    return *id;
}

// Mixes two sources: lines, party and notes come from the form, while the sums come from the saved
// bill, so they are the server's own figures. A line's total is quantity times price with no GST
// added, so 3 at 100 gives 300 whatever the rate.
QJsonObject PurchaseBillEntry::pushInvoiceMap(const QJsonObject& savedBill) const {
    QJsonArray lines;
    for (const DocumentLine& l : items) {
        const Money qty = l.qty();
        const Money price = l.price();
        lines.append(QJsonObject{
            {QStringLiteral("product_name"), l.product ? l.product->name : QString()},
            {QStringLiteral("category"), l.product ? l.product->category : QString()},
            {QStringLiteral("unit"), l.unitUsed()},
            {QStringLiteral("gst_rate"), jsonfields::number(l.gstRate)},
            {QStringLiteral("quantity"), jsonfields::number(qty)},
            {QStringLiteral("rate"), jsonfields::number(price)},
            {QStringLiteral("total"), jsonfields::number(qty * price)},
        });
    }
    const QString savedDate = textAt(savedBill, "date");
    QJsonObject map{
        {QStringLiteral("party_name"), customer ? customer->name : QString()},
        {QStringLiteral("date"), savedDate.isEmpty() ? isoOf(date.date()) : savedDate},
        {QStringLiteral("notes"), notesText.trimmed()},
        {QStringLiteral("items"), lines},
    };
    for (const char* key : {"subtotal", "cgst", "sgst", "igst", "total"})
        map.insert(QLatin1String(key), savedBill.value(QLatin1String(key)));
    return map;
}

QJsonObject PurchaseBillEntry::pushPartyMap() const {
    // With no vendor chosen the four keys are still there, each with an empty text.
    const std::optional<Vendor> v = vendor();
    return QJsonObject{
        {QStringLiteral("name"), v ? v->name : QString()},
        {QStringLiteral("gstin"), v ? v->gstin : QString()},
        {QStringLiteral("phone"), v ? v->phone : QString()},
        {QStringLiteral("email"), v ? v->email : QString()},
    };
}

QString PurchaseBillEntry::title() const {
    return isEdit() ? QStringLiteral("Edit Purchase Invoice")
                    : QStringLiteral("New Purchase Invoice");
}

QString PurchaseBillEntry::saveButtonText() const {
    return isEdit() ? QStringLiteral("Update Invoice") : QStringLiteral("Save Invoice");
}

QString PurchaseBillEntry::savedAndNewLabel(const QString& number) {
    // Trimming removes the space left behind when the number is empty, giving just "Bill".
    return (QStringLiteral("Bill ") + number).trimmed();
}

QString PurchaseBillEntry::expiryText(const std::optional<QDate>& expiry) {
    // Without a date the text serves as the prompt for choosing one.
    return expiry ? QStringLiteral("Exp ") + expiry->toString(QStringLiteral("dd-MM-yyyy"))
                  : QStringLiteral("Expiry date");
}
