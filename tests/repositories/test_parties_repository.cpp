// PartiesRepository against a running veltrona-server, reached through a
// recording proxy (what was asked) that can go away (offline behaviour).

#include "core/database/local_database.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/repositories/parties_repository.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"

#include <QtTest>

namespace test_parties_repository {

namespace {

// The repository is one shared object for the whole run, so what it cached for one test is still
// there in the next; the tests stay apart by signing in a new business each.
PartiesRepository& repo() {
    return PartiesRepository::instance();
}

// Row order is kept, so comparing the result with a list also checks the order of the rows.
QStringList namesOf(const QList<Customer>& rows) {
    QStringList names;
    for (const auto& r : rows) names << r.name;
    return names;
}

}  // namespace

// All tests share one environment, one server and one proxy. Each test makes its own business
// under its own tag, so neither rows on the server nor cached rows of an earlier test show up in
// it.
class PartiesRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Built from the server's port, so it is declared after the server and, members being
    // destroyed in reverse order, goes away before it.
    std::unique_ptr<test::RecordingProxy> m_proxy;

    // A new business with `count` customers "Cust-1" … straight in the
    // server's database, signed in.
    test::Shop shopWithCustomers(const QString& tag, int count) {
        const test::Shop shop = test::newShop(*m_server, tag);
        SqliteDb db;
        // This is the file the running server uses. Rows written here skip the API, so they
        // neither appear in the proxy's log nor touch the client's caches.
        db.open(m_server->dbPath());
        // One transaction for the whole loop, so hundreds of inserts cost one commit.
        db.exec("BEGIN");
        // The values follow from i, so a test can work them out: Cust-44 gets the phone 9800000044
        // and 4400 paise, which reads back as Money(44). The 500000 paise of credit read back as
        // Money(5000).
        for (int i = 1; i <= count; ++i)
            db.execute(
                "INSERT INTO parties (business_id, type, name, phone, pincode, balance_paise, "
                "credit_limit_paise, price_level) VALUES (?, 'customer', ?, ?, '411001', ?, "
                "500000, 'WHOLESALE')",
                {shop.businessId, QStringLiteral("Cust-%1").arg(i),
                 QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')), i * 100});
        // The rows have to be committed before the client reads, because the server's own
        // connection does not see an open transaction.
        db.exec("COMMIT");
        test::signInTo(*m_env, shop);
        return shop;
    }

    // The scope is worked out at the moment of the call, so this answers for the business signed
    // in now, not for one used earlier.
    bool hasSnapshot(const QString& key) const {
        return test::run(LocalDatabase::instance().getSnapshot(
                             key, RepositoryBase::cacheScope(ApiService::instance().baseUrl())))
            .has_value();
    }

private slots:
    // The order matters: the proxy needs the server's port, and the client is pointed at the
    // proxy, not at the server, so that its requests are recorded and can be cut off.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
    }

    // An earlier test may have left the proxy stopped, and its requests would still be in the log.
    // The server itself keeps running between tests.
    void init() {
        m_proxy->start();
        m_proxy->clear();
    }

    void customersPagedSearchedAndWhole() {
        shopWithCustomers(QStringLiteral("paging"), 450);

        const auto first = test::run(repo().getCustomersPage(50, 1));
        QCOMPARE(first.data.size(), 50);
        QCOMPARE(first.total, 450);
        QVERIFY(first.hasMore());
        // 9 × 50 is exactly 450, so the last page is full; the end has to be seen from the total,
        // not from a short page.
        const auto last = test::run(repo().getCustomersPage(50, 9));
        QCOMPARE(last.data.size(), 50);
        QVERIFY(!last.hasMore());

        // The search goes out trimmed; name order is the server's.
        m_proxy->clear();
        // "Cust-44" matches itself and Cust-440 to Cust-449, eleven rows, but not Cust-144, where
        // the digits do not follow the dash.
        const auto found = test::run(repo().getCustomersPage(50, 1, QStringLiteral("  Cust-44 ")));
        QCOMPARE(namesOf(found.data),
                 (QStringList{"Cust-44", "Cust-440", "Cust-441", "Cust-442", "Cust-443", "Cust-444",
                              "Cust-445", "Cust-446", "Cust-447", "Cust-448", "Cust-449"}));
        // The whole log is compared, so this also shows that one search costs one request.
        QCOMPARE(m_proxy->requests(),
                 QStringList{"GET /erp/api/parties.php?action=list&page=1&limit=50"
                             "&type=customer&query=Cust-44"});
        const Customer c = found.data.first();
        QCOMPARE(c.pincode, QStringLiteral("411001"));
        QCOMPARE(c.creditLimit, Money(5000));
        QCOMPARE(c.priceLevel, QStringLiteral("WHOLESALE"));
        QCOMPARE(c.balance, Money(44));

        // The whole list: pages of 200, one after another.
        m_proxy->clear();
        // 450 rows make pages of 200, 200 and 50, hence three requests and no fourth to find the
        // end.
        const QList<Customer> all = test::run(repo().getCustomers());
        QCOMPARE(all.size(), 450);
        // A page read twice could still give the right number of rows; distinct ids rule that out.
        QSet<int> ids;
        for (const auto& r : all) ids.insert(r.id);
        QCOMPARE(ids.size(), 450);
        QCOMPARE(
            m_proxy->requests(),
            (QStringList{"GET /erp/api/parties.php?action=list&page=1&limit=200&type=customer",
                         "GET /erp/api/parties.php?action=list&page=2&limit=200&type=customer",
                         "GET /erp/api/parties.php?action=list&page=3&limit=200&type=customer"}));

        // Offline, the cached customers answer one page and nothing more is
        // asked; the whole list answers whole. The table keeps nine columns;
        // the rest reads as defaults.
        m_proxy->stop();
        // 450 customers are cached by now, yet the offline page has 50 rows and says there are no
        // more, since no second page could be fetched.
        const auto offline = test::run(repo().getCustomersPage(50, 1));
        QVERIFY(offline.fromCache && !offline.hasMore());
        QCOMPARE(offline.data.size(), 50);
        QCOMPARE(offline.limit, 50);
        Customer cached;
        // If Cust-44 were not among the offline rows, cached would stay a default Customer and the
        // balance check below would fail.
        for (const auto& r : offline.data)
            if (r.name == QLatin1String("Cust-44"))
                cached = r;
        QCOMPARE(cached.balance, Money(44));
        QCOMPARE(cached.phone, c.phone);
        QVERIFY(cached.pincode.isEmpty());
        QCOMPARE(cached.creditLimit, Money());
        QCOMPARE(cached.priceLevel, QStringLiteral("RETAIL"));
        QCOMPARE(test::run(repo().getCustomers()).size(), 450);
        // A search is not answered from the cache, even when cached rows would match; the
        // connection error comes through instead.
        QCOMPARE(test::errorOf(repo().getCustomersPage(50, 1, QStringLiteral("Cust"))),
                 QStringLiteral("Cannot connect to server."));
    }

    // Page 1 read again and again while the list changes: the offline copy
    // is the last page 1, never the rows of every page 1 ever read.
    void aChangingPageOneReplacesItsCachedRows() {
        const test::Shop shop = shopWithCustomers(QStringLiteral("changing"), 30);
        SqliteDb db;
        db.open(m_server->dbPath());
        QStringList online;
        // Page 1 holds 8 new names and 12 old ones after round 1, 16 and 4 after round 2, and 20
        // new ones after round 3. A cache that only added rows would end with 32 of them.
        for (int round = 1; round <= 3; ++round) {
            // New customers sort ahead of the others and push them off page 1.
            for (int i = 1; i <= 8; ++i)
                db.execute(
                    "INSERT INTO parties (business_id, type, name) VALUES (?, 'customer', ?)",
                    {shop.businessId, QStringLiteral("A%1-%2").arg(round).arg(i)});
            // Overwritten in each round, so after the loop it holds the last page 1, the only one
            // expected offline.
            online = namesOf(test::run(repo().getCustomersPage(20, 1)).data);
            QCOMPARE(online.size(), 20);
        }
        // The snapshot belongs in the local database; the preferences must stay free of it.
        QVERIFY(hasSnapshot("cache_customers"));
        QVERIFY(!Preferences::instance().contains("cache_customers"));

        m_proxy->stop();
        const auto offline = test::run(repo().getCustomersPage(20, 1));
        QVERIFY(offline.fromCache);
        QStringList names = namesOf(offline.data);
        // Both lists are sorted because only the set of rows matters here, not the order the table
        // gives them in.
        names.sort();
        online.sort();
        QCOMPARE(names, online);
        // A smaller page offline: no more rows than asked.
        QCOMPARE(test::run(repo().getCustomersPage(5, 1)).data.size(), 5);
    }

    // More rows than one reply may carry (the server caps a page at 500):
    // both whole lists page to the end, and offline answer what they cached.
    void wholeListsReadPastTheServersPageCap() {
        const test::Shop shop = shopWithCustomers(QStringLiteral("many"), 600);
        SqliteDb db;
        db.open(m_server->dbPath());
        db.exec("BEGIN");
        // Vendors live in the same table as customers and differ by type, so each list must return
        // 600 rows and not 1200.
        for (int i = 1; i <= 600; ++i)
            db.execute("INSERT INTO parties (business_id, type, name) VALUES (?, 'vendor', ?)",
                       {shop.businessId, QStringLiteral("Vend-%1").arg(i)});
        db.exec("COMMIT");

        // 600 is three full pages of 200, so no short page marks the end of the list.
        QCOMPARE(test::run(repo().getCustomers()).size(), 600);
        const QList<Vendor> vendors = test::run(repo().getVendors());
        QCOMPARE(vendors.size(), 600);
        QSet<int> ids;
        for (const Vendor& v : vendors) ids.insert(v.id);
        QCOMPARE(ids.size(), 600);

        // The vendors were read after the customers; both counts must still be whole, so caching
        // one list may not disturb the other.
        m_proxy->stop();
        QCOMPARE(test::run(repo().getCustomers()).size(), 600);
        QCOMPARE(test::run(repo().getVendors()).size(), 600);
    }

    void offlineWholeListOfACachedPageAsksNoSecondPage() {
        shopWithCustomers(QStringLiteral("small"), 120);
        // This page leaves just 50 rows in the cache. The whole read that follows must put all 120
        // there, or the offline answer would be short.
        QCOMPARE(test::run(repo().getCustomersPage(50, 1)).data.size(), 50);
        QCOMPARE(test::run(repo().getCustomers()).size(), 120);  // fills the table
        m_proxy->stop();
        // With the proxy stopped, a request for a second page would fail and its error would end
        // the test here.
        const QList<Customer> all = test::run(repo().getCustomers());
        QCOMPARE(all.size(), 120);
    }

    void writesReachTheServerAndDropTheirSnapshot() {
        const test::Shop shop = shopWithCustomers(QStringLiteral("writer"), 0);
        // Fields left out of a PartyBody keep their defaults, so each body names just what its
        // step is about.
        const PartyBody fields{.name = "Meera Stores",
                               .phone = "9822000001",
                               .gstin = "27aapfu0939f1zv",
                               .openingBalance = "1500",
                               .balanceType = "to_receive",
                               .creditLimit = Money(20000),
                               .priceLevel = "WHOLESALE"};
        test::run(repo().saveCustomer(fields));
        const PartyBody vendor{.name = "Kisan Supplies", .openingBalance = "700"};
        test::run(repo().saveVendor(vendor));

        // These reads check what the server stored and also fill the two snapshots that the next
        // steps expect to be dropped or kept. The shop started with no parties, so index 0 is the
        // saved one.
        QList<Customer> customers = test::run(repo().getCustomers());
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers[0].balance, Money(1500));
        // Sent in lower case, the number comes back in upper case.
        QCOMPARE(customers[0].gstin, QStringLiteral("27AAPFU0939F1ZV"));
        const QList<Vendor> vendors = test::run(repo().getVendors());
        QCOMPARE(vendors.size(), 1);
        QCOMPARE(vendors[0].balance, Money(700));
        QVERIFY(hasSnapshot("cache_customers"));
        QVERIFY(hasSnapshot("cache_vendors"));

        // An update drops only its list's snapshot.
        const int id = customers[0].id;
        const PartyBody changed{.name = "Meera General Stores",
                                .phone = "9822000001",
                                .city = "Pune",
                                .openingBalance = "1500"};
        m_proxy->clear();
        test::run(repo().updateCustomer(id, changed));
        // The id is not in the address of an update, unlike the delete further down.
        QCOMPARE(m_proxy->requests(), QStringList{"POST /erp/api/parties.php?action=update"});
        QVERIFY(!hasSnapshot("cache_customers"));
        QVERIFY(hasSnapshot("cache_vendors"));
        // Besides checking the new values, this read writes the customers snapshot again, which
        // the refused save below must leave in place.
        customers = test::run(repo().getCustomers());
        QCOMPARE(customers[0].name, QStringLiteral("Meera General Stores"));
        QCOMPARE(customers[0].city, QStringLiteral("Pune"));
        QCOMPARE(customers[0].balance, Money(1500));  // the opening balance is not applied twice

        // A refusal comes back with the server's words and drops nothing.
        const PartyBody nameless{.name = ""};
        QVERIFY(!test::errorOf(repo().saveCustomer(nameless)).isEmpty());
        QVERIFY(hasSnapshot("cache_customers"));

        // A deleted customer leaves the offline copy.
        m_proxy->clear();
        test::run(repo().deleteCustomer(id));
        QCOMPARE(m_proxy->requests(),
                 QStringList{QStringLiteral("DELETE /erp/api/parties.php?action=delete&type="
                                            "customer&id=%1")
                                 .arg(id)});
        // Read online, so the empty list is what gets cached for the offline checks that follow.
        QVERIFY(test::run(repo().getCustomers()).isEmpty());
        m_proxy->stop();
        // An empty cached list is an answer, not a missing cache: there must be no error, and no
        // rows either.
        QVERIFY(test::errorOf(repo().getCustomersPage(50, 1)).isEmpty());
        QVERIFY(test::run(repo().getCustomersPage(50, 1)).data.isEmpty());
        Q_UNUSED(shop);
    }

