// The inventory writes the item-master screens make, through real HTTP:
// every one refused with 403 for staff, bulk update setting only the
// figures sent (stock through a move), and the product delete refused while
// the product has history.

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_inventory_writes_server {

namespace {

// A reply without a "data" array gives an empty list here, so a failed request looks like no rows;
// callers that care must check the status themselves.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

}  // namespace

// One server lives as long as the test object, so what one test writes is still there for the
// next. The tests keep apart by registering under different tags and sending the token they got
// back with each request.
class InventoryWritesServerTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // The email and shop name are both built from the tag, so tests that must not see each other's
    // products need different tags. The staff test runs eight data rows with one tag and so calls
    // this with the same email each time.
    QString business(const QString& tag, const QString& role = QStringLiteral("owner")) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@writes.example.in"),
                                         QStringLiteral("secret1"), tag + QStringLiteral(" Mart"),
                                         role);
    }

    // Fetches the list anew on each call, so the result shows the server's state after the last
    // write. The match is exact and covers one page of 50 rows; a product beyond that counts as
    // missing. No match gives an empty object, whose id then reads as 0.
    QJsonObject productNamed(const QString& token, const QString& name) {
        for (const QJsonValue& v :
             rows(m_server.get(QStringLiteral("/inventory.php?action=products&limit=50"), token)))
            if (v.toObject().value(QStringLiteral("name")).toString() == name)
                return v.toObject();
        return {};
    }

