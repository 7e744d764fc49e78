// The godown, serial-number, salesman, party-rate and spreadsheet-import
// reads and writes against a running veltrona-server, through the
// repositories into the typed models, and every read of a whole list with
// more rows than the server hands out in one reply (600 against its 500):
// nothing is cut short, and the serial register's tiles count every serial.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/repositories/business_plus_repository.h"
#include "core/repositories/business_tools_repository.h"
#include "core/repositories/import_repository.h"
#include "core/repositories/stock_places_repository.h"
#include "core/transport/api_service.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QtTest>

namespace test_stock_places_contract {

namespace {

// Lies between one and two full replies, so a whole read needs a second, partly filled one. The
// three-digit padding of the seeded names covers 0 to 999; a larger count would break their sort
// order.
constexpr int kMany = 600;  // more than one reply carries (500)

}  // namespace

// Drives the stock, serial, party-rate and import repositories against one shop on a live server.
// Setup adds a serial-tracked product, a product with 20 Kg in stock and a customer, and the tests
// share them. Qt runs the tests in the order they are declared, and the early ones remove their
// godowns, transfers, serials and rates again. The last test relies on this: it fills the tables
// with 600 rows each and mostly expects exact counts.
class StockPlacesContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_phone = 0;  // a product tracking serials
    qint64 m_rice = 0;
    // Also stands in as the vendor of the purchase bill that the last test seeds.
    qint64 m_customer = 0;

    StockPlacesRepository& places() { return StockPlacesRepository::instance(); }

    // Seeds `count` rows straight into the server's store.
    void seed(const QString& sql, int count, const std::function<QVariantList(int)>& params) {
        // Opens the server's database file directly, as hundreds of API calls would be slow.
        // `params` is called with 0 to count - 1 to supply each row's values, so a count of 1 runs
        // a single statement.
        SqliteDb db;
        db.open(m_server->dbPath());
        // One transaction holds all the rows, so there is a single commit instead of one per
        // insert.
        db.transaction([&] {
            for (int i = 0; i < count; ++i) db.execute(sql, params(i));
        });
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(10000, 30000);
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
        m_shop = test::newShop(*m_server, QStringLiteral("godowns"));
        test::signInTo(*m_env, m_shop);
        SqliteDb db;
        db.open(m_server->dbPath());
        db.execute(
            "INSERT INTO products (business_id, name, unit, stock_micro, track_serial)"
            " VALUES (?, 'Phone', 'Pcs', 0, 1)",
            {m_shop.businessId});
        // Must be read before the next insert on this connection, which replaces the value.
        m_phone = db.lastInsertRowId();
        // Stock is kept in millionths of a unit: 20000000 is the 20 Kg the transfer test starts
        // from.
        db.execute(
            "INSERT INTO products (business_id, name, unit, stock_micro)"
            " VALUES (?, 'Rice', 'Kg', 20000000)",
            {m_shop.businessId});
        m_rice = db.lastInsertRowId();
        m_customer = m_server
                         ->post("/parties.php?action=add",
                                {{"type", "customer"}, {"name", "Asha Stores"}}, m_shop.token)
                         .json.value("customer")
                         .toObject()
                         .value("id")
                         .toInteger();
        // A missing key in the reply would give 0. Failing here stops the run before any test uses
        // a customer that does not exist.
        QVERIFY(m_customer > 0);
    }

