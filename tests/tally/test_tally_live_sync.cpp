// Pulling from a running Tally: the export request envelopes (golden files),
// the fetches against a stand-in Tally, the month pieces of a date range, and
// the Live Sync tab between the stand-in and a running veltrona-server.

#include "core/config/preference_keys.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/services/tally_service.h"
#include "features/tally/tally_live_sync_tab.h"
#include "features/tally/tally_widgets.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

namespace test_tally_live_sync {

namespace {

TallyService& tally() {
    return TallyService::instance();
}

// Gives a marker text with the file's name when it can't be opened, so the comparison fails and
// says which file is missing. The file is read without text mode, so line ends count as they stand
// on disk.
QString golden(const QString& name) {
    QFile file(QFINDTESTDATA(QStringLiteral("golden/") + name));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing golden file %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

QDateTime at(int year, int month, int day) {
    return QDateTime(QDate(year, month, day), QTime(0, 0));
}

// With an empty `inner` this is a readable answer that holds no records, which is different from a
// failed request.
QByteArray envelope(const QByteArray& inner) {
    return "<ENVELOPE><BODY><DATA>" + inner + "</DATA></BODY></ENVELOPE>";
}

// The parts are joined in as they are, without escaping, so callers must pass text that is already
// valid inside XML.
QByteArray voucher(const QByteArray& type, const QByteArray& date, const QByteArray& number,
                   const QByteArray& party, const QByteArray& entries) {
    return "<TALLYMESSAGE><VOUCHER><DATE>" + date + "</DATE><VOUCHERTYPENAME>" + type +
           "</VOUCHERTYPENAME><VOUCHERNUMBER>" + number + "</VOUCHERNUMBER><PARTYLEDGERNAME>" +
           party + "</PARTYLEDGERNAME>" + entries + "</VOUCHER></TALLYMESSAGE>";
}

// In the data used here "Yes" goes with negative amounts and "No" with positive ones; keep the two
// in step when adding entries.
QByteArray entry(const QByteArray& ledger, const QByteArray& deemed, const QByteArray& amount) {
    return "<ALLLEDGERENTRIES.LIST><LEDGERNAME>" + ledger + "</LEDGERNAME><ISDEEMEDPOSITIVE>" +
           deemed + "</ISDEEMEDPOSITIVE><AMOUNT>" + amount + "</AMOUNT></ALLLEDGERENTRIES.LIST>";
}

// Gives the text of the first element with this name, or an empty string if there is none. It
// finds only elements without attributes or child elements, and entities such as &amp; stay
// undecoded. That is enough for the request fields read here.
QString tag(const QString& body, const QString& name) {
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(name));
    return re.match(body).captured(1);
}

// A small Tally: two ledgers, no stock items, one Sales voucher and one
// Receipt per month asked for, nothing of the other types. The months in
// `failing` answer Sales with 500.
test::TallyStandIn::Reply smallTally(const test::TallyStandIn::Request& request,
                                     const QStringList& failing) {
    const QString body = request.text();
    if (body.contains(QLatin1String("List of Accounts")))
        return {200,
                envelope("<TALLYMESSAGE><LEDGER NAME=\"Ravi Traders\"><PARENT>Sundry Debtors"
                         "</PARENT></LEDGER></TALLYMESSAGE><TALLYMESSAGE><LEDGER NAME=\"Mehta "
                         "Supplies\"><PARENT>Sundry Creditors</PARENT></LEDGER></TALLYMESSAGE>")};
    // Stock requests end here as well: they get an empty answer, which is why a sync against this
    // Tally reports 0 products.
    if (!body.contains(QLatin1String("Voucher Register")))
        return {200, envelope({})};
    // The start of the asked range becomes both the voucher's date and part of its number: a
    // request from 20240115 gives S-20240115. Pieces of one range so get different numbers, while
    // a repeated run gets the same ones again and its vouchers can be recognised as duplicates.
    const QByteArray from = tag(body, QStringLiteral("SVFROMDATE")).toUtf8();
    const QString type = tag(body, QStringLiteral("VOUCHERTYPENAME"));
    if (type == QLatin1String("Sales")) {
        // The first six digits are year and month, so 20240201 matches "202402" in `failing`.
        if (failing.contains(QString::fromUtf8(from.left(6))))
            return {500, "busy"};
        // The entries balance: 1000.00 + 90.00 + 90.00 against -1180.00.
        return {200,
                envelope(voucher("Sales", from, "S-" + from, "Ravi Traders",
                                 entry("Ravi Traders", "Yes", "-1180.00") +
                                     entry("Sales", "No", "1000.00") +
                                     entry("CGST", "No", "90.00") + entry("SGST", "No", "90.00")))};
    }
    // Receipts don't look at `failing`, so a month whose Sales fail still yields its receipt.
    if (type == QLatin1String("Receipt"))
        return {200, envelope(voucher("Receipt", from, "R-" + from, "Ravi Traders",
                                      entry("HDFC Bank", "Yes", "-500.00") +
                                          entry("Ravi Traders", "No", "500.00")))};
    return {200, envelope({})};
}

// A port nothing listens on.
int closedPort() {
    // The system picks a free port, and the probe gives it up when it is destroyed on return. The
    // number is good for immediate use only, as another program could take the port later.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

}  // namespace

class TallyLiveSyncTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    std::unique_ptr<test::TallyStandIn> m_tally;
    std::unique_ptr<TallyLiveSyncTab> m_tab;

