// The list stores over stand-in sources whose replies can be slowed down or
// made to fail, so the order in which replies arrive is in the test's hands.

#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/session_scope.h"
#include "core/utils/app_error.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <qcoro/qcorotimer.h>
#include <QSignalSpy>
#include <QtTest>
#include <chrono>

namespace test_list_stores {

namespace {

using std::chrono::milliseconds;

// A stand-in list on a server: `total` rows named by the search text, pages
// answered after a delay, and failures on demand.
struct FakeList {
    // With the stores' page size of 50 this default makes pages of 50, 50 and 20 rows.
    int total = 120;
    bool fromCache = false;  // answer page 1 as the offline copy (every row)
    int delayMs = 0;
    QHash<QString, int> delayFor;  // per search text
    QString failWith;              // non-empty: every read fails with it
    QString failWrites;            // non-empty: every write fails with it
    // Entries are added when a call starts, before its delay or failure, so a read that fails or
    // is dropped later is still listed, in the order it was asked.
    QStringList calls;             // "page q=<query> p=<page>", "all", "save", ...
    // Reads started and not yet answered, and the most at one time; two
    // lists may share one count.
    struct Count {
        int running = 0;
        int most = 0;
    };
    // Shared by pointer so that two fakes can use one count, and so that a read under way can
    // still count itself down in the object it started with.
    std::shared_ptr<Count> count = std::make_shared<Count>();

    template <typename T>
    QCoro::Task<PaginatedResult<T>> page(int limit, int page, QString query) {
        calls << QStringLiteral("page q=%1 p=%2").arg(query).arg(page);
        // The settings are copied before the wait, so a reply shows the server as it was when
        // asked. A test can change failWith or total while a read runs without changing that
        // read's answer.
        const int delay = delayFor.value(query, delayMs);
        const QString failure = failWith;
        const int count = total;
        const bool cached = fromCache;
        co_await started(delay);
        if (!failure.isEmpty())
            throw AppError(failure);
        PaginatedResult<T> result;
        // The offline copy ignores the page asked for and returns every row as page 1, marked as
        // coming from the cache.
        if (cached) {
            for (int i = 0; i < count; ++i) result.data.append(row<T>(i + 1, query));
            result.total = count;
            result.page = 1;
            result.limit = limit;
            result.fromCache = true;
            co_return result;
        }
        // Page 3 of 120 rows at 50 a page runs i from 100 to 119 and gives ids 101 to 120. A page
        // past the end gives no rows but still reports the total.
        for (int i = (page - 1) * limit; i < std::min(count, page * limit); ++i)
            result.data.append(row<T>(i + 1, query));
        result.total = count;
        result.page = page;
        result.limit = limit;
        co_return result;
    }

    // Reads the whole list without a search text, so the rows are named by number alone. The text
    // in `what` is only what gets recorded, which lets the same function serve products and
    // categories.
    template <typename T>
    QCoro::Task<QList<T>> all(QString what = QStringLiteral("all")) {
        calls << what;
        const QString failure = failWith;
        const int count = total;
        co_await started(delayMs);
        if (!failure.isEmpty())
            throw AppError(failure);
        QList<T> rows;
        for (int i = 0; i < count; ++i) rows.append(row<T>(i + 1, QString()));
        co_return rows;
    }

    // Writes have their own failure text, so a test can refuse the write itself or let it pass and
    // fail the reload after it. A refused write is recorded too.
    QCoro::Task<> write(QString what) {
        calls << what;
        const QString failure = failWrites;
        co_await QCoro::sleepFor(milliseconds(1));
        if (!failure.isEmpty())
            throw AppError(failure);
    }

