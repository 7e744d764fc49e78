// A restore gives back the same books, through real HTTP, on the same server
// and on a fresh install: what a debit note took off its goods' cost comes
// back when the note is deleted after the restore; the books lock travels
// with the backup, so closed books stay closed; the voucher numbers the books
// show (RCPT-, VPAY-, PIN-, POUT-, EXP-, OB-, OB-BANK-) are the same after,
// and the next voucher takes the next number; the cash book lists a day's
// movements in the same order; and every column of the schema
// that names a row is one a restore knows, a row whose kind names a table no
// list knows refused rather than lost.

#include "core/database/sqlite_db.h"
#include "store/business_restore.h"
#include "store/migrations.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <stdexcept>

using test::HttpResult;
using test::TestServer;

namespace test_restore_keeps_the_books {

namespace {

const QString kBackup = QStringLiteral("/settings.php?action=backup");
const QString kRestore = QStringLiteral("/settings.php?action=restore");

qint64 paise(const QJsonValue& v) {
    return qRound64(v.toVariant().toDouble() * 100);
}

QJsonArray items(qint64 product, const QString& quantity, const QString& price) {
    return {QJsonObject{{"product_id", QString::number(product)},
                        {"quantity", quantity},
                        {"price", price},
                        {"gst_rate", "0"}}};
}

}  // namespace

class RestoreKeepsTheBooksTest : public QObject {
    Q_OBJECT

    // Each case has servers of its own: the business restored on a fresh
    // install has the id its backup names only as the first business there.
    struct Shop {
        TestServer* server = nullptr;
        QString token;
        qint64 id = 0;
    };

    static Shop open(TestServer& server) {
        Shop s{&server, {}, 0};
        s.token =
            server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("owner@example.in"),
                                    QStringLiteral("secret1"), QStringLiteral("Books"));
        SqliteDb db;
        db.open(server.dbPath());
        s.id = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Books'"))
                   .toLongLong();
        return s;
    }

    static HttpResult post(const Shop& s, const QString& path, const QJsonObject& body) {
        return s.server->post(path, body, s.token);
    }
    static QJsonObject get(const Shop& s, const QString& path) {
        return s.server->get(path, s.token).json;
    }
    static QJsonObject backupOf(const Shop& s) {
        const HttpResult r = s.server->get(kBackup, s.token);
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value(QStringLiteral("backup")).toObject();
    }
    static int restore(const Shop& s, const QJsonObject& file) {
        const HttpResult r = post(s, kRestore, {{"backup", file}});
        if (r.status != 200)
            qWarning("restore: %d %s", r.status, r.body.constData());
        return r.status;
    }
    static qint64 idOf(const Shop& s, const char* sql, const QVariantList& params) {
        SqliteDb db;
        db.open(s.server->dbPath());
        return db.scalar(QLatin1String(sql), params).toLongLong();
    }

    // The business restored where the case asks: over itself, or into the
    // first business of a fresh install.
    Shop restoredFrom(const Shop& from, bool fresh, std::unique_ptr<TestServer>& other) {
        const QJsonObject file = backupOf(from);
        Shop into = from;
        if (fresh) {
            other = std::make_unique<TestServer>();
            into = open(*other);
            [&] {
                QCOMPARE(into.id, from.id);
            }();
        }
        [&] {
            QCOMPARE(restore(into, file), 200);
        }();
        return into;
    }

    // The rows of a case restored both ways (`fresh`).
    static void overItselfAndOnAFreshInstall() {
        QTest::addColumn<bool>("fresh");
        QTest::newRow("restored over itself") << false;
        QTest::newRow("restored on a fresh install") << true;
    }

