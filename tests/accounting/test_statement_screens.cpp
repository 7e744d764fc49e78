// The four financial statement screens as a person sees them, against a
// stand-in server whose replies each test chooses: the matched banner, the
// sections and their "No entries yet", the profit and loss period, result
// and colours, the pickers, the cash flow as sent, and what each export
// writes before and after a load.

#include "core/platform/clock.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/statements/balance_sheet_screen.h"
#include "features/accounting/statements/cash_flow_screen.h"
#include "features/accounting/statements/profit_loss_screen.h"
#include "features/accounting/statements/trial_balance_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/error_view.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>
#include <mutex>

namespace test_statement_screens {

namespace {

const QColor kGreen = QColor::fromRgba(0xFF22C55E);
const QColor kRed = QColor::fromRgba(0xFFEF4444);
// The blue marks the net change in cash whatever its sign, unlike the green and red used for
// results.
const QColor kBlue = QColor::fromRgba(0xFF1A6EFF);

// Depends on the currency set in initTestCase(), as the screens' own amounts do.
QString money(double v) {
    return CurrencyUtils::format(v);
}

// Collects the texts of the labels with this object name, leaving out rows that are hidden within
// root. A null name matches every label, which the depreciation check uses.
QStringList texts(QWidget* root, const QString& name) {
    QStringList out;
    for (QLabel* l : root->findChildren<QLabel*>(name))
        if (l->isVisibleTo(root))
            out << l->text();
    return out;
}

}  // namespace

// The server here always answers with status 200, so a failed load can only come from content the
// screen cannot read.
class StatementScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::mutex m_mutex;
    // An action without an entry gets {"success":true}, which serves as the reply with no figures.
    QHash<QString, QByteArray> m_replies;

    void answer(const QString& action, const QByteArray& body) {
        std::lock_guard lock(m_mutex);
        m_replies.insert(action, body);
    }

