/*
 * Checks how invoices, their lines, products, parties, categories, the stock summary and paged
 * results are read from server JSON and written back. A test builds a small JSON object, reads it
 * with fromJson, and then checks the typed fields, what toJson writes, or whether a trip through
 * JSON text gives an equal record. Many tests come as a pair: the slot ending in _data fills a
 * table, and the slot with the same name before that ending runs once for each row. Column names
 * and types must therefore agree between the two. In the tables kMissing means that the key is
 * left out and kNull that it is present with null, because several fields treat these differently
 * from an empty text.
 */
#include "core/models/category.h"
#include "core/models/customer.h"
#include "core/models/inventory_summary.h"
#include "core/models/invoice.h"
#include "core/models/json_fields.h"
#include "core/models/product.h"
#include "core/models/vendor.h"
#include "core/utils/error_utils.h"
#include "support/printers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_records {

namespace {

// Takes decimal text instead of a double, so an expected value such as 0.3 is exact and carries no
// binary error into the comparison.
Money M(const char* text) {
    return Money::fromString(text);
}

// Stops the whole run on a bad fixture and prints the parser's message, since an empty object
// would be a valid input to the readers and could let a test pass for the wrong reason.
QJsonObject obj(const char* json) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &err);
    if (!doc.isObject())
        qFatal("bad fixture: %s", qPrintable(err.errorString()));
    return doc.object();
}

// Through JSON text and back, as the read caches store records.
QJsonObject viaText(const QJsonObject& o) {
    // Going through text turns every amount into digits and back, which a direct
    // fromJson(toJson()) would not exercise.
    return QJsonDocument::fromJson(QJsonDocument(o).toJson(QJsonDocument::Compact)).object();
}

// An undefined value cannot be stored in a QJsonObject, so the slots test for it and skip the
// insert.
const QJsonValue kMissing(QJsonValue::Undefined);
const QJsonValue kNull(QJsonValue::Null);

// The fields get values unlike those a missing key would read as, so that a key lost in writing or
// reading shows up as a difference in the round trip. The record is a storage sample and not a
// consistent bill: it is marked inter-state yet carries CGST and SGST, and must come back just as
// given.
Invoice sampleInvoice() {
    InvoiceItem line;
    line.id = 11;
    line.productId = 5;
    line.productName = QStringLiteral("Basmati rice 5 kg");
    line.hsnCode = QStringLiteral("1006");
    line.unit = QStringLiteral("Bag");
    line.quantity = M("2.5");
    line.rate = M("33.33");
    line.gstRate = M("5");
    // 2.5 × 33.33 is 83.325. The third decimal matters: a record that rounded amounts to two
    // places would not survive the round trip.
    line.taxableAmount = M("83.325");
    // 5% of 83.325 is 4.16625, taken as 4.17. Its halves are 2.085 each, and 83.325 + 4.17 gives
    // the line total of 87.495.
    line.gstAmount = M("4.17");
    line.cgst = M("2.085");
    line.sgst = M("2.085");
    line.totalAmount = M("87.495");
    line.qtyDisplay = M("2.5");
    line.unitUsed = QStringLiteral("Kg");
    line.serialNos = QStringLiteral("A1,A2");
    line.description = QStringLiteral("Aged");
    // Filled here and left empty in the second line, so both forms of custom fields are written
    // and read.
    line.customFields = {{QStringLiteral("Colour"), QStringLiteral("Red")}};

    Invoice inv;
    inv.id = 7;
    inv.invoiceNumber = QStringLiteral("INV-0007");
    inv.date = QStringLiteral("2024-03-31");
    inv.dueDate = QStringLiteral("2024-04-15");
    inv.partyId = 3;
    inv.partyName = QStringLiteral("Sharma Traders");
    inv.partyPhone = QStringLiteral("9876543210");
    inv.partyGstin = QStringLiteral("27AAPFU0939F1ZV");
    // The line break has to be escaped in the JSON text and come back as a line break.
    inv.partyAddress = QStringLiteral("12, MG Road\nPune");
    inv.partyState = QStringLiteral("Maharashtra");
    inv.isInterState = true;
    inv.subtotal = M("83.325");
    inv.totalDiscount = M("1.005");
    inv.totalCgst = M("2.085");
    inv.totalSgst = M("2.085");
    inv.totalTax = M("4.17");
    // The line total 87.495 with the round-off of -0.005 gives 87.49, and taking off the 50 paid
    // leaves 37.49 due.
    inv.totalAmount = M("87.49");
    inv.paidAmount = M("50");
    inv.dueAmount = M("37.49");
    inv.paymentStatus = QStringLiteral("PARTIAL");
    inv.paymentMode = QStringLiteral("UPI");
    // Text outside ASCII, to show that the UTF-8 step of the round trip keeps it.
    inv.notes = QString::fromUtf8("धन्यवाद");
    inv.flatDiscount = M("1");
    inv.roundOff = M("-0.005");
    inv.irn = QStringLiteral("abc123");
    inv.ackNo = QStringLiteral("112010");
    inv.ackDate = QStringLiteral("2024-03-31 10:00");
    inv.signedQr = QStringLiteral("qr");
    inv.ewbNo = QStringLiteral("331000");
    inv.salesmanId = 4;
    inv.tcsSection = QStringLiteral("206C(1H)");
    inv.tcsRate = M("0.1");
    inv.tcsAmount = M("0.09");
    // The second line holds nothing but defaults. It comes back equal only if what toJson writes
    // for an unset field is read as unset again.
    inv.items = {line, InvoiceItem{}};
    return inv;
}

}  // namespace

