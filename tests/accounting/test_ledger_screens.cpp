// The accounting hub, the party ledger, the statement of account and the
// outstanding report offscreen, over a fake ledger that records what was
// asked: the hub asks nothing and its tiles replace it, pages follow the
// reply's total, quick periods come from the clock, a statement reads every
// page and prints the screen's figures, the statement of account's period
// and closing, and the outstanding tabs, search and tap through.

#include "core/platform/clock.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/ledger/ledger_screen.h"
#include "features/accounting/outstanding/outstanding_screen.h"
#include "features/accounting/soa/party_soa_screen.h"
#include "support/coro.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/message_bar.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace test_ledger_screens {

namespace {

// A party's ledger of `rows` entries of 10 each, served a page at a time.
struct FakeLedger {
    // Rows are made on request from their index, so a test only sets the number it needs.
    int rows = 3;
    // When false, a page reports just its own size as the total and clears hasTotal.
    bool withTotal = true;
    // Set apart from the rows, so a test can give a closing that the entries do not add up to and
    // see which of the two a screen uses.
    Money closing = Money(30);
    QSet<int> failing;  // pages that fail once
    // One request as the screen made it; an invalid date means no limit on that side.
    struct Ask {
        qint64 id;
        QString type;
        int page;
        int limit;
        QDate from;
        QDate to;
    };
    // In order of arrival, with failed requests included.
    QList<Ask> asked;
    QByteArray pdf;
    QString shared;
    QVariantMap printedSummary;
    QVariantList printedEntries;
    QList<std::optional<QDate>> picks;  // answers of the date pickers, in turn
    // Each tuple is the initial date, the first allowed and the last allowed; tests read the last
    // two as get<1> and get<2>.
    QList<std::tuple<QDate, QDate, QDate>> pickerRanges;

    // The callbacks keep a pointer to this object, so it must outlive the screen; tests declare
    // the fake first. With realPdf, `statement` is left as LedgerDeps sets it up, and only the
    // sharing of the bytes is caught here.
    LedgerDeps deps(bool realPdf = false) {
        LedgerDeps d;
        d.page = [this](qint64 id, QString type, int page, int limit, QDate from,
                        QDate to) -> QCoro::Task<LedgerPage> {
            // Recorded before the possible throw, so a retry shows up as the same page number
            // twice.
            asked.append({id, type, page, limit, from, to});
            // remove() is true only while the page is still in the set, so the next request for it
            // succeeds.
            if (failing.remove(page))
                throw std::runtime_error("the line dropped");
            LedgerPage p;
            // Page 3 of 120 rows at 50 a page runs from 100 to 119, giving 20 entries; a page past
            // the end comes back empty.
            for (int i = (page - 1) * limit; i < std::min(rows, page * limit); ++i) {
                LedgerEntry e;
                // The day wraps after 28, which keeps every date valid: index 27 gives the 28th
                // and index 28 the 1st again.
                e.date = QStringLiteral("2026-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
                e.description = QStringLiteral("Entry %1").arg(i + 1);
                e.isDebit = true;
                e.amount = e.debit = Money(10);
                // A running balance: 10 after the first entry, 4500 after the 450th.
                e.balance = Money(10 * (i + 1));
                p.entries << e;
            }
            p.page = page;
            p.hasTotal = withTotal;
            p.total = withTotal ? rows : int(p.entries.size());
            // The summary covers the whole ledger on every page, not just the rows served: 450
            // rows give 4500 as the second figure even on a page of 50.
            p.summary = LedgerSummary{Money(0), Money(10 * rows), Money(), closing};
            co_return p;
        };
        if (!realPdf)
            d.statement = [this](QVariantMap, QVariantList entries, QString, QString,
                                 QVariantMap summary) -> QCoro::Task<QByteArray> {
                printedEntries = entries;
                printedSummary = summary;
                co_return QByteArray("%PDF");
            };
        d.share = [this](QByteArray bytes, QString name) -> QCoro::Task<QString> {
            pdf = bytes;
            shared = name;
            co_return QString();
        };
        d.pickDate = [this](QDate initial, QDate first, QDate last,
                            QWidget*) -> QCoro::Task<std::optional<QDate>> {
            // Noted before the answer is known, so the range of a cancelled picker can be checked
            // as well.
            pickerRanges.append({initial, first, last});
            // With no answer left the picker counts as cancelled.
            co_return picks.isEmpty() ? std::nullopt : picks.takeFirst();
        };
        d.business = [] {
            return QVariantMap{{"name", "Dev Traders"}};
        };
        return d;
    }
};

// The id is a QVariant so that a test can pass text in place of a number.
QVariant party(const QString& name, const QString& type = QStringLiteral("customer"),
               QVariant id = 7) {
    return QVariantMap{{"party_id", id}, {"party_name", name}, {"type", type}};
}

// True once every load started has finished and the screen is no longer loading. It also passes
// for a screen that never asks anything, which the hub and bad id tests depend on.
template <typename Screen>
bool settled(Screen* s) {
    return test::waitUntil({s}, [s] { return s->loads() == s->settledLoads() && !s->isLoading(); });
}

// Noon is an hour away, so only the date matters to the tests that use this.
void setToday(QDate today) {
    Clock::setForTesting([today] { return QDateTime(today, QTime(11, 0)); });
}

}  // namespace

class LedgerScreensTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after each test, failed ones included, so a fixed day never reaches the next test.
    void cleanup() { Clock::setForTesting({}); }

