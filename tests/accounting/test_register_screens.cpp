// The sales and purchase registers against a scripted server: paging by the
// reply's total and page, a failed further page asked again, a period
// changed while a page is slow, the row texts and badges, the empty period
// and the export of the whole period.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/purchase_summary_screen.h"
#include "features/accounting/sales_summary_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/widgets/message_bar.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTableView>
#include <QUrlQuery>
#include <QtTest>
#include <condition_variable>
#include <mutex>

namespace test_register_screens {

namespace {

// The date the clock is pinned to. It makes the period a register opens with predictable: 1 June
// to 15 June 2025.
const QDate kToday(2025, 6, 15);

// Gives the waits of these tests one generous limit. A wait ends as soon as its condition holds,
// so the limit costs time only when something fails.
template <typename Pred>
bool waitFor(Pred pred) {
    return test::waitUntil(pred, 60000);
}

// A std::string because that is what httplib takes as a reply body.
std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Parses what follows the first question mark. Without one, indexOf gives -1 and the whole text is
// parsed as the query.
QUrlQuery queryOf(const std::string& target) {
    const QString t = QString::fromStdString(target);
    return QUrlQuery(t.mid(t.indexOf(u'?') + 1));
}

// `count` invoices numbered from `first`, as the sales register sends them.
QJsonArray salesRows(int first, int count, const QString& tag = QStringLiteral("INV")) {
    // Ids and invoice numbers run together: first 51 and count 50 give INV-51 to INV-100. A count
    // of 0 gives an empty array, as a page past the end needs.
    QJsonArray rows;
    for (int i = first; i < first + count; ++i)
        rows.append(QJsonObject{{"id", i},
                                {"invoice_number", QStringLiteral("%1-%2").arg(tag).arg(i)},
                                {"date", "2025-06-01"},
                                {"customer_name", "Asha Stores"},
                                {"payment_mode", "Cash"},
                                {"payment_status", "PAID"},
                                {"total", 100},
                                {"paid_amount", 100},
                                {"due_amount", 0}});
    return rows;
}

// A server of `total` invoices in pages of the asked limit.
test::FakeHttpServer::Handler pagedSales(int total, std::function<bool(int)> fails = {}) {
    // The captures are copies because the handler outlives this call. It keeps no state between
    // requests, so asking for the same page again gives the same rows.
    return [total, fails](const httplib::Request& req, httplib::Response& res) {
        const QUrlQuery q = queryOf(req.target);
        const int page = q.queryItemValue("page").toInt();
        const int limit = q.queryItemValue("limit").toInt();
        // An empty function counts as false, so without a `fails` argument every page succeeds.
        if (fails && fails(page)) {
            res.status = 500;
            res.set_content(json({{"success", false}, {"message", "Database is busy"}}),
                            "application/json");
            return;
        }
        // For 120 invoices and a limit of 50, page 3 starts at 101 and has 20 rows. Page 4 would
        // start at 151, where the count works out at -30 and is clamped to 0.
        const int first = (page - 1) * limit + 1;
        const int count = std::clamp(total - first + 1, 0, limit);
        // The totals are fixed and do not add up from the rows, so a tile that shows 12,000 must
        // have taken it from the reply. One is a number and the other a text, and both have to be
        // read.
        res.set_content(json({{"success", true},
                              {"invoices", salesRows(first, count)},
                              {"page", page},
                              {"total", total},
                              {"totals", QJsonObject{{"total", 12000}, {"paid", "11000.50"}}}}),
                        "application/json");
    };
}

}  // namespace

// One scripted server serves the whole class, and each test that needs replies sets its own
// handler before it makes a screen. The clock, currency and file dialogs are replaced once for all
// the tests.
class RegisterScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned: FileDialogs holds the object from initTestCase until cleanupTestCase installs
    // null.
    MemoryFileDialogs* m_dialogs = nullptr;

    // The page numbers in the order they were asked, since the record was last cleared. Repeats
    // are kept, which is how a page asked for again shows up.
    QStringList pagesAsked() const {
        QStringList pages;
        for (const auto& r : m_server->requests())
            pages << queryOf(r.target).queryItemValue("page");
        return pages;
    }

