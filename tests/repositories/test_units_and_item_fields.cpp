// Units through InventoryRepository and the ItemFieldDefs cache against a
// running veltrona-server behind a recording proxy: what is asked, how
// refusals come back, and when the cache fetches, keeps or forgets.

#include "core/repositories/inventory_repository.h"
#include "core/repositories/item_fields_repository.h"
#include "core/services/item_field_defs.h"
#include "core/services/session_scope.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"

#include <QtTest>

namespace test_units_and_item_fields {

namespace {

InventoryRepository& repo() {
    return InventoryRepository::instance();
}

// Keeps the rows' order, so comparing with an expected list checks order and count as well as the
// names.
QStringList unitNames(const QList<UnitRow>& rows) {
    QStringList out;
    for (const UnitRow& r : rows) out << r.name;
    return out;
}

// Matches part anywhere in a recorded line such as "POST /erp/api/inventory.php?action=units", so
// a pattern without the method counts reads and writes alike.
int countOf(const QStringList& requests, const QString& part) {
    int n = 0;
    for (const QString& r : requests)
        if (r.contains(part))
            ++n;
    return n;
}

}  // namespace

// One environment, server and proxy serve all the tests here. Each test signs in to a shop under
// its own tag, so rows left by one test do not show up in another's lists.
class UnitsAndItemFieldsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Declared after the server it forwards to, so it is destroyed first.
    std::unique_ptr<test::RecordingProxy> m_proxy;

