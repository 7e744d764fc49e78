// Writes that name lines or documents of another document, through real
// HTTP: a goods receipt and a purchase return are limited by what all their
// items ask of one order line together, however often it is named; orders
// and challans named twice by a combined invoice are billed once; a
// converted order is not converted again. A refused write changes nothing.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_line_references {

namespace {

const QString kReceive = QStringLiteral("/purchase.php?action=receive_goods");
const QString kReturn = QStringLiteral("/purchase.php?action=create_purchase_return");

// An answer without a "data" array reads as an empty list, so callers that take its size get 0.
QJsonArray data(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// The items of a receipt or return: each quantity on the same order line.
QJsonArray onLine(qint64 lineId, const QList<double>& quantities) {
    // For {4, 6} this gives two objects with the same order_item_id, one asking 4 and the other 6.
    // They are deliberately not merged, because the repeated id is what the server has to add up.
    QJsonArray items;
    for (const double q : quantities)
        items.append(QJsonObject{{QStringLiteral("order_item_id"), lineId},
                                 {QStringLiteral("quantity"), q}});
    return items;
}

}  // namespace

// One server and one account serve every test, and what a test writes stays for the next. The
// receipt and return tests therefore make their own order for each row and compare stock, balance
// and note counts before and after. The invoice test instead checks whole lists, which holds only
// while no other test here creates sales orders, challans or sales invoices.
class LineReferencesTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once before the tests and runs none of them if it fails, so they can rely
    // on the token and the three ids.
    void initTestCase() {
        m_token = m_server.registerAndLogin(
            QStringLiteral("Lata"), QStringLiteral("lata@example.in"), QStringLiteral("secret1"));
        m_vendor = m_server.addParty(m_token, QStringLiteral("vendor"), QStringLiteral("Supplier"));
        m_customer =
            m_server.addParty(m_token, QStringLiteral("customer"), QStringLiteral("Buyer"));
        m_product = m_server.addProduct(m_token, QStringLiteral("Bolt"), 20, 0);
        QVERIFY(m_vendor > 0 && m_customer > 0 && m_product > 0);
    }

