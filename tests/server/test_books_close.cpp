// Through real HTTP: the books lock (who may set it, what it takes, and the
// writes of every module it refuses), and deleted invoices with their
// restore (stock, balance and payments come back once).

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_books_close {

namespace {

// Noon UTC on 15 June 2026: the same date in every time zone the server may run in.
constexpr qint64 kNow = 1781524800;

// Both lock endpoints are used by every role here: reading needs only a token, while setting
// answers 403 to anyone but the owner.
const QString kLock = QStringLiteral("/business_tools.php?action=books_lock");
const QString kSetLock = QStringLiteral("/business_tools.php?action=set_books_lock");
// Each call appends the action name to this prefix, and further parameters after it with "&", so
// the prefix has to end in "action=".
const QString kSales = QStringLiteral("/sales.php?action=");
// The server writes the lock date day first in this message, though it takes and returns it as
// 2025-03-31. The text fits that one lock date; the check under a lock of today spells out its
// own.
const QString kClosed = QStringLiteral("Books are closed up to 31-03-2025.");

// What one test needs to act as a business owner: the login token sent with each request and the
// ids its bodies refer to. newShop fills it; an id still 0 means that its setup step returned
// none.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 vendorId = 0;
    qint64 productId = 0;
};

// A reply without a "data" array gives an empty array instead of an error, so checks on a list
// that should hold something also catch a failed request.
QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

}  // namespace

// Qt Test runs all slots on one object, so they share one server and one database. Each slot
// therefore registers its own shop under a different tag and checks only that shop's stock,
// balance and ids.
class BooksCloseTest : public QObject {
    Q_OBJECT

    TestServer m_server{[](srv::ServerConfig& c) {
        // With the clock fixed, "today" is 2026-06-15 on every run. The cases for today and
        // tomorrow, and the stock adjustment that carries no date, depend on it.
        c.clock = [] {
            return kNow;
        };
    }};

    // Opens a second connection to the server's own database file for the length of one call. It
    // is for setup and checks that the tests do not make over HTTP; the connection ends with the
    // scope, before the next request is sent.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // The reply nests the new party under its own type, as in {"customer": {"id": 7}}, so `type`
    // serves both as the request field and as the key to read. A refused request gives 0.
    qint64 partyId(const Shop& shop, const char* type, const QString& name) {
        const HttpResult r = m_server.post(QStringLiteral("/parties.php?action=add"),
                                           {{"type", type}, {"name", name}}, shop.token);
        return r.json.value(QLatin1String(type)).toObject().value("id").toInteger();
    }

