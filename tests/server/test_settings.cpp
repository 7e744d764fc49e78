// /settings.php general settings, settings export and backup, through real HTTP.

#include "base/secrets.h"
#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_settings {

namespace {
// The action sits in the query string, so one PHP path serves both reading and saving. The get,
// export and backup routes are fetched with GET below, while saving and adding a party are posted.
const QString kGet = QStringLiteral("/settings.php?action=get_general_settings");
const QString kSave = QStringLiteral("/settings.php?action=save_general_settings");
const QString kExport = QStringLiteral("/settings.php?action=export_settings");
const QString kBackup = QStringLiteral("/settings.php?action=backup");
const QString kAddParty = QStringLiteral("/parties.php?action=add");

// A reply without a settings object gives an empty object here, so a later look at one of its
// values yields undefined and fails its comparison instead of crashing.
QJsonObject settingsOf(const HttpResult& r) {
    return r.json.value(QStringLiteral("settings")).toObject();
}

QJsonObject customer(const QString& name) {
    return {{QStringLiteral("type"), QStringLiteral("customer")}, {QStringLiteral("name"), name}};
}

// A JSON document holds an array or an object at its top, so the text is wrapped in brackets and
// the first element taken back out. That lets a bare value be written: "\"1\"" is read as ["1"]
// and comes back as the string 1, and "[]" is read as [[]] and comes back as an empty list. Text
// that does not parse comes back undefined.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
}  // namespace

// One server and its database serve all the test functions and data rows, so rows left by one are
// still there for the next. Tests keep apart by registering a fresh user and business each time,
// not by clearing anything.
class SettingsTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    // Grows with each newOwner() call and is not reset, which keeps the e-mail addresses unique on
    // the shared server.
    int m_users = 0;

    QString newOwner(const QString& business = QStringLiteral("Shop"),
                     const QString& role = QStringLiteral("owner")) {
        return m_server.registerAndLogin(QStringLiteral("User"),
                                         QStringLiteral("s%1@example.in").arg(++m_users),
                                         QStringLiteral("secret1"), business, role);
    }

