/*
 * Holds the state of one sales document form and turns it into totals, a request and the wording
 * on screen. A form starts in newForm, then takes either the carried-over values of the previous
 * document or, for an edit, a saved record through prefill. The kind chosen at the start and the
 * record being edited together decide kind(), which most texts and routes branch on. Before
 * saving, checkBeforeSave tests the form and request() copies it out; an update also needs
 * editId(), since the request carries no id.
 */
#include "core/models/quotation_entry.h"

#include "core/utils/app_error.h"
#include "core/utils/decimal_text.h"
#include "core/utils/place_of_supply.h"

#include <climits>

QJsonObject QuotationEntry::draftState() const {
    QJsonObject state = DocumentEntry::draftState();
    // The key is written even without a date, as empty text, so setting or clearing the date shows
    // up as a different state.
    state.insert(QStringLiteral("extraDate"),
                 extraDate ? extraDate->toString(Qt::ISODate) : QString());
    return state;
}

QuotationEntry QuotationEntry::newForm(SalesDocKind kind, bool roundOffSetting,
                                       const QDateTime& now) {
    QuotationEntry e;
    // This is where the kind is set, and prefill leaves it alone. A form meant to edit a sales
    // order must therefore be created here with Order first, or the record would be handled as a
    // quotation.
    e.m_kind = kind;
    e.date = now;
    e.roundOff = roundOffSetting;
    return e;
}

// The order of the tests matters: an order is ruled out first, then a loaded record's flag
// outranks the route's kind. A form opened as Quotation whose record has isProforma set thus shows
// "Edit Proforma Invoice" and sends the flag as true. It must not call kind(), which calls back
// here.
bool QuotationEntry::isProforma() const {
    if (isOrder())
        return false;
    if (editRecord)
        return editRecord->isProforma;
    return m_kind == SalesDocKind::Proforma;
}

SalesDocKind QuotationEntry::kind() const {
    if (isOrder())
        return SalesDocKind::Order;
    return isProforma() ? SalesDocKind::Proforma : SalesDocKind::Quotation;
}

InvoiceTotals QuotationEntry::totals() const {
    QList<InvoiceLineInput> lines;
    for (const DocumentLine& l : items) lines << l.mathInput();
    return InvoiceMath::quotation(lines, isInterState, roundOff);
}

void QuotationEntry::applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                                const std::optional<QJsonObject>& business) {
    applyCarryOver(carry, customers, business);
}

// Loads a saved document over the form, replacing its lines. Setting editRecord is what turns the
// form into an edit, so isEdit() and the texts change from then on.
void QuotationEntry::prefill(const SalesDoc& record, const QList<Customer>& customers,
                             const QList<Product>& products,
                             const std::optional<QJsonObject>& business) {
    editRecord = record;
    const QString name = record.customerName.isEmpty() ? record.partyName : record.customerName;
    selectSavedCustomer(customers, record.customerId, name, record.partyPhone, record.partyGstin);
    setSavedDate(record.date);
    extraDate = record.extraDate.trimmed().isEmpty() ? std::nullopt : isoDay(record.extraDate);
    isInterState = record.isInterState;
    // The saved GST type goes in first and the manual mark is cleared before applyAutoGstType
    // runs, so the saved type stands just where that call leaves it unchanged.
    interStateManual = false;
    applyAutoGstType(business);
    notesText = record.notes;

    items.clear();
    for (const SalesDocLine& it : record.items) {
        DocumentLine line;
        // A product no longer in the list is replaced by one built from the line's own id, name,
        // unit, rate and price, so the line still has a product and request() can send its id.
        if (const Product* p = productWithId(products, it.productId))
            line.product = *p;
        else
            line.product = standInProduct(it.productId, it.productName, it.unit,
                                          it.gstRate.value_or(Money()), it.price.value_or(Money()));
        // Quantity, price and GST rate come from the saved line, not from the product, so opening
        // an old document does not reprice it. A missing quantity becomes 1, a missing price or
        // rate 0.
        line.qtyText = it.quantity ? it.quantity->toString() : QStringLiteral("1");
        line.priceText = it.price ? it.price->toString() : QStringLiteral("0");
        line.gstRate = it.gstRate.value_or(Money());
        items << line;
    }
    // A record without lines still gives the form one line to type in.
    if (items.isEmpty())
        items << DocumentLine();
}

void QuotationEntry::applyProduct(int line, const Product& product) {
    // A line index that lineAt() does not find leaves the form unchanged.
    DocumentLine* l = lineAt(line);
    if (!l)
        return;
    l->product = product;
    l->priceText = decimalText(product.salePrice);
    l->gstRate = product.gstRate;
}

std::optional<SaveCheckFailure> QuotationEntry::checkBeforeSave() const {
    return checkPartyAndLines();
}

SalesDocRequest QuotationEntry::request() const {
    SalesDocRequest r;
    r.order = isOrder();
    // Without a customer the request keeps its default customerId.
    if (customer)
        r.customerId = customer->id;
    r.date = date.date();
    r.extraDate = extraDate;
    r.isInterState = isInterState;
    r.isInterStateManual = interStateManual;
    r.roundOff = roundOff;
    r.isProforma = isProforma();
    r.notes = notesText;
    // Each form line becomes a request line, none skipped; one without a product is sent with
    // product id 0. Quantity and price are the values read from the typed texts.
    for (const DocumentLine& l : items)
        r.lines << SalesDocRequest::Line{l.product ? l.product->id : 0, l.qty(), l.price(),
                                         l.gstRate};
    return r;
}

CarryOver QuotationEntry::nextCarry() const {
    return carryOver();
}

int QuotationEntry::editId() const {
    // The range is tested before the cast because the id may be larger than an int: anything above
    // 2147483647 would not fit. A new form, a record without an id and an id of 0 or less all end
    // in the exception.
    if (editRecord && editRecord->id && *editRecord->id > 0 && *editRecord->id <= INT_MAX)
        return int(*editRecord->id);
    throw AppError(QStringLiteral("This document has no valid id."));
}

// --- texts -------------------------------------------------------------------

QString QuotationEntry::title() const {
    // Quotation breaks out to the return after the switch, which also serves as the fallback. With
    // no default label, compilers can warn when a new kind is added but not handled here.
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

// A proforma shares the quotation's button texts; just orders differ here.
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
    // Trimming removes the space left behind when the number is empty, giving "Proforma" instead
    // of "Proforma ".
    return (noun + QLatin1Char(' ') + number).trimmed();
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

// Proformas open on the quotation detail route because both are the same kind of server record,
// while addRoute() keeps them apart to start the right form.
QString QuotationEntry::detailRoute() const {
    return isOrder() ? QStringLiteral("/sales-orders/detail")
                     : QStringLiteral("/quotations/detail");
}