    template <typename T>
    static T row(int id, const QString& query) {
        // The name carries the search text, for example "ram" and 120 give "ram120", so a test can
        // tell from a row which search it answers. It fits any record with an id and a name.
        T r;
        r.id = id;
        r.name = query + QString::number(id);
        return r;
    }

private:
    QCoro::Task<> started(int delay) {
        // The count goes up before the first wait, that is, while the caller is still making its
        // call. Two reads asked one after the other without waiting therefore show as 2 in `most`.
        // Even a delay of 0 goes through a timer, so a reply never arrives inside the call that
        // asked for it.
        const std::shared_ptr<Count> c = count;
        c->most = std::max(c->most, ++c->running);
        co_await QCoro::sleepFor(milliseconds(delay));
        --c->running;
    }
};

// Connects a fake to the functions a party store calls. They hold the fake by reference, so it
// must be declared before the store and outlive its reads. Bodies are ignored; only the kind of
// write and the id are recorded.
PartyListSource<Customer> customerSource(FakeList& fake) {
    PartyListSource<Customer> s;
    s.page = [&fake](int limit, int page, QString query) {
        return fake.page<Customer>(limit, page, query);
    };
    s.all = [&fake] {
        return fake.all<Customer>();
    };
    s.save = [&fake](PartyBody) {
        return fake.write(QStringLiteral("save"));
    };
    s.update = [&fake](int id, PartyBody) {
        return fake.write(QStringLiteral("update %1").arg(id));
    };
    s.remove = [&fake](int id) {
        return fake.write(QStringLiteral("remove %1").arg(id));
    };
    return s;
}

// Products and categories come from separate fakes, so each can be delayed, failed and counted by
// itself.
ProductsSource productSource(FakeList& products, FakeList& categories) {
    ProductsSource s;
    s.page = [&products](int limit, int page, QString query, std::optional<int> category) {
        // The category is joined to the search text, so the recorded call shows both: "oil" with
        // category 3 becomes "oil@3". Without a category the text stays as it is.
        return products.page<Product>(limit, page,
                                      category ? query + "@" + QString::number(*category) : query);
    };
    s.all = [&products] {
        return products.all<Product>();
    };
    s.categories = [&categories] {
        return categories.all<Category>(QStringLiteral("categories"));
    };
    s.save = [&products](ProductBody) {
        return products.write(QStringLiteral("save"));
    };
    s.update = [&products](int id, ProductBody) {
        return products.write(QStringLiteral("update %1").arg(id));
    };
    s.remove = [&products](int id) {
        return products.write(QStringLiteral("remove %1").arg(id));
    };
    // Recorded with the products, so the test can see that the category is written before the
    // product list is read again.
    s.saveCategory = [&products](QString) {
        return products.write(QStringLiteral("save category"));
    };
    return s;
}

// Invoices: `statuses` are the rows of the whole list; a detail read answers
// the invoice with that id and the given status.
struct FakeInvoices {
    QStringList statuses;
    // Fails the list pages only; detail reads fail by id and writes do not fail.
    QString failWith;
    int detailDelayMs = 0;
    QStringList calls;

    QCoro::Task<InvoicePage> page(int limit, int page) {
        calls << QStringLiteral("page %1").arg(page);
        const QString failure = failWith;
        const QStringList all = statuses;
        co_await QCoro::sleepFor(milliseconds(1));
        if (!failure.isEmpty())
            throw AppError(failure);
        InvoicePage result;
        // Ids are positions in `statuses` counted from 1, so the first status belongs to invoice
        // 1.
        for (int i = (page - 1) * limit; i < std::min(int(all.size()), page * limit); ++i)
            result.data.append(invoice(i + 1, all[i]));
        result.total = int(all.size());
        result.page = page;
        result.limit = limit;
        co_return result;
    }

    // The answer does not depend on `statuses`. Its note "fresh" tells a row that was just read
    // from one the test put in the store, and id 404 is the one that fails.
    QCoro::Task<Invoice> detail(int id) {
        calls << QStringLiteral("invoice %1").arg(id);
        const int delay = detailDelayMs;
        co_await QCoro::sleepFor(milliseconds(delay));
        if (id == 404)
            throw AppError(QStringLiteral("Invoice not found (id=404)"));
        co_return invoice(id, QStringLiteral("UNPAID"), QStringLiteral("fresh"));
    }

