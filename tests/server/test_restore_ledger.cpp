// A business restore against the books every document posts to, through real
// HTTP: after backup, more of the same and a restore, the chart of accounts,
// the vouchers and every statement are as they were at the backup, no
// document is posted twice, and the running totals agree with the journal.

#include "core/database/sqlite_db.h"
#include "store/migrations.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_restore_ledger {

namespace {

// Both days fall inside the 2025-04-01 to 2026-03-31 period that the profit and loss and cash flow
// requests ask for. A day outside it would leave that round's work out of those two replies, and a
// difference there would go unseen.
const char* const kDay = "2026-01-15";
const char* const kLaterDay = "2026-02-10";

// A restore gives every row a new id: the books compare without them. The
// voucher numbers (a receipt's RCPT-…) are the rows' own and compare.
QJsonValue idsAside(const QJsonValue& value) {
    // An array keeps its order and length, so two replies that list the same rows in another order
    // still compare as different.
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) out.append(idsAside(v));
        return out;
    }
    if (!value.isObject())
        return value;
    QJsonObject out;
    const QJsonObject o = value.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        // The match is on the whole key "id" or the ending "_id", so {"id": 7, "account_id": 3,
        // "business_id": 2, "name": "Cash"} becomes {"business_id": 2, "name": "Cash"}. The
        // business_id stays because a restore goes into the same business, so a change in it would
        // be a real difference.
        if (it.key() == QLatin1String("id") ||
            (it.key().endsWith(QLatin1String("_id")) && it.key() != QLatin1String("business_id")))
            continue;
        out.insert(it.key(), idsAside(it.value()));
    }
    return out;
}

// QJsonObject keeps its keys sorted, so equal replies give equal text and a plain string
// comparison is enough.
QString compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(idsAside(o).toObject()).toJson(QJsonDocument::Compact));
}

}  // namespace

