// SalesRepository and the shared paging and cache core against a small
// scripted HTTP server on 127.0.0.1 that can go away and come back on the
// same address.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/repositories/repository_base.h"
#include "core/repositories/sales_repository.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_sales_repository {

namespace {

// Members of extra are inserted last and replace one of the same name, so a caller can add to the
// standard row or override it.
QJsonObject row(int id, const QJsonObject& extra = {}) {
    QJsonObject o{{"id", id}, {"number", QStringLiteral("DOC-%1").arg(id)}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

// Without a total the key is left out of the reply entirely, which is not the same as sending
// null. The reader then has to find a figure itself.
QJsonObject pageReply(const QJsonArray& rows, const QJsonValue& total = QJsonValue::Undefined) {
    QJsonObject o{{"success", true}, {"data", rows}};
    if (!total.isUndefined())
        o.insert("total", total);
    return o;
}

// The overloads of idOf let idsOf treat raw JSON rows and typed rows alike; a new row type needs
// an overload here.
int idOf(const QJsonObject& row) {
    return row.value("id").toInt();
}
int idOf(const SimpleNote& row) {
    return row.id.toInt();
}
// A document without an id counts as 0, so it would show up in a comparison instead of stopping
// the test.
int idOf(const SalesDoc& row) {
    return int(row.id.value_or(0));
}

// Keeps the order of the rows, so the comparisons below also check sorting.
template <typename Row>
QList<int> idsOf(const QList<Row>& rows) {
    QList<int> ids;
    for (const auto& r : rows) ids << idOf(r);
    return ids;
}

// The typed requests the write table sends.
InvoiceRequest sampleInvoice() {
    // Serves twice: runWrite sends this request, and the data table builds the expected body from
    // the same function, so the two cannot drift apart.
    InvoiceRequest r;
    r.customerId = 3;
    r.date = QDate(2024, 4, 1);
    r.notes = QStringLiteral("n");
    return r;
}
// The flag tells a sales order from a quotation; the remaining fields are the same for both.
SalesDocRequest sampleDoc(bool order) {
    SalesDocRequest r;
    r.order = order;
    r.date = QDate(2024, 4, 1);
    r.notes = QStringLiteral("n");
    return r;
}
// An update sends the body of a create plus the record's id. The parameter is a copy, so the
// caller's object stays as it was.
QJsonObject withId12(QJsonObject body) {
    body.insert("id", 12);
    return body;
}

SalesRepository& repo() {
    return SalesRepository::instance();
}

// A repository over the shared core for lists the sales module does not
// have: a whole-list read of categories (snapshot only).
class CategoriesRepo : public RepositoryBase {
public:
    // Shares the ApiService of the other repositories, and with it the base address and session
    // that decide the cache scope.
    CategoriesRepo() : RepositoryBase(ApiService::instance()) {}
    // Asks for pages of 200 and names a snapshot key but no table, so offline the list can come
    // from the snapshot alone. The rows pass through unchanged in both directions.
    QCoro::Task<PaginatedResult<QJsonObject>> all() {
        PageRequest first;
        first.path = QStringLiteral("/inventory.php");
        first.action = QStringLiteral("categories");
        first.limit = 200;
        ListCache<QJsonObject> cache;
        cache.snapshotKey = QStringLiteral("cache_categories");
        cache.toJson = [](const QJsonObject& o) {
            return o;
        };
        // The function objects are locals of the coroutine, so they stay alive in its frame until
        // the awaited read has finished.
        const std::function<QJsonObject(const QJsonObject&)> rows = [](const QJsonObject& o) {
            return o;
        };
        co_return co_await wholeListRead(first, rows, cache);
    }
};

}  // namespace

// The server is scripted: a test sets the next reply, makes a call, then looks at the request sent
// and at what landed in the local database. Environment and database are new for each test, so
// caches and queued writes never carry over.
class SalesRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_server;

    // Worked out anew on each call, so it follows every change of business, user or base address.
    static QString scope() { return RepositoryBase::cacheScope(ApiService::instance().baseUrl()); }
    std::optional<QString> snapshot(const QString& key) const {
        return test::run(LocalDatabase::instance().getSnapshot(key, scope()));
    }
    // Reads the cached rows of one table for the current scope. They come highest id first,
    // whatever order the server sent, and the expected lists below rely on that.
    QList<QJsonObject> tableRows(const QString& table) const {
        const QString scope = RepositoryBase::cacheScope(ApiService::instance().baseUrl());
        return test::run(LocalDatabase::instance().getAllJson(table, scope));
    }
    // The user stays "7", so switching with this changes the business alone.
    void setBusiness(const QString& id) { SessionScope::setCurrent({id, QStringLiteral("7")}); }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        test::run(ApiService::instance().init());
        // The server's delay of 1200 in the receive time-out case lies between these two limits,
        // so it is the 400 that cuts such a reply off while keeping the test short.
        ApiService::instance().setTimeoutsForTesting(2000, 400);
    }