    void hubAsksNothingAndItsTilesReplaceIt() {
        FakeLedger fake;
        QStackedWidget stack;
        QStringList opened;
        RouteTable routes;
        // The route's arguments go straight to the screen; pushed without any, as below, it
        // becomes the hub.
        routes.insert("/ledger", [&](const RouteSettings& s) -> QWidget* {
            return new LedgerScreen(s.arguments, fake.deps());
        });
        // Blank pages stand in for every other route used here, since a tile's target must be in
        // the table for the navigator to open it.
        for (const char* name :
             {"/chart-of-accounts", "/journal-entries", "/trial-balance", "/balance-sheet",
              "/cash-flow", "/reports", "/gst-reports", "/customers", "/vendors", "/dashboard"})
            routes.insert(QString::fromLatin1(name),
                          [](const RouteSettings&) -> QWidget* { return new QWidget; });
        Navigator nav(&stack, routes);
        // Gives the stack a page beneath the hub; without it the depth and the pop below would
        // show nothing about replacing.
        nav.push("/dashboard");
        nav.push("/ledger");
        auto* hub = qobject_cast<LedgerScreen*>(nav.currentPage());
        QVERIFY(hub && hub->isHub());
        QVERIFY(settled(hub));
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(hub->findChild<QLabel*>() != nullptr);
        QCOMPARE(hub->hubTiles().size(), 7);
        QStringList targets;
        for (ClickableCard* tile : hub->hubTiles()) targets << tile->property("route").toString();
        QCOMPARE(targets,
                 QStringList({"/chart-of-accounts", "/journal-entries", "/trial-balance",
                              "/balance-sheet", "/cash-flow", "/reports", "/gst-reports"}));
        // The title of a screen without a party.
        QVERIFY(!hub->findChildren<QLabel*>(QString(), Qt::FindChildrenRecursively).isEmpty());
        // Looks for the title among all labels, because the test has no direct access to the title
        // widget.
        bool titled = false;
        for (QLabel* l : hub->findChildren<QLabel*>())
            titled = titled || l->text() == QLatin1String("Accounting");
        QVERIFY(titled);

        // Index 2 is the third tile of the list just compared, trial balance.
        QTest::mouseClick(hub->hubTiles().at(2), Qt::LeftButton);
        QCOMPARE(nav.currentRoute().name, QStringLiteral("/trial-balance"));
        QCOMPARE(nav.depth(), 2);  // replaced: back goes to the page beneath
        nav.pop();
        QCOMPARE(nav.currentRoute().name, QStringLiteral("/dashboard"));
    }

