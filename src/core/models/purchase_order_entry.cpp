/*
 * Holds the purchase order form's state on top of the shared document entry, with the vendor kept
 * in the customer slot. A form starts from newForm, and fromSaved fills that same blank form from
 * a stored order. Edits then change the lines, totals sums them afresh on each call, and
 * checkBeforeSave should pass before body builds what is sent. The order's own id stays in editId
 * and is not part of the body.
 */
#include "core/models/purchase_order_entry.h"

#include "core/models/purchase_bill_entry.h"
#include "core/models/purchase_order_display.h"
#include "core/utils/date_utils.h"

#include <algorithm>

namespace {

// The slot is cleared first, so an id that is not in the list leaves no vendor instead of the
// previous one, and checkBeforeSave then asks for a choice.
void chooseVendor(PurchaseOrderEntry& e, const QList<Vendor>& vendors, std::optional<int> id) {
    e.customer.reset();
    if (!id)
        return;
    for (const Vendor& v : vendors)
        if (v.id == *id) {
            e.customer = PurchaseBillEntry::asParty(v);
            return;
        }
}

}  // namespace

PurchaseOrderEntry PurchaseOrderEntry::newForm(const QDate& today, const QList<Vendor>& vendors,
                                               std::optional<int> vendorId) {
    PurchaseOrderEntry e;
    e.date = QDateTime(today, QTime(0, 0));
    e.roundOff = false;
    e.items = {e.newLine()};
    chooseVendor(e, vendors, vendorId);
    return e;
}

PurchaseOrderEntry PurchaseOrderEntry::fromSaved(const PurchaseOrderDetail& saved,
                                                 const QDate& today, const QList<Vendor>& vendors,
                                                 const QList<Product>& products) {
    // Starting from a new form supplies the fallbacks: today's date stays when the saved one can't
    // be read, and one blank line stays when the order has no lines.
    PurchaseOrderEntry e = newForm(today, vendors, saved.order.vendorId);
    e.editId = saved.order.id;
    if (const std::optional<QDate> day = purchase_order_display::parseDate(saved.order.date))
        e.date = QDateTime(*day, e.date.time());
    e.deliveryDate = purchase_order_display::parseDate(saved.order.deliveryDate);
    e.notesText = saved.order.notes;
    if (!saved.items.isEmpty()) {
        e.items.clear();
        for (const PurchaseOrderLine& line : saved.items) e.items << lineFromSaved(line, products);
    }
    return e;
}

// The delivery date is added to the shared state because the base entry has no such field; no date
// is stored as an empty text.
QJsonObject PurchaseOrderEntry::draftState() const {
    QJsonObject state = DocumentEntry::draftState();
    state.insert(QStringLiteral("delivery"),
                 deliveryDate ? deliveryDate->toString(Qt::ISODate) : QString());
    return state;
}

std::optional<int> PurchaseOrderEntry::vendorId() const {
    return customer ? std::optional<int>(customer->id) : std::nullopt;
}

// Both values are set to zero explicitly, so a fresh line does not rest on the defaults of the
// shared line type.
DocumentLine PurchaseOrderEntry::newLine() const {
    DocumentLine line;
    line.blankQty = Money();
    line.gstRate = Money();
    return line;
}

// Picking a product overwrites the description, price and GST rate, even ones typed by hand, but
// leaves the quantity alone. A line index that finds no line changes nothing.
void PurchaseOrderEntry::applyProduct(int line, const Product& product) {
    DocumentLine* l = lineAt(line);
    if (!l)
        return;
    l->product = product;
    l->descriptionText = product.name;
    l->priceText = product.purchasePrice.toString();
    l->gstRate = product.gstRate;
}

DocumentLine PurchaseOrderEntry::lineFromSaved(const PurchaseOrderLine& saved,
                                               const QList<Product>& products) {
    // The function is static, so a temporary entry provides the blank line to fill.
    DocumentLine line = PurchaseOrderEntry().newLine();
    if (saved.productId > 0)
        if (const Product* p = productWithId(products, saved.productId))
            line.product = *p;
    line.qtyText = saved.quantity.toString();
    // Price and GST rate come from the saved order and not from the product, so reopening an old
    // order keeps its figures after the product's price has changed.
    line.priceText = saved.price.toString();
    line.descriptionText = saved.description.isEmpty() ? saved.productName : saved.description;
    line.gstRate = saved.gstRate;
    return line;
}

InvoiceTotals PurchaseOrderEntry::totals() const {
    InvoiceTotals t;
    for (const DocumentLine& l : items) {
        const InvoiceLineAmounts a = InvoiceMath::line(l.mathInput(), false);
        t.lines << a;
        t.gross += a.gross;
        t.subtotal += a.taxable;
        t.totalGst += a.gst;
        t.grandTotal += a.total;
    }
    // An order has no round-off, so all three totals are equal: lines of 236 and 118 give 354 in
    // each.
    t.base = t.grandTotal;
    t.rawTotal = t.grandTotal;
    return t;
}

std::optional<SaveCheckFailure> PurchaseOrderEntry::checkBeforeSave() const {
    if (!customer)
        return SaveCheckFailure{SaveCheckFailure::Kind::NoCustomer,
                                QStringLiteral("Select a vendor."), -1};
    // Written as "not greater than zero", the test refuses zero and negative quantities alike.
    // Only the first bad line is reported, by its index: quantities 5, 0 and 2 give 1. The vendor
    // check above uses -1, as it belongs to no line.
    const auto bad = std::find_if(items.begin(), items.end(),
                                  [](const DocumentLine& l) { return !(l.qty() > Money()); });
    if (bad != items.end())
        return SaveCheckFailure{SaveCheckFailure::Kind::BadQuantity,
                                QStringLiteral("Enter valid quantities for all line items."),
                                int(bad - items.begin())};
    return std::nullopt;
}

PurchaseOrderBody PurchaseOrderEntry::body() const {
    PurchaseOrderBody body;
    // The empty text arises only when checkBeforeSave was skipped, as that check refuses a form
    // without a vendor.
    body.vendorId = customer ? QString::number(customer->id) : QString();
    body.date = isoDate(date.date());
    body.deliveryDate = deliveryDate ? isoDate(*deliveryDate) : QString();
    body.notes = notesText.trimmed();
    for (const DocumentLine& l : items) {
        PurchaseOrderBodyLine b;
        // "0" marks a free-text line, which is then known by its description alone.
        b.productId =
            l.product && l.product->id > 0 ? QString::number(l.product->id) : QStringLiteral("0");
        b.description = l.descriptionText.trimmed();
        b.quantity = l.qty();
        b.price = l.price();
        b.gstRate = l.gstRate;
        body.items << b;
    }
    return body;
}
