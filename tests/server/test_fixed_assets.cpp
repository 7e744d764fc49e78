// The fixed asset register: depreciation as of a date (straight line and
// written-down value, never below salvage), and the register's actions
// through real HTTP.

#include "core/database/sqlite_db.h"
#include "modules/fixed_assets.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_fixed_assets {

namespace {

// A save request that is valid unless an argument spoils it. Amounts are in rupees. It carries no
// id, so saving it adds a new asset. The default purchase date lies exactly 365 days before
// 2025-04-01, the date most checks use, which makes the expected depreciation one full year's.
QJsonObject asset(const QString& name, double cost, const QString& method, double rate,
                  double salvage, const QString& bought = QStringLiteral("2024-04-01")) {
    return {{"name", name},
            {"category", "Machinery"},
            {"purchase_date", bought},
            {"cost", cost},
            {"paid_from", "Bank"},
            {"depreciation_method", method},
            {"depreciation_rate", rate},
            {"salvage_value", salvage},
            {"notes", ""}};
}

}  // namespace

// The depreciation test calls the calculation directly, without HTTP. The others go through one
// shared server, and each registers a business of its own, so the registers they count start out
// empty.
class FixedAssetsTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // Registers a new business and returns its login token. The tag becomes user name, address and
    // business name, so it has to differ from call to call.
    QString newShop(const QString& tag) {
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"), tag + QStringLiteral(" Co"));
    }

    // Returns the whole reply: the assets are under "data" and the sums under "totals", both
    // worked out for the given date.
    QJsonObject registerAsOf(const QString& token, const QString& asOf) {
        const HttpResult r = m_server.get(
            QStringLiteral("/business_plus.php?action=fixed_assets&as_of=") + asOf, token);
        // QCOMPARE returns without a value when it fails, which does not compile in a function
        // that returns an object, hence the lambda. After a failure the test is marked as failed
        // and the reply is still handed back.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json;
    }

    // Leaves the status to the caller, since several tests expect a refusal.
    HttpResult post(const QString& action, const QJsonObject& body, const QString& token) {
        return m_server.post(QStringLiteral("/business_plus.php?action=") + action, body, token);
    }