// One server and one database serve every test and every data row here. Each test therefore works
// in a business of its own from newShop(), and the checks filter by that business's id, except the
// one on the posting queue.
class RestoreLedgerTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Makes each shop's name and email unique. newShop() finds the business id by its name, so a
    // repeated name could give it another shop's id.
    int m_shops = 0;

    // The token and the business id outlive a restore. The customer, vendor and product ids do
    // not, and reread() must fetch them again before the shop is used for more documents.
    struct Shop {
        QString token;
        qint64 id = 0;
        qint64 customer = 0;
        qint64 vendor = 0;
        qint64 product = 0;
    };

    // Prints the server's answer when a request fails, since a failed QCOMPARE in the caller shows
    // only the two status numbers. It does not fail the test itself: the caller has to check the
    // status.
    HttpResult post(const Shop& shop, const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, shop.token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }
    // The action is joined to the address as it stands, so a caller can add parameters to it, as
    // in "profit_loss&from=2025-04-01&to=2026-03-31". The reply is returned whatever its status,
    // with a warning if that is not 200.
    QJsonObject get(const Shop& shop, const QString& action) {
        const HttpResult r =
            m_server.get(QStringLiteral("/accounting.php?action=") + action, shop.token);
        if (r.status != 200)
            qWarning() << action << r.status << r.body;
        return r.json;
    }
    // Looks the account up by name on each call and keeps nothing, so it still works after a
    // restore has given the chart new ids. A name the chart lacks gives 0, which work() turns into
    // a failure.
    qint64 accountId(const Shop& shop, const QString& name) {
        for (const QJsonValue& v : get(shop, "chart_of_accounts").value("accounts").toArray())
            if (v.toObject().value("name").toString() == name)
                return v.toObject().value("id").toInteger();
        return 0;
    }

    Shop newShop() {
        Shop shop;
        const QString name = QStringLiteral("Ledger Shop %1").arg(++m_shops);
        shop.token = m_server.registerAndLogin(QStringLiteral("Owner"),
                                               QStringLiteral("l%1@example.in").arg(m_shops),
                                               QStringLiteral("secret1"), name);
        // Registration hands back only a token, so the business id is read straight from the
        // server's database file. The books() and drift() queries need that id.
        SqliteDb db;
        db.open(m_server.dbPath());
        shop.id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"), {name})
                      .toLongLong();
        shop.customer = m_server.addParty(shop.token, QStringLiteral("customer"),
                                          QStringLiteral("Asha Traders"));
        shop.vendor = m_server.addParty(shop.token, QStringLiteral("vendor"),
                                        QStringLiteral("Vinod Supplies"));
        // Bought at a cost, so a sale of it earns a margin the running figures keep.
        shop.product = m_server.addProduct(shop.token, {{"name", "Bolt"},
                                                        {"sale_price", "100"},
                                                        {"purchase_price", "60"},
                                                        {"opening_stock", "1000"}});
        return shop;
    }

    // The shop's party and product ids again: a restore gives rows new ids.
    void reread(Shop& shop) {
        // Only these three ids are read again. The business id is the filter of each query, and
        // the names must stay the same as those newShop() gave, or the lookup finds no row.
        SqliteDb db;
        db.open(m_server.dbPath());
        const auto idOf = [&](const char* sql, const char* name) {
            return db.scalar(QLatin1String(sql), {shop.id, QLatin1String(name)}).toLongLong();
        };
        shop.customer =
            idOf("SELECT id FROM parties WHERE business_id = ? AND name = ?", "Asha Traders");
        shop.vendor =
            idOf("SELECT id FROM parties WHERE business_id = ? AND name = ?", "Vinod Supplies");
        shop.product = idOf("SELECT id FROM products WHERE business_id = ? AND name = ?", "Bolt");
    }

    // One line at 18 percent GST, its values sent as strings. For example, quantity 2 at price 100
    // is 200 before tax. The product id comes from the shop, so it must be a current one.
    QJsonArray items(const Shop& shop, int quantity, int price) {
        return {QJsonObject{{"product_id", QString::number(shop.product)},
                            {"quantity", QString::number(quantity)},
                            {"price", QString::number(price)},
                            {"gst_rate", "18"}}};
    }

    // One round of the kind of work a row of the table is about; `round` 0
    // before the backup, 1 after it (other names and amounts).
    void work(const Shop& shop, const QString& kind, int round) {
        // QCOMPARE and QVERIFY return from this function only. A failure here marks the test as
        // failed, but the caller goes on with its next step, so later failures may just follow
        // from the first one.
        const QString day = QLatin1String(round == 0 ? kDay : kLaterDay);
        // Round 0 gives n = 1 and round 1 gives n = 2, which doubles the amounts and changes the
        // numbers in the names. The second round can then never look like a repeat of the first.
        const int n = round + 1;
        if (kind == QLatin1String("invoice")) {
            // Round 0 sells 2 at 100 and takes a payment of 50. Round 1 sells 4 and takes 100. The
            // payment is smaller than the invoice both times, so the customer still owes something
            // when the books are compared.
            const HttpResult r = post(shop, QStringLiteral("/sales.php?action=create_invoice"),
                                      {{"customer_id", QString::number(shop.customer)},
                                       {"date", day},
                                       {"invoice_type", "TAX_INVOICE"},
                                       {"payment_mode", "Credit"},
                                       {"items", items(shop, 2 * n, 100)}});
            // Checked before the payment, which takes the invoice's id from this reply and would
            // otherwise fail for a reason that hides the real one.
            QCOMPARE(r.status, 200);
            QCOMPARE(post(shop, QStringLiteral("/sales.php?action=record_payment"),
                          {{"invoice_id", r.json.value("invoice").toObject().value("id")},
                           {"amount", QString::number(50 * n)},
                           {"mode", round == 0 ? "UPI" : "Cash"},
                           {"payment_date", day}})
                         .status,
                     200);
        } else if (kind == QLatin1String("bill")) {
            // The purchase side of the same pattern: 1000 before tax with 300 paid in round 0,
            // 2000 with 600 paid in round 1, so part of each bill stays open.
            const HttpResult r = post(shop, QStringLiteral("/purchase.php?action=create_invoice"),
                                      {{"vendor_id", QString::number(shop.vendor)},
                                       {"date", day},
                                       {"payment_mode", "Credit"},
                                       {"items", items(shop, n, 1000)}});
            QCOMPARE(r.status, 200);
            QCOMPARE(post(shop, QStringLiteral("/purchase.php?action=record_payment"),
                          {{"invoice_id", r.json.value("invoice").toObject().value("id")},
                           {"amount", QString::number(300 * n)},
                           {"mode", "Bank"},
                           {"payment_date", day}})
                         .status,
                     200);
        } else if (kind == QLatin1String("expense")) {
            // A category the chart has no account for: the first use makes one.
            QCOMPARE(post(shop, QStringLiteral("/purchase.php?action=add_expense"),
                          {{"amount", QString::number(75 * n)},
                           {"category", QStringLiteral("Courier %1").arg(n)},
                           {"payment_mode", "Cash"},
                           {"date", day}})
                         .status,
                     200);
        } else if (kind == QLatin1String("voucher") || kind == QLatin1String("account")) {
            // A plain voucher credits an account found in the chart by name. For the "account"
            // kind this id is replaced below by that of a newly created liability, so the
            // voucher's lines refer to an account the user added.
            qint64 credited = accountId(shop, QStringLiteral("Capital Account"));
            if (kind == QLatin1String("account")) {
                const HttpResult r = post(
                    shop, QStringLiteral("/accounting.php?action=create_account"),
                    {{"name", QStringLiteral("Loan from Ravi %1").arg(n)}, {"type", "LIABILITY"}});
                QCOMPARE(r.status, 200);
                credited = r.json.value("id").toInteger();
            }
            const qint64 debited = accountId(shop, QStringLiteral("Bank Accounts"));
            // accountId() gives 0 for a name it cannot find, and a create_account reply without an
            // id reads as 0 too. Stopping here keeps a journal entry from being sent with no real
            // account.
            QVERIFY(debited > 0 && credited > 0);
            // The debit and the credit carry the same amount, 5000 in round 0 and 10000 in round
            // 1, so the entry balances.
            QCOMPARE(post(shop, QStringLiteral("/accounting.php?action=create_journal_entry"),
                          {{"date", day},
                           {"narration", QStringLiteral("Money in %1").arg(n)},
                           {"lines", QJsonArray{QJsonObject{{"account_id", debited},
                                                            {"entry_type", "DEBIT"},
                                                            {"amount", 5000 * n}},
                                                QJsonObject{{"account_id", credited},
                                                            {"entry_type", "CREDIT"},
                                                            {"amount", 5000 * n}}}}})
                         .status,
                     200);
        } else if (kind == QLatin1String("credit note")) {
            // Sells 3 in round 0 and 6 in round 1 and takes no payment, so the credit note that
            // follows is the only other document on this invoice.
            const HttpResult r = post(shop, QStringLiteral("/sales.php?action=create_invoice"),
                                      {{"customer_id", QString::number(shop.customer)},
                                       {"date", day},
                                       {"invoice_type", "TAX_INVOICE"},
                                       {"payment_mode", "Credit"},
                                       {"items", items(shop, 3 * n, 100)}});
            QCOMPARE(r.status, 200);
            // The note names its invoice by id and sends no lines or amount. That link is what
            // this case is about, since the invoice has another id after a restore and the note
            // has to follow it.
            QCOMPARE(post(shop, QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"invoice_id", r.json.value("invoice").toObject().value("id")},
                           {"date", day},
                           {"reason", "Returned"}})
                         .status,
                     200);
        } else if (kind == QLatin1String("openings")) {
            // The opening amounts differ by kind, 1000 for the customer, 400 for the vendor and
            // 2500 for the bank in round 0, so one booked in the place of another changes the
            // books.
            QVERIFY(m_server.addParty(shop.token, QStringLiteral("customer"),
                                      QStringLiteral("Opening Customer %1").arg(n), 1000 * n) > 0);
            QVERIFY(m_server.addParty(shop.token, QStringLiteral("vendor"),
                                      QStringLiteral("Opening Vendor %1").arg(n), 400 * n) > 0);
            QCOMPARE(post(shop, QStringLiteral("/accounting.php?action=add_bank"),
                          {{"name", QStringLiteral("Current %1").arg(n)},
                           {"opening_balance", QString::number(2500 * n)}})
                         .status,
                     200);
        } else {
            // A data row with a kind that has no branch here fails by name, instead of running the
            // test with no work done.
            QFAIL(qPrintable(kind));
        }
    }

    // The books as a person and the statements see them: the chart with its
    // totals, every journal entry with its lines, the vouchers list and the
    // statements' replies.
    QString books(const Shop& shop) {
        // Builds one text from the stored rows and from the server's replies, so a single string
        // comparison covers both. The queries leave ids out and name accounts by their code,
        // because ids change in a restore.
        SqliteDb db;
        db.open(m_server.dbPath());
        QStringList out;
        // The rows are ordered by code and then name, which a restore keeps, and not by id. The
        // cells come in the alphabetical order of the column names, since each row is a
        // QVariantMap, and that order is the same on every call.
        for (const QVariantMap& row :
             db.query(QStringLiteral("SELECT name, account_type, account_code, parent_group, "
                                     "system_key, debit_paise, credit_paise FROM ledger_accounts "
                                     "WHERE business_id = ? ORDER BY account_code, name"),
                      {shop.id})) {
            QStringList cells;
            for (const QVariant& v : row) cells << v.toString();
            out << QStringLiteral("account ") + cells.join(QLatin1Char(' '));
        }
        // The query gives the entries no order, so the finished texts are sorted below. Within an
        // entry the inner SELECT sorts the lines by account code, side and amount before they are
        // joined, so lines stored in another order still give the same text.
        QStringList entries;
        for (const QVariantMap& row : db.query(
                 QStringLiteral(
                     "SELECT e.source, e.entry_number, e.date, e.narration, "
                     "e.total_paise, e.cash_activity, (SELECT group_concat(account_code || ' ' || "
                     "entry_type || ' ' || amount_paise, ', ') FROM (SELECT a.account_code, "
                     "l.entry_type, l.amount_paise FROM journal_lines l JOIN ledger_accounts a ON "
                     "a.id = l.account_id WHERE l.entry_id = e.id ORDER BY 1, 2, 3)) AS lines "
                     "FROM journal_entries e WHERE e.business_id = ?"),
                 {shop.id})) {
            QStringList cells;
            // The column name goes in with the value, so an empty cell cannot make two different
            // entries read alike.
            for (auto it = row.begin(); it != row.end(); ++it)
                cells << it.key() + QLatin1Char('=') + it.value().toString();
            entries << QStringLiteral("entry ") + cells.join(QLatin1Char(' '));
        }
        // Sorting takes away the storage order but keeps duplicates: a document posted twice shows
        // as two equal lines and the comparison fails.
        entries.sort();
        out << entries;
        // These replies are compared in the order the server sends them, unlike the sorted entries
        // above. The limit of 50 is well above the few entries a test makes, so one page holds
        // them all.
        for (const char* action :
             {"chart_of_accounts", "journal_entries&page=1&limit=50", "trial_balance",
              "balance_sheet", "profit_loss&from=2025-04-01&to=2026-03-31",
              "cash_flow&from=2025-04-01&to=2026-03-31"})
            out << QLatin1String(action) + QStringLiteral(": ") + compact(get(shop, action));
        return out.join(QLatin1Char('\n'));
    }

    // What does not add up: a document posted more than once, or a running
    // total that differs from a sum over the journal.
    QStringList drift(qint64 businessId) {
        // Each query returns only rows that are wrong, so an empty list means that everything
        // agrees. Otherwise the text gives the check's name and its number of rows, as in "posted
        // twice: 2".
        SqliteDb db;
        db.open(m_server.dbPath());
        QStringList out;
        // ?1 is numbered because some queries use the business id twice and it is bound once. The
        // queue query uses it only to accept that value: it looks at the queue of the whole
        // server. The two day checks subtract in both directions, so a missing day, an extra day
        // and a wrong total are all found. A day kept as 100 but summed as 120 gives two rows, one
        // from each side. Kept days with zero on both sides are skipped, as they may have no
        // journal lines to match.
        const QList<QPair<const char*, QString>> checks{
            {"left to post", QStringLiteral("SELECT 1 FROM ledger_post_queue WHERE ?1 > 0")},
            {"posted twice",
             QStringLiteral("SELECT source, source_id FROM journal_entries WHERE business_id = ?1 "
                            "AND source <> 'manual' GROUP BY source, source_id "
                            "HAVING COUNT(*) > 1")},
            {"account totals",
             QStringLiteral("SELECT a.id FROM ledger_accounts a WHERE a.business_id = ?1 "
                            "AND (a.debit_paise, a.credit_paise) IS NOT (SELECT "
                            "COALESCE(SUM(CASE entry_type WHEN 'DEBIT' THEN amount_paise END), 0), "
                            "COALESCE(SUM(CASE entry_type WHEN 'CREDIT' THEN amount_paise END), 0) "
                            "FROM journal_lines WHERE account_id = a.id)")},
            {"account days",
             QStringLiteral(
                 "WITH kept AS (SELECT d.account_id, d.date, d.debit_paise, d.credit_paise "
                 "FROM ledger_account_days d JOIN ledger_accounts a ON a.id = d.account_id "
                 "WHERE a.business_id = ?1 AND (d.debit_paise <> 0 OR d.credit_paise <> 0)), "
                 "summed AS (SELECT l.account_id, e.date, "
                 "SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END), "
                 "SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END) "
                 "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                 "WHERE e.business_id = ?1 GROUP BY l.account_id, e.date) "
                 "SELECT * FROM (SELECT * FROM kept EXCEPT SELECT * FROM summed) "
                 "UNION ALL SELECT * FROM (SELECT * FROM summed EXCEPT SELECT * FROM kept)")},
            {"cash days",
             QStringLiteral(
                 "WITH kept AS (SELECT date, activity, in_paise, out_paise FROM ledger_cash_days "
                 "WHERE business_id = ?1 AND (in_paise <> 0 OR out_paise <> 0)), "
                 "summed AS (SELECT e.date, e.cash_activity, "
                 "SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END), "
                 "SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END) "
                 "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
                 "JOIN ledger_accounts a ON a.id = l.account_id WHERE e.business_id = ?1 "
                 "AND e.cash_activity IS NOT NULL AND a.system_key IN ('cash', 'bank') "
                 "GROUP BY e.date, e.cash_activity) "
                 "SELECT * FROM (SELECT * FROM kept EXCEPT SELECT * FROM summed) "
                 "UNION ALL SELECT * FROM (SELECT * FROM summed EXCEPT SELECT * FROM kept)")},
        };
        for (const auto& [name, sql] : checks) {
            const int rows = int(db.query(sql, {businessId}).size());
            if (rows > 0)
                out << QStringLiteral("%1: %2").arg(QLatin1String(name)).arg(rows);
        }
        return out;
    }