    // A reply without a total asks no second page; a failed further page is
    // asked again with the same number.
    void pagesFollowTheTotal() {
        FakeLedger fake;
        fake.rows = 120;
        // Page one then reports a total of 50, equal to what is held, so loadMore() has nothing to
        // ask although the fake has 70 more rows.
        fake.withTotal = false;
        LedgerScreen screen(party("Dev Stores"), fake.deps());
        QVERIFY(settled(&screen));
        QCOMPARE(screen.entries().size(), 50);
        test::run(screen.loadMore());
        QCOMPARE(fake.asked.size(), 1);
        QCOMPARE(fake.asked[0].type, QStringLiteral("customer"));
        QCOMPARE(fake.asked[0].limit, 50);

        FakeLedger paged;
        paged.rows = 120;
        // Page 2 fails the first time only, so the second loadMore() gets it.
        paged.failing = {2};
        LedgerScreen more(party("Dev Stores", "vendor"), paged.deps());
        QVERIFY(settled(&more));
        test::run(more.loadMore());
        // The failure leaves the 50 entries already held untouched.
        QCOMPARE(more.entries().size(), 50);
        // Only the start is compared, since the text of the error follows it.
        QVERIFY(MessageBar::currentText(&more).startsWith(
            QStringLiteral("Failed to load more ledger entries: ")));
        test::run(more.loadMore());
        test::run(more.loadMore());
        QList<int> pages;
        for (const auto& a : paged.asked) pages << a.page;
        // Page 1 on opening, page 2 failing, page 2 again, then page 3: 50 + 50 + 20 = 120
        // entries. Moving on after the failure would have asked 3 in place of the second 2 and
        // left a gap.
        QCOMPARE(pages, QList<int>({1, 2, 2, 3}));
        QCOMPARE(more.entries().size(), 120);
        QCOMPARE(more.model()->rowCount(), 120);
        QCOMPARE(paged.asked[0].type, QStringLiteral("vendor"));
    }

    void quickPeriodsAndPickers() {
        // A day in January makes last month cross the year's end, so the expected range is in
        // December 2025.
        setToday(QDate(2026, 1, 20));
        FakeLedger fake;
        LedgerScreen screen(party("Dev Stores"), fake.deps());
        QVERIFY(settled(&screen));
        QVERIFY(screen.chip("all")->isChecked());
        QVERIFY(!screen.clearButton()->isVisibleTo(&screen));
        // "All" sends no dates rather than a very wide range.
        QVERIFY(!fake.asked[0].from.isValid());

        screen.chip("last_month")->click();
        QVERIFY(settled(&screen));
        QCOMPARE(fake.asked.last().from, QDate(2025, 12, 1));
        QCOMPARE(fake.asked.last().to, QDate(2025, 12, 31));
        QVERIFY(screen.chip("last_month")->isChecked());
        QVERIFY(!screen.chip("all")->isChecked());
        QCOMPARE(screen.fromButton()->text(), QStringLiteral("From: 01/12/2025"));
        QVERIFY(screen.clearButton()->isVisibleTo(&screen));

        // The same From date again asks nothing; another one reloads.
        const int before = int(fake.asked.size());
        fake.picks = {QDate(2025, 12, 1)};
        test::run(screen.pickFromDate());
        QCOMPARE(fake.asked.size(), before);
        // The From picker stops at the To date in force, so the period cannot be turned round.
        QCOMPARE(std::get<2>(fake.pickerRanges.last()), QDate(2025, 12, 31));  // up to To
        fake.picks = {QDate(2025, 11, 15)};
        test::run(screen.pickFromDate());
        QVERIFY(settled(&screen));
        QCOMPARE(fake.asked.size(), before + 1);
        QCOMPARE(fake.asked.last().from, QDate(2025, 11, 15));
        // A From picked by hand no longer matches the quick period, so its chip is released.
        QVERIFY(!screen.chip("last_month")->isChecked());

        screen.clearButton()->click();
        QVERIFY(settled(&screen));
        // Both ends are cleared, not only the one last picked.
        QVERIFY(!fake.asked.last().from.isValid() && !fake.asked.last().to.isValid());

        // The clock moves while the screen stays open, so the chip must work out its dates when
        // clicked. November falls in October to December, and the quarter runs to its last day,
        // past today.
        setToday(QDate(2026, 11, 15));
        screen.chip("this_quarter")->click();
        QVERIFY(settled(&screen));
        QCOMPARE(fake.asked.last().from, QDate(2026, 10, 1));
        QCOMPARE(fake.asked.last().to, QDate(2026, 12, 31));
    }

