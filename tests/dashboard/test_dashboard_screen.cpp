// The dashboard as a person sees it, against a stand-in server whose replies
// each test chooses: the figures and lists shown, where tiles and rows lead,
// the period switch and the error view.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "features/dashboard/dashboard_screen.h"
#include "l10n/app_localizations.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/info_card.h"
#include "ui_base/widgets/line_chart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace test_dashboard_screen {

namespace {

// Builds the `data` part of a full dashboard reply, with edge cases placed at known positions:
// amounts of several JSON types, an unusual date, an invoice without party or status, and lists
// longer than the screen shows. The expectations in showsTheServersFigures are worked out from
// these rows, so a change here moves them too.
QJsonObject fullSummary() {
    QJsonArray lowStock;
    // Five rows against the three the screen lists. The first has a stock of 2.5, to show that a
    // fraction is kept in the text; the others are whole numbers.
    for (int i = 1; i <= 5; ++i)
        lowStock.append(QJsonObject{{"name", QStringLiteral("Item %1").arg(i)},
                                    {"stock", i == 1 ? QJsonValue(2.5) : QJsonValue(i)},
                                    {"unit", "Kg"}});
    QJsonArray trend;
    // The days are padded to two digits, so day 7 becomes 2026-12-07 with a total of 700, and day
    // 13 would carry 1300.
    for (int day = 7; day <= 13; ++day)
        trend.append(QJsonObject{{"date", QStringLiteral("2026-12-%1").arg(day, 2, 10, QChar('0'))},
                                 {"total", day * 100}});
    // The last point is replaced after the loop. Its date is not in year-month-day order, which
    // tests the axis label, and its total of 50 leaves day 12 with 1200 as the highest value of
    // the chart.
    trend[6] = QJsonObject{{"date", "13-12"}, {"total", 50}};
    QJsonArray invoices;
    // Upper, lower and mixed case appear on purpose. The empty entry marks the row that gets no
    // status at all, and the sixth entry lies beyond the five invoices shown.
    const char* statuses[] = {"paid", "PARTIAL", "UNPAID", "", "Overdue", "PAID"};
    for (int i = 0; i < 6; ++i) {
        QJsonObject row{{"id", 100 + i},
                        {"party_name", i == 3 ? QString() : QStringLiteral("Party %1").arg(i)},
                        {"invoice_number", QStringLiteral("INV-%1").arg(i)},
                        {"date", "2026-12-13"},
                        {"total", 1000 + i}};
        // For the empty entry the key is left out altogether, so the screen meets a missing field
        // and not an empty text.
        if (statuses[i][0])
            row.insert("payment_status", QString::fromLatin1(statuses[i]));
        invoices.append(row);
    }
    // The amounts cover what a server may send: a number, a number written as text, a text that is
    // no number, a negative value and null. The screen must turn each into a figure without
    // failing.
    return QJsonObject{
        {"period_sales", 125000},
        {"period_purchase", "40000.50"},
        {"period_expenses", "abc"},
        {"period_profit", -1500},
        {"cash_balance", QJsonValue::Null},
        {"bank_balance", 9876.4},
        {"receivable", 3000},
        {"payable", 1200},
        {"pending_orders", 4},
        {"date_from", "2026-12-07"},
        {"date_to", "2026-12-13"},
        {"low_stock", lowStock},
        {"revenue_trend", trend},
        {"top_customers",
         QJsonArray{QJsonObject{{"name", "Asha Traders"}, {"total", 800}},
                    QJsonObject{{"name", "A very long customer name indeed"}, {"total", 200}}}},
        {"recent_invoices", invoices},
    };
}

// Gives the compact text form of an object. The fake server uses it for reply bodies and signIn
// uses it for the stored user record.
std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

// Runs the real screen, stores and ApiService against a local fake server. The fixture is built
// once in initTestCase, while init restores the owner session and the healthy replies before each
// test. A test then changes the m_summary and m_overdue members as it needs, and calls show() to
// load a screen from them.
class DashboardScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order of declaration, so the stores go before the server,
    // and the server before the environment that was set up first.
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<AppStores> m_stores;
    // Handed back by AppStores::add and kept only so that signIn can run the session check again.
    // The tests do not delete it.
    AuthService* m_auth = nullptr;
    // What the stand-in answers: the summary's `data`, the overdue `data`.
    QJsonValue m_summary;
    // An array is answered in pages, as a list would be. Another kind of value is sent unchanged,
    // and an undefined one leaves `data` out of the reply.
    QJsonValue m_overdue;
    // Applies to the summary request alone; the overdue request is answered with 200 even when
    // this holds an error status.
    int m_summaryStatus = 200;
    // While set, the stand-in holds back the summary's reply.
    std::atomic<bool> m_holdSummary = false;

