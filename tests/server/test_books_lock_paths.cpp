// Through real HTTP, every write that reaches the books against the books
// lock: each is refused with the lock's message when it would change a
// closed period (dated on or before the lock date, a record of the closed
// period edited or deleted, an opening balance changed while any period is
// closed), changes nothing of the books then, and is taken when it does not
// (dated after the lock, or with the books open for an opening balance).

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>
#include <functional>

using test::HttpResult;
using test::TestServer;

namespace test_books_lock_paths {

namespace {

// Noon UTC on 15 June 2026: the same date in every time zone the server may run in.
constexpr qint64 kNow = 1781524800;
// The calendar date of kNow, written out by hand. The two must change together: writes that send
// no date are expected to land on this day, and the lock is put on it to refuse them. It is also
// the end date of the profit and loss statement that books() reads.
const QString kToday = QStringLiteral("2026-06-15");
// The latest lock date that still leaves kToday open, used for the accepted half of the
// Lock::Today cases.
const QString kYesterday = QStringLiteral("2026-06-14");
// The lock date of the YearEnd cases, and of the refused half of the Openings cases. Records made
// on 15 March 2025 fall behind it and those made on 15 April 2025 fall after it.
const QString kYearEnd = QStringLiteral("2025-03-31");

// Records a path works on, made while the books are open: one of the
// closed period and one after it, and anything else it needs.
struct Ids {
    // Usually the record dated behind the lock, but some paths borrow the field: a purchase order
    // stores its own id here, the journal entry its debit account, and the opening balance paths
    // the one record they change.
    qint64 closed = 0;
    // Usually the record dated after the lock. The journal entry path keeps its credit account
    // here, and paths that need a single record leave it at 0.
    qint64 open = 0;
    // An extra id with a meaning set by the path: an order line, a recurring template or the
    // godown that receives a transfer.
    qint64 other = 0;
};

// Where the lock stands for each side of a path.
enum class Lock {
    // Here the lock stays put and the write differs between the two calls.
    YearEnd,   // 31-03-2025 both times: a date on it (inside) or the day after (after)
    // These requests carry no date, so the test cannot move the write across the lock. It moves
    // the lock across the write instead: 15 June refuses, 14 June accepts.
    Today,     // writes dated today: the lock on today (inside) or yesterday (after)
    // An opening balance has no date to compare, so a lock on any day refuses it. The accepted
    // half therefore needs an empty lock, not merely an earlier one.
    Openings,  // opening balances: books closed up to 31-03-2025 (inside) or open (after)
};

}  // namespace

// Drives one running server over HTTP with a single login and a single business. initTestCase
// makes the shared party, vendor and product ids that the body builders put into requests, so it
// has to succeed before the other slots mean anything. Rows are not cleared between cases: each
// case makes its own records and compares the books only with a snapshot taken moments before.
class BooksLockPathsTest : public QObject {
    Q_OBJECT

    TestServer m_server{[](srv::ServerConfig& c) {
        // Replaces the server's clock with a constant, so a write without a date is dated kToday
        // on whatever day the test is run. Without it the Lock::Today cases would depend on the
        // real date.
        c.clock = [] {
            return kNow;
        };
    }};
    // Filled in by initTestCase and sent with every request made through post, del and books.
    QString m_token;
    // Read straight from the database, because lastId needs it to look only at this business's
    // rows.
    qint64 m_business = 0;
    qint64 m_customer = 0;
    qint64 m_vendor = 0;
    qint64 m_product = 0;
    // Counts the bill bodies built so far, not the bills stored. It gives each body a vendor
    // invoice number of its own, including bodies that are refused or that edit an existing bill.
    int m_bills = 0;

