// /purchase.php through real HTTP: bill totals to the paisa with TDS and
// round-off, numbering, stock and vendor balances, both payment shapes,
// vendor advances, purchase orders with goods receipt and returns, refusals
// and business scope.

#include "support/test_server.h"

#include <QJsonArray>
#include <QUrlQuery>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_purchase {

namespace {

// The action travels in the query string, so each of these constants is a complete POST target and
// the JSON body carries just the fields of that action.
const QString kCreate = QStringLiteral("/purchase.php?action=create_invoice");
const QString kPay = QStringLiteral("/purchase.php?action=record_payment");
const QString kCreateOrder = QStringLiteral("/purchase.php?action=create_purchase_order");
const QString kReceive = QStringLiteral("/purchase.php?action=receive_goods");

// The fallback is returned when the key is missing and also when its value is not a JSON number,
// for example the text "100". A plain 0 would let a missing due_amount pass a comparison with 0;
// -12345 matches no figure expected here, so the comparison fails.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// A missing key gives an empty object, and reading an id from that gives 0. A refused create
// therefore shows up further on as an id of 0 rather than as a crash, which is why many callers
// check the status first.
QJsonObject obj(const HttpResult& r, const char* key) {
    return r.json.value(QLatin1String(key)).toObject();
}

// List replies keep their rows under data. Without that key the result is an empty array; first()
// on it is an undefined value, so a figure read from it through num comes back as the fallback and
// fails the comparison.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// Quantity, price and rate go out as text. That lets a malformed figure such as "2x" reach the
// server unchanged, and a product of 0 stands for a line where nothing was chosen. The quantity is
// repeated in qty_display, so the two must be changed together.
QJsonObject line(qint64 product, const QString& qty, const QString& price, const QString& gst) {
    return {{QStringLiteral("product_id"), QString::number(product)},
            {QStringLiteral("quantity"), qty},
            {QStringLiteral("qty_display"), qty},
            {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
            {QStringLiteral("price"), price},
            {QStringLiteral("gst_rate"), gst}};
}

// A business of its own: owner token, a vendor and a product.
struct Shop {
    // Sent with the requests made for this shop; the server decides from it whose bills, stock and
    // balances a call sees.
    QString token;
    // Stays 0 when the vendor could not be created, because the id is read from the reply through
    // obj.
    qint64 vendorId = 0;
    qint64 productId = 0;
};

}  // namespace

// One server and one database state serve the whole run, and the slots run in the order they are
// declared. Tests that expect absolute figures, such as a stock of 5 or the number PB-0001, open a
// shop of their own with newShop. Those that use the common m_shop look at the one bill they made
// or compare before with after, because earlier tests have already left bills in it.
class PurchaseTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once, ahead of the tests and their data functions. The refusal rows read
    // m_shop's product and vendor ids while the table is being built, so the shop has to exist by
    // then.
    void initTestCase() { m_shop = newShop(QStringLiteral("main")); }

    // Expected figures worked by hand: the bill form's rules, not the code.
    void billTotalsToThePaisa_data() {
        // Items are parted by semicolons: "2*250@12;1*99.5@5" is two of 250 at 12 % and one of
        // 99.5 at 5 %.
        QTest::addColumn<QString>("lines");  // qty*price@gst;…
        QTest::addColumn<bool>("inter");
        QTest::addColumn<bool>("roundOff");
        QTest::addColumn<QString>("tdsSection");
        QTest::addColumn<QString>("tdsRate");
        // Eight figures in this order, which must stay the order of the keys array in the test;
        // the two are matched by position alone.
        QTest::addColumn<QList<double>>("expected");  // subtotal cgst sgst igst round total tds due
        // 3 × 33.33 = 99.99, and 9 % of that is 8.9991, so CGST and SGST are 9.00 each. The sum
        // 117.99 rounds to 118 with 0.01 added. TDS is 0.1 % of the subtotal, 0.09999 or 0.10;
        // taken on the total it would be 0.12, so this row tells the two bases apart.
        QTest::newRow("worked example, 194Q")
            << "3*33.33@18" << false << true << "194Q"
            << "0.1" << QList<double>{99.99, 9.00, 9.00, 0, 0.01, 118.00, 0.10, 117.90};
        // TDS of 1 % on the subtotal of 1000 is 10, not the 11.80 it would be on the total with
        // GST. It lowers the due to 1170 and leaves the total at 1180.
        QTest::newRow("contractor 194C")
            << "10*100@18" << false << false << "194C"
            << "1.0" << QList<double>{1000, 90, 90, 0, 0, 1180, 10, 1170};
        // IGST is 60 + 4.975 = 64.975, which rounds up to 64.98, and the CGST and SGST columns
        // must be 0. The rate of 5 is not sent, since the test leaves out both TDS fields when the
        // section is empty.
        QTest::newRow("inter-state, no TDS")
            << "2*250@12;1*99.5@5" << true << false << ""
            << "5" << QList<double>{599.5, 0, 0, 64.98, 0, 664.48, 0, 664.48};
        // The adjustment carries a sign: 100.49 goes down to 100, so round_off is -0.49 and
        // subtotal, taxes and round_off still add up to the total.
        QTest::newRow("round-off down") << "1*100.49@0" << false << true << ""
                                        << "" << QList<double>{100.49, 0, 0, 0, -0.49, 100, 0, 100};
        // Exactly half a rupee goes up, 100.50 to 101. Rounding halves to the even number would
        // give 100 and fail here.
        QTest::newRow("round-off up by half")
            << "1*100.50@0" << false << true << ""
            << "" << QList<double>{100.5, 0, 0, 0, 0.5, 101, 0, 101};
        // Each half is 1.00 at 2.5 %, 0.025 to the paisa: CGST = SGST = 0.03.
        QTest::newRow("1.00 at 5 %") << "1*1@5" << false << false << ""
                                     << "" << QList<double>{1, 0.03, 0.03, 0, 0, 1.06, 0, 1.06};
        // Half the tax of one line is 2.5 % of 0.10, or 0.0025. Rounded line by line that would be
        // 0.00 three times; summed first it is 0.0075, which becomes 0.01. The row holds the rule
        // that tax is added up over the lines before it is rounded.
        QTest::newRow("half paise over three lines")
            << "1*0.1@5;1*0.1@5;1*0.1@5" << false << false << ""
            << "" << QList<double>{0.3, 0.01, 0.01, 0, 0, 0.32, 0, 0.32};
        // A section may be named with a rate of 0: both fields are sent, nothing is withheld and
        // the due equals the total.
        QTest::newRow("section with a rate of 0")
            << "1*1000@18" << false << false << "194J"
            << "0" << QList<double>{1000, 90, 90, 0, 0, 1180, 0, 1180};
    }
    // Builds a bill from the row's text, posts it, then reads it back through invoice_detail and
    // compares the eight figures there, so what is tested is the bill as later requests see it and
    // not just the reply to the create.
    void billTotalsToThePaisa() {
        QFETCH(QString, lines);
        QFETCH(bool, inter);
        QFETCH(bool, roundOff);
        QFETCH(QString, tdsSection);
        QFETCH(QString, tdsRate);
        QFETCH(QList<double>, expected);
        QJsonArray items;
        for (const QString& part : lines.split(u';')) {
            // For "3*33.33@18" the part before the star is the quantity 3. The text after the star
            // is cut at the at sign, giving the price 33.33, and what follows the at sign is the
            // rate 18.
            const QString qty = part.section(u'*', 0, 0);
            const QString price = part.section(u'*', 1).section(u'@', 0, 0);
            const QString gst = part.section(u'@', 1);
            items.append(line(m_shop.productId, qty, price, gst));
        }
        QJsonObject body = billBody(m_shop, items);
        // Flags travel as the texts "1" and "0", and insert replaces the value billBody had put
        // under the same key.
        body.insert(QStringLiteral("is_inter_state"), inter ? "1" : "0");
        body.insert(QStringLiteral("round_off"), roundOff ? "1" : "0");
        // An empty section means the body holds neither TDS key, which is the case of a bill
        // without TDS; a section with rate 0 still sends both.
        if (!tdsSection.isEmpty()) {
            body.insert(QStringLiteral("tds_section"), tdsSection);
            body.insert(QStringLiteral("tds_rate"), tdsRate.toDouble());
        }
        const HttpResult created = m_server.post(kCreate, body, m_shop.token);
        QCOMPARE(created.status, 200);
        // Comparing with a QJsonValue asks for the JSON boolean true; a 1 or the text "true" would
        // not be equal.
        QCOMPARE(created.json.value(QStringLiteral("success")), QJsonValue(true));
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        const QJsonObject bill = detail(m_shop, id).value(QStringLiteral("invoice")).toObject();
        // Same order as the figures in the expected column; index i in one belongs to index i in
        // the other.
        const char* keys[] = {"subtotal",  "cgst",  "sgst",       "igst",
                              "round_off", "total", "tds_amount", "due_amount"};
        // qFuzzyCompare works with a relative tolerance, which shrinks to nothing around 0, and
        // several expected figures are 0. Adding 1 to both sides gives it a usable scale while a
        // difference of one paisa still fails. The message names the key, since a bare failure
        // would not tell which of the eight figures was off.
        for (int i = 0; i < 8; ++i)
            QVERIFY2(qFuzzyCompare(1 + num(bill, keys[i]), 1 + expected[i]),
                     qPrintable(QStringLiteral("%1: %2, expected %3")
                                    .arg(QLatin1String(keys[i]))
                                    .arg(num(bill, keys[i]))
                                    .arg(expected[i])));
        // billBody buys on credit, so a new bill has no payment yet, whatever TDS was taken off
        // its due.
        QCOMPARE(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("UNPAID"));
        // Text keys reach the documents as strings.
        for (const char* key : {"invoice_number", "vendor_invoice", "party_name", "party_gstin",
                                "date", "due_date", "tds_section", "is_inter_state"})
            QVERIFY2(bill.value(QLatin1String(key)).isString(), key);
    }