    // The screen as the root page of a navigator, loaded.
    struct Shown {
        // The stack is declared before the navigator that points to it, so on destruction the
        // navigator goes first while the stack still exists.
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
        DashboardScreen* screen = nullptr;
    };
    // Waits up to five seconds for the first load, but does not check that it came. A load that
    // never finished therefore shows up in the caller's own checks.
    Shown show() {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        // The target routes all lead to blank widgets, because the tests look only at the route's
        // name and arguments. A destination newly opened by a test has to be added to this list.
        RouteTable routes;
        for (const char* name :
             {"/payment-reminders", "/outstanding", "/invoices/detail", "/invoices", "/stock",
              "/sales-orders", "/invoices/add", "/customers/add", "/profit-loss"}) {
            routes.insert(QString::fromLatin1(name),
                          [](const RouteSettings&) -> QWidget* { return new QWidget; });
        }
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        s.screen = new DashboardScreen;
        // The spy is attached before the screen becomes the root page, so that a loadFinished sent
        // during the next calls is still counted.
        QSignalSpy loaded(s.screen, &DashboardScreen::loadFinished);
        s.nav->setRootPage(s.screen, {QStringLiteral("/dashboard"), {}});
        s.stack->resize(1000, 900);
        s.stack->show();
        // QSignalSpy::wait waits for a further signal. Calling it after the signal had already
        // come would use up the whole timeout, hence the check first.
        if (loaded.isEmpty())
            loaded.wait(5000);
        return s;
    }

    // Finds a tile by its exact title at any depth below the screen. The result is null when there
    // is no such tile, which the staff test relies on to show that a tile is absent.
    static InfoCard* tile(DashboardScreen* screen, const QString& title) {
        for (InfoCard* c : screen->findChildren<InfoCard*>())
            if (c->title() == title)
                return c;
        return nullptr;
    }

