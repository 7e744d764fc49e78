// The reports hub and the GST returns screen as a person sees them, against
// a stand-in server whose replies each test chooses: figures, colours, the
// error view and its retry, where tiles lead, the month asked, the latest
// month winning, and the two GST files with their dialogs and messages.

#include "core/export/export_service.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/gst_reports_screen.h"
#include "features/accounting/reports_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/figure_card.h"
#include "ui_base/widgets/message_bar.h"

#include <qcoro/qcorotimer.h>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace test_reports_screens {

namespace {

// Both colours carry a full alpha byte (0xFF), and the tests compare them with == against a
// label's text colour, so a shade that differs in a single channel fails.
const QColor kGreen = QColor::fromRgba(0xFF22C55E);
const QColor kRed = QColor::fromRgba(0xFFEF4444);

// Expected amounts go through the same formatter as the screens, so most tests do not depend on
// grouping or decimals. It gives the right text only after initTestCase() has configured the
// currency.
QString money(double v) {
    return CurrencyUtils::format(v);
}

// Finds a card by the text of its child label named "cardTitle". The first match wins, and an
// unknown title gives null, which figure() accepts.
FigureCard* card(const QList<FigureCard*>& cards, const QString& title) {
    for (FigureCard* c : cards)
        if (auto* t = c->findChild<QLabel*>(QStringLiteral("cardTitle")); t && t->text() == title)
            return c;
    return nullptr;
}

// Each figure's value label is named "figure:" plus its caption, so the caption must match to the
// letter. A null card or an unknown caption gives null, and gstFigures() relies on that to prove a
// row is absent.
QLabel* figure(FigureCard* c, const QString& label) {
    return c ? c->findChild<QLabel*>(QStringLiteral("figure:") + label) : nullptr;
}

}  // namespace