    // The stock's value (balance sheet and stock summary), the cost of goods
    // of the year and the Purchase account.
    static QList<qint64> stockFigures(const Shop& s) {
        qint64 closing = 0;
        for (const QJsonValue& a : get(s, QStringLiteral("/accounting.php?action=balance_sheet"))
                                       .value("assets")
                                       .toArray())
            if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
                closing = paise(a.toObject().value("debit"));
        qint64 purchases = 0;
        for (const QJsonValue& a :
             get(s, QStringLiteral("/accounting.php?action=chart_of_accounts"))
                 .value("accounts")
                 .toArray())
            if (a.toObject().value("account_code").toString() == QLatin1String("5001"))
                purchases = paise(a.toObject().value("balance"));
        return {closing,
                paise(get(s, QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=10"))
                          .value("summary")
                          .toObject()
                          .value("total_value")),
                paise(get(s, QStringLiteral("/accounting.php?action=profit_loss&from=2026-04-01"
                                            "&to=2027-03-31"))
                          .value("data")
                          .toObject()
                          .value("purchase")),
                purchases};
    }

    // The voucher numbers of the entries documents posted, by what posted
    // them (ids aside); `byIds`: each voucher numbered by its row's id, as
    // the books numbered them before the numbers were kept.
    static QStringList voucherNumbers(const Shop& s, bool byIds = false) {
        SqliteDb db;
        db.open(s.server->dbPath());
        QStringList out;
        const QString number =
            byIds ? QStringLiteral(
                        "CASE WHEN source IN ('invoice_payment', 'vendor_payment', "
                        "'payment', 'expense', 'party_opening', 'bank_opening') "
                        "THEN rtrim(entry_number, '0123456789') || source_id "
                        "ELSE entry_number END")
                  : QStringLiteral("entry_number");
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT source, %1 AS entry_number, narration, total_paise "
                                     "FROM journal_entries WHERE business_id = ? "
                                     "AND source <> 'manual' ORDER BY 1, 2, 3, 4")
                          .arg(number),
                      {s.id}))
            out << QStringList{r.value("source").toString(), r.value("entry_number").toString(),
                               r.value("narration").toString(), r.value("total_paise").toString()}
                       .join(QLatin1Char(' '));
        return out;
    }