private slots:
    // The second part of each row is the kind that work() branches on, so the two have to be
    // spelled alike. The first part is just the name shown in the test's output.
    void restoreKeepsTheBooks_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("invoice + payment") << QStringLiteral("invoice");
        QTest::newRow("invoice + credit note naming it") << QStringLiteral("credit note");
        QTest::newRow("bill + payment") << QStringLiteral("bill");
        QTest::newRow("expense with a new category") << QStringLiteral("expense");
        QTest::newRow("manual journal entry") << QStringLiteral("voucher");
        QTest::newRow("user-added account") << QStringLiteral("account");
        QTest::newRow("party and bank openings") << QStringLiteral("openings");
    }
    void restoreKeepsTheBooks() {
        QFETCH(QString, kind);
        Shop shop = newShop();
        work(shop, kind, 0);
        // Taken after the first round and just before the backup, so this is the state the restore
        // has to bring back. The drift check that follows shows the books were in order before it,
        // so a drift found later comes from the restore.
        const QString before = books(shop);
        QCOMPARE(drift(shop.id), QStringList());
        const HttpResult backup =
            m_server.get(QStringLiteral("/settings.php?action=backup"), shop.token);
        QCOMPARE(backup.status, 200);
        const QJsonObject file = backup.json.value(QStringLiteral("backup")).toObject();

        work(shop, kind, 1);
        // The second round must really change the books. If it did not, a restore that does
        // nothing would pass the comparison below.
        QVERIFY(books(shop) != before);

        const HttpResult restored =
            post(shop, QStringLiteral("/settings.php?action=restore"), {{"backup", file}});
        QCOMPARE(restored.status, 200);
        // The drift checks come before the comparison of the books, so wrong running totals or
        // double postings are reported by name and not just as two long texts that differ.
        QCOMPARE(drift(shop.id), QStringList());
        QCOMPARE(test::runningFiguresDrift(m_server.dbPath(), shop.id), QStringList());
        // Everything from the second round has to be gone as well: an entry, an account or a party
        // opening left behind shows up as an extra line or a changed total.
        QCOMPARE(books(shop), before);

        // The books go on from there: a restore twice over changes nothing,
        // and the next document posts to the restored chart.
        QCOMPARE(
            post(shop, QStringLiteral("/settings.php?action=restore"), {{"backup", file}}).status,
            200);
        QCOMPARE(books(shop), before);
        // The work below sends the customer, vendor and product by id, and the two restores gave
        // those rows new ids. Without this step the documents would name rows that are no longer
        // there.
        reread(shop);
        // Round 1 can run again with the same names, such as "Courier 2" or "Current 2", because
        // the restore took away the ones made the first time.
        work(shop, kind, 1);
        // New postings have to add to the restored running totals. A total that was restored
        // wrongly, or a document queued a second time, would show here.
        QCOMPARE(drift(shop.id), QStringList());
        QCOMPARE(get(shop, "trial_balance").value("balanced").toBool(), true);
    }

    // A backup made before documents posted to the ledger: no postings, no
    // running totals and none of the heads postings need. Restored, its
    // documents are posted and the books balance as they did.
    void olderBackupIsPosted() {
        // The shop can be const because no document is made after the restore, so its old party
        // and product ids are not used again.
        const Shop shop = newShop();
        // Four kinds of work in one business, so the restore has sales, purchases, expenses and
        // openings to post again from the documents alone. No manual entry is among them: it has
        // no document and could not be rebuilt once the journal is emptied.
        for (const char* kind : {"invoice", "bill", "expense", "openings"})
            work(shop, QLatin1String(kind), 0);
        // Read before the file is edited, as the figures that the rebuilt ledger must reach again.
        const QJsonObject tb = get(shop, "trial_balance");
        const QString pl = compact(get(shop, "profit_loss&from=2025-04-01&to=2026-03-31"));
        QJsonObject file = m_server.get(QStringLiteral("/settings.php?action=backup"), shop.token)
                               .json.value(QStringLiteral("backup"))
                               .toObject();

        // The step is found by its description, so the test does not depend on its number. A
        // result that is not above 0 stops the test, since the version written into the file would
        // then mean nothing.
        const int ledgerStep =
            srv::Migrations::versionWith("one ledger for the financial statements");
        QVERIFY(ledgerStep > 0);
        // One below the ledger step, so the file counts as made before it. If the step were 40,
        // the file would say 39, and the restore has to treat it as lacking what step 40 brings.
        file.insert(QStringLiteral("schema_version"), ledgerStep - 1);
        QJsonObject tables = file.value(QStringLiteral("tables")).toObject();
        // With both journal tables empty, every posting found after the restore must have been
        // made from the documents in the file.
        tables.insert(QStringLiteral("journal_entries"), QJsonArray());
        tables.insert(QStringLiteral("journal_lines"), QJsonArray());
        // The heads the ledger brought.
        const QStringList newHeads{"input_cgst",     "input_sgst",   "input_igst",
                                   "tds_receivable", "fixed_assets", "accumulated_depreciation",
                                   "output_cgst",    "output_sgst",  "output_igst",
                                   "tcs_payable",    "tds_payable",  "opening_equity",
                                   "round_off",      "asset_sale",   "other_expenses",
                                   "depreciation"};
        QJsonArray accounts;
        for (const QJsonValue& v : tables.value(QStringLiteral("ledger_accounts")).toArray()) {
            QJsonObject a = v.toObject();
            const QString key = a.value(QStringLiteral("system_key")).toString();
            // These accounts are dropped altogether, so the restore has to create them before it
            // can post tax, openings and the like. Other accounts stay, among them the one made
            // for the expense category.
            if (newHeads.contains(key))
                continue;
            // The running totals go too, so the restore cannot take them over from the file. The
            // drift check below shows whether they were worked out from the new postings.
            a.remove(QStringLiteral("debit_paise"));
            a.remove(QStringLiteral("credit_paise"));
            accounts.append(a);
        }
        tables.insert(QStringLiteral("ledger_accounts"), accounts);
        // QJsonObject hands out copies, so the edited tables have to be put back into the file, or
        // the restore would get the original ones.
        file.insert(QStringLiteral("tables"), tables);

        const HttpResult restored =
            post(shop, QStringLiteral("/settings.php?action=restore"), {{"backup", file}});
        QCOMPARE(restored.status, 200);
        QCOMPARE(drift(shop.id), QStringList());
        const QJsonObject after = get(shop, "trial_balance");
        QCOMPARE(after.value("balanced").toBool(), true);
        // Balanced alone would also hold for an empty ledger. The same total debit as before shows
        // that the postings are there with their full amounts.
        QCOMPARE(after.value("total_debit"), tb.value("total_debit"));
        // The profit and loss is compared as a whole reply with its ids taken out, so each head
        // and amount in it has to match.
        QCOMPARE(compact(get(shop, "profit_loss&from=2025-04-01&to=2026-03-31")), pl);
    }
};

QTEST_GUILESS_MAIN(RestoreLedgerTest)

}  // namespace test_restore_ledger

#include "test_restore_ledger.moc"