private slots:
    // The action is pasted into the query string, so it may carry more parameters: "delete&id=1"
    // becomes "?action=delete&id=1". The ids are fixed at 1 and not looked up, since a staff login
    // must get 403 whatever they point to.
    void staffIsRefusedEveryWrite_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("add product") << "POST"
                                     << "add" << QJsonObject{{"name", "X"}};
        QTest::newRow("update product") << "POST"
                                        << "update" << QJsonObject{{"id", 1}};
        QTest::newRow("delete product") << "DELETE"
                                        << "delete&id=1" << QJsonObject();
        QTest::newRow("adjust stock")
            << "POST"
            << "adjust_stock"
            << QJsonObject{{"product_id", 1}, {"quantity", 3}, {"type", "reduce"}};
        QTest::newRow("bulk update")
            << "POST"
            << "bulk_update"
            << QJsonObject{{"items", QJsonArray{QJsonObject{{"id", 1}, {"stock", 0}}}}};
        QTest::newRow("add category") << "POST"
                                      << "add_category" << QJsonObject{{"name", "C"}};
        QTest::newRow("rename category")
            << "POST"
            << "update_category" << QJsonObject{{"id", 1}, {"name", "D"}};
        QTest::newRow("delete category") << "DELETE"
                                         << "delete_category&id=1" << QJsonObject();
    }
    void staffIsRefusedEveryWrite() {
        QFETCH(QString, method);
        QFETCH(QString, action);
        QFETCH(QJsonObject, body);
        const QString staff = business(QStringLiteral("staffer"), QStringLiteral("staff"));
        const QString path = QStringLiteral("/inventory.php?action=") + action;
        // A method other than POST goes out as DELETE with an empty body, so a new row with, say,
        // PUT would need its own branch here.
        const HttpResult r = method == QLatin1String("POST")
                                 ? m_server.post(path, body, staff)
                                 : m_server.request("DELETE", path, {}, staff);
        QCOMPARE(r.status, 403);
        // The default is true on purpose: a reply that lacks "success" fails the test, so the
        // refusal has to say false outright.
        QVERIFY(!r.json.value(QStringLiteral("success")).toBool(true));
        // Reading stays open.
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=stock_summary"), staff).status,
                 200);
    }

    // Both products start with the same figures, so a value that leaks from one item to the other,
    // or a field reset because it was not sent, shows up as a difference from 20, 12, 18 or 10.
    void bulkUpdateSetsOnlyTheFiguresSent() {
        const QString token = business(QStringLiteral("bulk"));
        for (const char* name : {"Alpha", "Beta"})
            QCOMPARE(m_server
                         .post(QStringLiteral("/inventory.php?action=add"),
                               {{"name", name},
                                {"sale_price", "20"},
                                {"purchase_price", "12"},
                                {"gst_rate", "18"},
                                {"opening_stock", "10"}},
                               token)
                         .status,
                     200);
        const qint64 alpha = productNamed(token, "Alpha").value("id").toInteger();
        const qint64 beta = productNamed(token, "Beta").value("id").toInteger();
        // Alpha sends a price alone, Beta stock and GST alone, so each one checks the fields the
        // other leaves out. The figures go as JSON numbers here, while the add call above sent
        // strings.
        const QJsonArray items{QJsonObject{{"id", alpha}, {"sale_price", 25.5}},
                               QJsonObject{{"id", beta}, {"stock", 2.5}, {"gst_rate", 0.25}}};
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=bulk_update"), {{"items", items}},
                           token)
                     .status,
                 200);
        const QJsonObject a = productNamed(token, "Alpha");
        QCOMPARE(a.value("sale_price").toDouble(), 25.5);
        QCOMPARE(a.value("purchase_price").toDouble(), 12.0);
        QCOMPARE(a.value("stock").toDouble(), 10.0);
        QCOMPARE(a.value("gst_rate").toDouble(), 18.0);
        const QJsonObject b = productNamed(token, "Beta");
        QCOMPARE(b.value("sale_price").toDouble(), 20.0);
        QCOMPARE(b.value("stock").toDouble(), 2.5);
        QCOMPARE(b.value("gst_rate").toDouble(), 0.25);

        // The stock moves still add up to the stock, and an untouched stock
        // books no move.
        SqliteDb db;
        // Opens the server's own database file beside the running server, to read the moves table
        // directly.
        db.open(m_server.dbPath());
        auto moves = [&](qint64 id) {
            return db.query(QStringLiteral("SELECT quantity_micro FROM stock_moves WHERE "
                                           "product_id = ?"),
                            {id});
        };
        // Alpha has the one move of its opening stock of 10; a second one would mean the price
        // change also touched the stock.
        QCOMPARE(moves(alpha).size(), 1);
        // Beta opened with 10 and was set to 2.5, so its moves must come to 10,000,000 − 7,500,000
        // = 2,500,000 millionths. Summing integers keeps rounding out of the comparison.
        qint64 sum = 0;
        for (const auto& row : moves(beta))
            sum += row.value(QStringLiteral("quantity_micro")).toLongLong();
        QCOMPARE(Money::fromUnits(sum), Money::fromString(QLatin1String("2.5")));
    }

    // Two products go through the same delete call. Kept is sold first, while Gone has neither a
    // sale nor opening stock, so the test shows both the refusal and the delete that goes through.
    void aProductWithHistoryIsNotDeleted() {
        const QString token = business(QStringLiteral("history"));
        m_server.post(QStringLiteral("/inventory.php?action=add"),
                      {{"name", "Kept"}, {"sale_price", "10"}, {"opening_stock", "5"}}, token);
        m_server.post(QStringLiteral("/inventory.php?action=add"),
                      {{"name", "Gone"}, {"sale_price", "10"}}, token);
        const qint64 kept = productNamed(token, "Kept").value("id").toInteger();
        const qint64 gone = productNamed(token, "Gone").value("id").toInteger();
        const HttpResult customer = m_server.post(QStringLiteral("/parties.php?action=add"),
                                                  {{"type", "customer"}, {"name", "Buyer"}}, token);
        // The add reply nests the new party under "customer", unlike the list replies, which use
        // "data".
        const qint64 customerId =
            customer.json.value("customer").toObject().value("id").toInteger();
        const HttpResult sale =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{"customer_id", QString::number(customerId)},
                           {"date", "2026-04-01"},
                           {"payment_mode", "Cash"},
                           {"items", QJsonArray{QJsonObject{{"product_id", QString::number(kept)},
                                                            {"quantity", "1"},
                                                            {"price", "10"},
                                                            {"gst_rate", "0"}}}}},
                          token);
        // Without this check a failed sale would leave Kept with no sale, and the delete below
        // would be tested on the wrong ground.
        QCOMPARE(sale.status, 200);
        const HttpResult refused = m_server.request(
            "DELETE", QStringLiteral("/inventory.php?action=delete&id=%1").arg(kept), {}, token);
        // 409 and not 403: the owner may delete products, but this one's state forbids it.
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value("message").toString(),
                 QStringLiteral("Kept has sales or purchase history and cannot be deleted."));
        QVERIFY(!productNamed(token, "Kept").isEmpty());
        QCOMPARE(
            m_server
                .request("DELETE", QStringLiteral("/inventory.php?action=delete&id=%1").arg(gone),
                         {}, token)
                .status,
            200);
        // An empty object from productNamed means the name is no longer listed.
        QVERIFY(productNamed(token, "Gone").isEmpty());
    }
};

// Runs on a QCoreApplication, which is enough for HTTP and the database; a test that creates
// widgets would need QTEST_MAIN.
QTEST_GUILESS_MAIN(InventoryWritesServerTest)

}  // namespace test_inventory_writes_server

#include "test_inventory_writes_server.moc"