    // Scrolls to the end once the rows shown have laid out.
    static void scrollToEnd(PeriodRegisterScreen& screen) {
        QTableView* view = screen.table()->view();
        QScrollBar* bar = view->verticalScrollBar();
        // After a further page the bar still has the range of the shorter list for a while. The
        // header's length is the height of all the rows, so the wait holds until the range covers
        // that height less the viewport; scrolling earlier would stop short of the real end.
        QVERIFY(waitFor([&] {
            const int rows = view->verticalHeader()->length();
            return bar->maximum() > 0 && rows - view->viewport()->height() <= bar->maximum();
        }));
        bar->setValue(bar->maximum());
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->connectClient(m_server->baseUrl());
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // The pointer has to be taken before the move, which leaves `dialogs` empty.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
    }
    // The clock and the file dialogs are global to the program, so the replacements are taken out
    // again.
    void cleanupTestCase() {
        m_server->setHandler({});
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }
    // Qt Test runs this before each test function and each data row, so a test's record of
    // requests starts empty.
    void init() { m_server->clearRequests(); }

    // 120 invoices: pages of 50 as the list nears its end, then no request.
    void pagesToTheTotal() {
        m_server->setHandler(pagedSales(120));
        SalesSummaryScreen screen;
        // A shown window of a fixed size is needed here: without a laid-out table there would be
        // nothing to scroll.
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.rows().size() == 50; }));
        const QString first = m_server->requests().front().targetText();
        QVERIFY2(
            first.endsWith("action=sales_summary&from=2025-06-01&to=2025-06-15&page=1&limit=50"),
            qPrintable(first));
        // The tiles come from the reply's totals for the whole period: only 50 rows of 100 are
        // loaded at this point, which would add up to 5,000.
        QCOMPARE(screen.tileText(0), CurrencyUtils::format(12000));
        QCOMPARE(screen.tileText(1), CurrencyUtils::format(11000.5));
        QCOMPARE(screen.tileText(5), CurrencyUtils::format(0));  // missing: 0
        scrollToEnd(screen);
        QVERIFY(waitFor([&] { return screen.rows().size() == 100 && !screen.isLoadingMore(); }));
        scrollToEnd(screen);
        QVERIFY(waitFor([&] { return screen.rows().size() == 120 && !screen.isLoadingMore(); }));
        QCOMPARE(screen.model()->rowCount(), 120);
        // With all 120 rows loaded, neither a scroll to the end nor a direct loadMore() may ask
        // for page 4.
        scrollToEnd(screen);
        test::run(screen.loadMore());
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "3"}));
        QCOMPARE(screen.pageCounter(), 3);
    }

    // A reply without `total` is the whole register; a reply's own `page`
    // is the counter.
    void replyKeysDecideThePaging() {
        // The page is full, which could suggest that more follows, but with no total the 50 rows
        // received are taken as all there are, and loadMore() asks for nothing.
        m_server->setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(json({{"invoices", salesRows(1, 50)}}), "application/json");
        });
        SalesSummaryScreen screen;
        QVERIFY(waitFor([&] { return screen.rows().size() == 50; }));
        QCOMPARE(screen.total(), 50);
        test::run(screen.loadMore());
        QCOMPARE(pagesAsked(), QStringList{"1"});

        m_server->clearRequests();
        // The request was for page 1 but the reply says 3, and as a text at that. The next page
        // asked is therefore 4, and there is one to ask for because 50 rows are fewer than 500.
        m_server->setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(json({{"invoices", salesRows(1, 50)}, {"page", "3"}, {"total", 500}}),
                            "application/json");
        });
        screen.reload();
        QVERIFY(waitFor([&] { return screen.pageCounter() == 3 && !screen.isLoading(); }));
        test::run(screen.loadMore());
        QCOMPARE(pagesAsked(), (QStringList{"1", "4"}));
    }

    // A further page that fails says so in red, keeps the rows and is asked
    // again next time.
    void failedFurtherPageIsAskedAgain() {
        // The handler reads this flag through a reference. It is changed between two calls of
        // loadMore(), each of which is run to its end.
        bool failing = true;
        m_server->setHandler(pagedSales(80, [&failing](int page) { return page == 2 && failing; }));
        SalesSummaryScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.rows().size() == 50; }));
        test::run(screen.loadMore());
        QVERIFY(MessageBar::currentText(&screen).startsWith(
            QStringLiteral("Failed to load more invoices: ")));
        QCOMPARE(screen.rows().size(), 50);
        // The counter stays on the last page that arrived. Had it moved on with the failure, the
        // next attempt would ask for page 3 and rows 51 to 80 would be missing.
        QCOMPARE(screen.pageCounter(), 1);
        failing = false;
        test::run(screen.loadMore());
        QCOMPARE(screen.rows().size(), 80);
        QCOMPARE(pagesAsked(), (QStringList{"1", "2", "2"}));
    }

    // A period chosen while the previous one's page is slow shows only the
    // new period's rows and totals, whenever the old reply arrives.
    void latePeriodReplyIsDropped() {
        // The handler runs on the server's thread while the test runs on its own, so the flag is
        // shared under a mutex and the held reply is woken through the condition variable.
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        m_server->setHandler([&](const httplib::Request& req, httplib::Response& res) {
            // Only the April request is held back. The others, including the one the screen opens
            // with, get the two MAY rows at once. The different counts, tags and totals show which
            // reply is on screen.
            const bool april = req.target.find("from=2025-04-01") != std::string::npos;
            if (april) {
                std::unique_lock lock(mutex);
                wake.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
            }
            res.set_content(json({{"invoices", salesRows(1, april ? 7 : 2, april ? "APR" : "MAY")},
                                  {"total", april ? 7 : 2},
                                  {"totals", QJsonObject{{"total", april ? 700 : 200}}}}),
                            "application/json");
        });
        SalesSummaryScreen screen;
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        screen.setPeriod({QDate(2025, 4, 1), QDate(2025, 4, 30)});
        // Waits until the April request has reached the server, so that it is really under way
        // when the period changes again.
        QVERIFY(waitFor([&] { return m_server->requests().size() == 2; }));
        screen.setPeriod({QDate(2025, 5, 1), QDate(2025, 5, 31)});
        QVERIFY(waitFor([&] { return screen.rows().size() == 2 && !screen.isLoading(); }));
        // The dropped reply changes nothing on screen, so this count is the only sign that it has
        // been dealt with. It must go up by one before the rows are checked, or the check could
        // pass merely because the reply had not arrived yet.
        const int settled = screen.settledLoads();
        {
            std::lock_guard lock(mutex);
            released = true;
            wake.notify_all();
        }
        QVERIFY(waitFor([&] { return screen.settledLoads() == settled + 1; }));
        QCOMPARE(screen.rows().size(), 2);
        QCOMPARE(screen.rows().first().invoiceNumber, QStringLiteral("MAY-1"));
        QCOMPARE(screen.tileText(0), CurrencyUtils::format(200));
        // The handler refers to the mutex, the condition variable and the flag of this function,
        // so it must not stay installed after they are gone.
        m_server->setHandler({});
    }

    // What a row shows: the badge's text and colour, and ₹0 without a total.
    void rowTextsAndBadges_data() {
        // The status is a QJsonValue so that a row can stand for a missing key with Undefined. The
        // match is exact: "paid" is shown as it came, but gets the Danger tone and not the Success
        // of "PAID".
        QTest::addColumn<QJsonValue>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("tone");
        QTest::newRow("PAID") << QJsonValue("PAID") << "PAID" << int(StatusTone::Success);
        QTest::newRow("PARTIAL") << QJsonValue("PARTIAL") << "PARTIAL" << int(StatusTone::Warning);
        QTest::newRow("lower-case paid") << QJsonValue("paid") << "paid" << int(StatusTone::Danger);
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << "UNPAID"
                                 << int(StatusTone::Danger);
    }
    void rowTextsAndBadges() {
        QFETCH(QJsonValue, status);
        QFETCH(QString, shown);
        QFETCH(int, tone);
        QJsonObject o{{"id", "7"}, {"invoice_number", "INV-7"}, {"date", "2025-06-02"}};
        if (!status.isUndefined())
            o.insert("payment_status", status);
        // The row is parsed and put into a bare model, so the texts are checked without a screen
        // or a server.
        TableModel model;
        RegisterDisplay::fillTable(model, RegisterKind::Sales,
                                   {RegisterRow::fromJson(o, RegisterKind::Sales)});
        // Counted from 0 in the sales columns: 3 is Total and 6 is Status, in the order checked at
        // the end of exportOfThePeriod.
        const int statusColumn = 6;
        QCOMPARE(model.text(0, statusColumn), shown);
        QCOMPARE(int(*model.cellTone(0, statusColumn)), tone);
        QCOMPARE(model.text(0, 3), CurrencyUtils::formatNoDecimal(0));
        // The export keeps a missing status and total empty.
        QCOMPARE(model.data(model.index(0, 3), TableModel::ExportRole), QVariant());
        // The detail gets a whole-number id.
        const QVariantMap arg = model.rowData(0).toMap();
        // The id was sent as the text "7" and has to come out as a 64-bit integer.
        QCOMPARE(arg.value("id").typeId(), QMetaType::LongLong);
        QCOMPARE(arg.value("id").toLongLong(), 7);
        QCOMPARE(arg.value("invoice_number").toString(), QStringLiteral("INV-7"));
    }

    // A period without purchases says so, and its export has nothing to write.
    void emptyPeriod() {
        m_server->setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_content(json({{"success", true}, {"invoices", QJsonArray{}}, {"total", 0}}),
                            "application/json");
        });
        PurchaseSummaryScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        QVERIFY(screen.table()->showsEmptyText());
        // The sentence is looked for among all the labels inside the table, so the check does not
        // depend on which of them shows it.
        bool said = false;
        for (const QLabel* label : screen.table()->findChildren<QLabel*>())
            said = said || label->text() == "No purchases in this period";
        QVERIFY(said);
        QCOMPARE(screen.tileText(0), CurrencyUtils::format(0));
        // No file name has been set up for the dialog; the expected outcome is the message alone.
        test::run(screen.exportButton()->exportAs(false));
        QCOMPARE(MessageBar::currentText(&screen), QStringLiteral("Nothing to export yet."));
    }

    // The export reads the whole period from the server (not the rows on
    // screen): 9 columns for purchases, amounts as numbers, a missing value
    // an empty cell.
    void exportOfThePeriod() {
        // Only page 1 has the row; a later page would be empty. The total is a text, the paid
        // amount a number and the due amount is left out, to cover the three cases in the exported
        // line.
        m_server->setHandler([](const httplib::Request& req, httplib::Response& res) {
            const QUrlQuery q = queryOf(req.target);
            QJsonArray rows;
            if (q.queryItemValue("page") == "1")
                rows = {QJsonObject{{"id", 3},
                                    {"invoice_number", "PB-3"},
                                    {"vendor_invoice", "MC-9"},
                                    {"date", "2025-06-03"},
                                    {"vendor_name", "Mill Co"},
                                    {"payment_mode", "Credit"},
                                    {"payment_status", "PARTIAL"},
                                    {"total", "708.00"},
                                    {"paid_amount", 8}}};
            res.set_content(json({{"invoices", rows}, {"total", 1}}), "application/json");
        });
        PurchaseSummaryScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.rows().size() == 1; }));
        const QString path = m_env->dir() + QStringLiteral("/purchases.csv");
        // The answer has to be waiting before the export starts. The record is cleared as well, so
        // the first request in it is the export's own and not the screen's.
        m_dialogs->answerNext(path);
        m_server->clearRequests();
        test::run(screen.exportButton()->exportAs(false));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Accepts either kind of line ending and drops the empty piece after the last one, leaving
        // the headings and one row.
        const QStringList lines =
            QString::fromUtf8(file.readAll())
                .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].endsWith("Date,Bill No,Vendor Invoice,Vendor,Total,Paid,Due,Status,"
                                   "Payment Mode"),
                 qPrintable(lines[0]));
        // The text "708.00" and the number 8 both come out as plain numbers, 708.0 and 8.0,
        // without a currency sign. The missing due amount leaves nothing between its commas, not a
        // 0.
        QCOMPARE(lines[1],
                 QStringLiteral("2025-06-03,PB-3,MC-9,Mill Co,708.0,8.0,,PARTIAL,Credit"));
        // The export asks in pages of 200 where the screen asks for 50, so this request cannot be
        // one of the screen's own.
        QVERIFY(m_server->requests().front().targetText().contains(
            "action=purchase_summary&from=2025-06-01&to=2025-06-15&page=1&limit=200"));

        // The sales register has 8 columns, as it has no counterpart to the Vendor Invoice of
        // purchases. They are read from the definition, so no second export is needed.
        const QList<TableColumn> sales = RegisterDisplay::columns(RegisterKind::Sales);
        QStringList headers;
        for (const TableColumn& c : sales) headers << c.header;
        QCOMPARE(headers, (QStringList{"Date", "Invoice No", "Customer", "Total", "Paid", "Due",
                                       "Status", "Payment Mode"}));
    }
};

QTEST_MAIN(RegisterScreensTest)
}  // namespace test_register_screens
#include "test_register_screens.moc"