    // The name is the widget's object name in the tab. An unknown one gives null, which the
    // callers dereference, so a renamed field has to be renamed here too.
    QLineEdit* field(const char* name) const {
        return m_tab->findChild<QLineEdit*>(QLatin1String(name));
    }
    void pointAt(int port) {
        field("hostField")->setText(QStringLiteral("127.0.0.1"));
        field("portField")->setText(QString::number(port));
    }
    // Sets all four choices, switching off those not listed, so the outcome does not depend on
    // what the tab starts with.
    void only(std::initializer_list<TallyLiveSyncTab::Choice> chosen) {
        using C = TallyLiveSyncTab::Choice;
        for (C c : {C::Parties, C::Products, C::Vouchers, C::Payments})
            m_tab->choose(c, std::find(chosen.begin(), chosen.end(), c) != chosen.end());
    }
    // Runs one sync through the button and returns the log without its time stamps, so that lines
    // can be compared whole.
    QStringList syncLog() {
        m_tab->findChild<QPushButton*>(QStringLiteral("syncButton"))->click();
        // QVERIFY leaves its function with a bare return, which won't compile where a list is
        // returned; the lambda gives it a void function. After a timeout the test is marked as
        // failed, but the log is still collected.
        [&] {
            QVERIFY(test::waitUntil([this] { return !m_tab->syncing(); }, 30000));
        }();
        QStringList out;
        // The stamp is cut by length, not by pattern: 1 + 8 + 1 characters and a space make 11. A
        // log line without a stamp would lose its own text.
        for (const QString& line : m_tab->log()) out << line.mid(11);  // "[09:05:07] "
        return out;
    }
    // One "report type" pair per request, in order of arrival. A request without a voucher type
    // keeps the separating space, as in "List of Accounts ".
    QStringList requestTypes() const {
        QStringList out;
        for (const auto& r : m_tally->requests())
            out << tag(r.text(), QStringLiteral("REPORTNAME")) + QLatin1Char(' ') +
                       tag(r.text(), QStringLiteral("VOUCHERTYPENAME"));
        return out;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("tally-live"));
        test::signInTo(*m_env, m_shop);
        // Stops the clock for the whole suite, which makes the stored time of the last sync
        // comparable with Clock::now().
        Clock::setForTesting([] { return QDateTime(QDate(2024, 4, 5), QTime(9, 5, 7)); });
    }
    void cleanupTestCase() {
        m_tab.reset();
        Clock::setForTesting({});
        tally().resetForTesting();
    }
    void init() {
        tally().resetForTesting();
        m_tally = std::make_unique<test::TallyStandIn>();
        tally().setHost(QStringLiteral("127.0.0.1"));
        tally().setPort(m_tally->port());
        m_tab = std::make_unique<TallyLiveSyncTab>();
        m_tab->resize(1366, 700);
        m_tab->show();
        pointAt(m_tally->port());
        // The tab has loaded the stored settings into the service; the
        // fetches below go to the stand-in.
        tally().setHost(QStringLiteral("127.0.0.1"));
        tally().setPort(m_tally->port());
    }
    void cleanup() {
        m_tab.reset();
        m_tally.reset();
    }