    // The returned shop carries the businessId that a test needs when it writes rows straight into
    // the database.
    test::Shop signIn(const QString& tag) {
        const test::Shop shop = test::newShop(*m_server, tag);
        test::signInTo(*m_env, shop);
        return shop;
    }

private slots:
    // The server must exist before the proxy, which needs its port. The client is pointed at the
    // proxy, not the server, or nothing would be recorded.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
    }

    // Runs before each test. The proxy is started again because a test may end with it stopped,
    // and the cache is static, so it would otherwise carry over.
    void init() {
        m_proxy->start();
        m_proxy->clear();
        ItemFieldDefs::clear();
    }

    void unitsAreAddedRenamedAndRefused() {
        signIn(QStringLiteral("units-repo"));
        const auto added = test::run(repo().addUnit(QStringLiteral("Box"), QStringLiteral("Bx")));
        QVERIFY(added.accepted);
        QList<UnitRow> units = test::run(repo().getUnits());
        QCOMPARE(unitNames(units), QStringList{QStringLiteral("Box")});
        QCOMPARE(units.first().symbol, QStringLiteral("Bx"));

        // The server's refusal reaches the dialog as its message.
        const QString refused = test::errorOf(repo().addUnit(QStringLiteral("box"), QString()));
        // "box" collides with the stored "Box", so names are compared without regard to case; the
        // message repeats the name as typed.
        QCOMPARE(refused, QStringLiteral("A unit named box already exists."));

        const auto renamed =
            test::run(repo().renameUnit(units.first().id, QStringLiteral("Carton"), QString()));
        QVERIFY(renamed.accepted);
        // The id comes from a fresh list. The shop has one unit, so deleting the first must leave
        // the list empty.
        test::run(repo().deleteUnit(test::run(repo().getUnits()).first().id));
        QVERIFY(test::run(repo().getUnits()).isEmpty());
        // init() emptied the record, so this also requires that signing in sends nothing through
        // the proxy before the add.
        QCOMPARE(m_proxy->requests().first(),
                 QStringLiteral("POST /erp/api/inventory.php?action=units"));
    }

    // Both lists come whole in one reply, past the 500 rows a paged list
    // carries (item fields stored before a save took at most ten); a save
    // sends the whole set.
    void wholeListsOfSixHundred() {
        const test::Shop shop = signIn(QStringLiteral("many-units"));
        SqliteDb db;
        db.open(m_server->dbPath());
        // One transaction covers all 1200 inserts; without it SQLite would commit each on its own.
        // It must be committed before the server can see the rows.
        db.exec("BEGIN");
        QList<ItemFieldDef> stored;
        for (int i = 1; i <= 600; ++i) {
            // Padded to three digits (7 gives U007), so order by name equals order by number and
            // U600 comes last.
            db.execute("INSERT INTO units (business_id, name) VALUES (?, ?)",
                       {shop.businessId, QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0'))});
            // Even numbers are shown on invoices: "Field 1" is off, "Field 2" is on. The same i is
            // stored as position, which lets the fetched list be compared in order.
            stored.append({QStringLiteral("Field %1").arg(i), i % 2 == 0});
            db.execute(
                "INSERT INTO item_fields (business_id, position, name, show_on_invoice) "
                "VALUES (?, ?, ?, ?)",
                {shop.businessId, i, stored.last().name, int(stored.last().showOnInvoice)});
        }
        db.exec("COMMIT");
        const QList<UnitRow> units = test::run(repo().getUnits());
        QCOMPARE(units.size(), 600);
        QCOMPARE(units.last().name, QStringLiteral("U600"));
        QCOMPARE(test::run(ItemFieldsRepository::instance().fetch()), stored);

        // The first ten replace all 600. The fetch after the save shows that the other 590 are
        // gone, not merely missing from the reply.
        const QList<ItemFieldDef> defs = stored.mid(0, 10);
        const auto saved = test::run(ItemFieldsRepository::instance().save(defs));
        QVERIFY(saved.has_value());
        QCOMPARE(saved->size(), 10);
        QCOMPARE(test::run(ItemFieldsRepository::instance().fetch()), defs);
    }

    void theCacheFetchesOncePerBusiness() {
        signIn(QStringLiteral("fields-a"));
        // The repeated Colour is stored and cached as given, three entries in all. The printable
        // names drop Size, whose flag is off, and give Colour once.
        const QList<ItemFieldDef> defs{{QStringLiteral("Colour"), true},
                                       {QStringLiteral("Size"), false},
                                       {QStringLiteral("Colour"), true}};
        test::run(ItemFieldDefs::save(defs));
        QCOMPARE(ItemFieldDefs::cached(), defs);
        QCOMPARE(ItemFieldDefs::printableItemFields(), QStringList{QStringLiteral("Colour")});

        // The save filled the cache, so it is emptied along with the record; of the two loads
        // below only the first may reach the server.
        ItemFieldDefs::clear();
        m_proxy->clear();
        QCOMPARE(test::run(ItemFieldDefs::load()), defs);
        QCOMPARE(test::run(ItemFieldDefs::load()), defs);
        QCOMPARE(countOf(m_proxy->requests(), QStringLiteral("action=item_fields")), 1);

        // Another business: the cache is forgotten and fetched again.
        signIn(QStringLiteral("fields-b"));
        // No clear() here: the change of business alone must make the cache count as not loaded.
        QVERIFY(!ItemFieldDefs::isLoaded());
        QVERIFY(ItemFieldDefs::printableItemFields().isEmpty());
        QVERIFY(test::run(ItemFieldDefs::load()).isEmpty());
        // Counted since the clear above, so two means one fetch for each business.
        QCOMPARE(countOf(m_proxy->requests(), QStringLiteral("action=item_fields")), 2);
    }

    void aFailedFetchIsEmptyForTheSessionAndAQueuedSaveKeepsTheCache() {
        signIn(QStringLiteral("fields-offline"));
        m_proxy->stop();
        QVERIFY(test::run(ItemFieldDefs::load()).isEmpty());
        // The failure is remembered as a loaded, empty set, so the next load returns empty without
        // a request even though the proxy is running again.
        QVERIFY(ItemFieldDefs::isLoaded());
        m_proxy->start();
        m_proxy->clear();
        QVERIFY(test::run(ItemFieldDefs::load()).isEmpty());
        QVERIFY(m_proxy->requests().isEmpty());

        const QList<ItemFieldDef> saved{{QStringLiteral("Warranty"), true}};
        test::run(ItemFieldDefs::save(saved));
        QCOMPARE(ItemFieldDefs::cached(), saved);
        m_proxy->stop();
        test::run(ItemFieldDefs::save({}));  // queued: no set in the reply
        QCOMPARE(ItemFieldDefs::cached(), saved);
        QCOMPARE(ItemFieldDefs::printableItemFields(), QStringList{QStringLiteral("Warranty")});
    }

    void aFetchFromAnEarlierBusinessStoresNothing() {
        signIn(QStringLiteral("fields-race"));
        // Stored on the server first, so an empty result below cannot come from a business that
        // has no fields.
        test::run(ItemFieldDefs::save({{QStringLiteral("Grade"), true}}));
        ItemFieldDefs::clear();
        // The load is created under the first business and finished only after the session has
        // moved on. Its result must neither be returned nor mark the cache as loaded for the new
        // session.
        auto pending = ItemFieldDefs::load();
        SessionScope::setCurrent({QStringLiteral("other"), QStringLiteral("someone")});
        QVERIFY(test::run(std::move(pending)).isEmpty());
        QVERIFY(!ItemFieldDefs::isLoaded());
    }
};

QTEST_GUILESS_MAIN(UnitsAndItemFieldsTest)

}  // namespace test_units_and_item_fields

#include "test_units_and_item_fields.moc"
