// The requests of the first-run wizard and the business setup against the
// real veltrona-server, through their repositories: the typed records must
// carry what the server stored, so a renamed reply key fails here.

#include "core/config/preference_keys.h"
#include "core/database/local_database.h"
#include "core/models/business_profile.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/repositories/inventory_repository.h"
#include "core/repositories/parties_repository.h"
#include "core/repositories/settings_repository.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <memory>

namespace test_setup_contract {

namespace {

// Makes a plain blue PNG of the given size in memory and returns it as bare base64 text. The
// buffer writes into `bytes`, so `bytes` is declared first and outlives it, and the buffer must be
// open for writing before the image is saved. Base64 is pure ASCII, so Latin-1 converts it without
// loss.
QString pngBase64(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

}  // namespace

// Sends the setup requests through the repositories and compares the typed records that come back,
// field by field. Most tests make a fresh shop and sign in to it, which is why they can expect
// lists of exactly one row. The business test instead starts from a bare user and handles the
// token itself, and the last test parses fixed replies without calling the server. The server and
// the local database are shared, so a test that stops the server has to start it again.
class SetupContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;

    // Through the session's token store, which keeps the token in memory.
    void useToken(const QString& token) { test::run(AuthStorage::instance().writeToken(token)); }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QString(PreferenceKeys::apiBaseUrl), m_server->baseUrl());
        test::run(ApiService::instance().init());
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
    }

    // The wizard's first customer, as it sends it, comes back in the list.
    void customerAddedIsListed() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("wizardc"));
        test::signInTo(*m_env, shop);
        // The business id travels as text in these new-record fields, although the shop holds it
        // as a number.
        NewCustomer fields{QStringLiteral("Meera Joshi"), QStringLiteral("9822001122"),
                           QString::number(shop.businessId)};
        test::run(PartiesRepository::instance().saveCustomer(fields));

        const PaginatedResult<Customer> page =
            test::run(PartiesRepository::instance().getCustomersPage(50, 1));
        // The shop is new, so exactly one row shows both that the customer was saved and that no
        // other shop's customers appear.
        QCOMPARE(page.data.size(), 1);
        const Customer& c = page.data.constFirst();
        QVERIFY(c.id > 0);
        QCOMPARE(c.name, QStringLiteral("Meera Joshi"));
        QCOMPARE(c.phone, QStringLiteral("9822001122"));
        // No opening balance was sent, so the customer must start at zero.
        QCOMPARE(c.balance, Money());
    }

    // The wizard's first product: the price typed as text, or "0" when blank.
    void productAddedIsListed_data() {
        // The first column is the text sent as the price, the second the stored price written with
        // two decimals.
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed") << QStringLiteral("149.50") << QStringLiteral("149.50");
        QTest::newRow("blank sends 0") << QStringLiteral("0") << QStringLiteral("0.00");
    }
    void productAddedIsListed() {
        QFETCH(QString, price);
        QFETCH(QString, stored);
        // The first letter of the row's tag goes into the shop name, giving wizardpt and wizardpb.
        // Each row thus has a shop of its own and finds a single product; two tags with the same
        // first letter would share a name.
        const test::Shop shop =
            test::newShop(*m_server, QStringLiteral("wizardp%1").arg(QTest::currentDataTag()[0]));
        test::signInTo(*m_env, shop);
        NewProduct fields{QStringLiteral("Masala Tea 250g"), price,
                          QString::number(shop.businessId)};
        test::run(InventoryRepository::instance().saveProduct(fields));

        const PaginatedResult<Product> page =
            test::run(InventoryRepository::instance().getProductsPage(50, 1));
        QCOMPARE(page.data.size(), 1);
        const Product& p = page.data.constFirst();
        QVERIFY(p.id > 0);
        QCOMPARE(p.name, QStringLiteral("Masala Tea 250g"));
        // Comparing at two decimals makes "0" come back as "0.00", while "149.50" keeps its last
        // zero.
        QCOMPARE(p.salePrice.toString(2), stored);
    }

    // A first business is created (with a new token and the owner's role),
    // then edited under that token: the same id, the new fields.
    void businessCreatedThenEdited() {
        const QString email = QStringLiteral("setup@example.in");
        // A plain user is registered here instead of calling newShop(), because creating the first
        // business is the very step under test.
        const QString token = m_server->registerAndLogin(
            QStringLiteral("Asha Patil"), email, QStringLiteral("secret pass 1"), QString());
        useToken(token);
        // signInTo() needs a finished shop, so the token and the session scope are set by hand
        // before the first repository call.
        SessionScope::setCurrent({QString(), email});

        // Designated initialisers must follow the order in which the struct declares its fields; a
        // field left out keeps its default.
        const BusinessSetupFields fields{.name = "Patil Traders",
                                         .gstin = "27AAPFU0939F1ZV",
                                         .phone = "9822000000",
                                         .email = "shop@patil.in",
                                         .address = "12 MG Road",
                                         .city = "Pune",
                                         .state = "Maharashtra",
                                         .pincode = "411001",
                                         .type = "Wholesale",
                                         .category = "Food & Beverages"};
        // A small logo is sent and the signature is left empty.
        const BusinessSetupResult created = test::run(
            SettingsRepository::instance().setupBusiness(fields, pngBase64({40, 40}), QString()));
        QVERIFY(created.accepted);
        QVERIFY(!created.message.isEmpty());
        // The token is optional in the result. This check ends the test if it is missing, so it
        // can be dereferenced further down.
        QVERIFY(created.token && !created.token->isEmpty());
        QCOMPARE(created.role.value_or(QString()), QStringLiteral("owner"));
        const BusinessProfile& b = created.business;
        // Checks that the id is there before reading it. The edit below is compared with this same
        // id.
        QVERIFY(b.id && *b.id > 0);
        QCOMPARE(b.name, QStringLiteral("Patil Traders"));
        QCOMPARE(b.gstin, QStringLiteral("27AAPFU0939F1ZV"));
        QCOMPARE(b.phone, QStringLiteral("9822000000"));
        QCOMPARE(b.email, QStringLiteral("shop@patil.in"));
        QCOMPARE(b.address, QStringLiteral("12 MG Road"));
        QCOMPARE(b.city, QStringLiteral("Pune"));
        QCOMPARE(b.state, QStringLiteral("Maharashtra"));
        QCOMPARE(b.pincode, QStringLiteral("411001"));
        QCOMPARE(b.type, QStringLiteral("Wholesale"));
        // The category is optional; a missing one turns into an empty string and fails the
        // comparison.
        QCOMPARE(b.category.value_or(QString()), QStringLiteral("Food & Beverages"));
        // The image data itself must not stay in the business record, which keeps just the path
        // checked next.
        QVERIFY(!b.record.contains(QStringLiteral("logo_base64")));
        // The logo sent was stored: the reply names where.
        QVERIFY(b.record.value(QStringLiteral("logo_path"))
                    .toString()
                    .startsWith(QStringLiteral("uploads/logos/")));

        // From here on the requests carry the token issued with the new business, not the one from
        // the login.
        useToken(*created.token);
        // Only the name changes. The other fields go out again as before, so the city must still
        // read Pune afterwards.
        BusinessSetupFields edit = fields;
        edit.name = QStringLiteral("Patil & Sons");
        const BusinessSetupResult edited =
            test::run(SettingsRepository::instance().setupBusiness(edit, QString(), QString()));
        QVERIFY(edited.accepted);
        // An equal id shows that the second call updated the business and did not create another.
        QCOMPARE(edited.business.id, b.id);
        QCOMPARE(edited.business.name, QStringLiteral("Patil & Sons"));
        QCOMPARE(edited.business.city, QStringLiteral("Pune"));
    }

    // The server's refusal reaches the caller as a failed request, and a
    // write to /settings.php is never queued while the server is away.
    void refusedAndUnreachable() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("refuse"));
        test::signInTo(*m_env, shop);
        // The state does not exist, so the refusal comes from the server's own check while the
        // server is still running.
        const BusinessSetupFields badState{.name = "X", .state = "Atlantis"};
        QVERIFY(!test::errorOf(
                     SettingsRepository::instance().setupBusiness(badState, QString(), QString()))
                     .isEmpty());

        // The server is really stopped, so the next call meets a dead connection and not a
        // refusal.
        m_server->stop();
        const BusinessSetupFields fields{.name = "Y"};
        const QString offline = test::errorOf(
            SettingsRepository::instance().setupBusiness(fields, QString(), QString()));
        // The restart comes before the comparison because a failing QCOMPARE returns at once,
        // which would leave the server down for the tests that follow.
        m_server->start();
        QCOMPARE(offline, QStringLiteral("This action requires a live server connection."));
    }

    // The reply is read leniently: only the JSON value true accepts; the
    // business falls back to the fields sent, without images or flags.
    void repliesReadLeniently_data() {
        // Each row pairs a raw reply with what the parsed result must hold. A missing id, token or
        // role is written as 0, an empty string or "-", since the test body reads those optionals
        // with the same fallbacks.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("id");  // 0: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("role");  // "-": none
        QTest::newRow("full")
            << QByteArray(
                   R"({"success":true,"message":"Saved","business":{"id":"7","name":"A"},"token":"t","role":"owner"})")
            << true << "Saved" << qint64(7) << "A"
            << "t"
            << "owner";
        // The string "true" is not the JSON value true, so it does not accept. A message of blanks
        // alone reads as empty, and with no business in the reply the name is the one sent.
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","message":"  "})")
                                         << false << "" << qint64(0) << "Sent"
                                         << ""
                                         << "-";
        // The number 3 as a role is read as the text "3". An empty token and an absent one look
        // alike to this check.
        QTest::newRow("no business, numeric role, empty token")
            << QByteArray(R"({"success":true,"token":"","role":3})") << true << "" << qint64(0)
            << "Sent"
            << ""
            << "3";
        // An id of 7.5 is not a whole number and is dropped. The numeric name becomes "9", whereas
        // the numeric message is ignored.
        QTest::newRow("fractional id, message not text")
            << QByteArray(R"({"success":false,"message":5,"business":{"id":7.5,"name":9}})")
            << false << "" << qint64(0) << "9"
            << ""
            << "-";
    }
    void repliesReadLeniently() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        QFETCH(qint64, id);
        QFETCH(QString, name);
        QFETCH(QString, token);
        QFETCH(QString, role);
        // Builds the request body the parser falls back on. It carries a logo and asks for a new
        // business so that the last check has something to find if those keys leak through.
        const QJsonObject sent = SettingsRepository::setupBusinessBody(
            BusinessSetupFields{.name = "Sent", .createNew = true}, QStringLiteral("TE9HTw=="),
            QString());
        QCOMPARE(sent.value(QStringLiteral("logo_base64")).toString(), QStringLiteral("TE9HTw=="));
        // An empty image leaves its key out of the body altogether.
        QVERIFY(!sent.contains(QStringLiteral("signature_base64")));

        // Parses without a server: the sent body fills in whatever the reply does not say about
        // the business.
        const BusinessSetupResult r =
            BusinessSetupResult::fromJson(QJsonDocument::fromJson(reply).object(), sent);
        QCOMPARE(r.accepted, accepted);
        QCOMPARE(r.message, message);
        QCOMPARE(r.business.id.value_or(0), id);
        QCOMPARE(r.business.name, name);
        QCOMPARE(r.token.value_or(QString()), token);
        QCOMPARE(r.role.value_or(QStringLiteral("-")), role);
        // Matters most in the rows whose reply has no business, where the record is built from the
        // sent body that holds the logo.
        for (const char* key : {"logo_base64", "signature_base64", "create_new"})
            QVERIFY(!r.business.toJson().contains(QLatin1String(key)));
    }
};

QTEST_MAIN(SetupContractTest)

}  // namespace test_setup_contract

#include "test_setup_contract.moc"