    void init() {
        // The server may have been stopped by the test before. It has to run before its address is
        // handed to the client further down.
        m_server->start();
        m_env.reset();  // one environment at a time: a leaving one resets the stores
        m_env = std::make_unique<test::TestEnv>();
        // A new database file in the new environment's folder, so a test starts without tables,
        // snapshots or queued writes from the one before.
        LocalDatabase::instance().resetForTesting(m_env->dir() +
                                                  QStringLiteral("/veltrona_erp.db"));
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        // Sets business "1" and user "7", the scope under which the tests look for caches unless
        // they switch it themselves.
        setBusiness(QStringLiteral("1"));
        m_server->clearRequests();
        // A test that sets no reply of its own gets a successful empty page.
        m_server->reply(200, pageReply({}));
    }

    // Runs after a failed test too, so a test that stops half-way leaves neither a running server
    // nor an environment behind.
    void cleanup() {
        m_server->stop();
        m_env.reset();
    }

    // ---- paging ----------------------------------------------------------

    void pageRequestsCarryTheirKeysInOrder() {
        // Here the page size comes first and the page number second; the lists below take the page
        // and use 50 rows.
        test::run(repo().getInvoicesPage(20, 3));
        QCOMPARE(m_server->last().targetText(),
                 QStringLiteral("/erp/api/sales.php?action=invoices&page=3&limit=20"));
        // The text is trimmed and then encoded: as %26 the ampersand stays part of the search
        // instead of starting a new parameter.
        test::run(repo().getQuotationsPage(true, 2, QStringLiteral("  Acme & Co ")));
        QCOMPARE(m_server->last().targetText(),
                 QStringLiteral("/erp/api/sales.php?action=quotations&page=2&limit=50"
                                "&is_proforma=1&query=Acme%20%26%20Co"));
        // A search of blanks is no search, so the parameter is left out.
        test::run(repo().getSalesOrdersPage(1, QStringLiteral("   ")));
        QCOMPARE(m_server->last().targetText(),
                 QStringLiteral("/erp/api/sales.php?action=orders&page=1&limit=50"));
        test::run(repo().getDeliveryChallansPage(4));
        QCOMPARE(m_server->last().targetText(),
                 QStringLiteral("/erp/api/sales.php?action=delivery_challans&page=4&limit=50"));
    }

    void pageFiguresAreReadLeniently_data() {
        QTest::addColumn<QByteArray>("extra");  // members beside three rows of data
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("limit");
        QTest::addColumn<bool>("hasMore");
        // More rows follow while page × limit is below the total: 2 × 50 = 100 is less than 120.
        QTest::newRow("numbers") << QByteArray(R"("total":120,"page":2,"limit":50)") << 120 << 2
                                 << 50 << true;
        // Whole numbers sent as text count too: 1 × 3 is less than 37.
        QTest::newRow("texts") << QByteArray(R"("total":"37","page":"1","limit":"3")") << 37 << 1
                               << 3 << true;
        // 3 × 50 = 150 covers the total of 103, so this page is the last.
        QTest::newRow("last page")
            << QByteArray(R"("total":103,"page":3,"limit":50)") << 103 << 3 << 50 << false;
        // 37.5 is not a whole number, so the total falls back to the three rows received. The page
        // falls back to the one asked for, 2, and the limit to the 50 asked for.
        QTest::newRow("total 37.5 and junk")
            << QByteArray(R"("total":"37.5","page":"x")") << 3 << 2 << 50 << false;
        QTest::newRow("total abc, null limit")
            << QByteArray(R"("total":"abc","limit":null)") << 3 << 2 << 50 << false;
        QTest::newRow("all missing") << QByteArray() << 3 << 2 << 50 << false;
    }

    void pageFiguresAreReadLeniently() {
        QFETCH(QByteArray, extra);
        QFETCH(int, total);
        QFETCH(int, page);
        QFETCH(int, limit);
        QFETCH(bool, hasMore);
        // The reply is put together as text, so that wrong types and missing members reach the
        // reader exactly as written. The comma goes in just when there are extra members.
        QByteArray body = R"({"success":true,"data":[{"id":1},{"id":2},{"id":3}])";
        if (!extra.isEmpty())
            body += "," + extra;
        m_server->reply(200, body + "}");
        // Page 2 is asked for, which is the figure the rows with an unreadable or missing page
        // expect back.
        const auto result = test::run(repo().getCreditNotesPage(2));
        QCOMPARE(idsOf(result.data), (QList<int>{1, 2, 3}));
        QCOMPARE(result.total, total);
        QCOMPARE(result.page, page);
        QCOMPARE(result.limit, limit);
        QCOMPARE(result.hasMore(), hasMore);
        QVERIFY(!result.fromCache);
    }

    void unreadableRepliesFail_data() {
        QTest::addColumn<QByteArray>("body");
        // Three ways to be unreadable: data of the wrong type, one wrong row among good ones, and
        // no JSON at all. One bad row is enough to reject the page.
        QTest::newRow("data is an object") << QByteArray(R"({"data":{"id":1}})");
        QTest::newRow("a row is a number") << QByteArray(R"({"data":[{"id":1},5]})");
        QTest::newRow("not JSON") << QByteArray("<html>oops</html>");
    }

