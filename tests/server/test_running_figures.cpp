// The running figures of store/running: after every kind of document, edit,
// payment, delete and restore through real HTTP, what the triggers kept is
// what a rebuild from the documents makes; the check that says so names a
// figure that drifted; and at start-up the server makes the defined triggers
// and rebuilds what changed, and only that.

#include "core/database/sqlite_db.h"
#include "store/document_write.h"
#include "store/running/running_figures.h"
#include "store/server_store.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <sqlite3.h>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using test::HttpResult;
using test::TestServer;

namespace test_running_figures {

namespace {

// The two dates lie in different months, so that figures kept by day and by month get more than
// one row. Invoices and bills take kDay when their step gives no date.
const char* const kDay = "2026-01-10";
const char* const kLater = "2026-02-05";

// One item of a document as the request carries it, its numbers sent as text. The tax rate is set
// on the line, so one document can mix rates and one product can stand on several lines.
QJsonObject line(qint64 product, const char* quantity, const char* price, const char* gst) {
    return {{"product_id", QString::number(product)},
            {"quantity", quantity},
            {"price", price},
            {"gst_rate", gst}};
}

// The id sits either in an object under the key or directly under it as a number, and both are
// read. A reply without the key gives 0, which is what the steps test for.
qint64 idIn(const HttpResult& r, const char* key) {
    const QJsonValue v = r.json.value(QLatin1String(key));
    return v.isObject() ? v.toObject().value("id").toInteger() : v.toInteger();
}

}  // namespace

// One server and its database serve all the test functions, so each set of books is a business of
// its own and the figures are checked by business id. books() lists the steps, keptBooks() runs
// them, and the tests either look at the result, damage it inside a transaction that is rolled
// back, or work on a copy.
class RunningFiguresTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Numbers the shops so that each gets its own name and e-mail. newShop() finds the business by
    // that name, so a repeated one could give the wrong id.
    int m_shops = 0;

    // What one business's steps hand on to each other. The ids are 0 until the first step fills
    // them in, so a later step cannot run on its own.
    struct Shop {
        QString token;
        qint64 id = 0;
        qint64 asha = 0, ravi = 0, vinod = 0;  // customers, a vendor
        qint64 bolt = 0, lamp = 0;
        QHash<QString, qint64> ids;  // documents by the name a step gave them
    };
    // An id of 0 means the books are not kept yet. Whichever test needs them first keeps them, so
    // either can also be run alone; the rows those tests change are rolled back, which leaves the
    // books fit for the next data row.
    Shop m_kept;  // the books the drift check is tried on, kept once

    // The name is what a drift message quotes, to tell after which step a figure went wrong. The
    // function gets the shop by reference, because it stores ids that later steps read.
    struct Step {
        const char* name;
        std::function<void(Shop&)> run;
    };