    // A business with a customer, a vendor and a product with 10 in stock.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Stores");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        // The id is looked up by name because the login helper hands back only a token. Should the
        // name occur twice, the highest id wins, which is the business just registered.
        withDb([&](SqliteDb& db) {
            shop.businessId = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? "
                                                       "ORDER BY id DESC LIMIT 1"),
                                        {business})
                                  .toLongLong();
            // Stock is stored as an integer scaled by Money::kScale, so 10 pieces are written as
            // 10 * kScale; stock() undoes the scaling. The product is inserted with track_stock
            // set to 1, and the tests count on sales moving its quantity.
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                      "purchase_price_paise, stock_micro, track_stock) "
                                      "VALUES (?, 'Lamp', '9405', 'Pcs', 5000, ?, 1)"),
                       {shop.businessId, qint64(10) * Money::kScale});
            // SQLite keeps the last row id per connection, so it must be read here, inside the
            // same withDb call as the insert.
            shop.productId = db.lastInsertRowId();
        });
        shop.customerId = partyId(shop, "customer", QStringLiteral("Asha Traders"));
        shop.vendorId = partyId(shop, "vendor", QStringLiteral("Kiran Supplies"));
        return shop;
    }

    // With the default quantity the invoice comes to 2 x 100 = 200 plus 18% GST of 36, so 236 in
    // total. The stock and balance figures in the tests rest on these values: each such invoice
    // takes 2 pieces and, being on credit, adds 236 to what the customer owes.
    QJsonObject invoiceBody(const Shop& shop, const QString& date, const char* qty = "2") {
        const QJsonObject line{{"product_id", QString::number(shop.productId)},
                               {"quantity", qty},
                               {"qty_display", qty},
                               {"unit_used", "Pcs"},
                               {"price", "100"},
                               {"discount", "0"},
                               {"gst_rate", "18"}};
        return {{"customer_id", QString::number(shop.customerId)},
                {"date", date},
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
                {"items", QJsonArray{line}}};
    }

    // Returns the whole reply so that a test can either check a refusal or pass it to idOf.
    HttpResult createInvoice(const Shop& shop, const QString& date) {
        return m_server.post(kSales + "create_invoice", invoiceBody(shop, date), shop.token);
    }

    // Gives 0 when the reply holds no invoice, as after a refusal.
    static qint64 idOf(const HttpResult& r) {
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // The id travels in the query string and the body stays empty, unlike restore, which posts the
    // id as JSON.
    HttpResult deleteInvoice(const Shop& shop, qint64 id) {
        return m_server.request(QStringLiteral("DELETE"),
                                kSales + "delete_invoice&id=" + QString::number(id), {},
                                shop.token);
    }

    HttpResult restore(const Shop& shop, qint64 id) {
        return m_server.post(kSales + "restore_invoice", {{"id", QString::number(id)}}, shop.token);
    }

    // Takes a QJsonValue and not a string so that the refusal cases can also send a number and a
    // JSON null.
    HttpResult setLock(const Shop& shop, const QJsonValue& date) {
        return m_server.post(kSetLock, {{"locked_until", date}}, shop.token);
    }

    // Reads the stored quantity straight from the database and turns the scaled integer back into
    // pieces, so 8 * kScale comes back as 8.0.
    double stock(const Shop& shop) {
        double value = -1;
        withDb([&](SqliteDb& db) {
            value = Money::fromUnits(
                        db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"),
                                  {shop.productId})
                            .toLongLong())
                        .toDouble();
        });
        return value;
    }

    // Finds the customer in the party list, as a client would see it. A positive figure is what
    // the customer owes and a negative one is money held for them. -1 stands for "not found or not
    // a number"; no test expects that value.
    double balance(const Shop& shop) {
        const HttpResult r = m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value("id").toInteger() == shop.customerId)
                return row.toObject().value("balance").toDouble(-1);
        return -1;
    }

    // Keeps the order of the reply, which the newest-first check on deleted invoices needs.
    QList<qint64> ids(const HttpResult& list) {
        QList<qint64> out;
        for (const QJsonValue& v : rows(list)) out << v.toObject().value("id").toInteger();
        return out;
    }

    // Writes of the other modules, each dated `date`.
    QList<std::pair<const char*, HttpResult>> otherWrites(const Shop& shop, const QString& date,
                                                          qint64 rent, qint64 capital) {
        const QJsonObject billLine{{"product_id", QString::number(shop.productId)},
                                   {"quantity", "1"},
                                   {"qty_display", "1"},
                                   {"unit_used", "Pcs"},
                                   {"price", "60"},
                                   {"gst_rate", "0"}};
        const QJsonObject bill{{"vendor_id", QString::number(shop.vendorId)},
                               {"date", date},
                               {"due_date", ""},
                               {"vendor_invoice", "V-" + date},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"is_inter_state_manual", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"items", QJsonArray{billLine}}};
        // The payment names no invoice: it is a plain receipt on the customer's account, so the
        // lock can only go by the payment's own date.
        const QJsonObject payment{{"type", "receipt"},
                                  {"party_name", "Asha Traders"},
                                  {"party_id", shop.customerId},
                                  {"party_type", "customer"},
                                  {"amount", 50},
                                  {"payment_mode", "Cash"},
                                  {"date", date},
                                  {"reference", ""},
                                  {"notes", ""}};
        const QJsonObject expense{{"amount", "1500"},
                                  {"category", "Rent"},
                                  {"description", "Shop"},
                                  {"payment_mode", "Cash"},
                                  {"date", date}};
        // Debit and credit are both 500 so that the entry balances; a refusal under the lock then
        // comes from its date and not from its amounts.
        const QJsonObject journal{
            {"date", date},
            {"narration", "Rent"},
            {"lines",
             QJsonArray{
                 QJsonObject{{"account_id", rent}, {"entry_type", "DEBIT"}, {"amount", 500}},
                 QJsonObject{{"account_id", capital}, {"entry_type", "CREDIT"}, {"amount", 500}}}}};
        // The four requests are sent in this order while the list is being built, so all of them
        // have run before the caller looks at the first reply. The names serve as failure
        // messages.
        return {
            {"bill", m_server.post("/purchase.php?action=create_invoice", bill, shop.token)},
            {"payment", m_server.post("/accounting.php?action=add_payment", payment, shop.token)},
            {"expense", m_server.post("/purchase.php?action=add_expense", expense, shop.token)},
            {"journal entry",
             m_server.post("/accounting.php?action=create_journal_entry", journal, shop.token)},
        };
    }

    // Here the new id sits at the top level of the reply, not nested as for parties and invoices.
    // Journal lines need real accounts of the same shop, so these are created before the lock is
    // set.
    qint64 account(const Shop& shop, const QString& name, const char* type) {
        return m_server
            .post("/accounting.php?action=create_account", {{"name", name}, {"type", type}},
                  shop.token)
            .json.value("id")
            .toInteger();
    }