    // The statement reads every page of 200 and prints the summary held; the
    // file is named after the party.
    void statementReadsEveryPage() {
        FakeLedger fake;
        fake.rows = 450;
        // The entries add up to 4500.00, so a printed 4,444.44 can only be the closing from the
        // reply and not a sum made while printing.
        fake.closing = Money::fromString(u"4444.44");
        QTemporaryDir dir;
        LedgerScreen screen(party("Dev Stores"), fake.deps(true));
        QVERIFY(settled(&screen));
        QVERIFY(screen.statementButton()->isVisibleTo(&screen));
        // Drops the request made on opening, which would fail the limit check in the loop below.
        fake.asked.clear();
        test::run(screen.generateStatement());
        QList<int> pages;
        for (const auto& a : fake.asked) {
            pages << a.page;
            QCOMPARE(a.limit, 200);
        }
        // 450 rows at 200 a page come as 200, 200 and 50.
        QCOMPARE(pages, QList<int>({1, 2, 3}));
        // The space in the party's name becomes an underscore.
        QCOMPARE(fake.shared, QStringLiteral("Statement_Dev_Stores"));
        QVERIFY(!screen.isGenerating());

        const QString file = dir.filePath("statement.pdf");
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fake.pdf);
        // Closed first so that all bytes are written out before another program reads the file.
        out.close();
        QProcess text;
        // Needs pdftotext on the machine's path. -layout keeps the columns in place and the final
        // "-" sends the text to standard output.
        text.start("pdftotext", {"-layout", file, "-"});
        // Also false when the program could not be started, so a machine without it fails here.
        QVERIFY(text.waitForFinished(60000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const QString& figure :
             {QStringLiteral("4,500.00"), QStringLiteral("4,444.44"),
              QStringLiteral("Opening Balance"), QStringLiteral("Total Credit")})
            QVERIFY2(printed.contains(figure), qPrintable(figure));
        // The last entry of the third page, proof that the rows beyond the first pages were
        // printed too.
        QVERIFY(printed.contains(QStringLiteral("Entry 450")));

        // A party without a name offers no statement.
        LedgerScreen nameless(QVariantMap{{"id", "7"}}, fake.deps());
        QVERIFY(settled(&nameless));
        // This party came with its id under "id" and as text. That is enough to open a ledger and
        // not the hub, while the missing name alone hides the statement.
        QVERIFY(!nameless.statementButton()->isVisibleTo(&nameless));
        QVERIFY(!nameless.isHub());
    }

    // An id that is not a whole number never reaches a request.
    void badPartyIdAsksNothing() {
        FakeLedger fake;
        // Starts with a valid number, so reading just the leading digits would wrongly open party
        // 7.
        LedgerScreen screen(party("Dev", "customer", "7&type=vendor"), fake.deps());
        QVERIFY(settled(&screen));
        // Settling is not enough: the screen must end as failed and show an error view, not an
        // empty ledger.
        QCOMPARE(screen.state(), ReportScreen::State::Failed);
        QVERIFY(fake.asked.isEmpty());
        QVERIFY(screen.errorHolder()->findChild<ErrorView*>());
    }

