// The sales invoice list over a stand-in invoice source: pages asked as the
// user scrolls and never past the total, the tabs, search and date range on
// the loaded rows, the empty and failure states.

#include "core/models/invoice_list_model.h"
#include "core/providers/invoices_provider.h"
#include "core/services/data_changes.h"
#include "core/transport/connectivity_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/invoices/invoices_screen.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

namespace test_invoices_screen {

namespace {

// `count` invoices: every third paid, dated through April and May 2024.
QList<Invoice> invoices(int count) {
    QList<Invoice> out;
    for (int i = 1; i <= count; ++i) {
        Invoice inv;
        inv.id = i;
        // Padded to four digits: 7 gives INV-0007, so a search for "0007" finds a single row.
        inv.invoiceNumber = QStringLiteral("INV-%1").arg(i, 4, 10, QLatin1Char('0'));
        inv.partyName = i % 2 ? QStringLiteral("Asha Traders") : QStringLiteral("Ravi Kumar");
        // April and May have 61 days together, so 60 falls on 31 May and 61 is back on 1 April.
        // Invoice 1 is dated 2 April, which the row and date range checks count on.
        inv.date = QDate(2024, 4, 1).addDays(i % 61).toString(Qt::ISODate);
        inv.totalAmount = 100 * i;
        inv.paymentStatus = i % 3 == 0 ? QStringLiteral("PAID") : QStringLiteral("UNPAID");
        // A paid invoice owes nothing, so its row has no due text.
        inv.dueAmount = i % 3 == 0 ? Money(0) : inv.totalAmount;
        out << inv;
    }
    return out;
}

struct Source {
    QList<Invoice> rows;
    QList<int> pagesAsked;
    bool fail = false;
    bool cached = false;  // pages from this computer's offline copy

    InvoicesSource source() {
        InvoicesSource s;
        s.page = [this](int limit, int page) -> QCoro::Task<InvoicePage> {
            // Noted before the failure, so requests that fail are counted too.
            pagesAsked << page;
            if (fail)
                throw AppError(QStringLiteral("Server unreachable"));
            InvoicePage p;
            // Pages count from 1. With 120 rows and a limit of 50, page 3 starts at row 100 and
            // holds the last 20; a page beyond the end would come back empty.
            p.data = rows.mid((page - 1) * limit, limit);
            // The count of all rows, not of this page: it is what tells the store where to stop
            // asking.
            p.total = int(rows.size());
            p.page = page;
            p.limit = limit;
            p.fromCache = cached;
            co_return p;
        };
        return s;
    }
};

}  // namespace

// Each test builds its own source, store and screen, so the tests share no rows and can run in any
// order. Only the stores and the currency format are set up once.
class InvoicesScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<AppStores> m_stores;  // the page frame looks its stores up