    // Sends as the shop's owner and hands the reply back whatever its status, so a caller can read
    // an id from it. By itself it fails no test.
    HttpResult post(const Shop& shop, const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, shop.token);
        // A status alone says little, so the server's answer is logged before the caller's
        // comparison fails.
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }
    // A failed QCOMPARE returns from this helper only: the step that called it goes on with its
    // next request. The failure stays recorded, and keptBooks() stops on it once the step is over.
    void ok(const Shop& shop, const QString& path, const QJsonObject& body) {
        QCOMPARE(post(shop, path, body).status, 200);
    }

    // Adds a product and then looks its id up by name in the product list, so names must differ
    // within a shop. A product not among the first 500 listed gives 0. The opening stock of 500
    // covers the largest sale in the books, 150 lamps.
    qint64 product(const Shop& shop, const QString& name, const char* price, const char* purchase) {
        ok(shop, QStringLiteral("/inventory.php?action=add"),
           {{"name", name},
            {"sale_price", price},
            {"purchase_price", purchase},
            {"hsn_code", "8301"},
            {"gst_rate", "18"},
            {"opening_stock", "500"}});
        for (const QJsonValue& p :
             m_server
                 .get(QStringLiteral("/inventory.php?action=products&page=1&limit=500"), shop.token)
                 .json.value("data")
                 .toArray())
            if (p.toObject().value("name").toString() == name)
                return p.toObject().value("id").toInteger();
        return 0;
    }

    // Registers an owner with a new business. The login gives a token but no business id, so the
    // id is read from the database itself.
    Shop newShop() {
        Shop shop;
        const QString name = QStringLiteral("Running Shop %1").arg(++m_shops);
        shop.token = m_server.registerAndLogin(QStringLiteral("Owner"),
                                               QStringLiteral("run%1@example.in").arg(m_shops),
                                               QStringLiteral("secret1"), name);
        // A second connection to the file the server is using, closed again when the function
        // returns.
        SqliteDb db;
        db.open(m_server.dbPath());
        shop.id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"), {name})
                      .toLongLong();
        return shop;
    }

    // Makes a sales invoice and files its id under the given name for later steps. A refused
    // request is only logged and files 0, so the step that makes the invoices checks the ids
    // afterwards.
    qint64 invoice(Shop& shop, const char* name, QJsonObject body) {
        // Keeps a date the step gave and puts in kDay where there is none.
        body.insert("date", body.value("date").toString(kDay));
        if (!body.contains("invoice_type"))
            body.insert("invoice_type", "TAX_INVOICE");
        const HttpResult r = post(shop, QStringLiteral("/sales.php?action=create_invoice"), body);
        shop.ids.insert(QLatin1String(name), idIn(r, "invoice"));
        return shop.ids.value(QLatin1String(name));
    }

    // The purchase side of invoice(). The vendor is set here for every bill, over anything in the
    // body, so all bills belong to one vendor's account.
    qint64 bill(Shop& shop, const char* name, QJsonObject body) {
        body.insert("vendor_id", QString::number(shop.vinod));
        body.insert("date", body.value("date").toString(kDay));
        const HttpResult r =
            post(shop, QStringLiteral("/purchase.php?action=create_invoice"), body);
        shop.ids.insert(QLatin1String(name), idIn(r, "invoice"));
        return shop.ids.value(QLatin1String(name));
    }

    // A business's books as a shop keeps them, a step at a time: every kind
    // of document the running figures follow, edits, payments allocated with
    // TDS, deletes and a restore of a deleted invoice.
    QList<Step> books() {
        // The action's name is appended to these, and further parameters of a request after it
        // with an ampersand.
        const QString sales = QStringLiteral("/sales.php?action=");
        const QString purchase = QStringLiteral("/purchase.php?action=");
        const QString accounting = QStringLiteral("/accounting.php?action=");
        // The steps run after this function has returned, so the lambdas copy the path strings;
        // captured by reference they would dangle. The order matters: later steps pay, edit and
        // delete documents that earlier ones filed in ids.
        return {
            {"parties, products and a bank with openings",
             [=, this](Shop& s) {
                 // Asha and Vinod start with an opening figure and Ravi without one, so both cases
                 // are among the parties.
                 s.asha = m_server.addParty(s.token, QStringLiteral("customer"),
                                            QStringLiteral("Asha Traders"), 500);
                 s.ravi = m_server.addParty(s.token, QStringLiteral("customer"),
                                            QStringLiteral("Ravi Stores"));
                 s.vinod = m_server.addParty(s.token, QStringLiteral("vendor"),
                                             QStringLiteral("Vinod Supplies"), 300);
                 s.bolt = product(s, QStringLiteral("Bolt"), "120", "70");
                 // A product without a purchase price, next to one that has it.
                 s.lamp = product(s, QStringLiteral("Lamp"), "900", "0");
                 // A failed QVERIFY leaves only this lambda, but it marks the test as failed, and
                 // keptBooks() then runs no further step. Without these ids every later request
                 // would name party or product 0.
                 QVERIFY(s.asha && s.ravi && s.vinod && s.bolt && s.lamp);
                 ok(s, accounting + "add_bank", {{"name", "Current"}, {"opening_balance", "2500"}});
             }},
            {"invoices in cash, on credit, by UPI, with a flat discount, a proforma",
             [=, this](Shop& s) {
                 // Two tax rates on one invoice, 3 x 120 = 360 at 18% and 900 at 12%, with a
                 // discount of 15 on the whole. A later step credits this invoice in full.
                 invoice(s, "cash",
                         {{"customer_id", QString::number(s.asha)},
                          {"payment_mode", "Cash"},
                          {"flat_discount", "15"},
                          {"items", QJsonArray{line(s.bolt, "3", "120", "18"),
                                               line(s.lamp, "1", "900", "12")}}});
                 // The invoice that payments are put on: 10 x 120 = 1200 before tax, against which
                 // later steps set 400 and then 1000.
                 invoice(s, "credit",
                         {{"customer_id", QString::number(s.asha)},
                          {"payment_mode", "Credit"},
                          {"due_date", "2026-01-20"},
                          {"items", QJsonArray{line(s.bolt, "10", "120", "18")}}});
                 invoice(s, "upi",
                         {{"customer_id", QString::number(s.ravi)},
                          {"payment_mode", "UPI"},
                          {"date", kLater},
                          {"items", QJsonArray{line(s.lamp, "2", "900", "18")}}});
                 // A document that is not a tax invoice goes through the same triggers. It is
                 // deleted near the end and not restored.
                 invoice(s, "proforma",
                         {{"customer_id", QString::number(s.ravi)},
                          {"invoice_type", "PROFORMA"},
                          {"payment_mode", "Credit"},
                          {"items", QJsonArray{line(s.bolt, "1", "120", "18")}}});
                 // Starts with Ravi, on kDay, with two bolts. The next step changes all three, so
                 // what it added to the figures has to move.
                 invoice(s, "edited",
                         {{"customer_id", QString::number(s.ravi)},
                          {"payment_mode", "Credit"},
                          {"items", QJsonArray{line(s.bolt, "2", "120", "18")}}});
                 // The books' biggest amount, 150 x 900 = 135000 before tax, and the one sales
                 // invoice between states.
                 invoice(s, "large",
                         {{"customer_id", QString::number(s.ravi)},
                          {"payment_mode", "Credit"},
                          {"is_inter_state", "1"},
                          {"is_inter_state_manual", "1"},
                          {"items", QJsonArray{line(s.lamp, "150", "900", "28")}}});
                 // Since invoice() does not fail the test, a refused one is caught here, and the
                 // message says which.
                 for (const char* name : {"cash", "credit", "upi", "proforma", "edited", "large"})
                     QVERIFY2(s.ids.value(QLatin1String(name)) > 0, name);
             }},
            {"a receipt on an invoice and an edit of another",
             [=, this](Shop& s) {
                 // Part payment of the credit invoice, with a date and a mode of its own.
                 ok(s, sales + "record_payment",
                    {{"invoice_id", s.ids.value("credit")},
                     {"amount", "400"},
                     {"mode", "Cash"},
                     {"payment_date", kDay}});
                 // The edit moves the invoice from Ravi to Asha and from January to February, and
                 // from 2 bolts to 4 bolts and 3 lamps. A trigger that only added the new state
                 // would leave the old one standing under the first party and month. The two lamp
                 // lines share a rate: 950 + 2 x 940 = 2830 for a quantity of 3.
                 ok(s, sales + "update_invoice",
                    {{"id", s.ids.value("edited")},
                     {"customer_id", QString::number(s.asha)},
                     {"date", kLater},
                     {"invoice_type", "TAX_INVOICE"},
                     {"payment_mode", "Credit"},
                     // A product on two lines: its stock moves once, its
                     // lines' figures are summed into one group.
                     {"items",
                      QJsonArray{line(s.lamp, "1", "950", "18"), line(s.bolt, "4", "110", "5"),
                                 line(s.lamp, "2", "940", "18")}}});
             }},
            {"credit notes, against a whole invoice and standalone",
             [=, this](Shop& s) {
                 // The invoice's id and a date are all that is sent, with no items and no amount.
                 ok(s, sales + "create_credit_note",
                    {{"invoice_id", s.ids.value("cash")}, {"date", kLater}});
                 // The other form: no invoice, only a customer and an amount.
                 ok(s, sales + "create_credit_note",
                    {{"customer_id", QString::number(s.ravi)},
                     {"date", kLater},
                     {"amount", "250"}});
             }},
            {"bills with TDS, by bank and edited, a payment, an advance and a debit note",
             [=, this](Shop& s) {
                 // 40 x 70 = 2800 before tax, with tax withheld at 1%. Two later payments, 1000
                 // and 500, go against this bill.
                 bill(s, "tds",
                      {{"payment_mode", "Credit"},
                       {"tds_section", "194C"},
                       {"tds_rate", "1"},
                       {"items", QJsonArray{line(s.bolt, "40", "70", "18")}}});
                 bill(s, "bank",
                      {{"payment_mode", "Bank"},
                       {"is_inter_state", "1"},
                       {"date", kLater},
                       {"items", QJsonArray{line(s.lamp, "5", "600", "12")}}});
                 // No payment is recorded on this bill, and the last step deletes it.
                 bill(s, "unpaid",
                      {{"payment_mode", "Credit"},
                       {"items", QJsonArray{line(s.bolt, "8", "75", "5")}}});
                 // Made with 6 bolts on kDay; the update below turns it into 2 bolts and 7 lamps
                 // in the next month. Its two lamp lines come to 3 x 610 + 4 x 605 = 4250 at one
                 // rate.
                 bill(s, "edited bill",
                      {{"payment_mode", "Credit"},
                       {"items", QJsonArray{line(s.bolt, "6", "72", "18")}}});
                 // bill() files 0 for a refused request, so the ids are checked before the update
                 // and the payment use them.
                 QVERIFY(s.ids.value("tds") && s.ids.value("bank") && s.ids.value("unpaid") &&
                         s.ids.value("edited bill"));
                 // A product on two lines at one rate: its stock moves a line
                 // at a time, its lines' figures are summed into one group.
                 ok(s, purchase + "update_invoice",
                    {{"id", QString::number(s.ids.value("edited bill"))},
                     {"vendor_id", QString::number(s.vinod)},
                     {"date", kLater},
                     {"payment_mode", "Credit"},
                     {"items",
                      QJsonArray{line(s.lamp, "3", "610", "18"), line(s.bolt, "2", "71", "18"),
                                 line(s.lamp, "4", "605", "18")}}});
                 ok(s, purchase + "record_payment",
                    {{"invoice_id", s.ids.value("tds")},
                     {"amount", "1000"},
                     {"mode", "Bank"},
                     {"payment_date", kLater}});
                 // Money paid to the vendor with no bill named, so it counts for the party but
                 // settles no document here.
                 ok(s, purchase + "record_vendor_advance",
                    {{"vendor_id", QString::number(s.vinod)},
                     {"date", kDay},
                     {"amount", "200"},
                     {"mode", "Cash"}});
                 ok(s, purchase + "create_debit_note",
                    {{"vendor_id", QString::number(s.vinod)}, {"date", kLater}, {"amount", "150"}});
             }},
            {"payments in and out allocated, with TDS, and one by name",
             [=, this](Shop& s) {
                 // The customer pays 900 and withholds 100, which is 10% of 1000, so 1000 is
                 // allocated to the invoice. The amount received and the amount settled differ,
                 // and figures that mixed them up would drift.
                 ok(s, accounting + "add_payment",
                    {{"type", "receipt"},
                     {"party_id", s.asha},
                     {"party_name", "Asha Traders"},
                     {"party_type", "customer"},
                     {"amount", 900},
                     {"payment_mode", "UPI"},
                     {"date", kLater},
                     {"tds_section", "194J"},
                     {"tds_rate", 10.0},
                     {"tds_amount", 100},
                     {"invoices",
                      QJsonArray{QJsonObject{
                          {"id", s.ids.value("credit")}, {"type", "sales"}, {"amount", 1000}}}}});
                 // Paid and allocated amounts are equal here, as nothing is withheld: 500 more on
                 // the bill that already had 1000.
                 ok(s, accounting + "add_payment",
                    {{"type", "payment"},
                     {"party_id", s.vinod},
                     {"party_name", "Vinod Supplies"},
                     {"party_type", "vendor"},
                     {"amount", 500},
                     {"payment_mode", "Cash"},
                     {"date", kLater},
                     {"invoices",
                      QJsonArray{QJsonObject{
                          {"id", s.ids.value("tds")}, {"type", "purchase"}, {"amount", 500}}}}});
                 // No party id is sent, and the name is written in small letters, unlike the
                 // vendor's own. It is an advance, so there is no list of invoices either.
                 ok(s, accounting + "add_payment",
                    {{"type", "payment"},
                     {"party_name", "vinod supplies"},
                     {"party_type", "vendor"},
                     {"amount", 75},
                     {"payment_mode", "Cash"},
                     {"date", kLater},
                     {"is_advance", 1}});
             }},
            {"expenses, one in a new category, and a journal voucher",
             [=, this](Shop& s) {
                 // The ledger rebuild test looks for this category's account by name, deletes it
                 // and expects it back, so renaming it here means changing that test too.
                 ok(s, purchase + "add_expense",
                    {{"amount", "350"},
                     {"category", "Courier"},
                     {"description", "Parcels"},
                     {"payment_mode", "Cash"},
                     {"date", kDay}});
                 ok(s, purchase + "add_expense",
                    {{"amount", "1200"},
                     {"category", "Rent"},
                     {"payment_mode", "UPI"},
                     {"date", kLater}});
                 // The voucher needs account ids, and these are found by name in the business's
                 // chart of accounts. A name that is not there leaves 0 and fails the check after
                 // the loop.
                 qint64 bank = 0, capital = 0;
                 for (const QJsonValue& v : m_server.get(accounting + "chart_of_accounts", s.token)
                                                .json.value("accounts")
                                                .toArray()) {
                     const QString account = v.toObject().value("name").toString();
                     if (account == QLatin1String("Bank Accounts"))
                         bank = v.toObject().value("id").toInteger();
                     if (account == QLatin1String("Capital Account"))
                         capital = v.toObject().value("id").toInteger();
                 }
                 QVERIFY(bank && capital);
                 // Debit and credit are both 10000, so the entry balances. It is posted directly,
                 // not through an invoice, bill or payment.
                 ok(s, accounting + "create_journal_entry",
                    {{"date", kDay},
                     {"narration", "Capital brought in"},
                     {"lines", QJsonArray{QJsonObject{{"account_id", bank},
                                                      {"entry_type", "DEBIT"},
                                                      {"amount", 10000}},
                                          QJsonObject{{"account_id", capital},
                                                      {"entry_type", "CREDIT"},
                                                      {"amount", 10000}}}}});
             }},
            {"cheques received and issued, cleared, bounced and deleted",
             [=, this](Shop& s) {
                 // Returns the new cheque's id, or 0 when the request was refused. It is used only
                 // within this step, so capturing by reference is fine.
                 const auto cheque = [&](const char* type, int amount, const char* number) {
                     const HttpResult r = post(s, QStringLiteral("/cheques.php?action=add"),
                                               {{"type", type},
                                                {"party_name", "Asha Traders"},
                                                {"party_type", "customer"},
                                                {"amount", amount},
                                                {"cheque_no", number},
                                                {"bank_name", "SBI"},
                                                {"cheque_date", kDay}});
                     return r.json.value("id").toInteger();
                 };
                 // Three cheques for three different ends: one cleared in the month after its
                 // date, one bounced and one deleted. The amounts differ, so a drift shows by its
                 // size which one caused it.
                 const qint64 cleared = cheque("received", 1500, "000111");
                 const qint64 bounced = cheque("issued", 700, "000222");
                 const qint64 gone = cheque("received", 90, "000333");
                 QVERIFY(cleared && bounced && gone);
                 ok(s, QStringLiteral("/cheques.php?action=update_status&id=%1").arg(cleared),
                    {{"status", "cleared"}, {"clearance_date", kLater}});
                 ok(s, QStringLiteral("/cheques.php?action=update_status&id=%1").arg(bounced),
                    {{"status", "bounced"}});
                 ok(s, QStringLiteral("/cheques.php?action=delete"), {{"id", gone}});
             }},
            {"an invoice with a payment deleted, and restored",
             [=, this](Shop& s) {
                 // The invoice has a payment by the time it is deleted, so both have to leave the
                 // figures and both have to come back with the restore.
                 const qint64 id = invoice(s, "deleted",
                                           {{"customer_id", QString::number(s.ravi)},
                                            {"payment_mode", "Credit"},
                                            {"items", QJsonArray{line(s.bolt, "6", "120", "18")}}});
                 ok(s, sales + "record_payment",
                    {{"invoice_id", id},
                     {"amount", "100"},
                     {"mode", "UPI"},
                     {"payment_date", kDay}});
                 // post() cannot send this, as the action takes the DELETE method with the id in
                 // the address.
                 QCOMPARE(
                     m_server
                         .request(QStringLiteral("DELETE"),
                                  sales + "delete_invoice&id=" + QString::number(id), {}, s.token)
                         .status,
                     200);
                 // Deleted for good, so the finished books also hold a deleted sales document.
                 QCOMPARE(m_server
                              .request(QStringLiteral("DELETE"),
                                       sales + "delete_invoice&id=" +
                                           QString::number(s.ids.value("proforma")),
                                       {}, s.token)
                              .status,
                          200);
                 // The figures must now be what they were before the delete; the check after the
                 // step compares them with a rebuild.
                 ok(s, sales + "restore_invoice", {{"id", QString::number(id)}});
             }},
            {"a bill deleted",
             [=, this](Shop& s) {
                 // The purchase side of a delete, with no restore after it.
                 QCOMPARE(m_server
                              .request(QStringLiteral("DELETE"),
                                       purchase + "delete_invoice&id=" +
                                           QString::number(s.ids.value("unpaid")),
                                       {}, s.token)
                              .status,
                          200);
             }},
        };
    }

    // Takes the business through every step, checking after each.
    Shop keptBooks(bool checkEachStep) {
        // Each call makes a business of its own, so one test's books do not touch another's.
        Shop shop = newShop();
        for (const Step& step : books()) {
            step.run(shop);
            // Asked before the drift check: a failure inside the step returned only from its
            // lambda, and a drift reported on half-kept books would hide the real cause.
            if (QTest::currentTestFailed())
                break;
            if (checkEachStep) {
                // Checking after each step, not only at the end, ties a drift to the step that
                // caused it and catches one that a later step would cancel out.
                const QStringList drift = test::runningFiguresDrift(m_server.dbPath(), shop.id);
                // The QVERIFY and QFAIL macros contain a bare return, which does not compile in a
                // function that returns a Shop. qFail only records the failure, so the loop is
                // left by the next check.
                if (!drift.isEmpty())
                    QTest::qFail(qPrintable(QStringLiteral("after \"%1\": %2")
                                                .arg(QLatin1String(step.name),
                                                     drift.join(QStringLiteral("\n")))),
                                 __FILE__, __LINE__);
            }
            if (QTest::currentTestFailed())
                break;
        }
        // After a failure the shop comes back with only what the steps had filled in so far.
        return shop;
    }

