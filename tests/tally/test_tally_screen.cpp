// The Tally page offscreen against a running veltrona-server: an export
// picked, counted and imported (twice), files with nothing or only payments,
// files that fail, a cancelled dialog, how a reply counts, and an import
// queued offline.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/repositories/import_repository.h"
#include "features/tally/tally_screen.h"
#include "features/tally/tally_widgets.h"
#include "features/tally/tally_xml_import_tab.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_export_sample.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace test_tally_screen {

namespace {

// The prefix of a log line while the clock stands at the 9:05:07 that initTestCase sets. The two
// belong together: change one time and every exact log comparison fails.
const QString kTime = QStringLiteral("[09:05:07] ");

// Gives each expected message the time prefix in the same order, so a whole log can be compared in
// one step, extra and missing lines included.
QStringList stamped(const QStringList& messages) {
    QStringList out;
    for (const QString& m : messages) out << kTime + m;
    return out;
}

// One Payment voucher of 450.00 with no ledger or stock item beside it. The page counts it twice,
// once among the vouchers and once among the payments, and the tests that use it rely on that.
QString paymentsOnly() {
    return QStringLiteral(
        "<ENVELOPE><VOUCHER><DATE>20240410</DATE><VOUCHERTYPENAME>Payment</VOUCHERTYPENAME>"
        "<VOUCHERNUMBER>P-1</VOUCHERNUMBER><PARTYLEDGERNAME>Sharma Supplies</PARTYLEDGERNAME>"
        "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Cash</LEDGERNAME><AMOUNT>450.00</AMOUNT>"
        "</ALLLEDGERENTRIES.LIST></VOUCHER></ENVELOPE>");
}

}  // namespace