    // Makes three bills, deletes the newest and makes another. Deleting the last one is the
    // telling case: a number taken from the count of bills or from the highest one left would give
    // PB-0003 a second time.
    void billsAreNumberedWithoutReuse() {
        const Shop shop = newShop(QStringLiteral("numbers"));
        QStringList numbers;
        qint64 lastId = 0;
        for (int i = 0; i < 3; ++i) {
            const HttpResult r = m_server.post(
                kCreate, billBody(shop, {line(shop.productId, "1", "10", "0")}), shop.token);
            QCOMPARE(r.status, 200);
            numbers << obj(r, "invoice").value(QStringLiteral("invoice_number")).toString();
            lastId = obj(r, "invoice").value(QStringLiteral("id")).toInteger();
        }
        // A new shop starts its own series at 0001, although other shops on the same server
        // already have bills.
        QCOMPARE(numbers, (QStringList{"PB-0001", "PB-0002", "PB-0003"}));
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(lastId),
                         {}, shop.token)
                .status,
            200);
        const HttpResult next = m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "1", "10", "0")}), shop.token);
        QCOMPARE(obj(next, "invoice").value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("PB-0004"));
        // Orders count in a series of their own, so the first order is PO-0001 even though four
        // bills were numbered before it.
        const HttpResult order =
            m_server.post(kCreateOrder, orderBody(shop, "5", "10"), shop.token);
        QCOMPARE(order.status, 200);
        QCOMPARE(obj(order, "order").value(QStringLiteral("order_number")).toString(),
                 QStringLiteral("PO-0001"));
    }

    // Follows one shop through credit purchase, two payments, deletes and a cash purchase. The
    // figures are running values, so a step added or moved changes the expectations after it. A
    // positive vendor balance is money owed to the vendor.
    void billMovesStockAndVendorBalanceAndPaymentsSettleIt() {
        const Shop shop = newShop(QStringLiteral("effects"));
        const HttpResult created = m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "5", "200", "18")}), shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // The product opens with a stock of 0, so the 5 comes from this bill alone. The balance is
        // 5 × 200 = 1000 plus 18 %, 1180.
        QCOMPARE(stock(shop), 5.0);
        QCOMPARE(vendorBalance(shop), 1180.0);

        // Form A: numbers and a date.
        QCOMPARE(m_server
                     .post(kPay,
                           {{QStringLiteral("invoice_id"), id},
                            {QStringLiteral("amount"), 180.0},
                            {QStringLiteral("mode"), QStringLiteral("UPI")},
                            {QStringLiteral("payment_date"), QStringLiteral("2026-04-02")}},
                           shop.token)
                     .status,
                 200);
        // 1180 - 180 = 1000; the bill's own due_amount has to show the same figure as the vendor's
        // balance, since this is the vendor's single bill.
        QCOMPARE(vendorBalance(shop), 1000.0);
        QJsonObject bill = detail(shop, id).value(QStringLiteral("invoice")).toObject();
        QCOMPARE(bill.value(QStringLiteral("payment_status")).toString(),
                 QStringLiteral("PARTIAL"));
        QCOMPARE(num(bill, "due_amount"), 1000.0);
        // The reply has to give a reason why a part-paid bill cannot be edited. The wording is
        // left free; it must just not be empty.
        QVERIFY(!bill.value(QStringLiteral("edit_blocked_reason")).toString().isEmpty());

        // Form B: texts, no date.
        QCOMPARE(m_server
                     .post(kPay,
                           {{QStringLiteral("invoice_id"), QString::number(id)},
                            {QStringLiteral("amount"), QStringLiteral(" 1000.00 ")},
                            {QStringLiteral("mode"), QStringLiteral("Cash")}},
                           shop.token)
                     .status,
                 200);
        // The amount was sent as text with spaces around it, so reaching PAID also shows that it
        // was trimmed and read as 1000.
        bill = detail(shop, id).value(QStringLiteral("invoice")).toObject();
        QCOMPARE(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
        QCOMPARE(vendorBalance(shop), 0.0);

        // A paid bill stays: deleting it is refused and changes nothing.
        const HttpResult del = m_server.request(
            "DELETE", QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(id), {},
            shop.token);
        // 409 says the request was well formed but conflicts with the bill's state, unlike the 422
        // used for bad input. The stock is read again to show that the refusal took nothing back.
        QCOMPARE(del.status, 409);
        QCOMPARE(stock(shop), 5.0);

        // An unpaid bill deleted: its stock and due go back.
        const HttpResult second = m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "2", "50", "0")}), shop.token);
        // 5 + 2 = 7, and 2 × 50 without GST puts 100 on a balance that was at 0.
        QCOMPARE(stock(shop), 7.0);
        QCOMPARE(vendorBalance(shop), 100.0);
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/purchase.php?action=delete_invoice&id=%1")
                             .arg(obj(second, "invoice").value(QStringLiteral("id")).toInteger()),
                         {}, shop.token)
                .status,
            200);
        // Back to the values from before the second bill; the first bill's 5 pieces must not be
        // touched.
        QCOMPARE(stock(shop), 5.0);
        QCOMPARE(vendorBalance(shop), 0.0);

        // Not on credit: paid in full at once, so nothing is owed.
        QJsonObject cash = billBody(shop, {line(shop.productId, "1", "100", "0")});
        // Replaces the Credit that billBody sets; the payment mode is the one thing that makes
        // this bill settled from the start.
        cash.insert(QStringLiteral("payment_mode"), QStringLiteral("Cash"));
        const HttpResult paid = m_server.post(kCreate, cash, shop.token);
        QCOMPARE(obj(paid, "invoice").value(QStringLiteral("payment_status")).toString(),
                 QStringLiteral("PAID"));
        // The cash bill leaves the balance at 0 but still brings goods in, so the stock goes from
        // 5 to 6.
        QCOMPARE(vendorBalance(shop), 0.0);
        QCOMPARE(stock(shop), 6.0);
    }

    // Edits a bill of three pieces into one of a single piece and checks that the old effects are
    // undone before the new ones count, while number and serials survive the edit.
    void updateReplacesStockAndDue() {
        const Shop shop = newShop(QStringLiteral("update"));
        // One serial a unit, of a product that tracks them.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=update"),
                           {{QStringLiteral("id"), shop.productId},
                            {QStringLiteral("track_serial"), QStringLiteral("1")}},
                           shop.token)
                     .status,
                 200);
        // Three pieces with three serials, separated once by a comma and once by a line break. The
        // mixed separators matter at the end, where the text must come back exactly as it was
        // sent.
        QJsonObject serialLine = line(shop.productId, "3", "100", "0");
        serialLine.insert(QStringLiteral("serial_nos"), QStringLiteral("SN1, SN2\nSN3"));
        const HttpResult created = m_server.post(kCreate, billBody(shop, {serialLine}), shop.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // The update takes a complete bill plus its id, so the fields of a normal create body are
        // copied in beside the id.
        QJsonObject body{{QStringLiteral("id"), QString::number(id)}};
        const QJsonObject rest = billBody(shop, {line(shop.productId, "1", "300", "0")});
        for (auto it = rest.begin(); it != rest.end(); ++it) body.insert(it.key(), it.value());
        QCOMPARE(
            m_server.post(QStringLiteral("/purchase.php?action=update_invoice"), body, shop.token)
                .status,
            200);
        // Stock was 3 and is now 1: the old 3 were taken out and the new 1 put in. Adding without
        // taking out would give 4, and applying no change would leave 3.
        QCOMPARE(stock(shop), 1.0);
        // Both versions of the bill come to 300, so the balance must not move; adding the new due
        // on top of the old would show 600.
        QCOMPARE(vendorBalance(shop), 300.0);
        const QJsonObject bill = detail(shop, id).value(QStringLiteral("invoice")).toObject();
        QCOMPARE(num(bill, "total"), 300.0);
        QCOMPARE(bill.value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("PB-0001"));
        // The edit form sends no serial numbers: the stored ones stay.
        const QJsonObject item =
            detail(shop, id).value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(item.value(QStringLiteral("serial_nos")).toString(),
                 QStringLiteral("SN1, SN2\nSN3"));
    }

    // Each row names the path, the body and a piece of the message. The bill rows start from a
    // valid bill and change one aspect, so the message can be traced to that change.
    void badInputIsRefusedWithAMessage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        const qint64 p = m_shop.productId;
        const QJsonArray ok{line(p, "1", "10", "0")};
        // Copies the valid bill and overlays the given keys. insert replaces an existing key, so
        // {"vendor_id", ""} blanks the vendor, while tds_section and tds_rate, which billBody does
        // not set, are added.
        auto bill = [&](QJsonObject change) {
            QJsonObject b = billBody(m_shop, ok);
            for (auto it = change.begin(); it != change.end(); ++it) b.insert(it.key(), it.value());
            return b;
        };
        QTest::newRow("no vendor") << kCreate << bill({{"vendor_id", ""}}) << "select a vendor";
        QTest::newRow("unknown vendor")
            << kCreate << bill({{"vendor_id", "999999"}}) << "Vendor not found";
        QTest::newRow("no lines") << kCreate << bill({{"items", QJsonArray()}}) << "at least one";
        // A product id of 0 is a bill line without a product and is refused here, although the
        // same 0 is accepted on an order line that has a description.
        QTest::newRow("line without product")
            << kCreate << bill({{"items", QJsonArray{line(0, "1", "10", "0")}}})
            << "select products";
        // A number followed by a letter must be refused as a whole, not read as 2.
        QTest::newRow("quantity not a number")
            << kCreate << bill({{"items", QJsonArray{line(p, "2x", "10", "0")}}})
            << "Quantity must be a number";
        QTest::newRow("negative price")
            << kCreate << bill({{"items", QJsonArray{line(p, "1", "-10", "0")}}})
            << "cannot be negative";
        QTest::newRow("bad date") << kCreate << bill({{"date", "31/12/2026"}}) << "Date must be";
        QTest::newRow("TDS rate above 100")
            << kCreate << bill({{"tds_section", "194C"}, {"tds_rate", 101}}) << "TDS rate";
        QTest::newRow("payment not a number")
            << kPay << QJsonObject{{"invoice_id", 1}, {"amount", "12abc"}} << "must be a number";
        // Zero is sent as a number here, while the row before sends text, so both shapes of the
        // amount are covered by refusals.
        QTest::newRow("payment of zero")
            << kPay << QJsonObject{{"invoice_id", 1}, {"amount", 0}} << "more than 0";
        // An advance of -5 would push the vendor's balance the wrong way, so it is refused with
        // the same wording as a payment of zero.
        QTest::newRow("negative advance")
            << QStringLiteral("/purchase.php?action=record_vendor_advance")
            << QJsonObject{{"vendor_id", m_shop.vendorId}, {"amount", -5}} << "more than 0";
    }
    // Runs once for each row: the refusal must have status 422, success false and the expected
    // piece of text, and must leave no bill behind.
    void badInputIsRefusedWithAMessage() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        // Taken before the post because m_shop already holds bills from earlier tests; just the
        // difference means something.
        const int billsBefore = billCount(m_shop);
        const HttpResult r = m_server.post(path, body, m_shop.token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        // A fragment is looked for without regard to case, so the rest of the sentence may be
        // reworded. On failure the full message is printed instead of a bare false.
        QVERIFY2(r.json.value(QStringLiteral("message"))
                     .toString()
                     .contains(message, Qt::CaseInsensitive),
                 qPrintable(r.json.value(QStringLiteral("message")).toString()));
        QCOMPARE(billCount(m_shop), billsBefore);
    }

    // Tests the limit at its edge, one paisa above a due of 100.
    void paymentAboveTheDueIsRefused() {
        const Shop shop = newShop(QStringLiteral("overpay"));
        const HttpResult created = m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "1", "100", "0")}), shop.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        const HttpResult r = m_server.post(
            kPay, {{QStringLiteral("invoice_id"), id}, {QStringLiteral("amount"), 100.01}},
            shop.token);
        QCOMPARE(r.status, 422);
        // The message has to name the due with two decimals. The amount sent was 100.01, so
        // "100.00" cannot be an echo of the request.
        QVERIFY(
            r.json.value(QStringLiteral("message")).toString().contains(QStringLiteral("100.00")));
        // The whole due still stands, so the refused payment was not booked in part either.
        QCOMPARE(vendorBalance(shop), 100.0);
    }

    // Walks one order from advance to return: 10 ordered, 4 and then 6 received, 3 sent back. The
    // expected stock runs 0, 4, 10, 7, and later checks build on earlier steps.
    void purchaseOrderReceiptMakesBillsMovesStockAndUsesTheAdvance() {
        const Shop shop = newShop(QStringLiteral("orders"));
        const HttpResult advance =
            m_server.post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
                          {{QStringLiteral("vendor_id"), shop.vendorId},
                           {QStringLiteral("amount"), 2500.5},
                           {QStringLiteral("mode"), QStringLiteral("Cash")},
                           {QStringLiteral("date"), QStringLiteral("2026-04-01")},
                           {QStringLiteral("notes"), QString()}},
                          shop.token);
        QCOMPARE(advance.status, 200);
        QCOMPARE(num(advance.json, "available_advance"), 2500.5);
        // Money paid before any bill makes the balance negative: the vendor owes this shop goods
        // or money worth 2500.50.
        QCOMPARE(vendorBalance(shop), -2500.5);

        const HttpResult created =
            m_server.post(kCreateOrder, orderBody(shop, "10", "100"), shop.token);
        QCOMPARE(created.status, 200);
        const qint64 orderId = obj(created, "order").value(QStringLiteral("id")).toInteger();
        QJsonObject order = orderDetail(shop, orderId);
        // 10 × 100 plus the 18 % that orderBody fixes gives 1180.
        QCOMPARE(num(order.value(QStringLiteral("order")).toObject(), "total"), 1180.0);
        QCOMPARE(stock(shop), 0.0);  // an order moves no stock
        // Receipts and returns name the order's line by its own id, not by the product, and that
        // id is taken from the order's detail.
        const qint64 lineId = order.value(QStringLiteral("items"))
                                  .toArray()
                                  .first()
                                  .toObject()
                                  .value("id")
                                  .toInteger();

        // More than ordered is refused and changes nothing.
        HttpResult r = m_server.post(kReceive, receiveBody(orderId, lineId, 11, 0), shop.token);
        // 11 against 10 ordered is one too many. The same order is used again below, which works
        // because the refusal left nothing received.
        QCOMPARE(r.status, 422);
        QCOMPARE(stock(shop), 0.0);

        // 4 received, 100 paid: bill of 472, 100 paid, 372 from the advance.
        r = m_server.post(kReceive, receiveBody(orderId, lineId, 4, 100), shop.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        // 4 × 100 × 1.18 = 472. The 100 in cash counts first and the advance covers the remaining
        // 372, which is why the bill is PAID although just 100 changed hands.
        QCOMPARE(num(r.json, "advance_applied"), 372.0);
        const QJsonObject bill = obj(r, "invoice");
        QCOMPARE(num(bill, "total"), 472.0);
        QCOMPARE(bill.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
        QCOMPARE(stock(shop), 4.0);
        // Advance 2500.50 − cash 100 ... balance: −2500.50 + 472 − 100 = −2128.50
        QCOMPARE(vendorBalance(shop), -2128.5);

        order = orderDetail(shop, orderId);
        QJsonObject head = order.value(QStringLiteral("order")).toObject();
        QCOMPARE(head.value(QStringLiteral("status")).toString(), QStringLiteral("PARTIAL"));
        // 2500.50 - 372 = 2128.50. The cash of 100 went straight to the bill, so it does not
        // reduce the advance.
        QCOMPARE(num(head, "available_advance"), 2128.5);
        QJsonObject item = order.value(QStringLiteral("items")).toArray().first().toObject();
        // Received and pending must add up to the 10 ordered, and the one receipt so far made one
        // linked bill.
        QCOMPARE(num(item, "received_quantity"), 4.0);
        QCOMPARE(num(item, "pending_quantity"), 6.0);
        QCOMPARE(order.value(QStringLiteral("linked_invoices")).toArray().size(), 1);

        // Received goods lock the order.
        QJsonObject update = orderBody(shop, "12", "100");
        update.insert(QStringLiteral("id"), orderId);
        QCOMPARE(m_server
                     .post(QStringLiteral("/purchase.php?action=update_purchase_order"), update,
                           shop.token)
                     .status,
                 409);

        // Exactly the pending 6, the largest receipt the order still allows; it turns the status
        // from PARTIAL to RECEIVED.
        r = m_server.post(kReceive, receiveBody(orderId, lineId, 6, 0), shop.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(stock(shop), 10.0);
        head = orderDetail(shop, orderId).value(QStringLiteral("order")).toObject();
        QCOMPARE(head.value(QStringLiteral("status")).toString(), QStringLiteral("RECEIVED"));

        // Returning 3: stock out, a debit note of 3 × 100 × 1.18.
        r = m_server.post(QStringLiteral("/purchase.php?action=create_purchase_return"),
                          {{QStringLiteral("order_id"), orderId},
                           {QStringLiteral("date"), QStringLiteral("2026-04-05")},
                           {QStringLiteral("reason"), QStringLiteral("Damaged")},
                           {QStringLiteral("items"),
                            QJsonArray{QJsonObject{{QStringLiteral("order_item_id"), lineId},
                                                   {QStringLiteral("quantity"), 3}}}}},
                          shop.token);
        QCOMPARE(r.status, 200);
        // Debit notes have their own number series, next to PB for bills and PO for orders.
        QCOMPARE(r.json.value(QStringLiteral("debit_number")).toString(),
                 QStringLiteral("DN-0001"));
        QCOMPARE(stock(shop), 7.0);
        const HttpResult notes = m_server.get(
            QStringLiteral("/purchase.php?action=debit_notes&page=1&limit=50"), shop.token);
        QCOMPARE(num(rows(notes).first().toObject(), "amount"), 354.0);
        // Net received is 10 - 3 = 7. The return is subtracted in this figure alone;
        // received_quantity stays at 10, as the list below shows.
        item =
            orderDetail(shop, orderId).value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(num(item, "net_received_quantity"), 7.0);

        // The filter is sent in lower case while the status reads RECEIVED, so the match must
        // ignore case. The return has not changed that status.
        const HttpResult list = m_server.get(
            QStringLiteral("/purchase.php?action=purchase_orders&page=1&limit=50&status=received"),
            shop.token);
        QCOMPARE(rows(list).size(), 1);
        QCOMPARE(num(rows(list).first().toObject(), "received_quantity"), 10.0);
    }

    // Checks the reports by vendor and by product against bills that are added, edited to another
    // month, part paid and deleted, then adds and searches expenses. The figures show whether a
    // report follows changes made to a bill after it was entered.
    void reportsAndExpensesCoverThePeriod() {
        const Shop shop = newShop(QStringLiteral("reports"));
        QJsonObject early = billBody(shop, {line(shop.productId, "2", "100", "18")});
        // One day before the period starts. If it slipped in, April's total would be 236 higher.
        // The other two bills are dated 1 April, so the first day itself has to count.
        early.insert(QStringLiteral("date"), QStringLiteral("2026-03-31"));
        m_server.post(kCreate, early, shop.token);
        const auto billId = [](const HttpResult& r) {
            return obj(r, "invoice").value(QStringLiteral("id")).toInteger();
        };
        const qint64 big = billId(m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "3", "100", "18")}), shop.token));
        const qint64 small = billId(m_server.post(
            kCreate, billBody(shop, {line(shop.productId, "1", "50", "0")}), shop.token));
        // April's reports: bills, their lines and their due, as the bills stand.
        const auto april = [&](const char* by) {
            const HttpResult r =
                m_server.get(QStringLiteral("/purchase.php?action=purchase_report_by_%1"
                                            "&from=2026-04-01&to=2026-04-30")
                                 .arg(QLatin1String(by)),
                             shop.token);
            return rows(r);
        };
        QCOMPARE(april("vendor").size(), 1);
        QJsonObject v = april("vendor").first().toObject();
        QCOMPARE(v.value(QStringLiteral("bill_count")).toInteger(), 2);
        // 3 × 100 × 1.18 = 354 and 50 without GST make 404, all of it still due.
        QCOMPARE(num(v, "total_amount"), 404.0);
        QCOMPARE(num(v, "due_amount"), 404.0);
        QJsonObject p = april("product").first().toObject();
        QCOMPARE(num(p, "quantity"), 4.0);
        // 18 % of 300 is 54; the small bill carries no GST and adds nothing.
        QCOMPARE(num(p, "gst_amount"), 54.0);
        QCOMPARE(num(p, "total_amount"), 404.0);

        // The small bill edited into May with two lines, the big one part
        // paid: April keeps the big bill, less what was paid, and May shows
        // the small one's new lines; deleted, May is empty again.
        QJsonObject edit = billBody(
            shop, {line(shop.productId, "2", "50", "0"), line(shop.productId, "1", "10", "0")});
        edit.insert(QStringLiteral("id"), QString::number(small));
        edit.insert(QStringLiteral("date"), QStringLiteral("2026-05-02"));
        QCOMPARE(
            m_server.post(QStringLiteral("/purchase.php?action=update_invoice"), edit, shop.token)
                .status,
            200);
        QCOMPARE(m_server
                     .post(kPay,
                           {{QStringLiteral("invoice_id"), QString::number(big)},
                            {QStringLiteral("amount"), QStringLiteral("100")},
                            {QStringLiteral("mode"), QStringLiteral("Cash")},
                            {QStringLiteral("payment_date"), QStringLiteral("2026-04-02")}},
                           shop.token)
                     .status,
                 200);
        // The small bill has left April, so one bill of 354 remains, with 100 paid and 254 due.
        // The report's total is not lowered by the payment.
        v = april("vendor").first().toObject();
        QCOMPARE(v.value(QStringLiteral("bill_count")).toInteger(), 1);
        QCOMPARE(num(v, "total_amount"), 354.0);
        QCOMPARE(num(v, "paid_amount"), 100.0);
        QCOMPARE(num(v, "due_amount"), 254.0);
        QCOMPARE(april("product").size(), 1);
        QCOMPARE(num(april("product").first().toObject(), "quantity"), 3.0);
        const QString may = QStringLiteral("&from=2026-05-01&to=2026-05-31");
        const auto mayProducts = [&] {
            return rows(m_server.get(
                QStringLiteral("/purchase.php?action=purchase_report_by_product") + may,
                shop.token));
        };
        QCOMPARE(mayProducts().size(), 1);
        p = mayProducts().first().toObject();
        QCOMPARE(num(p, "quantity"), 3.0);
        QCOMPARE(num(p, "total_amount"), 110.0);
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(small), {},
                         shop.token)
                .status,
            200);
        // The deleted bill must leave no row with zeros behind, neither by product nor by vendor.
        QCOMPARE(mayProducts().size(), 0);
        QCOMPARE(rows(m_server.get(
                          QStringLiteral("/purchase.php?action=purchase_report_by_vendor") + may,
                          shop.token))
                     .size(),
                 0);
        // Without from and to the report is refused with 422 rather than run over an assumed
        // period.
        QCOMPARE(
            m_server
                .get(QStringLiteral("/purchase.php?action=purchase_report_by_vendor"), shop.token)
                .status,
            422);

        const QString addExpense = QStringLiteral("/purchase.php?action=add_expense");
        QCOMPARE(m_server
                     .post(addExpense,
                           {{QStringLiteral("amount"), QStringLiteral("1500.50")},
                            {QStringLiteral("category"), QStringLiteral("Rent")},
                            {QStringLiteral("description"), QStringLiteral("April")},
                            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                            {QStringLiteral("date"), QStringLiteral("2026-04-01")}},
                           shop.token)
                     .status,
                 200);
        QCOMPARE(
            m_server
                .post(addExpense, {{QStringLiteral("amount"), QStringLiteral("abc")}}, shop.token)
                .status,
            422);
        // The expense was entered under "Rent" and is searched as "rent", so the search covers the
        // category and ignores case.
        const HttpResult expenses = m_server.get(
            QStringLiteral("/purchase.php?action=expenses&page=1&limit=50&query=rent"), shop.token);
        QCOMPARE(rows(expenses).size(), 1);
        QCOMPARE(num(rows(expenses).first().toObject(), "amount"), 1500.5);
    }

    // An order may hold a line without a product, such as freight. It is received and billed like
    // the others but has no stock to move.
    void freeTextOrderLinesAreBilledWithoutMovingStock() {
        const Shop shop = newShop(QStringLiteral("freetext"));
        QJsonObject body = orderBody(shop, "2", "100");
        QJsonArray items = body.value(QStringLiteral("items")).toArray();
        // Product "0" together with a description marks the free-text line. Its GST rate is 0,
        // unlike the 18 of the first line, so the two taxes can be told apart in the total.
        items.append(QJsonObject{{QStringLiteral("product_id"), QStringLiteral("0")},
                                 {QStringLiteral("description"), QStringLiteral("Freight")},
                                 {QStringLiteral("quantity"), QStringLiteral("1")},
                                 {QStringLiteral("price"), QStringLiteral("50")},
                                 {QStringLiteral("gst_rate"), QStringLiteral("0")}});
        body.insert(QStringLiteral("items"), items);
        const HttpResult created = m_server.post(kCreateOrder, body, shop.token);
        QCOMPARE(created.status, 200);
        const qint64 orderId = obj(created, "order").value(QStringLiteral("id")).toInteger();
        // The lines are read by position: the product comes first and the freight second, in the
        // order they were sent.
        const QJsonArray lines =
            orderDetail(shop, orderId).value(QStringLiteral("items")).toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].toObject().value(QStringLiteral("product_name")).toString(),
                 QStringLiteral("Freight"));
        // receiveBody describes a single line paid in cash. The mode and the items are replaced
        // below so that both lines are received on credit and the whole bill stays owed.
        QJsonObject receive =
            receiveBody(orderId, lines[0].toObject().value("id").toInteger(), 2, 0);
        receive.insert(QStringLiteral("payment_mode"), QStringLiteral("Credit"));
        receive.insert(
            QStringLiteral("items"),
            QJsonArray{
                QJsonObject{{QStringLiteral("order_item_id"), lines[0].toObject().value("id")},
                            {QStringLiteral("quantity"), 2}},
                QJsonObject{{QStringLiteral("order_item_id"), lines[1].toObject().value("id")},
                            {QStringLiteral("quantity"), 1}}});
        const HttpResult r = m_server.post(kReceive, receive, shop.token);
        QCOMPARE(r.status, 200);
        // 2 × 100 × 1.18 = 236 plus 50 for freight gives 286. Stock rises by 2 and not by 3, since
        // the freight's quantity of 1 is no piece of the product.
        QCOMPARE(num(obj(r, "invoice"), "total"), 286.0);
        QCOMPARE(stock(shop), 2.0);
        QCOMPARE(vendorBalance(shop), 286.0);

        // A free-text line needs its description.
        items[1] = QJsonObject{{QStringLiteral("product_id"), QStringLiteral("0")},
                               {QStringLiteral("quantity"), QStringLiteral("1")},
                               {QStringLiteral("price"), QStringLiteral("50")}};
        body.insert(QStringLiteral("items"), items);
        QCOMPARE(m_server.post(kCreateOrder, body, shop.token).status, 422);
    }

    // The message repeats the id that was asked for, and the exact text is compared, so a change
    // in its wording has to be made here too.
    void unknownOrderIsNotFound() {
        const HttpResult r = m_server.get(
            QStringLiteral("/purchase.php?action=purchase_order_detail&id=424242"), m_shop.token);
        QCOMPARE(r.status, 404);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Purchase order not found (id=424242)"));
    }

    // One bill on credit and one paid in cash for the same vendor; with open_only just the credit
    // bill of 100 may be listed, since the other has no due.
    void openBillsOfAVendor() {
        const Shop shop = newShop(QStringLiteral("open"));
        m_server.post(kCreate, billBody(shop, {line(shop.productId, "1", "100", "0")}), shop.token);
        QJsonObject cash = billBody(shop, {line(shop.productId, "1", "50", "0")});
        cash.insert(QStringLiteral("payment_mode"), QStringLiteral("Cash"));
        m_server.post(kCreate, cash, shop.token);
        const HttpResult open = m_server.get(
            QStringLiteral(
                "/purchase.php?action=invoices&vendor_id=%1&open_only=1&page=1&limit=200")
                .arg(shop.vendorId),
            shop.token);
        QCOMPARE(rows(open).size(), 1);
        QCOMPARE(num(rows(open).first().toObject(), "due_amount"), 100.0);
    }

    // Makes a bill in m_shop and tries to list, open and pay it with another business's token.
    // Foreign ids are answered with 404, just as if they did not exist.
    void anotherBusinessSeesNoneOfIt() {
        const Shop other = newShop(QStringLiteral("other"));
        const HttpResult created = m_server.post(
            kCreate, billBody(m_shop, {line(m_shop.productId, "1", "10", "0")}), m_shop.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // The other shop has made no bill yet, so a single row here could just be a foreign one.
        QCOMPARE(rows(m_server.get(QStringLiteral("/purchase.php?action=invoices&page=1&limit=50"),
                                   other.token))
                     .size(),
                 0);
        QCOMPARE(m_server
                     .get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id),
                          other.token)
                     .status,
                 404);
        QCOMPARE(
            m_server.post(kPay, {{QStringLiteral("invoice_id"), id}, {"amount", 1}}, other.token)
                .status,
            404);
        // Its vendor cannot be billed from here.
        QCOMPARE(m_server
                     .post(kCreate, billBody(m_shop, {line(other.productId, "1", "10", "0")}),
                           other.token)
                     .status,
                 422);
    }

    // The bill list's and the expenses' totals (kept running) follow adds and
    // deletes, one business at a time; a narrowed list counts its own rows.
    void listTotalsFollowAddsAndDeletes() {
        const Shop shop = newShop(QStringLiteral("counts"));
        const Shop other = newShop(QStringLiteral("countsother"));
        QList<qint64> bills;
        // Prices differ so that the bills can be told apart later: the 10 is deleted, the 30 is
        // paid and the 20 stays open.
        for (const char* price : {"10", "20", "30"})
            bills << obj(m_server.post(kCreate,
                                       billBody(shop, {line(shop.productId, "1", price, "0")}),
                                       shop.token),
                         "invoice")
                         .value(QStringLiteral("id"))
                         .toInteger();
        m_server.post(kCreate, billBody(other, {line(other.productId, "1", "5", "0")}),
                      other.token);
        // Two identical expenses have to count as two; they must not be merged or taken for a
        // repeat.
        for (int i = 0; i < 2; ++i)
            m_server.post(QStringLiteral("/purchase.php?action=add_expense"),
                          {{"amount", "100"},
                           {"category", "Rent"},
                           {"payment_mode", "Cash"},
                           {"date", "2026-04-01"}},
                          shop.token);
        // Returns the total the server reports beside the number of rows it sent. The fallback of
        // -1 keeps a missing total from passing as 0.
        const auto total = [&](const QString& query, const QString& token) {
            const HttpResult r =
                m_server.get(QStringLiteral("/purchase.php?action=") + query, token);
            return std::make_pair(int(r.json.value(QStringLiteral("total")).toInteger(-1)),
                                  int(rows(r).size()));
        };
        // With a limit of 1 the page holds one row while the total still says 3, so the total
        // cannot be the size of the page.
        QCOMPARE(total("invoices&page=1&limit=1", shop.token), std::make_pair(3, 1));
        QCOMPARE(total("invoices&page=1&limit=10", other.token), std::make_pair(1, 1));
        QCOMPARE(total("expenses&page=1&limit=1", shop.token), std::make_pair(2, 1));
        QCOMPARE(total("expenses&page=1&limit=10", other.token), std::make_pair(0, 0));

        QCOMPARE(
            m_server
                .request(
                    "DELETE",
                    QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(bills.first()),
                    {}, shop.token)
                .status,
            200);
        QCOMPARE(total("invoices&page=1&limit=50", shop.token), std::make_pair(2, 2));
        // Pays the bill of 30 in full. With the 10 deleted, the bill of 20 is the one left open,
        // which gives the pair 1, 1 below.
        m_server.post(kPay, {{"invoice_id", bills.last()}, {"amount", "30"}, {"mode", "UPI"}},
                      shop.token);
        QCOMPARE(total(QStringLiteral("invoices&page=1&limit=50&open_only=1&vendor_id=%1")
                           .arg(shop.vendorId),
                       shop.token),
                 std::make_pair(1, 1));
        // "Re" is found in "Rent" of both expenses, and "xy" in neither; the totals must follow
        // the filter and not the full count.
        QCOMPARE(total("expenses&page=1&limit=50&query=Re", shop.token), std::make_pair(2, 2));
        QCOMPARE(total("expenses&page=1&limit=50&query=xy", shop.token), std::make_pair(0, 0));
    }

    // Registers a user in the staff role and expects 403 for both deletes. This shop has made no
    // bill or note, so the answer rests on the role and not on the state of a record.
    void staffMayNotDeleteBills() {
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Staff"), QStringLiteral("staff.purchase@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Staff Shop"), QStringLiteral("staff"));
        for (const char* action : {"delete_invoice", "delete_debit_note"}) {
            const HttpResult r = m_server.request(
                "DELETE", QStringLiteral("/purchase.php?action=%1&id=1").arg(action), {}, token);
            QCOMPARE(r.status, 403);
        }
    }

    // A bill with a payment on it keeps its stock and payments: the delete is
    // refused and the bill stays.
    void aPaidBillIsNotDeleted() {
        const HttpResult created = m_server.post(
            kCreate, billBody(m_shop, {line(m_shop.productId, "1", "100", "0")}), m_shop.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // 40 of 100 is paid, so this covers a part-paid bill; the fully paid one is covered by the
        // test of stock and balances.
        QCOMPARE(
            m_server
                .post(kPay, {{"invoice_id", id}, {"amount", "40"}, {"mode", "UPI"}}, m_shop.token)
                .status,
            200);
        const HttpResult refused = m_server.request(
            "DELETE", QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(id), {},
            m_shop.token);
        QCOMPARE(refused.status, 409);
        QVERIFY(!refused.json.value(QStringLiteral("message")).toString().isEmpty());
        // PARTIAL after the refusal shows that the bill still exists and that its payment still
        // counts.
        QCOMPARE(
            obj(m_server.get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id),
                             m_shop.token),
                "invoice")
                .value(QStringLiteral("payment_status"))
                .toString(),
            QStringLiteral("PARTIAL"));
    }

    // The bill and expense searches find a text anywhere, in any case, also
    // through the index (three characters and more); deleted bills and other
    // businesses' rows are never found.
    void searchesFindTextAnywhere() {
        const Shop shop = newShop(QStringLiteral("search"));
        const Shop other = newShop(QStringLiteral("searchother"));
        QList<qint64> ids;
        // Three awkward texts: one with a slash, one with quotes and a percent sign, and one of
        // two characters, which is too short for the index.
        for (const char* vendorInvoice : {"KAS/2041", "MH-\"77\"%", "ab"}) {
            QJsonObject body = billBody(shop, {line(shop.productId, "1", "10", "0")});
            body.insert(QStringLiteral("vendor_invoice"), QString::fromUtf8(vendorInvoice));
            ids << obj(m_server.post(kCreate, body, shop.token), "invoice")
                       .value(QStringLiteral("id"))
                       .toInteger();
        }
        m_server.post(kCreate, billBody(other, {line(other.productId, "1", "10", "0")}),
                      other.token);
        // Builds the URL with QUrlQuery because the searched texts hold spaces and quotes, which
        // have to be encoded to arrive intact. Returns the ids in the order they came, together
        // with the reported total, or -1 if there is none.
        const auto found = [&](const Shop& who, const QString& action, const QString& query) {
            QUrlQuery q;
            q.addQueryItem(QStringLiteral("action"), action);
            q.addQueryItem(QStringLiteral("query"), query);
            const HttpResult r = m_server.get(
                QStringLiteral("/purchase.php?") + q.toString(QUrl::FullyEncoded), who.token);
            QList<qint64> out;
            for (const QJsonValue& row : rows(r))
                out << row.toObject().value(QStringLiteral("id")).toInteger();
            return std::make_pair(out, int(r.json.value(QStringLiteral("total")).toInteger(-1)));
        };
        const QString invoices = QStringLiteral("invoices");
        QCOMPARE(found(shop, invoices, "kas/20").first, QList<qint64>{ids[0]});
        // The quotes and the percent sign are part of the searched text and must lead to exactly
        // this one bill.
        QCOMPARE(found(shop, invoices, "\"77\"%").first, QList<qint64>{ids[1]});
        QCOMPARE(found(shop, invoices, "ab").first, QList<qint64>{ids[2]});  // short: scanned
        // The vendor is called "Supplier search", so its three bills match by name. The other
        // shop's vendor, "Supplier searchother", contains the same words, so a search across
        // businesses would give 4.
        QCOMPARE(found(shop, invoices, "supplier search").second, 3);        // the vendor's name
        QCOMPARE(found(shop, invoices, "nothing like it").second, 0);
        QCOMPARE(found(other, invoices, "kas/20").second, 0);
        m_server.request("DELETE",
                         QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(ids[0]),
                         {}, shop.token);
        // The same bill was found a moment ago in lower case; after the delete the search must
        // have forgotten it too.
        QCOMPARE(found(shop, invoices, "KAS/2041").second, 0);

        for (const char* description : {"Shop electricity, April", "Diesel"})
            m_server.post(QStringLiteral("/purchase.php?action=add_expense"),
                          {{"amount", "100"},
                           {"category", "Utilities"},
                           {"description", QString::fromUtf8(description)},
                           {"date", "2026-04-05"}},
                          shop.token);
        // The first text is in one description, the second in the category of both expenses, so
        // the search has to look at both fields.
        QCOMPARE(found(shop, QStringLiteral("expenses"), "ELECTRIC").second, 1);
        QCOMPARE(found(shop, QStringLiteral("expenses"), "utilities").second, 2);
        QCOMPARE(found(other, QStringLiteral("expenses"), "utilities").second, 0);
    }