// One environment and one server serve all the tests. init() resets the replies, delays, recorded
// requests, dialogs and clock between them, so no test leans on an earlier one.
class ReportsScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Its handler reads the two tables below while a test may be changing them, so both sides take
    // m_mutex.
    std::unique_ptr<test::FakeHttpServer> m_fake;
    // Not owned. init() moves the object into FileDialogs and keeps this pointer to queue answers
    // and read what was asked; it is stale once another dialog object is installed.
    MemoryFileDialogs* m_dialogs = nullptr;
    // What the stand-in answers per action: status and body.
    std::mutex m_mutex;
    // An action with no entry is answered with status 200 and {"success":true}, which carries no
    // figures at all.
    QHash<QString, QPair<int, QByteArray>> m_replies;
    // The key is the bare value of the month parameter, such as "1", and the value is in
    // milliseconds. The delay holds back any action that asks for that month, not just the
    // figures.
    QHash<QString, int> m_delayMs;  // per "month=<m>"

    // Replaces an earlier reply for the same action, so a test can let one request fail and the
    // next succeed. Requests already past the handler's lookup keep the old reply.
    void answer(const QString& action, const QByteArray& body, int status = 200) {
        std::lock_guard lock(m_mutex);
        m_replies.insert(action, {status, body});
    }

    // The navigator works on a raw pointer to the stack. Members are destroyed in reverse order,
    // so the navigator goes first; swapping the two would leave it pointing at a dead stack.
    struct Shown {
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
    };
    // Puts a new screen in a navigator, shows it and waits for its first load to end, whether in
    // figures or in an error. Replies must therefore be set with answer() before the call, and the
    // returned object must be kept while the screen is in use.
    template <typename Screen>
    Shown show(Screen*& screen) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        // Blank pages stand in for the places the tests navigate to, so a tap can be checked by
        // route name and argument without building the real screens.
        for (const char* name : {"/serial-numbers", "/gst-tools", "/day-book", "/gst-reports"})
            routes.insert(QString::fromLatin1(name),
                          [](const RouteSettings&) -> QWidget* { return new QWidget; });
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        screen = new Screen;
        s.nav->setRootPage(screen, {QStringLiteral("/root"), {}});
        s.stack->resize(1366, 768);
        s.stack->show();
        test::waitUntil([screen] { return !screen->isLoading(); });
        return s;
    }

    // Lists the full path and query of each recorded request for an action, in the order recorded.
    // The match is by substring, so an action whose name begins with another's would be counted
    // for both.
    QStringList targets(const QString& action) const {
        QStringList out;
        for (const auto& r : m_fake->requests()) {
            const QString t = r.targetText();
            if (t.contains(QStringLiteral("action=") + action))
                out << t;
        }
        return out;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        // The action picks the reply and the month picks the delay, so two requests for the same
        // action can be made to come back in the opposite order.
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString action = QString::fromStdString(req.get_param_value("action"));
            const QString month = QString::fromStdString(req.get_param_value("month"));
            QPair<int, QByteArray> reply{200, QByteArrayLiteral("{\"success\":true}")};
            int delay = 0;
            {
                // The lock covers the lookup alone. Sleeping while holding it would stall the
                // other requests and answer(), and a later month could then never overtake a slow
                // one.
                std::lock_guard lock(m_mutex);
                reply = m_replies.value(action, reply);
                delay = m_delayMs.value(month);
            }
            if (delay > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
            res.status = reply.first;
            res.set_content(reply.second.toStdString(), "application/json");
        });
        m_env->connectClient(m_fake->baseUrl());
        // Must run before any call to money(), and it fixes the rupee form that gstFigures()
        // spells out literally.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }
    void init() {
        // The fixed date, 15 March 2025, is where the month=3 and year=2025 in the expected
        // requests come from.
        Clock::setForTesting([] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); });
        // A new dialog object for each test starts with no questions, which gstr1WarningsCancel()
        // needs when it checks that none was asked. The raw pointer is taken before the move
        // empties the unique_ptr.
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_delayMs.clear();
        m_fake->clearRequests();
    }
    // Takes away the fixed clock and the in-memory dialogs; m_dialogs must not be used after this.
    void cleanupTestCase() {
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    // --- the hub ------------------------------------------------------------------

    // A reply without `data` (even one that says it failed) shows zeros and
    // a profit of 0, which is green.
    void hubWithoutDataShowsZeros() {
        // The status stays 200, and that decides the outcome: the load counts as Loaded in spite
        // of "success": false. Compare hubFailedLoadThenRetry(), where the same flag comes with a
        // 500.
        answer(QStringLiteral("summary"), R"({"success": false})");
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        QCOMPARE(screen->state(), ReportScreen::State::Loaded);
        // Comparing the whole list also proves that opening the hub asks once, with no further
        // parameters.
        QCOMPARE(targets(QStringLiteral("summary")),
                 QStringList{QStringLiteral("/erp/api/accounting.php?action=summary")});
        const QList<FigureCard*> cards = screen->cards();
        QCOMPARE(cards.size(), 3);
        for (const char* label :
             {"Total Sales", "Cost of Goods Sold", "Expenses & Depreciation", "Net Profit / Loss"})
            QCOMPARE(figure(card(cards, "Profit & Loss"), label)->text(), money(0));
        for (const char* label : {"Cash in Hand", "Bank Balance", "Total Balance"})
            QCOMPARE(figure(card(cards, "Cash & Bank"), label)->text(), money(0));
        // Zero counts as a profit, so the boundary between green and red lies just below it.
        QCOMPARE(AppTheme::textColour(figure(card(cards, "Profit & Loss"), "Net Profit / Loss")),
                 kGreen);
        QCOMPARE(card(cards, "Outstanding")->labels(),
                 (QStringList{"Receivable (from customers)", "Payable (to vendors)"}));
    }

    void hubFigures() {
        // Amounts come both as numbers and as text, and both are read; "abc" counts as 0. The net
        // is 1250.50 - 1250.51 - 0 = -0.01, the smallest loss that must turn red.
        answer(QStringLiteral("summary"), R"({"data": {"total_sales": "1250.50",
            "total_purchase": 1250.51, "total_expenses": "abc", "cash_balance": 100,
            "bank_balance": "20.5", "receivable": -5, "payable": 7}})");
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        const QList<FigureCard*> cards = screen->cards();
        FigureCard* pl = card(cards, "Profit & Loss");
        QCOMPARE(figure(pl, "Total Sales")->text(), money(1250.50));
        QCOMPARE(figure(pl, "Expenses & Depreciation")->text(), money(0));
        QLabel* net = figure(pl, "Net Profit / Loss");
        QCOMPARE(net->text(), money(-0.01));
        // money() on both sides would agree even if the formatter dropped the sign, so the minus
        // is checked on its own.
        QVERIFY(net->text().contains(QLatin1Char('-')));
        QCOMPARE(AppTheme::textColour(net), kRed);
        // 100 as a number plus "20.5" as text gives 120.5; joining them as text would not.
        QCOMPARE(figure(card(cards, "Cash & Bank"), "Total Balance")->text(), money(120.5));
        // Dues as received, receivable green and payable red.
        FigureCard* dues = card(cards, "Outstanding");
        // The receivable is negative and still green: these two colours belong to the row and do
        // not follow the sign.
        QCOMPARE(figure(dues, "Receivable (from customers)")->text(), money(-5));
        QCOMPARE(AppTheme::textColour(figure(dues, "Receivable (from customers)")), kGreen);
        QCOMPARE(AppTheme::textColour(figure(dues, "Payable (to vendors)")), kRed);
    }

    void hubFailedLoadThenRetry() {
        answer(QStringLiteral("summary"), R"({"success": false, "message": "Database down"})", 500);
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        QCOMPARE(screen->state(), ReportScreen::State::Failed);
        auto* error = screen->errorHolder()->findChild<ErrorView*>();
        QVERIFY(error && error->retryButton());
        // The new reply has to be in place before the click, because the retry sends its request
        // with whatever the server then answers.
        answer(QStringLiteral("summary"), R"({"data": {"total_sales": 300}})");
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QVERIFY(
            test::waitUntil([screen] { return screen->state() == ReportScreen::State::Loaded; }));
        QCOMPARE(figure(card(screen->cards(), "Profit & Loss"), "Total Sales")->text(), money(300));
    }

    void hubTilesLeadToTheirScreens() {
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        const QList<ClickableCard*> tiles = screen->reportTiles();
        // The positions used below are fixed indexes into this list, so adding or moving a tile
        // means updating them, here and in hubIsWalkedByArrows().
        QCOMPARE(tiles.size(), 27);
        QCOMPARE(screen->exportTiles().size(), 11);
        // Five tiles share one route and differ only in the argument, which counts from 0: tile 15
        // carries 0, tile 17 carries 2 and tile 19 carries 4.
        for (int i = 15; i <= 19; ++i) {
            QCOMPARE(tiles[i]->property("route").toString(), QStringLiteral("/gst-tools"));
            QCOMPARE(tiles[i]->property("routeArgument").toInt(), i - 15);
        }
        tiles[17]->tap();
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/gst-tools"));
        QCOMPARE(s.nav->currentRoute().arguments.toInt(), 2);
        // Back to the hub, so that the next tap starts from the root page again.
        s.nav->pop();
        // The serial numbers open unfiltered.
        tiles[25]->tap();
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/serial-numbers"));
        // An invalid QVariant means no argument was passed at all, which differs from passing an
        // empty one.
        QVERIFY(!s.nav->currentRoute().arguments.isValid());
        s.nav->pop();
        // Enter on a focused tile opens it too.
        tiles[0]->setFocus();
        QTest::keyClick(tiles[0], Qt::Key_Return);
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/day-book"));
    }

    // The hub opens on its first tile; the arrows move through the grid of
    // three to a row, Right and Left going on across the rows' ends.
    void hubIsWalkedByArrows() {
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // Qt reports a focus widget only while one of the application's windows is active, so
        // without this wait focusWidget() could be null.
        QVERIFY(QTest::qWaitForWindowActive(s.stack.get()));
        const QList<ClickableCard*> tiles = screen->reportTiles();
        QVERIFY(test::waitUntil([&] { return QApplication::focusWidget() == tiles[0]; }));
        // The key goes to whatever holds the focus at that moment, and the new holder is returned,
        // so each check starts where the last one ended.
        const auto press = [](Qt::Key key) {
            QTest::keyClick(QApplication::focusWidget(), key);
            return QApplication::focusWidget();
        };
        // Tile i sits in row i / 3 and column i % 3. Right goes from 0 to 1, Down adds 3 to reach
        // 4, and Up from 5 takes 3 away to reach 2.
        QCOMPARE(press(Qt::Key_Right), tiles[1]);
        QCOMPARE(press(Qt::Key_Down), tiles[4]);
        QCOMPARE(press(Qt::Key_Right), tiles[5]);
        QCOMPARE(press(Qt::Key_Right), tiles[6]);  // on to the next row's start
        QCOMPARE(press(Qt::Key_Left), tiles[5]);   // back to the row above's end
        QCOMPARE(press(Qt::Key_Up), tiles[2]);
        // From tile 2, the 24 presses for i = 2 to 25 end on tile 26, the last of the 27.
        for (int i = 2; i < 26; ++i) press(Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), tiles[26]);
        // Past the last report, the first export tile.
        QCOMPARE(press(Qt::Key_Right), screen->exportTiles().first());
    }

    void hubExportFailureIsShown() {
        ReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // The short sleep suspends the coroutine first, so the error is thrown after control has
        // gone back to the event loop and reaches runExport() through its await.
        auto failing = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw AppError(QStringLiteral("The disk is full."));
        };
        test::run(screen->runExport(failing()));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Export failed: The disk is full."));
        QCOMPARE(MessageBar::currentColour(screen), kRed);
        // Clears the first message, so the empty text at the end shows that the cancelled export
        // put up nothing of its own.
        MessageBar::dismiss(screen);
        // Cancelling is reported by an exception too, but by its own type, which runExport() ends
        // without a message.
        auto stopped = []() -> QCoro::Task<> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(1));
            throw ExportCancelled();
        };
        test::run(screen->runExport(stopped()));
        QCOMPARE(MessageBar::currentText(screen), QString());
    }

    // --- the GST returns screen --------------------------------------------------------

    void gstAsksTheChosenMonth() {
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // No month has been chosen yet, so the first request takes both month and year from the
        // clock.
        QCOMPARE(targets(QStringLiteral("gst_reports")),
                 QStringList{QStringLiteral(
                     "/erp/api/accounting.php?action=gst_reports&month=3&year=2025")});
        QCOMPARE(screen->monthBox()->currentText(), QStringLiteral("Mar"));
        QStringList years;
        for (int i = 0; i < screen->yearBox()->count(); ++i)
            years << screen->yearBox()->itemText(i);
        // The box holds the clock's year with two years on either side: 2025 gives 2023 to 2027.
        QCOMPARE(years, (QStringList{"2023", "2024", "2025", "2026", "2027"}));
        // The years follow the clock each time the screen shows.
        Clock::setForTesting([] { return QDateTime(QDate(2026, 7, 1), QTime(10, 0)); });
        // Showing the screen again is what refills the years; moving the clock alone does not
        // reach the box.
        screen->hide();
        screen->show();
        years.clear();
        for (int i = 0; i < screen->yearBox()->count(); ++i)
            years << screen->yearBox()->itemText(i);
        QCOMPARE(years, (QStringList{"2024", "2025", "2026", "2027", "2028"}));
        // The clock now says 2026, yet the request below still asks for 2025: refilling the box
        // keeps the year that was selected.
        screen->chooseMonth(11);
        QVERIFY(
            test::waitUntil([&] { return targets(QStringLiteral("gst_reports")).size() == 2; }));
        QVERIFY(targets(QStringLiteral("gst_reports"))
                    .last()
                    .endsWith(QStringLiteral("month=11&year=2025")));
    }

    void gstEmptyReply() {
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // The default reply has neither a "gstr1" nor a "gstr3b" object. Counts then read as a
        // plain 0 and amounts as a formatted zero.
        const QList<FigureCard*> cards = screen->gstr1Cards();
        QCOMPARE(figure(card(cards, "B2B Sales (Registered Buyers)"), "Total Invoices")->text(),
                 QStringLiteral("0"));
        QCOMPARE(figure(card(cards, "B2B Sales (Registered Buyers)"), "IGST")->text(), money(0));
        QCOMPARE(figure(card(cards, "Other"), "Credit Notes")->text(),
                 QStringLiteral("0  (") + money(0) + QLatin1Char(')'));
        // These four rates are listed even with no sales, while other rates need a figure in the
        // reply, as gstFigures() shows.
        QCOMPARE(card(cards, "GST-wise Summary")->labels(),
                 (QStringList{"5% GST Sales", "12% GST Sales", "18% GST Sales", "28% GST Sales"}));
        QCOMPARE(figure(card(screen->gstr3bCards(), "Net Tax Payable"), "Net Tax Payable")->text(),
                 money(0));
    }

    void gstFigures() {
        // Counts and amounts are again mixed between numbers and text. "rate_3" is a rate outside
        // the fixed four, and one carried-forward amount is 0 to test a row that should stay away.
        answer(QStringLiteral("gst_reports"), R"({"gstr1": {"cdn_count": 3, "cdn_value": 1200,
            "rate_3": "150.5", "rate_0": 99, "b2b_count": "7", "b2c_taxable": "1234.5"},
            "gstr3b": {"total_itc": 20, "net_tax": "80", "outward_nil_exempt": 500,
                       "itc_brought_forward": 1080, "itc_carried_forward": "634.5",
                       "negative_brought_forward": 900, "negative_carried_forward": 0}})");
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        const QList<FigureCard*> cards = screen->gstr1Cards();
        // Written out literally so that one test pins the format itself: rupee sign, comma and two
        // decimals, with two spaces after the count.
        QCOMPARE(figure(card(cards, "Other"), "Credit Notes")->text(),
                 QStringLiteral("3  (₹1,200.00)"));
        QCOMPARE(figure(card(cards, "B2B Sales (Registered Buyers)"), "Total Invoices")->text(),
                 QStringLiteral("7"));
        QCOMPARE(figure(card(cards, "GST-wise Summary"), "3% GST Sales")->text(), money(150.5));
        // The four fixed rates plus 3% make five; the 99 sent under "rate_0" adds no row to this
        // card.
        QCOMPARE(card(cards, "GST-wise Summary")->labels().size(), 5);
        FigureCard* net = card(screen->gstr3bCards(), "Net Tax Payable");
        // The credit is taken off the tax, so the row puts "- " before a positive amount; the 20
        // itself is not negated.
        QCOMPARE(figure(net, "ITC (Input Tax Credit)")->text(), QStringLiteral("- ") + money(20));
        QCOMPARE(figure(net, "Net Tax Payable")->text(), money(80));
        QCOMPARE(figure(net, "ITC Brought Forward")->text(), money(1080));
        QCOMPARE(figure(net, "ITC Carried Forward")->text(), money(634.5));
        // The negative tax earlier notes left shows only where there is some.
        QCOMPARE(figure(net, "Negative Tax Brought Forward")->text(), money(900));
        QVERIFY(!figure(net, "Negative Tax Carried Forward"));
        QCOMPARE(figure(card(screen->gstr3bCards(), "Outward Supplies (Sales)"),
                        "Nil Rated and Exempt Supplies")
                     ->text(),
                 money(500));
    }

    // Changing the month twice quickly: the slower reply of the first month
    // never replaces the second month's figures, and the CSV carries the
    // month of the figures it writes.
    void gstLatestMonthWins() {
        {
            std::lock_guard lock(m_mutex);
            // Only January is slow. The opening load for March and the later one for February are
            // answered at once.
            m_delayMs.insert(QStringLiteral("1"), 600);
        }
        // Every month gets the same body, so the count of 5 cannot tell them apart; the month
        // stored with the figures has to.
        answer(QStringLiteral("gst_reports"), R"({"gstr1": {"b2b_count": 5}})");
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // Both choices are made without returning to the event loop between them, so January is
        // already out of date when its reply comes.
        screen->chooseMonth(1);
        screen->chooseMonth(2);
        // Waits until the overtaken January load has ended as well. Stopping as soon as February
        // was in would check too early to catch a late overwrite. The 5000 ms limit leaves ample
        // room for the 600 ms delay.
        QVERIFY(
            test::waitUntil([screen] { return screen->settledLoads() == screen->loads(); }, 5000));
        QCOMPARE(screen->figures().month, 2);
        const QString dir = m_env->dir();
        // The answer is queued before the export starts, because the export asks for the path
        // while test::run() is still waiting for it.
        m_dialogs->answerNext(dir + QStringLiteral("/report.csv"));
        test::run(screen->exportCsv());
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("GST_Report_Feb_2025.csv"));
        QFile file(dir + QStringLiteral("/report.csv"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file opens with the UTF-8 byte order mark, by which spreadsheet programs recognise
        // the encoding, and its lines end in CRLF.
        QVERIFY(
            bytes.startsWith("\xEF\xBB\xBF"
                             "Veltrona ERP - GST Report - Feb 2025\r\n"));
        QVERIFY(bytes.contains("\r\nB2B Invoices,5\r\n"));
        // The CSV carries bare numbers without a currency sign, and the last row has no line break
        // after it.
        QVERIFY(bytes.endsWith("Net Tax Payable,0.0"));
    }

    void gstr1FileKeepsTheServersOrder() {
        // The keys are deliberately not in alphabetical order. QJsonObject sorts its keys, so
        // passing the reply through it would write "b2b" first and fail the comparison below.
        answer(QStringLiteral("gstr1_json"),
               R"({"success": true, "warnings": [], "json": {"gstin": "27AAPFU0939F1ZV",
                   "fp": "032025", "b2b": [], "val": 1000, "txval": 1000.00}})");
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        const QString path = m_env->dir() + QStringLiteral("/r1.json");
        m_dialogs->answerNext(path);
        test::run(screen->exportGstr1Json());
        QCOMPARE(targets(QStringLiteral("gstr1_json")),
                 QStringList{QStringLiteral(
                     "/erp/api/accounting.php?action=gstr1_json&month=3&year=2025")});
        // The proposed name is built from the "gstin" and "fp" values inside the reply.
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("GSTR1_27AAPFU0939F1ZV_032025.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The layout is exact: two spaces of indent, an empty array as [] and no final newline.
        // The whole number 1000 stays 1000, while 1000.00 remains a decimal and is written as
        // 1000.0.
        QCOMPARE(file.readAll(), QByteArray("{\n  \"gstin\": \"27AAPFU0939F1ZV\",\n  \"fp\": "
                                            "\"032025\",\n  \"b2b\": [],\n  \"val\": 1000,\n  "
                                            "\"txval\": 1000.0\n}"));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Saved ") + path);
        QVERIFY(!screen->isExporting());
        QVERIFY(screen->jsonButton()->isEnabled());
    }

    // With warnings the dialog asks first; Cancel writes nothing and ends
    // the export.
    void gstr1WarningsCancel() {
        answer(QStringLiteral("gstr1_json"),
               R"({"json": {"fp": "032025"}, "warnings": ["Invoice A-1: HSN 12 is short"]})");
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        // Started without test::run(), which would wait for the export to end, while the export
        // itself waits for the click made further down.
        const QCoro::Task<> running = screen->exportGstr1Json();
        QDialog* dialog = nullptr;
        QVERIFY(test::waitUntil([&] {
            dialog = screen->findChild<QDialog*>(QStringLiteral("gstr1WarningsDialog"));
            return dialog && dialog->isVisible();
        }));
        // A single warning uses the singular form of the title.
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("warningsTitle"))->text(),
                 QStringLiteral("1 issue found"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("warningLine"))->text(),
                 QStringLiteral("Invoice A-1: HSN 12 is short"));
        // The export counts as running while the question is open, so the button stays disabled
        // and a second export cannot start behind the dialog.
        QVERIFY(screen->isExporting());
        QVERIFY(!screen->jsonButton()->isEnabled());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        QVERIFY(test::waitUntil([screen] { return !screen->isExporting(); }));
        // The save dialog was never reached, so there was no path to write to.
        QVERIFY(m_dialogs->questions().isEmpty());
        QVERIFY(screen->jsonButton()->isEnabled());
    }

    void gstr1SecondStartWhileExportingDoesNothing() {
        {
            std::lock_guard lock(m_mutex);
            // The delay applies to the opening load as well, since it also asks for month 3;
            // show() waits that out before the export starts.
            m_delayMs.insert(QStringLiteral("3"), 400);
        }
        answer(QStringLiteral("gstr1_json"), R"({"json": {}})");
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        m_dialogs->answerNext(std::nullopt);  // the save dialog is cancelled
        // The call runs up to its first suspension before it returns, so isExporting() is already
        // true on the next line.
        const QCoro::Task<> first = screen->exportGstr1Json();
        QVERIFY(screen->isExporting());
        test::run(screen->exportGstr1Json());
        QVERIFY(test::waitUntil([screen] { return !screen->isExporting(); }));
        // A single request proves that the second call returned without asking the server.
        QCOMPARE(targets(QStringLiteral("gstr1_json")).size(), 1);
        // Cancelling the save dialog leaves no message, neither a success nor a failure.
        QCOMPARE(MessageBar::currentText(screen), QString());
    }

    void gstr1FailureOffersRetry() {
        answer(QStringLiteral("gstr1_json"), R"({"success": false, "message": "Server busy"})",
               503);
        GstReportsScreen* screen = nullptr;
        Shown s = show(screen);
        test::run(screen->exportGstr1Json());
        QVERIFY(
            MessageBar::currentText(screen).startsWith(QStringLiteral("GSTR-1 export failed: ")));
        QCOMPARE(MessageBar::currentColour(screen), kRed);
        QVERIFY(!screen->isExporting());
        // The second reply arrives with status 200 but its "json" is text, so this covers the
        // other way to fail: a good status with unusable content.
        answer(QStringLiteral("gstr1_json"), R"({"json": "not an object"})");
        auto* retry = MessageBar::current(screen)->findChild<QPushButton*>();
        QVERIFY(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        // The second request shows that the click really ran the export again. Only then is it
        // useful to wait for the running flag to clear, because before the click it was clear
        // already.
        QVERIFY(test::waitUntil([&] { return targets(QStringLiteral("gstr1_json")).size() == 2; }));
        QVERIFY(test::waitUntil([screen] { return !screen->isExporting(); }));
        QVERIFY(
            MessageBar::currentText(screen).startsWith(QStringLiteral("GSTR-1 export failed: ")));
    }
};

QTEST_MAIN(ReportsScreensTest)
}  // namespace test_reports_screens
#include "test_reports_screens.moc"