    // Godowns written and read back; stock moved between them shows in the
    // stock by godown and in the transfers.
    void godownsAndTransfers() {
        // No id means a new godown. The blanks around the name must be gone when it is read back.
        test::run(places().saveGodown(std::nullopt, QStringLiteral(" Back Store "),
                                      QStringLiteral("Lane 2")));
        QList<Godown> godowns = test::run(places().getGodowns());
        // One godown was saved but two come back, because the shop already has its main one, which
        // is listed first.
        QCOMPARE(godowns.size(), 2);
        QVERIFY(godowns[0].isMain);
        const Godown back = godowns[1];
        QCOMPARE(back.name, QStringLiteral("Back Store"));
        QCOMPARE(back.address, QStringLiteral("Lane 2"));
        // Ends the test if the id is not a number, since the transfer below dereferences it.
        QVERIFY(back.intId());

        test::run(places().transferStock(int(m_rice), *godowns[0].intId(), *back.intId(), 5,
                                         QStringLiteral(" festival ")));
        const QList<GodownStockRow> stock = test::run(places().getGodownStock());
        const auto rice = std::find_if(stock.cbegin(), stock.cend(),
                                       [](const GodownStockRow& r) { return r.name == "Rice"; });
        // Guards the iterator: a product missing from the list would leave it at the end, where it
        // must not be read.
        QVERIFY(rice != stock.cend());
        // Moving stock leaves the total alone: 5 of the 20 Kg go to the back store and 15 stay in
        // the main godown.
        QCOMPARE(rice->total, 20.0);
        QCOMPARE(rice->in(back), 5.0);
        QCOMPARE(rice->in(godowns[0]), 15.0);
        const QList<StockTransfer> transfers = test::run(places().getTransfers());
        QCOMPARE(transfers.size(), 1);
        QCOMPARE(transfers[0].productName, QStringLiteral("Rice"));
        QCOMPARE(transfers[0].quantity, 5.0);
        QCOMPARE(transfers[0].toName, QStringLiteral("Back Store"));
        QCOMPARE(transfers[0].notes, QStringLiteral("festival"));

        // The main godown cannot go; another one can.
        QVERIFY(!test::errorOf(places().deleteGodown(godowns[0].id)).isEmpty());
        // Clears the transfer and its stock rows directly in the database before the godown is
        // deleted. The last test expects exactly 600 transfers, so this one must not remain.
        SqliteDb db;
        db.open(m_server->dbPath());
        db.execute("DELETE FROM stock_transfers");
        db.execute("DELETE FROM godown_stock");
        test::run(places().deleteGodown(back.id));
        // Just the main godown is left, which is the one extra the last test adds to its count.
        QCOMPARE(test::run(places().getGodowns()).size(), 1);
    }

