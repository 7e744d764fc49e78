// The business profile (/settings.php setup_business) and the overdue
// invoice list (/sales.php overdue) through real HTTP.

#include "core/database/sqlite_db.h"
#include "support/gst_business.h"
#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_business_setup {

namespace {

// One endpoint both creates and updates: a token without a business, or a body with create_new,
// makes a new one, and otherwise the token's own business is changed.
const QString kSetup = QStringLiteral("/settings.php?action=setup_business");
// The length is passed because the bytes contain NULs; without it the array would stop after the
// first 8 bytes. The 16 bytes are the PNG signature and the start of the first chunk, with no
// pixel data.
const QByteArray kPng("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// A complete body that the server accepts, so a test can replace one key with insert() and know
// that key decides the outcome. The GSTIN starts with 27 and the state is Maharashtra; the two
// must agree, so changing one alone can get the body refused.
QJsonObject profile(const QString& name) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")},
            {QStringLiteral("phone"), QStringLiteral("9822012345")},
            {QStringLiteral("email"), QStringLiteral("shop@example.in")},
            {QStringLiteral("address"), QStringLiteral("12 MG Road")},
            {QStringLiteral("city"), QStringLiteral("Pune")},
            {QStringLiteral("state"), QStringLiteral("Maharashtra")},
            {QStringLiteral("pincode"), QStringLiteral("411001")},
            {QStringLiteral("type"), QStringLiteral("Retail")}};
}

// A reply without a business object gives an empty one, so later lookups yield empty values and
// fail the comparison instead of crashing.
QJsonObject business(const HttpResult& r) {
    return r.json.value(QStringLiteral("business")).toObject();
}

// Gives 0 when the reply carries no id, which is why a test checks for an id above 0 before
// relying on it.
qint64 idOf(const HttpResult& r) {
    return business(r).value(QStringLiteral("id")).toInteger();
}

}  // namespace

// Qt Test runs every slot on one object, so the tests share one server and its database. Rows left
// by one test are still there for the next; each test therefore starts from an account of its own
// and checks only what that account can see.
class BusinessSetupServerTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Never reset between tests or data rows, so no two calls of newAccount() register the same
    // email.
    int m_accounts = 0;

    // A fresh account signed in without a business, as right after registering.
    QString newAccount() {
        // Incremented before use: the first account is owner1, the next owner2.
        const QString email = QStringLiteral("owner%1@example.in").arg(++m_accounts);
        return m_server.registerAndLogin(QStringLiteral("Asha Patil"), email,
                                         QStringLiteral("correct horse 42"), QString());
    }

    // Lists the businesses of the account behind the token, not just the one the token is signed
    // in to. The status isn't looked at: a reply without a data array gives an empty list, which
    // the callers' size checks catch.
    QJsonArray companies(const QString& token) {
        return m_server.get(QStringLiteral("/auth.php?action=list_companies"), token)
            .json.value(QStringLiteral("data"))
            .toArray();
    }

    // Opens a second connection to the server's database file, for checks and fixtures that HTTP
    // doesn't offer, and drops it when fn returns. A QCOMPARE that fails inside fn marks the test
    // as failed but returns from fn only, so the caller carries on after withDb().
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