private slots:
    // Bills of 1 and 10 units × ₹100 (no GST), a ₹200 debit note naming the
    // second, backup, restore, delete the note: the stock's cost is back at
    // ₹1,100 (it was ₹900 and cost of goods ₹200 with no sale), as it is when
    // the note is deleted without a restore; the Purchase account ₹1,100.
    void aDebitNoteDeletedAfterARestoreGivesBackItsCost_data() { overItselfAndOnAFreshInstall(); }
    void aDebitNoteDeletedAfterARestoreGivesBackItsCost() {
        QFETCH(bool, fresh);
        TestServer server;
        const Shop s = open(server);
        const qint64 vendor =
            server.addParty(s.token, QStringLiteral("vendor"), QStringLiteral("Vinod Supplies"));
        const qint64 product = server.addProduct(
            s.token, {{"name", "Bolt"}, {"purchase_price", "100"}, {"sale_price", "150"}});
        QStringList numbers;
        for (const char* quantity : {"1", "10"})
            numbers << post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                            {{"vendor_id", QString::number(vendor)},
                             {"date", "2026-12-01"},
                             {"payment_mode", "Credit"},
                             {"items", items(product, QLatin1String(quantity), "100")}})
                           .json.value("invoice")
                           .toObject()
                           .value("invoice_number")
                           .toString();
        QCOMPARE(stockFigures(s), (QList<qint64>{1100'00, 1100'00, 0, 1100'00}));
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=create_debit_note"),
                      {{"vendor_id", QString::number(vendor)},
                       {"date", "2026-12-02"},
                       {"amount", "200"},
                       {"reason", "Rate difference"},
                       {"invoice_ref", numbers.value(1)}})
                     .status,
                 200);
        QCOMPARE(stockFigures(s), (QList<qint64>{900'00, 900'00, 0, 900'00}));

        std::unique_ptr<TestServer> other;
        const Shop r = restoredFrom(s, fresh, other);
        QCOMPARE(stockFigures(r), (QList<qint64>{900'00, 900'00, 0, 900'00}));
        const qint64 note = idOf(r, "SELECT id FROM debit_notes WHERE business_id = ?", {r.id});
        QCOMPARE(
            r.server
                ->request(QStringLiteral("DELETE"),
                          QStringLiteral("/purchase.php?action=delete_debit_note&id=%1").arg(note),
                          {}, r.token)
                .status,
            200);
        QCOMPARE(stockFigures(r), (QList<qint64>{1100'00, 1100'00, 0, 1100'00}));
    }

    // Books closed up to 30-11-2026, a backup, and a new business restoring
    // it: the lock reads 2026-11-30 and holds (deleting an invoice of 20 Nov
    // and making one dated 10 Nov are refused); it read empty and both went
    // through. A backup from before a lock set since keeps the later lock.
    void aRestoreNeverOpensClosedBooks_data() { overItselfAndOnAFreshInstall(); }
    void aRestoreNeverOpensClosedBooks() {
        QFETCH(bool, fresh);
        TestServer server;
        const Shop s = open(server);
        const qint64 customer =
            server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Asha Traders"));
        const qint64 product = server.addProduct(s.token, QStringLiteral("Bolt"), 150, 100);
        const auto invoice = [&](const Shop& at, const char* date) {
            return post(at, QStringLiteral("/sales.php?action=create_invoice"),
                        {{"customer_id", QString::number(customer)},
                         {"date", QLatin1String(date)},
                         {"invoice_type", "TAX_INVOICE"},
                         {"payment_mode", "Credit"},
                         {"items", items(product, "1", "150")}});
        };
        QCOMPARE(invoice(s, "2026-11-20").status, 200);
        QCOMPARE(post(s, QStringLiteral("/business_tools.php?action=set_books_lock"),
                      {{"locked_until", "2026-11-30"}})
                     .status,
                 200);

        std::unique_ptr<TestServer> other;
        const Shop r = restoredFrom(s, fresh, other);
        QCOMPARE(get(r, QStringLiteral("/business_tools.php?action=books_lock"))
                     .value("locked_until")
                     .toString(),
                 QStringLiteral("2026-11-30"));
        const qint64 id = idOf(r, "SELECT id FROM sales_invoices WHERE business_id = ?", {r.id});
        const HttpResult removed = r.server->request(
            QStringLiteral("DELETE"),
            QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {}, r.token);
        QCOMPARE(removed.status, 422);
        QCOMPARE(removed.json.value("message").toString(),
                 QStringLiteral("Books are closed up to 30-11-2026."));
        QCOMPARE(invoice(r, "2026-11-10").status, 422);
        QCOMPARE(idOf(r, "SELECT COUNT(*) FROM sales_invoices WHERE business_id = ?", {r.id}), 1);
    }

    // A receipt, a vendor payment and advance, payments in and out, an
    // expense and opening balances of a party and a bank: the numbers the
    // books show for them are the same after a restore (the same server
    // holds another business, so the rows' ids move), RCPT-1 stays RCPT-1,
    // and the next receipt is RCPT-2. A backup from before the numbers were
    // kept numbers each voucher by its row's id there, as its books did.
    void voucherNumbersAreTheSameAfterARestore_data() {
        QTest::addColumn<bool>("older");
        QTest::newRow("a backup of this server") << false;
        QTest::newRow("a backup from before the numbers were kept") << true;
    }
    void voucherNumbersAreTheSameAfterARestore() {
        QFETCH(bool, older);
        TestServer server;
        const Shop s = open(server);
        // Another business's rows first: this one's ids are not its numbers.
        const QString otherToken =
            server.registerAndLogin(QStringLiteral("Other"), QStringLiteral("other@example.in"),
                                    QStringLiteral("secret1"), QStringLiteral("Other"));
        server.post(QStringLiteral("/purchase.php?action=add_expense"),
                    {{"amount", "10"}, {"category", "Rent"}, {"payment_mode", "Cash"}}, otherToken);

        const qint64 customer = server.addParty(s.token, QStringLiteral("customer"),
                                                QStringLiteral("Asha Traders"), 500);
        const qint64 vendor =
            server.addParty(s.token, QStringLiteral("vendor"), QStringLiteral("Vinod Supplies"));
        const qint64 product = server.addProduct(s.token, QStringLiteral("Bolt"), 150, 100);
        const qint64 invoice = post(s, QStringLiteral("/sales.php?action=create_invoice"),
                                    {{"customer_id", QString::number(customer)},
                                     {"date", "2026-12-01"},
                                     {"invoice_type", "TAX_INVOICE"},
                                     {"payment_mode", "Credit"},
                                     {"items", items(product, "4", "150")}})
                                   .json.value("invoice")
                                   .toObject()
                                   .value("id")
                                   .toInteger();
        const qint64 bill = post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                                 {{"vendor_id", QString::number(vendor)},
                                  {"date", "2026-12-01"},
                                  {"payment_mode", "Credit"},
                                  {"items", items(product, "2", "100")}})
                                .json.value("invoice")
                                .toObject()
                                .value("id")
                                .toInteger();
        const QList<std::pair<QString, QJsonObject>> writes{
            {"/sales.php?action=record_payment",
             {{"invoice_id", invoice}, {"amount", "100"}, {"mode", "Cash"}}},
            {"/purchase.php?action=record_payment",
             {{"invoice_id", bill}, {"amount", "50"}, {"mode", "Cash"}}},
            {"/purchase.php?action=record_vendor_advance",
             {{"vendor_id", vendor}, {"amount", "25"}, {"mode", "Cash"}}},
            {"/accounting.php?action=add_payment",
             {{"type", "receipt"},
              {"party_id", customer},
              {"party_name", "Asha Traders"},
              {"party_type", "customer"},
              {"payment_mode", "Cash"},
              {"is_advance", 1},
              {"amount", "30"}}},
            {"/accounting.php?action=add_payment",
             {{"type", "payment"},
              {"party_id", vendor},
              {"party_name", "Vinod Supplies"},
              {"party_type", "vendor"},
              {"payment_mode", "Cash"},
              {"is_advance", 1},
              {"amount", "20"}}},
            {"/purchase.php?action=add_expense",
             {{"amount", "75"}, {"category", "Courier"}, {"payment_mode", "Cash"}}},
            {"/accounting.php?action=add_bank", {{"name", "Current"}, {"opening_balance", "2500"}}},
        };
        for (const auto& [path, body] : writes)
            QVERIFY2(post(s, path, body).status == 200, qPrintable(path));
        const QStringList before = voucherNumbers(s);
        for (const char* number : {"RCPT-1", "VPAY-1", "VPAY-2", "PIN-1", "POUT-2", "EXP-1"})
            QVERIFY2(before.join('\n').contains(QStringLiteral(" %1 ").arg(QLatin1String(number))),
                     number);

        QJsonObject file = backupOf(s);
        QStringList expected = before;
        if (older) {
            file.insert("schema_version",
                        srv::Migrations::versionWith(
                            "what a restore keeps: voucher numbers and the books lock") -
                            1);
            QJsonObject tables = file.value("tables").toObject();
            for (const char* table : {"invoice_payments", "vendor_payments", "payments", "expenses",
                                      "parties", "bank_accounts"}) {
                QJsonArray rows;
                for (const QJsonValue& row : tables.value(QLatin1String(table)).toArray()) {
                    QJsonObject o = row.toObject();
                    o.remove("voucher_no");
                    rows.append(o);
                }
                tables.insert(QLatin1String(table), rows);
            }
            file.insert("tables", tables);
            expected = voucherNumbers(s, true);
            QVERIFY(expected != before);  // the other business's rows took ids
        }
        QCOMPARE(restore(s, file), 200);
        const Shop& r = s;
        QCOMPARE(voucherNumbers(r), expected);
        // The series go on from the restored numbers.
        const qint64 restoredInvoice =
            idOf(r, "SELECT id FROM sales_invoices WHERE business_id = ?", {r.id});
        QCOMPARE(post(r, QStringLiteral("/sales.php?action=record_payment"),
                      {{"invoice_id", restoredInvoice}, {"amount", "10"}, {"mode", "Cash"}})
                     .status,
                 200);
        QCOMPARE(voucherNumbers(r).filter(QStringLiteral(" RCPT-")).size(), 2);
        if (!older)
            QVERIFY(voucherNumbers(r).join('\n').contains(QStringLiteral(" RCPT-2 ")));
    }

    // An expense and, a second later, a receipt in cash on one day: the cash
    // book lists them in the order they were made, with the same balances,
    // before and after a restore (which posts the documents afresh, a kind
    // at a time).
    void theCashBookReadsTheSameAfterARestore() {
        TestServer server;
        const Shop s = open(server);
        const qint64 customer =
            server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Asha Traders"));
        const qint64 product = server.addProduct(s.token, QStringLiteral("Bolt"), 150, 100);
        const qint64 invoice = post(s, QStringLiteral("/sales.php?action=create_invoice"),
                                    {{"customer_id", QString::number(customer)},
                                     {"date", "2026-12-01"},
                                     {"invoice_type", "TAX_INVOICE"},
                                     {"payment_mode", "Credit"},
                                     {"items", items(product, "1", "150")}})
                                   .json.value("invoice")
                                   .toObject()
                                   .value("id")
                                   .toInteger();
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=add_expense"),
                      {{"amount", "75"},
                       {"category", "Courier"},
                       {"payment_mode", "Cash"},
                       {"date", "2026-12-03"}})
                     .status,
                 200);
        QTest::qWait(1100);  // a movement made a second later
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=record_payment"),
                      {{"invoice_id", invoice},
                       {"amount", "100"},
                       {"mode", "Cash"},
                       {"payment_date", "2026-12-03"}})
                     .status,
                 200);
        const auto book = [&](const Shop& at) {
            QStringList rows;
            for (const QJsonValue& e :
                 get(at, QStringLiteral("/accounting.php?action=cash_book&mode=Cash"
                                        "&from=2026-12-03&to=2026-12-03"))
                     .value("entries")
                     .toArray())
                rows << QStringList{e.toObject().value("reference_type").toString(),
                                    e.toObject().value("amount").toVariant().toString(),
                                    e.toObject().value("balance").toVariant().toString()}
                            .join(QLatin1Char(' '));
            return rows;
        };
        const QStringList before = book(s);
        QCOMPARE(before.size(), 2);
        std::unique_ptr<TestServer> other;
        QCOMPARE(book(restoredFrom(s, false, other)), before);
    }

    // Every integer column named as a reference ("…_id", "ref_id" among
    // them) of a table a restore reads is one it gives new ids to; the check
    // names any it does not know. And a row whose kind names a table no
    // list knows is refused, the business left as it was.
    void everyReferenceOfABackupIsMapped() {
        TestServer server;
        const Shop s = open(server);
        {
            SqliteDb db;
            db.open(server.dbPath());
            // Its message lists the columns a restore would not know.
            QString unknown;
            try {
                QVERIFY(srv::BusinessRestore::tablesRead(db).contains("stock_moves"));
            } catch (const std::logic_error& e) {
                unknown = QString::fromUtf8(e.what());
            }
            QCOMPARE(unknown, QString());
        }
        const qint64 product = server.addProduct(s.token, QStringLiteral("Bolt"), 150, 10);
        QJsonObject file = backupOf(s);
        QJsonObject tables = file.value("tables").toObject();
        QJsonArray moves = tables.value("stock_moves").toArray();
        QVERIFY(!moves.isEmpty());
        QJsonObject forged = moves.first().toObject();
        forged.insert("id", forged.value("id").toInteger() + 1000);
        forged.insert("kind", "transfer_in");
        forged.insert("ref_id", product);
        forged.insert("quantity_micro", 0);
        moves.append(forged);
        tables.insert("stock_moves", moves);
        file.insert("tables", tables);
        const HttpResult refused = post(s, kRestore, {{"backup", file}});
        QCOMPARE(refused.status, 422);
        QVERIFY2(refused.json.value("message").toString().contains(QStringLiteral("transfer_in")),
                 refused.body.constData());
        QCOMPARE(idOf(s, "SELECT COUNT(*) FROM products WHERE business_id = ?", {s.id}), 1);
    }
};

QTEST_GUILESS_MAIN(RestoreKeepsTheBooksTest)

}  // namespace test_restore_keeps_the_books

#include "test_restore_keeps_the_books.moc"
