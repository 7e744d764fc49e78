// PagedRead on its own, over stand-in reads whose replies come after a delay
// the test chooses, so the order they arrive in is in the test's hands.

#include "core/providers/paged_read.h"
#include "core/utils/app_error.h"
#include "support/coro.h"

#include <qcoro/qcorotimer.h>
#include <QObject>
#include <QtTest>
#include <chrono>

namespace test_paged_read {

namespace {

using std::chrono::milliseconds;

struct List : QObject {
    QStringList rows;
    int changes = 0;
    PagedRead read{this, [this] {
                       ++changes;
                   }};

    // A read answered after `delayMs`: its rows replace the held ones (a
    // first read) or follow them; a failure, when given, is raised instead.
    PagedRead::Fetch fetch(QStringList got, int delayMs, bool replace, QString failure = {}) {
        return [this, got, delayMs, replace, failure]() -> QCoro::Task<PagedRead::Apply> {
            co_await QCoro::sleepFor(milliseconds(delayMs));
            if (!failure.isEmpty())
                throw AppError(failure);
            co_return [this, got, replace] {
                rows = replace ? got : rows + got;
            };
        };
    }
};

}  // namespace

class PagedReadTest : public QObject {
    Q_OBJECT

private slots:
    void theLatestFirstReadWinsAndAnOlderPageIsDropped() {
        List list;
        auto slow = list.read.first(list.fetch({"a1"}, 80, true));
        auto fast = list.read.first(list.fetch({"b1"}, 1, true));
        test::run(std::move(fast));
        QCOMPARE(list.rows, QStringList{"b1"});
        QVERIFY(!list.read.isLoading());
        test::run(std::move(slow));
        QCOMPARE(list.rows, QStringList{"b1"});
        QCOMPARE(list.read.loads(), 2);
        QCOMPARE(list.read.settled(), 2);

        // A further page of rows read again meanwhile is not added.
        auto more = list.read.more(list.fetch({"b2"}, 60, false), PagedRead::MoreFailure::InError);
        QVERIFY(list.read.isLoadingMore());
        test::run(list.read.first(list.fetch({"c1"}, 1, true)));
        QVERIFY(!list.read.isLoadingMore());
        QVERIFY(test::run(std::move(more)).dropped);
        QCOMPARE(list.rows, QStringList{"c1"});
        test::run(list.read.more(list.fetch({"c2"}, 1, false), PagedRead::MoreFailure::InError));
        QCOMPARE(list.rows, (QStringList{"c1", "c2"}));

        // A page beside the list's own is dropped the same way.
        auto beside = list.read.besides(list.fetch({"tab"}, 60, false));
        test::run(list.read.first(list.fetch({"d1"}, 1, true)));
        QVERIFY(test::run(std::move(beside)).dropped);
        QCOMPARE(list.rows, QStringList{"d1"});
    }

    // The read is a member of its owner: a reply after the owner is gone
    // touches neither.
    void aReplyAfterItsOwnerIsGoneIsDropped() {
        auto* list = new List;
        bool applied = false;
        const PagedRead::Fetch fetch = [&applied]() -> QCoro::Task<PagedRead::Apply> {
            co_await QCoro::sleepFor(milliseconds(20));
            co_return [&applied] {
                applied = true;
            };
        };
        auto first = list->read.first(fetch);
        delete list;
        test::run(std::move(first));
        QVERIFY(!applied);
    }

    void failuresLandWhereTheyAreAsked() {
        List list;
        test::run(list.read.first(list.fetch({"a1"}, 1, true, "Server error: 500")));
        QCOMPARE(list.read.error(), QStringLiteral("Server error: 500"));
        QVERIFY(!list.read.isLoading());

        // A quiet retry that fails leaves what was said; one that succeeds clears it.
        auto quiet = list.read.first(list.fetch({}, 1, true, "Cannot connect"), true);
        QVERIFY(list.read.isQuiet());
        test::run(std::move(quiet));
        QCOMPARE(list.read.error(), QStringLiteral("Server error: 500"));
        test::run(list.read.first(list.fetch({"a1"}, 1, true), true));
        QVERIFY(list.read.error().isEmpty() && !list.read.isQuiet());

        // A change that throws is the read's failure.
        const PagedRead::Fetch badRows = []() -> QCoro::Task<PagedRead::Apply> {
            co_return [] {
                throw AppError(QStringLiteral("Unreadable rows"));
            };
        };
        test::run(list.read.first(badRows));
        QCOMPARE(list.read.error(), QStringLiteral("Unreadable rows"));

        // A further page's failure: in error(), or back to the caller alone.
        test::run(list.read.first(list.fetch({"a1"}, 1, true)));
        test::run(
            list.read.more(list.fetch({}, 1, false, "Timed out"), PagedRead::MoreFailure::InError));
        QCOMPARE(list.read.error(), QStringLiteral("Timed out"));
        test::run(list.read.first(list.fetch({"a1"}, 1, true)));
        const PagedRead::PageOutcome outcome = test::run(list.read.more(
            list.fetch({}, 1, false, "Timed out"), PagedRead::MoreFailure::ToCaller));
        QVERIFY(outcome.failure && !outcome.dropped);
        QVERIFY(list.read.error().isEmpty());
        QVERIFY(!list.read.isLoadingMore());
        QCOMPARE(list.rows, QStringList{"a1"});
    }
};

QTEST_GUILESS_MAIN(PagedReadTest)

}  // namespace test_paged_read

#include "test_paged_read.moc"