    // An order of 10 at ₹100 + 18 %: the receipts' quantities together may
    // take at most the 10 still to come.
    void aReceiptCountsEveryItemOfALine_data() {
        // "received" is checked twice: as the quantity recorded on the order line and as the rise
        // in stock. A refused row expects 0 for both, so a receipt that books its first item
        // before refusing the second would fail.
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("received");
        // 4 + 6 is exactly the 10 ordered: the limit itself is still allowed.
        QTest::newRow("twice, all of it") << QList<double>{4, 6} << 200 << 10.0;
        // Each 6 fits within 10 by itself, so only a check on the sum, 12, refuses this.
        QTest::newRow("twice, 12 of 10") << QList<double>{6, 6} << 422 << 0.0;
        // Any two of these make 8 and fit; the third takes the sum to 12.
        QTest::newRow("thrice, 12 of 10") << QList<double>{4, 4, 4} << 422 << 0.0;
        // The plain case beside the others: a single item that is too large without any
        // repetition.
        QTest::newRow("once, 11 of 10") << QList<double>{11} << 422 << 0.0;
    }
    void aReceiptCountsEveryItemOfALine() {
        QFETCH(QList<double>, quantities);
        QFETCH(int, status);
        QFETCH(double, received);
        // A fresh order for each row, so that all 10 are still to come whatever the rows before it
        // received.
        const Order order = newOrder();
        // The product is shared by all rows and its stock keeps what earlier ones received, so
        // only the difference means anything.
        const double stockBefore = stock();
        const HttpResult r = receive(order, onLine(order.lineId, quantities));
        QCOMPARE(r.status, status);
        QCOMPARE(line(order).value(QStringLiteral("received_quantity")).toDouble(), received);
        QCOMPARE(stock() - stockBefore, received);
        // The message gives what is still open on the line, not what was asked: it says 10 for 12
        // as well as for 11. The order must also have no bill linked to it.
        if (status != 200) {
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("Only 10 of Bolt is still to be received."));
            QCOMPARE(linkedBills(order), 0);
        }
    }

    // All 10 received; the returns' quantities together may take at most the
    // 10 received, and a refused return leaves stock, the vendor's balance and
    // the debit notes as they were.
    void aReturnCountsEveryItemOfALine_data() {
        QTest::addColumn<QList<double>>("quantities");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("returned");
        QTest::newRow("twice, all of it") << QList<double>{5, 5} << 200 << 10.0;
        // Each item asks for the whole received quantity, which is allowed once but not twice.
        QTest::newRow("twice, 20 of 10") << QList<double>{10, 10} << 422 << 0.0;
        QTest::newRow("twice, 12 of 10") << QList<double>{6, 6} << 422 << 0.0;
    }
    void aReturnCountsEveryItemOfALine() {
        QFETCH(QList<double>, quantities);
        QFETCH(int, status);
        QFETCH(double, returned);
        const Order order = newOrder();
        // Nothing can be returned before it is received, so the whole order comes in first. This
        // write must succeed for the limit of 10 below to apply.
        QCOMPARE(receive(order, onLine(order.lineId, {10})).status, 200);
        // These three are read after the receipt, so that its own effect on stock and balance
        // stays out of the differences. Returning 5 + 5 must then lower stock by 10 and the
        // balance by 10 × 118 = 1180.
        const double stockBefore = stock();
        const double balanceBefore = vendorBalance();
        const qsizetype notesBefore = debitNotes();
        const HttpResult r =
            m_server.post(kReturn,
                          {{QStringLiteral("order_id"), order.id},
                           {QStringLiteral("date"), QStringLiteral("2026-04-05")},
                           {QStringLiteral("reason"), QStringLiteral("Damaged")},
                           {QStringLiteral("items"), onLine(order.lineId, quantities)}},
                          m_token);
        QCOMPARE(r.status, status);
        // The net quantity is what was received less what went back: 0 after a full return, still
        // 10 after a refused one.
        QCOMPARE(line(order).value(QStringLiteral("net_received_quantity")).toDouble(),
                 10.0 - returned);
        QCOMPARE(stockBefore - stock(), returned);
        // 118 a unit with its tax comes off what the business owes the vendor.
        QCOMPARE(balanceBefore - vendorBalance(), returned * 118);
        // Two items in one request make a single debit note, not one for each item.
        QCOMPARE(debitNotes() - notesBefore, status == 200 ? 1 : 0);
        if (status != 200)
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("Only 10 of Bolt can be returned."));
    }

    // A combined invoice naming one order and one challan twice bills each
    // once; a billed order is then not converted into a second invoice.
    void documentsNamedTwiceAreBilledOnce() {
        // The same line is used for the order and for the invoice that bills it.
        const QJsonObject orderLine{{QStringLiteral("product_id"), QString::number(m_product)},
                                    {QStringLiteral("quantity"), QStringLiteral("2")},
                                    {QStringLiteral("price"), QStringLiteral("20")},
                                    {QStringLiteral("gst_rate"), QStringLiteral("0")}};
        const HttpResult order =
            m_server.post(QStringLiteral("/sales.php?action=create_order"),
                          {{QStringLiteral("customer_id"), QString::number(m_customer)},
                           {QStringLiteral("date"), QStringLiteral("2026-04-01")},
                           {QStringLiteral("items"), QJsonArray{orderLine}}},
                          m_token);
        QCOMPARE(order.status, 200);
        const qint64 orderId = idIn(order, "order");
        const HttpResult challan =
            m_server.post(QStringLiteral("/sales.php?action=create_delivery_challan"),
                          {{QStringLiteral("customer_id"), QString::number(m_customer)},
                           {QStringLiteral("date"), QStringLiteral("2026-04-01")}},
                          m_token);
        QCOMPARE(challan.status, 200);
        const qint64 challanId = idIn(challan, "challan");

        // Both ids are sent twice while the items are sent once; the repetition must neither make
        // the request fail nor bill anything again.
        const HttpResult invoice =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{QStringLiteral("customer_id"), QString::number(m_customer)},
                           {QStringLiteral("date"), QStringLiteral("2026-04-05")},
                           {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
                           {QStringLiteral("source_order_ids"), QJsonArray{orderId, orderId}},
                           {QStringLiteral("source_challan_ids"), QJsonArray{challanId, challanId}},
                           {QStringLiteral("items"), QJsonArray{orderLine}}},
                          m_token);
        QCOMPARE(invoice.status, 200);
        // Once billed, neither document may still be offered for combining. Both lists are empty
        // only because this test made the account's sole order and challan.
        const HttpResult left =
            m_server.get(QStringLiteral("/business_plus.php?action=combinable"), m_token);
        QCOMPARE(left.json.value(QStringLiteral("orders")).toArray(), QJsonArray());
        QCOMPARE(left.json.value(QStringLiteral("challans")).toArray(), QJsonArray());

        // The order is already billed through the combined invoice, so converting it by itself
        // must be answered as a conflict. The invoice count afterwards shows that the refusal
        // created nothing.
        const HttpResult again = m_server.post(QStringLiteral("/sales.php?action=order_to_invoice"),
                                               {{QStringLiteral("order_id"), orderId}}, m_token);
        QCOMPARE(again.status, 409);
        const HttpResult invoices =
            m_server.get(QStringLiteral("/sales.php?action=invoices&page=1&limit=50"), m_token);
        QCOMPARE(data(invoices).size(), 1);
    }

