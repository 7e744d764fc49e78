// Through real HTTP: godowns and stock transfers, batches and their expiry
// report, and the serial-number register, with purchases and sales moving
// the figures they feed.

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>
#include <functional>

using test::HttpResult;
using test::TestServer;

namespace test_godowns {

namespace {

// Noon UTC on 15 June 2026: the same date in every time zone the server may run in.
constexpr qint64 kNow = 1781524800;

// The prefixes stop right after "action=", so callers append the action's name and then any
// further parameters, as in kTools + "expiry_report&days=90".
const QString kTools = QStringLiteral("/business_tools.php?action=");
const QString kPlus = QStringLiteral("/business_plus.php?action=");

// What a test needs to act as one business: the token sent with its requests and the two parties
// its bills and invoices name. An id stays 0 when the reply that should carry it has none.
struct Shop {
    QString token;
    qint64 vendorId = 0;
    qint64 customerId = 0;
};

// A reply whose "data" is missing or is no array reads as an empty list, so an expected empty list
// does not by itself show that the request succeeded.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// The default of -1 keeps a godown absent from the map apart from one listed with 0. A check for
// 0, as after the bill's deletion below, therefore needs the godown's entry to be present.
double held(const QJsonObject& stockRow, qint64 godownId) {
    return stockRow.value("by_godown").toObject().value(QString::number(godownId)).toDouble(-1);
}

// Ids and figures go as strings. Serials go as a JSON array here, while billLine sends them as one
// comma-separated string.
QJsonObject saleLine(qint64 product, const QString& qty, const QStringList& serials = {}) {
    QJsonObject o{{"product_id", QString::number(product)},
                  {"quantity", qty},
                  {"qty_display", qty},
                  {"unit_used", "Pcs"},
                  {"price", "100"},
                  {"discount", "0"},
                  {"gst_rate", "0"}};
    // The key is left out altogether for a line without serials, not sent as an empty array.
    if (!serials.isEmpty())
        o.insert("serial_nos", QJsonArray::fromStringList(serials));
    return o;
}

// Unlike saleLine, this sends the batch, expiry and serial fields on every line, as empty strings
// where the product has none.
QJsonObject billLine(qint64 product, const QString& qty, const QString& price,
                     const QString& batch = {}, const QString& expiry = {},
                     const QString& serials = {}) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", price},
            {"gst_rate", "0"},
            {"batch_no", batch},
            {"expiry_date", expiry},
            {"serial_nos", serials}};
}

}  // namespace

// The slots share one server and its database, held in m_server. They stay independent because
// each registers its own users and businesses, so a new test should take a tag no other test uses.
class GodownsTest : public QObject {
    Q_OBJECT

    TestServer m_server{[](srv::ServerConfig& c) {
        // The server reads its time from here, which fixes its today at 2026-06-15. The transfer's
        // date and the days_left figures checked below depend on it.
        c.clock = [] {
            return kNow;
        };
    }};