private slots:
    // The comparison itself happens in keptBooks(), after each step. What follows guards against
    // an empty success: a figure with no rows agrees with any rebuild.
    void triggersKeepWhatARebuildMakes() {
        const Shop shop = keptBooks(true);
        if (QTest::currentTestFailed())
            return;
        // The books hold something to compare in every area with figures.
        SqliteDb db;
        db.open(m_server.dbPath());
        // Going through the defined areas instead of a list written here means a newly added
        // figure is covered at once, and fails until the books hold something for it.
        for (const srv::RunningArea& area : srv::RunningFigures::areas()) {
            for (const srv::RunningArea::Kept& kept : area.kept) {
                // The table and its condition are put into the text because SQL cannot bind them;
                // the business id is bound to the placeholder in the condition.
                const qint64 rows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2")
                                                  .arg(kept.from, kept.scope),
                                              {shop.id})
                                        .toLongLong();
                QVERIFY2(rows > 0, qPrintable(kept.name));
            }
        }
    }

    // Lines a save inserts in bulk wait for its end in every trigger of
    // their table: the only rows such an insert changes are the lines. The
    // same lines inserted on their own are counted by the triggers at once.
    void linesOfAWrittenDocumentWaitForItsEnd_data() {
        // A row gives the kind of document, the table its headers are in, and the start of the
        // insert, to which the rows of values are added. Both inserts name 14 columns, the number
        // passed along with them below; a column added to one changes that count.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("headers");
        QTest::addColumn<QString>("insert");
        QTest::newRow("invoice lines")
            << QString::fromLatin1(srv::DocumentWrite::kSalesInvoice) << "sales_invoices"
            << "INSERT INTO sales_invoice_items (invoice_id, position, product_id, product_name, "
               "hsn_code, unit, quantity_micro, qty_display_micro, price_micro, gst_rate_micro, "
               "taxable_paise, gst_paise, total_paise, purchase_price_paise) VALUES ";
        QTest::newRow("bill lines")
            << QString::fromLatin1(srv::DocumentWrite::kPurchaseBill) << "purchase_bills"
            << "INSERT INTO purchase_bill_items (bill_id, position, product_id, product_name, "
               "hsn_code, unit, quantity_micro, qty_display_micro, price_micro, gst_rate_micro, "
               "taxable_paise, gst_paise, total_paise, batch_no) VALUES ";
    }
    // Inserts the same lines twice into a document of the kept books, first marked as being
    // written and then not, and tells by the number of changed rows whether the triggers acted.
    // Both runs are rolled back.
    void linesOfAWrittenDocumentWaitForItsEnd() {
        QFETCH(QString, source);
        QFETCH(QString, headers);
        QFETCH(QString, insert);
        if (m_kept.id == 0)
            m_kept = keptBooks(false);
        SqliteDb db;
        db.open(m_server.dbPath());
        // Done on this connection before the test writes to document_writes.
        srv::DocumentWrite::install(db);
        // The newest document of the shop that is not deleted. With none, MAX gives NULL, which
        // reads as 0 and fails the check below.
        const qint64 id =
            db.scalar(QStringLiteral("SELECT MAX(id) FROM %1 WHERE business_id = ? AND "
                                     "deleted_at IS NULL")
                          .arg(headers),
                      {m_kept.id})
                .toLongLong();
        QVERIFY(id > 0);
        // Two rows more than one statement takes, so there is a full statement and a shorter one
        // for the rest.
        const qint64 lines = srv::DocumentWrite::kRowsAtOnce + 2;  // both kinds of statement
        // The 14 values in the order of the columns. Positions start at 1000, away from the
        // document's own lines. The amounts agree: 2 pieces at 50.00 make 10000 paise, 18% of that
        // is 1800, together 11800. The last value is 0 for odd i and 6000 for even; in a bill line
        // the same place is the batch number.
        const auto row = [&](qsizetype i, QVariantList& params) {
            // Every other invoice line without a purchase price.
            params << id << 1000 + i << m_kept.bolt << "Bolt"
                   << "7318"
                   << "PCS" << 2000000 << 2000000 << 50000000 << 18000000 << 10000 << 1800 << 11800
                   << (i % 2 ? 0 : 6000);
        };
        // SQLite's total counts rows changed by triggers as well, which the count of a single
        // statement leaves out. That is what makes the triggers' work visible here.
        const auto changes = [&] {
            return sqlite3_total_changes64(db.handle());
        };
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // This row marks the document as being written, and the triggers on its lines hold back
        // while it is there. It must come before the lines.
        db.execute(QStringLiteral("INSERT INTO document_writes (source, source_id) VALUES (?, ?)"),
                   {source, id});
        // Read after the marker went in, so that its own insert is not counted.
        qint64 before = changes();
        srv::DocumentWrite::insertLines(db, insert, 14, lines, row);
        // One change for each line and none besides: no trigger wrote anything. A trigger that
        // ignored the marker would raise the number.
        QCOMPARE(changes() - before, lines);
        // Takes back the lines and the marker together, so the second run starts without either.
        db.exec(QStringLiteral("ROLLBACK"));

        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        before = changes();
        // The same rows with no marker in place, so the triggers count each line as it comes.
        srv::DocumentWrite::insertRows(db, insert, 14, lines, row);
        // Each line is one change itself, so more than twice the number of lines means the
        // triggers added more than one change a line on average.
        QVERIFY(changes() - before > 2 * lines);
        db.exec(QStringLiteral("ROLLBACK"));
    }

    // The ledger posted afresh from the documents, row for row, is what their
    // own writes posted: on an upgrade (the journal's sums rebuilt after the
    // posting) and in a restore (every area, all triggers in). The entries
    // and an expense category's account are taken out first, so the rebuild
    // makes them again.
    void aLedgerRebuildPostsWhatTheWritesPosted() {
        // Books of its own, since entries and an account are deleted here. That happens in a copy,
        // so the running server's database is left alone.
        const Shop shop = keptBooks(false);
        if (QTest::currentTestFailed())
            return;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("books.db"));
        {
            // VACUUM INTO writes a consistent copy even while the server has the file open. The
            // target must not exist yet, which the new temporary directory ensures, and the block
            // closes the connection before the copy is opened.
            SqliteDb live;
            live.open(m_server.dbPath());
            live.execute(QStringLiteral("VACUUM INTO ?"), {path});
        }
        SqliteDb db;
        db.open(path);
        // SQLite has foreign keys off on a new connection unless told otherwise, and the deletes
        // below are to follow the schema's rules as they would in the server.
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // The ledger as lines of text, for comparing before and after. It shows account names and
        // source documents, not the ids of accounts and entries, because a rebuild gives those new
        // ids. Each query is ordered, and days whose sums are all zero are left out, since one way
        // of keeping may leave such a row where the other makes none.
        const auto picture = [&] {
            QStringList out;
            for (const char* sql : {
                     "SELECT name, account_type, account_code, parent_group, system_key, "
                     "debit_paise, credit_paise FROM ledger_accounts WHERE business_id = ?1 "
                     "ORDER BY name",
                     "SELECT source, source_id, entry_number, date, narration, total_paise, "
                     "cash_activity FROM journal_entries WHERE business_id = ?1 "
                     "ORDER BY source, source_id, entry_number",
                     "SELECT e.source, e.source_id, e.entry_number, a.name, l.entry_type, "
                     "l.amount_paise, l.party_id FROM journal_lines l "
                     "JOIN journal_entries e ON e.id = l.entry_id "
                     "JOIN ledger_accounts a ON a.id = l.account_id WHERE e.business_id = ?1 "
                     "ORDER BY e.source, e.source_id, e.entry_number, l.id",
                     "SELECT a.name, d.date, d.debit_paise, d.credit_paise "
                     "FROM ledger_account_days d JOIN ledger_accounts a ON a.id = d.account_id "
                     "WHERE a.business_id = ?1 AND (d.debit_paise <> 0 OR d.credit_paise <> 0) "
                     "ORDER BY a.name, d.date",
                     "SELECT date, activity, in_paise, out_paise FROM ledger_cash_days "
                     "WHERE business_id = ?1 AND (in_paise <> 0 OR out_paise <> 0) "
                     "ORDER BY date, activity",
                     "SELECT is_cash, date, source, source_id, amount_paise FROM book_moves "
                     "WHERE business_id = ?1 ORDER BY is_cash, date, source, source_id, "
                     "amount_paise",
                     "SELECT is_cash, date, moves, in_paise, out_paise FROM book_day_figures "
                     "WHERE business_id = ?1 AND moves <> 0 ORDER BY is_cash, date",
                 }) {
                for (const QVariantMap& row : db.query(QString::fromLatin1(sql), {shop.id})) {
                    // A QVariantMap is sorted by key, so the columns of a row always come in the
                    // same order.
                    QStringList cells;
                    for (auto it = row.cbegin(); it != row.cend(); ++it)
                        cells << it.key() + QLatin1Char('=') + it.value().toString();
                    out << cells.join(QLatin1Char(' '));
                }
            }
            return out;
        };
        const QStringList posted = picture();
        // Proves that the picture holds the account and more rows that name it, before it is
        // deleted. Otherwise its return would show nothing.
        QVERIFY(posted.filter(QStringLiteral("name=Courier")).size() > 1);

        // Removes the entries posted from documents and leaves the manual ones, which no document
        // could bring back. The false digest makes sync() take the posting rules for changed.
        db.exec(QStringLiteral(
            "DELETE FROM journal_entries WHERE source <> 'manual';"
            "DELETE FROM ledger_accounts WHERE name = 'Courier';"
            "UPDATE running_definitions SET digest = 'older' WHERE area = 'ledger postings';"));
        // Only one digest was altered, yet three areas are rebuilt: the account totals and the
        // book moves come from the postings and follow them, in this order.
        QCOMPARE(srv::RunningFigures::sync(db),
                 QStringList({"ledger postings", "ledger totals", "book moves"}));
        QCOMPARE(picture(), posted);

        // The other way in: every area of one business, with the triggers in place and the ledger
        // already complete. An entry posted twice or a sum counted twice would show in the
        // picture.
        db.transaction([&] { srv::RunningFigures::rebuild(db, shop.id); });
        QCOMPARE(picture(), posted);
    }

    // A figure that is not what its documents make is named.
    void checkNamesTheFigureThatDrifted_data() {
        // The change is one statement with the business id as ?1, and the name is what the drift
        // message must begin with, up to its colon.
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("named");
        // One paisa is enough to be reported; there is no tolerance.
        QTest::newRow("a month's sales")
            << "UPDATE sales_month_totals SET total_paise = total_paise + 1 "
               "WHERE business_id = ?1 AND total_paise <> 0"
            << "sales_month_totals";
        // A figure kept in a column of the parties themselves is named by table and column, one
        // with a table of its own by the table.
        QTest::newRow("what a party billed")
            << "UPDATE parties SET billed_paise = billed_paise + 1 WHERE business_id = ?1"
            << "parties.billed_paise";
        QTest::newRow("an invoice's cost")
            << "UPDATE sales_invoices SET cost_paise = cost_paise + 1 WHERE business_id = ?1"
            << "sales_invoices.cost_paise";
        QTest::newRow("what a move carried")
            << "UPDATE stock_move_values SET value_paise = value_paise + 1 WHERE business_id = ?1"
            << "stock_move_values";
        QTest::newRow("what a product's day left held")
            << "UPDATE stock_chain_days SET held_paise = held_paise + 1 WHERE business_id = ?1"
            << "stock_chain_days";
        QTest::newRow("a day's change of the stock's value")
            << "UPDATE stock_value_days SET value_paise = value_paise + 1 WHERE business_id = ?1"
            << "stock_value_days";
        // Here rows are missing instead of wrong, so the check must also find what only the
        // rebuild has.
        QTest::newRow("an unpaid day gone") << "DELETE FROM unpaid_due_days WHERE business_id = ?1"
                                            << "unpaid_due_days";
        // Takes out a single line of one sales invoice's entry; the entry and its other lines
        // stay.
        QTest::newRow("a posting's line gone")
            << "DELETE FROM journal_lines WHERE id = (SELECT MIN(l.id) FROM journal_lines l "
               "JOIN journal_entries e ON e.id = l.entry_id WHERE e.business_id = ?1 "
               "AND e.source = 'sales_invoice')"
            << "journal_lines";
        QTest::newRow("an account's total")
            << "UPDATE ledger_accounts SET credit_paise = credit_paise + 1 "
               "WHERE business_id = ?1 AND system_key = 'sales'"
            << "ledger_accounts.totals";
        // The inner query picks one source document, and all the moves made from it go.
        QTest::newRow("a book movement gone")
            << "DELETE FROM book_moves WHERE (business_id, source, source_id) = "
               "(SELECT business_id, source, source_id FROM book_moves WHERE business_id = ?1 "
               "LIMIT 1)"
            << "book_moves";
        // The search table is narrowed to the business through its rowid, which is the bill's id.
        QTest::newRow("a bill's search text")
            << "UPDATE purchase_bill_search SET party_name = 'Someone' "
               "WHERE rowid IN (SELECT id FROM purchase_bills WHERE business_id = ?1)"
            << "purchase_bill_search";
    }
    // Spoils one figure, asks the check what drifted, and undoes the change, so each data row
    // starts from the same sound books.
    void checkNamesTheFigureThatDrifted() {
        QFETCH(QString, change);
        QFETCH(QString, named);
        if (m_kept.id == 0)
            m_kept = keptBooks(false);
        const Shop& shop = m_kept;
        SqliteDb db;
        db.open(m_server.dbPath());
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Without this a drift left from before could be taken for the one made below.
        QCOMPARE(test::runningFiguresDrift(db, shop.id), QStringList());
        // The change is not committed, so the check has to run on this same connection; through
        // the file's path another connection would not see it.
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        // A statement that matched no row would spoil nothing, and the test would then blame the
        // check.
        QVERIFY(db.execute(change, {shop.id}) > 0);
        const QStringList drift = test::runningFiguresDrift(db, shop.id);
        db.exec(QStringLiteral("ROLLBACK"));
        // One change can make other figures drift with it, so the named one has to be among them,
        // not alone. The colon keeps a longer name with the same beginning from matching.
        QVERIFY2(std::any_of(drift.cbegin(), drift.cend(),
                             [&](const QString& d) { return d.startsWith(named + ':'); }),
                 qPrintable(drift.join(QLatin1Char('\n'))));
        // The check itself changed nothing, and a check of no known area
        // does not pass for one.
        QCOMPARE(test::runningFiguresDrift(db, shop.id), QStringList());
        // An area's name that does not exist gives one message. An empty list would read as no
        // drift, so a misspelt name could pass for a good result.
        QCOMPARE(test::runningFiguresDrift(db, shop.id, {QStringLiteral("day figure")}).size(), 1);
    }

    // A fresh database gets every defined trigger as written and no other,
    // and a start with nothing changed writes nothing.
    void startUpMakesTheDefinedTriggers() {
        // Opening the store on a file that does not exist yet goes through the whole start-up, so
        // the triggers read below are the ones it made.
        QTemporaryDir dir;
        srv::ServerStore store;
        store.open(dir.filePath(QStringLiteral("fresh.db")));
        store.locked([](SqliteDb& db) {
            // SQLite keeps the text of each CREATE TRIGGER in sqlite_master, which lets the
            // triggers be compared word for word with their definitions.
            QHash<QString, QString> live;
            for (const QVariantMap& r : db.query(
                     QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger'")))
                live.insert(r.value("name").toString(), r.value("sql").toString());
            qsizetype defined = 0;
            for (const srv::RunningArea& area : srv::RunningFigures::areas()) {
                for (const srv::RunningFigures::Trigger& t :
                     srv::RunningFigures::triggersOf(area)) {
                    // A missing trigger gives an empty text here and fails as well.
                    QCOMPARE(live.value(t.name), t.sql);
                    ++defined;
                }
            }
            // With every defined trigger found above, an equal count means there is no other.
            QCOMPARE(live.size(), defined);
            QCOMPARE(
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM running_definitions")).toLongLong(),
                srv::RunningFigures::areas().size());
            // The start has already recorded the definitions, so a second pass finds nothing to
            // rebuild.
            QCOMPARE(srv::RunningFigures::sync(db), QStringList());
        });
    }

    // What the server does at start-up with a database whose triggers or
    // definitions are not the defined ones.
    void startUpRebuildsWhatChanged_data() {
        // Each row spoils a small database in its own way. The figures are made wrong along with
        // the definition, so that an area reported as rebuilt but left as it was would show up as
        // drift.
        QTest::addColumn<QStringList>("before");   // run on the closed database
        QTest::addColumn<QStringList>("rebuilt");  // the areas the start rebuilds
        QTest::addColumn<QStringList>("drift");    // what is still not rebuilt after
        // The triggers are untouched and only the digest differs, which alone must be enough for a
        // rebuild. The totals set to 0 show whether it took place.
        QTest::newRow("an area's definition changed")
            << QStringList{"UPDATE running_definitions SET digest = 'older' "
                           "WHERE area = 'sales totals'",
                           "UPDATE sales_month_totals SET total_paise = 0"}
            << QStringList{"sales totals"} << QStringList();
        // The invoice goes in while the trigger is missing, so its 5000 paise are not among the
        // unpaid days until the rebuild. Putting the trigger back without that would leave them
        // out for good.
        QTest::newRow("a trigger missing")
            << QStringList{"DROP TRIGGER sales_invoices_unpaid_insert",
                           "INSERT INTO sales_invoices (business_id, invoice_number, invoice_type, "
                           "customer_id, date, subtotal_paise, total_paise) VALUES "
                           "(1, 'INV-9', 'TAX_INVOICE', 1, '2026-01-03', 5000, 5000)"}
            << QStringList{"unpaid due days"} << QStringList();
        // The trigger's name is right but it does nothing, so only comparing its text can find it.
        // The expense added meanwhile is not counted until the rebuild.
        QTest::newRow("a trigger written otherwise")
            << QStringList{"DROP TRIGGER expenses_count_insert",
                           "CREATE TRIGGER expenses_count_insert AFTER INSERT ON expenses "
                           "BEGIN SELECT 1; END",
                           "INSERT INTO expenses (business_id, date, category, amount_paise) "
                           "VALUES (1, '2026-01-04', 'Tea', 300)"}
            << QStringList{"document counts"} << QStringList();
        // The sums of the journal's lines are rebuilt with the postings, not
        // kept line by line through their re-post.
        QTest::newRow("the ledger's postings changed")
            << QStringList{"UPDATE running_definitions SET digest = 'older' "
                           "WHERE area = 'ledger postings'",
                           "UPDATE ledger_accounts SET debit_paise = debit_paise + 7",
                           "DELETE FROM book_day_figures"}
            << QStringList{"ledger postings", "ledger totals", "book moves"} << QStringList();
        // It belongs to no area, so nothing is rebuilt, but the trigger itself has to go; the last
        // check of the test looks for it.
        QTest::newRow("a trigger of no area")
            << QStringList{"CREATE TRIGGER stray AFTER INSERT ON parties BEGIN SELECT 1; END"}
            << QStringList() << QStringList();
        // A database from before the definitions had digests, its triggers as
        // defined: they kept the figures, so nothing is rebuilt (a figure set
        // wrong by hand stays wrong).
        QTest::newRow("no digests yet, triggers as defined")
            << QStringList{"DELETE FROM running_definitions",
                           "UPDATE live_counts SET sales_invoices = sales_invoices + 5"}
            << QStringList() << QStringList{"live_counts"};
    }
    // Makes a sound database, closes it, spoils it from outside as the row says, and then runs the
    // step that start-up runs. The check afterwards covers the figures as well as the reported
    // areas.
    void startUpRebuildsWhatChanged() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, rebuilt);
        QFETCH(QStringList, drift);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("books.db"));
        {
            // The store makes the triggers when it opens, so the rows below are counted as they
            // are inserted and the figures start out right. The block closes it before the file is
            // changed.
            srv::ServerStore store;
            store.open(path);
            store.locked([](SqliteDb& db) {
                // The ids are fixed at 1 because the statements in the data rows refer to this
                // business and this customer.
                for (const char* sql : {
                         "INSERT INTO businesses (id, name) VALUES (1, 'Shop')",
                         "INSERT INTO parties (id, business_id, type, name) VALUES "
                         "(1, 1, 'customer', 'Asha')",
                         "INSERT INTO sales_invoices (id, business_id, invoice_number, "
                         "invoice_type, customer_id, date, subtotal_paise, total_paise, "
                         "paid_paise) VALUES (1, 1, 'INV-1', 'TAX_INVOICE', 1, '2026-01-02', "
                         "10000, 11800, 0)",
                         "INSERT INTO expenses (business_id, date, category, amount_paise) "
                         "VALUES (1, '2026-01-02', 'Tea', 500)",
                     })
                    db.exec(QString::fromLatin1(sql));
            });
        }
        {
            // A plain connection instead of the store, whose opening would put the triggers right
            // again.
            SqliteDb db;
            db.open(path);
            for (const QString& sql : before) db.exec(sql);
        }
        SqliteDb db;
        db.open(path);
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        // What the server's start runs after the schema steps.
        QCOMPARE(srv::RunningFigures::sync(db), rebuilt);
        // The first pass must have recorded what it did; otherwise each start would rebuild the
        // same areas again.
        QCOMPARE(srv::RunningFigures::sync(db), QStringList());
        QStringList drifted;
        // Keeps the figure's name, the part before the first colon, and drops the details.
        for (const QString& d : test::runningFiguresDrift(db, 1)) drifted << d.section(':', 0, 0);
        QCOMPARE(drifted, drift);
        // Checked for every row, though only one of them makes this trigger.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master "
                                          "WHERE type = 'trigger' AND name = 'stray'"))
                     .toLongLong(),
                 0);
    }
};

QTEST_GUILESS_MAIN(RunningFiguresTest)

}  // namespace test_running_figures

#include "test_running_figures.moc"
