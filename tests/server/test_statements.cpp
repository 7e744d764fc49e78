// The financial statements through real HTTP, against the books every
// document posts to: fixed postings whose trial balance, balance sheet,
// profit and loss and cash flow are known to the rupee, and changes after
// which the books still balance and the chart agrees with the trial balance.

#include "core/database/sqlite_db.h"
#include "modules/ledger_books.h"
#include "store/migrations.h"
#include "store/server_store.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_statements {

namespace {

// A key that is absent or holds no JSON number reads as -12345, a value no expectation here names,
// so a misspelt or dropped field fails a comparison with 0.0 and cannot pass for a real zero.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace

// The slots that go through HTTP share one server and with it one database. They stay apart by
// registering businesses under different tags, so each starts from empty books. The upgrade slot
// leaves the server alone and builds a database file of its own.
class StatementsTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // The tag goes into the login, the e-mail address and the business name alike, so a second
    // shop on this server needs a tag not used before. What comes back is the token that the
    // requests pass on to act for that business.
    QString newShop(const QString& tag) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"), tag + QStringLiteral(" Co"));
    }
    // A status other than 200 is logged with the reply's body but does not fail the test here: the
    // caller compares the status, and the log then tells why the server refused.
    HttpResult post(const QString& token, const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }
    // The action is appended to the address as it stands, so a caller can add parameters behind
    // it, as with "profit_loss&from=...&to=...". A refused request is logged and its JSON returned
    // all the same; num() then turns the absent figures into -12345.
    QJsonObject get(const QString& token, const QString& action) {
        const HttpResult r =
            m_server.get(QStringLiteral("/accounting.php?action=") + action, token);
        if (r.status != 200)
            qWarning() << action << r.status << r.body;
        return r.json;
    }
    // One document line at 18 % GST, its numbers sent as text. The price is before tax: 2 at 100
    // makes 200 of sales and 36 of tax, 236 to pay.
    QJsonArray items(qint64 productId, int quantity, int price) {
        return {QJsonObject{{"product_id", QString::number(productId)},
                            {"quantity", QString::number(quantity)},
                            {"price", QString::number(price)},
                            {"gst_rate", "18"}}};
    }
    // Vouchers name accounts by id, and the tests know them by name, so the id is looked up in the
    // business's own chart. A name that is not there gives 0.
    qint64 accountId(const QString& token, const QString& name) {
        for (const QJsonValue& v : get(token, "chart_of_accounts").value("accounts").toArray())
            if (v.toObject().value("name").toString() == name)
                return v.toObject().value("id").toInteger();
        return 0;
    }

    // The books balance, the balance sheet adds up, and each account of the
    // chart shows what its trial balance row shows.
    void checkBooksAgree(const QString& token) {
        // Checks made inside this helper return from the helper alone when they fail. The test is
        // then marked as failed, but the slot that called it runs on to its next line.
        const QJsonObject tb = get(token, "trial_balance");
        QCOMPARE(tb.value("balanced").toBool(), true);
        QCOMPARE(num(tb, "total_debit"), num(tb, "total_credit"));
        double debits = 0, credits = 0;
        QHash<qint64, double> rows;
        for (const QJsonValue& v : tb.value("accounts").toArray()) {
            const QJsonObject o = v.toObject();
            // A trial balance row shows the account's net amount on one side, so at least one of
            // its two columns has to be zero.
            QVERIFY(num(o, "debit") == 0 || num(o, "credit") == 0);
            debits += num(o, "debit");
            credits += num(o, "credit");
            // Assets and expenses grow on the debit side, the other account types on the credit
            // side. Taking the difference in that direction gives the signed balance the chart
            // shows: a creditor owed 1,180 reads +1180, and an overdrawn bank reads below zero.
            const bool debitSide = o.value("account_type").toString() == "ASSET" ||
                                   o.value("account_type").toString() == "EXPENSE";
            rows.insert(o.value("id").toInteger(), debitSide ? num(o, "debit") - num(o, "credit")
                                                             : num(o, "credit") - num(o, "debit"));
        }
        // The rows are added up as doubles, so both sums are rounded to whole paise before they
        // are compared. A binary remainder in the last digits would otherwise count as a
        // difference.
        QCOMPARE(qRound64(debits * 100), qRound64(num(tb, "total_debit") * 100));
        QCOMPARE(qRound64(credits * 100), qRound64(num(tb, "total_credit") * 100));
        for (const QJsonValue& v : get(token, "chart_of_accounts").value("accounts").toArray()) {
            const QJsonObject o = v.toObject();
            // An account without a row in the trial balance has to show 0 in the chart; that is
            // the default given here. This lets the chart list accounts nothing has been posted
            // to.
            QCOMPARE(num(o, "balance"), rows.value(o.value("id").toInteger(), 0.0));
        }
        const QJsonObject bs = get(token, "balance_sheet");
        // The profit of the running year has to be part of equity for this to hold. In the fixed
        // postings below, assets of 1,366 stand against liabilities of 1,216 and equity of 150,
        // the loss of 850 already taken off.
        QCOMPARE(qRound64(num(bs, "asset_total") * 100),
                 qRound64((num(bs, "liability_total") + num(bs, "equity_total")) * 100));
        const QJsonObject cf = get(token, "cash_flow");
        double change = 0;
        // For each of the three activities the net must be its cash in less its cash out, and the
        // three nets together must make up the net change. Money put under no activity, or under
        // two, would break the second sum.
        for (const char* key : {"operating", "investing", "financing"}) {
            const QJsonObject a = cf.value(QLatin1String(key)).toObject();
            QCOMPARE(qRound64(num(a, "net") * 100),
                     qRound64((num(a, "cash_in") - num(a, "cash_out")) * 100));
            change += num(a, "net");
        }
        QCOMPARE(qRound64(change * 100), qRound64(num(cf, "net_change") * 100));
    }