private:
    struct Order {
        qint64 id = 0;
        qint64 lineId = 0;
    };

    // Reads the id from an answer shaped like {"order": {"id": 5}}, where `key` names the outer
    // object. A missing object or a non-numeric id gives 0.
    static qint64 idIn(const HttpResult& r, const char* key) {
        return r.json.value(QLatin1String(key)).toObject().value(QStringLiteral("id")).toInteger();
    }

    // A new order of 10 Bolts at ₹100 with 18 % tax.
    Order newOrder() {
        const HttpResult created = m_server.post(
            QStringLiteral("/purchase.php?action=create_purchase_order"),
            {{QStringLiteral("vendor_id"), QString::number(m_vendor)},
             {QStringLiteral("date"), QStringLiteral("2026-04-01")},
             {QStringLiteral("items"),
              QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(m_product)},
                                     {QStringLiteral("quantity"), QStringLiteral("10")},
                                     {QStringLiteral("price"), QStringLiteral("100")},
                                     {QStringLiteral("gst_rate"), QStringLiteral("18")}}}}},
            m_token);
        Order order;
        order.id = idIn(created, "order");
        // The line's id is taken from the order's detail, read back after creation. The order has
        // just one item, so the first is the right one.
        order.lineId = detail(order.id)
                           .value(QStringLiteral("items"))
                           .toArray()
                           .first()
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toInteger();
        return order;
    }

    // The answer is returned unchecked, since callers expect refusals as well as successes.
    HttpResult receive(const Order& order, const QJsonArray& items) {
        return m_server.post(kReceive,
                             {{QStringLiteral("order_id"), order.id},
                              {QStringLiteral("date"), QStringLiteral("2026-04-03")},
                              {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
                              {QStringLiteral("items"), items}},
                             m_token);
    }

    // Fetched anew on every call, so line() and linkedBills() show the order as it stands after
    // the latest write.
    QJsonObject detail(qint64 orderId) {
        return m_server
            .get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(orderId),
                 m_token)
            .json;
    }
    QJsonObject line(const Order& order) {
        return detail(order.id).value(QStringLiteral("items")).toArray().first().toObject();
    }
    qsizetype linkedBills(const Order& order) {
        return detail(order.id).value(QStringLiteral("linked_invoices")).toArray().size();
    }
    // The stock of the product as a whole, not of one order, hence the differences taken by the
    // tests.
    double stock() {
        const HttpResult r =
            m_server.get(QStringLiteral("/inventory.php?action=get&id=%1").arg(m_product), m_token);
        return r.json.value(QStringLiteral("product"))
            .toObject()
            .value(QStringLiteral("stock"))
            .toDouble();
    }
    double vendorBalance() {
        const HttpResult r = m_server.get(
            QStringLiteral("/parties.php?action=get&type=vendor&id=%1").arg(m_vendor), m_token);
        return r.json.value(QStringLiteral("vendor"))
            .toObject()
            .value(QStringLiteral("balance"))
            .toDouble();
    }
    // Counts one page of at most 500 notes, so a difference between two calls is right only while
    // the account has fewer than that.
    qsizetype debitNotes() {
        return data(
                   m_server.get(QStringLiteral("/purchase.php?action=debit_notes&page=1&limit=500"),
                                m_token))
            .size();
    }

    TestServer m_server;
    QString m_token;
    // 0 means not created yet; initTestCase() requires all three to be above it.
    qint64 m_vendor = 0;
    qint64 m_customer = 0;
    qint64 m_product = 0;
};

QTEST_GUILESS_MAIN(LineReferencesTest)

}  // namespace test_line_references

#include "test_line_references.moc"
