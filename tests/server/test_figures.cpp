// One rule per figure, through real HTTP: after sales, bills, payments,
// credit and debit notes, proformas, advances and opening balances, the
// dashboard, the outstanding report, the party lists and the profit and loss
// give the same receivable, payable, net sales and net purchases.

#include "core/database/sqlite_db.h"
#include "modules/ledger_books.h"
#include "store/figures.h"
#include "store/migrations.h"
#include "store/server_store.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_figures {

namespace {

// One step of a case, "<kind> <party> [<amount in rupees> [<GST rate>]]": what
// is done, to which party ("A", "B": customers; "V", "W": vendors).
struct Step {
    // Picks the branch in apply(). "sale" and "bill" are matched as prefixes there, so "sale_cash"
    // and "bill_tds" take the same branch as the plain kinds.
    QString kind;
    QString party;
    // Whole rupees, or 0 when the step has no such word, as in "return A".
    int amount = 0;
    // In percent. It is sent with the item line of a sale, a proforma or a bill; the other kinds
    // ignore it.
    int gst = 0;

    // Splits at single spaces. QStringList::value() gives an empty string past the end and toInt()
    // makes that 0, so "return A" reads as {return, A, 0, 0} and "sale A 2000 18" as {sale, A,
    // 2000, 18}. Two spaces in a row would make an empty word and shift the rest.
    static Step read(const QString& text) {
        const QStringList words = text.split(QLatin1Char(' '));
        return {words.value(0), words.value(1), words.value(2).toInt(), words.value(3).toInt()};
    }
};

// The default of -12345 stands in when the key is missing or its value is not a JSON number.
// Compared directly, an absent figure then differs from an expected 0 instead of passing for it.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

}  // namespace