private slots:
    // A customer's opening balance of 1,000; an invoice of 2 × 100 at 18 %
    // within the state, paid 236 in cash; a bill of 1,000 at 18 % within the
    // state, unpaid; a cash expense "Rent" of 50. Bolt is a service, held as
    // no stock: what was bought of it is all cost.
    void fixedPostings() {
        // The steps build on one another: each figure further down includes the documents posted
        // before it, so a posting added or moved here changes the totals expected after it.
        const QString token = newShop(QStringLiteral("stmt"));
        const qint64 customer = m_server.addParty(token, QStringLiteral("customer"),
                                                  QStringLiteral("Asha Traders"), 1000);
        const qint64 vendor =
            m_server.addParty(token, QStringLiteral("vendor"), QStringLiteral("Vinod Supplies"));
        const qint64 bolt = m_server.addProduct(
            token, {{"name", "Bolt"}, {"sale_price", "100"}, {"track_stock", "0"}});
        // The date is today, so that the reports asked for without a period below take the
        // documents in. Cash as the mode settles the invoice at once: 236 goes to Cash in Hand and
        // the customer still owes just the opening 1,000.
        QCOMPARE(post(token, QStringLiteral("/sales.php?action=create_invoice"),
                      {{"customer_id", QString::number(customer)},
                       {"date", today()},
                       {"invoice_type", "TAX_INVOICE"},
                       {"payment_mode", "Cash"},
                       {"items", items(bolt, 2, 100)}})
                     .status,
                 200);
        QCOMPARE(post(token, QStringLiteral("/purchase.php?action=create_invoice"),
                      {{"vendor_id", QString::number(vendor)},
                       {"date", today()},
                       {"payment_mode", "Credit"},
                       {"items", items(bolt, 1, 1000)}})
                     .status,
                 200);
        QCOMPARE(post(token, QStringLiteral("/purchase.php?action=add_expense"),
                      {{"amount", "50"},
                       {"category", "Rent"},
                       {"payment_mode", "Cash"},
                       {"date", today()}})
                     .status,
                 200);

        const QJsonObject tb = get(token, "trial_balance");
        QCOMPARE(tb.value("balanced").toBool(), true);
        // Debits are 186 + 1,000 + 90 + 90 + 1,000 + 50 = 2,416; credits are 1,180 + 18 + 18 +
        // 1,000 + 200 = 2,416. Cash is 236 received less 50 of rent.
        QCOMPARE(num(tb, "total_debit"), 2416.0);
        QCOMPARE(num(tb, "total_credit"), 2416.0);
        // Input and output tax stay apart.
        QHash<QString, QPair<double, double>> side;
        for (const QJsonValue& v : tb.value("accounts").toArray())
            side.insert(v.toObject().value("name").toString(),
                        {num(v.toObject(), "debit"), num(v.toObject(), "credit")});
        const QList<std::tuple<const char*, double, double>> expected{
            {"Cash in Hand", 186, 0},
            {"Sundry Debtors", 1000, 0},
            {"Input CGST", 90, 0},
            {"Input SGST", 90, 0},
            {"Sundry Creditors", 0, 1180},
            {"Output CGST", 0, 18},
            {"Output SGST", 0, 18},
            {"Opening Balance Equity", 0, 1000},
            {"Sales Account", 0, 200},
            {"Purchase Account", 1000, 0},
            {"Rent", 50, 0}};
        // The count catches an account posted to beyond the eleven expected. The loop after it
        // catches one that is absent, since a name not found gives (0, 0) and each expected pair
        // has one side above zero.
        QCOMPARE(side.size(), expected.size());
        for (const auto& [name, debit, credit] : expected)
            QVERIFY2(side.value(QLatin1String(name)) == qMakePair(debit, credit), name);

        const QJsonObject bs = get(token, "balance_sheet");
        // Assets are cash 186, debtors 1,000 and input tax 180. Liabilities are creditors 1,180
        // and output tax 36. Equity is the opening 1,000 less the loss of 850. No closing stock
        // adds to the assets, because Bolt is not tracked.
        QCOMPARE(num(bs, "asset_total"), 1366.0);
        QCOMPARE(num(bs, "liability_total"), 1216.0);
        QCOMPARE(num(bs, "equity_total"), 150.0);
        const QJsonArray equity = bs.value("equity").toArray();
        QCOMPARE(equity.size(), 2);
        QCOMPARE(equity[1].toObject().value("name").toString(),
                 QStringLiteral("Current Year Profit"));
        // The loss, 200 - 1,000 - 50, is shown as a credit below zero and not moved over to the
        // debit column. The row stands second, after the opening balance equity.
        QCOMPARE(num(equity[1].toObject(), "credit"), -850.0);

        // The profit and loss wraps its figures in "data", whereas the trial balance, balance
        // sheet and cash flow hold theirs at the top of the reply.
        const QJsonObject pl = get(token, "profit_loss").value("data").toObject();
        QCOMPARE(num(pl, "sales"), 200.0);
        QCOMPARE(num(pl, "purchase"), 1000.0);
        QCOMPARE(num(pl, "gross_profit"), -800.0);
        QCOMPARE(num(pl, "expenses"), 50.0);
        QCOMPARE(num(pl, "depreciation"), 0.0);
        QCOMPARE(num(pl, "net_profit"), -850.0);
        const QJsonArray categories = pl.value("expense_categories").toArray();
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories[0].toObject().value("category").toString(), QStringLiteral("Rent"));

        const QJsonObject cf = get(token, "cash_flow");
        const QJsonObject operating = cf.value("operating").toObject();
        // Cash flow counts money that moved, tax included: 236 came in and 50 went out. The bill
        // of 1,180 is unpaid and the opening balance was no payment, so neither shows.
        QCOMPARE(num(operating, "cash_in"), 236.0);
        QCOMPARE(num(operating, "cash_out"), 50.0);
        QCOMPARE(num(operating, "net"), 186.0);
        QCOMPARE(num(cf, "net_change"), 186.0);
        QCOMPARE(num(cf.value("investing").toObject(), "net"), 0.0);
        checkBooksAgree(token);

        // An invoice on credit, then deleted (a paid one cannot be): its sale
        // and its tax come and go with it.
        const HttpResult credit = post(token, QStringLiteral("/sales.php?action=create_invoice"),
                                       {{"customer_id", QString::number(customer)},
                                        {"date", today()},
                                        {"invoice_type", "TAX_INVOICE"},
                                        {"payment_mode", "Credit"},
                                        {"items", items(bolt, 1, 100)}});
        QCOMPARE(credit.status, 200);
        checkBooksAgree(token);
        // The credit invoice adds 118 to the debtors, 100 to sales and 18 to output tax, which
        // takes both sides from 2,416 to 2,534.
        QCOMPARE(num(get(token, "trial_balance"), "total_debit"), 2534.0);
        QCOMPARE(num(get(token, "profit_loss").value("data").toObject(), "sales"), 300.0);
        const qint64 creditId = credit.json.value("invoice").toObject().value("id").toInteger();
        // The deletion is sent with the DELETE method through request(), so its status is checked
        // here directly. Afterwards the totals must be back to exactly what they were before the
        // credit invoice.
        QCOMPARE(
            m_server
                .request(QStringLiteral("DELETE"),
                         QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(creditId), {},
                         token)
                .status,
            200);
        checkBooksAgree(token);
        QCOMPARE(num(get(token, "trial_balance"), "total_debit"), 2416.0);
        QCOMPARE(num(get(token, "profit_loss").value("data").toObject(), "sales"), 200.0);
        QCOMPARE(num(get(token, "cash_flow"), "net_change"), 186.0);

        // A voucher: the owner brings 5,000 into the bank (financing).
        const qint64 bank = accountId(token, QStringLiteral("Bank Accounts"));
        // The chart lists the bank and capital accounts although nothing has been posted to them
        // so far: neither was among the eleven rows of the trial balance above.
        const qint64 capital = accountId(token, QStringLiteral("Capital Account"));
        // A voucher has to balance in itself, here 5,000 on each side. The account on the other
        // side of the bank decides the activity: capital makes this financing, not operating.
        QCOMPARE(
            post(token, QStringLiteral("/accounting.php?action=create_journal_entry"),
                 {{"date", today()},
                  {"narration", "Capital brought in"},
                  {"lines",
                   QJsonArray{
                       QJsonObject{{"account_id", bank}, {"entry_type", "DEBIT"}, {"amount", 5000}},
                       QJsonObject{
                           {"account_id", capital}, {"entry_type", "CREDIT"}, {"amount", 5000}}}}})
                .status,
            200);
        checkBooksAgree(token);
        const QJsonObject financing = get(token, "cash_flow").value("financing").toObject();
        QCOMPARE(num(financing, "cash_in"), 5000.0);
        QCOMPARE(num(financing, "net"), 5000.0);

        // A machine bought from the bank two years ago, losing 10 % a year on
        // cost: the depreciation charged so far is an expense, the machine
        // stays an asset at its cost less that.
        const QString bought = QDate::currentDate().addYears(-2).toString(Qt::ISODate);
        // At 10 % of cost the lathe loses 1,000 a year, so two full years make 2,000, with no
        // salvage value to hold back. The purchase date is counted back from today to keep that
        // figure the same on whatever day the test runs.
        QCOMPARE(post(token, QStringLiteral("/business_plus.php?action=save_fixed_asset"),
                      {{"name", "Lathe"},
                       {"category", "Machinery"},
                       {"purchase_date", bought},
                       {"cost", 10000},
                       {"paid_from", "Bank"},
                       {"depreciation_method", "SLM"},
                       {"depreciation_rate", 10},
                       {"salvage_value", 0},
                       {"notes", ""}})
                     .status,
                 200);
        checkBooksAgree(token);
        const QJsonObject after = get(token, "trial_balance");
        QHash<QString, QPair<double, double>> rows;
        for (const QJsonValue& v : after.value("accounts").toArray())
            rows.insert(v.toObject().value("name").toString(),
                        {num(v.toObject(), "debit"), num(v.toObject(), "credit")});
        // The cost stays whole in Fixed Assets, and what has worn off gathers as a credit in
        // Accumulated Depreciation. The machine is thus worth 10,000 - 2,000 = 8,000 without its
        // cost being overwritten.
        QCOMPARE(rows.value("Fixed Assets"), qMakePair(10000.0, 0.0));
        QCOMPARE(rows.value("Accumulated Depreciation"), qMakePair(0.0, 2000.0));
        QCOMPARE(rows.value("Depreciation"), qMakePair(2000.0, 0.0));
        const QJsonObject pl2 = get(token, "profit_loss").value("data").toObject();
        QVERIFY(num(pl2, "depreciation") > 0);
        // Days still to come carry no depreciation.
        const QDate later = QDate::currentDate().addDays(10);
        // The period begins ten days from now and lasts six months, so it lies wholly ahead of the
        // day up to which depreciation is charged. Its parameters travel behind the action, which
        // get() appends unchanged.
        const QJsonObject ahead = get(token, QStringLiteral("profit_loss&from=%1&to=%2")
                                                 .arg(later.toString(Qt::ISODate),
                                                      later.addMonths(6).toString(Qt::ISODate))
                                                 .toUtf8()
                                                 .constData())
                                      .value("data")
                                      .toObject();
        QCOMPARE(num(ahead, "depreciation"), 0.0);
        // Depreciation is taken off on its own line and is not part of "expenses"; counted in
        // both, it would lower the net profit twice. The comparison is in paise because the charge
        // for part of a year need not be a whole rupee.
        QCOMPARE(
            qRound64(num(pl2, "net_profit") * 100),
            qRound64((num(pl2, "gross_profit") - num(pl2, "expenses") - num(pl2, "depreciation")) *
                     100));
    }

    // Another business's postings never reach these books, and a period
    // before any document is all zeros.
    void booksAreTheBusinessesOwn() {
        // Both businesses live in the same database, and just the second one gets a posting, an
        // opening balance of 700. A query that forgot to filter by business would show it in the
        // first one's reports.
        const QString mine = newShop(QStringLiteral("stmtown"));
        const QString theirs = newShop(QStringLiteral("stmtother"));
        m_server.addParty(theirs, QStringLiteral("customer"), QStringLiteral("Someone"), 700);
        const QJsonObject tb = get(mine, "trial_balance");
        QCOMPARE(tb.value("accounts").toArray().size(), 0);
        QCOMPARE(tb.value("balanced").toBool(), true);
        const QJsonObject bs = get(mine, "balance_sheet");
        QCOMPARE(bs.value("assets").toArray().size(), 0);
        QCOMPARE(num(bs, "equity_total"), 0.0);
        // An opening balance is set against equity, not against income, so the 700 leaves the
        // profit of the business that holds it at zero.
        const QJsonObject pl = get(theirs, "profit_loss").value("data").toObject();
        QCOMPARE(num(pl, "net_profit"), 0.0);
        // The period ends a day before it starts, which must be refused. The request goes straight
        // to the server object because the status is wanted here, and get() hands back the JSON
        // alone.
        const HttpResult refused = m_server.get(
            QStringLiteral("/accounting.php?action=profit_loss&from=2026-03-02&to=2026-03-01"),
            mine);
        QCOMPARE(refused.status, 422);
    }

    // A database from before the books upgrades with every live document
    // posted: the books balance, a new expense category gets its account,
    // a deleted invoice and a proforma post nothing, and the money that moved
    // this year is in the cash flow.
    void upgradePostsWhatTheBooksHold() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.db"));
        const auto& steps = srv::Migrations::all();
        // The step that brings in the ledger is found by its name, so steps added to the list in
        // other places do not shift this test. The check after the loop stops the test if no step
        // has that name.
        size_t first = 0;
        while (first < steps.size() && QLatin1String(steps[first].name) !=
                                           QLatin1String("one ledger for the financial statements"))
            ++first;
        QVERIFY(first < steps.size());
        {
            // The braces end this connection before ServerStore opens the same file. The steps
            // before the ledger are run by hand and their count is stored as the version, so that
            // opening the store has the ledger step and those after it still to run.
            SqliteDb db;
            db.open(path);
            for (size_t v = 0; v < first; ++v) db.exec(QString::fromUtf8(steps[v].sql));
            db.setUserVersion(int(first));
            // Amounts are in paise. INV-1 is live and paid in full; PRO-1 is a proforma and INV-2
            // carries a deletion time. If one of those two were posted, sales would come to 25000
            // or 27000 and not 20000.
            for (const char* sql : {
                     "INSERT INTO businesses (id, name) VALUES (1, 'Old')",
                     "INSERT INTO parties (id, business_id, type, name, opening_balance_paise) "
                     "VALUES (1, 1, 'customer', 'Asha', 100000), (2, 1, 'vendor', 'Kiran', 0)",
                     "INSERT INTO sales_invoices (id, business_id, invoice_number, invoice_type, "
                     "customer_id, date, subtotal_paise, cgst_paise, sgst_paise, total_paise, "
                     "paid_paise, deleted_at) VALUES "
                     "(1, 1, 'INV-1', 'TAX_INVOICE', 1, '2025-05-01', 20000, 1800, 1800, 23600, "
                     "23600, NULL), "
                     "(2, 1, 'PRO-1', 'PROFORMA', 1, '2025-05-02', 5000, 0, 0, 5000, 0, NULL), "
                     "(3, 1, 'INV-2', 'TAX_INVOICE', 1, '2025-05-03', 7000, 0, 0, 7000, 0, "
                     "'2025-05-04')",
                     "INSERT INTO invoice_payments (business_id, invoice_id, customer_id, date, "
                     "amount_paise, mode) VALUES (1, 1, 1, '2025-05-01', 23600, 'Cash')",
                     "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, date, "
                     "subtotal_paise, igst_paise, total_paise) VALUES "
                     "(1, 'PB-1', 2, '2025-05-01', 100000, 18000, 118000)",
                     "INSERT INTO expenses (business_id, date, category, payment_mode, "
                     "amount_paise) VALUES (1, '2025-05-01', 'Tea', 'UPI', 500)",
                 })
                db.exec(QString::fromLatin1(sql));
        }
        srv::ServerStore store;
        store.open(path);
        store.locked([](SqliteDb& db) {
            // An empty list says that the figures the store keeps up to date agree with the
            // documents of business 1 right after the upgrade.
            QCOMPARE(test::runningFiguresDrift(db, 1), QStringList());
            // The accounts are asked for as of a fixed day after the last document of May 2025, so
            // the result does not depend on when the test runs.
            const QList<srv::ledger::Account> accounts =
                srv::ledger::accounts(db, 1, QStringLiteral("2025-06-01"));
            qint64 debits = 0, credits = 0;
            QHash<QString, qint64> balance;
            for (const srv::ledger::Account& a : accounts) {
                debits += a.debit;
                credits += a.credit;
                balance.insert(a.name, a.balance());
            }
            QCOMPARE(debits, credits);
            // Debtors hold the opening 100000 alone, as INV-1's 23600 was billed and then paid.
            // The bank stands at -500: the UPI expense was paid from it and nothing had come in.
            QCOMPARE(balance.value("Sundry Debtors"), 100000);
            QCOMPARE(balance.value("Sales Account"), 20000);
            QCOMPARE(balance.value("Output CGST"), 1800);
            QCOMPARE(balance.value("Input IGST"), 18000);
            QCOMPARE(balance.value("Sundry Creditors"), 118000);
            QCOMPARE(balance.value("Tea"), 500);
            QCOMPARE(balance.value("Bank Accounts"), -500);
            const srv::ledger::CashFlow flow = srv::ledger::cashFlow(
                db, 1, QStringLiteral("2025-04-01"), QStringLiteral("2026-03-31"));
            // Index 0 takes the customer's cash payment and the Tea expense. The bill of 118000 is
            // unpaid and so moves no money.
            QCOMPARE(flow.in[0], 23600);
            QCOMPARE(flow.out[0], 500);
        });
    }
};

// The guiless form needs no display, which suits slots that work through requests and SQL alone.
QTEST_GUILESS_MAIN(StatementsTest)
}  // namespace test_statements

#include "test_statements.moc"