    // Runs fn on a separate connection to the server's own database file. The connection is local
    // to the call, so fn must copy out what it needs, as lastId does with its id.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }
    // Finds the newest row by its highest id, for creations whose reply is not read for an id. It
    // is right only straight after a successful insert into that table; after a failed one it
    // returns an older row. With no rows MAX gives NULL, which becomes 0. The table name is
    // spliced into the text because SQL cannot bind an identifier as a parameter, so callers pass
    // literals.
    qint64 lastId(const char* table) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            id = db.scalar(QStringLiteral("SELECT MAX(id) FROM %1 WHERE business_id = ?")
                               .arg(QLatin1String(table)),
                           {m_business})
                     .toLongLong();
        });
        return id;
    }

    // Leaves the status unchecked. Setup code that ignores the result shows a failure only later,
    // when the path's write is not answered as expected.
    HttpResult post(const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, m_token);
    }
    HttpResult del(const QString& path) {
        return m_server.request(QStringLiteral("DELETE"), path, {}, m_token);
    }
    // Reads the id of the object stored under key. A missing key, a missing id or one sent as a
    // string all come out as 0 rather than as an error, so a refused creation yields id 0.
    static qint64 idIn(const HttpResult& r, const char* key) {
        return r.json.value(QLatin1String(key)).toObject().value("id").toInteger();
    }
    // Picks the two days on either side of the boundary: 31 March 2025, the lock date itself, and
    // 1 April 2025, the first open day. Using the lock date rather than an earlier one proves that
    // the lock includes its own day.
    static QString day(bool inside) { return inside ? kYearEnd : QStringLiteral("2025-04-01"); }

    // One piece of the shared product, so each sale takes a single unit from the stock of 1000 set
    // up at the start.
    QJsonObject line(const char* price = "100") const {
        return {{"product_id", QString::number(m_product)},
                {"quantity", "1"},
                {"qty_display", "1"},
                {"unit_used", "Pcs"},
                {"price", price},
                {"discount", "0"},
                {"gst_rate", "18"}};
    }
    // Has no id: the edit paths insert one and send the same body to the update action, which
    // keeps everything but the fields under test as it was created.
    QJsonObject invoiceBody(const QString& date) const {
        return {{"customer_id", QString::number(m_customer)},
                {"date", date},
                {"invoice_type", "TAX_INVOICE"},
                {"payment_mode", "Credit"},
                {"is_inter_state", "0"},
                {"items", QJsonArray{line()}}};
    }
    // Not const, since every call takes the next number from m_bills. Two calls with the same date
    // give V-1 and V-2, so an edit built from here also changes the vendor's invoice number.
    QJsonObject billBody(const QString& date) {
        return {{"vendor_id", QString::number(m_vendor)},
                {"date", date},
                {"vendor_invoice", QStringLiteral("V-%1").arg(++m_bills)},
                {"payment_mode", "Credit"},
                {"is_inter_state", "0"},
                {"items", QJsonArray{line("60")}}};
    }
    QJsonObject quoteBody() const {
        return {{"customer_id", QString::number(m_customer)},
                {"date", "2026-06-01"},
                {"is_inter_state", "0"},
                {"items", QJsonArray{line()}}};
    }
    // The cost is a parameter so that an asset can be re-costed without touching its date; the
    // default is what asset() buys it for.
    QJsonObject assetBody(const QString& date, const char* cost = "10000") const {
        return {{"name", "Van"},       {"purchase_date", date},        {"cost", cost},
                {"paid_from", "Bank"}, {"depreciation_method", "WDV"}, {"depreciation_rate", 15}};
    }

    qint64 invoice(const QString& date) {
        return idIn(post("/sales.php?action=create_invoice", invoiceBody(date)), "invoice");
    }
    // The reply to a new bill names it "invoice", just as the sales side does, hence the same key.
    qint64 bill(const QString& date) {
        return idIn(post("/purchase.php?action=create_invoice", billBody(date)), "invoice");
    }
    // Here the id sits at the top level of the reply and not inside a named object, so idIn does
    // not fit.
    qint64 asset(const QString& date) {
        return post("/business_plus.php?action=save_fixed_asset", assetBody(date))
            .json.value("id")
            .toInteger();
    }
    // Builds a fresh name from the next expected id: if the highest party id is 7, the new party
    // is P8. Repeated calls therefore do not collide as long as ids keep growing. Must be called
    // with the books open when opening is not zero.
    qint64 party(const char* type, double opening) {
        const HttpResult r = post("/parties.php?action=add",
                                  {{"type", type},
                                   {"name", QStringLiteral("P%1").arg(lastId("parties") + 1)},
                                   {"opening_balance", opening},
                                   {"balance_type", "to_receive"}});
        return idIn(r, "party");
    }
    // Like party(), needs the books open for a non-zero opening balance, and names the account
    // after the next expected id.
    qint64 bank(double opening) {
        return post("/accounting.php?action=add_bank",
                    {{"name", QStringLiteral("Bank %1").arg(lastId("bank_accounts") + 1)},
                     {"opening_balance", opening}})
            .json.value("id")
            .toInteger();
    }
    // Takes the id from the table after the post rather than from the reply, so the result is the
    // new product only if the post was accepted, which for a non-zero opening needs open books.
    qint64 product(double opening) {
        post("/inventory.php?action=add",
             {{"name", QStringLiteral("Item %1").arg(lastId("products") + 1)},
              {"sale_price", "10"},
              {"unit", "Pcs"},
              {"opening_stock", opening}});
        return lastId("products");
    }
    // An order of one line; its line's id in `other`.
    Ids purchaseOrder() {
        // Ordered on 10 January 2025, well behind the lock, so the paths built on it show that the
        // date of the receipt or return decides and not that of the order. Ten pieces leave room
        // for the 2 or 5 received later.
        const HttpResult r =
            post("/purchase.php?action=create_purchase_order",
                 {{"vendor_id", QString::number(m_vendor)},
                  {"date", "2025-01-10"},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_product)},
                                                   {"quantity", "10"},
                                                   {"price", "100"},
                                                   {"gst_rate", "18"}}}}});
        Ids ids;
        ids.closed = idIn(r, "order");
        ids.other = m_server.orderLines(m_token, ids.closed).value(0);
        return ids;
    }

    // An empty date opens the books. The status is returned instead of checked here, so that a
    // caller can name the path it was working on when the lock could not be set.
    int setLock(const QString& date) {
        return post("/business_tools.php?action=set_books_lock", {{"locked_until", date}}).status;
    }

    // The books as the statements show them: any write that got through
    // changes one of these.
    QByteArray books() {
        // Joins the raw replies into one byte string for an exact comparison. This needs replies
        // that come out the same whenever the data is the same, so anything that varies from call
        // to call, such as a time stamp, would make every comparison fail.
        return m_server
                   .get("/accounting.php?action=profit_loss&from=2017-04-01&to=" + kToday, m_token)
                   .body +
               m_server.get("/accounting.php?action=trial_balance", m_token).body +
               m_server.get("/parties.php?type=customer", m_token).body +
               m_server.get("/parties.php?type=vendor", m_token).body +
               m_server.get("/inventory.php?action=products", m_token).body;
    }