// The table-driven test replays its steps over HTTP on one shared server, with a new shop for each
// row, so the figures of one case never mix with another's. The upgrade test leaves that server
// alone and opens a database file of its own.
class FiguresTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Counts the shops registered so far. It is raised before use, giving fig1, fig2 and so on, so
    // that user names, addresses and shop names do not clash on the shared server.
    int m_shops = 0;

    // A shop of its own per case, with its parties and one product.
    struct Shop {
        // Sent with the shop's requests, so that the server acts for this business.
        QString token;
        qint64 product = 0;
        // Party name to server id, filled by party() when a step first mentions the name.
        QHash<QString, qint64> parties;
        // A newer document replaces the older one, a proforma included. Steps "receipt", "return"
        // and "payment" act on this entry, so they must come after the document they mean and
        // before the party's next one: "return B" stands before "proforma B 900" for that reason.
        QHash<QString, qint64> lastDocument;  // party → its last invoice or bill
    };

    // Logs a refused request but does not fail the test. The log then tells which step went wrong
    // when the figures differ later on.
    HttpResult post(const Shop& shop, const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, shop.token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }

    // The local calendar date. Documents are dated today so that they fall in the year the
    // dashboard is asked for.
    QString today() {
        return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch())
            .date()
            .toString(Qt::ISODate);
    }

    Shop newShop() {
        Shop shop;
        const QString tag = QStringLiteral("fig%1").arg(++m_shops);
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), tag);
        // A service: what is bought of it is held as no stock.
        shop.product = m_server.addProduct(
            shop.token, {{"name", "Bolt"}, {"sale_price", "100"}, {"track_stock", "0"}});
        return shop;
    }

    // Finds the party or creates it on first mention. The opening balance is sent at creation
    // alone, so an "opening" step has to be the party's first step; for a name already known the
    // amount would be ignored.
    qint64 party(Shop& shop, const QString& name, int opening = 0) {
        if (shop.parties.contains(name))
            return shop.parties.value(name);
        // The first letter decides the type: V or W makes a vendor, any other letter a customer.
        const bool vendor = name.startsWith(QLatin1Char('V')) || name.startsWith(QLatin1Char('W'));
        const qint64 id = m_server.addParty(
            shop.token, vendor ? QStringLiteral("vendor") : QStringLiteral("customer"), name,
            opening);
        shop.parties.insert(name, id);
        return id;
    }

    // One line of quantity 1, so the step's amount is the value before GST: "sale A 2000 18" comes
    // to 2360 in total.
    QJsonArray items(const Shop& shop, const Step& s) {
        return {QJsonObject{{"product_id", QString::number(shop.product)},
                            {"quantity", "1"},
                            {"price", QString::number(s.amount)},
                            {"gst_rate", QString::number(s.gst)}}};
    }

    // Turns one step into one request, after creating the party if it is new. The steps must run
    // in the order written, because some of them look up the document left by an earlier one.
    void apply(Shop& shop, const Step& s) {
        const QString& kind = s.kind;
        const QString& name = s.party;
        const QString day = today();
        if (kind == QLatin1String("opening")) {
            party(shop, name, s.amount);
            return;
        }
        const qint64 id = party(shop, name);
        // The three kinds differ in two fields: a proforma changes invoice_type, and a cash sale
        // changes payment_mode. A proforma is sent as Credit, like a plain sale.
        if (kind.startsWith(QLatin1String("sale")) || kind == QLatin1String("proforma")) {
            const HttpResult r = post(
                shop, QStringLiteral("/sales.php?action=create_invoice"),
                {{"customer_id", QString::number(id)},
                 {"date", day},
                 {"invoice_type", kind == QLatin1String("proforma") ? "PROFORMA" : "TAX_INVOICE"},
                 {"payment_mode", kind == QLatin1String("sale_cash") ? "Cash" : "Credit"},
                 {"items", items(shop, s)}});
            // A refused request has no invoice in its reply, so 0 is kept as the id.
            shop.lastDocument.insert(name,
                                     r.json.value("invoice").toObject().value("id").toInteger());
        } else if (kind == QLatin1String("receipt")) {
            post(shop, QStringLiteral("/sales.php?action=record_payment"),
                 {{"invoice_id", shop.lastDocument.value(name)},
                  {"amount", QString::number(s.amount)},
                  {"mode", "UPI"},
                  {"payment_date", day}});
        } else if (kind == QLatin1String("return")) {  // a credit note for the whole invoice
            post(shop, QStringLiteral("/sales.php?action=create_credit_note"),
                 {{"invoice_id", shop.lastDocument.value(name)}});
        } else if (kind == QLatin1String("credit_note")) {
            // Names a customer and no invoice, so the whole amount comes off both the customer's
            // balance and net sales. After "sale A 100" and "credit_note A 300", A stands at -200
            // and sales have gone down by 300.
            post(shop, QStringLiteral("/sales.php?action=create_credit_note"),
                 {{"customer_id", QString::number(id)},
                  {"date", day},
                  {"amount", QString::number(s.amount)}});
        } else if (kind.startsWith(QLatin1String("bill"))) {
            QJsonObject body{{"vendor_id", QString::number(id)},
                             {"date", day},
                             {"payment_mode", "Credit"},
                             {"items", items(shop, s)}};
            // Tax is withheld at 1 % of the value before GST. For "bill_tds V 500 18" the bill is
            // 590 and the tax 5, not 5.90, which leaves 585 to pay.
            if (kind == QLatin1String("bill_tds")) {
                body.insert("tds_section", "194C");
                body.insert("tds_rate", "1");
            }
            const HttpResult r =
                post(shop, QStringLiteral("/purchase.php?action=create_invoice"), body);
            shop.lastDocument.insert(name,
                                     r.json.value("invoice").toObject().value("id").toInteger());
        } else if (kind == QLatin1String("payment")) {
            post(shop, QStringLiteral("/purchase.php?action=record_payment"),
                 {{"invoice_id", shop.lastDocument.value(name)},
                  {"amount", QString::number(s.amount)},
                  {"mode", "Bank"},
                  {"payment_date", day}});
        } else if (kind == QLatin1String("debit_note")) {
            // Names the vendor and no bill. The full amount lowers both what is payable and net
            // purchases.
            post(shop, QStringLiteral("/purchase.php?action=create_debit_note"),
                 {{"vendor_id", QString::number(id)},
                  {"date", day},
                  {"amount", QString::number(s.amount)}});
        } else if (kind == QLatin1String("advance")) {
            // Money paid ahead of any bill. It puts the vendor in credit and leaves net purchases
            // as they were.
            post(shop, QStringLiteral("/purchase.php?action=record_vendor_advance"),
                 {{"vendor_id", QString::number(id)},
                  {"date", day},
                  {"amount", QString::number(s.amount)},
                  {"mode", "Cash"}});
        } else {
            // QFAIL returns from apply() alone. The caller goes on with the remaining steps, but
            // the test is already marked as failed.
            QFAIL(qPrintable(QStringLiteral("unknown step ") + kind));
        }
    }

    // Σ of the positive balances the party list shows.
    double owedInList(const Shop& shop, const char* type) {
        double sum = 0;
        const HttpResult r = m_server.get(
            QStringLiteral("/parties.php?type=%1").arg(QLatin1String(type)), shop.token);
        // Each balance is cut off at 0 before it is added, so a party in credit does not hide what
        // another owes: A at -200 and B at 500 give 500, not 300.
        for (const QJsonValue& row : r.json.value("data").toArray())
            sum += std::max(0.0, num(row.toObject(), "balance"));
        return sum;
    }

    // The outstanding report's total, its rows' dues added up, and their
    // billed less settled added up.
    QList<double> outstanding(const Shop& shop, const char* type) {
        const HttpResult r = m_server.get(
            QStringLiteral("/accounting.php?action=outstanding&type=%1").arg(QLatin1String(type)),
            shop.token);
        double dues = 0, billedLessSettled = 0;
        for (const QJsonValue& row : r.json.value("data").toArray()) {
            const QJsonObject o = row.toObject();
            dues += num(o, "outstanding");
            billedLessSettled += num(o, "total_invoiced") - num(o, "paid_amount");
        }
        // Three routes to the same number. The caller wants them all equal, so a report whose
        // total disagrees with its own rows fails, and so does a row whose due is not its billed
        // less its paid amount.
        return {num(r.json, "summary_total"), dues, billedLessSettled};
    }