    // Serials added, filtered, read by the picker and deleted.
    void serialNumbers() {
        // Newlines and commas both separate serials, and blanks around them are dropped. SN-1
        // appears twice but is stored once, so four entries add three.
        const StockPlacesRepository::Added added =
            test::run(places().addSerials(int(m_phone), QStringLiteral("SN-1\nSN-2, SN-3\nSN-1")));
        QCOMPARE(added.added.value_or(QString()), QStringLiteral("3"));
        SerialFilter filter;
        filter.productId = int(m_phone);
        QList<SerialRow> rows = test::run(places().getSerials(filter));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].serialNo, QStringLiteral("SN-1"));
        QCOMPARE(rows[0].productName, QStringLiteral("Phone"));
        QVERIFY(rows[0].isInStock());
        // The search ignores case and matches inside the number: "n-2" finds SN-2 alone.
        filter.search = QStringLiteral("n-2");
        QCOMPARE(test::run(places().getSerials(filter)).size(), 1);
        QCOMPARE(test::run(places().getInStockSerials(int(m_phone))),
                 (QStringList{"SN-1", "SN-2", "SN-3"}));
        // `rows` still holds the list read before the search, in the order the serials were added,
        // so its third row is SN-3.
        test::run(places().deleteSerial(rows[2].id));
        QCOMPARE(test::run(places().getInStockSerials(int(m_phone))),
                 (QStringList{"SN-1", "SN-2"}));
        SqliteDb db;
        db.open(m_server->dbPath());
        // Empties the table so that the last test finds its own 600 serials and no others.
        db.execute("DELETE FROM serial_numbers");
    }

    // Party rates saved, replaced and removed; nothing to combine yet.
    void partyRatesAndCombinable() {
        BusinessPlusRepository& plus = BusinessPlusRepository::instance();
        // No id adds a new rate. The one saved further down passes the existing id and replaces
        // it, so the list stays at one row.
        test::run(plus.savePartyRate(std::nullopt, int(m_customer), int(m_rice),
                                     Money::fromString(u"41.5")));
        QList<PartyRate> rates = test::run(plus.getPartyRates());
        QCOMPARE(rates.size(), 1);
        QCOMPARE(rates[0].rate, Money::fromString(u"41.5"));
        test::run(plus.savePartyRate(rates[0].id, int(m_customer), int(m_rice), Money(40)));
        rates = test::run(plus.getPartyRates());
        QCOMPARE(rates.size(), 1);
        QCOMPARE(rates[0].rate, Money(40));
        // The rate has to go, because the last test counts exactly 600 of them.
        test::run(plus.deletePartyRate(rates[0].id));
        QVERIFY(test::run(plus.getPartyRates()).isEmpty());
        const CombinableDocuments none = test::run(plus.getCombinable());
        // Holds because the challans are seeded later, in the last test.
        QVERIFY(none.orders.isEmpty() && none.challans.isEmpty());
    }

    // Records imported through the spreadsheet import reach the product list.
    void spreadsheetImport() {
        using namespace spreadsheet_import;
        // The first record fills all eight cells. The second stops after the name and price,
        // showing that the remaining cells may be left out.
        const spreadsheet_import::Result result = test::run(ImportRepository::instance().importRows(
            ImportType::Products,
            {ImportRecord{{"Imported Dal", "120", "100", "5", "Kg", "0713", "5", "Grains"}},
             ImportRecord{{"Imported Oil", "180"}}}));
        QVERIFY2(result.errors.isEmpty(), qPrintable(result.errors.join("; ")));
        QCOMPARE(result.inserted, 2);
        // The rows reached the server in this call and were not put aside to be sent later.
        QVERIFY(!result.queued);
        SqliteDb db;
        db.open(m_server->dbPath());
        // Reads the server's own table: a price typed as "120" must be stored as 12000 paise.
        QCOMPARE(db.scalar("SELECT sale_price_paise FROM products WHERE name = 'Imported Dal'")
                     .toLongLong(),
                 12000);
        const spreadsheet_import::Result parties =
            test::run(ImportRepository::instance().importRows(
                ImportType::Customers, {ImportRecord{{"Imported Party", "9876543210"}}}));
        QCOMPARE(parties.inserted, 1);
    }

    // Every whole-list read pages past the server's cap.
    void wholeListsAreNeverCutShort() {
        // Seeds all the tables first and reads them afterwards. It leaves them full, so it has to
        // stay after the tests that expect a handful of rows.
        const qint64 business = m_shop.businessId;
        seed("INSERT INTO godowns (business_id, name) VALUES (?, ?)", kMany, [&](int i) {
            return QVariantList{business, QStringLiteral("Godown %1").arg(i, 3, 10, QChar(u'0'))};
        });
        seed(
            "INSERT INTO stock_transfers (business_id, date, product_id, from_godown_id,"
            " to_godown_id, from_name, to_name, quantity_micro) VALUES (?, '2025-06-01', ?, 1,"
            " 2, 'A', 'B', 1000000)",
            kMany, [&](int) {
                return QVariantList{business, m_rice};
            });
        // Names run from "Item 000" to "Item 599". The padding makes name order match number
        // order, so the last rate can be checked by its product name.
        seed(
            "INSERT INTO products (business_id, name, unit, stock_micro) VALUES (?, ?, 'Pcs', 0)",
            kMany, [&](int i) {
                return QVariantList{business, QStringLiteral("Item %1").arg(i, 3, 10, QChar(u'0'))};
            });
        // Serials run from IMEI-0000 to IMEI-0599, all for the phone. No status is given, and the
        // register below counts them as in stock.
        seed("INSERT INTO serial_numbers (business_id, product_id, serial_no) VALUES (?, ?, ?)",
             kMany, [&](int i) {
                 return QVariantList{business, m_phone,
                                     QStringLiteral("IMEI-%1").arg(i, 4, 10, QChar(u'0'))};
             });
        seed("INSERT INTO salesmen (business_id, name) VALUES (?, ?)", kMany, [&](int i) {
            return QVariantList{business, QStringLiteral("Salesman %1").arg(i)};
        });
        // 600 expired batches of one item on one bill, ₹100 each, and 600
        // challans waiting to be billed.
        seed(
            "INSERT INTO products (business_id, name, unit, stock_micro, track_batch)"
            " VALUES (?, 'Syrup', 'Btl', 600000000, 1)",
            1, [&](int) { return QVariantList{business}; });
        // The item rows seeded next find this bill by its number. The customer's id fills the
        // vendor column, as no vendor is created here.
        seed(
            "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, date)"
            " VALUES (?, 'EXP-600', ?, '2000-01-01')",
            1, [&](int) {
                return QVariantList{business, m_customer};
            });
        // The select finds one bill and one product, so each run adds one row. A quantity of
        // 1000000 is one bottle, and 100000000 millionths and 10000 paise both make ₹100. The 600
        // bottles match the stock given to Syrup, so no batch counts as used up.
        seed(
            "INSERT INTO purchase_bill_items (bill_id, position, product_id, quantity_micro,"
            " qty_display_micro, price_micro, taxable_paise, batch_no, expiry_date)"
            " SELECT b.id, ?, p.id, 1000000, 1000000, 100000000, 10000, ?, '2000-06-01'"
            " FROM purchase_bills b, products p WHERE b.bill_number = 'EXP-600'"
            " AND p.name = 'Syrup'",
            kMany, [&](int i) {
                return QVariantList{i, QStringLiteral("B%1").arg(i, 3, 10, QChar(u'0'))};
            });
        seed(
            "INSERT INTO delivery_challans (business_id, challan_number, customer_id, date)"
            " VALUES (?, ?, ?, '2025-06-01')",
            kMany, [&](int i) {
                return QVariantList{business, QStringLiteral("DC-%1").arg(i), m_customer};
            });
        // A rate for the customer on each of those items.
        seed(
            "INSERT INTO party_rates (business_id, customer_id, product_id, rate_micro)"
            " SELECT business_id, ?, id, 1000000 FROM products WHERE name LIKE 'Item %'",
            1, [&](int) { return QVariantList{m_customer}; });

        QCOMPARE(test::run(places().getGodowns()).size(), kMany + 1);  // and the main one
        // A lower bound, since the shop also holds the phone, the rice, the imported products and
        // the syrup.
        QVERIFY(test::run(places().getGodownStock()).size() >= kMany);
        QCOMPARE(test::run(places().getTransfers()).size(), kMany);
        const QList<SerialRow> serials = test::run(places().getSerials({}));
        QCOMPARE(serials.size(), kMany);
        // Seeing the highest number last shows that the final reply was read and joined in order.
        QCOMPARE(serials.last().serialNo, QStringLiteral("IMEI-0599"));
        QCOMPARE(test::run(places().getInStockSerials(int(m_phone))).size(), kMany);
        QCOMPARE(test::run(BusinessToolsRepository::instance().getSalesmen()).size(), kMany);
        const ExpiryReport expiry = test::run(places().getExpiryReport(30));
        QCOMPARE(expiry.batches.size(), kMany);
        QCOMPARE(expiry.expiredCount, qint64(kMany));
        // 600 batches at ₹100 each come to 60000.
        QCOMPARE(expiry.expiredValue, 100.0 * kMany);
        const CombinableDocuments pending =
            test::run(BusinessPlusRepository::instance().getCombinable());
        QCOMPARE(pending.challans.size(), kMany);
        const QList<PartyRate> rates =
            test::run(BusinessPlusRepository::instance().getPartyRates());
        // Exactly 600, as the pattern 'Item %' matches the seeded items but not names such as
        // Imported Dal.
        QCOMPARE(rates.size(), kMany);
        QCOMPARE(rates.last().productName, QStringLiteral("Item 599"));

        // The register shows every serial, and its tiles and export count them.
        SerialNumbersScreen screen;
        // The screen loads its rows through the event loop once shown, so the test waits for the
        // Loaded state before reading anything from it.
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(
            test::waitUntil([&] { return screen.state() == ReportScreen::State::Loaded; }, 60000));
        QCOMPARE(screen.rows().size(), kMany);
        // The tiles hold text, hence the comparison with strings. A register that counted one
        // reply alone would show 500 here.
        QCOMPARE(screen.inStockTile()->value(), QString::number(kMany));
        QCOMPARE(screen.soldTile()->value(), QStringLiteral("0"));
        QCOMPARE(screen.model()->rowCount(), kMany);
    }
};

// The full application object is needed here, not the guiless one, because a test shows a real
// screen.
QTEST_MAIN(StockPlacesContractTest)

}  // namespace test_stock_places_contract

#include "test_stock_places_contract.moc"