    // ---- envelopes ---------------------------------------------------------

    void requestsMatchTheirGoldenFiles_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("file");
        QTest::newRow("list of accounts")
            << TallyService::exportRequest(QStringLiteral("List of Accounts"))
            << "export_list_of_accounts.xml";
        QTest::newRow("sales in March")
            << TallyService::voucherRequest(QStringLiteral("Sales"), at(2024, 3, 1),
                                            QDateTime(QDate(2024, 3, 31), QTime(23, 59)))
            << "export_voucher_register_sales.xml";
        QTest::newRow("stock summary")
            << TallyService::exportRequest(
                   QStringLiteral("Stock Summary"),
                   {{QStringLiteral("SVDETAILLEVEL"), QStringLiteral("Item")}})
            << "export_stock_summary.xml";
        QTest::newRow("stock item collection")
            << TallyService::stockItemCollectionRequest() << "stock_item_collection.xml";
        QTest::newRow("company list") << TallyService::companyListRequest() << "company_list.xml";
    }
    void requestsMatchTheirGoldenFiles() {
        // The whole text is compared, so a change in spacing or element order fails just like a
        // change of content, and a deliberate change to a request needs its golden file updated
        // too.
        QFETCH(QString, text);
        QFETCH(QString, file);
        QCOMPARE(text, golden(file));
    }

    // A value is escaped, so the request stays well-formed XML.
    void valuesAreEscaped() {
        const QString text = TallyService::voucherRequest(QStringLiteral("R&D Sales"),
                                                          at(2024, 3, 1), at(2024, 3, 2));
        QVERIFY(text.contains(QLatin1String("<VOUCHERTYPENAME>R&amp;D Sales</VOUCHERTYPENAME>")));
        QCOMPARE(TallyService::companyListRequest(),
                 TallyService::exportRequest(QStringLiteral("List of Companies")));
    }

    // ---- fetches -----------------------------------------------------------

    void paymentsAreReadWhenReceiptsFail() {
        // Only the Receipt request fails; whatever else is asked for gets the one payment.
        m_tally->setHandler([](const test::TallyStandIn::Request& r) {
            if (r.text().contains(QLatin1String("<VOUCHERTYPENAME>Receipt<")))
                return test::TallyStandIn::Reply{500, "down"};
            return test::TallyStandIn::Reply{
                200, envelope(voucher("Payment", "20240310", "P-1", "Mehta Supplies",
                                      entry("Cash", "No", "450.00")))};
        });
        const auto got = test::run(tally().fetchPaymentVouchers(at(2024, 3, 1), at(2024, 3, 31)));
        // The two halves are kept apart: the payment that was read stays in `records`, and the
        // receipts' error is added to `failures` instead of being thrown.
        QCOMPARE(got.records.size(), 1);
        QCOMPARE(got.records[0].partyName, QStringLiteral("Mehta Supplies"));
        QCOMPARE(got.failures.size(), 1);
        // Payments are asked for before receipts, and the failed request is not sent again.
        QCOMPARE(requestTypes(),
                 QStringList({"Voucher Register Payment", "Voucher Register Receipt"}));
    }

    void stockItemsFallBackToTheStockSummary_data() {
        QTest::addColumn<QByteArray>("collection");
        // Two ways for the collection to yield nothing: an answer that is well-formed but has no
        // stock item, and one that can't be read at all.
        QTest::newRow("no stock item") << envelope("<TALLYMESSAGE/>");
        QTest::newRow("not XML") << QByteArray("<html>Tally says no");
    }
    void stockItemsFallBackToTheStockSummary() {
        QFETCH(QByteArray, collection);
        m_tally->setHandler([collection](const test::TallyStandIn::Request& r) {
            if (r.text().contains(QLatin1String("VTStockItemCollection")))
                return test::TallyStandIn::Reply{200, collection};
            return test::TallyStandIn::Reply{
                200,
                "<ENVELOPE><DSPACCNAME><DSPDISPNAME>Rice</DSPDISPNAME></DSPACCNAME>"
                "<DSPSTKINFO><DSPCLQTY>12 Kg</DSPCLQTY></DSPSTKINFO></ENVELOPE>"};
        });
        const auto got = test::run(tally().fetchStockItems());
        QCOMPARE(got.records.size(), 1);
        // The summary has no field for the unit, which is taken from the quantity "12 Kg".
        QCOMPARE(got.records[0].unit, QStringLiteral("Kg"));
        // Even the unreadable collection is not reported as a failure once the summary has
        // supplied the items.
        QVERIFY(got.failures.isEmpty());
        // Exactly two requests, the collection first and the summary as its replacement.
        QCOMPARE(m_tally->requests().size(), 2);
        QCOMPARE(m_tally->requests()[1].text(), golden(QStringLiteral("export_stock_summary.xml")));
    }

    // ---- pieces ------------------------------------------------------------

    void rangesComeInMonths_data() {
        QTest::addColumn<QDateTime>("from");
        QTest::addColumn<QDateTime>("to");
        QTest::addColumn<QStringList>("pieces");
        // The first piece runs from the 15th to the end of January, the second covers all 29 days
        // of February, and the last stops at the end of the range, not of the month.
        QTest::newRow("leap February")
            << at(2024, 1, 15) << at(2024, 3, 10)
            << QStringList{"15/01/2024 – 31/01/2024", "01/02/2024 – 29/02/2024",
                           "01/03/2024 – 10/03/2024"};
        QTest::newRow("one month")
            << at(2024, 3, 3) << at(2024, 3, 20) << QStringList{"03/03/2024 – 20/03/2024"};
        // A reversed range is neither swapped nor dropped: it comes back as a single piece with
        // its ends as given, whether or not they lie in the same month.
        QTest::newRow("from after to, same month")
            << at(2024, 3, 20) << at(2024, 3, 3) << QStringList{"20/03/2024 – 03/03/2024"};
        QTest::newRow("from after to")
            << at(2024, 4, 2) << at(2024, 3, 3) << QStringList{"02/04/2024 – 03/03/2024"};
        // The month after December is January of the next year, so the second piece starts on
        // 01/01/2024.
        QTest::newRow("across the year")
            << at(2023, 12, 20) << at(2024, 1, 5)
            << QStringList{"20/12/2023 – 31/12/2023", "01/01/2024 – 05/01/2024"};
    }
    void rangesComeInMonths() {
        QFETCH(QDateTime, from);
        QFETCH(QDateTime, to);
        QFETCH(QStringList, pieces);
        QStringList got;
        for (const auto& p : TallyLiveSyncTab::monthlyChunks(from, to))
            got << TallyLiveSyncTab::fmt(p.start) + QString::fromUtf8(" – ") +
                       TallyLiveSyncTab::fmt(p.end);
        QCOMPARE(got, pieces);
    }

    // ---- the tab -----------------------------------------------------------

    // Every month is asked for on its own: a failing month is logged and
    // counted and the others are imported; a second run of the same range
    // stores nothing new.
    void aSyncImportsEachMonthOnceAndGoesOnPastAFailingOne() {
        m_tally->setHandler([](const test::TallyStandIn::Request& r) {
            return smallTally(r, {QStringLiteral("202402")});
        });
        // Cleared so that the time checked below can only come from this run.
        Preferences::instance().remove(PreferenceKeys::tallyLastSyncMs);
        // Three pieces: 15 to 31 January, all of February, whose Sales requests fail, and 1 to 10
        // March.
        m_tab->setRange(at(2024, 1, 15), at(2024, 3, 10));
        const QString failed = QString::fromUtf8(
            "  ⚠ Chunk failed: Server error (500). Please try again shortly. — continuing with "
            "next chunk");
        const QStringList first = syncLog();
        const QStringList expected{
            QStringLiteral("Connecting to Tally at http://127.0.0.1:%1...").arg(m_tally->port()),
            "Fetching parties from Tally...",
            "Found 2 ledgers. Importing...",
            "Parties: 2 synced, 0 errors",
            "Fetching stock items from Tally...",
            "Products: 0 found via HTTP (Tally limitation).",
            QString::fromUtf8("  ℹ Products are auto-created from vouchers above."),
            QString::fromUtf8("  ℹ For full data (HSN, GST rates): use Offline XML Import tab."),
            QString::fromUtf8("Fetching Sales vouchers [15/01/2024 – 31/01/2024]..."),
            QString::fromUtf8("Fetching Sales vouchers [01/02/2024 – 29/02/2024]..."),
            failed,
            QString::fromUtf8("Fetching Sales vouchers [01/03/2024 – 10/03/2024]..."),
            "Sales invoices: 2 imported, 0 skipped, 1 errors",
            QString::fromUtf8("  ⚠ First error: Server error (500). Please try again shortly."),
        };
        // Only the start of the log is compared line by line; the later parts are checked by
        // single lines. The 2 imported invoices are those of January and March.
        QCOMPARE(first.mid(0, expected.size()), expected);
        QVERIFY(first.contains("Purchase invoices: 0 imported, 0 skipped, 0 errors"));
        QVERIFY(first.contains(
            QString::fromUtf8("Fetching Payment & Receipt vouchers [01/02/2024 – 29/02/2024]...")));
        // Three, not two: February fails for Sales only, so its receipt is imported.
        QVERIFY(first.contains("Payments: 3 imported, 0 skipped (duplicates), 0 errors"));
        // 7 is 2 parties + 2 invoices + 3 payments; the error is February's Sales request.
        QCOMPARE(
            first.mid(first.size() - 2),
            QStringList({QString(21, QChar(0x2500)), "Sync complete. Imported: 7 | Errors: 1"}));
        // The time is stored although one month failed.
        QCOMPARE(Preferences::instance().getInt(PreferenceKeys::tallyLastSyncMs),
                 std::optional<qint64>(Clock::now().toMSecsSinceEpoch()));
        // No stock item was found, so nothing went to the products.
        QVERIFY(m_server->get(QStringLiteral("/inventory.php?action=products"), m_shop.token)
                    .json.value(QStringLiteral("data"))
                    .toArray()
                    .isEmpty());

        const QStringList second = syncLog();
        // The January and March invoices are now skipped as already there, and February fails
        // again.
        QVERIFY(second.contains("Sales invoices: 0 imported, 2 skipped, 1 errors"));
        QVERIFY(second.contains("Payments: 0 imported, 3 skipped (duplicates), 0 errors"));
        // The 2 are the parties, which count as synced on every run, even when they are already in
        // the shop.
        QCOMPARE(second.last(), QStringLiteral("Sync complete. Imported: 2 | Errors: 1"));
        // Asks the server itself, so the check does not rest on the log's own counting.
        QCOMPARE(m_server->get(QStringLiteral("/sales.php?action=invoices"), m_shop.token)
                     .json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 2);
    }

    void aFailedLedgerFetchEndsTheRun() {
        // Every request is answered with 500, and the ledgers are the first thing fetched. Unlike
        // a failing month, this ends the run: the log stops at the error, with no line about stock
        // items or vouchers.
        m_tally->answer(500, "down");
        QCOMPARE(syncLog(),
                 QStringList({QStringLiteral("Connecting to Tally at http://127.0.0.1:%1...")
                                  .arg(m_tally->port()),
                              "Fetching parties from Tally...",
                              QString::fromUtf8("❌ Error: Server error (500). Please try again "
                                                "shortly.")}));
        QVERIFY(!m_tab->syncing());
    }

    void withoutVouchersAndPaymentsNoDatesAreUsed() {
        m_tally->setHandler([](const test::TallyStandIn::Request& r) { return smallTally(r, {}); });
        Preferences::instance().remove(PreferenceKeys::tallyLastSyncMs);
        only({TallyLiveSyncTab::Choice::Parties});
        // isVisibleTo asks whether the tiles would show if the tab did, so the result does not
        // depend on the window really being on screen.
        QVERIFY(!m_tab->findChild<QWidget*>(QStringLiteral("dateTiles"))->isVisibleTo(m_tab.get()));
        m_tab->choose(TallyLiveSyncTab::Choice::Payments, true);
        QVERIFY(m_tab->findChild<QWidget*>(QStringLiteral("dateTiles"))->isVisibleTo(m_tab.get()));
        m_tab->choose(TallyLiveSyncTab::Choice::Payments, false);
        syncLog();
        // Parties are the only choice left, so one request is all that may go out.
        QCOMPARE(requestTypes(), QStringList({"List of Accounts "}));
        // A run without vouchers and payments leaves the time of the last sync unset.
        QVERIFY(!Preferences::instance().getInt(PreferenceKeys::tallyLastSyncMs));
    }

    // With Tally not there, nothing reads as an empty success.
    void tallyNotListeningCountsErrors() {
        pointAt(closedPort());
        only({TallyLiveSyncTab::Choice::Products, TallyLiveSyncTab::Choice::Payments});
        // A range within one month gives one piece, which keeps the number of failures below
        // countable.
        m_tab->setRange(at(2024, 3, 1), at(2024, 3, 31));
        const QStringList log = syncLog();
        // One failure for the stock items and two for March, whose payments and receipts are asked
        // for separately. None of them ends the run.
        QCOMPARE(log.filter(QRegularExpression(QString::fromUtf8("^  ⚠ Chunk failed: "))).size(),
                 3);
        // "0 found" would read as an answer from Tally, so it must not appear when the request
        // failed.
        QVERIFY(!log.contains("Products: 0 found via HTTP (Tally limitation)."));
        QVERIFY(log.contains("Payments: 0 imported, 0 skipped (duplicates), 2 errors"));
        QCOMPARE(log.last(), QStringLiteral("Sync complete. Imported: 0 | Errors: 3"));
    }

    void settingsAreSavedAsUsed() {
        // pointAt has filled in working values before, so blanks and a non-number have to be
        // replaced by defaults: localhost and 9000. The company name is trimmed.
        field("hostField")->setText(QStringLiteral("  "));
        field("portField")->setText(QStringLiteral("abc"));
        field("companyField")->setText(QStringLiteral(" Asha Traders "));
        test::run(m_tab->saveSettings());
        QCOMPARE(tally().host(), QStringLiteral("localhost"));
        QCOMPARE(tally().port(), 9000);
        QCOMPARE(tally().company(), QStringLiteral("Asha Traders"));
        // The preferences hold the corrected port, not the text from the field, so a later start
        // reads the same value the service uses now.
        QCOMPARE(Preferences::instance().getInt(PreferenceKeys::tallyPort),
                 std::optional<qint64>(9000));
        // Auto-push is stored the moment it is turned.
        m_tab->findChild<TallySyncToggle*>(QStringLiteral("autoPushToggle"))->toggle()->click();
        // The click only starts the write, hence the wait. A preference that was never set does
        // not compare equal to true, so it can't pass for a stored one.
        QVERIFY(test::waitUntil(
            [] { return Preferences::instance().getBool(PreferenceKeys::tallyAutoPush) == true; }));
    }

    void theConnectionTestShowsItsAnswer() {
        m_tab->findChild<QPushButton*>(QStringLiteral("testButton"))->click();
        // The result is empty until the answer arrives, so the wait is for a value of either kind,
        // and the next line tells success from failure.
        QVERIFY(test::waitUntil([this] { return m_tab->testResult().has_value(); }));
        QCOMPARE(m_tab->testResult(), std::optional<bool>(true));
        QVERIFY(m_tab->findChild<QLabel*>(QStringLiteral("testOutcome"))
                    ->text()
                    .endsWith(QLatin1String("Connected")));
    }
};

QTEST_MAIN(TallyLiveSyncTest)

}  // namespace test_tally_live_sync

#include "test_tally_live_sync.moc"