    void unreadableRepliesFail() {
        QFETCH(QByteArray, body);
        // Even page 1 with a cache to fall back on: a reply came, and it is wrong.
        m_server->reply(200, pageReply({row(1)}));
        test::run(repo().getCreditNotesPage(1));
        // The good page read before this has filled the cache, so falling back would be possible
        // and would go unnoticed without the check below.
        m_server->reply(200, body);
        QVERIFY_THROWS_EXCEPTION(std::exception, test::run(repo().getCreditNotesPage(1)));
    }

    void invoicePageRowsAreInvoices() {
        // The amount arrives here under "total"; a created invoice further down has it under
        // "total_amount", and both end up in totalAmount.
        m_server->reply(200, pageReply({QJsonObject{{"id", 4},
                                                    {"invoice_number", "INV-4"},
                                                    {"total", 1180.5},
                                                    {"payment_status", "PARTIAL"}}},
                                       2));
        const InvoicePage page = test::run(repo().getInvoicesPage(50, 1));
        QCOMPARE(page.data.size(), 1);
        QCOMPARE(page.data[0].invoiceNumber, QStringLiteral("INV-4"));
        QCOMPARE(page.data[0].totalAmount, Money::fromString("1180.5"));
        QVERIFY(page.data[0].isPartial());
        // The table keeps the record's own JSON, so it reads back the same.
        const auto stored = tableRows(QStringLiteral("sales_invoices"));
        QCOMPARE(stored.size(), 1);
        // Compares whole invoices, so a field lost between reply, table and reading back would
        // show.
        QCOMPARE(Invoice::fromJson(stored[0]), page.data[0]);
    }

    // ---- page-1 caches ---------------------------------------------------