    void aVendorSavedOfflineIsQueuedAndTheListComesFromTheTable() {
        shopWithCustomers(QStringLiteral("queue"), 0);
        const PartyBody first{.name = "Alpha Traders"};
        test::run(repo().saveVendor(first));
        // Puts Alpha Traders in the table and writes the snapshot, so that the queued save has
        // something to drop.
        QCOMPARE(test::run(repo().getVendorsPage(50, 1)).data.size(), 1);

        m_proxy->stop();
        const PartyBody second{.name = "Beta Traders"};
        test::run(repo().saveVendor(second));  // queued: counts as done
        // A queued write drops the snapshot just as a sent one does, so the offline list below has
        // to come from the table.
        QVERIFY(!hasSnapshot("cache_vendors"));
        const auto offline = test::run(repo().getVendorsPage(50, 1));
        QVERIFY(offline.fromCache);
        // The queued vendor is not added to the cached rows; just the one read from the server is
        // listed.
        QCOMPARE(offline.data.size(), 1);
        QCOMPARE(offline.data[0].name, QStringLiteral("Alpha Traders"));
    }

    void theCustomerStoreOverTheServer() {
        shopWithCustomers(QStringLiteral("store"), 120);
        CustomersProvider store;
        // 120 customers load as 50, 50 and 20, so two calls of loadMore reach the end.
        test::run(store.load());
        QCOMPARE(store.customers().size(), 50);
        QVERIFY(store.hasMore());
        test::run(store.loadMore());
        test::run(store.loadMore());
        QCOMPARE(store.customers().size(), 120);
        QVERIFY(!store.hasMore());

        // The name sorts before every "Cust-…", so the new customer must be first on page 1. After
        // the save the store is back to 50 rows, not 121.
        const PartyBody fields{.name = "AAA First"};
        test::run(store.save(fields));
        QCOMPARE(store.customers().size(), 50);  // page 1 again, with the new one
        QCOMPARE(store.customers().first().name, QStringLiteral("AAA First"));

        m_proxy->stop();
        test::run(store.load());
        // Answering from the cache is not an error for the store, so nothing is reported.
        QCOMPARE(store.error(), QString());
        QVERIFY(!store.hasMore());  // the offline copy is the whole answer
        test::run(store.loadAll());
        QVERIFY(store.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(PartiesRepositoryTest)

}  // namespace test_parties_repository

#include "test_parties_repository.moc"