class RecordsTest : public QObject {
    Q_OBJECT
private slots:
    // Alias pairs: the first key wins unless it is missing or null; an empty
    // or unreadable first key does not fall back. Both keys are written.
    void invoiceAliasesReadFirstKeyFirst_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QJsonValue>("firstValue");
        QTest::addColumn<QJsonValue>("secondValue");
        QTest::addColumn<double>("expected");
        // In each pair the key that is read first stands first; swapping a pair would turn the
        // expected values of the "both" row around.
        const char* pairs[][2] = {{"total_cgst", "cgst"},    {"total_sgst", "sgst"},
                                  {"total_igst", "igst"},    {"total_discount", "discount"},
                                  {"total_amount", "total"}, {"party_id", "customer_id"}};
        for (auto& p : pairs) {
            const QString a = QLatin1String(p[0]), b = QLatin1String(p[1]);
            // Adds the row and fills its first two columns, then hands it back so that the caller
            // can stream the other three. Those must follow in the order of the addColumn calls:
            // first value, second value, expected.
            auto row = [&](const char* name) -> QTestData& {
                return QTest::addRow("%s %s", p[0], name) << a << b;
            };
            row("both") << QJsonValue(9) << QJsonValue(5) << 9.0;
            row("first only") << QJsonValue("9") << kMissing << 9.0;
            // Null passes the turn to the second key, giving 5. The empty text a few rows down
            // does not: it is a value of its own and reads as 0, though the second key holds 5.
            row("first null") << kNull << QJsonValue(5) << 5.0;
            row("first missing") << kMissing << QJsonValue("5") << 5.0;
            row("first empty text") << QJsonValue("") << QJsonValue(5) << 0.0;
            row("first unreadable") << QJsonValue("n/a") << QJsonValue(5) << 0.0;
        }
    }
    void invoiceAliasesReadFirstKeyFirst() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QJsonValue, firstValue);
        QFETCH(QJsonValue, secondValue);
        QFETCH(double, expected);
        QJsonObject o;
        if (!firstValue.isUndefined())
            o.insert(first, firstValue);
        if (!secondValue.isUndefined())
            o.insert(second, secondValue);
        const QJsonObject written = Invoice::fromJson(o).toJson();
        QCOMPARE(written.value(first).toDouble(), expected);
        QCOMPARE(written.value(second).toDouble(), expected);
    }

    void lineAliasesReadFirstKeyFirst() {
        const InvoiceItem priced =
            InvoiceItem::fromJson(obj(R"({"price": 120, "total": "141.6"})"));
        // The fixture has only the second key of each pair, price and total, one as a number and
        // one as a text.
        QCOMPARE(priced.rate, Money(120));
        QCOMPARE(priced.totalAmount, M("141.6"));
        const QJsonObject w = priced.toJson();
        QCOMPARE(w.value("rate").toDouble(), 120.0);
        QCOMPARE(w.value("price").toDouble(), 120.0);
        QCOMPARE(w.value("total_amount").toDouble(), 141.6);
        QCOMPARE(w.value("total").toDouble(), 141.6);
        // With both keys present and different, rate is used and price is ignored.
        QCOMPARE(InvoiceItem::fromJson(obj(R"({"rate": 99, "price": 120})")).rate, Money(99));
    }

    void invoiceDerivedDefaults() {
        const Invoice noDue = Invoice::fromJson(
            obj(R"({"total": 1180, "paid_amount": 500, "cgst": 9, "sgst": "9", "igst": 0.5})"));
        // With no due_amount in the reply it is worked out as total less paid: 1180 - 500 = 680.
        QCOMPARE(noDue.dueAmount, Money(680));
        // The missing total_tax is the sum of the three taxes, 9 + 9 + 0.5, with the text "9"
        // counted like a number.
        QCOMPARE(noDue.totalTax, M("18.5"));
        // A due amount of 0 is a real answer and must be kept. Treating zero as missing would
        // bring back 680 for an invoice the server calls settled.
        QCOMPARE(Invoice::fromJson(obj(R"({"total": 1180, "paid_amount": 500, "due_amount": 0})"))
                     .dueAmount,
                 Money(0));
        // An unreadable due_amount is worked out like a missing one. This differs from the alias
        // pairs above, where an unreadable first key reads as 0.
        QCOMPARE(Invoice::fromJson(obj(R"({"total": 1180, "paid_amount": 500, "due_amount": "x"})"))
                     .dueAmount,
                 Money(680));
        // A total_tax that was sent wins over the sum of the parts, here 20 against 9.
        QCOMPARE(Invoice::fromJson(obj(R"({"cgst": 9, "total_tax": 20})")).totalTax, Money(20));

        // An empty object is still a readable invoice: no field is required, and these are the
        // values it starts from.
        const Invoice bare = Invoice::fromJson({});
        QCOMPARE(bare.paymentStatus, QStringLiteral("UNPAID"));
        QCOMPARE(bare.paymentMode, QStringLiteral("Cash"));
        QVERIFY(bare.items.isEmpty() && !bare.salesmanId && !bare.isInterState);
    }

    void moneyFieldsAreExact() {
        // 0.1 + 0.2 in binary is 0.30000000000000004; the record holds 0.3.
        const Invoice inv = Invoice::fromJson(obj(R"({"cgst": 0.1, "sgst": 0.2, "total": 1.005})"));
        QCOMPARE(inv.totalTax, M("0.3"));
        // As a binary double 1.005 lies slightly below itself and would round to 1.00. Held as a
        // decimal it rounds up to 1.01.
        QCOMPARE(inv.totalAmount.round(2), M("1.01"));
    }

    // The status is put in capitals when read, and isPaid and isPartial then compare the result.
    // Spaces are not trimmed, so " paid" becomes " PAID" and matches neither.
    void paymentStatus_data() {
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<bool>("partial");
        QTest::newRow("lower case") << QJsonValue("partial") << "PARTIAL" << false << true;
        QTest::newRow("paid") << QJsonValue("Paid") << "PAID" << true << false;
        // A missing status becomes UNPAID, so both questions answer no.
        QTest::newRow("missing") << kMissing << "UNPAID" << false << false;
        QTest::newRow("leading space kept") << QJsonValue(" paid") << " PAID" << false << false;
    }
    void paymentStatus() {
        QFETCH(QJsonValue, status);
        QFETCH(QString, expected);
        QFETCH(bool, paid);
        QFETCH(bool, partial);
        QJsonObject o;
        if (!status.isUndefined())
            o.insert("payment_status", status);
        const Invoice inv = Invoice::fromJson(o);
        QCOMPARE(inv.paymentStatus, expected);
        QCOMPARE(inv.isPaid(), paid);
        QCOMPARE(inv.isPartial(), partial);
    }

    // Accepted as yes are the boolean true, the numbers 1 and 2, and the texts 1, true and yes; "
    // TRUE " shows that spaces and capitals do not matter for a text.
    void interStateFlag_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("2") << QJsonValue(2) << true;
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("text TRUE spaced") << QJsonValue(" TRUE ") << true;
        QTest::newRow("text yes") << QJsonValue("yes") << true;
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("text 0") << QJsonValue("0") << false;
        QTest::newRow("text no") << QJsonValue("no") << false;
        // The short form is not among the accepted words, so it reads as no.
        QTest::newRow("text y") << QJsonValue("y") << false;
        QTest::newRow("null") << kNull << false;
        // A list is not searched for a value: even one that holds 1 reads as no.
        QTest::newRow("list") << QJsonValue(QJsonArray{1}) << false;
    }
    void interStateFlag() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, expected);
        const Invoice inv = Invoice::fromJson(QJsonObject{{"is_inter_state", value}});
        QCOMPARE(inv.isInterState, expected);
        // Written as the documents read it: the number 1 or 0.
        QCOMPARE(inv.toJson().value("is_inter_state"), QJsonValue(expected ? 1 : 0));
    }

    // The two kinds of flag have opposite defaults. track_stock is on unless the value is 0 or
    // "0"; track_batch and track_serial are off unless it is 1 or "1". JSON booleans match neither
    // form, so false leaves stock tracking on and true leaves batch tracking off.
    void productFlags_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("expected");
        QTest::newRow("stock text 0") << "track_stock" << QJsonValue("0") << false;
        QTest::newRow("stock number 0") << "track_stock" << QJsonValue(0) << false;
        QTest::newRow("stock false stays on") << "track_stock" << QJsonValue(false) << true;
        QTest::newRow("stock text no stays on") << "track_stock" << QJsonValue("no") << true;
        QTest::newRow("stock missing") << "track_stock" << kMissing << true;
        QTest::newRow("stock null") << "track_stock" << kNull << true;
        QTest::newRow("batch text 1") << "track_batch" << QJsonValue("1") << true;
        QTest::newRow("batch number 1") << "track_batch" << QJsonValue(1) << true;
        QTest::newRow("batch true stays off") << "track_batch" << QJsonValue(true) << false;
        // The text is compared as it stands. The inter-state flag of an invoice ignores spaces,
        // but this one does not.
        QTest::newRow("batch text spaced") << "track_batch" << QJsonValue(" 1") << false;
        QTest::newRow("batch missing") << "track_batch" << kMissing << false;
        QTest::newRow("serial number 1") << "track_serial" << QJsonValue(1) << true;
        QTest::newRow("serial true stays off") << "track_serial" << QJsonValue(true) << false;
        QTest::newRow("serial 2") << "track_serial" << QJsonValue(2) << false;
    }
    void productFlags() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, expected);
        QJsonObject o;
        if (!value.isUndefined())
            o.insert(key, value);
        const Product p = Product::fromJson(o);
        // A key other than the first two ends up at trackSerial, so a new flag in the table needs
        // a branch of its own here.
        const bool got = key == "track_stock"   ? p.trackStock
                         : key == "track_batch" ? p.trackBatch
                                                : p.trackSerial;
        QCOMPARE(got, expected);
        // Flags are written as the texts "1" and "0", which the reader understands for all three.
        // Writing a boolean false for track_stock would be read back as on.
        QCOMPARE(p.toJson().value(key), QJsonValue(expected ? "1" : "0"));
    }

    // One field of an unexpected JSON type must not make the row, and with
    // it the whole page, unreadable.
    void oddlyTypedTextFieldsStillRead() {
        // The odd record sits between two ordinary ones, so the test shows that the rows before
        // and after it are still read.
        const QJsonArray page = QJsonDocument::fromJson(R"([
            {"id": 1, "invoice_number": "INV-1", "party_phone": "98100"},
            {"id": 2, "invoice_number": 12, "party_phone": 9810012345, "party_name": true,
             "party_state": {"code": 27}, "payment_mode": ["UPI"], "notes": 1.5, "irn": 12},
            {"id": 3, "invoice_number": "INV-3"}
        ])")
                                    .array();
        QList<Invoice> rows;
        for (const QJsonValue& row : page) rows.append(Invoice::fromJson(row.toObject()));
        QCOMPARE(rows.size(), 3);
        const Invoice& odd = rows[1];
        QCOMPARE(odd.invoiceNumber, QStringLiteral("12"));
        // The number is larger than a 32-bit int can hold, so turning it into text must neither
        // pass through int nor fall into exponent form.
        QCOMPARE(odd.partyPhone, QStringLiteral("9810012345"));
        // A boolean in a text field becomes the word true or false.
        QCOMPARE(odd.partyName, QStringLiteral("true"));
        QCOMPARE(odd.partyState, QString());                // an object counts as missing
        QCOMPARE(odd.paymentMode, QStringLiteral("Cash"));  // ...and takes the default
        QCOMPARE(odd.notes, QStringLiteral("1.5"));
        QCOMPARE(odd.irn, QStringLiteral("12"));
        QCOMPARE(rows[2].invoiceNumber, QStringLiteral("INV-3"));

        const Customer c =
            Customer::fromJson(obj(R"({"name": 42, "phone": 9876543210, "pincode": 411001})"));
        QCOMPARE(c.name, QStringLiteral("42"));
        QCOMPARE(c.phone, QStringLiteral("9876543210"));
        QCOMPARE(c.pincode, QStringLiteral("411001"));
        const Product p =
            Product::fromJson(obj(R"({"hsn_code": 1006, "unit": [], "barcode": null})"));
        QCOMPARE(p.hsnCode, QStringLiteral("1006"));
        // A list is treated as missing, so the unit takes its default instead of an empty text.
        QCOMPARE(p.unit, QStringLiteral("Pcs"));
        QCOMPARE(Vendor::fromJson(obj(R"({"gstin": false})")).gstin, QStringLiteral("false"));
        QCOMPARE(Category::fromJson(obj(R"({"name": 7, "item_count": "3"})")).name,
                 QStringLiteral("7"));
    }

    // Items are read strictly, unlike the text fields above. A value that is neither missing nor
    // null must be a list made up of objects, or the whole invoice is refused.
    void malformedItemsRejectTheInvoice_data() {
        QTest::addColumn<QJsonValue>("items");
        QTest::newRow("text") << QJsonValue("[]");
        QTest::newRow("object") << QJsonValue(QJsonObject{});
        // One good element does not save the list; the 5 beside it is enough to reject the
        // invoice.
        QTest::newRow("number element") << QJsonValue(QJsonArray{QJsonObject{}, 5});
    }
    void malformedItemsRejectTheInvoice() {
        QFETCH(QJsonValue, items);
        try {
            Invoice::fromJson(QJsonObject{{"id", 1}, {"items", items}});
            // Reached only when fromJson returns without throwing.
            QFAIL("read an invoice with malformed items");
        } catch (const ParseError& e) {
            // The parse error must turn into the general sentence for users, with no detail of the
            // JSON in it.
            QCOMPARE(friendlyError(e),
                     QStringLiteral("Received an unexpected response from the server."));
        }
        // Null stands for no items and is no error, so the strict rule starts only with a value of
        // another type.
        QCOMPARE(Invoice::fromJson(QJsonObject{{"items", kNull}}).items.size(), 0);
    }

    // The table uses -1 for "no salesman", since the field is optional and the column a plain int.
    void salesmanId_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");  // -1: none
        QTest::newRow("text") << QJsonValue("7") << 7;
        QTest::newRow("number") << QJsonValue(7) << 7;
        QTest::newRow("unreadable") << QJsonValue("seven") << -1;
        // A fraction is refused and not cut down to 7, which would point at a real but wrong
        // salesman.
        QTest::newRow("decimal") << QJsonValue(7.5) << -1;
        QTest::newRow("null") << kNull << -1;
        QTest::newRow("missing") << kMissing << -1;
    }
    void salesmanId() {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QJsonObject o;
        if (!value.isUndefined())
            o.insert("salesman_id", value);
        const Invoice inv = Invoice::fromJson(o);
        QCOMPARE(inv.salesmanId.value_or(-1), expected);
        const QJsonValue written = inv.toJson().value("salesman_id");
        // No salesman is written as an explicit null. Leaving the key out would give an undefined
        // value, which is not equal to null.
        QCOMPARE(written, expected < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(expected));
    }

    // Two fields together tell three cases apart: the key was not sent, it was sent as null, or it
    // was sent with a reason. The optional text alone could not separate the first two.
    void editBlockedReasonIsNeverWritten() {
        const Invoice blocked =
            Invoice::fromJson(obj(R"({"edit_blocked_reason": "Books locked"})"));
        QVERIFY(blocked.hasEditBlockedReason);
        QCOMPARE(blocked.editBlockedReason, std::optional<QString>(QStringLiteral("Books locked")));
        const Invoice allowed = Invoice::fromJson(obj(R"({"edit_blocked_reason": null})"));
        QVERIFY(allowed.hasEditBlockedReason);
        QVERIFY(!allowed.editBlockedReason);
        QVERIFY(!Invoice::fromJson({}).hasEditBlockedReason);
        // Written JSON leaves the reason out, so a record read back from it looks as if the server
        // had not sent the key.
        QVERIFY(!blocked.toJson().contains("edit_blocked_reason"));
    }

    void invoiceRoundTripsThroughJsonText() {
        const Invoice inv = sampleInvoice();
        const QJsonObject written = inv.toJson();
        // Counts the written keys, with both names of each alias pair included. A field added to
        // toJson changes this number, or the 22 for a line below, and the count has to be updated
        // along with it.
        QCOMPARE(written.size(), 41);
        QCOMPARE(written.value("items").toArray().first().toObject().size(), 22);
        QCOMPARE(Invoice::fromJson(viaText(written)), inv);

        // The same invoice with a block set must come back equal to the one without it, because
        // the block is lost in writing.
        Invoice blocked = inv;
        blocked.editBlockedReason = QStringLiteral("Locked");
        blocked.hasEditBlockedReason = true;
        QCOMPARE(Invoice::fromJson(viaText(blocked.toJson())), inv);
    }

    void lineDetails() {
        // An empty unit_used counts as not given, so the billed unit falls back to the product's
        // own unit.
        const InvoiceItem none = InvoiceItem::fromJson(obj(R"({"unit": "Box", "unit_used": ""})"));
        QVERIFY(!none.qtyDisplay);
        QCOMPARE(none.billedUnit(), QStringLiteral("Box"));
        QCOMPARE(none.toJson().value("qty_display"), QJsonValue(QJsonValue::Null));
        // A line without custom fields writes an empty object, whereas a product in the same state
        // writes null.
        QCOMPARE(none.toJson().value("custom_fields"), QJsonValue(QJsonObject{}));
        const InvoiceItem odd = InvoiceItem::fromJson(
            obj(R"({"unit": "Box", "unit_used": "Pcs", "qty_display": "n/a"})"));
        // An unreadable quantity is present with the value 0, which is not the same as having
        // none. Code that only asks whether it is set will find it set.
        QCOMPARE(odd.qtyDisplay, std::optional<Money>(Money(0)));
        QCOMPARE(odd.billedUnit(), QStringLiteral("Pcs"));
    }

    void customFields_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("count");
        // Only Colour survives: an entry with empty text or null is dropped, which leaves a count
        // of 1.
        QTest::newRow("text of an object")
            << QJsonValue(R"({"Colour": "Red", "Size": "", "Batch": null})") << 1;
        // A value that is not text is kept as text, so 2.5 becomes "2.5".
        QTest::newRow("object with a number") << QJsonValue(QJsonObject{{"Weight", 2.5}}) << 1;
        QTest::newRow("blank text") << QJsonValue("  ") << 0;
        // Text that is not JSON gives no fields and raises no error, so a damaged value does not
        // cost the whole record.
        QTest::newRow("not JSON") << QJsonValue("{Colour: Red") << 0;
        QTest::newRow("text of a list") << QJsonValue("[1, 2]") << 0;
        QTest::newRow("number") << QJsonValue(5) << 0;
    }
    void customFields() {
        QFETCH(QJsonValue, value);
        QFETCH(int, count);
        const CustomFields fields = parseCustomFields(value);
        QCOMPARE(fields.size(), count);
        // The rows that expect one field hold either Colour or Weight. Looking up an absent name
        // gives an empty text, so one check can cover both.
        if (count == 1)
            QVERIFY(fields.value("Colour") == "Red" || fields.value("Weight") == "2.5");
    }

    void productDefaultsAndAltUnit() {
        const Product bare = Product::fromJson({});
        QCOMPARE(bare.gstRate, Money(18));
        QCOMPARE(bare.altUnitConversion, Money(1));
        QCOMPARE(bare.unit, QStringLiteral("Pcs"));
        QVERIFY(bare.trackStock && !bare.trackBatch && !bare.trackSerial);
        // If a default is changed in the struct but not in fromJson, or the other way round, this
        // comparison fails.
        QCOMPARE(Product::fromJson({}), Product{});  // read and made-in-code defaults agree
        // An alternative unit needs both a name and a conversion that is not 0; this case and the
        // next each lack one of them.
        QVERIFY(!Product::fromJson(obj(R"({"alt_unit": "Box", "alt_unit_conversion": 0})"))
                     .hasAltUnit());
        QVERIFY(
            !Product::fromJson(obj(R"({"alt_unit": "", "alt_unit_conversion": 12})")).hasAltUnit());
        QVERIFY(Product::fromJson(obj(R"({"alt_unit": "Box", "alt_unit_conversion": "12"})"))
                    .hasAltUnit());
        // An unreadable rate falls back to the default 18 and not to 0, unlike the optional prices
        // below.
        QCOMPARE(Product::fromJson(obj(R"({"gst_rate": "abc"})")).gstRate, Money(18));
    }

    // Missing, null and empty text all mean that no price was set. A 0 is a price that was set,
    // and so is the unreadable "abc", which reads as 0.
    void productOptionalPrices_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");  // -1: none
        QTest::newRow("missing") << kMissing << -1;
        QTest::newRow("null") << kNull << -1;
        QTest::newRow("empty text") << QJsonValue("") << -1;
        QTest::newRow("unreadable") << QJsonValue("abc") << 0;
        QTest::newRow("zero counts") << QJsonValue(0) << 0;
        QTest::newRow("price") << QJsonValue("120") << 120;
    }
    void productOptionalPrices() {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        QJsonObject o;
        if (!value.isUndefined()) {
            // Both prices get the same value because they follow the same reading rule.
            o.insert("mrp", value);
            o.insert("wholesale_price", value);
        }
        const Product p = Product::fromJson(o);
        const std::optional<Money> want =
            expected < 0 ? std::nullopt : std::optional<Money>(Money(expected));
        QCOMPARE(p.mrp, want);
        QCOMPARE(p.wholesalePrice, want);
        // An unset price is written as null, which the null row above reads back as unset.
        QCOMPARE(p.toJson().value("mrp"),
                 expected < 0 ? QJsonValue(QJsonValue::Null) : QJsonValue(expected));
    }

    // The wholesale price applies when the level is WHOLESALE or when the quantity reaches the
    // minimum, and only if that price is above zero. With a sale price of 100, a wholesale price
    // of 90 and a minimum of 10, a retail quantity of 10 costs 90 each and 9.5 costs 100 each.
    void rateFor_data() {
        QTest::addColumn<QJsonValue>("wholesale");
        QTest::addColumn<int>("minQty");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("expected");
        QTest::newRow("wholesale level") << QJsonValue(90) << 10 << "WHOLESALE"
                                         << "1" << 90;
        QTest::newRow("retail at minimum") << QJsonValue(90) << 10 << "RETAIL"
                                           << "10" << 90;
        QTest::newRow("retail below minimum") << QJsonValue(90) << 10 << "RETAIL"
                                              << "9.5" << 100;
        // The level is compared exactly. Customer::fromJson puts it in capitals, so a level from
        // any other source must already have that form.
        QTest::newRow("lower-case level") << QJsonValue(90) << 10 << "wholesale"
                                          << "1" << 100;
        QTest::newRow("no wholesale price") << kNull << 10 << "WHOLESALE"
                                            << "50" << 100;
        // A wholesale price of 0 is stored as a set price, yet here it counts as none; otherwise
        // the goods would be billed at nothing.
        QTest::newRow("wholesale price 0") << QJsonValue(0) << 10 << "WHOLESALE"
                                           << "50" << 100;
        // A minimum of 0 switches the quantity rule off. Taken literally, every retail quantity
        // would reach it and get 90.
        QTest::newRow("minimum 0") << QJsonValue(90) << 0 << "RETAIL"
                                   << "500" << 100;
    }
    void rateFor() {
        QFETCH(QJsonValue, wholesale);
        QFETCH(int, minQty);
        QFETCH(QString, level);
        QFETCH(QString, quantity);
        QFETCH(int, expected);
        const Product p = Product::fromJson(QJsonObject{
            {"sale_price", 100}, {"wholesale_price", wholesale}, {"wholesale_min_qty", minQty}});
        QCOMPARE(p.rateFor(level, Money::fromString(quantity)), Money(expected));
    }

    void productRoundTripAndCustomFieldsText() {
        Product p = Product::fromJson(obj(R"({"id": 5, "name": "Rice", "sale_price": "55.5",
            "mrp": 60, "track_batch": 1, "track_stock": "0",
            "custom_fields": {"Colour": "Red"}})"));
        const QJsonObject written = p.toJson();
        // Like the invoice count, this has to change when toJson gains or loses a key.
        QCOMPARE(written.size(), 22);
        // The fields came in as an object but are written as the text of one. The round trip on
        // the next line works because the reader takes either form.
        QCOMPARE(written.value("custom_fields").toString(), QStringLiteral(R"({"Colour":"Red"})"));
        QCOMPARE(Product::fromJson(viaText(written)), p);
        p.customFields.clear();
        // With no fields left the value is null and not the text "{}".
        QCOMPARE(p.toJson().value("custom_fields"), QJsonValue(QJsonValue::Null));
    }

    // Capitals do not matter but spaces do, and a word that is not wholesale gives RETAIL. The
    // result is thus one of the two levels in capitals, the form that rateFor compares with.
    void customerPriceLevel_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("lower case") << QJsonValue("wholesale") << "WHOLESALE";
        QTest::newRow("upper case") << QJsonValue("WHOLESALE") << "WHOLESALE";
        QTest::newRow("other word") << QJsonValue("gold") << "RETAIL";
        QTest::newRow("spaced") << QJsonValue(" wholesale") << "RETAIL";
        QTest::newRow("empty") << QJsonValue("") << "RETAIL";
        QTest::newRow("missing") << kMissing << "RETAIL";
    }
    void customerPriceLevel() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QJsonObject o;
        if (!value.isUndefined())
            o.insert("price_level", value);
        QCOMPARE(Customer::fromJson(o).priceLevel, expected);
    }

    void partiesAndCategoriesRoundTrip() {
        const Customer c = Customer::fromJson(obj(R"({"id": 3, "name": "Sharma", "email": "s@x.in",
            "phone": "98", "gstin": "27AAPFU0939F1ZV", "address": "MG Road", "city": "Pune",
            "state": "Maharashtra", "pincode": "411001", "balance": "-1250.75",
            "credit_limit": 50000, "price_level": "wholesale"})"));
        // A balance may be negative and may arrive as text.
        QCOMPARE(c.balance, M("-1250.75"));
        QCOMPARE(c.toJson().size(), 12);
        QCOMPARE(Customer::fromJson(viaText(c.toJson())), c);
        // The defaults of a customer made in code and of one read from an empty object must stay
        // the same.
        QCOMPARE(Customer::fromJson({}), Customer{});

        const Vendor v =
            Vendor::fromJson(obj(R"({"id": 9, "name": "Mills", "balance": 10.5, "pincode": "1"})"));
        // A vendor writes two keys fewer than a customer, whose record also has a credit limit and
        // a price level.
        QCOMPARE(v.toJson().size(), 10);
        QCOMPARE(Vendor::fromJson(viaText(v.toJson())), v);

        const Category cat =
            Category::fromJson(obj(R"({"id": 2, "name": "Grains", "item_count": 14})"));
        QCOMPARE(Category::fromJson(viaText(cat.toJson())), cat);
        QCOMPARE(cat.itemCount, 14);
    }

    // Counts are taken from text and from numbers such as 4.0, and a count that was not sent is 0.
    void inventorySummaryReadsLeniently() {
        const InventorySummary s = InventorySummary::fromJson(
            obj(R"({"total_items": "120", "total_value": "45678.905", "low_stock_count": 4.0})"));
        QCOMPARE(s.totalItems, 120);
        QCOMPARE(s.totalValue, M("45678.905"));
        QCOMPARE(s.lowStockCount, 4);
        QCOMPARE(s.outOfStockCount, 0);
    }

    // There is more when page × limit is below the total: 1 × 50 is below 120, but 3 × 50 is not.
    // A last page that is exactly full, 2 × 50 of 100, must answer no, or the caller would fetch
    // an empty page.
    void pageHasMore_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("expected");
        QTest::newRow("first of three") << 1 << 50 << 120 << true;
        QTest::newRow("last partial page") << 3 << 50 << 120 << false;
        QTest::newRow("exactly full") << 2 << 50 << 100 << false;
        QTest::newRow("empty list") << 1 << 50 << 0 << false;
        QTest::newRow("whole-list read goes on") << 2 << 200 << 450 << true;
        QTest::newRow("whole-list read stops") << 3 << 200 << 450 << false;
        // Without a page size the product is 0 and lies below every total. The answer must still
        // be no, or a loop that reads until the last page would not end.
        QTest::newRow("no page size") << 1 << 0 << 10 << false;
        // The product is 4,000,000,000, beyond a 32-bit int. Wrapped around it would be negative,
        // fall below the total and wrongly promise another page.
        QTest::newRow("no overflow") << 2'000'000 << 2'000 << 2'147'483'647 << false;
    }
    void pageHasMore() {
        QFETCH(int, page);
        QFETCH(int, limit);
        QFETCH(int, total);
        QFETCH(bool, expected);
        PaginatedResult<Customer> result;
        result.page = page;
        result.limit = limit;
        result.total = total;
        QCOMPARE(result.hasMore(), expected);
        // The stock summary page is a separate type with its own hasMore, and it is held to the
        // same table.
        StockSummaryPage stock;
        stock.page = page;
        stock.limit = limit;
        stock.total = total;
        QCOMPARE(stock.hasMore(), expected);
    }
};

QTEST_GUILESS_MAIN(RecordsTest)

}  // namespace test_records

#include "test_records.moc"