    // Declared in this order so that the navigator, which holds a raw pointer to the stack, is
    // destroyed before it.
    struct Shown {
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
    };
    // The route table is empty because no test here opens another page. The result of the wait is
    // dropped, so each test checks isLoading() itself before looking at the figures.
    template <typename Screen>
    Shown show(Screen*& screen) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        s.nav = std::make_unique<Navigator>(s.stack.get(), RouteTable{});
        screen = new Screen;
        s.nav->setRootPage(screen, {QStringLiteral("/root"), {}});
        s.stack->resize(1366, 768);
        s.stack->show();
        // A loaded machine may take its time over the first reply.
        test::waitUntil(
            {screen}, [screen] { return !screen->isLoading(); }, 30000);
        return s;
    }

    QStringList targets(const QString& action) const {
        QStringList out;
        for (const auto& r : m_fake->requests())
            if (r.targetText().contains(QStringLiteral("action=") + action))
                out << r.targetText();
        return out;
    }

    // Rebuilds the rows as an export would write them: only columns marked as exported, each cell
    // passed through exportValue(). Columns meant for the screen alone do not appear.
    static QList<QVariantList> exported(const TableModel& model) {
        QList<QVariantList> rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            QVariantList row;
            for (int c = 0; c < model.columnCount(); ++c)
                if (model.columns()[c].exported)
                    row << TableModel::exportValue(model.cell(r, c));
            rows << row;
        }
        return rows;
    }

    // The open date picker of the window, waited for.
    DatePickerDialog* picker(const char* name) {
        DatePickerDialog* found = nullptr;
        // The dialog opens some time after the call that asks for it, hence the wait. The
        // visibility check passes over an earlier picker that was closed but may not be deleted
        // yet. Null is returned if none appears in time.
        test::waitUntil([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<DatePickerDialog*>(w);
                    d && d->isVisible() && d->objectName() == QLatin1String(name))
                    found = d;
            return found != nullptr;
        });
        return found;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString action = QString::fromStdString(req.get_param_value("action"));
            QByteArray body = QByteArrayLiteral("{\"success\":true}");
            {
                // The body is copied out under the lock, so answer() can replace the entry while
                // this reply is being sent.
                std::lock_guard lock(m_mutex);
                body = m_replies.value(action, body);
            }
            res.status = 200;
            res.set_content(body.toStdString(), "application/json");
        });
        m_env->connectClient(m_fake->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }
    void init() {
        // All expected dates follow from this one: the period up to 15 March 2026 and the last
        // selectable day a year later.
        Clock::setForTesting([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
        std::lock_guard lock(m_mutex);
        m_replies.clear();
        m_fake->clearRequests();
    }
    void cleanupTestCase() { Clock::setForTesting({}); }

    void trialBalance() {
        // Before the first reply, the export holds the total row alone.
        {
            // Built without a window and deleted straight away, possibly with its request still
            // out, so the screen has to bear being destroyed during a load.
            auto* early = new TrialBalanceScreen;
            QCOMPARE(exported(*early->model()), (QList<QVariantList>{{"Total", "", "", 0.0, 0.0}}));
            delete early;
        }
        // The totals differ, 10 against 12, yet "balanced" is true and the banner says matched:
        // the screen follows the server's flag and does not compare the totals itself.
        answer("trial_balance", R"({"accounts": [{"name": "Cash", "debit": 0, "credit": -3}],
            "total_debit": 10, "total_credit": 12, "balanced": true})");
        TrialBalanceScreen* screen = nullptr;
        Shown s = show(screen);
        QVERIFY(!screen->isLoading());
        // The early screen asked too; every request is the same one.
        for (const QString& t : targets("trial_balance"))
            QCOMPARE(t, QStringLiteral("/erp/api/accounting.php?action=trial_balance"));
        QVERIFY(screen->banner()->text().endsWith(QStringLiteral("Trial balance is matched")));
        QCOMPARE(AppTheme::textColour(screen->banner()), kGreen);
        QCOMPARE(screen->tiles()[0]->value(), money(10));
        QCOMPARE(screen->tiles()[1]->value(), money(12));
        // One account and the total row.
        QCOMPARE(screen->model()->rowCount(), 2);

        // The reverse case: the totals agree, but "balanced" is the number 1 and not the boolean
        // true, so the banner says not matched.
        answer("trial_balance", R"({"balanced": 1, "total_debit": 5, "total_credit": 5})");
        screen->reload();
        // The count of ended loads includes the first one made by show(), so the first reload is
        // number 2 and the next is number 3.
        test::waitUntil({screen}, [screen] { return screen->settledLoads() == 2; });
        QVERIFY(screen->banner()->text().endsWith(QStringLiteral("Trial balance is not matched")));
        QCOMPARE(AppTheme::textColour(screen->banner()), AppTheme::tone(AppTheme::Tone::Warning));
        // No accounts: the total row only.
        QCOMPARE(screen->model()->rowCount(), 1);

        // An unreadable list ends in the error view and keeps the figures.
        answer("trial_balance", R"({"accounts": "oops"})");
        screen->reload();
        test::waitUntil({screen}, [screen] { return screen->settledLoads() == 3; });
        QCOMPARE(screen->state(), ReportScreen::State::Failed);
        QVERIFY(screen->errorHolder()->findChild<ErrorView*>());
    }

    void balanceSheet() {
        // A reply with none of the keys: three empty sections, zero totals.
        BalanceSheetScreen* screen = nullptr;
        Shown s = show(screen);
        QVERIFY(!screen->isLoading());
        QCOMPARE(targets("balance_sheet"),
                 QStringList{QStringLiteral("/erp/api/accounting.php?action=balance_sheet")});
        QCOMPARE(texts(screen->sections(), "noEntries").size(), 3);
        // All three totals are still listed for empty sections, so the labels never go missing for
        // lack of accounts.
        QCOMPARE(texts(screen->sections(), "sectionTotal"),
                 (QStringList{money(0), money(0), money(0)}));
        QCOMPARE(texts(screen->sections(), "assetsSummary"), QStringList{money(0)});
        QCOMPARE(texts(screen->sections(), "liabilitiesEquitySummary"), QStringList{money(0)});

        // Each account carries a misleading amount on its other side. Assets must show the debit,
        // 15000 and not 777, and liabilities the credit, 1180 and not 555.
        answer("balance_sheet", R"({
            "assets": [{"name": "Cash", "parent_group": "Current Assets", "debit": "15000.00",
                        "credit": 777}],
            "liabilities": [{"name": "Creditors", "debit": 555, "credit": 1180}],
            "asset_total": "15000.00", "liability_total": 1180, "equity_total": 20})");
        screen->reload();
        test::waitUntil({screen}, [screen] { return screen->settledLoads() == 2; });
        QCOMPARE(texts(screen->sections(), "accountAmount"),
                 (QStringList{money(15000), money(1180)}));
        // Only equity has no accounts left. Its total of 20 still counts: liabilities and equity
        // come to 1180 + 20 = 1200.
        QCOMPARE(texts(screen->sections(), "noEntries").size(), 1);
        QCOMPARE(texts(screen->sections(), "liabilitiesEquitySummary"), QStringList{money(1200)});
        // The amount was sent as the text "15000.00" and is exported as a number.
        QCOMPARE(exported(*screen->model()).first(),
                 (QVariantList{"Assets", "Cash", "Current Assets", 15000.0}));
    }

    void cashFlow() {
        // The figures are inconsistent on purpose: 236 - 50 is 186, but the net sent is 999 and
        // must be shown as it came. The other two activities are left out of the reply and read as
        // zero.
        answer("cash_flow", R"({"operating": {"cash_in": 236, "cash_out": 50, "net": 999},
                                "net_change": -75.5})");
        CashFlowScreen* screen = nullptr;
        Shown s = show(screen);
        QVERIFY(!screen->isLoading());
        QCOMPARE(texts(screen->cards(), "activityNet"),
                 (QStringList{money(999), money(0), money(0)}));
        QLabel* change = screen->cards()->findChild<QLabel*>(QStringLiteral("netChange"));
        QCOMPARE(change->text(), money(-75.5));
        // Checked apart from money(), which would hide a lost sign by losing it on both sides.
        QVERIFY(change->text().contains(QLatin1Char('-')));
        QCOMPARE(AppTheme::textColour(change), kBlue);
        QCOMPARE(screen->model()->rowCount(), 4);
    }

    void profitLossPeriodAndResult() {
        // Here too the server's result stands: -800 less 50 would be -850, but the screen has to
        // show the -1500 it was sent.
        answer("profit_loss", R"({"data": {"sales": 200, "purchase": 1000, "gross_profit": -800,
            "expenses": 50, "expense_categories": [], "depreciation": 0, "net_profit": -1500}})");
        ProfitLossScreen* screen = nullptr;
        Shown s = show(screen);
        QVERIFY(!screen->isLoading());
        // Before anything is picked, the period runs from 1 January of the clock's year to the
        // clock's day.
        QCOMPARE(targets("profit_loss"),
                 QStringList{QStringLiteral(
                     "/erp/api/accounting.php?action=profit_loss&from=2026-01-01&to=2026-03-15")});
        // The label writes day, month and year without leading zeros, while the request uses ISO
        // dates.
        QCOMPARE(screen->periodLabel()->text(), QStringLiteral("1/1/2026  –  15/3/2026"));
        QWidget* body = screen->statement();
        QCOMPARE(texts(body, "resultWord"), QStringList{QStringLiteral("Net Loss")});
        // The word "Net Loss" already tells the direction, so the amount beside it drops the sign;
        // the net row further on keeps it.
        QCOMPARE(texts(body, "resultAmount"), QStringList{money(1500)});
        QLabel* net = body->findChild<QLabel*>(QStringLiteral("netAmount"));
        QCOMPARE(net->text(), money(-1500));
        QCOMPARE(AppTheme::textColour(net), kRed);
        QCOMPARE(AppTheme::textColour(body->findChild<QLabel*>(QStringLiteral("resultAmount"))),
                 kRed);
        // A depreciation of 0 shows no line of its own.
        QVERIFY(!texts(body, QString()).contains(QStringLiteral("Depreciation on fixed assets")));

        // Cancelling the start picker, then the end picker, changes nothing.
        screen->pickRange();
        DatePickerDialog* start = picker("startPicker");
        QVERIFY(start);
        QCOMPARE(start->calendar()->maximumDate(), QDate(2027, 3, 15));
        start->reject();
        // There is no change to wait for when nothing should happen, so a short pause gives the
        // cancelled picker's follow-up time to run.
        QTest::qWait(50);
        QCOMPARE(screen->from(), QDate(2026, 1, 1));
        screen->pickRange();
        start = picker("startPicker");
        // Accepting a start date is what opens the end picker, and that picker will not go back
        // before the date just chosen.
        start->calendar()->setSelectedDate(QDate(2025, 4, 1));
        start->findChild<QPushButton*>(QStringLiteral("dateOk"))->click();
        DatePickerDialog* end = picker("endPicker");
        QVERIFY(end);
        QCOMPARE(end->calendar()->minimumDate(), QDate(2025, 4, 1));
        end->reject();
        QTest::qWait(50);
        // The start date accepted a moment ago is dropped as well: the period changes only once
        // both dates are confirmed.
        QCOMPARE(screen->from(), QDate(2026, 1, 1));
        QCOMPARE(screen->to(), QDate(2026, 3, 15));
        // Neither cancelled attempt asked the server again.
        QCOMPARE(targets("profit_loss").size(), 1);
    }
};

QTEST_MAIN(StatementScreensTest)
}  // namespace test_statement_screens

#include "test_statement_screens.moc"