private:
    // Registers an owner, then adds a vendor and a product with the token from that registration,
    // so the order is fixed. The tag goes into the login address and the names; the tests here use
    // each tag once, which keeps the shops apart.
    Shop newShop(const QString& tag) {
        Shop shop;
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral(".p@example.in"),
                                               QStringLiteral("secret1"),
                                               tag + QStringLiteral(" Purchases"));
        const HttpResult vendor =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("vendor")},
                           {QStringLiteral("name"), QStringLiteral("Supplier ") + tag},
                           {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                          shop.token);
        shop.vendorId = obj(vendor, "vendor").value(QStringLiteral("id")).toInteger();
        // An opening stock of 0 lets the tests compare stock with the quantities bought, without
        // an offset.
        m_server.post(QStringLiteral("/inventory.php?action=add"),
                      {{QStringLiteral("name"), QStringLiteral("Bolt")},
                       {QStringLiteral("sale_price"), QStringLiteral("20")},
                       {QStringLiteral("purchase_price"), QStringLiteral("10")},
                       {QStringLiteral("opening_stock"), QStringLiteral("0")}},
                      shop.token);
        // The product's id is taken from the list. A new shop holds just this product, so the
        // first row is the right one.
        const HttpResult products = m_server.get(
            QStringLiteral("/inventory.php?action=products&page=1&limit=50"), shop.token);
        shop.productId = rows(products).first().toObject().value(QStringLiteral("id")).toInteger();
        return shop;
    }

    // A valid bill on credit within the state, without round-off and TDS, so that its total stays
    // due and tests need to change just the fields they are about. The date is the first day of
    // April, which the report test relies on.
    static QJsonObject billBody(const Shop& shop, const QJsonArray& items) {
        return {{QStringLiteral("vendor_id"), QString::number(shop.vendorId)},
                {QStringLiteral("date"), QStringLiteral("2026-04-01")},
                {QStringLiteral("due_date"), QString()},
                {QStringLiteral("vendor_invoice"), QStringLiteral("V-77")},
                {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
                {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
                {QStringLiteral("round_off"), QStringLiteral("0")},
                {QStringLiteral("notes"), QString()},
                {QStringLiteral("items"), items}};
    }

    // A one-line order with the rate fixed at 18 %, so quantity × price × 1.18 is the expected
    // total.
    static QJsonObject orderBody(const Shop& shop, const QString& qty, const QString& price) {
        return {
            {QStringLiteral("vendor_id"), QString::number(shop.vendorId)},
            {QStringLiteral("date"), QStringLiteral("2026-04-01")},
            {QStringLiteral("delivery_date"), QString()},
            {QStringLiteral("notes"), QString()},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(shop.productId)},
                                    {QStringLiteral("description"), QString()},
                                    {QStringLiteral("quantity"), qty},
                                    {QStringLiteral("price"), price},
                                    {QStringLiteral("gst_rate"), QStringLiteral("18")}}}}};
    }

    // A receipt for one line of the order, in cash. paid is what is handed over with the goods;
    // with 0 the cash mode alone settles nothing, as the credit case above changes the mode as
    // well.
    static QJsonObject receiveBody(qint64 orderId, qint64 lineId, double qty, double paid) {
        return {{QStringLiteral("order_id"), orderId},
                {QStringLiteral("date"), QStringLiteral("2026-04-03")},
                {QStringLiteral("vendor_invoice"), QStringLiteral("S-1")},
                {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                {QStringLiteral("payment_date"), QStringLiteral("2026-04-03")},
                {QStringLiteral("notes"), QString()},
                {QStringLiteral("amount_paid"), paid},
                {QStringLiteral("items"),
                 QJsonArray{QJsonObject{{QStringLiteral("order_item_id"), lineId},
                                        {QStringLiteral("quantity"), qty}}}}};
    }

    // Returns the whole reply, because the bill's head is under invoice while its lines are beside
    // it under items.
    QJsonObject detail(const Shop& shop, qint64 id) {
        return m_server
            .get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id), shop.token)
            .json;
    }

    QJsonObject orderDetail(const Shop& shop, qint64 id) {
        return m_server
            .get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(id),
                 shop.token)
            .json;
    }

    // Asks the server anew on each call, so it can be used before and after a change. A product
    // that is not on the first 50 rows gives -1, a stock no test here expects.
    double stock(const Shop& shop) {
        const HttpResult r = m_server.get(
            QStringLiteral("/inventory.php?action=products&page=1&limit=50"), shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == shop.productId)
                return num(row.toObject(), "stock");
        return -1;
    }

    // Negative values are real results here, as after an advance. The -1 for a vendor that is not
    // listed works as a marker because none of the expected balances is -1.
    double vendorBalance(const Shop& shop) {
        const HttpResult r = m_server.get(QStringLiteral("/parties.php?type=vendor"), shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == shop.vendorId)
                return num(row.toObject(), "balance");
        return -1;
    }

    // Reads the reported total rather than counting rows, since the list comes in pages and may
    // hold more bills than one reply shows.
    int billCount(const Shop& shop) {
        return int(m_server.get(QStringLiteral("/purchase.php?action=invoices"), shop.token)
                       .json.value(QStringLiteral("total"))
                       .toInteger(-1));
    }

    // Declared before m_shop and shared by all tests; newShop and the reading helpers go through
    // it, so what one test stores is still there for the next.
    TestServer m_server;
    Shop m_shop;
};

// Runs the class with a QCoreApplication and no display, which is enough for HTTP. The moc file
// included at the end is needed because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_GUILESS_MAIN(PurchaseTest)

}  // namespace test_purchase

#include "test_purchase.moc"