private slots:
    // Only the owner sets the lock; it takes an ISO date not after today or
    // "" to reopen; every role reads it.
    void theLockTakesADateUpToTodayFromTheOwnerOnly() {
        const Shop shop = newShop(QStringLiteral("lockset"));
        // The fallback "x" tells an absent or non-string field from an empty one: only a real ""
        // in the reply compares equal to the empty QString.
        QCOMPARE(m_server.get(kLock, shop.token).json.value("locked_until").toString("x"),
                 QString());

        struct Refusal {
            const char* name;
            QJsonValue value;
        };
        // Each value breaks one rule: an impossible month, missing zero padding, the wrong order
        // of parts, a date one day past the fixed clock, the right digits as a JSON number, null
        // in place of "", and plain text. Null must not count as a request to reopen.
        for (const Refusal& c :
             {Refusal{"month 13", "2025-13-01"}, Refusal{"short date", "2025-3-31"},
              Refusal{"day-month-year", "31-03-2025"}, Refusal{"tomorrow", "2026-06-16"},
              Refusal{"a number", 20250331}, Refusal{"null", QJsonValue::Null},
              Refusal{"words", "soon"}}) {
            const HttpResult r = setLock(shop, c.value);
            QVERIFY2(r.status == 422, c.name);
            // The fallback is true, so a reply that leaves out "success" fails here instead of
            // passing as false.
            QCOMPARE(r.json.value("success").toBool(true), false);
        }
        // None of the refused values may have changed the lock, so it still reads as open.
        QCOMPARE(m_server.get(kLock, shop.token).json.value("locked_until").toString("x"),
                 QString());

        HttpResult r = setLock(shop, "2026-06-15");  // today
        QCOMPARE(r.status, 200);
        // The lock may also move back: from 2026-06-15 to 2025-03-31, which opens the days between
        // again.
        r = setLock(shop, "2025-03-31");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("locked_until").toString(), QStringLiteral("2025-03-31"));
        QCOMPARE(m_server.get(kLock, shop.token).json.value("locked_until").toString(),
                 QStringLiteral("2025-03-31"));

        // A manager may read the lock of their business but not set it.
        const QString manager = m_server.registerAndLogin(
            "mgr", "mgr@example.in", "secret1", "Managed Stores", QStringLiteral("manager"));
        QCOMPARE(m_server.get(kLock, manager).status, 200);
        // The manager belongs to a business of their own and sends a date the owner was just
        // allowed to set, so the 403 is about the role and nothing else.
        QCOMPARE(m_server.post(kSetLock, {{"locked_until", "2025-03-31"}}, manager).status, 403);

        r = setLock(shop, "");
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server.get(kLock, shop.token).json.value("locked_until").toString("x"),
                 QString());
    }

    // Every write dated on or before the lock is refused, in every module,
    // and succeeds again once the books are reopened.
    void theLockRefusesEveryWriteOnOrBeforeItsDate() {
        const Shop shop = newShop(QStringLiteral("lockwrites"));
        const qint64 rent = account(shop, QStringLiteral("Shop Rent"), "EXPENSE");
        const qint64 capital = account(shop, QStringLiteral("Capital"), "EQUITY");
        // Both March invoices have to be made, and one of them deleted, while the books are still
        // open; once the lock is set, the same calls are refused.
        const qint64 march = idOf(createInvoice(shop, "2025-03-15"));
        const qint64 deletedBefore = idOf(createInvoice(shop, "2025-03-20"));
        QCOMPARE(deleteInvoice(shop, deletedBefore).status, 200);
        QCOMPARE(setLock(shop, "2025-03-31").status, 200);

        // A failed check returns from this lambda only. Qt still marks the test as failed, but the
        // calls after it go on running.
        const auto refusedWith = [&](const HttpResult& r, const char* what) {
            QVERIFY2(r.status == 422, what);
            QCOMPARE(r.json.value("message").toString(), kClosed);
        };
        // The lock date itself is closed: 31 March is refused and 1 April, the next day, is
        // accepted.
        refusedWith(createInvoice(shop, "2025-03-31"), "invoice on the lock date");
        const HttpResult april = createInvoice(shop, "2025-04-01");
        QCOMPARE(april.status, 200);
        const qint64 aprilId = idOf(april);
        // The stored date of this invoice, 1 April, is open and only the new date is closed, so
        // the update has to be checked against the date it moves to. The body is kept for the same
        // call after reopening.
        QJsonObject moved = invoiceBody(shop, "2025-03-30");
        moved.insert("id", QString::number(aprilId));
        refusedWith(m_server.post(kSales + "update_invoice", moved, shop.token),
                    "moving an invoice into the closed period");
        // Neither deleting nor restoring sends a date, so the server has to go by the date stored
        // on the invoice, 15 March here and 20 March for the restore.
        refusedWith(deleteInvoice(shop, march), "deleting a closed invoice");
        refusedWith(restore(shop, deletedBefore), "restoring a closed invoice");
        for (const auto& [what, r] : otherWrites(shop, "2025-03-31", rent, capital))
            refusedWith(r, what);
        // Nothing of the refused writes stayed: stock moved by April's sale only.
        QCOMPARE(stock(shop), 6.0);  // 10 - March - April

        // A lock of today closes today's stock adjustments too.
        QCOMPARE(setLock(shop, "2026-06-15").status, 200);
        // The request has no date and counts as made on the clock's day, 15 June 2026. That is why
        // the lock is first moved up to that day.
        const HttpResult adjust = m_server.post(
            "/inventory.php?action=adjust_stock",
            {{"product_id", shop.productId}, {"quantity", "1"}, {"type", "add"}}, shop.token);
        QCOMPARE(adjust.status, 422);
        QCOMPARE(adjust.json.value("message").toString(),
                 QStringLiteral("Books are closed up to 15-06-2026."));

        // From here the calls refused above are repeated with the same ids and dates. Their
        // success shows that the lock alone stood in the way and that the refusals left those
        // invoices as they were.
        QCOMPARE(setLock(shop, "").status, 200);
        QCOMPARE(createInvoice(shop, "2025-03-31").status, 200);
        QCOMPARE(m_server.post(kSales + "update_invoice", moved, shop.token).status, 200);
        QCOMPARE(deleteInvoice(shop, march).status, 200);
        QCOMPARE(restore(shop, deletedBefore).status, 200);
        for (const auto& [what, r] : otherWrites(shop, "2025-03-31", rent, capital))
            QVERIFY2(r.status == 200, what);
    }

    // Deleting gives the stock and the balance back; restoring takes them
    // again, once; what was paid stays on the customer's account between.
    void aRestoredInvoiceMovesStockAndBalanceOnce() {
        const Shop shop = newShop(QStringLiteral("restore"));
        const HttpResult created = createInvoice(shop, "2026-06-01");
        QCOMPARE(created.status, 200);
        const qint64 id = idOf(created);
        const QString number =
            created.json.value("invoice").toObject().value("invoice_number").toString();
        // 10 in stock less the 2 sold; the balance below is the invoice total of 236.
        QCOMPARE(stock(shop), 8.0);
        QCOMPARE(balance(shop), 236.0);
        QCOMPARE(deleteInvoice(shop, id).status, 200);
        QCOMPARE(stock(shop), 10.0);
        QCOMPARE(balance(shop), 0.0);

        const HttpResult deleted = m_server.get(kSales + "deleted_invoices", shop.token);
        QCOMPARE(deleted.status, 200);
        // Compares the whole list, so the deleted invoice must be there and be the only one for
        // this shop.
        QCOMPARE(ids(deleted), QList<qint64>{id});
        const QJsonObject row = rows(deleted).first().toObject();
        QCOMPARE(row.value("invoice_number").toString(), number);
        QCOMPARE(row.value("party_name").toString(), QStringLiteral("Asha Traders"));
        QCOMPARE(row.value("total").toDouble(), 236.0);
        // Checks only that a value at least as long as a date such as 2026-06-15 is present, not
        // which moment it names.
        QVERIFY(row.value("deleted_at").toString().size() >= 10);

        const HttpResult restored = restore(shop, id);
        QCOMPARE(restored.status, 200);
        QCOMPARE(restored.json.value("success").toBool(), true);
        QCOMPARE(stock(shop), 8.0);
        QCOMPARE(balance(shop), 236.0);
        QVERIFY(ids(m_server.get(kSales + "invoices&page=1&limit=50", shop.token)).contains(id));
        QVERIFY(ids(m_server.get(kSales + "deleted_invoices", shop.token)).isEmpty());

        // The invoice is live again, so a second restore is a conflict. Had it been applied, stock
        // would drop to 6 and the balance rise to 472; the two checks below rule that out.
        const HttpResult again = restore(shop, id);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.json.value("success").toBool(true), false);
        QCOMPARE(stock(shop), 8.0);
        QCOMPARE(balance(shop), 236.0);

        // A part payment stays the customer's while its invoice is deleted,
        // and settles it again when it comes back.
        QCOMPARE(m_server
                     .post(kSales + "record_payment",
                           {{"invoice_id", QString::number(id)},
                            {"amount", "100"},
                            {"payment_mode", "Cash"},
                            {"date", "2026-06-10"}},
                           shop.token)
                     .status,
                 200);
        // 236 less the 100 paid.
        QCOMPARE(balance(shop), 136.0);
        QCOMPARE(deleteInvoice(shop, id).status, 200);
        // Deleting takes off the full 236, not just the 136 still due: 136 - 236 = -100, so the
        // payment is left as the customer's credit. Restoring adds the 236 back and gives 136
        // again.
        QCOMPARE(balance(shop), -100.0);
        QCOMPARE(restore(shop, id).status, 200);
        QCOMPARE(balance(shop), 136.0);
        const QJsonObject detail =
            m_server.get(kSales + "invoice_detail&id=" + QString::number(id), shop.token)
                .json.value("invoice")
                .toObject();
        // The balance alone would not show whether the 100 is tied to this invoice again, so the
        // invoice's own paid amount is checked as well.
        QCOMPARE(detail.value("paid_amount").toDouble(), 100.0);

        // The restore is in the audit trail as one.
        withDb([&](SqliteDb& db) {
            // Two restores succeeded in this test. The one answered with 409 must not leave an
            // entry, or the count would be 3.
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE "
                                              "business_id = ? AND action_type = 'restore'"),
                               {shop.businessId})
                         .toInt(),
                     2);
        });
    }

    void aRestoreIsRefusedWhenItsNumberWasReusedOrByAStaffMember() {
        const Shop shop = newShop(QStringLiteral("reuse"));
        const qint64 first = idOf(createInvoice(shop, "2026-06-01"));
        const qint64 second = idOf(createInvoice(shop, "2026-06-02"));
        QCOMPARE(deleteInvoice(shop, first).status, 200);
        QCOMPARE(deleteInvoice(shop, second).status, 200);
        // Newest deletion first.
        QCOMPARE(ids(m_server.get(kSales + "deleted_invoices", shop.token)),
                 (QList<qint64>{second, first}));

        const qint64 live = idOf(createInvoice(shop, "2026-06-03"));
        // The series never gives a number again; a database from before
        // numbers were unique may hold one twice.
        withDb([&](SqliteDb& db) {
            // The unique index would reject the duplicate number written next, so it has to go
            // first. The database is shared and the index stays dropped; this is the last slot to
            // run, so no other test meets it that way.
            db.exec(QStringLiteral("DROP INDEX sales_invoices_number_unique"));
            // Gives the live invoice the number of the deleted one, so that restoring `first`
            // would put the same number on two live invoices.
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = "
                                      "(SELECT invoice_number FROM sales_invoices WHERE id = ?) "
                                      "WHERE id = ?"),
                       {first, live});
        });
        const HttpResult reused = restore(shop, first);
        QCOMPARE(reused.status, 409);
        // Restoring a live invoice also answers 409, so the message is needed to tell that this
        // refusal is about the number.
        QVERIFY(reused.json.value("message").toString().contains("belongs to another invoice"));
        QCOMPARE(stock(shop), 8.0);  // the live invoice's 2 only

        // An id that matches no invoice gives 404, while one that is not a number is refused as
        // bad input with 422.
        QCOMPARE(restore(shop, 999999).status, 404);
        QCOMPARE(m_server.post(kSales + "restore_invoice", {{"id", "abc"}}, shop.token).status,
                 422);

        // Staff may see the bin but not restore from it.
        const QString staff = m_server.registerAndLogin("staffer", "staffer@example.in", "secret1",
                                                        "Staffed Stores", QStringLiteral("staff"));
        QCOMPARE(m_server.get(kSales + "deleted_invoices", staff).status, 200);
        // An owner gets 404 for an invoice that is not found; for staff the role decides first,
        // and the answer is 403.
        QCOMPARE(m_server.post(kSales + "restore_invoice", {{"id", "1"}}, staff).status, 403);
    }
};

QTEST_GUILESS_MAIN(BooksCloseTest)

}  // namespace test_books_close

#include "test_books_close.moc"
