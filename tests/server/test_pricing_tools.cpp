// Through real HTTP: a customer's price level and party rates, last sale
// prices, salesmen, serial numbers sold by invoices, and what an invoice's
// detail tells an edit form.

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_pricing_tools {

namespace {

// What a test needs to act as one business: the token goes with each request, and the ids go into
// request bodies and into SQL run straight on the database. newShop fills all four fields; a
// helper such as member takes the Shop and adds to the same business.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// Builds one invoice line. Figures are strings except the product id's source value, and the same
// qty goes out as both quantity and qty_display, so a "Box" line is sent without being converted
// to pieces. The tax rate is fixed at 18 and the discount at nil.
QJsonObject line(qint64 product, const QString& qty, const QString& price,
                 const QString& unitUsed = QStringLiteral("Pcs"), const QStringList& serials = {}) {
    QJsonObject o{{"product_id", QString::number(product)},
                  {"quantity", qty},
                  {"qty_display", qty},
                  {"unit_used", unitUsed},
                  {"price", price},
                  {"discount", "0.0"},
                  {"gst_rate", "18.0"}};
    // The key is left out altogether when there are no serials, rather than sent as an empty
    // array.
    if (!serials.isEmpty())
        o.insert("serial_nos", QJsonArray::fromStringList(serials));
    return o;
}

// A complete body for create_invoice with plain defaults: a cash tax invoice within the state,
// rounded off. A test that needs something else calls insert on the result, which replaces the
// value already held under that key, as with payment_mode.
QJsonObject invoice(qint64 customer, const QString& date, const QJsonArray& items) {
    return {{"customer_id", QString::number(customer)},
            {"date", date},
            {"due_date", ""},
            {"invoice_type", "TAX_INVOICE"},
            {"payment_mode", "Cash"},
            {"is_inter_state", "0"},
            {"is_inter_state_manual", "0"},
            {"round_off", "1"},
            {"notes", ""},
            {"flat_discount", "0.0"},
            {"tcs_section", ""},
            {"tcs_rate", "0.0"},
            {"items", items}};
}

}  // namespace

// One server and one database serve all the tests here. They stay apart because each calls newShop
// with a tag of its own, so a new test must pick a tag no other test uses. Requests go over HTTP;
// the database is opened directly to set up rows or to read what a request left behind.
class PricingToolsTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // Runs fn on a connection of its own to the server's database file. The connection is local to
    // this call, so whatever fn needs from it, such as lastInsertRowId, must be read inside fn.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // Registers a user with a business, then adds a product and a customer. The tag makes up the
    // user's name, the e-mail address and the business name, and the business is looked up by that
    // name, so a repeated tag would mix two shops.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        withDb([&](SqliteDb& db) {
            // The login gives back only a token, so the business id is read from its row; the
            // highest id wins if the name occurs more than once.
            shop.businessId = db.scalar(
                                    "SELECT id FROM businesses WHERE name = ? ORDER BY id "
                                    "DESC LIMIT 1",
                                    {business})
                                  .toLongLong();
            // Quantities and the unit conversion are stored in millionths and the price in paise:
            // a Box is 12 Pcs (12000000), the Pen sells at 10.00 (1000 paise) and 1000 Pcs are in
            // stock (1000000000). The large stock leaves ample room for the sales the tests make.
            db.execute(
                "INSERT INTO products (business_id, name, unit, alt_unit, "
                "alt_unit_conversion_micro, sale_price_paise, stock_micro) "
                "VALUES (?, 'Pen', 'Pcs', 'Box', 12000000, 1000, 1000000000)",
                {shop.businessId});
            shop.productId = db.lastInsertRowId();
        });
        shop.customerId = addCustomer(shop, tag + QStringLiteral(" Stores"));
        return shop;
    }

    // Returns the new customer's id. The status is not checked here: a reply without a customer
    // gives 0, since a missing JSON value reads as an empty object and then as 0.
    qint64 addCustomer(const Shop& shop, const QString& name) {
        const HttpResult r = m_server.post("/parties.php?action=add",
                                           {{"type", "customer"}, {"name", name}}, shop.token);
        return r.json.value("customer").toObject().value("id").toInteger();
    }

    // Gives a token for a second user who works in the shop's business under the given role. The
    // user is registered with an empty business name, then the membership and the default business
    // are written straight into the database. The login is made again afterwards and it is that
    // later token which is returned, so the session begins with the role already in place.
    QString member(const Shop& shop, const QString& tag, const QString& role) {
        const QString email = tag + QStringLiteral("@example.in");
        m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar("SELECT id FROM users WHERE email = ?", {email}).toLongLong();
            db.execute("INSERT INTO memberships (user_id, business_id, role) VALUES (?, ?, ?)",
                       {user, shop.businessId, role});
            db.execute("UPDATE users SET default_business_id = ? WHERE id = ?",
                       {shop.businessId, user});
        });
        return m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
    }

    // Posts an invoice, checks the reply's status and returns the invoice's id, or 0 when the
    // reply carries no invoice, as with an expected 409.
    qint64 create(const Shop& shop, const QJsonObject& body, int status = 200) {
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, shop.token);
        // The comparison below reports only the two status numbers, so the reply's body, which
        // holds the reason, is printed first.
        if (r.status != status)
            qWarning() << r.status << r.body;
        // QCOMPARE leaves by a plain return when it fails, which a function returning a value
        // cannot contain. The lambda takes that return: the failure is still recorded against the
        // running test, and create goes on to return an id.
        [&] {
            QCOMPARE(r.status, status);
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Each serial number of the shop with its status and the invoice that sold it. A serial with
    // no invoice has NULL there, which reads as 0. The key is the serial alone, without its
    // product, which is enough while a shop has one product with serials.
    QMap<QString, QPair<QString, qint64>> serials(const Shop& shop) {
        QMap<QString, QPair<QString, qint64>> out;
        withDb([&](SqliteDb& db) {
            for (const QVariantMap& r :
                 db.query("SELECT serial_no, status, sales_invoice_id FROM serial_numbers "
                          "WHERE business_id = ?",
                          {shop.businessId}))
                out.insert(
                    r.value("serial_no").toString(),
                    {r.value("status").toString(), r.value("sales_invoice_id").toLongLong()});
        });
        return out;
    }

private slots:
    void priceLevelAndPartyRates() {
        const Shop shop = newShop(QStringLiteral("rates"));
        const QString path = QStringLiteral("/business_plus.php?action=pricing&customer_id=%1");
        HttpResult r = m_server.get(path.arg(shop.customerId), shop.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("price_level").toString(), QStringLiteral("RETAIL"));
        // With no rates set, party_rates is an empty object.
        QCOMPARE(r.json.value("party_rates").toObject(), QJsonObject());

        withDb([&](SqliteDb& db) {
            db.execute("UPDATE parties SET price_level = 'WHOLESALE' WHERE id = ?",
                       {shop.customerId});
            // The rate is in millionths of a rupee: 95500000 is the 95.5 expected from the reply
            // below.
            db.execute(
                "INSERT INTO party_rates (business_id, customer_id, product_id, "
                "rate_micro) VALUES (?, ?, ?, 95500000)",
                {shop.businessId, shop.customerId, shop.productId});
        });
        // The changed pricing is read with a staff token, which shows that reading it does not
        // need the owner's login.
        const QString staff = member(shop, QStringLiteral("rates-staff"), QStringLiteral("staff"));
        r = m_server.get(path.arg(shop.customerId), staff);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("price_level").toString(), QStringLiteral("WHOLESALE"));
        QCOMPARE(r.json.value("party_rates").toObject(),
                 (QJsonObject{{QString::number(shop.productId), 95.5}}));

        // Another business's customer, an unknown one, or none at all.
        const Shop other = newShop(QStringLiteral("rates-other"));
        // All four are refused with 422, so another business's customer gets the same status as
        // one that does not exist or an id that is no number.
        for (const QString& id : {QString::number(other.customerId), QStringLiteral("999999"),
                                  QString(), QStringLiteral("abc")})
            QCOMPARE(m_server.get(path.arg(id), shop.token).status, 422);
    }

    // The last price is kept per customer and product. The test first builds a history whose dates
    // and order of creation disagree, then deletes, restores and moves one invoice and checks
    // which sale counts after each step. The dates and prices are chosen so that every wrong pick
    // would show a different number.
    void lastPricesPerProduct() {
        const Shop shop = newShop(QStringLiteral("last"));
        const qint64 otherCustomer = addCustomer(shop, QStringLiteral("Someone Else"));
        qint64 ink = 0;
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO products (business_id, name, sale_price_paise, stock_micro) "
                "VALUES (?, 'Ink', 3000, 1000000000)",
                {shop.businessId});
            ink = db.lastInsertRowId();
        });
        // The only early sale of Ink to this customer, at 30: it is the price to fall back on
        // whenever the later Box invoice is deleted or moved away.
        create(shop, invoice(shop.customerId, "2024-04-01",
                             {line(shop.productId, "1", "98.0"), line(ink, "1", "30.0")}));
        create(shop, invoice(shop.customerId, "2024-04-03", {line(shop.productId, "2", "97.0")}));
        // Older by date though created later: not the last price.
        create(shop, invoice(shop.customerId, "2024-04-02", {line(shop.productId, "1", "96.0")}));
        // The latest Pen sale so far, but to another customer: 50 must not appear among the first
        // customer's prices.
        create(shop, invoice(otherCustomer, "2024-04-04", {line(shop.productId, "1", "50.0")}));
        // This later Ink sale is in another unit, so the reply must take the unit along with the
        // price.
        QJsonObject onCredit =
            invoice(shop.customerId, "2024-04-05", {line(ink, "1", "350.0", "Box")});
        onCredit.insert("payment_mode", "Credit");
        const qint64 boxes = create(shop, onCredit);

        const QString path = QStringLiteral("/business_tools.php?action=last_prices&customer_id=%1")
                                 .arg(shop.customerId);
        QJsonObject data = m_server.get(path, shop.token).json.value("data").toObject();
        QCOMPARE(data.value(QString::number(shop.productId)).toObject(),
                 (QJsonObject{{"price", 97}, {"unit_used", "Pcs"}}));
        // The price is the one charged per Box, 350, and is not brought down to a single piece.
        QCOMPARE(data.value(QString::number(ink)).toObject(),
                 (QJsonObject{{"price", 350}, {"unit_used", "Box"}}));

        // A deleted invoice no longer counts.
        QCOMPARE(m_server
                     .request("DELETE",
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(boxes),
                              {}, shop.token)
                     .status,
                 200);
        // Reads the customer's last price for Ink afresh on each call. When there is no such sale,
        // the missing entry reads as an empty object and the result is undefined, which differs
        // from a price of 0.
        const auto inkPrice = [&](qint64 customer) {
            return m_server
                .get(QStringLiteral("/business_tools.php?action=last_prices&customer_id=%1")
                         .arg(customer),
                     shop.token)
                .json.value("data")
                .toObject()
                .value(QString::number(ink))
                .toObject()
                .value("price");
        };
        QCOMPARE(inkPrice(shop.customerId), QJsonValue(30));
        // The other customer has bought only Pens up to this point.
        QVERIFY(inkPrice(otherCustomer).isUndefined());

        // Restored, it counts again; edited onto another customer at another
        // price, it counts for that one, and the first is back to its sale
        // before.
        QCOMPARE(m_server
                     .post(QStringLiteral("/sales.php?action=restore_invoice"),
                           {{"id", QString::number(boxes)}}, shop.token)
                     .status,
                 200);
        QCOMPARE(inkPrice(shop.customerId), QJsonValue(350));
        // The update sends the whole invoice again under its old id, now with another customer and
        // price, and payment_mode set once more because invoice() starts from Cash.
        QJsonObject moved = invoice(otherCustomer, "2024-04-05", {line(ink, "1", "360.0", "Box")});
        moved.insert("id", QString::number(boxes));
        moved.insert("payment_mode", "Credit");
        QCOMPARE(
            m_server.post(QStringLiteral("/sales.php?action=update_invoice"), moved, shop.token)
                .status,
            200);
        QCOMPARE(inkPrice(shop.customerId), QJsonValue(30));
        QCOMPARE(inkPrice(otherCustomer), QJsonValue(360));

        // A product on several lines of a later invoice: its last line's price.
        create(shop, invoice(otherCustomer, "2024-04-06",
                             {line(shop.productId, "1", "51.0"), line(ink, "1", "31.0"),
                              line(shop.productId, "1", "52.0")}));
        QCOMPARE(m_server
                     .get(QStringLiteral("/business_tools.php?action=last_prices&customer_id=%1")
                              .arg(otherCustomer),
                          shop.token)
                     .json.value("data")
                     .toObject()
                     .value(QString::number(shop.productId))
                     .toObject()
                     .value("price"),
                 QJsonValue(52));
        // The invoice of 6 April is later than the moved one of 5 April, so 31 takes the place of
        // 360.
        QCOMPARE(inkPrice(otherCustomer), QJsonValue(31));
        // After creates, a delete, a restore and an edit that changed the customer, the check of
        // "last prices" for this business must report no drift.
        withDb([&](SqliteDb& db) {
            QCOMPARE(
                test::runningFiguresDrift(db, shop.businessId, {QStringLiteral("last prices")}),
                QStringList());
        });

        const QString fresh =
            QStringLiteral("/business_tools.php?action=last_prices&customer_id=%1")
                .arg(addCustomer(shop, QStringLiteral("New Buyer")));
        QCOMPARE(m_server.get(fresh, shop.token).json.value("data").toObject(), QJsonObject());
    }

    // Owner and manager may save and delete salesmen, while staff may only list them. The rows
    // left by each step are counted on by the next, so the order of the calls matters.
    void salesmenAreKeptByManagers() {
        const Shop shop = newShop(QStringLiteral("sm"));
        const QString save = QStringLiteral("/business_tools.php?action=save_salesman");
        const QString list = QStringLiteral("/business_tools.php?action=salesmen");
        QCOMPARE(m_server.get(list, shop.token).json.value("data").toArray(), QJsonArray());
        QCOMPARE(m_server
                     .post(save, {{"name", "Zoya"}, {"phone", "98"}, {"commission_pct", 2.5}},
                           shop.token)
                     .status,
                 200);
        // The name is sent with spaces around it and the commission as a string, where the call
        // before sent a number; both forms are accepted.
        const HttpResult ravi =
            m_server.post(save, {{"name", " Ravi "}, {"commission_pct", "1.25"}}, shop.token);
        QCOMPARE(ravi.status, 200);
        const qint64 raviId = ravi.json.value("salesman").toObject().value("id").toInteger();

        const QString staff = member(shop, QStringLiteral("sm-staff"), QStringLiteral("staff"));
        const QString manager = member(shop, QStringLiteral("sm-mgr"), QStringLiteral("manager"));
        QCOMPARE(m_server.post(save, {{"name", "Nope"}}, staff).status, 403);
        // A save that carries an id changes that salesman instead of adding one, which is why the
        // list below still has two rows.
        QCOMPARE(
            m_server
                .post(save, {{"id", raviId}, {"name", "Ravi K"}, {"commission_pct", 3}}, manager)
                .status,
            200);
        const QJsonArray rows = m_server.get(list, staff).json.value("data").toArray();
        QCOMPARE(rows.size(), 2);
        // Ravi K comes before Zoya though Zoya was saved first, so the list does not follow the
        // order of creation. The phone was not given in either save and reads as an empty string.
        QCOMPARE(rows[0].toObject(),
                 (QJsonObject{
                     {"id", raviId}, {"name", "Ravi K"}, {"phone", ""}, {"commission_pct", 3}}));
        QCOMPARE(rows[1].toObject().value("commission_pct"), QJsonValue(2.5));

        // A name of spaces only, a commission that is no number and one above 100 are each
        // refused.
        for (const QJsonObject& bad :
             {QJsonObject{{"name", "  "}}, QJsonObject{{"name", "X"}, {"commission_pct", "ten"}},
              QJsonObject{{"name", "X"}, {"commission_pct", 101}}})
            QCOMPARE(m_server.post(save, bad, shop.token).status, 422);
        // A manager of one business cannot reach another's salesman by id: the save answers 404
        // instead of changing the row or adding a new one.
        const Shop other = newShop(QStringLiteral("sm-other"));
        QCOMPARE(m_server.post(save, {{"id", raviId}, {"name", "Stolen"}}, other.token).status,
                 404);
        const QString del = QStringLiteral("/business_tools.php?action=delete_salesman");
        QCOMPARE(m_server.post(del, {{"id", raviId}}, staff).status, 403);
        QCOMPARE(m_server.post(del, {{"id", raviId}}, manager).status, 200);
        // Zoya alone is left, so neither the refused saves nor the refused delete changed the
        // list.
        QCOMPARE(m_server.get(list, shop.token).json.value("total").toInteger(), 1);
    }

    // Follows three serials through sale, edit and deletion of one invoice. S1 and S2 are in stock
    // beforehand; S3 is not on record until the sale names it.
    void serialNumbersFollowTheirInvoice() {
        const Shop shop = newShop(QStringLiteral("serial"));
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE products SET track_serial = 1 WHERE id = ?", {shop.productId});
            db.execute(
                "INSERT INTO serial_numbers (business_id, product_id, serial_no) "
                "VALUES (?, ?, 'S1'), (?, ?, 'S2')",
                {shop.businessId, shop.productId, shop.businessId, shop.productId});
        });
        QJsonObject body = invoice(shop.customerId, "2024-04-01",
                                   {line(shop.productId, "3", "10.0", "Pcs", {"S1", "S2", "S3"})});
        body.insert("payment_mode", "Credit");
        const qint64 id = create(shop, body);
        auto rows = serials(shop);
        // Three rows from two: the sale itself added S3.
        QCOMPARE(rows.size(), 3);
        for (const char* s : {"S1", "S2", "S3"}) QCOMPARE(rows[s], qMakePair(QString("SOLD"), id));

        // Sold once only.
        create(shop,
               invoice(shop.customerId, "2024-04-02",
                       {line(shop.productId, "1", "10.0", "Pcs", {"S2"})}),
               409);

        // An edit that drops serials returns them to stock; a delete returns the rest.
        QJsonObject edited = body;
        // The copy keeps the rest of the saved invoice, so the edit changes only its items: from
        // three pieces to one, with S3 as the serial still sold.
        edited.insert("id", id);
        edited.insert("items", QJsonArray{line(shop.productId, "1", "10.0", "Pcs", {"S3"})});
        QCOMPARE(m_server.post("/sales.php?action=update_invoice", edited, shop.token).status, 200);
        rows = serials(shop);
        QCOMPARE(rows["S1"].first, QStringLiteral("IN_STOCK"));
        QCOMPARE(rows["S3"], qMakePair(QString("SOLD"), id));
        QCOMPARE(
            m_server
                .request("DELETE", QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id),
                         {}, shop.token)
                .status,
            200);
        rows = serials(shop);
        // S3 stays on record as stock even though it first came in through the invoice now
        // deleted, and none of the three points to an invoice any more.
        for (const char* s : {"S1", "S2", "S3"})
            QCOMPARE(rows[s], qMakePair(QString("IN_STOCK"), qint64(0)));
    }

    // Saves an invoice with values that differ from the defaults of invoice(), so that a detail
    // which merely returned defaults would fail.
    void detailTellsTheEditFormHowItWasSaved() {
        const Shop shop = newShop(QStringLiteral("detail"));
        QJsonObject body =
            invoice(shop.customerId, "2024-04-01", {line(shop.productId, "1", "99.5")});
        body.insert("invoice_type", "BILL_OF_SUPPLY");
        body.insert("round_off", "0");
        // Sent as a JSON boolean, where invoice() uses a string; the detail gives it back as the
        // string "1".
        body.insert("is_inter_state", true);
        const qint64 id = create(shop, body);
        const QJsonObject inv =
            m_server
                .get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id), shop.token)
                .json.value("invoice")
                .toObject();
        QCOMPARE(inv.value("invoice_type"), QJsonValue("BILL_OF_SUPPLY"));
        // The choice sent as round_off comes back under another name, round_off_enabled.
        QCOMPARE(inv.value("round_off_enabled"), QJsonValue("0"));
        QCOMPARE(inv.value("is_inter_state"), QJsonValue("1"));
    }
};

// Runs the private slots as tests under a QCoreApplication, since HTTP and the database need no
// display.
QTEST_GUILESS_MAIN(PricingToolsTest)

}  // namespace test_pricing_tools

#include "test_pricing_tools.moc"