private slots:
    // Nothing is saved before the read, so the values compared are those a business starts with.
    void newBusinessGetsDefaults() {
        const HttpResult r = m_server.get(kGet, newOwner(QStringLiteral("Mehta Traders")));
        QCOMPARE(r.status, 200);
        const QJsonObject s = settingsOf(r);
        QCOMPARE(s.value(QStringLiteral("currency_code")), QJsonValue(QStringLiteral("INR")));
        QCOMPARE(s.value(QStringLiteral("currency_symbol")), QJsonValue(QStringLiteral("₹")));
        QCOMPARE(s.value(QStringLiteral("currency_locale")), QJsonValue(QStringLiteral("en_IN")));
        // The comparison covers order and type too: the rates must come back as JSON numbers, in
        // this sequence.
        QCOMPARE(s.value(QStringLiteral("tax_rates")), json("[0, 5, 12, 18, 28]"));
        // Flags travel as the texts "1" and "0", not as JSON booleans, so a reply of true would
        // fail here.
        QCOMPARE(s.value(QStringLiteral("round_off_enabled")), QJsonValue(QStringLiteral("1")));
        QCOMPARE(s.value(QStringLiteral("notification_low_stock")),
                 QJsonValue(QStringLiteral("0")));
        QCOMPARE(s.value(QStringLiteral("notification_payment_due")),
                 QJsonValue(QStringLiteral("0")));
        QCOMPARE(s.value(QStringLiteral("upi_id")), QJsonValue(QString()));
        QCOMPARE(s.value(QStringLiteral("financial_year_start")),
                 QJsonValue(QStringLiteral("April 1")));
        QCOMPARE(s.value(QStringLiteral("financial_year_end")),
                 QJsonValue(QStringLiteral("March 31")));
        QCOMPARE(s.value(QStringLiteral("language_code")), QJsonValue(QStringLiteral("en")));
        QCOMPARE(s.value(QStringLiteral("business_name")),
                 QJsonValue(QStringLiteral("Mehta Traders")));
        // Registration is given no values for these, so just their type is checked. A missing key
        // or a null would fail, since neither is a string.
        for (const char* key : {"gstin", "phone", "address"})
            QVERIFY2(s.value(QLatin1String(key)).isString(), key);
    }

    // Makes two saves with different keys: what the first stored must outlive the second, and what
    // neither sent must keep its default.
    void saveMergesOnlyTheKeysSent() {
        // Both businesses are called Shop, yet they are separate ones; settings must not be shared
        // through the name.
        const QString a = newOwner();
        const QString b = newOwner();
        QCOMPARE(m_server
                     .post(kSave,
                           {{QStringLiteral("upi_id"), QStringLiteral("  shop@upi ")},
                            {QStringLiteral("tax_rates"), json("[5, \"12.5\", 18, 5]")}},
                           a)
                     .status,
                 200);
        // Sends the flag alone. A save that replaced the whole set would lose the upi_id and
        // tax_rates stored just before.
        QCOMPARE(
            m_server.post(kSave, {{QStringLiteral("round_off_enabled"), QStringLiteral("0")}}, a)
                .status,
            200);
        const QJsonObject s = settingsOf(m_server.get(kGet, a));
        // The blanks around the text are trimmed on saving.
        QCOMPARE(s.value(QStringLiteral("upi_id")), QJsonValue(QStringLiteral("shop@upi")));
        // The text "12.5" is stored as a number, while the order and the repeated 5 are kept: the
        // list is neither sorted nor made unique.
        QCOMPARE(s.value(QStringLiteral("tax_rates")), json("[5, 12.5, 18, 5]"));
        QCOMPARE(s.value(QStringLiteral("round_off_enabled")), QJsonValue(QStringLiteral("0")));
        QCOMPARE(s.value(QStringLiteral("currency_code")), QJsonValue(QStringLiteral("INR")));
        // Another business keeps its own.
        const QJsonObject other = settingsOf(m_server.get(kGet, b));
        QCOMPARE(other.value(QStringLiteral("upi_id")), QJsonValue(QString()));
        QCOMPARE(other.value(QStringLiteral("round_off_enabled")), QJsonValue(QStringLiteral("1")));
    }

    // The body is raw JSON so that a row can send any type. Refused rows leave key and stored
    // empty, as the check stops before using them.
    void saveChecksTypes_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("key");        // checked after a 200
        QTest::addColumn<QByteArray>("stored");  // its value, as JSON
        QTest::newRow("rates as text")
            << QByteArray(R"({"tax_rates": "5, 12"})") << 422 << "" << QByteArray();
        QTest::newRow("rate not a number")
            << QByteArray(R"({"tax_rates": [5, "abc"]})") << 422 << "" << QByteArray();
        QTest::newRow("negative rate")
            << QByteArray(R"({"tax_rates": [-1]})") << 422 << "" << QByteArray();
        // An empty list is a valid choice and is stored as such; the default rates do not come
        // back in its place.
        QTest::newRow("empty rate list")
            << QByteArray(R"({"tax_rates": []})") << 200 << "tax_rates" << QByteArray("[]");
        QTest::newRow("flag word")
            << QByteArray(R"({"round_off_enabled": "yes"})") << 422 << "" << QByteArray();
        // Booleans and numbers are accepted for a flag but stored in its text form: true becomes
        // "1", and 0 in the next row becomes "0".
        QTest::newRow("flag as boolean") << QByteArray(R"({"notification_low_stock": true})") << 200
                                         << "notification_low_stock" << QByteArray("\"1\"");
        QTest::newRow("flag as number") << QByteArray(R"({"round_off_enabled": 0})") << 200
                                        << "round_off_enabled" << QByteArray("\"0\"");
        QTest::newRow("text as list")
            << QByteArray(R"({"upi_id": ["a"]})") << 422 << "" << QByteArray();
        // Three blanks trim down to an empty text, which is accepted and does not bring back the
        // default symbol.
        QTest::newRow("blank symbol") << QByteArray(R"({"currency_symbol": "   "})") << 200
                                      << "currency_symbol" << QByteArray("\"\"");
        QTest::newRow("unknown key")
            << QByteArray(R"({"colour": "red"})") << 422 << "" << QByteArray();
        // The name is part of what reading returns, but this route refuses to change it.
        QTest::newRow("business name")
            << QByteArray(R"({"business_name": "X"})") << 422 << "" << QByteArray();
        // OWN is a placeholder: the id is unknown until the row's business is registered, so the
        // test function fills it in.
        QTest::newRow("own company id") << QByteArray(R"({"company_id": "OWN", "upi_id": "a@b"})")
                                        << 200 << "upi_id" << QByteArray("\"a@b\"");
        // The body is well formed, so the refusal is 403 for the company and not 422 for a value.
        QTest::newRow("other company id")
            << QByteArray(R"({"company_id": 999999, "upi_id": "a@b"})") << 403 << ""
            << QByteArray();
        // One bad key refuses the whole save.
        QTest::newRow("good and bad key")
            << QByteArray(R"({"upi_id": "new@upi", "tax_rates": "bad"})") << 422 << ""
            << QByteArray();
    }
    // Each row gets a new business, so an earlier row's save cannot affect its before and after
    // readings.
    void saveChecksTypes() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, key);
        QFETCH(QByteArray, stored);
        const QString token = newOwner();
        const QJsonObject before = settingsOf(m_server.get(kGet, token));
        // The owner was registered with one business, so the first company listed is their own.
        const QByteArray ownId = QByteArray::number(
            m_server.get(QStringLiteral("/auth.php?action=list_companies"), token)
                .json.value(QStringLiteral("data"))
                .toArray()
                .at(0)
                .toObject()
                .value(QStringLiteral("id"))
                .toInteger());
        // The quotes are replaced along with the word, leaving a bare number: with id 7 the body
        // reads "company_id": 7. Bodies without the placeholder pass unchanged.
        body.replace("\"OWN\"", ownId);

        // Sent through request() because the body is already bytes and must reach the server as
        // written.
        const HttpResult r = m_server.request(QStringLiteral("POST"), kSave, body, token);
        QCOMPARE(r.status, status);
        // Accepted and refused saves alike must answer with a message.
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        const QJsonObject after = settingsOf(m_server.get(kGet, token));
        // Comparing the whole settings catches a partial save: in the last row, new@upi must not
        // be stored although it is valid by itself.
        if (status != 200) {
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(after.value(key), json(stored.constData()));
    }

    // Reads the setting back after each save, so the status and the stored value are both checked.
    // Staff may still read what they may not change.
    void onlyManagersAndOwnersSave() {
        const QJsonObject body{{QStringLiteral("upi_id"), QStringLiteral("x@upi")}};
        const QString staff = newOwner(QStringLiteral("Shop"), QStringLiteral("staff"));
        QCOMPARE(m_server.post(kSave, body, staff).status, 403);
        QCOMPARE(settingsOf(m_server.get(kGet, staff)).value(QStringLiteral("upi_id")),
                 QJsonValue(QString()));
        const QString manager = newOwner(QStringLiteral("Shop"), QStringLiteral("manager"));
        QCOMPARE(m_server.post(kSave, body, manager).status, 200);
        QCOMPARE(settingsOf(m_server.get(kGet, manager)).value(QStringLiteral("upi_id")),
                 QJsonValue(QStringLiteral("x@upi")));
    }

    // Plants rows of two businesses and several kinds of secret, then checks the backup twice: as
    // parsed JSON for whose rows it holds, and as raw bytes for secrets anywhere in it.
    void exportAndBackupHoldTheBusinessAndNoSecret() {
        const QString email = QStringLiteral("backup-owner@example.in");
        const QString token =
            m_server.registerAndLogin(QStringLiteral("Owner"), email, QStringLiteral("secret1"),
                                      QStringLiteral("Backup Traders"));
        const QString otherToken = newOwner(QStringLiteral("Other Shop"));
        // The idempotency key is sent so that the server has had a recognisable one, which is
        // searched for in both replies further down.
        QCOMPARE(m_server
                     .post(kAddParty, customer(QStringLiteral("Mine")), token,
                           {{"X-Idempotency-Key", "op-4242424242"}})
                     .status,
                 200);
        QCOMPARE(m_server.post(kAddParty, customer(QStringLiteral("Theirs")), otherToken).status,
                 200);
        QCOMPARE(m_server.post(kSave, {{QStringLiteral("upi_id"), QStringLiteral("bt@upi")}}, token)
                     .status,
                 200);
        // A live reset code, and a later table the backup has never heard of.
        QCOMPARE(m_server
                     .post(QStringLiteral("/auth.php?action=forgot_password"),
                           {{QStringLiteral("email"), email}})
                     .status,
                 200);
        // A second connection to the server's own database file, for tables and hashes that the
        // requests used here do not offer.
        SqliteDb db;
        db.open(m_server.dbPath());
        const qint64 businessId =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Backup Traders'"))
                .toLongLong();
        // The two tables differ in how a row belongs to a business: widgets names it in
        // business_id, while widget_parts reaches it just through widget_id.
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS widgets (id INTEGER PRIMARY KEY, business_id INTEGER, "
            "name TEXT, api_token TEXT);"
            "CREATE TABLE IF NOT EXISTS widget_parts (id INTEGER PRIMARY KEY, "
            "widget_id INTEGER REFERENCES widgets(id), label TEXT);"));
        // Widget 1 belongs to the business under test and widget 2 to a different id. Both hold
        // the same token text, so finding it in a reply is wrong whichever row it came from.
        db.execute(QStringLiteral("INSERT INTO widgets (id, business_id, name, api_token) VALUES "
                                  "(1, ?, 'gear', 'tok-XYZ'), (2, ?, 'cog', 'tok-XYZ')"),
                   {businessId, businessId + 1000});
        // The tooth hangs on widget 1 and the spoke on widget 2, so a backup that did not follow
        // the reference would hold both parts or neither.
        db.exec(QStringLiteral(
            "INSERT INTO widget_parts (widget_id, label) VALUES (1, 'tooth'), (2, 'spoke')"));

        const HttpResult exported = m_server.get(kExport, token);
        QCOMPARE(exported.status, 200);
        const QJsonObject config = exported.json.value(QStringLiteral("config")).toObject();
        QCOMPARE(config.value(QStringLiteral("upi_id")), QJsonValue(QStringLiteral("bt@upi")));
        QCOMPARE(config.value(QStringLiteral("currency_code")), QJsonValue(QStringLiteral("INR")));

        const HttpResult backup = m_server.get(kBackup, token);
        QCOMPARE(backup.status, 200);
        const QJsonObject b = backup.json.value(QStringLiteral("backup")).toObject();
        QCOMPARE(b.value(QStringLiteral("business")).toObject().value(QStringLiteral("name")),
                 QJsonValue(QStringLiteral("Backup Traders")));
        QCOMPARE(b.value(QStringLiteral("settings")).toObject().value(QStringLiteral("upi_id")),
                 QJsonValue(QStringLiteral("bt@upi")));
        // The other shop's owner is registered on the same server and must not be listed here.
        const QJsonArray members = b.value(QStringLiteral("members")).toArray();
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.at(0).toObject().value(QStringLiteral("role")),
                 QJsonValue(QStringLiteral("owner")));
        const QJsonObject tables = b.value(QStringLiteral("tables")).toObject();
        const QJsonArray parties = tables.value(QStringLiteral("parties")).toArray();
        QCOMPARE(parties.size(), 1);
        QCOMPARE(parties.at(0).toObject().value(QStringLiteral("name")),
                 QJsonValue(QStringLiteral("Mine")));
        const QJsonArray widgets = tables.value(QStringLiteral("widgets")).toArray();
        QCOMPARE(widgets.size(), 1);
        QCOMPARE(widgets.at(0).toObject().value(QStringLiteral("name")),
                 QJsonValue(QStringLiteral("gear")));
        const QJsonArray parts = tables.value(QStringLiteral("widget_parts")).toArray();
        QCOMPARE(parts.size(), 1);
        // Running figures follow from the documents: a backup leaves them out.
        for (const char* derived :
             {"sales_month_totals", "sales_day_customers", "purchase_vendor_days"})
            QVERIFY2(!tables.contains(QLatin1String(derived)), derived);
        QCOMPARE(parts.at(0).toObject().value(QStringLiteral("label")),
                 QJsonValue(QStringLiteral("tooth")));

        // Nothing secret, in either reply.
        QStringList secrets{token, srv::Secrets::tokenHash(token), QStringLiteral("tok-XYZ"),
                            QStringLiteral("op-4242424242"), m_server.lastResetCode(email)};
        // The hashes are read for all users, not just this owner, so a leak from another business
        // is caught too.
        for (const auto& row : db.query(QStringLiteral("SELECT password_hash FROM users")))
            secrets << row.value(QStringLiteral("password_hash")).toString();
        for (const auto& row : db.query(QStringLiteral("SELECT token_hash FROM tokens")))
            secrets << row.value(QStringLiteral("token_hash")).toString();
        for (const auto& row : db.query(QStringLiteral("SELECT code_hash FROM password_resets")))
            secrets << row.value(QStringLiteral("code_hash")).toString();
        // Five entries are listed by hand, so more than six means that the three queries added at
        // least two and the search below covers stored hashes as well.
        QVERIFY(secrets.size() > 6);
        for (const QString& secret : secrets) {
            // Every body contains the empty text, so an empty entry is reported here first and not
            // mistaken for a leak.
            QVERIFY(!secret.isEmpty());
            QVERIFY2(!backup.body.contains(secret.toUtf8()), qPrintable(secret));
            QVERIFY2(!exported.body.contains(secret.toUtf8()), qPrintable(secret));
        }
        // These are searched in the raw body, which includes key names: the api_token column must
        // be left out entirely, since blanking its value would still leave the word token.
        for (const char* word : {"password", "token", "idempotency", "otp"})
            QVERIFY2(!backup.body.contains(word), word);
        // The referring table goes first, then the one it refers to. The database is shared with
        // the other tests, so the extra tables are not left behind.
        db.exec(QStringLiteral("DROP TABLE widget_parts; DROP TABLE widgets;"));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)

}  // namespace test_settings

#include "test_settings.moc"