    QCoro::Task<> write(QString what) {
        calls << what;
        co_await QCoro::sleepFor(milliseconds(1));
    }

    static Invoice invoice(int id, const QString& status, const QString& notes = {}) {
        Invoice inv;
        inv.id = id;
        inv.paymentStatus = status;
        inv.notes = notes;
        return inv;
    }
};

InvoicesSource invoiceSource(FakeInvoices& fake) {
    InvoicesSource s;
    s.page = [&fake](int limit, int page) {
        return fake.page(limit, page);
    };
    s.invoice = [&fake](int id) {
        return fake.detail(id);
    };
    // The server's answer has an id of 9, which no list row in the write test has, so that test
    // can tell that save() hands on this very invoice.
    s.save = [&fake](InvoiceRequest) -> QCoro::Task<std::optional<Invoice>> {
        co_await fake.write(QStringLiteral("save"));
        Invoice saved;
        saved.id = 9;
        co_return saved;
    };
    s.update = [&fake](int id, InvoiceRequest) {
        return fake.write(QStringLiteral("update %1").arg(id));
    };
    s.recordPayment = [&fake](int id, QString, QString, Money) {
        return fake.write(QStringLiteral("pay %1").arg(id));
    };
    s.remove = [&fake](int id) {
        return fake.write(QStringLiteral("remove %1").arg(id));
    };
    // The credit note is built from JSON as a reply would be, and its credit_number is what the
    // test later reads as `number`.
    s.createCreditNote = [&fake](int id, QString) -> QCoro::Task<CreatedCreditNote> {
        const auto text = QStringLiteral("credit note %1").arg(id);
        co_await fake.write(text);
        co_return CreatedCreditNote::fromJson(QJsonObject{{"credit_number", "CN-1"}});
    };
    return s;
}

// Reduces rows to their ids, so a test can compare which invoices were picked, and in what order,
// in one step.
QList<int> idsOf(const QList<Invoice>& rows) {
    QList<int> ids;
    for (const auto& r : rows) ids << r.id;
    return ids;
}

}  // namespace

class ListStoresTest : public QObject {
    Q_OBJECT

