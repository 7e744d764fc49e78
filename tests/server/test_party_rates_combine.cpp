// Through real HTTP: party-wise rates (list, upsert, moving an edited rate,
// delete, roles) and what they feed into `pricing`; the orders and challans
// that `combinable` offers and how an invoice that bills them settles them.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_party_rates_combine {

namespace {

// Ids and login of one freshly registered business. token is the login of the user who registered
// it, and the requests in these tests use it unless another one is passed in. pen and ink are
// product ids, not prices.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 pen = 0;
    qint64 ink = 0;
};

// Builds one order item with every value sent as text. The replies give numbers back: the "1.5"
// and "30" sent in the combinable test are read there as 1.5 and 30. The tax rate is fixed at 18,
// so tests vary only product, quantity and price.
QJsonObject orderLine(qint64 product, const QString& qty, const QString& price) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"price", price},
            {"gst_rate", "18"}};
}

}  // namespace

// One server and one database serve all the tests, and nothing is cleared between them. Each test
// therefore registers shops under tags of its own, and a new test needs a tag that no other test
// uses.
class PartyRatesCombineTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // Opens the server's own database file for the length of one callback, for setup and lookups
    // that the tests do not make over HTTP. fn runs before withDb returns, so lambdas may capture
    // locals by reference.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // Inserts the product directly into the table and returns its row id. The price is in paise,
    // so 1000 comes back from the rates list as a sale_price of 10.0.
    qint64 addProduct(const Shop& shop, const QString& name, int salePaise) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO products (business_id, name, sale_price_paise, stock_micro) "
                "VALUES (?, ?, ?, 1000000000)",
                {shop.businessId, name, salePaise});
            // Has to run on the connection that did the insert, because SQLite keeps the last row
            // id per connection.
            id = db.lastInsertRowId();
        });
        return id;
    }

    // Adds the customer over HTTP. toInteger() gives 0 when the reply holds no numeric id, so a
    // failed add shows up as customer 0 in later requests.
    qint64 addCustomer(const Shop& shop, const QString& name) {
        const HttpResult r = m_server.post("/parties.php?action=add",
                                           {{"type", "customer"}, {"name", name}}, shop.token);
        return r.json.value("customer").toObject().value("id").toInteger();
    }

    // The order of steps matters: registering creates the business and yields the token, the
    // products need the business id, and the customer needs the token.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        // The id is looked up by business name, and the newest match wins. That is one reason why
        // tags must differ between tests.
        withDb([&](SqliteDb& db) {
            shop.businessId =
                db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1",
                          {business})
                    .toLongLong();
        });
        shop.pen = addProduct(shop, QStringLiteral("Pen"), 1000);
        shop.ink = addProduct(shop, QStringLiteral("Ink"), 3050);
        shop.customerId = addCustomer(shop, tag + QStringLiteral(" Stores"));
        return shop;
    }

    // Adds a second user to an existing shop with the given role and returns that user's token.
    // The user registers with an empty business name, and the membership is then written straight
    // to the database.
    QString member(const Shop& shop, const QString& tag, const QString& role) {
        const QString email = tag + QStringLiteral("@example.in");
        m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar("SELECT id FROM users WHERE email = ?", {email}).toLongLong();
            db.execute("INSERT INTO memberships (user_id, business_id, role) VALUES (?, ?, ?)",
                       {user, shop.businessId, role});
            // Makes the shop the user's default business, as the requests made with this token do
            // not name a business themselves.
            db.execute("UPDATE users SET default_business_id = ? WHERE id = ?",
                       {shop.businessId, user});
        });
        // Logs in again with the same details, so that the returned token is issued after the
        // membership and default business exist. The token from the first call is dropped.
        return m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
    }

    QJsonArray rates(const Shop& shop) {
        const HttpResult r = m_server.get("/business_plus.php?action=party_rates", shop.token);
        // On failure QCOMPARE executes a plain return, which does not compile in a function that
        // returns a value. Inside the lambda it leaves only the lambda: the failure is recorded
        // and the helper still returns what it parsed.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("data").toArray();
    }

    // Returns the rates of one customer as an object that maps product id, as text, to rate, for
    // example {"7": 8.25}. Comparing the whole object also proves that no other product has a
    // rate.
    QJsonObject pricing(const Shop& shop, qint64 customer) {
        return m_server
            .get(QStringLiteral("/business_plus.php?action=pricing&customer_id=%1").arg(customer),
                 shop.token)
            .json.value("party_rates")
            .toObject();
    }

    // Returns the whole result without checking it, so that tests can expect a refusal. An empty
    // token stands for the shop's own login.
    HttpResult saveRate(const Shop& shop, const QJsonObject& body, const QString& token = {}) {
        return m_server.post("/business_plus.php?action=save_party_rate", body,
                             token.isEmpty() ? shop.token : token);
    }

    qint64 createOrder(const Shop& shop, qint64 customer, const QString& date,
                       const QJsonArray& items, const QString& interState = "0") {
        const HttpResult r = m_server.post("/sales.php?action=create_order",
                                           {{"customer_id", QString::number(customer)},
                                            {"date", date},
                                            {"is_inter_state", interState},
                                            {"items", items}},
                                           shop.token);
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("order").toObject().value("id").toInteger();
    }

    // A challan is created without items here: customer, date and notes are enough for the tests
    // that use it.
    qint64 createChallan(const Shop& shop, qint64 customer, const QString& date,
                         const QString& notes = {}) {
        const HttpResult r = m_server.post(
            "/sales.php?action=create_delivery_challan",
            {{"customer_id", QString::number(customer)}, {"date", date}, {"notes", notes}},
            shop.token);
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("challan").toObject().value("id").toInteger();
    }

    HttpResult combinable(const Shop& shop) {
        return m_server.get("/business_plus.php?action=combinable", shop.token);
    }