private slots:
    // Qt Test calls this by name once before the other test slots; if a check in it fails, those
    // slots are not run.
    void initTestCase() {
        m_token = m_server.registerAndLogin("Lock", "lock@example.in", "secret1", "Lock Stores");
        // Must follow the registration, which creates the business this looks up by name.
        withDb([&](SqliteDb& db) {
            m_business =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Lock Stores'"))
                    .toLongLong();
            // Inserted directly to start with a known stock of 1000 pieces and no request
            // involved. Stock is stored as a whole number scaled by Money::kScale and the price in
            // paise, so 5000 is 50 rupees.
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                      "purchase_price_paise, stock_micro, track_stock) "
                                      "VALUES (?, 'Lamp', '9405', 'Pcs', 5000, ?, 1)"),
                       {m_business, qint64(1000) * Money::kScale});
            m_product = db.lastInsertRowId();
        });
        m_customer = idIn(post("/parties.php?action=add", {{"type", "customer"}, {"name", "Asha"}}),
                          "party");
        m_vendor =
            idIn(post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Kiran"}}), "party");
        // idIn turns a failed creation into 0, so this is where a broken setup is caught, before
        // bodies with party id 0 are sent.
        QVERIFY(m_customer > 0 && m_vendor > 0);
        // The stock transfer path takes the first and the last godown of the list as its two ends.
        // This one makes sure that they are different.
        QCOMPARE(post("/business_tools.php?action=save_godown", {{"name", "Back room"}}).status,
                 200);
    }

    // Runs a table of write paths through one procedure: with the books open, make the records;
    // lock, write, and expect a refusal that leaves the books unchanged; then move the lock or the
    // date and expect the same kind of write to be accepted. The second half proves that the first
    // was refused for the lock and not for a faulty request. A new way of writing to the books
    // needs a row here.
    void everyWriteIntoAClosedPeriodIsRefused() {
        struct Path {
            const char* name;
            Lock lock;
            // Runs once per path. Its ids go to both calls of write, so a refused call has to
            // leave the records fit for the accepted one.
            std::function<Ids()> setup;  // with the books open
            // Called first with inside true, which must be refused, then with false, which must be
            // accepted. Paths that ignore the flag send the same request twice and rely on the
            // lock being moved.
            std::function<HttpResult(const Ids&, bool inside)> write;
        };
        // For paths that create something from nothing but the shared party, vendor and product.
        const auto none = [] {
            return Ids{};
        };
        // Turns a maker of one dated record into a setup that makes two, one on each side of 31
        // March 2025. The inner lambda copies make, because the parameter is gone by the time the
        // setup runs. Braces evaluate from left to right, so a maker that reads lastId sees its
        // own row before the next is inserted.
        const auto pair = [](const std::function<qint64(const QString&)>& make) {
            return [make] {
                return Ids{make("2025-03-15"), make("2025-04-15"), 0};
            };
        };
        const auto invoices = pair([this](const QString& d) { return invoice(d); });
        const auto bills = pair([this](const QString& d) { return bill(d); });
        const auto assets = pair([this](const QString& d) { return asset(d); });
        // Picks the record whose own date is on the side being tested, for writes that are judged
        // by the record they touch.
        const auto target = [](const Ids& ids, bool inside) {
            return inside ? ids.closed : ids.open;
        };
        const QString sales = QStringLiteral("/sales.php?action=");
        const QString purchase = QStringLiteral("/purchase.php?action=");
        const QString accounting = QStringLiteral("/accounting.php?action=");
        const QString plus = QStringLiteral("/business_plus.php?action=");
        // Each kind of voucher a Tally import stores goes in by a way of its own.
        const auto tallyVoucher = [&](const char* type, const char* party) {
            // Captures by value on purpose: type and party are parameters of the outer lambda, and
            // references to them would dangle once it returns. The two voucher numbers keep the
            // accepted voucher distinct from the refused one, and 1 piece at 50 agrees with the
            // total of 50.
            return [this, sales, type, party](const Ids&, bool in) {
                return post(
                    sales + "upsert_from_tally",
                    {{"type", type},
                     {"party", party},
                     {"date", day(in)},
                     {"voucher_no", in ? "T-1" : "T-2"},
                     {"items", QJsonArray{QJsonObject{
                                   {"name", "Lamp"}, {"qty", 1}, {"rate", 50}, {"amount", 50}}}},
                     {"total", 50}});
            };
        };

        // Rows run from top to bottom against the same business, so stock and balances carry over
        // from one to the next. Their lambdas hold references to the locals above, which is sound
        // only because the table is used up inside this function.
        const Path paths[] = {
            // --- sales ---
            {"invoice created", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(sales + "create_invoice", invoiceBody(day(in)));
             }},
            {"invoice edited", Lock::YearEnd, invoices,
             [&](const Ids& ids, bool in) {
                 // Keeps the date the invoice already has and changes only the notes, so even an
                 // edit that moves no money is refused on a closed invoice.
                 QJsonObject body = invoiceBody(in ? "2025-03-15" : "2025-04-15");
                 body.insert("id", QString::number(target(ids, in)));
                 body.insert("notes", "edited");
                 return post(sales + "update_invoice", body);
             }},
            {"invoice moved into the period", Lock::YearEnd, invoices,
             [&](const Ids& ids, bool in) {
                 // Both calls edit the invoice of 15 April, which is itself open. Moving it to 30
                 // March is refused and to 20 April accepted, so the new date is tested as well as
                 // the stored one.
                 QJsonObject body = invoiceBody(in ? "2025-03-30" : "2025-04-20");
                 body.insert("id", QString::number(ids.open));
                 return post(sales + "update_invoice", body);
             }},
            {"invoice deleted", Lock::YearEnd, invoices,
             [&](const Ids& ids, bool in) {
                 return del(sales + "delete_invoice&id=" + QString::number(target(ids, in)));
             }},
            {"deleted invoice restored", Lock::YearEnd,
             [&] {
                 // Both deletions happen here, while the books are open. Restoring then brings
                 // back a record dated 15 March or 15 April, and only the latter may return.
                 Ids ids = invoices();
                 del(sales + "delete_invoice&id=" + QString::number(ids.closed));
                 del(sales + "delete_invoice&id=" + QString::number(ids.open));
                 return ids;
             },
             [&](const Ids& ids, bool in) {
                 return post(sales + "restore_invoice", {{"id", QString::number(target(ids, in))}});
             }},
            {"payment received on an invoice", Lock::YearEnd, invoices,
             [&](const Ids& ids, bool in) {
                 // Both payments go to the invoice of 15 March, behind the lock. The one dated 31
                 // March is refused and the one dated 1 April accepted: a closed invoice can still
                 // be paid, since the payment's date decides.
                 return post(sales + "record_payment", {{"invoice_id", QString::number(ids.closed)},
                                                        {"amount", "10"},
                                                        {"mode", "Cash"},
                                                        {"payment_date", day(in)}});
             }},
            {"delivery challan created", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(sales + "create_delivery_challan",
                             {{"customer_id", QString::number(m_customer)}, {"date", day(in)}});
             }},
            {"delivery challan deleted", Lock::YearEnd, pair([&](const QString& d) {
                 return idIn(post(sales + "create_delivery_challan",
                                  {{"customer_id", QString::number(m_customer)}, {"date", d}}),
                             "challan");
             }),
             [&](const Ids& ids, bool in) {
                 return del(sales +
                            "delete_delivery_challan&id=" + QString::number(target(ids, in)));
             }},
            {"credit note created", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(sales + "create_credit_note",
                             {{"customer_id", QString::number(m_customer)},
                              {"date", day(in)},
                              {"amount", "25"}});
             }},
            {"credit note deleted", Lock::YearEnd, pair([&](const QString& d) {
                 // The reply is not read; the id comes from lastId, which must run right after the
                 // post.
                 post(
                     sales + "create_credit_note",
                     {{"customer_id", QString::number(m_customer)}, {"date", d}, {"amount", "25"}});
                 return lastId("credit_notes");
             }),
             [&](const Ids& ids, bool in) {
                 return del(sales + "delete_credit_note&id=" + QString::number(target(ids, in)));
             }},
            {"credit note against an invoice (dated today)", Lock::Today,
             [&] {
                 // Both invoices are older than either lock date. The accepted call, with the lock
                 // on 14 June, credits the invoice of 2 June, so what counts is the day of the
                 // note and not that of its invoice.
                 return Ids{invoice("2026-06-01"), invoice("2026-06-02"), 0};
             },
             [&](const Ids& ids, bool in) {
                 return post(
                     sales + "create_credit_note",
                     {{"invoice_id", QString::number(target(ids, in))}, {"reason", "Back"}});
             }},
            {"credit note against an invoice, dated as sent", Lock::YearEnd, invoices,
             [&](const Ids& ids, bool in) {
                 // The accepted note is dated 20 April rather than the usual 1 April, because its
                 // invoice is of 15 April and the note should not come before it.
                 return post(sales + "create_credit_note",
                             {{"invoice_id", QString::number(target(ids, in))},
                              {"date", in ? day(in) : QStringLiteral("2025-04-20")},
                              {"reason", "Back"}});
             }},
            {"quotation converted (dated today)", Lock::Today,
             [&] {
                 // Two quotations, so that each call converts one of its own. They are dated 1
                 // June 2026, behind both lock dates, yet the second converts: the new invoice
                 // takes today's date, not the quotation's.
                 return Ids{idIn(post(sales + "create_quotation", quoteBody()), "quotation"),
                            idIn(post(sales + "create_quotation", quoteBody()), "quotation"), 0};
             },
             [&](const Ids& ids, bool in) {
                 return post(sales + "quotation_to_invoice", {{"quotation_id", target(ids, in)}});
             }},
            {"sales order converted (dated today)", Lock::Today,
             [&] {
                 return Ids{idIn(post(sales + "create_order", quoteBody()), "order"),
                            idIn(post(sales + "create_order", quoteBody()), "order"), 0};
             },
             [&](const Ids& ids, bool in) {
                 return post(sales + "order_to_invoice", {{"order_id", target(ids, in)}});
             }},
            {"recurring invoice raised now (dated today)", Lock::Today,
             [&] {
                 // The invoice date is left empty, since the one raised is dated on the day it is
                 // generated. The next date, 1 July, lies after the fixed today, so the invoice
                 // comes from generate_now and not from a schedule already due.
                 QJsonObject body = invoiceBody(QString());
                 body.insert("title", "Rent");
                 body.insert("frequency", "monthly");
                 body.insert("next_date", "2026-07-01");
                 return Ids{0, 0, idIn(post("/recurring.php?action=create", body), "template")};
             },
             [&](const Ids& ids, bool) {
                 return post("/recurring.php?action=generate_now", {{"id", ids.other}});
             }},
            {"Tally sales voucher", Lock::YearEnd, none, tallyVoucher("Sales", "Asha")},
            {"Tally purchase voucher", Lock::YearEnd, none, tallyVoucher("Purchase", "Kiran")},
            {"Tally credit note", Lock::YearEnd, none, tallyVoucher("Credit Note", "Asha")},
            {"Tally debit note", Lock::YearEnd, none, tallyVoucher("Debit Note", "Kiran")},
            // --- purchases ---
            {"bill created", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(purchase + "create_invoice", billBody(day(in)));
             }},
            {"bill edited", Lock::YearEnd, bills,
             [&](const Ids& ids, bool in) {
                 QJsonObject body = billBody(in ? "2025-03-15" : "2025-04-15");
                 body.insert("id", QString::number(target(ids, in)));
                 return post(purchase + "update_invoice", body);
             }},
            {"bill deleted", Lock::YearEnd, bills,
             [&](const Ids& ids, bool in) {
                 return del(purchase + "delete_invoice&id=" + QString::number(target(ids, in)));
             }},
            {"bill paid", Lock::YearEnd, bills,
             [&](const Ids& ids, bool in) {
                 // As with invoices, the bill is the closed one in both calls and only the payment
                 // date crosses the lock.
                 return post(purchase + "record_payment", {{"invoice_id", ids.closed},
                                                           {"amount", "5"},
                                                           {"mode", "Cash"},
                                                           {"payment_date", day(in)}});
             }},
            {"vendor advance", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(purchase + "record_vendor_advance",
                             {{"vendor_id", QString::number(m_vendor)},
                              {"date", day(in)},
                              {"amount", "100"},
                              {"mode", "Cash"}});
             }},
            {"expense", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(purchase + "add_expense", {{"amount", "1500"},
                                                        {"category", "Rent"},
                                                        {"payment_mode", "Cash"},
                                                        {"date", day(in)}});
             }},
            {"goods received on an order", Lock::YearEnd, [&] { return purchaseOrder(); },
             [&](const Ids& ids, bool in) {
                 // Receives 2 of the 10 ordered. As the refused call must store nothing, the
                 // accepted one is the first receipt on this order.
                 return post(purchase + "receive_goods",
                             {{"order_id", ids.closed},
                              {"date", day(in)},
                              {"payment_mode", "Credit"},
                              {"items", QJsonArray{QJsonObject{{"order_item_id", ids.other},
                                                               {"quantity", 2}}}}});
             }},
            {"purchase return on an order", Lock::YearEnd,
             [&] {
                 // Goods can be returned only after they came in, so 5 pieces are received on 1
                 // February while the books are still open. The write then returns 1 of them.
                 Ids ids = purchaseOrder();
                 post(purchase + "receive_goods",
                      {{"order_id", ids.closed},
                       {"date", "2025-02-01"},
                       {"payment_mode", "Credit"},
                       {"items",
                        QJsonArray{QJsonObject{{"order_item_id", ids.other}, {"quantity", 5}}}}});
                 return ids;
             },
             [&](const Ids& ids, bool in) {
                 return post(purchase + "create_purchase_return",
                             {{"order_id", ids.closed},
                              {"date", day(in)},
                              {"items", QJsonArray{QJsonObject{{"order_item_id", ids.other},
                                                               {"quantity", 1}}}}});
             }},
            {"debit note created", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(purchase + "create_debit_note",
                             {{"vendor_id", QString::number(m_vendor)},
                              {"date", day(in)},
                              {"amount", "20"}});
             }},
            {"debit note deleted", Lock::YearEnd, pair([&](const QString& d) {
                 post(purchase + "create_debit_note",
                      {{"vendor_id", QString::number(m_vendor)}, {"date", d}, {"amount", "20"}});
                 return lastId("debit_notes");
             }),
             [&](const Ids& ids, bool in) {
                 return del(purchase + "delete_debit_note&id=" + QString::number(target(ids, in)));
             }},
            // --- accounting ---
            {"payment from the payment form", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(accounting + "add_payment", {{"type", "receipt"},
                                                          {"party_id", m_customer},
                                                          {"party_type", "customer"},
                                                          {"party_name", "Asha"},
                                                          {"amount", 50},
                                                          {"payment_mode", "Cash"},
                                                          {"date", day(in)}});
             }},
            {"journal entry", Lock::YearEnd,
             [&] {
                 // The entry needs two accounts and no dated records, so their ids travel in
                 // closed and open. Equal amounts of 500 on both sides keep the entry balanced,
                 // leaving the date as the only ground for refusal.
                 const auto account = [&](const char* name, const char* type) {
                     return post(accounting + "create_account", {{"name", name}, {"type", type}})
                         .json.value("id")
                         .toInteger();
                 };
                 return Ids{account("Shop Rent", "EXPENSE"), account("Capital A", "EQUITY"), 0};
             },
             [&](const Ids& ids, bool in) {
                 return post(accounting + "create_journal_entry",
                             {{"date", day(in)},
                              {"narration", "Rent"},
                              {"lines", QJsonArray{QJsonObject{{"account_id", ids.closed},
                                                               {"entry_type", "DEBIT"},
                                                               {"amount", 500}},
                                                   QJsonObject{{"account_id", ids.open},
                                                               {"entry_type", "CREDIT"},
                                                               {"amount", 500}}}}});
             }},
            {"Tally payment", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(accounting + "import_payment_from_tally",
                             {{"type", "receipt"},
                              {"party_name", "Asha"},
                              {"amount", 30},
                              {"payment_mode", "Bank"},
                              {"date", day(in)},
                              {"reference", in ? "R-1" : "R-2"}});
             }},
            // --- stock ---
            {"stock adjusted (dated today)", Lock::Today, none,
             [&](const Ids&, bool) {
                 // The same request both times: there is no date to send, so only the lock's move
                 // from 15 to 14 June turns the refusal into an acceptance.
                 return post("/inventory.php?action=adjust_stock",
                             {{"product_id", m_product}, {"quantity", "1"}, {"type", "add"}});
             }},
            {"stock set by the bulk update (dated today)", Lock::Today, none,
             [&](const Ids&, bool in) {
                 // Both levels differ from the stock at hand, which started at 1000 and has moved
                 // by a few pieces, so each call asks for a real change. Sending the present level
                 // could pass as nothing to do.
                 return post("/inventory.php?action=bulk_update",
                             {{"items", QJsonArray{QJsonObject{{"id", m_product},
                                                               {"stock", in ? "2000" : "1500"}}}}});
             }},
            {"stock transferred (dated today)", Lock::Today,
             [&] {
                 // Takes the last godown in the list as the receiving end, while the write looks
                 // up the first as the sending end. Setup made two or more exist, so stock really
                 // moves between places.
                 return Ids{0, 0,
                            m_server.get("/business_tools.php?action=godowns", m_token)
                                .json.value("data")
                                .toArray()
                                .last()
                                .toObject()
                                .value("id")
                                .toInteger()};
             },
             [&](const Ids& ids, bool) {
                 const qint64 main = m_server.get("/business_tools.php?action=godowns", m_token)
                                         .json.value("data")
                                         .toArray()
                                         .first()
                                         .toObject()
                                         .value("id")
                                         .toInteger();
                 return post("/business_tools.php?action=transfer_stock",
                             {{"product_id", m_product},
                              {"from_godown_id", main},
                              {"to_godown_id", ids.other},
                              {"quantity", "1"}});
             }},
            // --- the fixed asset register ---
            {"asset bought", Lock::YearEnd, none,
             [&](const Ids&, bool in) {
                 return post(plus + "save_fixed_asset", assetBody(day(in)));
             }},
            {"asset re-costed", Lock::YearEnd, assets,
             [&](const Ids& ids, bool in) {
                 // Keeps the purchase date and raises the cost from 10000 to 12000, so it is the
                 // stored asset's place in the closed period that refuses the change.
                 QJsonObject body = assetBody(in ? "2025-03-15" : "2025-04-15", "12000");
                 body.insert("id", target(ids, in));
                 return post(plus + "save_fixed_asset", body);
             }},
            {"asset moved into the period", Lock::YearEnd, assets,
             [&](const Ids& ids, bool in) {
                 // The asset of 15 April is used in both calls. Only the new purchase date
                 // differs, 20 March being refused and 20 April accepted.
                 QJsonObject body = assetBody(in ? "2025-03-20" : "2025-04-20");
                 body.insert("id", ids.open);
                 return post(plus + "save_fixed_asset", body);
             }},
            {"asset sold", Lock::YearEnd, assets,
             [&](const Ids& ids, bool in) {
                 // Sells the asset bought on 15 March in both calls. An asset from the closed
                 // period may still be sold after it, so the sale on 1 April is accepted.
                 return post(
                     plus + "dispose_fixed_asset",
                     {{"id", ids.closed}, {"disposed_date", day(in)}, {"disposal_amount", 8000}});
             }},
            {"asset sale undone", Lock::YearEnd,
             [&] {
                 // Each asset is sold on the same side of the lock as it was bought: 15 and 20
                 // March, 15 and 20 April. The write then clears the sale by sending an empty
                 // disposal date, and has no date of its own to be judged by.
                 Ids ids = assets();
                 post(
                     plus + "dispose_fixed_asset",
                     {{"id", ids.closed}, {"disposed_date", "2025-03-20"}, {"disposal_amount", 1}});
                 post(plus + "dispose_fixed_asset",
                      {{"id", ids.open}, {"disposed_date", "2025-04-20"}, {"disposal_amount", 1}});
                 return ids;
             },
             [&](const Ids& ids, bool in) {
                 return post(plus + "dispose_fixed_asset",
                             {{"id", target(ids, in)}, {"disposed_date", ""}});
             }},
            {"asset deleted", Lock::YearEnd, assets,
             [&](const Ids& ids, bool in) {
                 return post(plus + "delete_fixed_asset", {{"id", target(ids, in)}});
             }},
            // --- opening balances ---
            {"party added with an opening balance", Lock::Openings, none,
             [&](const Ids&, bool) {
                 // The same name can be sent in both calls because the refused one must not have
                 // added the party.
                 return post("/parties.php?action=add", {{"type", "customer"},
                                                         {"name", "Opening Co"},
                                                         {"opening_balance", "500"},
                                                         {"balance_type", "to_receive"}});
             }},
            {"party's opening balance changed", Lock::Openings,
             [&] {
                 // One party serves both calls. The refused change from 100 to 900 leaves 100 in
                 // place, so the accepted call still has a real change to make.
                 return Ids{party("customer", 100), 0, 0};
             },
             [&](const Ids& ids, bool) {
                 return post("/parties.php?action=update", {{"type", "customer"},
                                                            {"id", ids.closed},
                                                            {"name", "Changed"},
                                                            {"opening_balance", "900"},
                                                            {"balance_type", "to_receive"}});
             }},
            {"party with an opening balance deleted", Lock::Openings,
             [&] {
                 // Deleting the party would take its opening balance of 100 out of the books, so
                 // it counts as a change to the openings although no balance is sent.
                 return Ids{party("customer", 100), 0, 0};
             },
             [&](const Ids& ids, bool) {
                 return del(QStringLiteral("/parties.php?action=delete&type=customer&id=%1")
                                .arg(ids.closed));
             }},
            {"parties imported with opening balances", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 // A bulk import has to be refused as a whole with the lock's status and message,
                 // not accepted with the row reported as skipped.
                 return post(
                     "/parties.php?action=import_parties",
                     {{"type", "customer"},
                      {"rows", QJsonArray{QJsonObject{{"name", in ? "Imported A" : "Imported B"},
                                                      {"opening_balance", "250"}}}}});
             }},
            {"Tally party with an opening balance", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 return post("/parties.php?action=upsert_from_tally",
                             {{"name", in ? "Tally A" : "Tally B"},
                              {"type", "customer"},
                              {"opening_balance", 750}});
             }},
            {"product added with opening stock", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 return post("/inventory.php?action=add", {{"name", in ? "Bulb A" : "Bulb B"},
                                                           {"sale_price", "10"},
                                                           {"opening_stock", "40"}});
             }},
            {"product with opening stock deleted", Lock::Openings,
             [&] {
                 // The 30 pieces of opening stock are what makes this deletion a change to the
                 // opening position.
                 return Ids{product(30), 0, 0};
             },
             [&](const Ids& ids, bool) {
                 return del(QStringLiteral("/inventory.php?action=delete&id=%1").arg(ids.closed));
             }},
            {"products imported with stock", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 // The field is called stock here and not opening_stock, but the imported quantity
                 // falls under the same rule.
                 return post("/inventory.php?action=import_products",
                             {{"rows", QJsonArray{QJsonObject{{"name", in ? "Wire A" : "Wire B"},
                                                              {"sale_price", "5"},
                                                              {"stock", "12"}}}}});
             }},
            {"Tally product with opening stock", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 return post("/inventory.php?action=upsert_from_tally",
                             {{"name", in ? "Fan A" : "Fan B"},
                              {"unit", "Pcs"},
                              {"opening_stock", 8},
                              {"sale_price", 900}});
             }},
            {"bank added with an opening balance", Lock::Openings, none,
             [&](const Ids&, bool in) {
                 return post(accounting + "add_bank",
                             {{"name", in ? "SBI A" : "SBI B"}, {"opening_balance", "2500"}});
             }},
            {"bank's opening balance changed", Lock::Openings,
             [&] {
                 return Ids{bank(100), 0, 0};
             },
             [&](const Ids& ids, bool) {
                 // The account is named in the query string here, unlike the deletion below, which
                 // sends its id in the body.
                 return post(accounting + "update_bank&id=" + QString::number(ids.closed),
                             {{"name", "Changed Bank"}, {"opening_balance", "300"}});
             }},
            {"bank with an opening balance deleted", Lock::Openings,
             [&] {
                 return Ids{bank(100), 0, 0};
             },
             [&](const Ids& ids, bool) {
                 return post(accounting + "delete_bank", {{"id", ids.closed}});
             }},
        };

        for (const Path& path : paths) {
            // The case before may have left the books closed, and setup has to write records dated
            // in March 2025, so the lock is lifted first. Naming the path in the failure text
            // matters because one loop covers the whole table.
            QVERIFY2(setLock(QString()) == 200, path.name);
            const Ids ids = path.setup();
            // Openings use the year end as well: the particular day does not matter to them, only
            // that a lock is set.
            const QString inside = path.lock == Lock::Today ? kToday : kYearEnd;
            QVERIFY2(setLock(inside) == 200, path.name);
            // Taken after setup and after the lock is set, so that the refused write is the only
            // thing between the two snapshots.
            const QByteArray before = books();
            const HttpResult refused = path.write(ids, true);
            // The reply's body goes into the failure text, as it tells a write that got through
            // from one refused on other grounds. A failure here leaves the function, so the rows
            // below it are not tried.
            QVERIFY2(refused.status == 422, qPrintable(QStringLiteral("%1: %2 %3")
                                                           .arg(QLatin1String(path.name))
                                                           .arg(refused.status)
                                                           .arg(QString::fromUtf8(refused.body))));
            // A 422 alone could come from any rejected field. The exact message ties the refusal
            // to the lock, with the date turned round for the reader: 2025-03-31 becomes
            // 31-03-2025.
            QCOMPARE(refused.json.value("message").toString(),
                     QStringLiteral("Books are closed up to %1.")
                         .arg(QDate::fromString(inside, Qt::ISODate).toString("dd-MM-yyyy")));
            // A refusal must come before anything is stored, or be rolled back in full; a
            // half-done write shows up here as a changed byte.
            QVERIFY2(books() == before, path.name);

            // Today steps the lock back one day and Openings lifts it. YearEnd keeps it, since
            // there the write itself moves to the open side.
            const QString after = path.lock == Lock::Today      ? kYesterday
                                  : path.lock == Lock::Openings ? QString()
                                                                : kYearEnd;
            QVERIFY2(setLock(after) == 200, path.name);
            // Uses the ids from before the refusal, so it also shows that the refused call left
            // those records usable. Only the status is checked, not the figures the write
            // produced.
            const HttpResult taken = path.write(ids, false);
            QVERIFY2(taken.status == 200, qPrintable(QStringLiteral("%1: %2 %3")
                                                         .arg(QLatin1String(path.name))
                                                         .arg(taken.status)
                                                         .arg(QString::fromUtf8(taken.body))));
        }
    }

    // While the books are closed a party, product or bank keeps being
    // added and edited, as long as its opening balance stays as it is.
    void openingsStayOpenToEditsThatLeaveThem() {
        // A failed path in the slot above leaves its lock in place, so this one opens the books
        // itself instead of relying on the order of the tests.
        QCOMPARE(setLock(QString()), 200);
        // Made with an opening balance of 100 before the lock is set, as neither this nor the bank
        // account could be added with one afterwards.
        const qint64 customer = party("customer", 100);
        const qint64 account = bank(100);
        QCOMPARE(setLock(kYearEnd), 200);
        // Sends no opening balance at all, which leaves the opening position alone, so the party
        // is accepted with the books closed.
        QCOMPARE(
            post("/parties.php?action=add", {{"type", "customer"}, {"name", "No Opening"}}).status,
            200);
        // Sends the opening balance along with the new name, as a form that posts every field
        // would. It was created as the number 100 and comes back as the text "100": the comparison
        // has to be by amount, and sending the field must not count as changing it.
        QCOMPARE(post("/parties.php?action=update", {{"type", "customer"},
                                                     {"id", customer},
                                                     {"name", "Renamed"},
                                                     {"opening_balance", "100"},
                                                     {"balance_type", "to_receive"}})
                     .status,
                 200);
        QCOMPARE(
            post("/inventory.php?action=add", {{"name", "No Stock"}, {"sale_price", "1"}}).status,
            200);
        // The same rule for a bank account: a new name with the old opening balance of 100 is
        // accepted.
        QCOMPARE(post("/accounting.php?action=update_bank&id=" + QString::number(account),
                      {{"name", "Renamed Bank"}, {"opening_balance", "100"}})
                     .status,
                 200);
        // Leaves the books open again, so that a slot added after this one does not start behind a
        // lock.
        QCOMPARE(setLock(QString()), 200);
    }
};

// Runs the slots under a QCoreApplication, which gives the HTTP calls an event loop without
// needing a display. As the class is declared in a .cpp file, its moc output has to be included at
// the end of that file.
QTEST_GUILESS_MAIN(BooksLockPathsTest)

}  // namespace test_books_lock_paths

#include "test_books_lock_paths.moc"