    // New records are offered to Tally after a save: its settings are read
    // from these preferences, never the user's.
    test::TestEnv m_env;

private slots:
    // The session is shared by the whole process and one test changes it, so each test starts
    // again from the same business and user.
    void init() { SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("u1")}); }

    // ---- customers and vendors ------------------------------------------

    void morePagesFollowFromTheReportedTotal_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<bool>("hasMore");
        // 50 rows just fill one page and 51 need a second, so these two rows would catch a limit
        // that is off by one.
        QTest::newRow("total 50") << 50 << false << false;
        QTest::newRow("total 51") << 51 << false << true;
        QTest::newRow("empty list") << 0 << false << false;
        // The offline copy holds every cached row: asking page 2 would only
        // repeat rows, so it ends the paging.
        QTest::newRow("offline copy of 120") << 120 << true << false;
    }

    void morePagesFollowFromTheReportedTotal() {
        QFETCH(int, total);
        QFETCH(bool, fromCache);
        QFETCH(bool, hasMore);
        FakeList fake;
        fake.total = total;
        fake.fromCache = fromCache;
        CustomersProvider store(customerSource(fake));
        test::run(store.load());
        QCOMPARE(store.hasMore(), hasMore);
        // Called even where nothing more is expected; in those cases it must ask the server
        // nothing, and the call count stays at 1.
        test::run(store.loadMore());
        // Two pages hold at most 100 rows: 51 gives 51 and 50 gives 50. The offline copy is the
        // exception, with all 120 rows already there after page 1.
        QCOMPARE(store.customers().size(), fromCache ? total : std::min(total, 100));
        QCOMPARE(fake.calls.size(), hasMore ? 2 : 1);
    }

    void pagesAreAppendedUntilTheTotalIsReached() {
        FakeList fake;  // 120 rows
        CustomersProvider store(customerSource(fake));
        QSignalSpy changed(&store, &ListStore::changed);
        // The blanks around the text check that it is trimmed before it is stored and sent. The
        // task is kept instead of run, so the state during the read can be seen.
        auto loading = store.load(QStringLiteral("  ram "));
        QVERIFY(store.isLoading());
        QCOMPARE(store.query(), QStringLiteral("ram"));
        test::run(std::move(loading));
        QVERIFY(!store.isLoading());
        // One signal when the load starts and one when it ends, so a view can show and hide its
        // busy state.
        QCOMPARE(changed.size(), 2);
        QCOMPARE(store.customers().size(), 50);
        // A copy, to prove further down that adding pages leaves the first 50 rows as they were.
        const QList<Customer> firstPage = store.customers();

        auto more = store.loadMore();
        QVERIFY(store.isLoadingMore());
        test::run(std::move(more));
        test::run(store.loadMore());
        QVERIFY(!store.isLoadingMore());
        QCOMPARE(store.customers().size(), 120);
        QCOMPARE(store.customers().mid(0, 50), firstPage);
        // The last row comes from page 3, which was asked with the same search text as page 1.
        QCOMPARE(store.customers().last().name, QStringLiteral("ram120"));
        QCOMPARE(store.currentPage(), 3);
        QVERIFY(!store.hasMore());
        QCOMPARE(fake.calls, (QStringList{"page q=ram p=1", "page q=ram p=2", "page q=ram p=3"}));
    }

    void failuresLandInTheErrorAndKeepTheRows() {
        FakeList fake;
        CustomersProvider store(customerSource(fake));
        test::run(store.load());
        fake.failWith = QStringLiteral("Cannot connect to server.");
        test::run(store.loadMore());
        // The failure does not reach the caller of loadMore; it is only found in error(). hasMore
        // stays true so the page can be asked again.
        QCOMPARE(store.error(), QStringLiteral("Cannot connect to server."));
        QCOMPARE(store.customers().size(), 50);
        QVERIFY(store.hasMore());
        QVERIFY(!store.isLoadingMore());

        // Scrolling again asks the same page.
        fake.failWith.clear();
        test::run(store.loadMore());
        // Page 2 appears twice because the page number only moves on when a page has arrived.
        // Counting it up before the reply would skip 50 rows after a failure.
        QCOMPARE(fake.calls.mid(1), (QStringList{"page q= p=2", "page q= p=2"}));
        QCOMPARE(store.customers().size(), 100);

        // A failed page 1 keeps what was shown; the next load clears the error.
        fake.failWith = QStringLiteral("Server error: 500");
        test::run(store.load());
        QCOMPARE(store.error(), QStringLiteral("Server error: 500"));
        QCOMPARE(store.customers().size(), 100);
        QVERIFY(!store.isLoading());
        fake.failWith.clear();
        test::run(store.load());
        QVERIFY(store.error().isEmpty());
        // A successful page 1 replaces the 100 rows held before; it is not added to them.
        QCOMPARE(store.customers().size(), 50);
    }

    void loadMoreWaitsForItsTurn() {
        FakeList fake;
        // Slow enough that page 1 is still being read when loadMore is called.
        fake.delayMs = 20;
        CustomersProvider store(customerSource(fake));
        auto loading = store.load();
        test::run(store.loadMore());  // while page 1 is read: nothing
        test::run(std::move(loading));
        QCOMPARE(fake.calls, QStringList{"page q= p=1"});

        // Loading everything is a different read from paging: one call brings all 120 rows and
        // leaves no further page.
        test::run(store.loadAll());
        QVERIFY(store.loadedAll() && !store.hasMore());
        QCOMPARE(store.customers().size(), 120);
        test::run(store.loadMore());  // every row is held: nothing
        QCOMPARE(fake.calls.size(), 2);
    }

    void theLastSearchTypedWins() {
        // Each text typed answers slower than the next one: the replies come
        // back newest first.
        FakeList fake;
        fake.delayFor = {{"r", 90}, {"ra", 60}, {"ram", 30}, {"rame", 1}};
        CustomersProvider store(customerSource(fake));
        // All four loads are started before any reply can arrive, and the tasks are kept so each
        // can be run to its end below.
        std::vector<QCoro::Task<>> typing;
        for (const char* text : {"r", "ra", "ram", "rame"})
            typing.push_back(store.load(QString::fromLatin1(text)));
        // Waits for the fake to have answered all four. The tasks are then finished one by one,
        // because the store may still have to deal with the last reply.
        QVERIFY(test::waitUntil([&] { return fake.count->running == 0; }));
        for (auto& t : typing) test::run(std::move(t));
        QCOMPARE(store.query(), QStringLiteral("rame"));
        // The rows are checked as well as the query: a late reply for "r" must neither replace the
        // rows nor change the text.
        QCOMPARE(store.customers().first().name, QStringLiteral("rame1"));
        QVERIFY(!store.isLoading());

        // The other way round too: the newest answers last.
        fake.delayFor = {{"a", 1}, {"ab", 300}};
        auto first = store.load(QStringLiteral("a"));
        auto second = store.load(QStringLiteral("ab"));
        // The reply for "a" is already out of date when it arrives, so it must not end the busy
        // state, which now belongs to "ab", nor show its rows.
        test::run(std::move(first));
        QVERIFY(store.isLoading());  // "a" answered, but "ab" is still asked
        QCOMPARE(store.customers().first().name, QStringLiteral("rame1"));
        test::run(std::move(second));
        QCOMPARE(store.customers().first().name, QStringLiteral("ab1"));
    }

    void aPageOfAnOlderSearchIsNotAppended() {
        FakeList fake;
        CustomersProvider store(customerSource(fake));
        test::run(store.load(QStringLiteral("old")));
        // Set only after page 1 of "old" is in, so just its page 2 is slow and arrives after the
        // new search has been answered.
        fake.delayFor = {{"old", 40}};
        auto more = store.loadMore();
        test::run(store.load(QStringLiteral("new")));
        test::run(std::move(more));
        // The late page would have made 100 rows, with 50 of them from the wrong search. Dropping
        // it must also leave the page number at 1, or the next loadMore would skip a page.
        QCOMPARE(store.customers().size(), 50);
        QCOMPARE(store.customers().last().name, QStringLiteral("new50"));
        QVERIFY(!store.isLoadingMore());
        QCOMPARE(store.currentPage(), 1);
    }

    void writesReloadInTheSameMode() {
        FakeList fake;
        CustomersProvider store(customerSource(fake));
        test::run(store.load(QStringLiteral("ram")));
        test::run(store.save({}));
        test::run(store.update(4, {}));
        // Each write is followed by page 1 of the search that was showing, and only after the
        // write is done.
        QCOMPARE(fake.calls.mid(1),
                 (QStringList{"save", "page q=ram p=1", "update 4", "page q=ram p=1"}));

        // From here the store holds the whole list, so the reload after a write must read the
        // whole list too instead of going back to pages.
        test::run(store.loadAll());
        fake.calls.clear();
        test::run(store.remove(9));
        QCOMPARE(fake.calls, (QStringList{"remove 9", "all"}));

        // A refused write reaches the caller and reloads nothing.
        fake.calls.clear();
        fake.failWrites = QStringLiteral("Customer has invoices");
        QCOMPARE(test::errorOf(store.remove(9)), QStringLiteral("Customer has invoices"));
        QCOMPARE(fake.calls, QStringList{"remove 9"});
        // A refused write is the caller's to report, so it does not also show up as a list error.
        QVERIFY(store.error().isEmpty());

        // A failed reload lands in the error; the write still counts as done.
        fake.failWrites.clear();
        fake.failWith = QStringLiteral("Cannot connect to server.");
        // An empty text means that nothing was thrown. Reporting the failed reload as a failed
        // save could lead the user to save the same record twice.
        QCOMPARE(test::errorOf(store.save({})), QString());
        QCOMPARE(store.error(), QStringLiteral("Cannot connect to server."));
    }

    void anotherSessionEmptiesTheStore() {
        FakeList fake;
        // Only the two reads are filled in, since this test makes no writes. The lambda runs on
        // the spot and returns the finished source.
        VendorsProvider store([&] {
            PartyListSource<Vendor> s;
            s.page = [&fake](int limit, int page, QString query) {
                return fake.page<Vendor>(limit, page, query);
            };
            s.all = [&fake] {
                return fake.all<Vendor>();
            };
            return s;
        }());
        test::run(store.loadAll());
        QCOMPARE(store.vendors().size(), 120);

        // The root view passes AuthService::changed on; the same session
        // keeps the rows.
        QSignalSpy changed(&store, &ListStore::changed);
        // Being told of a change is not enough to empty the store; the session itself must differ.
        // No signal is sent either, so views are not redrawn for nothing.
        store.sessionChanged();
        QCOMPARE(store.vendors().size(), 120);
        QCOMPARE(changed.size(), 0);

        // Signed out while a read runs: emptied at once, and the late reply
        // of the old business is dropped.
        fake.delayMs = 30;
        auto late = store.load();
        // The read started above belongs to the old session and is still waiting, so its reply
        // comes when nobody is signed in.
        SessionScope::setCurrent({});
        store.sessionChanged();
        QVERIFY(store.vendors().isEmpty());
        QVERIFY(!store.isLoading() && !store.loadedAll());
        // Run to its end after the store was emptied: the reply must not fill it again, nor send
        // another signal.
        test::run(std::move(late));
        QVERIFY(store.vendors().isEmpty());
        QCOMPARE(changed.size(), 2);  // the load starting, then emptied

        // Another business: a reply that arrives before the store was told
        // is dropped all the same.
        SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("u1")});
        test::run(store.load());
        auto other = store.load();
        // This time sessionChanged is not called, so the store has to notice the new business by
        // itself when the reply arrives. The rows of the earlier load are gone afterwards too.
        SessionScope::setCurrent({QStringLiteral("2"), QStringLiteral("u1")});
        test::run(std::move(other));
        QVERIFY(store.vendors().isEmpty());
    }

    // ---- products ---------------------------------------------------------

    void productsAndCategoriesAreReadTogether() {
        FakeList products;
        FakeList categories;
        products.delayMs = categories.delayMs = 20;
        categories.total = 3;
        // Both fakes now count in one place, so `most` shows whether a product read and a category
        // read overlapped.
        categories.count = products.count;
        ProductsProvider store(productSource(products, categories));
        // The first load reads the categories too, as none are held yet; that is the single
        // category read counted below.
        test::run(store.load(QStringLiteral("soap"), 7));
        QCOMPARE(store.categoryId(), std::optional<int>(7));

        test::run(store.loadAll(false));  // categories held: not asked again
        QCOMPARE(categories.calls, QStringList{"categories"});
        test::run(store.loadAll());
        QCOMPARE(products.count->most, 2);  // both asked before either answered
        QCOMPARE(categories.calls.size(), 2);
        QCOMPARE(store.products().size(), 120);
        QCOMPARE(store.categories().size(), 3);
        // loadAll drops the search text but not the category filter.
        QVERIFY(store.query().isEmpty() && !store.hasMore());
        QCOMPARE(store.categoryId(), std::optional<int>(7));  // the filter stays

        // Either failing changes neither list.
        products.total = 5;
        // The products would now answer with 5 rows, so the 120 still there afterwards show that
        // their successful reply was not used alone. The two lists change together or not at all.
        categories.failWith = QStringLiteral("Server error: 502");
        test::run(store.loadAll());
        QCOMPARE(store.error(), QStringLiteral("Server error: 502"));
        QCOMPARE(store.products().size(), 120);
        QCOMPARE(store.categories().size(), 3);
        QVERIFY(!store.isLoading());
    }

    void productWritesReloadCategoriesToo() {
        FakeList products;
        FakeList categories;
        ProductsProvider store(productSource(products, categories));
        test::run(store.load(QStringLiteral(" oil "), 3));
        QCOMPARE(products.calls, QStringList{"page q=oil@3 p=1"});
        test::run(store.loadMore());
        // The next page must carry the same category as the first, or rows from other categories
        // would be mixed in.
        QCOMPARE(products.calls.last(), QStringLiteral("page q=oil@3 p=2"));

        categories.calls.clear();
        products.calls.clear();
        test::run(store.save({}));
        // A product write repeats the filtered search from page 1 and reads the categories again,
        // although they were already held.
        QCOMPARE(products.calls, (QStringList{"save", "page q=oil@3 p=1"}));
        QCOMPARE(categories.calls, QStringList{"categories"});

        // Switches the store to holding the whole list, so the category write below must be
        // followed by "all" and not by a page.
        test::run(store.loadAll(false));
        products.calls.clear();
        categories.calls.clear();
        test::run(store.saveCategory(QString()));
        QCOMPARE(products.calls, (QStringList{"save category", "all"}));
        QCOMPARE(categories.calls, QStringList{"categories"});

        // Categories that cannot be read end the load before the products.
        products.calls.clear();
        categories.failWith = QStringLiteral("Cannot connect to server.");
        // The third argument asks for the categories although they are held. They are read before
        // the products here, so their failure leaves the product list unasked.
        test::run(store.load(QString(), std::nullopt, true));
        QCOMPARE(store.error(), QStringLiteral("Cannot connect to server."));
        QVERIFY(products.calls.isEmpty());
    }

    // ---- invoices ---------------------------------------------------------

    void invoicePagesEndWhenEveryRowIsLoaded() {
        FakeInvoices fake;
        // Every third invoice is paid, starting with the first, which makes 40 of the 120.
        for (int i = 0; i < 120; ++i) fake.statuses << (i % 3 ? "UNPAID" : "PAID");
        InvoicesProvider store(invoiceSource(fake));
        test::run(store.load());
        QVERIFY(store.hasMore());
        QCOMPARE(store.total(), 120);
        test::run(store.loadMore());
        test::run(store.loadMore());
        QCOMPARE(store.invoices().size(), 120);
        QVERIFY(!store.hasMore());
        // A fourth read is not made, as the three calls recorded below show.
        test::run(store.loadMore());
        QCOMPARE(fake.calls, (QStringList{"page 1", "page 2", "page 3"}));

        // Exactly one full page, so hasMore must go by the total and not by whether the page was
        // full. A partly paid invoice counts as unpaid.
        fake.statuses = QStringList(50, QStringLiteral("PARTIAL"));
        test::run(store.load());
        QVERIFY(!store.hasMore());
        QCOMPARE(store.unpaid().size(), 50);
        QVERIFY(store.paid().isEmpty());
    }

    void invoiceLoadMoreRaisesItsFailure() {
        FakeInvoices fake;
        fake.statuses = QStringList(60, QStringLiteral("UNPAID"));
        InvoicesProvider store(invoiceSource(fake));
        test::run(store.load());
        fake.failWith = QStringLiteral("Cannot connect to server.");
        // Unlike in the customers store, a failed loadMore throws here and leaves error() empty,
        // so the caller has to handle it.
        QCOMPARE(test::errorOf(store.loadMore()), QStringLiteral("Cannot connect to server."));
        QVERIFY(store.error().isEmpty());
        QVERIFY(store.hasMore() && !store.isLoadingMore());
        fake.failWith.clear();
        test::run(store.loadMore());
        // Page 2 is asked again and brings the remaining 10 rows.
        QCOMPARE(store.invoices().size(), 60);
    }

    void paidAndUnpaidSplitTheLoadedInvoices() {
        FakeInvoices fake;
        fake.statuses = {"PAID", "PARTIAL", "UNPAID", "PAID", " PAID"};
        InvoicesProvider store(invoiceSource(fake));
        test::run(store.load());
        // The status has to be exactly "PAID": the fifth one has a leading blank and so counts as
        // unpaid. Both lists keep the order of the loaded rows.
        QCOMPARE(idsOf(store.paid()), (QList<int>{1, 4}));
        QCOMPARE(idsOf(store.unpaid()), (QList<int>{2, 3, 5}));
    }

    void theSelectedInvoiceFollowsItsReads() {
        FakeInvoices fake;
        fake.statuses = {"UNPAID", "UNPAID"};
        fake.detailDelayMs = 20;
        InvoicesProvider store(invoiceSource(fake));
        // The note marks this copy, so the checks can tell it from the one the read brings, whose
        // note is "fresh".
        store.setSelectedInvoice(FakeInvoices::invoice(1, "UNPAID", "in hand"));

        // The same id stays visible while it is read again; another id does not.
        auto same = store.loadInvoice(1);
        QVERIFY(store.isLoadingDetail());
        QCOMPARE(store.selectedInvoice()->notes, QStringLiteral("in hand"));
        test::run(std::move(same));
        QCOMPARE(store.selectedInvoice()->notes, QStringLiteral("fresh"));
        auto other = store.loadInvoice(2);
        // Emptied as soon as the read starts, so the details of invoice 1 are never shown for
        // invoice 2.
        QVERIFY(!store.selectedInvoice());
        test::run(std::move(other));
        QCOMPARE(store.selectedInvoice()->id, 2);

        // A slow read of one invoice never replaces the one chosen after it.
        auto slow = store.loadInvoice(1);
        // Chosen while invoice 1 is still being read. The late reply must be dropped, and the busy
        // state must end as well.
        store.setSelectedInvoice(FakeInvoices::invoice(2, "PAID"));
        test::run(std::move(slow));
        QCOMPARE(store.selectedInvoice()->id, 2);
        QVERIFY(!store.isLoadingDetail());

        // A failed detail read does not throw; its message goes to detailError(), apart from the
        // list's error, and nothing stays selected.
        test::run(store.loadInvoice(404));
        QCOMPARE(store.detailError(), QStringLiteral("Invoice not found (id=404)"));
        QVERIFY(!store.selectedInvoice());
    }

    void invoiceWritesReloadWhatTheyChanged() {
        FakeInvoices fake;
        fake.statuses = {"UNPAID", "UNPAID", "UNPAID"};
        InvoicesProvider store(invoiceSource(fake));
        // Makes invoice 2 the open one, which decides below whether a payment also reads the
        // details again.
        test::run(store.loadInvoice(2));
        fake.calls.clear();

        test::run(store.recordPayment(3, "Cash", "2024-04-01", Money(5)));
        QCOMPARE(fake.calls, (QStringList{"pay 3", "page 1"}));  // 3 is not the one open
        fake.calls.clear();
        test::run(store.recordPayment(2, "Cash", "2024-04-01", Money(5)));
        // The same payment on the open invoice needs a third call, or its details would still show
        // the amounts from before.
        QCOMPARE(fake.calls, (QStringList{"pay 2", "page 1", "invoice 2"}));
        fake.calls.clear();
        test::run(store.update(3, {}));
        // An update differs from a payment: it reads the changed invoice even though another one
        // was open, and that invoice becomes the selected one.
        QCOMPARE(fake.calls, (QStringList{"update 3", "page 1", "invoice 3"}));
        QCOMPARE(store.selectedInvoice()->id, 3);

        fake.calls.clear();
        QCOMPARE(test::run(store.save({})).value().id, 9);
        QCOMPARE(test::run(store.createCreditNote(3, "Damaged")).number, QStringLiteral("CN-1"));
        // Saving reads page 1 again but no details, and a credit note reads nothing again.
        QCOMPARE(fake.calls, (QStringList{"save", "page 1", "credit note 3"}));

        test::run(store.remove(3));
        // The open invoice no longer exists, so it must not stay selected.
        QVERIFY(!store.selectedInvoice());
    }
};

QTEST_GUILESS_MAIN(ListStoresTest)

}  // namespace test_list_stores

#include "test_list_stores.moc"