    // The tag goes into the login, the store and both party names. serialRegister relies on this:
    // its tag "serials" makes the customer "Buyer serials" that the sold serial must name.
    Shop newShop(const QString& tag) {
        Shop shop;
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), tag + " Stores");
        shop.vendorId = m_server
                            .post("/parties.php?action=add",
                                  {{"type", "vendor"}, {"name", "Supplier " + tag}}, shop.token)
                            .json.value("vendor")
                            .toObject()
                            .value("id")
                            .toInteger();
        shop.customerId = m_server
                              .post("/parties.php?action=add",
                                    {{"type", "customer"}, {"name", "Buyer " + tag}}, shop.token)
                              .json.value("customer")
                              .toObject()
                              .value("id")
                              .toInteger();
        return shop;
    }

    // Adds a product with a purchase price of 60, the cost at which opening stock is valued in the
    // tests below, and finds its id by searching the product list for the name. The name goes into
    // the URL as it stands, so keep it to a plain word that no other product of the shop contains.
    qint64 addProduct(const Shop& shop, const QString& name, const QString& opening,
                      const QJsonObject& extra = {}) {
        QJsonObject body{{"name", name},
                         {"sale_price", "100"},
                         {"purchase_price", "60"},
                         {"opening_stock", opening}};
        // Inserting an existing key replaces its value, so extra can override the defaults above
        // as well as add fields such as track_batch.
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        const HttpResult r = m_server.post("/inventory.php?action=add", body, shop.token);
        // QCOMPARE leaves the enclosing function with a plain return, which does not compile in a
        // function that returns a value. The lambda takes that return. A failure is thus recorded,
        // but addProduct still runs on to its end.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        const HttpResult list = m_server.get(
            "/inventory.php?action=products&page=1&limit=50&search=" + name, shop.token);
        return rows(list).first().toObject().value("id").toInteger();
    }

    // Posts a credit invoice and returns its id. It is dated the server's today, two weeks after
    // the bills made by buy, so in the moving average the purchases come before the sales whatever
    // order the test posts them in. Pass another status to expect a refusal.
    qint64 sell(const Shop& shop, const QJsonArray& items, int status = 200) {
        const QJsonObject body{{"customer_id", QString::number(shop.customerId)},
                               {"date", "2026-06-15"},
                               {"due_date", ""},
                               {"invoice_type", "TAX_INVOICE"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"is_inter_state_manual", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"flat_discount", "0"},
                               {"tcs_section", ""},
                               {"tcs_rate", "0"},
                               {"items", items}};
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, shop.token);
        // The comparison below would show only the two status numbers; the body carries the
        // server's reason.
        if (r.status != status)
            qWarning() << r.body;
        [&] {
            QCOMPARE(r.status, status);
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Posts a credit bill dated 2026-06-01 and returns its id, which the update and delete
    // requests need. "V-1" is the vendor's own number for the bill; the server gives it a separate
    // one, such as the PB-0001 seen in serialRegister.
    qint64 buy(const Shop& shop, const QJsonArray& items) {
        const QJsonObject body{{"vendor_id", QString::number(shop.vendorId)},
                               {"date", "2026-06-01"},
                               {"due_date", ""},
                               {"vendor_invoice", "V-1"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"is_inter_state_manual", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"items", items}};
        const HttpResult r = m_server.post("/purchase.php?action=create_invoice", body, shop.token);
        if (r.status != 200)
            qWarning() << r.body;
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // The godown id → quantity map of the product's stock row, with its total.
    QJsonObject stockRow(const Shop& shop, const QString& name) {
        // Without a row of that name the result is an empty object, for which "total" reads as 0
        // but held gives -1.
        for (const QJsonValue& v : rows(m_server.get(kTools + "godown_stock", shop.token)))
            if (v.toObject().value("name").toString() == name)
                return v.toObject();
        return {};
    }

    // The product's stock value as the stock summary shows it, in paise.
    qint64 stockValue(const Shop& shop, const QString& name) {
        // The reply gives rupees as a floating-point number. Rounding after the multiplication
        // gives whole paise that compare exactly, so 510.88 becomes 51088 even if the product
        // falls a hair to one side. A product that is not listed gives 0.
        for (const QJsonValue& v :
             m_server.get("/inventory.php?action=stock_summary&page=1&limit=50", shop.token)
                 .json.value("data")
                 .toArray())
            if (v.toObject().value("name").toString() == name)
                return qRound64(v.toObject().value("stock_value").toDouble() * 100);
        return 0;
    }

    // The arguments are JSON values so that a test can send an id as a number, as a string or as
    // null. The reply is returned unchecked because many callers expect a refusal. The spaces
    // around "shelf" are there to be trimmed, as the transfer list later confirms.
    HttpResult transfer(const Shop& shop, const QJsonValue& product, const QJsonValue& from,
                        const QJsonValue& to, const QJsonValue& qty) {
        return m_server.post(kTools + "transfer_stock",
                             {{"product_id", product},
                              {"from_godown_id", from},
                              {"to_godown_id", to},
                              {"quantity", qty},
                              {"notes", "  shelf  "}},
                             shop.token);
    }

private slots:
    // The opening stock of 12 must show up in the godown that the business has without asking for
    // one.
    void everyBusinessHasOneMainGodownThatCannotGo() {
        const Shop shop = newShop("main");
        addProduct(shop, "Rice", "12");
        const QJsonArray godowns = rows(m_server.get(kTools + "godowns", shop.token));
        QCOMPARE(godowns.size(), 1);
        const QJsonObject main = godowns.first().toObject();
        QCOMPARE(main.value("is_default").toString(), QStringLiteral("1"));
        QCOMPARE(main.value("stock_qty").toDouble(), 12.0);
        const HttpResult r =
            m_server.post(kTools + "delete_godown", {{"id", main.value("id")}}, shop.token);
        QCOMPARE(r.status, 409);
        // This godown also holds stock, which is another ground for a 409, so the message is what
        // shows that it was refused for being the main one.
        QCOMPARE(r.json.value("message").toString(),
                 QStringLiteral("The main godown cannot be deleted."));
        // A name of spaces only counts as no name.
        QCOMPARE(m_server.post(kTools + "save_godown", {{"name", "  "}}, shop.token).status, 422);
    }

    // Sales, purchases and adjustments post to the main godown; transfers
    // move figures between godowns; every godown's figure adds up to the stock.
    void transfersAndDocumentsKeepTheFiguresAddingUp() {
        const Shop shop = newShop("moves");
        const qint64 rice = addProduct(shop, "Rice", "10");
        // No other godown exists yet, so the first row is the main one. Read the id before adding
        // a second.
        const qint64 mainId = rows(m_server.get(kTools + "godowns", shop.token))
                                  .first()
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        const HttpResult saved =
            m_server.post(kTools + "save_godown",
                          {{"name", " Warehouse 2 "}, {"address", " Plot 4 "}}, shop.token);
        QCOMPARE(saved.status, 200);
        const QJsonObject w2 = saved.json.value("godown").toObject();
        QCOMPARE(w2.value("name").toString(), QStringLiteral("Warehouse 2"));
        QCOMPARE(w2.value("address").toString(), QStringLiteral("Plot 4"));
        const qint64 w2Id = w2.value("id").toInteger();

        // One refused transfer and the status it must get; what names the case when a check fails.
        struct Refusal {
            const char* what;
            QJsonValue product, from, to, qty;
            int status;
        };
        // At this point the main godown holds 10 and the new one nothing, so 10.5 is just over the
        // limit and even 1 is too much the other way. An unknown or missing item gives 422, while
        // an unknown godown gives 404.
        const Refusal refusals[] = {
            {"same godown", rice, mainId, mainId, 1, 422},
            {"zero", rice, mainId, w2Id, 0, 422},
            {"negative", rice, mainId, w2Id, "-2", 422},
            {"more than held", rice, mainId, w2Id, "10.5", 422},
            {"more than the other godown holds", rice, w2Id, mainId, 1, 422},
            {"unknown item", 999999, mainId, w2Id, 1, 422},
            {"no item", QJsonValue(), mainId, w2Id, 1, 422},
            {"unknown godown", rice, mainId, 999999, 1, 404},
        };
        for (const Refusal& r : refusals) {
            const HttpResult res = transfer(shop, r.product, r.from, r.to, r.qty);
            QVERIFY2(res.status == r.status, r.what);
            QVERIFY2(!res.json.value("message").toString().isEmpty(), r.what);
        }
        // The message tells the user how much is there, written as 10 without decimals.
        QVERIFY(transfer(shop, rice, mainId, w2Id, "10.5")
                    .json.value("message")
                    .toString()
                    .contains(QStringLiteral("holds only 10")));

        // The product id goes as a string here and as a number when the stock is moved back; both
        // must work. The 10 split into 6 and 4, which also shows that none of the refused
        // transfers moved anything.
        QCOMPARE(transfer(shop, QString::number(rice), mainId, w2Id, "4").status, 200);
        QJsonObject row = stockRow(shop, "Rice");
        QCOMPARE(row.value("total").toDouble(), 10.0);
        QCOMPARE(held(row, mainId), 6.0);
        QCOMPARE(held(row, w2Id), 4.0);

        // Both documents touch the main godown alone: 6 - 3 + 5 = 8, while the second godown keeps
        // its 4 and the total becomes 12.
        sell(shop, {saleLine(rice, "3")});
        buy(shop, {billLine(rice, "5", "50")});
        row = stockRow(shop, "Rice");
        QCOMPARE(row.value("total").toDouble(), 12.0);
        QCOMPARE(held(row, mainId), 8.0);
        QCOMPARE(held(row, w2Id), 4.0);
        const QJsonArray godowns = rows(m_server.get(kTools + "godowns", shop.token));
        QCOMPARE(godowns.size(), 2);
        // Adding the two rows makes the check independent of the order in which the godowns are
        // listed.
        QCOMPARE(godowns.at(0).toObject().value("stock_qty").toDouble() +
                     godowns.at(1).toObject().value("stock_qty").toDouble(),
                 12.0);

        // A single row: the refused transfers must leave no record behind.
        const QJsonArray transfers = rows(m_server.get(kTools + "transfers", shop.token));
        QCOMPARE(transfers.size(), 1);
        const QJsonObject t = transfers.first().toObject();
        QCOMPARE(t.value("date").toString(), QStringLiteral("2026-06-15"));
        QCOMPARE(t.value("product_name").toString(), QStringLiteral("Rice"));
        QCOMPARE(t.value("quantity").toDouble(), 4.0);
        QCOMPARE(t.value("unit").toString(), QStringLiteral("Pcs"));
        QCOMPARE(t.value("from_name").toString(), QStringLiteral("Main Godown"));
        QCOMPARE(t.value("to_name").toString(), QStringLiteral("Warehouse 2"));
        QCOMPARE(t.value("notes").toString(), QStringLiteral("shelf"));

        // A godown holding stock stays until its stock is moved out.
        QCOMPARE(m_server.post(kTools + "delete_godown", {{"id", w2Id}}, shop.token).status, 409);
        // Moving the 4 back empties the godown, and the same delete request that was refused just
        // above now goes through.
        QCOMPARE(transfer(shop, rice, w2Id, mainId, 4).status, 200);
        QCOMPARE(m_server.post(kTools + "delete_godown", {{"id", w2Id}}, shop.token).status, 200);
        QCOMPARE(rows(m_server.get(kTools + "godowns", shop.token)).size(), 1);

        // Another business sees none of it.
        const Shop other = newShop("other");
        // Saving with another business's godown id must answer as if that id did not exist, not
        // rename the godown.
        QCOMPARE(
            m_server.post(kTools + "save_godown", {{"id", mainId}, {"name", "Mine"}}, other.token)
                .status,
            404);
        QVERIFY(rows(m_server.get(kTools + "transfers", other.token)).isEmpty());
    }

    void writesNeedInventoryRights() {
        // This user has a store of its own but the role "staff". Reading the godowns is allowed
        // and changing them is not. Two of the requests have empty bodies and still get 403, so
        // the rights are checked before the input.
        const QString staff = m_server.registerAndLogin("clerk", "clerk@example.in", "secret1",
                                                        "Clerk Stores", "staff");
        QCOMPARE(m_server.post(kTools + "save_godown", {{"name", "Back room"}}, staff).status, 403);
        QCOMPARE(m_server.post(kTools + "transfer_stock", {}, staff).status, 403);
        QCOMPARE(m_server.post(kPlus + "add_serials", {}, staff).status, 403);
        QCOMPARE(m_server.get(kTools + "godowns", staff).status, 200);
    }

    // A bill naming products on several lines, one of them held partly in
    // another godown, another in batches, a third keeping no stock: after
    // each step (the bill, a sale, an edit, a delete) every product's stock,
    // its split over the godowns (a decrease takes the main godown's share,
    // then the other godown's), its value at the moving average, the
    // batches left, a stock move a tracked line and the running figures as a
    // rebuild makes them.
    void aBillOfManyLinesMovesStockAsItsLinesDo() {
        const Shop shop = newShop("lines");
        const qint64 rice = addProduct(shop, "Rice", "10");  // opening 10 at ₹60
        // No opening stock, so the bill's two batches are all the dal there is. Once the bill is
        // deleted, the sale of 3 leaves -3.
        const qint64 dal = addProduct(shop, "Dal", "0", {{"track_batch", "1"}});
        // The returned id is not used, because the product list that addProduct searches leaves
        // out products that keep no stock. The database is asked for it below.
        addProduct(shop, "Packing", "0", {{"track_stock", "0"}});
        const qint64 w2 = m_server.post(kTools + "save_godown", {{"name", "W2"}}, shop.token)
                              .json.value("godown")
                              .toObject()
                              .value("id")
                              .toInteger();
        const qint64 mainId = rows(m_server.get(kTools + "godowns", shop.token))
                                  .first()
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        // This leaves 4 in the main godown and 6 in W2, so that a later decrease can exceed the
        // main godown's share and has to draw on W2.
        QCOMPARE(transfer(shop, rice, mainId, w2, 6).status, 200);
        // Set by the first step and read by the later ones, which is why the lambdas capture it by
        // reference. The loop also uses it to count the bill's stock moves, even after the bill is
        // deleted.
        qint64 bill = 0;
        SqliteDb db;
        // A second connection to the server's own database file, for figures that the test does
        // not read over HTTP: Packing's id and stock, the stock moves and the running figures.
        db.open(m_server.dbPath());
        const qint64 business =
            db.scalar(QStringLiteral("SELECT business_id FROM products WHERE id = ?"), {rice})
                .toLongLong();
        // Listed with the products that keep stock only: found by its name.
        const qint64 pack = db.scalar(QStringLiteral("SELECT id FROM products WHERE name = "
                                                     "'Packing' AND business_id = ?"),
                                      {business})
                                .toLongLong();

        // The dal costs 4 × 10 + 5 × 12 = ₹100 for 9. After 3 are sold, the 6 left are worth 100 ×
        // 6 / 9 = ₹66.67. Both expiry dates lie within the 365 days that the loop asks the report
        // for.
        const QJsonArray dalLines{billLine(dal, "4", "10", "D1", "2026-09-30"),
                                  billLine(dal, "5", "12", "D2", "2026-12-31")};
        // Puts the first dal line after the first rice line and the other at the end, so lines of
        // one product are not all neighbours. Three rice lines give rice, dal, rice, rice, dal,
        // packing. At least one rice line is needed for the insert at index 1.
        const auto billBody = [&](const QJsonArray& riceLines) {
            QJsonArray items = riceLines;
            items.insert(1, dalLines.at(0));
            items.append(dalLines.at(1));
            items.append(billLine(pack, "1", "100"));
            return items;
        };
        // An action and the figures that must hold once it has run. The steps build on one
        // another, so their order matters and a changed quantity shifts the figures of the steps
        // after it.
        struct Step {
            const char* what;
            std::function<void()> run;
            double riceStock, riceMain, riceW2, dalStock;
            // The digit separator marks off the paise: 950'00 is ₹950.00.
            qint64 riceValue, dalValue;  // at their moving average, paise
            QList<double> batches;       // D1, D2 left
            qint64 billMoves;
        };
        // A failed comparison here returns only from this lambda, so the loop asks after each run
        // whether the test has failed.
        const auto ok = [](const HttpResult& r) {
            if (r.status != 200)
                qWarning() << r.body;
            QCOMPARE(r.status, 200);
        };
        const Step steps[] = {
            {"bill: rice on three lines, dal on two",
             [&] {
                 // The rice adds 6 for 100 + 180 + 70 = ₹350 to the opening 10 at ₹600, giving 16
                 // worth ₹950. All 6 go into the main godown, which then holds 10. Three rice and
                 // two dal lines make 5 moves; the packing line makes none.
                 bill = buy(shop, billBody({billLine(rice, "2", "50"), billLine(rice, "3", "60"),
                                            billLine(rice, "1", "70")}));
             },
             16,
             10,
             6,
             9,
             950'00,
             100'00,
             {4, 5},
             5},
            {"sale of 8 rice (the main godown holds 10) and 3 dal",
             [&] {
                 // The average is 950 / 16 = ₹59.375, so the 8 left are worth ₹475. The main
                 // godown covers the whole sale and W2 keeps its 6. The dal comes out of D1, which
                 // expires first and drops from 4 to 1.
                 sell(shop, {saleLine(rice, "8"), saleLine(dal, "3")});
             },
             8,
             2,
             6,
             6,
             475'00,
             66'67,
             {1, 5},
             5},
            {"edit: rice on two other lines",
             [&] {
                 // The dal lines are sent again unchanged, so the batches must still show what the
                 // sale took: 1 left in D1 and 5 in D2. Two rice and two dal lines now make 4
                 // moves.
                 QJsonObject body{
                     {"id", bill},
                     {"vendor_id", QString::number(shop.vendorId)},
                     {"date", "2026-06-01"},
                     {"payment_mode", "Credit"},
                     {"items", billBody({billLine(rice, "4", "50"), billLine(rice, "3", "55")})}};
                 ok(m_server.post("/purchase.php?action=update_invoice", body, shop.token));
             },
             // Taking the 6 back out draws 4 from W2 (the main godown held
             // 2); the 7 come into the main godown. The bill's date holds the
             // 7 at ₹365 in place of the 6 at ₹350: with the opening 10 at
             // ₹600, 17 at ₹965 of which the sale takes 8 (₹454.12). The
             // bill's moves are its lines as they stand, the old ones gone.
             9,
             7,
             2,
             6,
             510'88,
             66'67,
             {1, 5},
             4},
            {"delete",
             [&] {
                 // Taking the 7 rice back empties the main godown and leaves the 2 in W2. The
                 // dal's batches came with the bill and go with it, so the report must list none.
                 ok(m_server.request(
                     "DELETE", "/purchase.php?action=delete_invoice&id=" + QString::number(bill),
                     {}, shop.token));
             },
             // As if the bill had never been: the sale takes 8 of the
             // opening 10 at ₹60; the dal, never held, is sold short at its
             // purchase price (₹60), and stands so.
             2,
             0,
             2,
             -3,
             120'00,
             -180'00,
             {},
             0},
        };
        for (const Step& step : steps) {
            step.run();
            // The checks inside run leave only their own lambda or helper when they fail. Stopping
            // here keeps one failed request from setting off misleading mismatches in the figures
            // below.
            if (QTest::currentTestFailed())
                return;
            const QJsonObject riceRow = stockRow(shop, "Rice");
            // Comparing doubles with == works here because the quantities are whole numbers, which
            // a double holds exactly. QVERIFY2 is used so that a failure names the step.
            QVERIFY2(riceRow.value("total").toDouble() == step.riceStock, step.what);
            QVERIFY2(held(riceRow, mainId) == step.riceMain, step.what);
            QVERIFY2(held(riceRow, w2) == step.riceW2, step.what);
            QVERIFY2(stockRow(shop, "Dal").value("total").toDouble() == step.dalStock, step.what);
            // Packing is on the bill and on its edit, yet its stored stock must stay 0 because it
            // keeps no stock.
            QVERIFY2(
                db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"), {pack})
                        .toLongLong() == 0,
                step.what);
            QVERIFY2(stockValue(shop, "Rice") == step.riceValue, step.what);
            QVERIFY2(stockValue(shop, "Dal") == step.dalValue, step.what);
            QList<double> batches;
            for (const QJsonValue& b :
                 rows(m_server.get(kTools + "expiry_report&days=365", shop.token)))
                batches << b.toObject().value("quantity").toDouble();
            // The lists are compared in order, and the report puts the earlier expiry first, so D1
            // comes before D2.
            QVERIFY2(batches == step.batches, step.what);
            // An edit must replace the bill's moves and a delete must remove them; moves left over
            // from the old lines would raise this count.
            QVERIFY2(db.scalar(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE ref_id = ? "
                                              "AND kind = 'purchase'"),
                               {bill})
                             .toLongLong() == step.billMoves,
                     step.what);
            // Expected to be empty after every step. Otherwise its entries are printed one to a
            // line under the step's name.
            const QStringList drift = test::runningFiguresDrift(db, business);
            QVERIFY2(drift.isEmpty(), qPrintable(QLatin1String(step.what) + QLatin1String(": ") +
                                                 drift.join(QLatin1Char('\n'))));
        }
    }

    // Batches come in on purchase bills; sales take the earliest expiry
    // first; the report counts days from the server's today.
    void expiryReportFollowsPurchasesAndSales() {
        const Shop shop = newShop("batches");
        const qint64 syrup = addProduct(shop, "Syrup", "0", {{"track_batch", "1"}, {"mrp", "80"}});
        // Counted from the server's today, these expire at -3, 30 and 199 days. The limits asked
        // for below are chosen around those numbers.
        buy(shop, {billLine(syrup, "10", "50", "B-OLD", "2026-06-12"),
                   billLine(syrup, "6", "40", "B-SOON", "2026-07-15"),
                   billLine(syrup, "4", "40", "B-LATE", "2026-12-31")});
        // 12 sold: the expired batch goes first, then two of the next.
        const qint64 invoice = sell(shop, {saleLine(syrup, "12")});

        // The sale used up all 10 of B-OLD and 2 of B-SOON. An empty batch is not listed and
        // B-LATE is beyond 90 days, so B-SOON is alone with 4 left.
        HttpResult r = m_server.get(kTools + "expiry_report&days=90", shop.token);
        QCOMPARE(r.status, 200);
        QJsonArray data = rows(r);
        QCOMPARE(data.size(), 1);
        QJsonObject soon = data.first().toObject();
        QCOMPARE(soon.value("batch_no").toString(), QStringLiteral("B-SOON"));
        QCOMPARE(soon.value("days_left").toInteger(), 30);
        QCOMPARE(soon.value("quantity").toDouble(), 4.0);
        // Valued at the batch's own purchase price, 4 × 40, not at an average over the three
        // batches.
        QCOMPARE(soon.value("stock_value").toDouble(), 160.0);
        QCOMPARE(soon.value("mrp").toDouble(), 80.0);
        QCOMPARE(r.json.value("expired_count").toInteger(), 0);

        // Deleting the invoice gives the batches back: the expired one shows again.
        QCOMPARE(m_server
                     .request("DELETE",
                              "/sales.php?action=delete_invoice&id=" + QString::number(invoice), {},
                              shop.token)
                     .status,
                 200);
        // B-SOON has exactly 30 days left, so this also shows that the limit is inclusive. Expired
        // batches are listed whatever the limit.
        r = m_server.get(kTools + "expiry_report&days=30", shop.token);
        data = rows(r);
        QCOMPARE(data.size(), 2);
        const QJsonObject old = data.first().toObject();
        QCOMPARE(old.value("batch_no").toString(), QStringLiteral("B-OLD"));
        QCOMPARE(old.value("days_left").toInteger(), -3);
        QCOMPARE(old.value("stock_value").toDouble(), 500.0);
        QCOMPARE(r.json.value("expired_count").toInteger(), 1);
        QCOMPARE(r.json.value("expired_value").toDouble(), 500.0);
        // This total includes the expired batch: 500 for B-OLD plus 6 × 40 = 240 for B-SOON.
        QCOMPARE(r.json.value("expiring_value").toDouble(), 740.0);
        // B-LATE, at 199 days, is outside a limit of 180 and inside one of 200.
        QCOMPARE(rows(m_server.get(kTools + "expiry_report&days=180", shop.token)).size(), 2);
        QCOMPARE(rows(m_server.get(kTools + "expiry_report&days=200", shop.token)).size(), 3);
        QCOMPARE(m_server.get(kTools + "expiry_report&days=abc", shop.token).status, 422);
    }

    void serialRegister() {
        const Shop shop = newShop("serials");
        const qint64 phone = addProduct(shop, "Phone", "0", {{"track_serial", "1"}});
        // Lines and commas split; blanks and repeats skipped; existing ones counted.
        HttpResult r = m_server.post(
            kPlus + "add_serials", {{"product_id", phone}, {"serials", "SN1, SN2\n\nSN3,SN1\r\n"}},
            shop.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("added").toInteger(), 3);
        // The second SN1 in the same text is dropped without being counted; duplicates counts only
        // serials that were already in the register, as SN3 is in the next request.
        QCOMPARE(r.json.value("duplicates").toInteger(), 0);
        r = m_server.post(kPlus + "add_serials", {{"product_id", phone}, {"serials", "SN3\nSN4"}},
                          shop.token);
        QCOMPARE(r.json.value("added").toInteger(), 1);
        QCOMPARE(r.json.value("duplicates").toInteger(), 1);
        // Text that holds only separators and blanks yields no serial at all and is refused, not
        // answered with 0 added.
        QCOMPARE(m_server
                     .post(kPlus + "add_serials", {{"product_id", phone}, {"serials", " , \n"}},
                           shop.token)
                     .status,
                 422);

        // Serials on a purchase bill enter the register naming the bill.
        buy(shop, {billLine(phone, "2", "9000", {}, {}, "SN5, SN6")});
        // Used again after the sale and after the deletion, so that the same query shows the stock
        // shrinking from 6 to 4.
        const QString inStock =
            kPlus + "serials&status=IN_STOCK&product_id=" + QString::number(phone);
        QJsonArray list = rows(m_server.get(inStock, shop.token));
        QCOMPARE(list.size(), 6);
        // The fifth row is SN5 because four serials were registered by hand before the bill
        // brought in two more.
        const QJsonObject sn5 = list.at(4).toObject();
        QCOMPARE(sn5.value("serial_no").toString(), QStringLiteral("SN5"));
        QCOMPARE(sn5.value("purchase_invoice_number").toString(), QStringLiteral("PB-0001"));

        // A sale marks its serials sold, naming invoice, customer and date.
        sell(shop, {saleLine(phone, "1", {"SN2"})});
        list = rows(m_server.get(kPlus + "serials&status=SOLD", shop.token));
        QCOMPARE(list.size(), 1);
        const QJsonObject sold = list.first().toObject();
        QCOMPARE(sold.value("serial_no").toString(), QStringLiteral("SN2"));
        QCOMPARE(sold.value("customer_name").toString(), QStringLiteral("Buyer serials"));
        QCOMPARE(sold.value("sale_date").toString(), QStringLiteral("2026-06-15"));
        QVERIFY(!sold.value("sales_invoice_number").toString().isEmpty());
        // The search ignores case and also finds the sold SN2, since no status is given. The next
        // line shows that it matches inside a serial too, not only at its start.
        QCOMPARE(rows(m_server.get(kPlus + "serials&q=sn", shop.token)).size(), 6);
        QCOMPARE(rows(m_server.get(kPlus + "serials&q=N6", shop.token)).size(), 1);
        // An unknown status is refused, not treated as a filter that matches nothing.
        QCOMPARE(m_server.get(kPlus + "serials&status=LOST", shop.token).status, 422);

        // Only serials in stock can be deleted.
        const HttpResult refused =
            m_server.post(kPlus + "delete_serial", {{"id", sold.value("id")}}, shop.token);
        QCOMPARE(refused.status, 409);
        QCOMPARE(m_server
                     .post(kPlus + "delete_serial", {{"id", list.first().toObject().value("id")}},
                           shop.token)
                     .status,
                 409);
        // SN1 heads the list and is still in stock, so deleting it is allowed. Of the six serials,
        // one is sold and one is now deleted, which leaves 4.
        const QJsonValue sn1 =
            rows(m_server.get(inStock, shop.token)).first().toObject().value("id");
        QCOMPARE(m_server.post(kPlus + "delete_serial", {{"id", sn1}}, shop.token).status, 200);
        QCOMPARE(rows(m_server.get(inStock, shop.token)).size(), 4);
    }
};

// The macro defines a function called main, and inside this namespace that is test_godowns::main,
// not the program's entry point, so it runs only when other code calls it.
QTEST_GUILESS_MAIN(GodownsTest)

}  // namespace test_godowns

#include "test_godowns.moc"