// Environment, server, shop and sign-in are made once and shared, while the screen is new for each
// test. What one test imports stays in the shop for the next, and Qt Test runs the slots in the
// order they are declared. So the test that expects exactly one stored invoice has to stay ahead
// of the others that store one, and later tests look for their records by number.
class TallyScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after the environment and so destroyed before it.
    std::unique_ptr<test::TestServer> m_server;
    // The shop the client is signed in to. Its token also authorises the tests' own calls to the
    // server, which go past the page.
    test::Shop m_shop;
    // Borrowed: FileDialogs owns the object once it is installed. The pointer is kept to set the
    // next answer and must not be used after cleanupTestCase has put the dialogs back.
    MemoryFileDialogs* m_dialogs = nullptr;
    // Replaced by init before each test. The new screen is built before the assignment destroys
    // the old one, so for a moment two exist.
    std::unique_ptr<TallyScreen> m_screen;

    TallyXmlImportTab* tab() const { return m_screen->xmlImportTab(); }
    // Finds a button at any depth by its object name. The name must exist in the screen, because
    // callers use the result without a null check.
    QPushButton* button(const char* name) const {
        return m_screen->findChild<QPushButton*>(QLatin1String(name));
    }
    // Asks whether the widget would show if the screen does, so the answer depends on what the
    // page hides and not on the state of the window itself.
    bool shown(const char* name) const {
        return m_screen->findChild<QWidget*>(QLatin1String(name))->isVisibleTo(m_screen.get());
    }
    // Gives each visible chip as "label=count", for example "Parties=3", in the order findChildren
    // returns them. Hidden chips are left out, so a page without counts gives an empty list.
    QStringList chipTexts() const {
        QStringList out;
        for (TallyCountChip* chip : m_screen->findChildren<TallyCountChip*>())
            if (chip->isVisibleTo(m_screen.get()))
                out << chip->label() + QLatin1Char('=') + chip->countText();
        return out;
    }

    // Writes the bytes under the test directory, replacing a file of the same name, and returns
    // the full path. The file is closed when the function returns, so the page reads it complete.
    QString saved(const QString& name, const QByteArray& bytes) {
        const QString path = m_env->dir() + u'/' + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

    // Picks `path` in the tab (none: the user cancels) and waits until it was read.
    void pick(const std::optional<QString>& path) {
        // The answer must be waiting before the click, since the click is what opens the dialog.
        m_dialogs->answerNext(path);
        button("pickButton")->click();
        QVERIFY(test::waitUntil([this] { return !tab()->reading(); }));
    }

    // Runs one whole import and checks the busy state on the way. A check that fails in a helper
    // like this marks the test as failed but, by default, returns only from the helper, so the
    // test goes on with its next line.
    void importAll() {
        QVERIFY(button("importButton")->isEnabled());
        button("importButton")->click();
        // The click returns while the import is still under way, so the busy state can be seen
        // here before the event loop runs again.
        QVERIFY(tab()->importing());
        QVERIFY(!button("pickButton")->isEnabled());
        QCOMPARE(button("importButton")->text(), QStringLiteral("Importing..."));
        // The limit is a generous 20 s because the import makes a round trip to the server for
        // each record.
        QVERIFY(test::waitUntil([this] { return !tab()->importing(); }, 20000));
    }

    // Reads the rows straight from the server with the shop's token, so a check sees what was
    // stored and not what the page says. A reply without a "data" array gives an empty list.
    QJsonArray serverRows(const QString& path) const {
        return m_server->get(path, m_shop.token).json.value(QStringLiteral("data")).toArray();
    }

private slots:
    // The order matters: the server must run before the client gets its address, and the shop must
    // exist before the client signs in to it.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("tally-screen"));
        test::signInTo(*m_env, m_shop);
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move, which leaves the unique_ptr empty.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        // Stops the clock at the time in kTime, so log lines come out the same on every run.
        Clock::setForTesting([] { return QDateTime(QDate(2024, 4, 5), QTime(9, 5, 7)); });
    }
    // The screen goes first, while the dialogs and the clock it was built with are still in place.
    void cleanupTestCase() {
        m_screen.reset();
        FileDialogs::install(nullptr);
        Clock::setForTesting({});
    }
    // A new screen starts with no file, no counts and an empty log. The rows on the server are not
    // cleared.
    void init() {
        m_screen = std::make_unique<TallyScreen>();
        m_screen->resize(1366, 768);
        // The window has to be shown before a test can activate it and ask where the keyboard
        // focus is.
        m_screen->show();
    }

    void thePageOpensOnTheXmlImportTab() {
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("Tally Integration"));
        QCOMPARE(m_screen->tabs()->count(), 2);
        QCOMPARE(m_screen->tabs()->currentIndex(), 0);
        QCOMPARE(m_screen->tabs()->tabText(0), QStringLiteral("XML Import"));
        QCOMPARE(m_screen->tabs()->tabText(1), QStringLiteral("Live Sync"));
        QCOMPARE(button("pickButton")->text(), QStringLiteral("Select Tally XML File"));
        // Before a file is picked the page offers the pick button alone; the file box, chips,
        // import button and log appear later.
        QVERIFY(!shown("fileBox"));
        QVERIFY(chipTexts().isEmpty());
        QVERIFY(!shown("importButton"));
        QVERIFY(!shown("logBox"));
    }

    // The first test that imports, so the shop is still empty when the rows are counted at its
    // end.
    void anExportIsCountedAndImportedOnce() {
        // focusWidget() is null while no window of the application is active, so the window has to
        // be active before focus is checked.
        m_screen->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        // The focus starts on the pick button, so finding it on the import button later shows that
        // the page moved it.
        button("pickButton")->setFocus();
        pick(saved(QStringLiteral("DayBook.xml"), test::tallyExportSample().toUtf8()));
        // The file read, the keyboard is on the import, for Enter.
        QCOMPARE(QApplication::focusWidget(), button("importButton"));
        QCOMPARE(button("pickButton")->text(), QStringLiteral("Change File"));
        QCOMPARE(m_screen->findChild<QLabel*>(QStringLiteral("fileName"))->text(),
                 QStringLiteral("DayBook.xml"));
        QCOMPARE(chipTexts(), QStringList({"Parties=3", "Products=1", "Invoices=3", "Payments=1"}));
        QCOMPARE(tab()->log(), stamped({"Reading: DayBook.xml",
                                        "Found: 3 ledgers, 1 items, 3 vouchers, 1 payments"}));
        // The box on the page must show the same lines as the tab's own log, with nothing dropped
        // or reordered.
        QCOMPARE(tab()->findChild<TallyLogBox*>()->lines(), tab()->log());

        importAll();
        // The line of 21 horizontal strokes that the log draws above its totals.
        const QString rule(21, QChar(0x2500));
        // The totals add up over the steps: 3 parties, 1 product, 1 invoice and 1 payment make 6
        // imported, and SO-7 and R-12 make 2 skipped. A receipt is skipped as an invoice and still
        // stored as a payment, so one voucher can appear in both numbers.
        QCOMPARE(tab()->log(),
                 stamped({"Starting import...", "Importing 3 ledgers as parties...",
                          "Parties: 3 imported, 0 errors", "Importing 1 stock items as products...",
                          "Products: 1 imported, 0 errors", "Importing 3 vouchers as invoices...",
                          // Each record the server turned away, with its reason.
                          "  Sales Order SO-7 (Ravi Traders): skipped — Orders are not imported "
                          "(Sales Order)",
                          "  Receipt R-12 (Ravi Traders): skipped — Voucher type Receipt is not "
                          "imported",
                          "Invoices: 1 imported, 2 skipped, 0 errors",
                          "Importing 1 payment/receipt vouchers...",
                          "Payments: 1 imported, 0 skipped (duplicates), 0 errors", rule,
                          "Done. Imported: 6 | Skipped: 2 | Errors: 0"}));
        // The file stays, so it can go again: every record is posted again
        // and the server keeps one of each.
        QVERIFY(button("importButton")->isEnabled());
        // The focus is back on the import after the run, so Enter starts it again.
        QCOMPARE(QApplication::focusWidget(), button("importButton"));
        importAll();
        // The same 8 records go out again. Two that were imported the first time now count as
        // skipped, so 6 and 2 become 4 and 4.
        QCOMPARE(tab()->log().last(), kTime + "Done. Imported: 4 | Skipped: 4 | Errors: 0");
        // The log alone could hide a duplicate, so the server is asked. Of the three parties one
        // is a customer, hence a single row there as well.
        QCOMPARE(serverRows(QStringLiteral("/sales.php?action=invoices")).size(), 1);
        QCOMPARE(serverRows(QStringLiteral("/parties.php?type=customer")).size(), 1);
        QCOMPARE(serverRows(QStringLiteral("/accounting.php?action=payments&type=receipt")).size(),
                 1);
    }

    // Valid XML without records still shows the chips, at zero, and a disabled import button. A
    // file that cannot be read shows neither.
    void aFileWithNothingDisablesTheImport() {
        pick(saved(QStringLiteral("empty.xml"), "<ENVELOPE><BODY/></ENVELOPE>"));
        QCOMPARE(chipTexts(), QStringList({"Parties=0", "Products=0", "Invoices=0", "Payments=0"}));
        QCOMPARE(tab()->log().last(),
                 kTime + QString::fromUtf8("⚠ Nothing found. Export Masters + Vouchers from "
                                           "Tally as XML format."));
        QVERIFY(shown("importButton"));
        QVERIFY(!button("importButton")->isEnabled());
    }

    // Steps with nothing to do leave no line: without ledgers and stock items the log goes from
    // the start straight to the vouchers. The one voucher gives one skip as an invoice and one
    // import as a payment.
    void paymentsAloneAreImported() {
        pick(saved(QStringLiteral("payments.xml"), paymentsOnly().toUtf8()));
        QCOMPARE(chipTexts(), QStringList({"Parties=0", "Products=0", "Invoices=1", "Payments=1"}));
        importAll();
        // The payment voucher is one of the file's vouchers too; a Payment
        // stores nothing as an invoice.
        QCOMPARE(tab()->log(), stamped({"Starting import...", "Importing 1 vouchers as invoices...",
                                        "  Payment P-1 (Sharma Supplies): skipped — Voucher type "
                                        "Payment is not imported",
                                        "Invoices: 0 imported, 1 skipped, 0 errors",
                                        "Importing 1 payment/receipt vouchers...",
                                        "Payments: 1 imported, 0 skipped (duplicates), 0 errors",
                                        QString(21, QChar(0x2500)),
                                        "Done. Imported: 1 | Skipped: 1 | Errors: 0"}));
    }

    // A record the server refuses is named with the server's reason, not
    // only counted; what was imported before says "already exist".
    void aRefusedRecordIsLoggedWithItsReason() {
        // Closes the books up to the end of 2024, which covers the voucher's date of 12 April. The
        // status is checked so that the refusal below can be put down to the lock.
        QCOMPARE(m_server
                     ->post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                            {{QStringLiteral("locked_until"), QStringLiteral("2024-12-31")}},
                            m_shop.token)
                     .status,
                 200);
        // Runs however the test ends, also when a failed check returns early. Without it the shop
        // would stay closed for the later tests that import into it.
        const auto reopen = qScopeGuard([this] {
            m_server->post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                           {{QStringLiteral("locked_until"), QString()}}, m_shop.token);
        });
        // The goods line adds up, 2 bags at 500.00 making 1000.00, so the amounts give no ground
        // for a refusal.
        pick(saved(QStringLiteral("closed.xml"),
                   "<ENVELOPE><VOUCHER><DATE>20240412</DATE><VOUCHERTYPENAME>Sales"
                   "</VOUCHERTYPENAME><VOUCHERNUMBER>S-140</VOUCHERNUMBER><PARTYLEDGERNAME>"
                   "Ravi Traders</PARTYLEDGERNAME><INVENTORYENTRIES.LIST><STOCKITEMNAME>Basmati "
                   "Rice 5kg</STOCKITEMNAME><RATE>500.00/Bag</RATE><ACTUALQTY> 2 Bag</ACTUALQTY>"
                   "<AMOUNT>1000.00</AMOUNT></INVENTORYENTRIES.LIST></VOUCHER></ENVELOPE>"));
        importAll();
        const QStringList log = tab()->log();
        const QString refused = kTime + QStringLiteral("  Sales S-140 (Ravi Traders): error — ");
        // Holds -1 until a line starts with the expected text. The reason after the dash is the
        // server's wording, so it is searched for "closed" and not compared whole.
        qsizetype at = -1;
        for (qsizetype i = 0; i < log.size(); ++i)
            if (log[i].startsWith(refused))
                at = i;
        QVERIFY2(at >= 0, qPrintable(log.join(u'\n')));
        QVERIFY2(log[at].contains(QStringLiteral("closed")), qPrintable(log[at]));
        // The step's totals must follow right after the refused record. value() gives an empty
        // string past the end, so a missing line fails the comparison and does not stop the
        // program.
        QCOMPARE(log.value(at + 1),
                 kTime + QStringLiteral("Invoices: 0 imported, 0 skipped, 1 errors"));
    }

    // A voucher read whole whose lines and taxes do not come to the party's
    // amount is refused in words and counted as an error; the one that adds
    // up beside it is imported with its line and taxes.
    void aVoucherThatDoesNotAddUpIsAnError() {
        // S-150 has a party amount of 750.00 against 600.00 of goods and 108.00 of tax, which make
        // 708.00. S-151 is the same voucher with the helper's own party amount.
        pick(saved(
            QStringLiteral("sums.xml"),
            ("<ENVELOPE>" +
             test::tallySalesVoucher("S-150", "ALLINVENTORYENTRIES.LIST", true, "-750.00") +
             test::tallySalesVoucher("S-151", "ALLINVENTORYENTRIES.LIST", true) + "</ENVELOPE>")
                .toUtf8()));
        importAll();
        const QStringList log = tab()->log();
        QVERIFY2(log.contains(kTime +
                              QStringLiteral("  Sales S-150 (Ravi Traders): error — Voucher S-150 "
                                             "was not imported: its items and amounts (₹600.00), "
                                             "taxes (₹108.00) and round-off (₹0.00) add up to "
                                             "₹708.00, but the party's amount is ₹750.00.")),
                 qPrintable(log.join(u'\n')));
        QVERIFY(log.contains(kTime + QStringLiteral("Invoices: 1 imported, 0 skipped, 1 errors")));
        QCOMPARE(log.last(), kTime + QStringLiteral("Done. Imported: 1 | Skipped: 0 | Errors: 1"));
        // Stays empty if S-151 is not found; its amounts then read as 0 and the comparisons below
        // fail.
        QJsonObject stored;
        for (const QJsonValue& v : serverRows(QStringLiteral("/sales.php?action=invoices"))) {
            QVERIFY(v.toObject().value("invoice_number").toString() != QStringLiteral("S-150"));
            if (v.toObject().value("invoice_number").toString() == QStringLiteral("S-151"))
                stored = v.toObject();
        }
        QCOMPARE(stored.value("total_amount").toDouble(), 708.0);
        QCOMPARE(stored.value("total_tax").toDouble(), 108.0);
    }

    // A note whose GST names no document and a voucher that charges a cess
    // are refused in the server's words, each logged with them and counted
    // as an error; nothing of them is stored.
    void vouchersRefusedForTheirTaxAreErrors() {
        // Both vouchers add up: 2000.00 and 560.00 make 2560.00, and 1000.00, 100.00 and 20.00
        // make 1120.00. So the refusal comes from the tax and not from the sum check.
        const QString sharma = QStringLiteral("Sharma Supplies");
        pick(saved(QStringLiteral("taxes.xml"),
                   test::tallyExport(
                       {test::tallyVoucher("Debit Note", "DN-9", "20240412", sharma,
                                           test::tallyEntry(sharma, "Yes", "-2560.00") +
                                               test::tallyEntry("Purchase", "No", "2000.00") +
                                               test::tallyEntry("Input IGST", "No", "560.00")),
                        test::tallyVoucher("Sales", "S-160", "20240412", "Ravi Traders",
                                           test::tallyEntry("Ravi Traders", "Yes", "-1120.00") +
                                               test::tallyEntry("Sales", "No", "1000.00") +
                                               test::tallyEntry("IGST", "No", "100.00") +
                                               test::tallyEntry("Cess", "No", "20.00"))})
                       .toUtf8()));
        importAll();
        const QStringList log = tab()->log();
        for (const QString& line :
             {QStringLiteral("  Debit Note DN-9 (Sharma Supplies): error — Voucher DN-9 was not "
                             "imported: its GST (IGST ₹560.00) cannot be taken back against the "
                             "bill it was charged on. It names no bill: give it the bill's "
                             "number as its reference."),
              QStringLiteral("  Sales S-160 (Ravi Traders): error — Voucher S-160 was not "
                             "imported: ₹20.00 of it is a cess, a tax these books do not keep, "
                             "so it cannot be stored as Tally booked it. Enter it by hand "
                             "without the cess, or keep it in Tally."),
              QStringLiteral("Invoices: 0 imported, 0 skipped, 2 errors")})
            QVERIFY2(log.contains(kTime + line), qPrintable(log.join(u'\n')));
        // Each voucher is looked for in the list it would have been stored in, by number, because
        // earlier tests left rows of their own.
        for (const QJsonValue& v : serverRows(QStringLiteral("/purchase.php?action=debit_notes")))
            QVERIFY(v.toObject().value("debit_number").toString() != QStringLiteral("DN-9"));
        for (const QJsonValue& v : serverRows(QStringLiteral("/sales.php?action=invoices")))
            QVERIFY(v.toObject().value("invoice_number").toString() != QStringLiteral("S-160"));
    }

    // The first row is not well-formed. The second is, but it declares an entity in a document
    // type, and it must be turned down with the same words.
    void filesThatFailAreLogged_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unclosed") << QByteArray("<a>");
        QTest::newRow("doctype") << QByteArray(
            "<!DOCTYPE a [<!ENTITY x \"x\">]><ENVELOPE><LEDGER NAME=\"&x;\"/></ENVELOPE>");
    }

    void filesThatFailAreLogged() {
        QFETCH(QByteArray, bytes);
        pick(saved(QStringLiteral("bad.xml"), bytes));
        // One line for the reading and one for the error; nothing is counted after a failure.
        QCOMPARE(tab()->log().size(), 2);
        QVERIFY2(tab()->log().last().startsWith(kTime + "Error: The file is not valid XML"),
                 qPrintable(tab()->log().last()));
        // No counts at all, which differs from counts of zero: the import button is hidden here
        // and not merely disabled.
        QVERIFY(!tab()->counts());
        QVERIFY(!shown("importButton"));
        QVERIFY(button("pickButton")->isEnabled());
    }

    void aCancelledDialogKeepsEverything() {
        pick(saved(QStringLiteral("DayBook.xml"), test::tallyExportSample().toUtf8()));
        // Kept to show that cancelling writes nothing, not even a second "Reading" line.
        const QStringList log = tab()->log();
        pick(std::nullopt);
        QCOMPARE(tab()->fileName(), QStringLiteral("DayBook.xml"));
        QCOMPARE(chipTexts(), QStringList({"Parties=3", "Products=1", "Invoices=3", "Payments=1"}));
        QCOMPARE(tab()->log(), log);
    }

    // The outcome is decided by type as well as by value: the number 1 and the text "true" are not
    // a skip.
    void onlyTheBooleanTrueIsASkip_data() {
        QTest::addColumn<QJsonValue>("skipped");
        QTest::addColumn<int>("outcome");
        using O = ImportRepository::TallyOutcome;
        QTest::newRow("true") << QJsonValue(true) << int(O::Skipped);
        QTest::newRow("false") << QJsonValue(false) << int(O::Imported);
        QTest::newRow("1") << QJsonValue(1) << int(O::Imported);
        QTest::newRow("text") << QJsonValue(QStringLiteral("true")) << int(O::Imported);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << int(O::Imported);
    }

    void onlyTheBooleanTrueIsASkip() {
        QFETCH(QJsonValue, skipped);
        QFETCH(int, outcome);
        // Success is true in all rows, so the "skipped" field alone decides the outcome.
        QJsonObject reply{{QStringLiteral("success"), true}};
        // The undefined value stands for a reply without the field, so the key is left out.
        if (!skipped.isUndefined())
            reply.insert(QStringLiteral("skipped"), skipped);
        QCOMPARE(int(ImportRepository::readTallyOutcome(reply)), outcome);
    }

    // Without the server the records wait in the offline queue: they are
    // counted apart, never as imported.
    void recordsQueuedOfflineAreCountedApart() {
        pick(saved(QStringLiteral("payments.xml"), paymentsOnly().toUtf8()));
        // Stopped after the file was read and before the import starts, so the posts find no
        // server.
        m_server->stop();
        button("importButton")->click();
        // The result is kept and checked after the restart. Checked here, a timeout would leave
        // the test at once with the server still stopped.
        const bool done = test::waitUntil([this] { return !tab()->importing(); }, 30000);
        m_server->start();
        QVERIFY(done);
        // The single voucher is sent as an invoice and as a payment, so 2 records are waiting
        // while the other totals stay at 0. This part of the line is missing from the totals of an
        // import made online.
        QCOMPARE(tab()->log().last(),
                 kTime +
                     "Done. Imported: 0 | Skipped: 0 | Errors: 0 | Saved offline: 2, sent "
                     "when the connection returns");
        QVERIFY(tab()->log().contains(
            kTime +
            "Payments: 0 imported, 0 skipped (duplicates), 0 errors, 1 saved offline, "
            "sent when the connection returns"));
    }
};

// Starts a full QApplication, which the widgets and the focus checks need.
QTEST_MAIN(TallyScreenTest)

}  // namespace test_tally_screen

#include "test_tally_screen.moc"
