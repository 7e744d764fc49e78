// The GST tools page as a person sees it, against a stand-in server whose
// replies each test chooses: the 2B file check and match with its tiles and
// filter, the GSTR-9 year asked and the latest year winning, the TDS period
// asked and its section tiles.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/gst_tools/gst_tds_tab.h"
#include "features/gst_tools/gst_tools_screen.h"
#include "features/gst_tools/gstr2b_tab.h"
#include "features/gst_tools/gstr9_tab.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/table_text.h"
#include "support/test_env.h"
#include "ui_base/widgets/figure_card.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace test_gst_tools_screen {

namespace {

// Generous: the machine may be loaded.
constexpr int kWaitMs = 60000;

// Goes through the formatter that initTestCase configures, so the expected amounts follow the same
// currency and locale settings as the screen's.
QString money(double v) {
    return CurrencyUtils::format(v);
}

// Folds each tile into "label=value", so one comparison checks the number of tiles, their order,
// their labels and their figures.
QStringList tileTexts(const QList<SummaryTile*>& tiles) {
    QStringList out;
    for (SummaryTile* t : tiles) out << t->label() + QLatin1Char('=') + t->value();
    return out;
}

// The summary agrees with the rows: 1 matched + 2 mismatch + 1 tax_head_differs + 1 missing_in_2b
// = 5, and itc_at_risk is the 90 of Z-1. Change both together, because the tests check tiles from
// one and row counts from the other. Z-1 alone carries a bill_no and has no tax.
const char* kMatchReply = R"({"period": "06-2025",
  "summary": {"matched": 1, "mismatch": 2, "tax_head_differs": 1, "missing_in_books": 0,
              "missing_in_2b": 1, "itc_at_risk": 90},
  "data": [
    {"status": "matched", "supplier": "Acme", "invoice_no": "VB-101", "tax": 180,
     "book_tax": 180, "difference": 0},
    {"status": "tax_head_differs", "supplier": "Acme", "invoice_no": "VB-105", "tax": 200,
     "book_tax": 200, "difference": 0},
    {"status": "mismatch", "supplier": "Acme", "invoice_no": "X-9", "tax": 350,
     "book_tax": 360, "difference": -10},
    {"status": "mismatch", "supplier": "Beta", "invoice_no": "B-2", "tax": 10,
     "book_tax": 12, "difference": -2},
    {"status": "missing_in_2b", "supplier": "Acme", "invoice_no": "Z-1", "bill_no": "PB-3",
     "book_tax": 90, "difference": -90}]})";

}  // namespace