    // Moves the list to its end, which is what makes the screen ask for the next page.
    static void scrollToEnd(InvoicesScreen& screen) {
        QScrollBar* bar = screen.listView()->verticalScrollBar();
        // The view lays new rows out on its own schedule.
        test::waitUntil(
            {bar}, [&] { return bar->maximum() > bar->value(); }, 1000);
        // If the wait ran out because the bar stands at its end already, the value does not change
        // and no scroll is signalled.
        bar->setValue(bar->maximum());
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_stores = std::make_unique<AppStores>();
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // 120 rows in pages of 50 arrive as 50, 100 and 120, so three requests are the right number
    // and a fourth would be one too many.
    void pagesAsTheUserScrollsUpToTheTotal() {
        Source src;
        src.rows = invoices(120);
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        screen.resize(900, 600);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 50; }));
        QCOMPARE(src.pagesAsked, QList<int>{1});
        // Row layout: initials, party, status, number • date, total and due.
        const QModelIndex first = screen.model()->index(0);
        // The initials of "Asha Traders", the party of the odd-numbered invoices.
        QCOMPARE(first.data(InvoiceListModel::InitialsRole).toString(), QStringLiteral("AT"));
        QCOMPARE(first.data(InvoiceListModel::SubtitleRole).toString(),
                 QStringLiteral("INV-0001 • 2024-04-02"));
        QCOMPARE(first.data(InvoiceListModel::TotalTextRole).toString(), QStringLiteral("₹100"));
        QCOMPARE(first.data(InvoiceListModel::DueTextRole).toString(), QStringLiteral("Due: ₹100"));
        // Row 2 is invoice 3, the first paid one, so its due text is empty and not a zero amount.
        QCOMPARE(screen.model()->index(2).data(InvoiceListModel::DueTextRole).toString(),
                 QString());

        const int scrolled = screen.listView()->verticalScrollBar()->value();
        scrollToEnd(screen);
        // The rows can be in the model while the store is still finishing the load, so the wait
        // covers both; the next scroll then meets a store that is free to take a request.
        QVERIFY(test::waitUntil(
            [&] { return screen.model()->rowCount() == 100 && !store.isLoadingMore(); }));
        // Adding rows must not throw the reader back to the top.
        QVERIFY(screen.listView()->verticalScrollBar()->value() > scrolled);
        scrollToEnd(screen);
        QVERIFY(test::waitUntil(
            [&] { return screen.model()->rowCount() == 120 && !store.isLoadingMore(); }));
        scrollToEnd(screen);
        // That no request is made cannot be waited for, so a wrong fourth one gets a moment to
        // show up.
        QTest::qWait(50);
        QCOMPARE(src.pagesAsked, (QList<int>{1, 2, 3}));
        QVERIFY(!store.hasMore());
    }

    // A payment saved on another page: back on the list, the rows are read
    // again and the invoice shows PAID; with nothing written, going back
    // reads nothing.
    void aPaymentSavedElsewhereShowsWhenTheListComesBack() {
        Source src;
        src.rows = invoices(2);
        InvoicesProvider store(src.source());
        // The stack becomes the parent of both pages. It is declared after the store, so the
        // screen is deleted before the store it reads.
        QStackedWidget stack;
        auto* screen = new InvoicesScreen(&store);
        auto* other = new QLabel("payment page");
        stack.addWidget(screen);
        stack.addWidget(other);
        stack.resize(900, 600);
        stack.show();
        QVERIFY(test::waitUntil({screen}, [&] { return screen->model()->rowCount() == 2; }));
        // Asks the model for its first row at each call, since a reload may replace the rows and
        // make a kept index stale.
        const auto status = [&] {
            return screen->model()->index(0).data(InvoiceListModel::StatusRole).toString();
        };
        QCOMPARE(status(), QStringLiteral("UNPAID"));

        // Hidden and shown again with no write noted in between: the rows are still good, so no
        // request follows.
        stack.setCurrentWidget(other);
        stack.setCurrentWidget(screen);
        QTest::qWait(50);
        QCOMPARE(src.pagesAsked, QList<int>{1});

        stack.setCurrentWidget(other);
        // Changes the source only; the list still holds its old rows. noteWrite() is what tells
        // the list, once it is shown again, that they may be out of date.
        src.rows[0].paymentStatus = QStringLiteral("PAID");
        src.rows[0].dueAmount = Money(0);
        DataChanges::instance().noteWrite();
        stack.setCurrentWidget(screen);
        QVERIFY(test::waitUntil([&] { return status() == QStringLiteral("PAID"); }));
        // Exactly one more request, for the first page.
        QCOMPARE(src.pagesAsked, (QList<int>{1, 1}));
    }

    // The offline copy is said above its rows, and once queued writes have
    // gone out the list loads again from the server. Ctrl+F reaches the
    // search, and Down moves from it into the rows.
    void offlineCopyIsSaidAndReloadsAfterAReplay() {
        Source src;
        src.rows = invoices(5);
        src.cached = true;
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        screen.resize(900, 600);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 5; }));
        QVERIFY(screen.showsOfflineCopy());
        QVERIFY(screen.offlineNote()->isVisible());

        // Changed before the signal, because the reload may reach the source while the signal is
        // still being sent.
        src.cached = false;
        emit ConnectivityService::instance().replayed(1);
        QVERIFY(test::waitUntil([&] { return !screen.offlineNote()->isVisible(); }));
        // The first load and the one after the replay.
        QCOMPARE(src.pagesAsked.size(), 2);
        // A replay while the rows come from the server reloads nothing.
        emit ConnectivityService::instance().replayed(1);
        QTest::qWait(50);
        QCOMPARE(src.pagesAsked.size(), 2);

        // A widget only has the focus in an active window, so the focus checks below would fail
        // without this wait.
        screen.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        // The key goes to the list, not to the search field, so the shortcut has to work from
        // among the rows.
        QTest::keyClick(screen.listView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen.searchField()->hasFocus());
        QTest::keyClick(screen.searchField(), Qt::Key_Down);
        QVERIFY(screen.listView()->hasFocus());
        // Moving down also makes the first row current, so the arrow keys go on from there.
        QCOMPARE(screen.listView()->currentIndex().row(), 0);
    }

    // With nothing queued to replay, the list showing the offline copy asks
    // the server again by itself, and once it answers, its rows replace the
    // copy without the user pressing refresh.
    void offlineCopyGivesWayOnceTheServerAnswersAgain() {
        Source src;
        src.rows = invoices(5);
        src.cached = true;
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        // Short waits, set before the list is shown, so that its retries come within the time of
        // the test.
        screen.listCore()->setCopyRetryWaits(50, 200);
        screen.resize(900, 600);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 5; }));
        QVERIFY(screen.offlineNote()->isVisible());

        // The server is still away: the copy stays in view.
        src.fail = true;
        // At least two, since further retries may have run before the condition is looked at.
        // Failed requests count as well, so this shows that the list asked again by itself.
        QVERIFY(test::waitUntil([&] { return src.pagesAsked.size() >= 2; }, 30000));
        QVERIFY(screen.showsOfflineCopy());
        QCOMPARE(screen.model()->rowCount(), 5);

        src.fail = false;
        src.cached = false;
        // All three changes are made without turning the event loop, so no retry can see half of
        // them. Six rows instead of five show that the new answer, and not the old copy, is in
        // view.
        src.rows = invoices(6);
        QVERIFY(test::waitUntil([&] { return !screen.showsOfflineCopy(); }, 30000));
        QVERIFY(!screen.offlineNote()->isVisible());
        QCOMPARE(screen.model()->rowCount(), 6);
        const qsizetype asked = src.pagesAsked.size();
        // Longer than either retry wait, so a retry that went on after the server had answered
        // would be caught.
        QTest::qWait(500);
        QCOMPARE(src.pagesAsked.size(), asked);
    }

    void tabsSearchAndDateRange() {
        Source src;
        src.rows = invoices(30);
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        screen.resize(900, 600);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 30; }));
        const auto shown = [&] {
            QStringList numbers;
            for (const Invoice& i : screen.model()->invoices()) numbers << i.invoiceNumber;
            return numbers;
        };
        screen.tabs()->setCurrentIndex(2);
        // Of 30 invoices every third is paid, so this tab holds 10 and the unpaid tab below holds
        // the other 20.
        QCOMPARE(screen.model()->rowCount(), 10);
        screen.tabs()->setCurrentIndex(1);
        QCOMPARE(screen.model()->rowCount(), 20);
        // The search works within the chosen tab: 7 is not divisible by 3, so INV-0007 is unpaid
        // and remains in view.
        QTest::keyClicks(screen.searchField(), "0007");
        QCOMPARE(shown(), QStringList{"INV-0007"});
        screen.searchField()->clear();
        screen.tabs()->setCurrentIndex(0);

        QVERIFY(screen.clearRangeButton()->isHidden());
        // INV-0001 is dated 2 April, INV-0003 4 April: both ends stay.
        screen.setDateRange(QDate(2024, 4, 2), QDate(2024, 4, 4));
        QCOMPARE(shown(), (QStringList{"INV-0001", "INV-0002", "INV-0003"}));
        QVERIFY(!screen.clearRangeButton()->isHidden());
        // Lower case finds "Ravi Kumar". Even numbers belong to him, and 2 is the only even one
        // inside the date range, so search and range apply together.
        QTest::keyClicks(screen.searchField(), "ravi");
        QCOMPARE(shown(), QStringList{"INV-0002"});
        // Typed after what is there, so the field now reads "ravi nobody" and no row matches.
        QTest::keyClicks(screen.searchField(), " nobody");
        QCOMPARE(int(screen.bodyState()), int(InvoicesScreen::BodyState::Empty));
        QCOMPARE(screen.emptyState()->titleLabel()->text(), QStringLiteral("No invoices yet"));
        screen.searchField()->clear();
        // All 30 rows come back only because the search was emptied too; this button clears just
        // the dates.
        QTest::mouseClick(screen.clearRangeButton(), Qt::LeftButton);
        QCOMPARE(screen.model()->rowCount(), 30);
        QVERIFY(screen.clearRangeButton()->isHidden());
        // Nothing of this went to the source.
        QCOMPARE(src.pagesAsked, QList<int>{1});
    }

    void rowsFitTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("laptop") << 1366;
        QTest::newRow("narrow") << 700;
    }
    void rowsFitTheWidth() {
        QFETCH(int, width);
        Source src;
        src.rows = invoices(5);
        // Only the first row gets the long texts; the other four show that ordinary rows fit as
        // well.
        src.rows[0].partyName = QStringLiteral(
            "Shree Venkateshwara Agro Industries and Cold "
            "Storage Private Limited, Gultekdi Market Yard");
        src.rows[0].invoiceNumber = QStringLiteral("INV/2024-25/MAHARASHTRA/BRANCH-07/000001");
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        screen.resize(width, 700);
        screen.show();
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 5; }));
        QListView* list = screen.listView();
        // Until the view has laid out its rows their rectangles are not valid, and the edge checks
        // below would say nothing.
        QVERIFY(test::waitUntil(
            {list}, [&] { return list->visualRect(screen.model()->index(0)).isValid(); }));
        // Long texts are cut inside the row: nothing to scroll sideways.
        QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!list->horizontalScrollBar()->isVisible());
        // right() is the last column of pixels inside the rectangle, so it has to be strictly less
        // than the width of the viewport.
        for (int row = 0; row < 5; ++row)
            QVERIFY(list->visualRect(screen.model()->index(row)).right() <
                    list->viewport()->width());
    }

    void failedFirstPageOffersRetry() {
        Source src;
        // There are rows to be had, so the screen must tell a failure from an empty list.
        src.rows = invoices(3);
        src.fail = true;
        InvoicesProvider store(src.source());
        InvoicesScreen screen(&store);
        screen.show();
        QVERIFY(test::waitUntil(
            [&] { return screen.bodyState() == InvoicesScreen::BodyState::Failed; }));
        auto* error = screen.findChild<ErrorView*>();
        QVERIFY(error);
        QVERIFY(error->messageLabel()->text().contains(QStringLiteral("Server unreachable")));
        // Lifted before the click, since the retry may ask the source at once.
        src.fail = false;
        QTest::mouseClick(error->retryButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return screen.model()->rowCount() == 3; }));
        QCOMPARE(int(screen.bodyState()), int(InvoicesScreen::BodyState::List));
    }
};

QTEST_MAIN(InvoicesScreenTest)

}  // namespace test_invoices_screen

#include "test_invoices_screen.moc"