private slots:
    // Cost, salvage and rate are text because the test parses them with Money::fromString(). The
    // expected result is in paise, so 900000 stands for 9000 rupees.
    void depreciation_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("salvage");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QDate>("until");
        QTest::addColumn<qint64>("paise");
        const QDate y1(2025, 4, 1);  // bought 2024-04-01: one year later
        // Straight line takes the rate on cost less salvage, not on cost: 10 % of 90000 is 9000 a
        // year.
        QTest::newRow("SLM one year") << "SLM"
                                      << "100000"
                                      << "10000"
                                      << "10" << y1 << 900000LL;
        // 2024-04-01 → 2024-10-01 is 183 of the year's 365 days: 9000 × 183 / 365.
        QTest::newRow("SLM part year") << "SLM"
                                       << "100000"
                                       << "10000"
                                       << "10" << QDate(2024, 10, 1) << 451233LL;
        // More than 15 years at 9000 a year would pass 135000, but the sum stops at 100000 - 10000
        // = 90000.
        QTest::newRow("SLM stops at salvage") << "SLM"
                                              << "100000"
                                              << "10000"
                                              << "10" << QDate(2040, 1, 1) << 9000000LL;
        // 15000, then 15 % of 85000.
        QTest::newRow("WDV two years") << "WDV"
                                       << "100000"
                                       << "0"
                                       << "15" << QDate(2026, 4, 1) << 2775000LL;
        // After two years 72250 is left, and 15 % of it is 10837.50 for a year. From 1 April to 30
        // September is 182 days: 10837.50 × 182 / 365 = 5403.90, added to the 27750 of the first
        // two years.
        QTest::newRow("WDV half of the third year")
            << "WDV"
            << "100000"
            << "0"
            << "15" << QDate(2026, 9, 30) << 2775000LL + 540390LL;
        // 40000, then only the 10000 left above salvage.
        QTest::newRow("WDV never below salvage") << "WDV"
                                                 << "100000"
                                                 << "50000"
                                                 << "40" << QDate(2027, 1, 1) << 5000000LL;
        // Nothing can be written off here, and the result is 0 rather than negative. Saving such
        // an asset is refused, but the calculation copes with it by itself.
        QTest::newRow("salvage above cost") << "SLM"
                                            << "1000"
                                            << "5000"
                                            << "10" << QDate(2030, 1, 1) << 0LL;
        // The method wins over the rate: 15 % is given and nothing is written off.
        QTest::newRow("none") << "NONE"
                              << "100000"
                              << "0"
                              << "15" << y1 << 0LL;
        QTest::newRow("no rate") << "WDV"
                                 << "100000"
                                 << "0"
                                 << "0" << y1 << 0LL;
        // Zero days held give zero depreciation.
        QTest::newRow("on the purchase day") << "WDV"
                                             << "100000"
                                             << "0"
                                             << "15" << QDate(2024, 4, 1) << 0LL;
        // A date before the purchase gives 0, not a negative amount. The register test meets the
        // same case with an asset bought after its date.
        QTest::newRow("before purchase") << "SLM"
                                         << "100000"
                                         << "0"
                                         << "15" << QDate(2023, 1, 1) << 0LL;
    }
    // The purchase date is the same for all rows, so the end date alone sets how long the asset
    // was held.
    void depreciation() {
        QFETCH(QString, method);
        QFETCH(QString, cost);
        QFETCH(QString, salvage);
        QFETCH(QString, rate);
        QFETCH(QDate, until);
        QFETCH(qint64, paise);
        const srv::fixed_assets::DepreciationInput in{.cost = Money::fromString(cost),
                                                      .salvage = Money::fromString(salvage),
                                                      .ratePct = Money::fromString(rate),
                                                      .method = method,
                                                      .purchased = QDate(2024, 4, 1)};
        // An exact match in whole paise, so rounding counts too: 4512.328... rupees must come out
        // as 451233.
        QCOMPARE(srv::fixed_assets::accumulatedPaise(in, until), paise);
    }

    // Follows one register through adding, editing, selling, undoing the sale and deleting. The
    // stages build on each other, so a changed figure in one carries over into the checks after
    // it.
    void registerAsOfADate() {
        const QString token = newShop(QStringLiteral("assets"));
        QJsonObject reply = registerAsOf(token, QStringLiteral("2025-04-01"));
        QCOMPARE(reply.value("data").toArray().size(), 0);
        // The default of -1 keeps a missing total from passing as 0.
        QCOMPARE(reply.value("totals").toObject().value("cost").toDouble(-1), 0.0);

        // Three assets for three cases: written-down value, straight line with salvage, and one
        // without depreciation bought after the date asked for. The checks below read the rows by
        // position and expect them in this order.
        QCOMPARE(post("save_fixed_asset", asset("Lathe", 100000, "WDV", 15, 0), token).status, 200);
        QCOMPARE(post("save_fixed_asset", asset("Desk", 20000, "SLM", 10, 2000), token).status,
                 200);
        QCOMPARE(post("save_fixed_asset",
                      asset("Van", 500000, "NONE", 0, 0, QStringLiteral("2026-01-01")), token)
                     .status,
                 200);

        reply = registerAsOf(token, QStringLiteral("2025-04-01"));
        const QJsonArray rows = reply.value("data").toArray();
        QCOMPARE(rows.size(), 3);
        const QJsonObject lathe = rows[0].toObject();
        QCOMPARE(lathe.value("name").toString(), QStringLiteral("Lathe"));
        QCOMPARE(lathe.value("category").toString(), QStringLiteral("Machinery"));
        QCOMPARE(lathe.value("purchase_date").toString(), QStringLiteral("2024-04-01"));
        QCOMPARE(lathe.value("depreciation_method").toString(), QStringLiteral("WDV"));
        QCOMPARE(lathe.value("depreciation_rate").toDouble(), 15.0);
        QCOMPARE(lathe.value("paid_from").toString(), QStringLiteral("Bank"));
        QCOMPARE(lathe.value("accumulated_depreciation").toDouble(), 15000.0);
        QCOMPARE(lathe.value("net_value").toDouble(), 85000.0);
        // With "x" as the default, an absent or null value fails: an asset still held must carry
        // an empty string.
        QCOMPARE(lathe.value("disposed_date").toString(QStringLiteral("x")), QString());
        // 10 % of 20000 - 2000.
        QCOMPARE(rows[1].toObject().value("accumulated_depreciation").toDouble(), 1800.0);
        // Bought after the date: listed, but not yet in the totals.
        QCOMPARE(rows[2].toObject().value("net_value").toDouble(), 500000.0);
        const QJsonObject totals = reply.value("totals").toObject();
        // Lathe and Desk make 100000 + 20000; their depreciation is 15000 + 1800 = 16800, which
        // leaves 103200.
        QCOMPARE(totals.value("cost").toDouble(), 120000.0);
        QCOMPARE(totals.value("depreciation").toDouble(), 16800.0);
        QCOMPARE(totals.value("net_value").toDouble(), 103200.0);

        // Edit: the same row, new figures.
        const qint64 id = lathe.value("id").toInteger();
        QJsonObject edited = asset("Lathe II", 100000, "SLM", 20, 0);
        // The id turns the save into an edit, so the register still has three rows afterwards.
        edited.insert("id", id);
        QCOMPARE(post("save_fixed_asset", edited, token).status, 200);
        reply = registerAsOf(token, QStringLiteral("2025-04-01"));
        QCOMPARE(reply.value("data").toArray().size(), 3);
        QCOMPARE(reply.value("data").toArray()[0].toObject().value("name").toString(),
                 QStringLiteral("Lathe II"));
        // Depreciation is worked out afresh from the purchase date with the new method and rate:
        // 20 % of 100000, with nothing kept of the earlier 15000.
        QCOMPARE(reply.value("data")
                     .toArray()[0]
                     .toObject()
                     .value("accumulated_depreciation")
                     .toDouble(),
                 20000.0);

        // Sold half a year in: depreciation stops there and it leaves the totals.
        QCOMPARE(
            post("dispose_fixed_asset",
                 {{"id", id}, {"disposed_date", "2024-10-01"}, {"disposal_amount", 70000}}, token)
                .status,
            200);
        reply = registerAsOf(token, QStringLiteral("2025-04-01"));
        // A sold asset stays in the list, at the same position.
        QJsonObject sold = reply.value("data").toArray()[0].toObject();
        QCOMPARE(sold.value("disposed_date").toString(), QStringLiteral("2024-10-01"));
        QCOMPARE(sold.value("accumulated_depreciation").toDouble(), 10027.4);  // 20000 × 183/365
        // Desk alone is left in the totals: the lathe is sold and the van not yet bought.
        QCOMPARE(reply.value("totals").toObject().value("cost").toDouble(), 20000.0);
        // Before the sale the asset is still held.
        reply = registerAsOf(token, QStringLiteral("2024-09-01"));
        // Asked for 1 September, a month before the sale, the totals hold Lathe and Desk again.
        QCOMPARE(reply.value("totals").toObject().value("cost").toDouble(), 120000.0);

        // Undo: an empty date clears the disposal.
        QCOMPARE(post("dispose_fixed_asset", {{"id", id}, {"disposed_date", ""}}, token).status,
                 200);
        reply = registerAsOf(token, QStringLiteral("2025-04-01"));
        sold = reply.value("data").toArray()[0].toObject();
        QCOMPARE(sold.value("disposed_date").toString(), QString());
        // With the sale undone the full year counts again, not just the 183 days.
        QCOMPARE(sold.value("accumulated_depreciation").toDouble(), 20000.0);

        QCOMPARE(post("delete_fixed_asset", {{"id", id}}, token).status, 200);
        // Unlike a sale, deleting takes the row out of the list. Desk and Van remain.
        QCOMPARE(registerAsOf(token, QStringLiteral("2025-04-01")).value("data").toArray().size(),
                 2);

        // Another business can neither see nor touch these assets.
        const QString other = newShop(QStringLiteral("assetsother"));
        QCOMPARE(registerAsOf(other, QStringLiteral("2025-04-01")).value("data").toArray().size(),
                 0);
        // With the lathe gone, Desk is the first row. Its id is read with the owner's token, so
        // the requests below name an asset that does exist.
        const qint64 desk = registerAsOf(token, QStringLiteral("2025-04-01"))
                                .value("data")
                                .toArray()[0]
                                .toObject()
                                .value("id")
                                .toInteger();
        // The answer is 404, as for an id that does not exist, and not 403.
        QCOMPARE(post("delete_fixed_asset", {{"id", desk}}, other).status, 404);
        // The date lies after the purchase and an amount is given, so ownership is what the
        // refusal turns on.
        QCOMPARE(
            post("dispose_fixed_asset",
                 {{"id", desk}, {"disposed_date", "2025-01-01"}, {"disposal_amount", 1}}, other)
                .status,
            404);
    }

    // Each row spoils one field of an otherwise valid asset, so the message must be the one for
    // that field.
    void refusesBadAssets_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("cost 0") << asset("A", 0, "WDV", 10, 0) << "Enter cost";
        QTest::newRow("negative cost") << asset("A", -5, "WDV", 10, 0) << "Cost cannot be negative";
        // A name of spaces counts as no name.
        QTest::newRow("no name") << asset("  ", 100, "WDV", 10, 0) << "Enter the asset name";
        QTest::newRow("method") << asset("A", 100, "DDB", 10, 0)
                                << "Depreciation method must be WDV, SLM or NONE";
        QTest::newRow("rate") << asset("A", 100, "WDV", 120, 0) << "Rate must be from 0 to 100 %";
        // One rupee above the cost.
        QTest::newRow("salvage") << asset("A", 100, "WDV", 10, 101)
                                 << "Salvage value cannot be more than the cost";
        // asset() has no argument for paid_from, so the field is overwritten in the finished body.
        QJsonObject paid = asset("A", 100, "WDV", 10, 0);
        paid.insert("paid_from", "Loan");
        QTest::newRow("paid from") << paid << "Paid from must be Bank, Cash or Capital";
        QJsonObject date = asset("A", 100, "WDV", 10, 0);
        // A real day, but written day first instead of year first.
        date.insert("purchase_date", "31-03-2025");
        QTest::newRow("date") << date << "Invalid purchase date";
    }
    void refusesBadAssets() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, message);
        // The row's name becomes part of the tag, without its spaces: "negative cost" gives
        // "badassetnegativecost". Each row so gets its own business, and the register can be
        // checked for being empty.
        const QString token =
            newShop(QStringLiteral("badasset") +
                    QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(' ')));
        const HttpResult r = post("save_fixed_asset", body, token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("message").toString(), message);
        // A refused asset must leave nothing behind.
        QCOMPARE(registerAsOf(token, QStringLiteral("2025-04-01")).value("data").toArray().size(),
                 0);
    }

    // The asset is bought on 2024-04-01, the default of asset(). A sale dated before that and a
    // sale date that does not exist are both turned down with 422.
    void refusesADisposalBeforePurchase() {
        const QString token = newShop(QStringLiteral("earlysale"));
        QCOMPARE(post("save_fixed_asset", asset("Press", 1000, "SLM", 10, 0), token).status, 200);
        const qint64 id = registerAsOf(token, QStringLiteral("2025-04-01"))
                              .value("data")
                              .toArray()[0]
                              .toObject()
                              .value("id")
                              .toInteger();
        QCOMPARE(post("dispose_fixed_asset",
                      {{"id", id}, {"disposed_date", "2024-01-01"}, {"disposal_amount", 0}}, token)
                     .status,
                 422);
        // There is no month 13, so the date must be refused as such and not taken for the empty
        // date that undoes a sale.
        QCOMPARE(post("dispose_fixed_asset", {{"id", id}, {"disposed_date", "2024-13-01"}}, token)
                     .status,
                 422);
    }

    // The register and its writes are report work: from the accountant up.
    void accountantsKeepTheRegister_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::newRow("staff") << "staff" << 403;
        QTest::newRow("accountant") << "accountant" << 200;
    }
    // Registers a user with the given role and expects the same status for reading the register
    // and for writing to it: 403 for staff, 200 for an accountant.
    void accountantsKeepTheRegister() {
        QFETCH(QString, role);
        QFETCH(int, status);
        const QString tag = QStringLiteral("assetrole") + role;
        const QString token =
            m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                      QStringLiteral("secret1"), tag + QStringLiteral(" Co"), role);
        QCOMPARE(m_server
                     .get(QStringLiteral("/business_plus.php?action=fixed_assets&as_of=2025-04-01"),
                          token)
                     .status,
                 status);
        // A valid asset, so a refusal here comes from the role and not from the data.
        QCOMPARE(post("save_fixed_asset", asset("Fan", 2000, "SLM", 10, 0), token).status, status);
    }
};

QTEST_GUILESS_MAIN(FixedAssetsTest)

}  // namespace test_fixed_assets

#include "test_fixed_assets.moc"