// One server and one environment serve the whole class, while init() clears replies, delays and
// recorded requests before each test. A test therefore sets its answers before it opens a screen
// or starts a match, since a request is answered with whatever is stored when the handler looks.
class GstToolsScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    // Not owned: init() hands the object to FileDialogs and keeps this pointer only to queue
    // answers. Each init() replaces it, so don't hold a copy across tests.
    MemoryFileDialogs* m_dialogs = nullptr;
    // Guards m_replies and m_delayMs, which the server's handler reads while a test may be
    // changing them.
    std::mutex m_mutex;
    // A key is either a plain action or "action#page"; the handler tries the paged key first.
    QHash<QString, QPair<int, QByteArray>> m_replies;  // per action
    // Keyed by the fy parameter as text, in milliseconds; a year without an entry is answered at
    // once.
    QHash<QString, int> m_delayMs;                     // per fy

    // A second call with the same key replaces the first reply; replies are not queued.
    void answer(const QString& action, const QByteArray& body, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_replies.insert(action, {status, body});
    }

    // Matches by substring, so an action whose name begins with the one asked for would be listed
    // too. It returns the full targets, which lets a caller compare path and parameters exactly.
    QStringList targets(const QString& action) const {
        QStringList out;
        for (const auto& r : m_fake->requests())
            if (r.targetText().contains(QStringLiteral("action=") + action))
                out << r.targetText();
        return out;
    }

    // Every call reuses one path, and Truncate keeps the tail of a longer earlier file from
    // surviving. The QFile closes as the function returns, so the bytes are on disk before the
    // path is used.
    QString writeFile(const QByteArray& bytes) {
        const QString path = m_env->dir() + QStringLiteral("/gstr2b.json");
        QFile file(path);
        // A failing QVERIFY leaves with a bare return, which does not compile in a function
        // returning QString; the void lambda gives it a place to return from.
        [&] {
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        }();
        file.write(bytes);
        return path;
    }

    // The caller must hold the returned pointer for as long as it uses the tabs taken from the
    // screen. The screen is really shown because isVisible() is true only when the widget's
    // ancestors are shown as well.
    std::unique_ptr<GstToolsScreen> show(int tab) {
        auto screen = std::make_unique<GstToolsScreen>(tab);
        screen->resize(1366, 768);
        screen->show();
        return screen;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString action = QString::fromStdString(req.get_param_value("action"));
            const QString fy = QString::fromStdString(req.get_param_value("fy"));
            const QString page = QString::fromStdString(req.get_param_value("page"));
            // An action without a stored reply still gets a 200 with no data, which is how the
            // empty TDS Receivable tab is produced.
            QPair<int, QByteArray> reply{200, QByteArrayLiteral("{\"success\":true}")};
            int delay = 0;
            {
                // The lock ends before the sleep, so a delayed reply holds up neither answer() nor
                // other requests. The reply is also picked before the sleep, so a later answer()
                // doesn't change one already waiting.
                std::lock_guard lock(m_mutex);
                // With page=2 the key "tds_register#2" is tried first, then "tds_register", then
                // the default. A request without a page looks up "gstr9#", finds nothing and falls
                // back to "gstr9".
                reply = m_replies.value(action + QLatin1Char('#') + page,
                                        m_replies.value(action, reply));
                delay = m_delayMs.value(fy);
            }
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            res.status = reply.first;
            res.set_content(reply.second.toStdString(), "application/json");
        });
        // The handler is in place before the client learns the address, so no request can arrive
        // without one.
        m_env->connectClient(m_fake->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }
    // Runs before every test, so a clock set inside one test does not carry into the next.
    void init() {
        Clock::setForTesting([] { return QDateTime(QDate(2026, 2, 10), QTime(10, 0)); });
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move, after which the local unique_ptr is null.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_delayMs.clear();
        m_fake->clearRequests();
    }
    void cleanupTestCase() {
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    void tabsInOrder() {
        // The argument is the index of the tab to open: 3 is TDS Register, which the last check
        // confirms.
        auto screen = show(3);
        QTabWidget* tabs = screen->tabs();
        QCOMPARE(tabs->count(), 5);
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i) titles << tabs->tabText(i);
        QCOMPARE(titles, (QStringList{"e-Invoice / e-Way Bill", "GSTR-2B Matching", "GSTR-9 Annual",
                                      "TDS Register", "TDS Receivable"}));
        QCOMPARE(tabs->currentIndex(), 3);
    }

    // Bytes that are not UTF-8 or not JSON never reach the server; a list
    // goes whole under `data`; the tiles filter, a second tap shows all.
    void matchesThePickedFile() {
        auto screen = show(1);
        Gstr2bTab* tab = screen->gstr2bTab();
        // The first is well-formed JSON except that byte E9 starts a multi-byte UTF-8 sequence
        // which the closing quote cannot continue. The second is valid UTF-8 but ends before its
        // object does. Each therefore tests one check alone.
        for (const QByteArray& bad : {QByteArray("{\"a\": \"caf\xE9\"}"), QByteArray("{")}) {
            m_dialogs->answerNext(writeFile(bad));
            test::run(tab->pickAndMatch());
            QCOMPARE(MessageBar::currentText(tab), QStringLiteral("That file is not valid JSON."));
            // Clears the bar so that the second pass cannot succeed on the message left by the
            // first.
            MessageBar::dismiss(tab);
        }
        QVERIFY(targets(QStringLiteral("gstr2b_reconcile")).isEmpty());
        QVERIFY(!tab->result());
        QVERIFY(!tab->exportButton()->isVisible());

        // Cancelled: nothing happens.
        m_dialogs->answerNext(std::nullopt);
        test::run(tab->pickAndMatch());
        QVERIFY(targets(QStringLiteral("gstr2b_reconcile")).isEmpty());

        answer(QStringLiteral("gstr2b_reconcile"), kMatchReply);
        // The array holds an object with its own "data" key and a bare number, so unwrapping the
        // first element or dropping what is not an object would show up in the comparison below.
        m_dialogs->answerNext(writeFile(R"([{"data": {"rtnprd": "062025"}}, 7])"));
        test::run(tab->pickAndMatch());
        QCOMPARE(targets(QStringLiteral("gstr2b_reconcile")).size(), 1);
        QJsonObject sent;
        for (const auto& r : m_fake->requests())
            if (r.targetText().contains(QStringLiteral("gstr2b_reconcile")))
                sent = r.json();
        QCOMPARE(
            sent.value("data"),
            QJsonValue(QJsonArray{QJsonObject{{"data", QJsonObject{{"rtnprd", "062025"}}}}, 7}));
        // The label has the reply's spelling, 06-2025, not the 062025 written in the picked file.
        QCOMPARE(tab->periodLabel()->text(), QStringLiteral("Period 06-2025"));
        QCOMPARE(tileTexts(tab->statusTiles()),
                 (QStringList{"Matched=1", "Amount differs=2", "Tax head differs=1",
                              "Not in your books=0", "Not in 2B (ITC at risk)=1"}));
        QCOMPARE(tab->riskTile()->value(), money(90));
        QCOMPARE(tab->model()->rowCount(), 5);
        // Only this row has a bill_no, and the cell shows it in brackets after the invoice number.
        QCOMPARE(test::shownRow(*tab->model(), 4)[2], QStringLiteral("Z-1 (PB-3)"));
        QVERIFY(tab->exportButton()->isVisible());
        QCOMPARE(tab->exportButton()->title(), QStringLiteral("GSTR-2B Reconciliation 06-2025"));

        // Tile 1 is "Amount differs", whose status is mismatch; X-9 and B-2 are the two rows left.
        QTest::mouseClick(tab->statusTiles()[1], Qt::LeftButton);
        QCOMPARE(tab->filter(), QStringLiteral("mismatch"));
        QCOMPARE(tab->model()->rowCount(), 2);
        // Tapping another tile moves the filter straight to it, without passing through "all".
        QTest::mouseClick(tab->statusTiles()[2], Qt::LeftButton);
        QCOMPARE(tab->filter(), QStringLiteral("tax_head_differs"));
        QCOMPARE(test::shownRow(*tab->model(), 0)[0], QStringLiteral("Tax head differs"));
        QTest::mouseClick(tab->statusTiles()[2], Qt::LeftButton);
        QCOMPARE(tab->model()->rowCount(), 5);
        // The risk tile shows an amount and is no filter, so a click leaves "all" in place.
        QTest::mouseClick(tab->riskTile(), Qt::LeftButton);
        QCOMPARE(tab->filter(), QStringLiteral("all"));

        // A refusal keeps the table; the filter stays through a new match.
        tab->tapStatus(QStringLiteral("missing_in_2b"));
        answer(QStringLiteral("gstr2b_reconcile"),
               R"({"success": false, "message": "Server busy"})", 500);
        // An empty object is valid JSON, so it passes the local check and the failure comes from
        // the server's 500.
        m_dialogs->answerNext(writeFile("{}"));
        test::run(tab->pickAndMatch());
        QVERIFY(MessageBar::currentText(tab).contains(QStringLiteral("Server busy")));
        // Still the earlier result seen through the filter just tapped: Z-1 is its only
        // missing_in_2b row.
        QCOMPARE(tab->model()->rowCount(), 1);
        QVERIFY(tab->chooseButton()->isEnabled());

        // A success without summary or data counts as an empty result: every tile drops to 0 and
        // the old rows go. The tick in the last label marks the tile whose filter is still on.
        answer(QStringLiteral("gstr2b_reconcile"), R"({"success": true})");
        m_dialogs->answerNext(writeFile("{}"));
        test::run(tab->pickAndMatch());
        QCOMPARE(tileTexts(tab->statusTiles()),
                 (QStringList{"Matched=0", "Amount differs=0", "Tax head differs=0",
                              "Not in your books=0", "Not in 2B (ITC at risk) ✓=0"}));
        QCOMPARE(tab->filter(), QStringLiteral("missing_in_2b"));
        QCOMPARE(tab->model()->rowCount(), 0);
        QVERIFY(tab->table()->showsEmptyText());
    }

    // On 15 May 2026 the year under review is FY 2025-26; a year chosen while
    // another loads wins, and an empty reply has nothing to export.
    void annualReturnLatestYearWins() {
        // The financial year turns on 1 April, so in May 2026 the current year is 2026-27, first
        // in the box, while the one selected is the year before.
        Clock::setForTesting([] { return QDateTime(QDate(2026, 5, 15), QTime(10, 0)); });
        {
            std::lock_guard lock(m_mutex);
            // Makes the 2024 reply slow enough to arrive after the one for 2023, which is chosen
            // later.
            m_delayMs.insert(QStringLiteral("2024"), 600);
        }
        answer(QStringLiteral("gstr9"),
               R"({"data": {"table4": {"total_taxable": "1,00,000"},
                            "table17": [{"hsn": "2523", "qty": 10, "rate": 18}]}})");
        auto screen = show(2);
        Gstr9Tab* tab = screen->gstr9Tab();
        QVERIFY(test::waitUntil(
            {tab}, [tab] { return !tab->isLoading(); }, kWaitMs));
        // The year goes out as its starting year, so FY 2025-26 is fy=2025, and opening the tab
        // asks once.
        QCOMPARE(targets(QStringLiteral("gstr9")),
                 QStringList{QStringLiteral("/erp/api/business_tools.php?action=gstr9&fy=2025")});
        QCOMPARE(tab->yearBox()->currentText(), QStringLiteral("FY 2025-26"));
        QCOMPARE(tab->yearBox()->itemText(0), QStringLiteral("FY 2026-27"));
        QCOMPARE(tab->yearBox()->count(), 5);
        // The amount arrives as text with Indian grouping and is shown unchanged.
        QCOMPARE(tab->cards()[0]->valueOf(QStringLiteral("Total taxable")),
                 QStringLiteral("1,00,000"));
        QCOMPARE(test::shownRow(*tab->model(), 0)[2], QStringLiteral("10.0"));

        tab->chooseYear(2024);  // slow
        answer(QStringLiteral("gstr9"), R"({"success": true})");
        tab->chooseYear(2023);
        // Waits until every load started has settled, the overtaken 2024 one included. Stopping at
        // the 2023 reply would end the wait before the late one had a chance to overwrite it.
        QVERIFY(test::waitUntil(
            {tab}, [tab] { return tab->settledLoads() == tab->loads(); }, kWaitMs));
        QCOMPARE(tab->year(), 2023);
        QCOMPARE(tab->cards()[0]->valueOf(QStringLiteral("Total taxable")), money(0));
        QCOMPARE(tab->model()->rowCount(), 0);
        QCOMPARE(tab->exportButton()->title(), QStringLiteral("GSTR-9 HSN Outward FY 2023"));
        test::run(tab->exportButton()->exportAs(true));
        QCOMPARE(MessageBar::currentText(tab), QStringLiteral("Nothing to export yet."));
    }

    // Opened on 10 February 2026: 1 April 2025 to that day; the total tile,
    // then one per section in the reply's order.
    void tdsTabsAskTheFinancialYear() {
        // The total of 250 is more than the single row's 200, so the tiles can only come from the
        // reply's figures. 194J stands before 194C on purpose: QJsonObject sorts its keys, so
        // sections read through one would come out the other way round.
        answer(QStringLiteral("tds_register"),
               R"({"data": [{"date": "2025-05-10", "invoice_number": "PB-1", "vendor": "Acme",
                             "tds_section": "194C", "tds_rate": "2", "subtotal": 10000,
                             "tds_amount": 200}],
                   "by_section": {"194J": 50, "194C": 200}, "total": 250})");
        auto screen = show(3);
        GstTdsTab* reg = screen->tdsTab();
        GstTdsTab* in = screen->receivableTab();
        QVERIFY(test::waitUntil(
            {in, reg}, [&] { return !reg->isLoading() && !in->isLoading(); }, kWaitMs));
        // February comes before April, so the year began in 2025. One row is less than the limit
        // of 500, and no second page is asked.
        QCOMPARE(targets(QStringLiteral("tds_register")),
                 QStringList{QStringLiteral("/erp/api/business_tools.php?action=tds_register"
                                            "&from=2025-04-01&to=2026-02-10&page=1&limit=500")});
        QCOMPARE(targets(QStringLiteral("tds_receivable")),
                 QStringList{QStringLiteral("/erp/api/business_tools.php?action=tds_receivable"
                                            "&from=2025-04-01&to=2026-02-10")});
        QCOMPARE(tileTexts(reg->figureTiles()),
                 (QStringList{"Total TDS deducted=" + money(250), "Section 194J=" + money(50),
                              "Section 194C=" + money(200)}));
        // The rate comes as the text "2" and is shown with one decimal.
        QCOMPARE(test::shownRow(*reg->model(), 0)[4], QStringLiteral("194C @ 2.0%"));
        // Nothing came: the total tile alone, at 0.
        QCOMPARE(tileTexts(in->figureTiles()), QStringList{"TDS receivable=" + money(0)});
        QVERIFY(in->table()->showsEmptyText());
    }

    // 1,201 bills come in three pages: the table and its export hold all of
    // them, in order, and the tiles are the first page's figures.
    void tdsRegisterPagesPastTheCap() {
        constexpr int kBills = 1201;
        // Builds one page of bills numbered from `first`, with a comma before each row but the
        // first. Count and totals are those of the whole register and the same on every page.
        const auto page = [](int first, int rows) {
            QByteArray body = R"({"count": 1201, "by_section": {"194C": 1201}, "total": 1201,
                                  "data": [)";
            for (int n = first; n < first + rows; ++n)
                body += QStringLiteral(R"(%1{"date": "2025-05-10", "invoice_number": "PB-%2",
                                         "vendor": "Acme", "tds_section": "194C",
                                         "tds_rate": 1, "subtotal": 100, "tds_amount": 1})")
                            .arg(n == first ? "" : ",")
                            .arg(n)
                            .toUtf8();
            return body + "]}";
        };
        // The pages hold 500, 500 and 201 bills, stored under paged keys so that each request gets
        // its own slice.
        answer(QStringLiteral("tds_register#1"), page(0, 500));
        answer(QStringLiteral("tds_register#2"), page(500, 500));
        answer(QStringLiteral("tds_register#3"), page(1000, kBills - 1000));
        auto screen = show(3);
        GstTdsTab* reg = screen->tdsTab();
        // Three pages of 500 rows to read and lay out: a loaded machine takes a while.
        QVERIFY(test::waitUntil(
            {reg}, [&] { return !reg->isLoading(); }, kWaitMs));
        QStringList asked;
        // Keeps the last two parameters, page and limit; the period is checked in the test above.
        for (const QString& target : targets(QStringLiteral("tds_register")))
            asked << target.section(QLatin1Char('&'), -2);
        QCOMPARE(asked, (QStringList{"page=1&limit=500", "page=2&limit=500", "page=3&limit=500"}));
        QCOMPARE(reg->model()->rowCount(), kBills);
        // Bills are numbered from 0, so a row's index equals its number; row 500 is the first of
        // the second page.
        QCOMPARE(test::shownRow(*reg->model(), 500)[1], QStringLiteral("PB-500"));
        QCOMPARE(test::shownRow(*reg->model(), kBills - 1)[1], QStringLiteral("PB-1200"));
        // Adding up the three pages' totals would give 3603 here.
        QCOMPARE(tileTexts(reg->figureTiles()),
                 (QStringList{"Total TDS deducted=" + money(1201), "Section 194C=" + money(1201)}));

        const QString path = m_env->dir() + QStringLiteral("/tds.csv");
        m_dialogs->answerNext(path);
        test::run(reg->exportButton()->exportAs(false));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Trimming removes the final line break, which would otherwise count as one more, empty
        // line. What remains is a heading line and 1201 bills.
        const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + kBills);
        QVERIFY(lines.last().contains("PB-1200"));
    }
};

QTEST_MAIN(GstToolsScreenTest)

}  // namespace test_gst_tools_screen

#include "test_gst_tools_screen.moc"