    void onlyCacheablePagesAreCached_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("cached");
        // Page 1 without a search is the one cacheable case; a search of blanks counts as none.
        QTest::newRow("page 1") << 1 << QString() << true;
        QTest::newRow("page 1, blank query") << 1 << QStringLiteral("  ") << true;
        QTest::newRow("page 1 with a query") << 1 << QStringLiteral("acme") << false;
        QTest::newRow("page 2") << 2 << QString() << false;
    }

    void onlyCacheablePagesAreCached() {
        QFETCH(int, page);
        QFETCH(QString, query);
        QFETCH(bool, cached);
        m_server->reply(200, pageReply({row(5), row(3)}, 2));
        test::run(repo().getSalesOrdersPage(page, query));
        // Snapshot and table go together: either both are written or neither is.
        QCOMPARE(snapshot(QStringLiteral("cache_sales_orders")).has_value(), cached);
        QCOMPARE(idsOf(tableRows(QStringLiteral("sales_orders"))),
                 (cached ? QList<int>{5, 3} : QList<int>{}));
        // Nothing under the bare key: caches belong to a business and user.
        QVERIFY(!test::run(LocalDatabase::instance().getSnapshot("cache_sales_orders", "")));
        // Caches live in the local database, so the preferences must stay empty.
        QVERIFY(Preferences::instance().keys().isEmpty());
    }

    void offlinePageOneComesFromTheCacheOfThisBusinessOnly() {
        // The third row has no id and cannot go into the table, so offline there will be two rows.
        // The total of 120 makes the online page say that more follow.
        m_server->reply(200, pageReply({row(2), row(9), QJsonObject{{"note", "no id"}}}, 120));
        const auto online = test::run(repo().getDeliveryChallansPage(1));
        QVERIFY(online.hasMore());
        m_server->stop();

        const auto offline = test::run(repo().getDeliveryChallansPage(1));
        QVERIFY(offline.fromCache);
        QCOMPARE(idsOf(offline.data), (QList<int>{9, 2}));  // table rows, newest id first
        // Offline the total is the number of rows at hand, not the 120 the server once gave.
        QCOMPARE(offline.total, 2);
        QCOMPARE(offline.page, 1);
        QCOMPARE(offline.limit, 50);
        QVERIFY(!offline.hasMore());  // a cached page ends the paging
        QCOMPARE(test::errorOf(repo().getDeliveryChallansPage(2)),
                 QStringLiteral("Cannot connect to server."));

        // Another business with the same user finds no cache, so the connection error comes
        // through instead of someone else's rows.
        setBusiness(QStringLiteral("2"));
        QCOMPARE(test::errorOf(repo().getDeliveryChallansPage(1)),
                 QStringLiteral("Cannot connect to server."));
        SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("8")});  // another user
        QCOMPARE(test::errorOf(repo().getDeliveryChallansPage(1)),
                 QStringLiteral("Cannot connect to server."));
        // Switching away did not delete anything: back in the first scope the same rows answer
        // again.
        setBusiness(QStringLiteral("1"));
        QCOMPARE(idsOf(test::run(repo().getDeliveryChallansPage(1)).data), (QList<int>{9, 2}));
    }

    void aScopeThatIsNotAPlainTokenIsRefused() {
        // The scope names a per-business copy of a cache table.
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::run(LocalDatabase::instance().getAllJson(
                                                  "sales_invoices", "1; DROP TABLE quotations")));
        // Writing is refused in the same way as reading, so a bad scope cannot create a table
        // either.
        QVERIFY_THROWS_EXCEPTION(SqliteError, test::run(LocalDatabase::instance().upsertAll(
                                                  "customers", {QVariantMap{{"id", 1}}}, "../x")));
    }

    void onlyAMissingReplyFallsBack_data() {
        QTest::addColumn<int>("status");  // 0: the server is down
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("error");  // empty: answered from the cache
        // The first two rows get no reply in time and are answered from the cache. In the others
        // the server did reply, so its refusal is shown, cached rows or not.
        QTest::newRow("connection refused") << 0 << QByteArray() << 0 << QString();
        QTest::newRow("receive time-out") << 200 << QByteArray("{}") << 1200 << QString();
        QTest::newRow("401") << 401
                             << QByteArray(R"({"success":false,"message":"Session expired"})") << 0
                             << QStringLiteral("Session expired");
        QTest::newRow("403") << 403 << QByteArray(R"({"success":false,"message":"Not allowed"})")
                             << 0 << QStringLiteral("Not allowed");
        QTest::newRow("500 with message")
            << 500 << QByteArray(R"({"message":"Database is locked"})") << 0
            << QStringLiteral("Database is locked");
        // A body that holds no message leaves just the status to report.
        QTest::newRow("503 HTML page")
            << 503 << QByteArray("<html>busy</html>") << 0 << QStringLiteral("Server error: 503");
    }

    void onlyAMissingReplyFallsBack() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, delayMs);
        QFETCH(QString, error);
        // Fills the cache first, so that each case could fall back and the difference lies in the
        // kind of failure alone.
        m_server->reply(200, pageReply({row(1), row(2)}));
        test::run(repo().getCreditNotesPage(1));

        if (status == 0)
            m_server->stop();
        else
            m_server->reply(status, body, delayMs);
        if (error.isEmpty()) {
            const auto page = test::run(repo().getCreditNotesPage(1));
            QVERIFY(page.fromCache);
            // The reversed order, highest id first, shows that the rows come from the table and
            // not from the reply as it was sent.
            QCOMPARE(idsOf(page.data), (QList<int>{2, 1}));
        } else {
            QCOMPARE(test::errorOf(repo().getCreditNotesPage(1)), error);
        }
    }

    void snapshotStandsInWhenTheTableHasNoRows_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("rows");
        // An empty list and rows without ids both leave the table empty, yet the snapshot still
        // answers: with no rows in the first case, with both rows in the second.
        QTest::newRow("empty list") << QByteArray(R"({"data":[]})") << true << 0;
        QTest::newRow("rows without ids")
            << QByteArray(R"({"data":[{"n":1},{"n":2}]})") << true << 2;
        // Null or missing data is accepted online and written to the snapshot, but holds no list,
        // so offline it does not count as an answer.
        QTest::newRow("null data") << QByteArray(R"({"data":null})") << false << 0;
        QTest::newRow("no data") << QByteArray(R"({"success":true})") << false << 0;
    }

    void snapshotStandsInWhenTheTableHasNoRows() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, answered);
        QFETCH(int, rows);
        m_server->reply(200, reply);
        test::run(repo().getCreditNotesPage(1));
        // Holds in all four cases; what differs is whether the stored text can be used once the
        // server is gone.
        QVERIFY(snapshot(QStringLiteral("cache_credit_notes")).has_value());
        m_server->stop();
        if (answered) {
            const auto page = test::run(repo().getCreditNotesPage(1));
            QCOMPARE(page.data.size(), rows);
            QCOMPARE(page.total, rows);
            QVERIFY(page.fromCache);
        } else {
            // With an empty table and no list in the snapshot, the original connection error is
            // what the caller gets.
            QCOMPARE(test::errorOf(repo().getCreditNotesPage(1)),
                     QStringLiteral("Cannot connect to server."));
        }
    }

    void offlineQuotationListsKeepTheirKinds() {
        // One table collects both kinds from both lists; the snapshots stay apart.
        m_server->reply(200, pageReply({row(1, {{"is_proforma", 0}}),
                                        row(2, {{"is_proforma", true}}), row(3)}));
        test::run(repo().getQuotationsPage(false, 1));
        m_server->reply(200,
                        pageReply({row(4, {{"is_proforma", 1}}), row(5, {{"is_proforma", "1"}}),
                                   row(6, {{"is_proforma", "yes"}})}));
        test::run(repo().getQuotationsPage(true, 1));
        // All six rows are in the one table, so an offline list has to pick its own kind out of
        // them.
        QCOMPARE(idsOf(tableRows(QStringLiteral("quotations"))), (QList<int>{6, 5, 4, 3, 2, 1}));
        m_server->stop();

        const auto proforma = test::run(repo().getQuotationsPage(true, 1));
        // Just the number 1 and the text "1" mark a proforma, so rows 4 and 5 qualify.
        QCOMPARE(idsOf(proforma.data), (QList<int>{5, 4}));
        QCOMPARE(proforma.total, 2);
        const auto quotations = test::run(repo().getQuotationsPage(false, 1));
        // Everything else counts as a quotation: 0, true, "yes" and no mark. Row 6 is here
        // although it came with the proforma list, because its mark decides and not the list that
        // brought it.
        QCOMPARE(idsOf(quotations.data), (QList<int>{6, 3, 2, 1}));
        QVERIFY(quotations.fromCache && proforma.fromCache);
    }

    // Each page 1 replaces the list's rows; an offline page has at most the
    // rows of one page, and the other kind of quotation keeps its rows.
    void aCachedPageReplacesItsRowsAndAnOfflinePageIsOnePage() {
        // Rows 1 to 3 must be gone after the next read, not kept beside 4 and 5.
        m_server->reply(200, pageReply({row(1), row(2), row(3)}));
        test::run(repo().getCreditNotesPage(1));
        m_server->reply(200, pageReply({row(5), row(4)}));
        test::run(repo().getCreditNotesPage(1));
        QCOMPARE(idsOf(tableRows(QStringLiteral("credit_notes"))), (QList<int>{5, 4}));

        // Ids 100 to 159, sixty rows in answer to a request for fifty.
        QJsonArray sixty;
        for (int id = 100; id < 160; ++id) sixty.append(row(id));
        m_server->reply(200, pageReply(sixty));  // more rows than the page asked
        test::run(repo().getDeliveryChallansPage(1));

        // Rows 1 and 2 are proformas. The two quotation pages that follow may replace each other's
        // rows but not these.
        m_server->reply(200,
                        pageReply({row(1, {{"is_proforma", 1}}), row(2, {{"is_proforma", 1}})}));
        test::run(repo().getQuotationsPage(true, 1));
        m_server->reply(200, pageReply({row(3), row(4)}));
        test::run(repo().getQuotationsPage(false, 1));
        m_server->reply(200, pageReply({row(5), row(6)}));
        test::run(repo().getQuotationsPage(false, 1));
        // 3 and 4 gave way to 5 and 6, while 1 and 2 of the other kind stayed.
        QCOMPARE(idsOf(tableRows(QStringLiteral("quotations"))), (QList<int>{6, 5, 2, 1}));

        m_server->stop();
        QCOMPARE(idsOf(test::run(repo().getCreditNotesPage(1)).data), (QList<int>{5, 4}));
        const auto challans = test::run(repo().getDeliveryChallansPage(1));
        QCOMPARE(challans.data.size(), 50);
        // Of the sixty rows the fifty with the highest ids answer, starting at 159.
        QCOMPARE(idOf(challans.data.first()), 159);
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(true, 1)).data), (QList<int>{2, 1}));
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(false, 1)).data), (QList<int>{6, 5}));
    }

    // Snapshots an older version kept in the preferences move into the local
    // database on first use and leave the preferences.
    void oldPreferenceSnapshotsMoveIntoTheDatabase() {
        Preferences& prefs = Preferences::instance();
        // The old key is the list's name with the scope appended; this one belongs to the current
        // business and user.
        prefs.setString("cache_credit_notes_" + scope(), R"([{"id":4},{"id":7}])");
        prefs.setString("cache_quotations_proforma", "[]");  // from before scopes
        prefs.setString("theme_mode", "dark");
        m_server->stop();
        // The table is empty, so the moved snapshot answers in its own order, 4 before 7. The
        // server is down, so the rows can come from nowhere else.
        QCOMPARE(idsOf(test::run(repo().getCreditNotesPage(1)).data), (QList<int>{4, 7}));
        // An ordinary setting is left alone; just the cache entries leave the preferences.
        QCOMPARE(prefs.keys(), QStringList{"theme_mode"});
        // A key without a scope is stored under the empty scope, so no business picks it up as its
        // own.
        QCOMPARE(test::run(LocalDatabase::instance().getSnapshot("cache_quotations_proforma", "")),
                 QString("[]"));
    }

    void offlineQuotationFallsBackToItsOwnSnapshot() {
        // Rows without ids reach only the snapshot of the kind asked.
        m_server->reply(200, R"({"data":[{"customer_name":"Q"}]})");
        test::run(repo().getQuotationsPage(false, 1));
        m_server->reply(200, R"({"data":[{"customer_name":"P1"},{"customer_name":"P2"}]})");
        test::run(repo().getQuotationsPage(true, 1));
        m_server->stop();
        // Two rows here and one below: each list finds its own snapshot, although the proforma
        // list was read last.
        QCOMPARE(test::run(repo().getQuotationsPage(true, 1)).data.size(), 2);
        const auto q = test::run(repo().getQuotationsPage(false, 1));
        QCOMPARE(q.data.size(), 1);
        QCOMPARE(q.data[0].customerName, QStringLiteral("Q"));
    }

    // ---- invoice detail ------------------------------------------------

    void invoiceDetailTakesTheTopLevelLines_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("error");
        // Lines beside the invoice win over those inside it, so one line is expected and not two.
        QTest::newRow("lines beside the invoice")
            << QByteArray(R"({"invoice":{"id":7,"items":[{"id":1},{"id":2}]},"items":[{"id":3}]})")
            << 1 << QString();
        // Lines inside the invoice are not used even when there are no others, so the count is 0.
        QTest::newRow("lines only inside")
            << QByteArray(R"({"invoice":{"id":7,"items":[{"id":1}]}})") << 0 << QString();
        QTest::newRow("null lines")
            << QByteArray(R"({"invoice":{"id":7},"items":null})") << 0 << QString();
        // Without an invoice object there is nothing to show, whether it is missing, null or a
        // list. The message names the id that was asked for.
        QTest::newRow("no invoice") << QByteArray(R"({"success":true,"items":[]})") << 0
                                    << QStringLiteral("Invoice not found (id=7)");
        QTest::newRow("invoice null")
            << QByteArray(R"({"invoice":null})") << 0 << QStringLiteral("Invoice not found (id=7)");
        QTest::newRow("invoice a list")
            << QByteArray(R"({"invoice":[]})") << 0 << QStringLiteral("Invoice not found (id=7)");
    }

    void invoiceDetailTakesTheTopLevelLines() {
        QFETCH(QByteArray, reply);
        QFETCH(int, lines);
        QFETCH(QString, error);
        m_server->reply(200, reply);
        // The error cases end here, as there is no invoice to look at.
        if (!error.isEmpty()) {
            QCOMPARE(test::errorOf(repo().getInvoice(7)), error);
            return;
        }
        const Invoice invoice = test::run(repo().getInvoice(7));
        QCOMPARE(invoice.id, 7);
        QCOMPARE(invoice.items.size(), lines);
        QCOMPARE(m_server->last().targetText(),
                 QStringLiteral("/erp/api/sales.php?action=invoice_detail&id=7"));
    }

    // ---- writes ----------------------------------------------------------

    void writesSendTheirRequestAndDropTheirSnapshot_data() {
        // op selects the call in runWrite, so the numbers here and the cases there must stay in
        // step.
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("dropped");  // empty: none
        const QString s = QStringLiteral("/erp/api/sales.php?action=");
        QTest::newRow("saveInvoice") << 0 << "POST" << s + "create_invoice"
                                     << sampleInvoice().toJson() << "cache_sales_invoices";
        QTest::newRow("updateInvoice")
            << 1 << "POST" << s + "update_invoice" << withId12(sampleInvoice().toJson())
            << "cache_sales_invoices";
        // The amount goes out as a number, 250.75, not as text.
        QTest::newRow("recordPayment") << 2 << "POST" << s + "record_payment"
                                       << QJsonObject{{"invoice_id", 12},
                                                      {"amount", 250.75},
                                                      {"mode", "UPI"},
                                                      {"payment_date", "2024-04-01"}}
                                       << "cache_sales_invoices";
        // A delete carries the id in the address and sends no body.
        QTest::newRow("deleteInvoice") << 3 << "DELETE" << s + "delete_invoice&id=12"
                                       << QJsonObject() << "cache_sales_invoices";
        // The one write in this table that drops no snapshot.
        QTest::newRow("createCreditNote")
            << 4 << "POST" << s + "create_credit_note"
            << QJsonObject{{"invoice_id", 12}, {"reason", "Damaged"}} << QString();
        QTest::newRow("deleteCreditNote") << 5 << "DELETE" << s + "delete_credit_note&id=12"
                                          << QJsonObject() << "cache_credit_notes";
        QTest::newRow("deleteDeliveryChallan")
            << 6 << "DELETE" << s + "delete_delivery_challan&id=12" << QJsonObject()
            << "cache_delivery_challans";
        // Updates go out as POST with id 12 inside the body, not in the address.
        QTest::newRow("updateSalesOrder")
            << 7 << "POST" << s + "update_order" << withId12(sampleDoc(true).toJson())
            << "cache_sales_orders";
        QTest::newRow("deleteSalesOrder")
            << 8 << "DELETE" << s + "delete_order&id=12" << QJsonObject() << "cache_sales_orders";
        // Just the quotation snapshot is dropped; the proforma one is expected to stay, for the
        // delete below as well.
        QTest::newRow("updateQuotation")
            << 9 << "POST" << s + "update_quotation" << withId12(sampleDoc(false).toJson())
            << "cache_quotations";
        QTest::newRow("deleteQuotation") << 10 << "DELETE" << s + "delete_quotation&id=12"
                                         << QJsonObject() << "cache_quotations";
    }

    // Bodies are built before the co_await: a braced temporary inside a
    // co_await expression is miscompiled by g++ 12.
    QCoro::Task<> runWrite(int op) {
        // All arguments are built for each op, used or not, so every co_await below takes named
        // values.
        const InvoiceRequest invoice = sampleInvoice();
        const SalesDocRequest order = sampleDoc(true);
        const SalesDocRequest quotation = sampleDoc(false);
        const QString mode = QStringLiteral("UPI");
        const QString date = QStringLiteral("2024-04-01");
        const QString reason = QStringLiteral("Damaged");
        const Money amount = Money::fromString("250.75");
        switch (op) {
            case 0:
                co_await repo().saveInvoice(invoice);
                break;
            case 1:
                co_await repo().updateInvoice(12, invoice);
                break;
            case 2:
                co_await repo().recordPayment(12, mode, date, amount);
                break;
            case 3:
                co_await repo().deleteInvoice(12);
                break;
            case 4:
                co_await repo().createCreditNote(12, reason);
                break;
            case 5:
                co_await repo().deleteCreditNote(12);
                break;
            case 6:
                co_await repo().deleteDeliveryChallan(12);
                break;
            case 7:
                co_await repo().updateSalesOrder(12, order);
                break;
            case 8:
                co_await repo().deleteSalesOrder(12);
                break;
            case 9:
                co_await repo().updateQuotation(12, quotation);
                break;
            // Stands for op 10. A new op needs a case of its own above, or it would delete a
            // quotation instead.
            default:
                co_await repo().deleteQuotation(12);
        }
    }

    void writesSendTheirRequestAndDropTheirSnapshot() {
        QFETCH(int, op);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QJsonObject, body);
        QFETCH(QString, dropped);
        // Every key named in the table, plus the proforma one, is seeded and checked, so a write
        // that drops one snapshot too many is noticed.
        const QStringList keys{"cache_sales_invoices",    "cache_credit_notes",
                               "cache_delivery_challans", "cache_sales_orders",
                               "cache_quotations",        "cache_quotations_proforma"};
        // Just the presence of a snapshot matters here, so an empty list will do as its text. It
        // is called again later because an accepted write removes one.
        auto seed = [&] {
            for (const QString& k : keys)
                test::run(LocalDatabase::instance().putSnapshot(k, scope(), "[]"));
        };

        // Refused: an error status, or success false with its message. Nothing dropped.
        seed();
        m_server->reply(422, QJsonObject{{"success", false}, {"message", "Amount too large"}});
        QCOMPARE(test::errorOf(runWrite(op)), QStringLiteral("Amount too large"));
        // Status 200 is not enough: a reply with success false is a refusal too.
        m_server->reply(200, QJsonObject{{"success", false}, {"message", "Invoice is locked"}});
        QCOMPARE(test::errorOf(runWrite(op)), QStringLiteral("Invoice is locked"));
        // A refusal without a message gets a standard text.
        m_server->reply(200, QJsonObject{{"success", false}});
        QCOMPARE(test::errorOf(runWrite(op)), QStringLiteral("Rejected by server."));
        // Holds after three refusals in a row. The key is printed on failure, since the line is
        // the same for all six.
        for (const QString& k : keys) QVERIFY2(snapshot(k), qPrintable(k));

        m_server->clearRequests();
        m_server->reply(200, QJsonObject{{"success", true}, {"id", 12}});
        QCOMPARE(test::errorOf(runWrite(op)), QString());
        const auto sent = m_server->last();
        QCOMPARE(QString::fromStdString(sent.method), method);
        QCOMPARE(sent.targetText(), target);
        // For a POST the whole body is compared; a delete must send none.
        if (method == "POST")
            QCOMPARE(sent.json(), body);
        else
            QVERIFY(sent.body.empty());
        // Each key but the dropped one must still be there. Where dropped is empty, all six must.
        for (const QString& k : keys) QCOMPARE(snapshot(k).has_value(), k != dropped);

        // Without a connection the write is queued, counts as done and drops
        // the same snapshot.
        seed();
        m_server->stop();
        QCOMPARE(test::errorOf(runWrite(op)), QString());
        for (const QString& k : keys) QCOMPARE(snapshot(k).has_value(), k != dropped);
        const auto queued = test::run(LocalDatabase::instance().getPendingOps());
        // The database is new for each test, so one entry shows that neither the refused writes
        // nor the accepted one were queued.
        QCOMPARE(queued.size(), 1);
        // The entry keeps the business it was made for beside the request itself.
        QCOMPARE(queued[0].value("business_id").toString(), QStringLiteral("1"));
        QCOMPARE(queued[0].value("method").toString(), method);
    }

    // The created invoice's header; none when the reply holds no invoice or
    // the write was queued offline.
    void saveInvoiceAnswersTheCreatedHeader() {
        m_server->reply(200, QJsonObject{{"success", true},
                                         {"invoice", QJsonObject{{"id", 41},
                                                                 {"invoice_number", "INV-41"},
                                                                 {"total_amount", "118.00"}}}});
        // An empty request is enough, because just the reading of the reply is tested. The amount
        // comes as the text "118.00" and is read as Money(118).
        const std::optional<Invoice> saved = test::run(repo().saveInvoice({}));
        QVERIFY(saved);
        QCOMPARE(saved->id, 41);
        QCOMPARE(saved->invoiceNumber, QStringLiteral("INV-41"));
        QCOMPARE(saved->totalAmount, Money(118));
        QVERIFY(saved->items.isEmpty());
        // An id alone is no invoice header: the save succeeds but there is nothing to hand back.
        m_server->reply(200, QJsonObject{{"success", true}, {"invoice_id", 41}});
        QVERIFY(!test::run(repo().saveInvoice({})));
        m_server->stop();
        // Queued offline, the save raises no error and answers no invoice, so a caller must not
        // take the empty result for a failure.
        QVERIFY(!test::run(repo().saveInvoice({})));
        // The two saves made online were sent and are not in the queue.
        QCOMPARE(test::run(LocalDatabase::instance().getPendingOps()).size(), 1);
    }

    void deletedRecordsLeaveTheOfflineCopy() {
        // Puts three orders and, below, two proformas into the offline copy, so that each delete
        // has a row to remove and one to leave.
        m_server->reply(200, pageReply({row(1), row(2), row(3)}));
        test::run(repo().getSalesOrdersPage(1));
        m_server->reply(200,
                        pageReply({row(3, {{"is_proforma", 1}}), row(4, {{"is_proforma", 1}})}));
        test::run(repo().getQuotationsPage(true, 1));

        m_server->reply(200, QJsonObject{{"success", true}});
        test::run(repo().deleteSalesOrder(2));
        // Record 4 is a proforma, yet it goes through the same delete as a quotation, so the row
        // has to leave the proforma list as well.
        test::run(repo().deleteQuotation(4));
        m_server->stop();
        test::run(repo().deleteSalesOrder(3));  // queued: gone from the copy too

        // Order 2 was deleted online and order 3 while offline, so just order 1 is left.
        QCOMPARE(idsOf(test::run(repo().getSalesOrdersPage(1)).data), (QList<int>{1}));
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(true, 1)).data), (QList<int>{3}));
        // The proforma snapshot is kept (deletes drop only the quotation one)
        // but without the deleted row.
        const auto proformaSnapshot = snapshot(QStringLiteral("cache_quotations_proforma"));
        QVERIFY(proformaSnapshot);
        QVERIFY(!proformaSnapshot->contains(QStringLiteral("\"id\":4")));
    }

    // ---- whole-list read -----------------------------------------------

    void wholeListReadCollectsEveryPageAndCachesIt() {
        m_server->setHandler([](const httplib::Request& req, httplib::Response& res) {
            // The reply follows the request's own page and limit, so the client's paging decides
            // which rows it gets.
            const int page = std::stoi(req.get_param_value("page"));
            const int limit = std::stoi(req.get_param_value("limit"));
            QJsonArray rows;
            // Page 3 of 200 runs from index 400 to 449 and gives ids 401 to 450, a last page of 50
            // rows. A fourth page would be empty.
            for (int i = (page - 1) * limit; i < std::min(450, page * limit); ++i)
                rows.append(QJsonObject{{"id", i + 1}, {"name", QString::number(i + 1)}});
            const QJsonObject body{
                {"data", rows}, {"total", 450}, {"page", page}, {"limit", limit}};
            res.set_content(QJsonDocument(body).toJson().toStdString(), "application/json");
        });
        CategoriesRepo categories;
        const auto all = test::run(categories.all());
        QCOMPARE(all.data.size(), 450);
        // The pages come back joined as one result that is complete in itself.
        QVERIFY(!all.fromCache && !all.hasMore());
        QStringList pages;
        for (const auto& r : m_server->requests()) pages << r.targetText();
        // 200 + 200 + 50 rows need exactly three requests, made in order.
        QCOMPARE(pages, (QStringList{"/erp/api/inventory.php?action=categories&page=1&limit=200",
                                     "/erp/api/inventory.php?action=categories&page=2&limit=200",
                                     "/erp/api/inventory.php?action=categories&page=3&limit=200"}));

        m_server->stop();
        const auto offline = test::run(categories.all());
        // No table keeps this list, so the snapshot must hold all 450 rows, not just the first or
        // the last page.
        QVERIFY(offline.fromCache);
        QCOMPARE(offline.data.size(), 450);
        // The last row is still number 450, so the pages were stored in the order they were read.
        QCOMPARE(offline.data.last().value("name").toString(), QStringLiteral("450"));
    }

    void wholeListReadEndsOnAPageThatDoesNotGrow() {
        // The same reply comes for every request: page 1 of ten rows, one at a time. By its
        // figures more rows always follow, so the read has to stop when the page number stands
        // still.
        m_server->reply(200, R"({"data":[{"id":1}],"total":10,"page":1,"limit":1})");
        CategoriesRepo categories;
        QCOMPARE(test::run(categories.all()).data.size(), 2);  // page 1, then page 2 answered "1"
        // One request for page 1 and one for page 2, whose answer ends the read; its row is still
        // counted above.
        QCOMPARE(m_server->requests().size(), size_t(2));
    }
};

QTEST_GUILESS_MAIN(SalesRepositoryTest)

}  // namespace test_sales_repository

#include "test_sales_repository.moc"
