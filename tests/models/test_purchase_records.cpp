// The purchase records: what an offline copy keeps reads back the same, and
// odd server values never make a record unreadable.

#include "core/models/purchase_bill.h"
#include "core/models/purchase_order.h"
#include "core/models/purchase_records.h"
#include "support/printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_purchase_records {

namespace {

// Any text that does not parse to a JSON object, a syntax error included, ends the run at once.
// Otherwise a mistyped fixture would come back as an empty object and be read as a record of
// defaults.
QJsonObject obj(const char* json) {
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json));
    if (!doc.isObject())
        qFatal("bad fixture: %s", json);
    return doc.object();
}

// Through JSON text and back, as the document tables keep records.
QJsonObject viaText(const QJsonObject& o) {
    // Numbers pass through their text form here, so a comparison after this step also covers how
    // amounts are printed and parsed again.
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

}  // namespace

class PurchaseRecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Each fixture is read once into a record, and that record, not the fixture, is the standard
    // for the second read. The fixtures mix numbers and texts on purpose, so the written JSON may
    // differ from them while the two records must still be equal.
    void keptRecordsReadBackTheSame() {
        const PurchaseBill bill = PurchaseBill::fromJson(obj(R"({
            "id": 7, "invoice_number": "PB-7", "vendor_invoice": "V-1", "date": "2024-04-01",
            "due_date": "2024-04-30", "payment_mode": "Credit", "vendor_id": "3",
            "vendor_name": "Kisan", "is_inter_state": "1", "subtotal": 500, "total_tax": 90,
            "igst": 90, "round_off": -0.4, "total": "589.60", "tds_rate": 0.1, "tds_amount": 0.5,
            "paid_amount": 100, "due_amount": 489.1, "payment_status": "PARTIAL",
            "purchase_order_id": 2})"));
        // The id arrived as the text "3" and is held as a number.
        QCOMPARE(bill.vendorId, 3);
        QCOMPARE(bill.vendorName, QStringLiteral("Kisan"));  // vendor_name stands in
        QVERIFY(bill.isInterState);
        // The fixture says "589.60"; amounts compare by value, so the trailing zero makes no
        // difference.
        QCOMPARE(bill.total, Money::fromString("589.6"));
        QCOMPARE(bill.dueAmount, Money::fromString("489.1"));
        QCOMPARE(PurchaseBill::fromJson(viaText(bill.toJson())), bill);

        const PurchaseOrder order = PurchaseOrder::fromJson(obj(R"({
            "id": 4, "vendor_id": 3, "vendor_name": "Kisan", "order_number": "PO-4",
            "date": "2024-04-01", "delivery_date": "", "ordered_quantity": 10.5,
            "received_quantity": "6", "total": 619.5, "status": "PARTIAL", "notes": "Urgent",
            "receipt_status": "PARTIAL", "available_advance": "250"})"));
        // One quantity in the fixture is a number and the other a text, and the empty
        // delivery_date is kept through the round trip as well.
        QCOMPARE(order.orderedQuantity, Money::fromString("10.5"));
        QCOMPARE(PurchaseOrder::fromJson(viaText(order.toJson())), order);

        const Expense expense = Expense::fromJson(
            obj(R"({"id": 2, "date": "2024-04-02", "category": "Rent", "amount": "2500.50"})"));
        QCOMPARE(Expense::fromJson(viaText(expense.toJson())), expense);
        const DebitNote note = DebitNote::fromJson(
            obj(R"({"id": 5, "debit_number": "DN-5", "party_name": "Kisan", "amount": 118})"));
        QCOMPARE(note.vendorName, QStringLiteral("Kisan"));  // party_name stands in
        QCOMPARE(DebitNote::fromJson(viaText(note.toJson())), note);
    }

    void oddValuesReadAsDefaults() {
        const PurchaseBill bill = PurchaseBill::fromJson(
            obj(R"({"id": "x", "invoice_number": 12, "due_amount": "abc", "total": [],
                    "is_inter_state": "no", "vendor_name": null})"));
        // A text that is no number gives id 0 instead of failing the read.
        QCOMPARE(bill.id, 0);
        // A number in a text field becomes its digits, so it can still be shown in the label
        // checked below.
        QCOMPARE(bill.invoiceNumber, QStringLiteral("12"));
        QCOMPARE(bill.dueAmount, Money());
        // A list where an amount belongs counts as zero, just like the unreadable text "abc".
        QCOMPARE(bill.total, Money());
        QVERIFY(!bill.isInterState);
        QVERIFY(bill.vendorName.isEmpty());
        // The label is built from the fields as read: the number 12 turned into text, and the
        // unreadable due amount shown as zero with two decimals.
        QCOMPARE(bill.dueLabel(), QStringLiteral("12 • Due ₹0.00"));

        const PurchaseOrderLine line = PurchaseOrderLine::fromJson(
            obj(R"({"product_name": "", "description": "Loose rice", "pending_quantity": "2.5"})"));
        // An empty product_name does not count as a name, so the description is used.
        QCOMPARE(line.title(), QStringLiteral("Loose rice"));
        QCOMPARE(line.pendingQuantity, Money::fromString("2.5"));
        // The fixture has no net received quantity, and a missing one reads as zero.
        QCOMPARE(line.netReceivedQuantity, Money());
    }

    void writeRepliesAndBodies() {
        // A receipt's bill only when the reply names one as an object.
        const GoodsReceipt made =
            GoodsReceipt::fromJson(obj(R"({"success": true, "invoice": {"id": 9, "total": 354},
                    "advance_applied": "100.5"})"));
        QVERIFY(made.bill);
        QCOMPARE(made.bill->id, 9);
        QCOMPARE(made.advanceApplied, Money::fromString("100.5"));
        const GoodsReceipt queued = GoodsReceipt::fromJson(
            obj(R"({"success": true, "queued": true, "message": "Saved offline."})"));
        // A queued reply has no invoice, so code that uses the bill must test for it even when
        // success is true.
        QVERIFY(!queued.bill);
        QVERIFY(queued.queued);
        // Here the invoice is a plain text, which leaves the bill unset instead of making one with
        // default fields.
        QVERIFY(!GoodsReceipt::fromJson(obj(R"({"invoice": "PB-1"})")).bill);

        const PurchaseOrderSaved created = PurchaseOrderSaved::fromJson(
            obj(R"({"message": "Created", "order": {"id": "12", "order_number": "PO-12"}})"));
        QCOMPARE(created.id, 12);
        QCOMPARE(created.orderNumber, QStringLiteral("PO-12"));
        // Without an order object in the reply the id stays 0, so 0 means that the reply named no
        // order.
        QCOMPARE(PurchaseOrderSaved::fromJson(obj(R"({"message": "Updated"})")).id, 0);

        // Line figures as decimal texts with a decimal; quantities as numbers.
        PurchaseOrderBody body{.vendorId = "3", .date = "2024-04-01", .notes = "Urgent"};
        // Product and description are left unset to show what the body sends for them: "0" and an
        // empty text.
        body.items.append(
            {.quantity = Money(5), .price = Money::fromString("2.5"), .gstRate = Money(18)});
        const QJsonObject sent = body.toJson();
        // A delivery date that was not chosen is sent as empty text. Leaving the key out would
        // give an undefined value here and fail the comparison.
        QCOMPARE(sent.value("delivery_date"), QJsonValue(""));
        // Whole objects are compared, so an extra key fails as well as a missing one. Money(5)
        // must be sent as "5.0" and Money(18) as "18.0", while 2.5 stays "2.5".
        QCOMPARE(sent.value("items").toArray().first().toObject(),
                 (QJsonObject{{"product_id", "0"},
                              {"description", ""},
                              {"quantity", "5.0"},
                              {"price", "2.5"},
                              {"gst_rate", "18.0"}}));
        // The receiving body differs from the order lines above: its quantity is the JSON number
        // 1.5, not a text.
        QCOMPARE((OrderLineQuantity{4, Money::fromString("1.5")}.toJson()),
                 (QJsonObject{{"order_item_id", 4}, {"quantity", 1.5}}));
    }
};

QTEST_GUILESS_MAIN(PurchaseRecordsTest)

}  // namespace test_purchase_records

#include "test_purchase_records.moc"
