#include "core/models/quotation_entry.h"

#include "core/models/json_fields.h"
#include "core/utils/app_error.h"
#include "core/utils/decimal_text.h"
#include "core/utils/place_of_supply.h"

#include <QJsonArray>

namespace {

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

std::optional<QDate> isoDay(const QString& text) {
    const QDate d = QDate::fromString(text.trimmed().left(10), Qt::ISODate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// The text of a record's value; `missing` when the key is absent or null.
QString textOr(const QJsonObject& record, const QString& key, const QString& missing = {}) {
    const QJsonValue v = record.value(key);
    return jsonfields::isAbsent(v) ? missing : jsonTextForm(v);
}

int wholeOr0(const QJsonValue& value) {
    return readWholeNumber(jsonTextForm(value).trimmed()).value_or(0);
}

Money decimalOr0(const QJsonValue& value) {
    return readTypedNumber(jsonTextForm(value)).value_or(Money());
}

}  // namespace

// --- lines -------------------------------------------------------------------

Money QuotationLine::qty() const {
    return typedNumberOr(qtyText, 1);
}
Money QuotationLine::price() const {
    return typedNumberOr(priceText, 0);
}
Money QuotationLine::taxable() const {
    return InvoiceMath::line(mathInput(), false).taxable;
}
Money QuotationLine::gstAmount() const {
    return InvoiceMath::line(mathInput(), false).gst;
}
Money QuotationLine::total() const {
    return InvoiceMath::line(mathInput(), false).total;
}

InvoiceLineInput QuotationLine::mathInput() const {
    InvoiceLineInput in;
    in.quantity = qty();
    in.price = price();
    in.gstRate = gstRate;
    return in;
}

// --- form --------------------------------------------------------------------

QuotationEntry QuotationEntry::newForm(SalesDocKind kind, bool roundOffSetting,
                                       const QDateTime& now) {
    QuotationEntry e;
    e.m_kind = kind;
    e.date = now;
    e.roundOff = roundOffSetting;
    return e;
}

bool QuotationEntry::isProforma() const {
    if (isOrder())
        return false;
    if (editRecord)
        return textOr(*editRecord, QStringLiteral("is_proforma")) == QLatin1String("1");
    return m_kind == SalesDocKind::Proforma;
}

SalesDocKind QuotationEntry::kind() const {
    if (isOrder())
        return SalesDocKind::Order;
    return isProforma() ? SalesDocKind::Proforma : SalesDocKind::Quotation;
}

InvoiceTotals QuotationEntry::totals() const {
    QList<InvoiceLineInput> lines;
    for (const QuotationLine& l : items) lines << l.mathInput();
    return InvoiceMath::quotation(lines, isInterState, roundOff);
}

void QuotationEntry::applyAutoGstType(const std::optional<QJsonObject>& business) {
    if (interStateManual)
        return;
    const QString gstin = customer ? customer->gstin : QString();
    const QString state = customer ? customer->state : QString();
    if (const std::optional<bool> inter = PlaceOfSupply::isInterState(business, gstin, state))
        isInterState = *inter;
}

void QuotationEntry::setGstTypeByHand(bool interState) {
    isInterState = interState;
    interStateManual = true;
}

void QuotationEntry::useAutoGstType(const std::optional<QJsonObject>& business) {
    interStateManual = false;
    applyAutoGstType(business);
}

void QuotationEntry::applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                                const std::optional<QJsonObject>& business) {
    if (const auto id = carry.get<qint64>(QStringLiteral("customer_id"))) {
        customer.reset();
        for (const Customer& c : customers)
            if (c.id == *id) {
                customer = c;
                break;
            }
    }
    if (const auto text = carry.get<QString>(QStringLiteral("date")))
        if (const auto day = isoDay(*text))
            date = QDateTime(*day, date.time());
    if (const auto inter = carry.get<bool>(QStringLiteral("is_inter_state")))
        isInterState = *inter;
    applyAutoGstType(business);
}

void QuotationEntry::prefill(const QJsonObject& record, const QList<Customer>& customers,
                             const QList<Product>& products,
                             const std::optional<QJsonObject>& business) {
    editRecord = record;
    const int customerId = wholeOr0(record.value(QStringLiteral("customer_id")));
    customer.reset();
    for (const Customer& c : customers)
        if (c.id == customerId) {
            customer = c;
            break;
        }
    if (!customer) {
        // Not in the list any more: shown from the record, its id sent again.
        Customer stand;
        stand.id = customerId;
        stand.name = textOr(record, QStringLiteral("customer_name"));
        if (stand.name.isEmpty())
            stand.name = textOr(record, QStringLiteral("party_name"));
        stand.phone = textOr(record, QStringLiteral("party_phone"));
        stand.gstin = textOr(record, QStringLiteral("party_gstin"));
        customer = stand;
    }
    const auto day = isoDay(textOr(record, QStringLiteral("date")));
    if (day)
        date = QDateTime(*day, date.time());
    const QString extra =
        textOr(record, isOrder() ? QStringLiteral("delivery_date") : QStringLiteral("valid_until"));
    extraDate = extra.trimmed().isEmpty() ? std::nullopt : isoDay(extra);
    isInterState = textOr(record, QStringLiteral("is_inter_state")) == QLatin1String("1");
    interStateManual = false;
    applyAutoGstType(business);
    notesText = textOr(record, QStringLiteral("notes"));

    items.clear();
    const QJsonValue lines = record.value(QStringLiteral("items"));
    for (const QJsonValue& v : lines.toArray()) {
        const QJsonObject it = v.toObject();
        QuotationLine line;
        const int productId = wholeOr0(it.value(QStringLiteral("product_id")));
        for (const Product& p : products)
            if (p.id == productId) {
                line.product = p;
                break;
            }
        if (!line.product) {
            Product stand;
            stand.id = productId;
            stand.name = textOr(it, QStringLiteral("product_name"));
            stand.unit = textOr(it, QStringLiteral("unit"));
            stand.gstRate = decimalOr0(it.value(QStringLiteral("gst_rate")));
            stand.salePrice = decimalOr0(it.value(QStringLiteral("price")));
            stand.altUnitConversion = 1;
            stand.trackStock = true;
            line.product = stand;
        }
        line.qtyText = textOr(it, QStringLiteral("quantity"), QStringLiteral("1"));
        line.priceText = textOr(it, QStringLiteral("price"), QStringLiteral("0"));
        line.gstRate = decimalOr0(it.value(QStringLiteral("gst_rate")));
        items << line;
    }
    if (items.isEmpty())
        items << QuotationLine();
}

void QuotationEntry::applyProduct(int line, const Product& product) {
    if (line < 0 || line >= items.size())
        return;
    QuotationLine& l = items[line];
    l.product = product;
    l.priceText = decimalText(product.salePrice);
    l.gstRate = product.gstRate;
}

bool QuotationEntry::removeItem(int line) {
    if (items.size() <= 1 || line < 0 || line >= items.size())
        return false;
    items.removeAt(line);
    return true;
}

std::optional<QString> QuotationEntry::checkBeforeSave() const {
    if (!customer)
        return QStringLiteral("Please select a customer");
    for (const QuotationLine& l : items)
        if (!l.product)
            return QStringLiteral("Please select products for all items");
    return std::nullopt;
}

QJsonObject QuotationEntry::requestBody() const {
    QJsonObject body;
    body.insert(QStringLiteral("customer_id"),
                customer ? QString::number(customer->id) : QString());
    body.insert(QStringLiteral("date"), date.date().toString(kIsoDay));
    body.insert(isOrder() ? QStringLiteral("delivery_date") : QStringLiteral("valid_until"),
                extraDate ? extraDate->toString(kIsoDay) : QString());
    body.insert(QStringLiteral("is_inter_state"), flagText(isInterState));
    body.insert(QStringLiteral("is_inter_state_manual"), flagText(interStateManual));
    body.insert(QStringLiteral("round_off"), flagText(roundOff));
    if (!isOrder())
        body.insert(QStringLiteral("is_proforma"), flagText(isProforma()));
    body.insert(QStringLiteral("notes"), notesText.trimmed());
    QJsonArray lines;
    for (const QuotationLine& l : items) {
        lines.append(QJsonObject{
            {QStringLiteral("product_id"), QString::number(l.product ? l.product->id : 0)},
            {QStringLiteral("quantity"), decimalText(l.qty())},
            {QStringLiteral("price"), decimalText(l.price())},
            {QStringLiteral("gst_rate"), decimalText(l.gstRate)},
        });
    }
    body.insert(QStringLiteral("items"), lines);
    return body;
}

CarryOver QuotationEntry::nextCarry() const {
    CarryOver carry;
    if (customer)
        carry.values.insert(QStringLiteral("customer_id"), qint64(customer->id));
    carry.values.insert(QStringLiteral("date"), date.date().toString(kIsoDay));
    carry.values.insert(QStringLiteral("is_inter_state"), isInterState);
    return carry;
}

int QuotationEntry::editId() const {
    const QString text = editRecord ? textOr(*editRecord, QStringLiteral("id")) : QString();
    if (const auto id = readWholeNumber(text.trimmed()))
        return *id;
    throw AppError(QStringLiteral("Invalid id: %1").arg(text));
}

// --- texts -------------------------------------------------------------------

QString QuotationEntry::title() const {
    switch (kind()) {
        case SalesDocKind::Order:
            return isEdit() ? QStringLiteral("Edit Sales Order")
                            : QStringLiteral("New Sales Order");
        case SalesDocKind::Proforma:
            return isEdit() ? QStringLiteral("Edit Proforma Invoice")
                            : QStringLiteral("New Proforma Invoice");
        case SalesDocKind::Quotation:
            break;
    }
    return isEdit() ? QStringLiteral("Edit Quotation") : QStringLiteral("New Quotation");
}

QString QuotationEntry::dateLabel() const {
    return isOrder() ? QStringLiteral("Order Date") : QStringLiteral("Quotation Date");
}

QString QuotationEntry::extraDateLabel() const {
    return isOrder() ? QStringLiteral("Expected Delivery")
                     : QStringLiteral("Valid Until (optional)");
}

QString QuotationEntry::totalLabel() const {
    switch (kind()) {
        case SalesDocKind::Order:
            return QStringLiteral("Order Total");
        case SalesDocKind::Proforma:
            return QStringLiteral("Proforma Total");
        case SalesDocKind::Quotation:
            break;
    }
    return QStringLiteral("Quotation Total");
}

QString QuotationEntry::saveButtonText() const {
    if (isOrder())
        return isEdit() ? QStringLiteral("Update Order") : QStringLiteral("Save Order");
    return isEdit() ? QStringLiteral("Update Quotation") : QStringLiteral("Save Quotation");
}

QString QuotationEntry::createdMessage() const {
    switch (kind()) {
        case SalesDocKind::Order:
            return QStringLiteral("Sales Order created!");
        case SalesDocKind::Proforma:
            return QStringLiteral("Proforma Invoice created!");
        case SalesDocKind::Quotation:
            break;
    }
    return QStringLiteral("Quotation created!");
}

QString QuotationEntry::updatedMessage() const {
    switch (kind()) {
        case SalesDocKind::Order:
            return QStringLiteral("Sales Order updated!");
        case SalesDocKind::Proforma:
            return QStringLiteral("Proforma Invoice updated!");
        case SalesDocKind::Quotation:
            break;
    }
    return QStringLiteral("Quotation updated!");
}

QString QuotationEntry::savedAndNewLabel(const QString& number) const {
    QString noun = QStringLiteral("Quotation");
    if (kind() == SalesDocKind::Order)
        noun = QStringLiteral("Order");
    else if (kind() == SalesDocKind::Proforma)
        noun = QStringLiteral("Proforma");
    return (noun + QLatin1Char(' ') + number).trimmed();
}

QString QuotationEntry::replyKey() const {
    return isOrder() ? QStringLiteral("order") : QStringLiteral("quotation");
}

QString QuotationEntry::numberKey() const {
    return isOrder() ? QStringLiteral("order_number") : QStringLiteral("quotation_number");
}

QString QuotationEntry::addRoute() const {
    switch (kind()) {
        case SalesDocKind::Order:
            return QStringLiteral("/sales-orders/add");
        case SalesDocKind::Proforma:
            return QStringLiteral("/proforma-invoices/add");
        case SalesDocKind::Quotation:
            break;
    }
    return QStringLiteral("/quotations/add");
}

QString QuotationEntry::detailRoute() const {
    return isOrder() ? QStringLiteral("/sales-orders/detail")
                     : QStringLiteral("/quotations/detail");
}