private slots:
    // Expected values are in rupees, in the order that sameFiguresEverywhere() reads by index.
    void sameFiguresEverywhere_data() {
        QTest::addColumn<QStringList>("steps");
        // receivable, payable, net sales, net purchases
        QTest::addColumn<QList<double>>("expected");
        using L = QList<double>;
        // The cash sale is paid at once, so the credit sale alone is owed: 2000 + 18 % = 2360. Net
        // sales leave GST out and count both: 1000 + 2000.
        QTest::newRow("cash and credit sales")
            << QStringList{"sale_cash A 1000", "sale A 2000 18"} << L{2360, 0, 3000, 0};
        QTest::newRow("a receipt lowers what is owed, not sales")
            << QStringList{"sale A 1000", "receipt A 400"} << L{600, 0, 1000, 0};
        // A note for a whole invoice takes back its value before GST from
        // sales and its total from the customer.
        QTest::newRow("a whole invoice returned")
            << QStringList{"sale A 1000 18", "return A", "sale B 500"} << L{500, 0, 500, 0};
        // A ends at 100 - 300 = -200 and counts as 0, so B's 500 is the whole receivable. Net
        // sales do go down by the note: 100 + 500 - 300 = 300.
        QTest::newRow("a customer in credit owes nothing")
            << QStringList{"sale A 100", "credit_note A 300", "sale B 500"} << L{500, 0, 300, 0};
        // The proforma's 1180 shows up neither in the receivable nor in net sales, which leaves
        // B's 200 in both.
        QTest::newRow("a proforma asks for no payment")
            << QStringList{"proforma A 1000 18", "sale B 200"} << L{200, 0, 200, 0};
        // Opening balances are owed but were never sold or bought in this period: the receivable
        // is 700 + 100, while net sales stay at 100 and net purchases at 0.
        QTest::newRow("opening balances")
            << QStringList{"opening A 700", "opening V 300", "sale A 100"} << L{800, 300, 100, 0};
        // 1 % TDS withheld on 1000: 990 to pay, 400 of it paid.
        QTest::newRow("a bill with TDS, part paid")
            << QStringList{"bill_tds V 1000", "payment V 400"} << L{0, 590, 0, 1000};
        // V owes 2360 - 360 = 2000. W is 500 in credit, which counts as 0 and does not lower that.
        // Purchases are 2000 - 360 = 1640, untouched by the advance.
        QTest::newRow("debit notes and advances")
            << QStringList{"bill V 2000 18", "debit_note V 360", "advance W 500"}
            << L{0, 2000, 0, 1640};
        // Receivable: A 1120 − 120 − 80 (its cash sale is paid), B 50 + 400 − 400
        // (the proforma asks nothing). Payable: V 590 − 5 TDS − 100 − 40; W is in
        // credit. Sales: 300 + 1000 + 400 − 400 − 80. Purchases: 500 − 40.
        QTest::newRow("everything at once")
            << QStringList{"opening B 50",     "sale_cash A 300 5", "sale A 1000 12",
                           "receipt A 120",    "sale B 400",        "return B",
                           "credit_note A 80", "proforma B 900",    "bill_tds V 500 18",
                           "payment V 100",    "debit_note V 40",   "advance W 60"}
            << L{970, 445, 1220, 460};
    }
    // Replays the steps in a new shop, then compares what the different pages say with one
    // expected number per figure. The replies for the dashboard and the profit and loss are
    // fetched once, after the last step.
    void sameFiguresEverywhere() {
        QFETCH(QStringList, steps);
        QFETCH(QList<double>, expected);
        Shop shop = newShop();
        for (const QString& step : steps) apply(shop, Step::read(step));

        const HttpResult dash =
            m_server.get(QStringLiteral("/dashboard.php?period=year"), shop.token);
        QCOMPARE(dash.status, 200);
        const QJsonObject d = dash.json.value("data").toObject();
        const HttpResult pl =
            m_server.get(QStringLiteral("/accounting.php?action=profit_loss"), shop.token);
        QCOMPARE(pl.status, 200);
        const QJsonObject p = pl.json.value("data").toObject();

        const double receivable = expected[0], payable = expected[1];
        QCOMPARE(num(d, "receivable"), receivable);
        QCOMPARE(owedInList(shop, "customer"), receivable);
        // Total, added-up dues and billed less settled must each equal the receivable.
        QCOMPARE(outstanding(shop, "customer"), QList<double>(3, receivable));
        QCOMPARE(num(d, "payable"), payable);
        QCOMPARE(owedInList(shop, "vendor"), payable);
        QCOMPARE(outstanding(shop, "vendor"), QList<double>(3, payable));

        // Both pages show sales before GST and less credit notes.
        QCOMPARE(num(d, "period_sales"), expected[2]);
        QCOMPARE(num(p, "sales"), expected[2]);
        QCOMPARE(num(d, "period_purchase"), expected[3]);
        QCOMPARE(num(p, "purchase"), expected[3]);
        // One profit: the dashboard's is the profit and loss's. No stock is
        // held, so all that was bought is the cost of the goods sold.
        QCOMPARE(num(d, "period_profit"), num(p, "net_profit"));
        // No case records an expense, so profit is plain sales less purchases: 1220 - 460 = 760 in
        // the last case.
        QCOMPARE(num(p, "net_profit"), expected[2] - expected[3]);
    }

    // A database from before the running figures upgrades with them filled in
    // from its documents, and a write after that keeps them right.
    void upgradeFillsTheRunningFigures() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.db"));
        const auto& steps = srv::Migrations::all();
        // The migration is looked up by name, so its position may change when others are added
        // around it.
        size_t first = 0;
        while (first < steps.size() &&
               QLatin1String(steps[first].name) != QLatin1String("running figures for reports"))
            ++first;
        // Without a match the loop would run off the end, every migration would be applied up
        // front and the upgrade would not be tested.
        QVERIFY(first < steps.size());
        {
            // Lives in a block of its own, so that this connection is gone before the store opens
            // the same file.
            SqliteDb db;
            db.open(path);
            for (size_t v = 0; v < first; ++v) db.exec(QString::fromUtf8(steps[v].sql));
            // The version is the number of migrations applied, which lets the store carry on with
            // the one under test.
            db.setUserVersion(int(first));
            const auto exec = [&](const char* sql) {
                db.exec(QString::fromLatin1(sql));
            };
            exec("INSERT INTO businesses (id, name) VALUES (1, 'Old')");
            // Balances as the server kept them: the credit proforma's due in Asha's.
            exec(
                "INSERT INTO parties (id, business_id, type, name, balance_paise) VALUES "
                "(1, 1, 'customer', 'Asha', 118000 - 50000 + 30000), "
                "(2, 1, 'vendor', 'Kiran', 59000)");
            // Four invoices for four cases: part paid with a due date, settled by a note, a
            // proforma, and deleted. The second and third share a day, so together they make the
            // 50000 expected for 2 May in sales_day_customers; the deleted one leaves no row
            // there.
            exec(
                "INSERT INTO sales_invoices (id, business_id, invoice_number, invoice_type, "
                "customer_id, date, due_date, subtotal_paise, cgst_paise, sgst_paise, "
                "total_paise, paid_paise, deleted_at) VALUES "
                "(1, 1, 'INV-0001', 'TAX_INVOICE', 1, '2025-05-01', '2025-05-10', 100000, "
                "9000, 9000, 118000, 50000, NULL), "
                "(2, 1, 'INV-0002', 'TAX_INVOICE', 1, '2025-05-02', '', 20000, 0, 0, 20000, 0, "
                "NULL), "
                "(3, 1, 'PRO-0001', 'PROFORMA', 1, '2025-05-02', '', 30000, 0, 0, 30000, 0, "
                "NULL), "
                "(4, 1, 'INV-0003', 'TAX_INVOICE', 1, '2025-05-03', '', 70000, 0, 0, 70000, 0, "
                "'2025-05-04')");
            // INV-0001 sold 2 bought at 300: its goods cost 600.
            exec(
                "INSERT INTO sales_invoice_items (invoice_id, position, product_id, "
                "quantity_micro, qty_display_micro, price_micro, purchase_price_paise) VALUES "
                "(1, 0, 7, 2000000, 2000000, 500000000, 30000)");
            // INV-0002 was returned in full: the note carries its total only.
            exec(
                "INSERT INTO credit_notes (business_id, credit_number, customer_id, date, "
                "amount_paise, invoice_id) VALUES (1, 'CN-0001', 1, '2025-05-02', 20000, 2)");
            // No id is given. As the first row of an empty table the bill gets id 1, which the
            // item row below refers to.
            exec(
                "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, date, "
                "subtotal_paise, cgst_paise, sgst_paise, total_paise) VALUES "
                "(1, 'PB-0001', 2, '2025-05-01', 50000, 4500, 4500, 59000)");
            // Quantities and prices are in millionths: 5 pieces at 100 rupees make 500 rupees,
            // stored as 50000 paise before GST.
            exec(
                "INSERT INTO purchase_bill_items (bill_id, position, product_id, product_name, "
                "quantity_micro, qty_display_micro, price_micro, taxable_paise, gst_paise, "
                "total_paise) VALUES (1, 1, 7, 'Nut', 5000000, 5000000, 100000000, 50000, "
                "9000, 59000)");
            // Lowers what the ledger counts as bought, but not the vendor's billed total, which is
            // checked as the full 59000 further down.
            exec(
                "INSERT INTO debit_notes (business_id, debit_number, vendor_id, date, "
                "amount_paise) VALUES (1, 'DN-0001', 2, '2025-05-03', 1000)");
            // Rent falls on two days, so the category check below has to add up 40000 + 10000.
            exec(
                "INSERT INTO expenses (business_id, date, category, amount_paise) VALUES "
                "(1, '2025-05-01', 'Rent', 40000), (1, '2025-05-02', 'Rent', 10000), "
                "(1, '2025-05-02', 'Tea', 500)");
        }
        // Opening the old file runs the remaining migrations, and these fill in the running
        // figures.
        srv::ServerStore store;
        store.open(path);
        // A failed comparison leaves this lambda alone, so the store is still closed afterwards.
        store.locked([](SqliteDb& db) {
            // Every running figure is what its documents make.
            QCOMPARE(test::runningFiguresDrift(db, 1), QStringList());
            // What the year earned, as the ledger posted the documents:
            // sales 1000 + 200 − 200 (the note takes back the subtotal); the
            // proforma and the deleted invoice count nowhere.
            const srv::ledger::Profit year = srv::ledger::profit(
                db, 1, QStringLiteral("2025-04-01"), QStringLiteral("2026-03-31"));
            QCOMPARE(year.sales, 100000);
            // The bill before GST, less the debit note: 49000 paise.
            QCOMPARE(year.bought, 50000 - 1000);
            QCOMPARE(year.expenses, 50500);
            // Both end days count: Rent has 40000 on the first and 10000 on the second. The order
            // of the categories is part of the comparison.
            QCOMPARE(srv::ledger::profit(db, 1, QStringLiteral("2025-05-01"),
                                         QStringLiteral("2025-05-02"))
                         .categories,
                     (QList<QPair<QString, qint64>>{{"Rent", 50000}, {"Tea", 500}}));
            // INV-0001 (due 10 May) is unpaid; INV-0002 is settled by its note.
            QCOMPARE(srv::Figures::overdueCount(db, 1, QStringLiteral("2025-05-03")), 0);
            // 11 May is the day after INV-0001 fell due, with 68000 paise still open on it.
            QCOMPARE(srv::Figures::overdueCount(db, 1, QStringLiteral("2025-05-11")), 1);
            // A column name cannot be bound as a parameter, so it is put into the SQL text; the id
            // is bound.
            const auto party = [&](int id, const char* column) {
                return db
                    .scalar(QStringLiteral("SELECT %1 FROM parties WHERE id = ?")
                                .arg(QLatin1String(column)),
                            {id})
                    .toLongLong();
            };
            // The stored balance was 98000 with the proforma's 30000 in it. The upgrade takes that
            // out, which leaves 68000. INV-0002 and its credit note cancel out.
            QCOMPARE(party(1, "balance_paise"), 118000 - 50000);
            // Gross billing: the proforma and the deleted invoice are left out, and neither the
            // payment nor the credit note is taken off.
            QCOMPARE(party(1, "billed_paise"), 118000 + 20000);
            QCOMPARE(party(2, "billed_paise"), 59000);
            // Adds up one column over the rows of 1 May. SUM over no rows is NULL, which
            // toLongLong() turns into 0, so an expected 0 holds whether the day's row was emptied
            // or removed.
            const auto purchases = [&](const char* table, const char* column) {
                return db
                    .scalar(QStringLiteral("SELECT SUM(%1) FROM %2 WHERE business_id = 1 "
                                           "AND day = '2025-05-01'")
                                .arg(QLatin1String(column), QLatin1String(table)),
                            {})
                    .toLongLong();
            };
            QCOMPARE(purchases("purchase_vendor_days", "total_paise"), 59000);
            // The top customers' day totals: every live invoice, by its date.
            QCOMPARE(db.scalar(QStringLiteral("SELECT group_concat(day || ' ' || total_paise) "
                                              "FROM sales_day_customers"))
                         .toString(),
                     QStringLiteral("2025-05-01 118000,2025-05-02 50000"));
            QCOMPARE(purchases("purchase_product_days", "quantity_micro"), 5000000);

            // Paying INV-0002 and deleting the bill move them on.
            db.exec(QStringLiteral("UPDATE sales_invoices SET paid_paise = 20000 WHERE id = 2"));
            // Plain SQL with no store method in between, so the running figures must follow from
            // the change to the table itself. There is one bill, so no WHERE is needed.
            db.exec(QStringLiteral("UPDATE purchase_bills SET deleted_at = '2025-05-05'"));
            // Still INV-0001. INV-0002 was settled by its note before, so paying it changes
            // nothing here.
            QCOMPARE(srv::Figures::overdueCount(db, 1, QStringLiteral("2025-05-11")), 1);
            // The debit note outlives its bill: 50000 - 50000 - 1000 leaves purchases below zero.
            QCOMPARE(srv::ledger::profit(db, 1, QStringLiteral("2025-04-01"),
                                         QStringLiteral("2026-03-31"))
                         .bought,
                     -1000);
            QCOMPARE(party(2, "billed_paise"), 0);
            QCOMPARE(purchases("purchase_vendor_days", "bills"), 0);
            QCOMPARE(purchases("purchase_product_days", "lines"), 0);
            // Repeats the full comparison after the two writes, to catch drift in figures not
            // looked at one by one above.
            QCOMPARE(test::runningFiguresDrift(db, 1), QStringList());
        });
        // Closed before the temporary directory is removed at the end of the function.
        store.close();
    }
};

QTEST_GUILESS_MAIN(FiguresTest)

}  // namespace test_figures

#include "test_figures.moc"