    // Counts the summary requests recorded since the list was last cleared, which init does before
    // each test. The target includes the query string, so only its beginning is compared.
    int summaryRequests() const {
        int n = 0;
        for (const auto& r : m_fake->requests())
            n += QString::fromStdString(r.target).startsWith("/erp/api/dashboard.php") ? 1 : 0;
        return n;
    }
    // Each matching request overwrites the one before, so the period of the latest summary request
    // remains. The text is empty if none was sent.
    QString lastPeriodAsked() const {
        QString period;
        for (const auto& r : m_fake->requests()) {
            const QString target = QString::fromStdString(r.target);
            if (target.startsWith("/erp/api/dashboard.php"))
                period = QUrlQuery(QUrl(target).query()).queryItemValue("period");
        }
        return period;
    }

private slots:
    // Runs once, before the first test. The environment comes first because the preferences and
    // the services are used after it, and the server must exist before its address can be handed
    // to them.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        // The handler reads the members at the moment a request arrives, so a test changes the
        // next reply simply by assigning to them. A path with /dashboard.php gets the summary;
        // every other path gets the overdue answer.
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            QJsonObject body{{"success", true}, {"message", "OK"}};
            // The reply waits here in short sleeps for as long as the hold flag is set. A test
            // that sets the flag has to clear it again, or this request stays unanswered.
            if (req.path.find("/dashboard.php") != std::string::npos) {
                while (m_holdSummary) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // A status other than 200 comes with a refusal whose message the error view must
                // repeat. With 200, an undefined summary gives a successful reply that has no
                // `data`.
                res.status = m_summaryStatus;
                if (m_summaryStatus != 200)
                    body = {{"success", false}, {"message", "Database down"}};
                else if (!m_summary.isUndefined())
                    body.insert("data", m_summary);
            } else {
                res.status = 200;
                // As the server pages a list: `limit` rows and the total of all.
                if (m_overdue.isArray() && req.has_param("limit")) {
                    const QJsonArray all = m_overdue.toArray();
                    const int limit = std::stoi(req.get_param_value("limit"));
                    // With three overdue rows and limit=1 the page holds one row while `total`
                    // says 3. That is how the screen can show "3 overdue!" after fetching a single
                    // row.
                    QJsonArray page;
                    for (int i = 0; i < limit && i < all.size(); ++i) page.append(all.at(i));
                    body.insert("data", page);
                    body.insert("total", all.size());
                } else if (!m_overdue.isUndefined()) {
                    // Reached for a value that is not an array even when a limit was asked for, so
                    // that a test can send an object where the screen expects a list.
                    body.insert("data", m_overdue);
                }
            }
            res.set_content(json(body), "application/json");
        });
        // The address is known only once the fake server exists. It is stored as the preference
        // before the service is initialised and then set on the running service as well, so
        // requests go to the fake server.
        Preferences::instance().setString(QStringLiteral("api_base_url"), m_fake->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().updateBaseUrl(m_fake->baseUrl());
        ApiService::instance().setTimeoutsForTesting(2000, 5000);
        // Fixes the currency and the Indian digit grouping, so that literal texts can be compared:
        // 125000 is written ₹1,25,000, with groups of two digits above the last three.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
    }

    // A session of `role`, as a restart restores it.
    void signIn(const QString& role) {
        // The token and the user record must both be stored before checkAuthState runs, since that
        // call restores the session from them. Calling this again with another role replaces the
        // session made by init.
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t-1"));
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 QString::fromStdString(json({{"role", role}})));
        test::run(m_auth->checkAuthState());
    }

    // Qt Test calls this before each test function and each data row. The failure test also calls
    // it directly, to turn the server healthy again halfway through.
    void init() {
        signIn(QStringLiteral("owner"));
        m_summary = fullSummary();
        m_overdue =
            QJsonArray{QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}, QJsonObject{{"id", 3}}};
        m_summaryStatus = 200;
        // Cleared last, so that requests from an earlier test or from the sign-in do not count in
        // the checks on how many were sent.
        m_fake->clearRequests();
    }

    // A returning user: the figures of the last visit paint at once, before
    // the server answers, and the reply replaces them.
    void keptFiguresPaintBeforeTheReply() {
        // The figures of a visit are kept for the session in force, so a session is named first.
        // The same user is still current when the second screen is built below.
        SessionScope::setCurrent({QStringLiteral("7"), QStringLiteral("u7")});
        {
            // The block ends the first visit and destroys its screen. What the second screen shows
            // at once must therefore come from the kept figures and not from a widget still alive.
            Shown first = show();
            QCOMPARE(tile(first.screen, "Sales")->valueText(), QStringLiteral("₹1,25,000"));
        }
        // The second reply differs from the first in both checked places, sales of 7000 instead of
        // 125000 and one overdue invoice instead of three, so the texts tell which reply is on
        // screen.
        QJsonObject later = fullSummary();
        later.insert("period_sales", 7000);
        m_summary = later;
        m_overdue = QJsonArray{QJsonObject{{"id", 1}}};
        // Set before the second screen is made. Until it is cleared no new summary can arrive, so
        // every figure checked in between was kept from the first visit.
        m_holdSummary = true;
        auto stack = std::make_unique<QStackedWidget>();
        auto* screen = new DashboardScreen;
        // Read as the screen is made, with no pass of the event loop: its
        // first frame is the figures, never the spinner.
        QVERIFY(tile(screen, "Sales"));
        QCOMPARE(tile(screen, "Sales")->valueText(), QStringLiteral("₹1,25,000"));
        stack->addWidget(screen);
        // Attaching the spy only now loses nothing, because the load cannot finish while the reply
        // is held back.
        QSignalSpy loaded(screen, &DashboardScreen::loadFinished);
        stack->show();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return tile(screen, "Sales") && tile(screen, "Sales")->isVisible(); },
            20000));
        QCOMPARE(tile(screen, "Sales")->valueText(), QStringLiteral("₹1,25,000"));
        QCOMPARE(tile(screen, "To Receive")->subtitleLabel()->text(), QStringLiteral("3 overdue!"));
        // The sections below the view follow once the top has painted, the
        // reply still awaited.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->findChild<QWidget*>("recentInvoicesPanel"); }, 20000));
        QVERIFY(screen->findChild<QPushButton*>("action /customers/add"));
        // Confirms that the panels found above were built while the request was still open, and
        // not from its reply.
        QVERIFY(screen->isLoading());
        m_holdSummary = false;
        // This check passes at once if the signal has already come and otherwise keeps the event
        // loop running until it does.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 20000);
        QCOMPARE(tile(screen, "Sales")->valueText(), QStringLiteral("₹7,000"));
        QCOMPARE(tile(screen, "To Receive")->subtitleLabel()->text(), QStringLiteral("1 overdue!"));

        // Another session keeps its own figures: nothing of this one shows.
        SessionScope::setCurrent({QStringLiteral("8"), QStringLiteral("u8")});
        // The reply is held back again, so a sales tile that appeared now could only show figures
        // kept for some session.
        m_holdSummary = true;
        auto other = std::make_unique<QStackedWidget>();
        auto* fresh = new DashboardScreen;
        other->addWidget(fresh);
        other->show();
        // Gives kept figures time to paint, if there were any for this session. Without the pause
        // the next check would pass before anything had a chance to appear.
        QTest::qWait(300);
        QVERIFY(!tile(fresh, "Sales") || !tile(fresh, "Sales")->isVisible());
        // Lets the waiting handler finish, and the session is then reset so that the following
        // tests do not run under this one.
        m_holdSummary = false;
        SessionScope::setCurrent({});
    }

    void showsTheServersFigures() {
        // Loads the full summary and follows each of its edge cases to the text, colour or route
        // it must lead to.
        Shown s = show();
        DashboardScreen* screen = s.screen;
        QVERIFY(!screen->isLoading());
        QCOMPARE(screen->errorText(), QString());
        QCOMPARE(lastPeriodAsked(), QStringLiteral("today"));

        QCOMPARE(tile(screen, "Sales")->valueText(), QStringLiteral("₹1,25,000"));
        // The server sent this amount as the text "40000.50", which must be read as a number. The
        // expected text comes from the app's own formatter, so the check is about the value and
        // not about rounding style.
        QCOMPARE(tile(screen, "Purchases")->valueText(), CurrencyUtils::formatNoDecimal(40000.5));
        // Amounts that are not numbers, or missing, show as 0.
        QCOMPARE(tile(screen, "Expenses")->valueText(), CurrencyUtils::formatNoDecimal(0));
        QCOMPARE(tile(screen, "Cash in Hand")->valueText(), CurrencyUtils::formatNoDecimal(0));
        QCOMPARE(tile(screen, "Bank Balance")->valueText(), CurrencyUtils::formatNoDecimal(9876.4));
        // A loss is red.
        QCOMPARE(tile(screen, "Net Profit")->valueText(), CurrencyUtils::formatNoDecimal(-1500));
        // The colour is written as alpha, red, green, blue, so the leading FF means fully opaque.
        QCOMPARE(tile(screen, "Net Profit")->color(), QColor::fromRgba(0xFFEF4444));
        QCOMPARE(tile(screen, "Pending Orders")->valueText(), QStringLiteral("4"));
        QCOMPARE(tile(screen, "To Receive")->subtitleLabel()->text(), QStringLiteral("3 overdue!"));
        // For the period "today" only the start date is shown, although the reply carries both
        // dates. periodSwitchReloads covers the form with a range.
        QCOMPARE(screen->findChild<QLabel*>("periodDates")->text(), QStringLiteral("2026-12-07"));
        // The count comes from one row's reply, not from the whole list.
        QStringList overdueAsked;
        for (const auto& r : m_fake->requests())
            if (r.target.find("action=overdue") != std::string::npos)
                overdueAsked << QString::fromStdString(r.target);
        QCOMPARE(overdueAsked.size(), 1);
        QVERIFY(overdueAsked.first().contains(QStringLiteral("limit=1")));

        // Lists are capped at 3 low-stock rows and 5 invoices.
        const auto lowRows = screen->findChildren<QLabel*>("lowStockLevel");
        // Five rows were sent. The first text keeps its fraction, while the third shows 3 without
        // decimals.
        QCOMPARE(lowRows.size(), 3);
        QCOMPARE(lowRows[0]->text(), QStringLiteral("Stock: 2.5 Kg"));
        QCOMPARE(lowRows[2]->text(), QStringLiteral("Stock: 3 Kg"));

        const auto parties = screen->findChildren<QLabel*>("invoiceParty");
        QCOMPARE(parties.size(), 5);
        // The invoice at index 3 was sent with an empty party name, for which a general word is
        // shown.
        QCOMPARE(parties[3]->text(), QStringLiteral("Customer"));
        QCOMPARE(screen->findChildren<QLabel*>("invoiceSubtitle")[0]->text(),
                 QStringLiteral("INV-0 • 2026-12-13"));
        const auto badges = screen->findChildren<QLabel*>("statusBadge");
        QStringList texts;
        QList<QColor> colours;
        // The badge text is the status as it was sent, with UNPAID where it was missing. Paid is
        // green and partial is amber; unpaid is red, and so is "Overdue", which is neither of the
        // first two.
        for (QLabel* b : badges) {
            texts << b->text();
            colours << b->property("badgeColor").value<QColor>();
        }
        QCOMPARE(texts, (QStringList{"paid", "PARTIAL", "UNPAID", "UNPAID", "Overdue"}));
        QCOMPARE(colours, (QList<QColor>{QColor::fromRgba(0xFF22C55E), QColor::fromRgba(0xFFF59E0B),
                                         QColor::fromRgba(0xFFEF4444), QColor::fromRgba(0xFFEF4444),
                                         QColor::fromRgba(0xFFEF4444)}));

        auto* chart = screen->findChild<LineChart*>("revenueChart");
        QVERIFY(chart);
        QCOMPARE(chart->points().size(), 7);
        // An ordinary date is cut down to its day, so 2026-12-07 gives 07. The odd date 13-12
        // stays whole.
        QCOMPARE(chart->points()[0].label, QStringLiteral("07"));
        QCOMPARE(chart->points()[6].label, QStringLiteral("13-12"));
        // The axis ends a fifth above the highest total. That total is 1200 from day 12, as day 13
        // was replaced by 50, so the axis reaches 1440.
        QCOMPARE(chart->yMax(), 1200 * 1.2);
        QCOMPARE(chart->tooltipText(0), CurrencyUtils::formatNoDecimal(700));

        const auto bars = screen->findChildren<QWidget*>("topCustomerBar");
        QCOMPARE(bars.size(), 2);
        // A bar is measured against the largest customer and not against the sum: 200 / 800 is
        // 0.25, where a share of the sum would be 0.2.
        QCOMPARE(bars[1]->property("fraction").toDouble(), 0.25);

        // Where taps lead: with overdue invoices, "To Receive" opens the reminders.
        tile(screen, "To Receive")->tap();
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/payment-reminders"));
        s.nav->pop();
        // The third row is clicked. Its id is 100 + 2, and the route must receive that id as its
        // argument, not the row's index or its invoice number.
        QTest::mouseClick(screen->findChildren<QWidget*>("recentInvoice")[2], Qt::LeftButton);
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/invoices/detail"));
        QCOMPARE(s.nav->currentRoute().arguments.toLongLong(), 102);
        s.nav->pop();
        QTest::mouseClick(screen->findChild<QPushButton*>("action /customers/add"), Qt::LeftButton);
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/customers/add"));
        // A quick action opens an empty form, so its route must carry no argument at all.
        QVERIFY(!s.nav->currentRoute().arguments.isValid());
    }

    // A staff member sees the sales side only: no profit, cash, bank or
    // what parties owe, in the tiles or in the banner.
    void aStaffMemberSeesOnlyWhatTheRoleMayRead() {
        // Replaces the owner session from init. It has to happen before show(), because the screen
        // is built for the role in force.
        signIn(QStringLiteral("staff"));
        Shown s = show();
        for (const char* shown : {"Sales", "Purchases", "Expenses", "Pending Orders"})
            QVERIFY2(tile(s.screen, QString::fromLatin1(shown)), shown);
        for (const char* hidden :
             {"Net Profit", "Cash in Hand", "Bank Balance", "To Receive", "To Pay"})
            QVERIFY2(!tile(s.screen, QString::fromLatin1(hidden)), hidden);
        // The banner is checked apart from the tiles, since it repeats some of the same figures
        // and must hide them by the same rule.
        QVERIFY(s.screen->findChild<QWidget*>(QStringLiteral("bannerSales")));
        QVERIFY(!s.screen->findChild<QWidget*>(QStringLiteral("bannerProfit")));
        QVERIFY(!s.screen->findChild<QWidget*>(QStringLiteral("bannerCash")));
    }

    void emptySummaryShowsDefaults() {
        // An object without keys is a valid reply and differs from a missing `data`. Each amount
        // then falls back to 0 and no error is shown.
        m_summary = QJsonObject();
        m_overdue = QJsonArray();
        Shown s = show();
        DashboardScreen* screen = s.screen;
        for (const char* title : {"Sales", "Purchases", "Expenses", "Net Profit", "Cash in Hand",
                                  "Bank Balance", "To Receive", "To Pay"})
            QCOMPARE(tile(screen, title)->valueText(), CurrencyUtils::formatNoDecimal(0));
        // Zero profit is no loss.
        QCOMPARE(tile(screen, "Net Profit")->color(), QColor::fromRgba(0xFF22C55E));
        QCOMPARE(tile(screen, "Pending Orders")->valueText(), QStringLiteral("0"));
        // Panels whose list is missing are left out, whereas the invoice panel stays and says that
        // there are none.
        QVERIFY(!screen->findChild<QWidget*>("lowStockPanel"));
        QVERIFY(!screen->findChild<QWidget*>("revenuePanel"));
        QVERIFY(!screen->findChild<QWidget*>("topCustomersPanel"));
        QVERIFY(screen->findChild<QWidget*>("noInvoices"));
        QVERIFY(!screen->findChild<QLabel*>("periodDates"));

        // An empty overdue list gives a total of 0. The tile then shows its plain subtitle, and a
        // tap leads to the outstanding list in place of the reminders.
        QCOMPARE(tile(screen, "To Receive")->subtitleLabel()->text(),
                 QStringLiteral("from customers"));
        tile(screen, "To Receive")->tap();
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/outstanding"));
    }

    void emptyTrendStillShowsTheChart() {
        // Here the trend is present but empty, unlike in the previous test where the key was
        // missing. The panel must appear in this case, with no points drawn.
        QJsonObject summary;
        summary.insert("revenue_trend", QJsonArray());
        summary.insert("top_customers", QJsonArray{QJsonObject{{"name", "Small"}, {"total", 0.5}}});
        m_summary = summary;
        Shown s = show();
        auto* chart = s.screen->findChild<LineChart*>("revenueChart");
        QVERIFY(chart);
        QVERIFY(chart->points().isEmpty());
        // With no points the peak counts as 1, so the axis still has a height: 1 * 1.2.
        QCOMPARE(chart->yMax(), 1.2);
        // Totals at or below 1 fill their bar to the total itself (peak 1).
        QCOMPARE(s.screen->findChild<QWidget*>("topCustomerBar")->property("fraction").toDouble(),
                 0.5);
    }

    void periodSwitchReloads() {
        Shown s = show();
        QCOMPARE(summaryRequests(), 1);
        // Created after the first load has finished, so the signal it waits for belongs to the
        // reload.
        QSignalSpy loaded(s.screen, &DashboardScreen::loadFinished);
        QTest::mouseClick(s.screen->findChild<QPushButton*>("period_week"), Qt::LeftButton);
        // Loading must be on as soon as the click returns, before the event loop has run again.
        QVERIFY(s.screen->isLoading());
        QVERIFY(loaded.wait(5000));
        QCOMPARE(s.screen->period(), QStringLiteral("week"));
        QCOMPARE(lastPeriodAsked(), QStringLiteral("week"));
        QCOMPARE(summaryRequests(), 2);
        QCOMPARE(s.screen->findChild<QLabel*>("periodTitle")->text(),
                 QStringLiteral("Week Summary"));
        // A week shows both ends of the period, though the fake server sends the same dates
        // whichever period is asked for.
        QCOMPARE(s.screen->findChild<QLabel*>("periodDates")->text(),
                 QStringLiteral("2026-12-07 → 2026-12-13"));
        QCOMPARE(s.screen->findChild<QWidget*>("bannerSales")->findChild<QLabel*>()->text(),
                 QStringLiteral("Week Sales"));

        // The period already chosen sends nothing.
        QTest::mouseClick(s.screen->findChild<QPushButton*>("period_week"), Qt::LeftButton);
        QVERIFY(!s.screen->isLoading());
        // A request sent by mistake would need a moment to reach the server. The pause lets it be
        // recorded before the count is compared.
        QTest::qWait(100);
        QCOMPARE(summaryRequests(), 2);
    }

    // Three ways a load can fail: the server refuses and gives its own message, the summary has
    // the wrong type, or the overdue answer has the wrong type. The last two arrive with status
    // 200 and must give the general message.
    void failureShowsTheErrorView_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QJsonValue>("summary");
        QTest::addColumn<QJsonValue>("overdue");
        QTest::addColumn<QString>("message");
        QTest::newRow("server refuses")
            << 500 << QJsonValue(QJsonObject()) << QJsonValue(QJsonArray()) << "Database down";
        QTest::newRow("data is not an object")
            << 200 << QJsonValue(QJsonArray{1, 2}) << QJsonValue(QJsonArray())
            << "Received an unexpected response from the server.";
        QTest::newRow("overdue is not a list")
            << 200 << QJsonValue(QJsonObject()) << QJsonValue(QJsonObject{{"count", 3}})
            << "Received an unexpected response from the server.";
    }
    void failureShowsTheErrorView() {
        QFETCH(int, status);
        QFETCH(QJsonValue, summary);
        QFETCH(QJsonValue, overdue);
        QFETCH(QString, message);
        m_summaryStatus = status;
        m_summary = summary;
        m_overdue = overdue;
        // The second request may well succeed in these cases, but one bad answer is enough to put
        // the whole screen into its error state.
        Shown s = show();
        QCOMPARE(s.screen->errorText(), message);
        auto* view = s.screen->findChild<ErrorView*>();
        QVERIFY(view && view->isVisible());
        QCOMPARE(view->messageLabel()->text(), message);
        // The error view takes the place of the figures; no tile may remain beside it.
        QVERIFY(!s.screen->findChild<InfoCard*>());
        // The refresh button stays usable.
        QVERIFY(s.screen->findChild<QPushButton*>("refreshButton")->isEnabled());

        // Retry after the server recovers shows the figures.
        init();
        // The replies are healthy again from here on. The spy is new and is attached before the
        // click, so it sees only the retry.
        QSignalSpy loaded(s.screen, &DashboardScreen::loadFinished);
        QTest::mouseClick(view->retryButton(), Qt::LeftButton);
        QVERIFY(loaded.wait(5000));
        QCOMPARE(s.screen->errorText(), QString());
        QCOMPARE(tile(s.screen, "Sales")->valueText(), QStringLiteral("₹1,25,000"));
    }

    void hindiTexts() {
        // The language is set before the screen is built, so that its texts are created in Hindi.
        AppLocalizations::setActive(QStringLiteral("hi"));
        {
            Shown s = show();
            QStringList shown;
            for (QLabel* label : s.screen->findChildren<QLabel*>()) shown << label->text();
            // Restored before the checks, because a failing QVERIFY2 leaves the function at once
            // and would otherwise leave Hindi active for later tests. The label texts were already
            // copied.
            AppLocalizations::setActive(QStringLiteral("en"));
            // Tile titles and headings from the message set, other texts translated.
            for (const char* text : {"नकद में", "बैंक शेष", "प्राप्य", "त्वरित क्रियाएं", "हाल के चालान",
                                     "कम स्टॉक अलर्ट", "3 अतिदेय!", "आज सारांश"})
                QVERIFY2(shown.contains(QString::fromUtf8(text)), text);
        }
    }
};

QTEST_MAIN(DashboardScreenTest)

}  // namespace test_dashboard_screen

#include "test_dashboard_screen.moc"