private slots:
    void firstBusinessMakesTheCallerItsOwner() {
        const QString token = newAccount();
        // The spaces around the name must be gone in the reply and in the settings read back
        // later.
        QJsonObject body = profile(QStringLiteral("  Patil Traders  "));
        // Padded and in lower case; expected back trimmed and in capitals.
        body.insert(QStringLiteral("gstin"), QStringLiteral(" 27aapfu0939f1zv "));
        // The ampersand must come back as sent, not turned into an HTML entity.
        body.insert(QStringLiteral("category"), QStringLiteral("Grocery & FMCG"));
        const HttpResult r = m_server.post(kSetup, body, token);
        QCOMPARE(r.status, 200);
        // Compared as a QJsonValue so that a missing key, or a 1 in place of true, fails too.
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        QVERIFY(idOf(r) > 0);
        QCOMPARE(business(r).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Patil Traders"));
        QCOMPARE(business(r).value(QStringLiteral("gstin")).toString(),
                 QStringLiteral("27AAPFU0939F1ZV"));
        QCOMPARE(business(r).value(QStringLiteral("category")).toString(),
                 QStringLiteral("Grocery & FMCG"));
        QCOMPARE(r.json.value(QStringLiteral("role")).toString(), QStringLiteral("owner"));
        // With no logo sent, the key is left out altogether rather than returned empty.
        QVERIFY(!business(r).contains(QStringLiteral("logo_path")));

        // The session moves to the new token; the old one is done.
        const QString newToken = r.json.value(QStringLiteral("token")).toString();
        QVERIFY(!newToken.isEmpty());
        QCOMPARE(m_server.get(QStringLiteral("/auth.php?action=list_companies"), token).status,
                 401);
        // The name is read back through another action with the new token, which shows both that
        // the token works and that it belongs to the new business.
        const HttpResult settings =
            m_server.get(QStringLiteral("/settings.php?action=get_general_settings"), newToken);
        QCOMPARE(settings.status, 200);
        QCOMPARE(settings.json.value(QStringLiteral("settings"))
                     .toObject()
                     .value(QStringLiteral("business_name"))
                     .toString(),
                 QStringLiteral("Patil Traders"));
        const QJsonArray list = companies(newToken);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("role")).toString(),
                 QStringLiteral("owner"));
    }

    // An update tells three cases apart: a key that is left out keeps its stored value (category,
    // logo), while null and an empty string both clear it (state, GSTIN).
    void updateKeepsTheBusinessAndWhatWasNotSent() {
        const QString first = newAccount();
        QJsonObject body = profile(QStringLiteral("Patil Traders"));
        body.insert(QStringLiteral("category"), QStringLiteral("Retail Store"));
        body.insert(QStringLiteral("logo_base64"), QString::fromLatin1(kPng.toBase64()));
        const HttpResult created = m_server.post(kSetup, body, first);
        // Creating the business ended the first token, so everything after this must use the one
        // from the reply.
        const QString token = created.json.value(QStringLiteral("token")).toString();
        const qint64 id = idOf(created);
        // The path is built from the business id, so it can only be checked once the id is known.
        QCOMPARE(business(created).value(QStringLiteral("logo_path")).toString(),
                 QStringLiteral("uploads/logos/%1.png").arg(id));

        QJsonObject update = profile(QStringLiteral("Patil & Sons"));
        // State and GSTIN are cleared together: with a GSTIN still present, an empty state would
        // be filled in from it and the check below would fail.
        update.insert(QStringLiteral("state"), QJsonValue::Null);
        update.insert(QStringLiteral("gstin"), QString());
        const HttpResult r = m_server.post(kSetup, update, token);
        QCOMPARE(r.status, 200);
        // The same id shows that the row was changed in place and no second business was made.
        QCOMPARE(idOf(r), id);
        QVERIFY(!r.json.contains(QStringLiteral("token")));
        QCOMPARE(business(r).value(QStringLiteral("name")).toString(),
                 QStringLiteral("Patil & Sons"));
        // toString() gives an empty string for null, for "" and for a missing key, so this accepts
        // any of the three as cleared.
        QCOMPARE(business(r).value(QStringLiteral("state")).toString(), QString());
        QCOMPARE(business(r).value(QStringLiteral("gstin")).toString(), QString());
        QCOMPARE(business(r).value(QStringLiteral("category")).toString(),
                 QStringLiteral("Retail Store"));
        QCOMPARE(business(r).value(QStringLiteral("logo_path")).toString(),
                 QStringLiteral("uploads/logos/%1.png").arg(id));
        // The token still works: an update issues none.
        QCOMPARE(companies(token).size(), 1);
        // The image is kept in the table as decoded bytes, not as the Base64 text that was sent,
        // and an update without a logo must leave them alone.
        withDb([&](SqliteDb& db) {
            QCOMPARE(db.scalar(QStringLiteral("SELECT data FROM business_images WHERE "
                                              "business_id = ? AND kind = 'logo'"),
                               {id})
                         .toByteArray(),
                     kPng);
        });
    }

    void createNewAddsAnotherBusiness() {
        const QString first = newAccount();
        const HttpResult a = m_server.post(kSetup, profile(QStringLiteral("Shop A")), first);
        const QString tokenA = a.json.value(QStringLiteral("token")).toString();

        QJsonObject body = profile(QStringLiteral("Shop B"));
        // Without this flag the same request with tokenA would rename Shop A.
        body.insert(QStringLiteral("create_new"), true);
        const HttpResult b = m_server.post(kSetup, body, tokenA);
        QCOMPARE(b.status, 200);
        QVERIFY(idOf(b) != idOf(a));
        const QString tokenB = b.json.value(QStringLiteral("token")).toString();
        QVERIFY(!tokenB.isEmpty());
        // The token is signed in to Shop B, yet the list shows both, since it goes by account.
        QCOMPARE(companies(tokenB).size(), 2);
        // Shop A is unchanged.
        withDb([&](SqliteDb& db) {
            QCOMPARE(
                db.scalar(QStringLiteral("SELECT name FROM businesses WHERE id = ?"), {idOf(a)})
                    .toString(),
                QStringLiteral("Shop A"));
        });
    }

    // The role is judged per business: staff may not edit the shop they work in, but become owner
    // of one they create themselves.
    void staffMayCreateButNotEditTheBusiness() {
        const QString owner = newAccount();
        const HttpResult created = m_server.post(kSetup, profile(QStringLiteral("Shop")), owner);
        // Unlike newAccount(), this registers with a business name and a role, so the token
        // already has a business and a plain setup request counts as an edit.
        const QString staff =
            m_server.registerAndLogin(QStringLiteral("Ravi"), QStringLiteral("staff@example.in"),
                                      QStringLiteral("correct horse 42"),
                                      QStringLiteral("Staffed Shop"), QStringLiteral("staff"));
        // The profile itself is valid, so the role is the only reason for a refusal.
        QCOMPARE(m_server.post(kSetup, profile(QStringLiteral("Renamed")), staff).status, 403);
        QJsonObject body = profile(QStringLiteral("Ravi's own shop"));
        body.insert(QStringLiteral("create_new"), true);
        const HttpResult own = m_server.post(kSetup, body, staff);
        QCOMPARE(own.status, 200);
        QCOMPARE(own.json.value(QStringLiteral("role")).toString(), QStringLiteral("owner"));
        QVERIFY(idOf(own) != idOf(created));
        QCOMPARE(m_server.post(kSetup, profile(QStringLiteral("No token")), QString()).status, 401);
    }

    // Each row spoils one key of an otherwise valid profile. The value column is a QJsonValue so
    // that a row can send a number as well as text; an empty message means only the status is
    // checked.
    void refusalsChangeNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name")
            << "name" << QJsonValue(QStringLiteral("   ")) << 422 << "Business name is required";
        // Only the last character differs from the valid GSTIN in profile(), A for V.
        QTest::newRow("wrong check character")
            << "gstin" << QJsonValue(QStringLiteral("27AAPFU0939F1ZA")) << 422 << "";
        // 27 agrees with the start of the GSTIN, but the field takes a state's name, not its code.
        QTest::newRow("a code for a state")
            << "state" << QJsonValue(QStringLiteral("27")) << 422
            << "\"27\" is not the name of a state; choose a state from the list.";
        QTest::newRow("logo not Base64") << "logo_base64" << QJsonValue(QStringLiteral("@@@@"))
                                         << 422 << "The logo is not valid Base64.";
        // This is valid Base64, so it passes the decoding step and is refused for what the decoded
        // bytes are.
        QTest::newRow("logo not an image")
            << "logo_base64" << QJsonValue(QString::fromLatin1(QByteArray("%PDF-1.4").toBase64()))
            << 422 << "The logo must be a PNG, JPEG or WebP image.";
        // The PNG start lets the data pass as an image, leaving size as the only fault: 16 +
        // 1,048,576 bytes is 16 over the limit. This row expects 413 where the others expect 422.
        QTest::newRow("signature too large")
            << "signature_base64"
            << QJsonValue(QString::fromLatin1((kPng + QByteArray(1024 * 1024, 'x')).toBase64()))
            << 413 << "The signature is too large (at most 1 MB).";
        QTest::newRow("logo as a number")
            << "logo_base64" << QJsonValue(12) << 422 << "The logo must be sent as Base64 text.";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString first = newAccount();
        // The refused requests need something to leave unchanged: a business named Kept, against a
        // body named Changed.
        const HttpResult created = m_server.post(kSetup, profile(QStringLiteral("Kept")), first);
        const QString token = created.json.value(QStringLiteral("token")).toString();

        QJsonObject body = profile(QStringLiteral("Changed"));
        body.insert(key, value);
        const HttpResult r = m_server.post(kSetup, body, token);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        // The same body is sent again as a creation, which must be refused with the same status as
        // the update.
        body.insert(QStringLiteral("create_new"), true);
        QCOMPARE(m_server.post(kSetup, body, token).status, status);
        // One business still named Kept covers both attempts: the update changed nothing and the
        // creation added nothing.
        const QJsonArray list = companies(token);
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Kept"));
    }

    // Tax follows the GSTIN, so the state printed beside it must be the
    // GSTIN's: one that contradicts it is refused, none given is the GSTIN's,
    // and a state that names none is refused, at creation and at update
    // alike, changing nothing.
    void theStateFollowsTheGstin_data() {
        QTest::addColumn<QString>("gstin");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("refused");  // the words; empty: saved
        QTest::addColumn<QString>("saved");    // the state stored
        // The prefix 32 stands for Kerala, as the rows below expect.
        const QString kerala = test::GstBusiness::gstin("32", "AAPFU0939F");
        QTest::newRow("a Kerala GSTIN in Tamil Nadu")
            << kerala << "Tamil Nadu"
            << QStringLiteral(
                   "The GSTIN %1 is registered in Kerala; choose Kerala or correct the "
                   "GSTIN.")
                   .arg(kerala)
            << "";
        QTest::newRow("a Kerala GSTIN, no state") << kerala << ""
                                                  << ""
                                                  << "Kerala";
        // The match ignores case, and the state is stored as it was typed, not rewritten to
        // "Kerala".
        QTest::newRow("a Kerala GSTIN, KERALA") << kerala << "KERALA"
                                                << ""
                                                << "KERALA";
        // This spelling is accepted and stored as sent, while "Kerla" in the next row is refused.
        QTest::newRow("no GSTIN, Kerela") << ""
                                          << "Kerela"
                                          << ""
                                          << "Kerela";
        QTest::newRow("no GSTIN, a state that names none")
            << ""
            << "Kerla"
            << "\"Kerla\" is not the name of a state; choose a state from the list."
            << "";
        QTest::newRow("no GSTIN, no state") << ""
                                            << ""
                                            << ""
                                            << "";
    }
    void theStateFollowsTheGstin() {
        QFETCH(QString, gstin);
        QFETCH(QString, state);
        QFETCH(QString, refused);
        QFETCH(QString, saved);
        QJsonObject body = profile(QStringLiteral("Kochi Stores"));
        body.insert(QStringLiteral("gstin"), gstin);
        body.insert(QStringLiteral("state"), state);
        const QString first = newAccount();
        // For a refused row this must leave the first token usable, because the fallback below
        // posts with it again to create Kept.
        const HttpResult created = m_server.post(kSetup, body, first);
        // Refused, the account has no business yet: it makes one to update.
        const QString token =
            (refused.isEmpty() ? created : m_server.post(kSetup, profile("Kept"), first))
                .json.value(QStringLiteral("token"))
                .toString();
        const HttpResult updated = m_server.post(kSetup, body, token);
        // Creation and update got the same body, so both replies must meet the same expectation.
        for (const HttpResult* r : {&created, &updated}) {
            if (refused.isEmpty()) {
                // Prints the reply body on failure, so the server's reason shows up in the test
                // log.
                QVERIFY2(r->status == 200, r->body.constData());
                QCOMPARE(business(*r).value(QStringLiteral("state")).toString(), saved);
            } else {
                QCOMPARE(r->status, 422);
                QCOMPARE(r->json.value(QStringLiteral("message")).toString(), refused);
            }
        }
        if (!refused.isEmpty()) {
            const QJsonArray list = companies(token);
            QCOMPARE(list.size(), 1);
            QCOMPARE(list.at(0).toObject().value(QStringLiteral("name")).toString(),
                     QStringLiteral("Kept"));
        }
    }

    // Fixture: invoices written straight into the store, each in one state
    // that decides whether it is overdue.
    void overdueListsUnpaidInvoicesPastTheirDueDate() {
        const QString first = newAccount();
        const HttpResult created = m_server.post(kSetup, profile(QStringLiteral("Dues")), first);
        const QString token = created.json.value(QStringLiteral("token")).toString();
        const qint64 businessId = idOf(created);
        // A second account's business in the same database, to show that its invoices stay out of
        // the first one's list.
        const HttpResult other =
            m_server.post(kSetup, profile(QStringLiteral("Other")), newAccount());
        const QDate today = QDate::currentDate();
        // Dates are counted from today, so the expected numbers of days hold whenever the test
        // runs: day(-30) is 30 days ago.
        const auto day = [&](int offset) {
            return today.addDays(offset).toString(Qt::ISODate);
        };

        withDb([&](SqliteDb& db) {
            const auto customer = [&](qint64 business, const QString& name) {
                db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, phone) "
                                          "VALUES (?, 'customer', ?, '98220 12345')"),
                           {business, name});
                // Must be read straight after the insert, as it gives the id of the latest row
                // added on this connection.
                return db.lastInsertRowId();
            };
            const qint64 ravi = customer(businessId, QStringLiteral("Ravi Traders"));
            const qint64 meena = customer(businessId, QStringLiteral("Meena Stores"));
            const qint64 stranger = customer(idOf(other), QStringLiteral("Elsewhere"));
            const auto invoice = [&](qint64 business, qint64 party, const QString& number,
                                     const QString& date, const QString& due, qint64 total,
                                     qint64 paid, const char* type = "TAX_INVOICE",
                                     bool deleted = false) {
                // Selecting from parties copies the customer's name and phone into the invoice, so
                // the two always agree. The party id is bound last because its placeholder is in
                // the WHERE clause, and a null deleted_at marks the invoice as live.
                db.execute(
                    QStringLiteral(
                        "INSERT INTO sales_invoices (business_id, invoice_number, invoice_type, "
                        "customer_id, party_name, party_phone, date, due_date, total_paise, "
                        "paid_paise, deleted_at) "
                        "SELECT ?, ?, ?, id, name, phone, ?, ?, ?, ?, ? FROM parties WHERE id = ?"),
                    {business, number, QLatin1String(type), date, due, total, paid,
                     deleted ? QVariant(QStringLiteral("2024-01-01")) : QVariant(), party});
            };
            // Amounts are in paise: 118000 less 18000 paid leaves 100000, which the reply must
            // show as 1000.0 rupees.
            invoice(businessId, ravi, "INV-1", day(-40), day(-30), 118000, 18000);  // 30 days
            // With no due date the invoice date counts instead, so this one is 5 days overdue.
            invoice(businessId, meena, "INV-2", day(-5), "", 50000, 0);             // by its date
            invoice(businessId, ravi, "INV-3", day(-20), day(-1), 10000, 0);        // 1 day
            invoice(businessId, ravi, "INV-4", day(-20), day(0), 10000, 0);         // due today
            invoice(businessId, ravi, "INV-5", day(-20), day(+5), 10000, 0);        // not yet due
            invoice(businessId, meena, "INV-6", day(-20), day(-10), 10000, 10000);  // paid
            invoice(businessId, meena, "INV-7", day(-20), day(-10), 10000, 0, "TAX_INVOICE",
                    true);  // deleted
            invoice(businessId, meena, "PRO-1", day(-20), day(-10), 10000, 0, "PROFORMA");
            // Shares its number with the first invoice; if the list ignored the business, it would
            // show up as a fourth row.
            invoice(idOf(other), stranger, "INV-1", day(-20), day(-10), 10000, 0);
        });

        const HttpResult all = m_server.get(QStringLiteral("/sales.php?action=overdue"), token);
        QCOMPARE(all.status, 200);
        const QJsonArray rows = all.json.value(QStringLiteral("data")).toArray();
        QStringList numbers;
        for (const QJsonValue& row : rows)
            numbers << row.toObject().value(QStringLiteral("invoice_number")).toString();
        // The order follows days overdue, 30, 5 and 1, and not the invoice date: INV-2 was issued
        // after INV-3 but comes before it.
        QCOMPARE(numbers, (QStringList{"INV-1", "INV-2", "INV-3"}));  // longest overdue first
        QCOMPARE(all.json.value(QStringLiteral("total")).toInt(), 3);
        const QJsonObject oldest = rows.at(0).toObject();
        QCOMPARE(oldest.value(QStringLiteral("days_overdue")).toInt(), 30);
        QCOMPARE(oldest.value(QStringLiteral("due_amount")).toDouble(), 1000.0);
        QCOMPARE(oldest.value(QStringLiteral("party_name")).toString(),
                 QStringLiteral("Ravi Traders"));
        QCOMPARE(oldest.value(QStringLiteral("party_phone")).toString(),
                 QStringLiteral("98220 12345"));
        QCOMPARE(oldest.value(QStringLiteral("due_date")).toString(), day(-30));
        QCOMPARE(rows.at(1).toObject().value(QStringLiteral("days_overdue")).toInt(), 5);

        // The total counts all matches, not the rows on the page: page 1 holds two of the three,
        // and page 2 the one left over.
        const HttpResult firstTwo =
            m_server.get(QStringLiteral("/sales.php?action=overdue&page=1&limit=2"), token);
        QCOMPARE(firstTwo.json.value(QStringLiteral("data")).toArray().size(), 2);
        QCOMPARE(firstTwo.json.value(QStringLiteral("total")).toInt(), 3);
        const HttpResult second =
            m_server.get(QStringLiteral("/sales.php?action=overdue&page=2&limit=2"), token);
        QCOMPARE(second.json.value(QStringLiteral("data")).toArray().size(), 1);

        // Lower case finds "Meena Stores". Only INV-2 counts, as her other invoices are paid,
        // deleted or proforma, and a search must not bring them back.
        const HttpResult search = m_server.get(
            QStringLiteral("/sales.php?action=overdue&page=1&limit=50&query=meena"), token);
        QCOMPARE(search.json.value(QStringLiteral("total")).toInt(), 1);
        const HttpResult byNumber = m_server.get(
            QStringLiteral("/sales.php?action=overdue&page=1&limit=50&query=INV-3"), token);
        QCOMPARE(byNumber.json.value(QStringLiteral("total")).toInt(), 1);
        // %25 is a percent sign in URL form. It has to be searched for literally and so finds
        // nothing; taken as an SQL LIKE wildcard it would match all three.
        const HttpResult wildcard = m_server.get(
            QStringLiteral("/sales.php?action=overdue&page=1&limit=50&query=%25"), token);
        QCOMPARE(wildcard.json.value(QStringLiteral("total")).toInt(), 0);
        // A limit of 0 is refused as invalid input rather than answered with an empty page.
        QCOMPARE(m_server.get(QStringLiteral("/sales.php?action=overdue&limit=0"), token).status,
                 422);
    }
};

QTEST_GUILESS_MAIN(BusinessSetupServerTest)

}  // namespace test_business_setup

#include "test_business_setup.moc"