private slots:
    void ratesAreKeptOnePerCustomerAndItem() {
        const Shop shop = newShop(QStringLiteral("pr-upsert"));
        QCOMPARE(rates(shop), QJsonArray());
        QCOMPARE(
            saveRate(shop,
                     {{"customer_id", shop.customerId}, {"product_id", shop.pen}, {"rate", 9.5}})
                .status,
            200);
        // The same pair again replaces the rate.
        QCOMPARE(
            saveRate(shop,
                     {{"customer_id", shop.customerId}, {"product_id", shop.pen}, {"rate", 8.25}})
                .status,
            200);
        // Two saves for one pair must leave a single row that holds the second rate, 8.25, and not
        // 9.5.
        const QJsonArray rows = rates(shop);
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value("customer_id").toInteger(), shop.customerId);
        QCOMPARE(row.value("customer_name").toString(), QStringLiteral("pr-upsert Stores"));
        QCOMPARE(row.value("product_id").toInteger(), shop.pen);
        QCOMPARE(row.value("product_name").toString(), QStringLiteral("Pen"));
        // The list shows the product's normal price next to the special rate: 1000 paise appear as
        // 10.0.
        QCOMPARE(row.value("sale_price").toDouble(), 10.0);
        QCOMPARE(row.value("rate").toDouble(), 8.25);
        QCOMPARE(pricing(shop, shop.customerId), (QJsonObject{{QString::number(shop.pen), 8.25}}));
    }

    void editingMovesTheRateToTheNewPair() {
        const Shop shop = newShop(QStringLiteral("pr-move"));
        const qint64 other = addCustomer(shop, QStringLiteral("Other Mart"));
        saveRate(shop, {{"customer_id", shop.customerId}, {"product_id", shop.pen}, {"rate", 9}});
        saveRate(shop, {{"customer_id", other}, {"product_id", shop.ink}, {"rate", 28}});
        // The pen rate was saved first but is expected last, so this relies on the list's own
        // order and not on the order of saving. If the other row came back here, the edit below
        // would leave the pen rate in place and the pricing check would fail.
        const qint64 penRow = rates(shop).last().toObject().value("id").toInteger();

        // The pen rate is edited into an ink rate of the same customer.
        HttpResult r = saveRate(shop, {{"id", penRow},
                                       {"customer_id", shop.customerId},
                                       {"product_id", shop.ink},
                                       {"rate", "29.5"}});
        QCOMPARE(r.status, 200);
        // The exact match shows that the edit moved the rate: a leftover pen entry would make the
        // object differ. The rate was sent as the text "29.5" and returns as a number.
        QCOMPARE(pricing(shop, shop.customerId), (QJsonObject{{QString::number(shop.ink), 29.5}}));
        // Edited onto a pair that already has a rate: one row is left for it.
        const qint64 inkRow = r.json.value("id").toInteger();
        // Uses the id from the last reply rather than penRow, so the test does not depend on the
        // row keeping its id through a move. Ids are sent as text this time, which must work like
        // numbers.
        r = saveRate(shop, {{"id", inkRow},
                            {"customer_id", QString::number(other)},
                            {"product_id", QString::number(shop.ink)},
                            {"rate", 27}});
        QCOMPARE(r.status, 200);
        const QJsonArray rows = rates(shop);
        // Before this edit there were two ink rows, 29.5 for the first customer and 28 for the
        // other. Afterwards only the other customer's remains, at 27, and the first customer has
        // no rates left.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().toObject().value("rate").toDouble(), 27.0);
        QCOMPARE(pricing(shop, shop.customerId), QJsonObject());
        QCOMPARE(pricing(shop, other), (QJsonObject{{QString::number(shop.ink), 27}}));
    }

    void badRatesAndForeignRowsAreRefused() {
        const Shop shop = newShop(QStringLiteral("pr-bad"));
        const Shop other = newShop(QStringLiteral("pr-bad-other"));
        // Gives the second shop a real row, so that the requests below aim at an id that exists
        // but belongs to another business.
        saveRate(other,
                 {{"customer_id", other.customerId}, {"product_id", other.pen}, {"rate", 5}});
        const qint64 foreignRow = rates(other).first().toObject().value("id").toInteger();
        const QJsonObject good{
            {"customer_id", shop.customerId}, {"product_id", shop.pen}, {"rate", 5}};
        struct Case {
            const char* key;
            QJsonValue value;
            int status;
        };
        // Each case changes one field of a valid body, so a refusal can be traced to that field.
        // Unusable values, including another shop's customer or product, give 422, while editing
        // another shop's rate row gives 404.
        const Case cases[] = {
            {"rate", 0, 422},
            {"rate", -3, 422},
            {"rate", "", 422},
            {"rate", "12abc", 422},
            {"customer_id", other.customerId, 422},
            {"product_id", other.pen, 422},
            {"product_id", QJsonValue(), 422},
            {"id", foreignRow, 404},
        };
        for (const Case& c : cases) {
            QJsonObject body = good;
            // insert() replaces a key that is already there and adds "id", which the valid body
            // lacks, turning that request into an edit.
            body.insert(QLatin1String(c.key), c.value);
            QVERIFY2(saveRate(shop, body).status == c.status, c.key);
        }
        // None of the refused saves may have left a row behind.
        QCOMPARE(rates(shop), QJsonArray());
        QCOMPARE(m_server
                     .post("/business_plus.php?action=delete_party_rate", {{"id", foreignRow}},
                           shop.token)
                     .status,
                 404);
        // The other shop's rate must survive both the refused edit and the refused delete.
        QCOMPARE(rates(other).size(), 1);
    }

    void deletingAndRoles() {
        const Shop shop = newShop(QStringLiteral("pr-del"));
        saveRate(shop, {{"customer_id", shop.customerId}, {"product_id", shop.pen}, {"rate", 7}});
        const qint64 row = rates(shop).first().toObject().value("id").toInteger();
        const QString staff = member(shop, QStringLiteral("pr-del-staff"), QStringLiteral("staff"));
        // Staff read the rates but do not change them.
        QCOMPARE(m_server.get("/business_plus.php?action=party_rates", staff).status, 200);
        // The body is valid and names a free pair, so the 403 can only come from the role.
        QCOMPARE(saveRate(shop,
                          {{"customer_id", shop.customerId}, {"product_id", shop.ink}, {"rate", 3}},
                          staff)
                     .status,
                 403);
        // Staff must try while the row still exists, so this comes before the shop's own login
        // deletes it.
        QCOMPARE(m_server.post("/business_plus.php?action=delete_party_rate", {{"id", row}}, staff)
                     .status,
                 403);
        QCOMPARE(
            m_server.post("/business_plus.php?action=delete_party_rate", {{"id", row}}, shop.token)
                .status,
            200);
        // An empty list confirms the delete and also that the refused staff save stored no ink
        // rate.
        QCOMPARE(rates(shop), QJsonArray());
        QCOMPARE(pricing(shop, shop.customerId), QJsonObject());
    }

    void combinableListsWhatNoInvoiceBilled() {
        const Shop shop = newShop(QStringLiteral("cb-list"));
        const Shop other = newShop(QStringLiteral("cb-list-other"));
        const qint64 second = addCustomer(shop, QStringLiteral("Second Mart"));
        // Created first but dated a day later than the next order, so the check on order below can
        // tell sorting by date from sorting by creation.
        const qint64 o1 =
            createOrder(shop, shop.customerId, "2024-04-02",
                        {orderLine(shop.pen, "3", "9.5"), orderLine(shop.ink, "1.5", "30")}, "1");
        createOrder(shop, second, "2024-04-01", {orderLine(shop.ink, "2", "30")});
        createChallan(shop, shop.customerId, "2024-04-03", QStringLiteral("Van 2"));
        const qint64 cancelled = createChallan(shop, second, "2024-04-04");
        QCOMPARE(m_server
                     .post("/sales.php?action=update_challan_status",
                           {{"id", cancelled}, {"status", "CANCELLED"}}, shop.token)
                     .status,
                 200);
        // An order of another business, which must not appear in this shop's list.
        createOrder(other, other.customerId, "2024-04-01", {orderLine(other.pen, "1", "10")});

        const HttpResult r = combinable(shop);
        QCOMPARE(r.status, 200);
        const QJsonArray orders = r.json.value("orders").toArray();
        const QJsonArray challans = r.json.value("challans").toArray();
        // Three orders were created in all, and the two of this shop are expected.
        QCOMPARE(orders.size(), 2);  // oldest first
        QCOMPARE(orders.at(0).toObject().value("customer_id").toInteger(), second);
        const QJsonObject first = orders.at(1).toObject();
        QCOMPARE(first.value("id").toInteger(), o1);
        QCOMPARE(first.value("party_name").toString(), QStringLiteral("cb-list Stores"));
        QCOMPARE(first.value("is_inter_state").toString(), QStringLiteral("1"));
        QCOMPARE(first.value("status").toString(), QStringLiteral("PENDING"));
        QCOMPARE(first.value("date").toString(), QStringLiteral("2024-04-02"));
        QVERIFY(first.value("total").toDouble() > 0);
        const QJsonArray items = first.value("items").toArray();
        QCOMPARE(items.size(), 2);
        // Compares the whole item, so a field added to the reply breaks this check too. discount
        // was never sent and is expected as 0.
        QCOMPARE(items.at(1).toObject(), (QJsonObject{{"product_id", shop.ink},
                                                      {"product_name", "Ink"},
                                                      {"quantity", 1.5},
                                                      {"price", 30},
                                                      {"discount", 0},
                                                      {"gst_rate", 18}}));
        // Two challans were created, and the cancelled one must be left out.
        QCOMPARE(challans.size(), 1);
        QCOMPARE(challans.first().toObject().value("party_name").toString(),
                 QStringLiteral("cb-list Stores"));
        QCOMPARE(challans.first().toObject().value("notes").toString(), QStringLiteral("Van 2"));
        QVERIFY(!challans.first().toObject().value("challan_number").toString().isEmpty());
    }

    void billedDocumentsLeaveAndComeBackWithADeletedInvoice() {
        const Shop shop = newShop(QStringLiteral("cb-bill"));
        // Two orders of the same customer, of which only this one is billed. The other shows that
        // billing removes the named order and not everything the customer has open.
        const qint64 order =
            createOrder(shop, shop.customerId, "2024-04-01", {orderLine(shop.pen, "2", "10")});
        const qint64 keptOrder =
            createOrder(shop, shop.customerId, "2024-04-02", {orderLine(shop.pen, "1", "10")});
        const qint64 challan = createChallan(shop, shop.customerId, "2024-04-01");
        // Delivered goods are still to be billed.
        QCOMPARE(m_server
                     .post("/sales.php?action=update_challan_status",
                           {{"id", challan}, {"status", "DELIVERED"}}, shop.token)
                     .status,
                 200);
        QCOMPARE(combinable(shop).json.value("challans").toArray().size(), 1);

        // The source id lists name the order and challan this invoice settles. The items are sent
        // separately and repeat the order's line of 2 pens at 10.
        const QJsonObject invoice{
            {"customer_id", QString::number(shop.customerId)},
            {"date", "2024-04-05"},
            {"payment_mode", "Credit"},
            {"notes", "Orders: SO | Challans: DC"},
            {"source_order_ids", QJsonArray{order}},
            {"source_challan_ids", QJsonArray{challan}},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(shop.pen)},
                                             {"quantity", "2"},
                                             {"price", "10"},
                                             {"gst_rate", "18"}}}}};
        const HttpResult created =
            m_server.post("/sales.php?action=create_invoice", invoice, shop.token);
        QCOMPARE(created.status, 200);
        HttpResult r = combinable(shop);
        // Two orders were open, one was billed, so exactly the unbilled one has to be left, and no
        // challan.
        QCOMPARE(r.json.value("orders").toArray().size(), 1);
        QCOMPARE(r.json.value("orders").toArray().first().toObject().value("id").toInteger(),
                 keptOrder);
        QCOMPARE(r.json.value("challans").toArray(), QJsonArray());

        const qint64 invoiceId = created.json.value("invoice").toObject().value("id").toInteger();
        QCOMPARE(
            m_server
                .request("DELETE",
                         QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(invoiceId),
                         {}, shop.token)
                .status,
            200);
        // Deleting the invoice must release what it had settled: the list goes from one order and
        // no challan back to two orders and one challan.
        r = combinable(shop);
        QCOMPARE(r.json.value("orders").toArray().size(), 2);
        QCOMPARE(r.json.value("challans").toArray().size(), 1);
    }
};

QTEST_GUILESS_MAIN(PartyRatesCombineTest)

}  // namespace test_party_rates_combine

#include "test_party_rates_combine.moc"