    // The period runs from the latest 1 April up to today. In February that lies in the year
    // before; on 1 April itself both ends are the same day.
    void statementOfAccountPeriod_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("period");
        QTest::newRow("15 February") << QDate(2026, 2, 15) << "01/04/2025  –  15/02/2026";
        QTest::newRow("1 April") << QDate(2026, 4, 1) << "01/04/2026  –  01/04/2026";
    }
    void statementOfAccountPeriod() {
        QFETCH(QDate, today);
        QFETCH(QString, period);
        setToday(today);
        FakeLedger fake;
        PartySoaScreen screen(party("Dev Stores"), fake.deps());
        QVERIFY(settled(&screen));
        // Compares only the start, leaving room for more text on the button after the dates.
        QVERIFY(screen.periodButton()->text().startsWith(period));
        QCOMPARE(fake.asked[0].limit, 500);
        // An ISO date has 10 characters and an invalid QDate gives none, so this checks that a
        // From was sent.
        QCOMPARE(fake.asked[0].from.toString(Qt::ISODate).size(), 10);
        QCOMPARE(fake.asked[0].to, today);
    }

    // The closing is text for Money::fromString and keeps its sign. The vendor's -1500 is shown as
    // 1500, with the words and the red tone carrying the meaning; 0 takes the ordinary wording and
    // green. 620 rows are more than one page of 500, so the last case needs a second page.
    void statementOfAccountClosing_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("closing");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("meaning");
        QTest::addColumn<bool>("red");
        QTest::addColumn<QString>("count");
        QTest::newRow("vendor overpaid") << "vendor"
                                         << "-1500" << 1 << CurrencyUtils::format(1500)
                                         << "Advance / Overpaid" << true << "1 transaction";
        QTest::newRow("customer at 0")
            << "customer"
            << "0" << 2 << CurrencyUtils::format(0) << "Receivable" << false << "2 transactions";
        QTest::newRow("620 rows, all shown") << "customer"
                                             << "6200" << 620 << CurrencyUtils::format(6200)
                                             << "Receivable" << false << "620 transactions";
    }
    void statementOfAccountClosing() {
        QFETCH(QString, type);
        QFETCH(QString, closing);
        QFETCH(int, rows);
        QFETCH(QString, amount);
        QFETCH(QString, meaning);
        QFETCH(bool, red);
        QFETCH(QString, count);
        FakeLedger fake;
        fake.rows = rows;
        fake.closing = Money::fromString(closing);
        PartySoaScreen screen(party("Dev Stores", type), fake.deps());
        QVERIFY(settled(&screen));
        // All rows are there after settling, with no loadMore() call: this screen fetches further
        // pages itself.
        QCOMPARE(screen.rows().size(), rows);
        QCOMPARE(screen.model()->rowCount(), rows);
        QCOMPARE(screen.closingAmountLabel()->text(), amount);
        QCOMPARE(screen.closingMeaningLabel()->text(), meaning);
        // The tone is read from the label's palette, so colouring it some other way would fail
        // here though it looked the same.
        QCOMPARE(screen.closingAmountLabel()->palette().color(QPalette::WindowText),
                 AppTheme::tone(red ? AppTheme::Tone::Danger : AppTheme::Tone::Success));
        QCOMPARE(screen.countLabel()->text(), count);
        // The last tile and the closing label must show the same figure.
        QCOMPARE(screen.tiles().last()->value(), amount);
        // The Dr column of a debit, the Cr column's dash.
        QCOMPARE(screen.model()->text(0, 3), CurrencyUtils::format(10));
        QCOMPARE(screen.model()->text(0, 4), QStringLiteral("–"));

        QVERIFY(screen.exportPdfButton()->isVisibleTo(&screen));
        test::run(screen.exportPdf());
        QCOMPARE(fake.shared, QStringLiteral("SOA_Dev_Stores"));
        QCOMPARE(fake.printedEntries.size(), rows);
        // The printed summary keeps the sign that the screen drops: -1500 for the overpaid vendor.
        QCOMPARE(fake.printedSummary.value("closing").toDouble(), fake.closing.toDouble());
    }

    void statementOfAccountWithoutPartyOrRows() {
        FakeLedger fake;
        // Unlike the ledger, which turns into the hub without a party, this screen reports an
        // error and sends no request.
        PartySoaScreen missing(QVariant(), fake.deps());
        QVERIFY(settled(&missing));
        QCOMPARE(missing.errorText(), QStringLiteral("Party details missing."));
        QVERIFY(fake.asked.isEmpty());

        fake.rows = 0;
        PartySoaScreen empty(party("Dev Stores"), fake.deps());
        QVERIFY(settled(&empty));
        // With no rows there is nothing to print or to total, so both the button and the footer
        // are hidden.
        QVERIFY(!empty.exportPdfButton()->isVisibleTo(&empty));
        QVERIFY(!empty.footer()->isVisibleTo(&empty));
    }

    // The second picker cancelled keeps the period and asks nothing; both
    // picked reload; the pickers run to no fixed year.
    void statementOfAccountRange() {
        setToday(QDate(2026, 2, 15));
        FakeLedger fake;
        PartySoaScreen screen(party("Dev Stores"), fake.deps());
        QVERIFY(settled(&screen));
        // The first answer goes to From and the missing second one cancels To.
        fake.picks = {QDate(2025, 6, 1), std::nullopt};
        test::run(screen.pickRange());
        // The one request is the one made on opening.
        QCOMPARE(fake.asked.size(), 1);
        // The From already picked is thrown away with the cancelled To; the period changes as a
        // pair or not at all.
        QCOMPARE(screen.fromDate(), QDate(2025, 4, 1));
        QCOMPARE(std::get<1>(fake.pickerRanges[0]), QDate(2020, 1, 1));
        QCOMPARE(std::get<2>(fake.pickerRanges[0]), QDate(2031, 1, 1));
        // The second picker starts at the From just chosen, so To cannot come before it.
        QCOMPARE(std::get<1>(fake.pickerRanges[1]), QDate(2025, 6, 1));

        fake.picks = {QDate(2025, 6, 1), QDate(2025, 6, 30)};
        test::run(screen.pickRange());
        QVERIFY(settled(&screen));
        QCOMPARE(fake.asked.last().from, QDate(2025, 6, 1));
        QCOMPARE(fake.asked.last().to, QDate(2025, 6, 30));
    }

    void outstandingTabsSearchAndTap() {
        struct Ask {
            QString type;
            int page;
            QString query;
        };
        QList<Ask> asked;
        // Turned on later in the test, so that the first pages still carry their totals.
        bool dropTotal = false;
        LedgerDeps deps;
        // Captures by reference, so `asked` and `dropTotal` are declared ahead of the stack that
        // holds the screen.
        deps.outstanding = [&](QString type, int page,
                               QString query) -> QCoro::Task<OutstandingPage> {
            asked.append({type, page, query});
            OutstandingPage p;
            // Customers fill three pages of 50 and vendors one, which gives the two sides
            // different totals. The query is recorded but does not narrow the rows.
            const int count = type == QLatin1String("customer") ? 120 : 3;
            for (int i = (page - 1) * 50; i < std::min(count, page * 50); ++i) {
                OutstandingParty party;
                // The id is 100 more than the row, so passing a row number where an id belongs
                // would be noticed.
                party.id = 100 + i;
                party.idText = QString::number(party.id);
                party.name = QStringLiteral("%1 %2").arg(type).arg(i);
                party.outstanding = Money(10);
                p.rows << party;
            }
            p.page = page;
            p.total = count;
            if (!(dropTotal && page > 1))
                p.summaryTotal = Money(10 * count);
            co_return p;
        };
        QStackedWidget stack;
        RouteTable routes;
        QVariant opened;
        routes.insert("/outstanding", [&](const RouteSettings&) -> QWidget* {
            return new OutstandingScreen(deps);
        });
        routes.insert("/ledger", [&](const RouteSettings& s) -> QWidget* {
            opened = s.arguments;
            return new QWidget;
        });
        Navigator nav(&stack, routes);
        nav.push("/outstanding");
        auto* screen = qobject_cast<OutstandingScreen*>(nav.currentPage());
        QVERIFY(settled(screen));
        // The count is the reply's total of 120, not the 50 rows loaded so far.
        QCOMPARE(screen->tabs()->tabText(0), QStringLiteral("Receivable (120)"));
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("Payable (3)"));
        QCOMPARE(screen->receivables().rows.size(), 50);
        // 120 parties at 10 each; the 50 rows held would give only 500.
        QCOMPARE(screen->tiles().first()->value(), CurrencyUtils::format(1200));

        // A further page without the side's total keeps the one shown.
        dropTotal = true;
        // Side 0 is Receivable. Its second page brings no summary total, and neither clearing the
        // amount nor adding up the 100 rows would give 1200.
        test::run(screen->loadMoreOf(0));
        QCOMPARE(screen->receivables().rows.size(), 100);
        QCOMPARE(screen->receivables().amount, Money(1200));

        // Blanks around a name: one pair of requests once typing pauses.
        asked.clear();
        QTest::keyClicks(screen->partySearch(), QStringLiteral("  Dev "));
        // Typing alone sends nothing; the request waits for the pause.
        QVERIFY(asked.isEmpty());
        QVERIFY(test::waitUntil([&] { return asked.size() == 2; }));
        // Waits out one more full delay, to catch a late request from an earlier keystroke.
        QTest::qWait(ListCore::kSearchDelayMs + 100);
        QCOMPARE(asked.size(), 2);
        // The blanks are cut off at both ends before the name is sent. One pause asks both sides,
        // customers first.
        QCOMPARE(asked[0].query, QStringLiteral("Dev"));
        QCOMPARE(asked[1].type, QStringLiteral("vendor"));
        QVERIFY(settled(screen));
        QCOMPARE(screen->receivables().rows.size(), 50);  // back to the first page

        // Side 1 is Payable and row 2 its third party, so the ledger should get id 102 and "vendor
        // 2".
        screen->openParty(1, 2);
        QCOMPARE(nav.currentRoute().name, QStringLiteral("/ledger"));
        const QVariantMap args = opened.toMap();
        QCOMPARE(args.value("id").toLongLong(), 102);
        QCOMPARE(args.value("type").toString(), QStringLiteral("vendor"));
        QCOMPARE(args.value("party_name").toString(), QStringLiteral("vendor 2"));
    }
};

QTEST_MAIN(LedgerScreensTest)
}  // namespace test_ledger_screens

#include "test_ledger_screens.moc"
