// The session store against a real veltrona-server (and a scripted one for
// replies the real server never sends): sign-up, sign-in, business switch,
// sign-out, password reset, restore and the token's place in the stores.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/services/auth_storage.h"
#include "core/services/business_settings_service.h"
#include "core/services/session_scope.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <qcoro/qcorosignal.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace test_auth_service {

namespace {

// The tests read and write this secure-store entry directly, so it has to be the key that the
// session code itself uses.
const QString kToken = QStringLiteral("auth_token_secure");
// A marker kept next to the token in the secure store. It reads "1" after a sign-up and after a
// legacy token has been moved there, and it stays absent when a restore finds a usable secure
// token and leaves it alone.
const QString kSession = QStringLiteral("auth_session_v1");
// A token under this key lives in the preferences, not in the secure store. A restore moves it
// across or drops it, and the tests plant it to prove that it goes.
const QString kLegacy = QStringLiteral("auth_token");
// The user record as JSON text. Its presence decides whether a start is signed in: without it a
// stored token is treated as left over, while even unreadable text here still counts as a user.
const QString kUserData = QStringLiteral("user_data");
const QString kBusinessData = QStringLiteral("business_data");
// Registered once in initTestCase and shared by later tests, so no test may change its password.
// The "address taken" row depends on it existing.
const QString kKnownEmail = QStringLiteral("known@example.in");
const QString kKnownPassword = QStringLiteral("known-pass-1");

// Turns success into visible text, so a failed comparison prints the actual error. An error that
// is an empty string also stays distinct from success.
QString outcome(const std::optional<QString>& error) {
    return error.value_or(QStringLiteral("<ok>"));
}

// The compact form matters: saveBusiness compares this text for equality with what the session
// code wrote to the preferences.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A keyring that answers nothing until let go, as a slow secret service does.
class HeldSecureStore : public QObject, public SecureStore {
    Q_OBJECT
public:
    // The call is counted before the wait, so a test can see that the keyring was asked although
    // it has not answered. Once released it answers like an empty keyring.
    QCoro::Task<std::optional<QString>> read(QString) override {
        ++calls;
        // A wait begun here is ended by a later emission; one that came before the wait is lost.
        // That is why the test using this store emits repeatedly.
        co_await qCoro(this, &HeldSecureStore::released);
        co_return std::nullopt;
    }
    QCoro::Task<> write(QString, QString) override {
        ++calls;
        co_await qCoro(this, &HeldSecureStore::released);
    }
    QCoro::Task<> remove(QString) override {
        ++calls;
        co_await qCoro(this, &HeldSecureStore::released);
    }
    // Counts calls begun, not calls finished.
    int calls = 0;
signals:
    // One emission resumes the calls waiting at that moment. A call made afterwards needs another
    // emission.
    void released();
};

}  // namespace

// Both servers live for the whole run, while the stores are replaced before each test function and
// data row. Most tests go through a local AuthService and then check its answer, its in-memory
// state, the two stores and the session scope against each other. ApiService,
// BusinessSettingsService and the scope are shared across tests, so init puts them back to a known
// state.
class AuthServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestServer> m_server;
    // Owns the secure store and preferences of the current test. Values that must outlive a test,
    // such as m_knownToken, are kept outside it.
    std::unique_ptr<test::TestEnv> m_env;
    // One for the whole run: each one waits out the client's kept-alive
    // connection when it stops.
    test::FakeHttpServer m_fake;
    // The known account's token from registration, kept so that refusals can plant a token the
    // real server accepts.
    QString m_knownToken;
    int m_accounts = 0;

    QString newEmail() { return QStringLiteral("user%1@example.in").arg(++m_accounts); }
    // Gives an empty string when no token is stored, so callers that go on to search for the token
    // check that first.
    QString secureToken() const { return m_env->secure().values.value(kToken); }

    // True when any preference holds the text anywhere in its value.
    bool prefsHold(const QString& text) const {
        // Looks through every key rather than the known ones, so a token written under an
        // unexpected name is found too. The text must not be empty, because an empty string is
        // contained in any value and would match the first key.
        for (const QString& key : m_env->prefs().keys()) {
            if (m_env->prefs().value(key).toString().contains(text))
                return true;
        }
        return false;
    }

    // Fills the stores behind the session code's back, as if an earlier run had left them. It has
    // to come before checkAuthState, which is what turns the stored values into a session. Neither
    // the session marker nor a legacy token is written.
    void storeSession(const QString& token, const QJsonObject& user,
                      const std::optional<QJsonObject>& business = std::nullopt) {
        m_env->secure().values.insert(kToken, token);
        m_env->prefs().setString(kUserData, json(user));
        if (business)
            m_env->prefs().setString(kBusinessData, json(*business));
    }

    // Asks the server directly, without ApiService or AuthService. The Qt JSON lookups give
    // undefined or empty values for missing parts, so a reply without businesses ends as 0 rather
    // than a crash.
    qint64 firstBusinessId(const QString& token) const {
        return m_server->get(QStringLiteral("/auth.php?action=list_companies"), token)
            .json.value(QStringLiteral("data"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    }

private slots:
    // Runs once, before the first init. The stores are created before ApiService starts, so its
    // start-up already meets the test stores, and the known account is registered last because it
    // needs the running server.
    void initTestCase() {
        // The delayed clear of a leftover token, short enough to wait for.
        AuthStorage::setLeftoverClearDelayForTesting(std::chrono::milliseconds(200));
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(3000, 10000);
        m_knownToken =
            m_server->registerAndLogin(QStringLiteral("Known"), kKnownEmail, kKnownPassword);
    }

    // Runs before each test function and each data row. State left by the previous one, in the
    // stores or in the process-wide services, would otherwise decide the next result.
    void init() {
        m_env.reset();  // before the next one installs its stores
        m_env = std::make_unique<test::TestEnv>();
        // oddReplies and serverUnreachable point the shared client elsewhere; this brings it back
        // to the real server.
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        // The settings service outlives the stores, so values it loaded from an earlier test's
        // preferences are dropped here.
        BusinessSettingsService::instance().clear();
        SessionScope::setCurrent({});
    }

    // Runs after a failed test as well, since a failed check just returns from the test function.
    // The local AuthService has been destroyed by then.
    void cleanup() { m_env.reset(); }

    // One account goes through the whole life of a session, and every stage builds on the one
    // before. After each change of token the preferences are searched, because the token belongs
    // in the secure store alone.
    void signUpSignInSwitchSignOut() {
        AuthService auth;
        QSignalSpy changed(&auth, &AuthService::changed);
        const QString email = newEmail();
        const QString password = QStringLiteral("correct horse 42");

        QCOMPARE(
            outcome(test::run(auth.registerUser(QStringLiteral("Asha Patil"), email, password))),
            QStringLiteral("<ok>"));
        // The whole sign-up, with its several stored values, is announced once.
        QCOMPARE(changed.count(), 1);
        QVERIFY(auth.isAuthenticated());
        QCOMPARE(auth.user()->value(QStringLiteral("name")).toString(),
                 QStringLiteral("Asha Patil"));
        // A new account has no business yet. The businesses are seeded further down, and the next
        // sign-in picks one up.
        QVERIFY(!auth.business());
        // Going through QVariant gives the same text whether the server sends the id as a number
        // or as a string.
        const QString userId = auth.user()->value(QStringLiteral("id")).toVariant().toString();
        QCOMPARE(SessionScope::current().userId, userId);
        // Must hold before the search below, because prefsHold with an empty token would match any
        // stored value.
        QVERIFY(!secureToken().isEmpty());
        QCOMPARE(m_env->secure().values.value(kSession), QStringLiteral("1"));
        QVERIFY(!prefsHold(secureToken()));

        // Seeded straight into the server while the client is signed in, so the client learns of
        // both at its next sign-in. That sign-in opens Beta, the one seeded last.
        const qint64 alpha = m_server->seedBusiness(email, QStringLiteral("Alpha Traders"));
        const qint64 beta = m_server->seedBusiness(email, QStringLiteral("Beta Stores"));
        // Planted so that the sign-in has an old token to remove from the preferences.
        m_env->prefs().setString(kLegacy, QStringLiteral("left-over"));
        QCOMPARE(outcome(test::run(auth.login(email, password))), QStringLiteral("<ok>"));
        QCOMPARE(auth.business()->value(QStringLiteral("name")).toString(),
                 QStringLiteral("Beta Stores"));
        QCOMPARE(auth.role(), std::optional<QString>(QStringLiteral("owner")));
        QVERIFY(!m_env->prefs().contains(kLegacy));
        QVERIFY(m_env->prefs().getString(kBusinessData)->contains(QStringLiteral("Beta Stores")));
        // Business and user are compared together, so a scope that mixes the new business with
        // another user fails here.
        QCOMPARE(SessionScope::current(), (SessionScope{QString::number(beta), userId}));
        QVERIFY(!prefsHold(secureToken()));

        const QList<QJsonObject> companies = test::run(auth.getCompanies());
        QStringList names;
        for (const QJsonObject& c : companies) names << c.value(QStringLiteral("name")).toString();
        // Sorted so that the check does not depend on the order in which the server lists the
        // businesses.
        names.sort();
        QCOMPARE(names,
                 (QStringList{QStringLiteral("Alpha Traders"), QStringLiteral("Beta Stores")}));

        // Kept from before the switch, since the switch overwrites the stored token and the old
        // one is tried against the server afterwards.
        const QString betaToken = secureToken();
        QCOMPARE(outcome(test::run(auth.switchCompany(alpha))), QStringLiteral("<ok>"));
        QCOMPARE(auth.business()->value(QStringLiteral("name")).toString(),
                 QStringLiteral("Alpha Traders"));
        QCOMPARE(SessionScope::current().businessId, QString::number(alpha));
        QVERIFY(secureToken() != betaToken);
        QVERIFY(!prefsHold(secureToken()));
        QVERIFY(m_env->prefs().getString(kBusinessData)->contains(QStringLiteral("Alpha Traders")));
        // The very next request carries the new token; the old one is dead.
        QCOMPARE(test::run(auth.getCompanies()).size(), 2);
        QCOMPARE(m_server->get(QStringLiteral("/auth.php?action=list_companies"), betaToken).status,
                 401);

        // Copied now because sign-out empties the secure store, and the server still has to be
        // asked whether it refuses this token.
        const QString alphaToken = secureToken();
        // Drops the notices from the sign-ins and the switch, so the count below belongs to the
        // sign-out alone.
        changed.clear();
        test::run(auth.logout());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!auth.user() && !auth.business());
        // The whole store is checked, not just the token, so the session marker has to be gone as
        // well.
        QVERIFY(m_env->secure().values.isEmpty());
        QVERIFY(!m_env->prefs().contains(kUserData));
        QVERIFY(!m_env->prefs().contains(kBusinessData));
        QVERIFY(SessionScope::current().isEmpty());
        QCOMPARE(
            m_server->get(QStringLiteral("/auth.php?action=list_companies"), alphaToken).status,
            401);
    }

    // The old password is tried after the reset and must fail before the new one is accepted,
    // which shows that the reset replaced it rather than adding a second. The account is a fresh
    // one, so the shared known password stays as it was.
    void forgotAndResetPassword() {
        const QString email = newEmail();
        m_server->registerAndLogin(QStringLiteral("Meera"), email, QStringLiteral("old-pass-1"));
        AuthService auth;
        QCOMPARE(outcome(test::run(auth.forgotPassword(email))), QStringLiteral("<ok>"));
        // Read from the test server in place of a mail. It stays text, so a code such as 004217
        // would keep its leading zeros and its length of 6.
        const QString code = m_server->lastResetCode(email);
        QCOMPARE(code.size(), 6);
        QCOMPARE(outcome(test::run(auth.resetPassword(email, code, QStringLiteral("new-pass-2")))),
                 QStringLiteral("<ok>"));
        QVERIFY(!auth.isAuthenticated());  // a reset does not sign in
        QVERIFY(m_env->secure().values.isEmpty());

        QCOMPARE(outcome(test::run(auth.login(email, QStringLiteral("old-pass-1")))),
                 QStringLiteral("Invalid email or password"));
        QCOMPARE(outcome(test::run(auth.login(email, QStringLiteral("new-pass-2")))),
                 QStringLiteral("<ok>"));
    }

    // Refusals of the real server become the returned text; nothing is stored.
    void refusals_data() {
        // Selects the call that refusals makes. The meaning of arg follows from it: a password, an
        // address, a business id in digits or a reset code.
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong password") << "login"
                                        << "wrong-pass"
                                        << "Invalid email or password";
        // Needs its own op because the address changes, not the password. The expected text equals
        // that of a wrong password, so the answer does not tell which of the two was wrong.
        QTest::newRow("unknown address")
            << "login-unknown" << kKnownPassword << "Invalid email or password";
        QTest::newRow("address taken")
            << "register" << kKnownEmail << "An account with this email already exists";
        // The id is turned into a number before the call. The request goes out with the known
        // account's token, so what is refused is the business and not the sign-in.
        QTest::newRow("not a member") << "switch"
                                      << "999999"
                                      << "You do not have access to that business.";
        QTest::newRow("bad address") << "forgot"
                                     << "not-an-address"
                                     << "Enter a valid email";
        // No test asks the real server for a reset code for the known account, so there is none
        // that this could match.
        QTest::newRow("wrong code")
            << "reset"
            << "000000"
            << "The code is wrong or has expired. Check the code, or ask for a new one.";
    }
    // The known token sits in the secure store, but checkAuthState is not run, so the session
    // starts signed out. A refusal must leave that token alone and write no preference.
    void refusals() {
        QFETCH(QString, op);
        QFETCH(QString, arg);
        QFETCH(QString, expected);
        AuthService auth;
        m_env->secure().values.insert(kToken, m_knownToken);
        // A copy of the whole map, so an added, changed or removed entry shows up in the
        // comparison at the end.
        const auto secureBefore = m_env->secure().values;
        std::optional<QString> error;
        if (op == QLatin1String("login"))
            error = test::run(auth.login(kKnownEmail, arg));
        else if (op == QLatin1String("login-unknown"))
            error = test::run(auth.login(QStringLiteral("nobody@example.in"), arg));
        else if (op == QLatin1String("register"))
            error = test::run(auth.registerUser(QStringLiteral("Copy"), arg, kKnownPassword));
        else if (op == QLatin1String("switch"))
            error = test::run(auth.switchCompany(arg.toLongLong()));
        else if (op == QLatin1String("forgot"))
            error = test::run(auth.forgotPassword(arg));
        else
            error = test::run(auth.resetPassword(kKnownEmail, arg, QStringLiteral("whatever-1")));
        QCOMPARE(outcome(error), expected);
        QVERIFY(!auth.isAuthenticated());
        QCOMPARE(m_env->secure().values, secureBefore);
        QVERIFY(m_env->prefs().keys().isEmpty());
    }

    // Replies the real server never sends, from a scripted one.
    void oddReplies_data() {
        // The row gives the operation, then the raw status and body that the scripted server
        // sends, and last the text the user should see.
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // A success flag without a token is still a failed sign-in. The server's own message is
        // passed on, even a friendly one.
        QTest::newRow("login without token")
            << "login" << 200 << QByteArray(R"({"success":true,"message":"Welcome"})") << "Welcome";
        // An empty token counts as a missing one, and with no message to show the fixed text takes
        // its place.
        QTest::newRow("login, empty token, no message")
            << "login" << 200 << QByteArray(R"({"success":true,"token":""})") << "Login failed";
        // The flag has to be a JSON boolean. The string "true" is refused although a token comes
        // with it.
        QTest::newRow("login, success as text")
            << "login" << 200 << QByteArray(R"({"success":"true","token":"t"})") << "Login failed";
        QTest::newRow("login, not JSON")
            << "login" << 200 << QByteArray("<html>") << "Invalid response from server.";
        // With no body to take a message from, the text is built from the status code.
        QTest::newRow("login, bare 500") << "login" << 500 << QByteArray() << "Server error: 500";
        QTest::newRow("register refused quietly")
            << "register" << 200 << QByteArray(R"({"success":false})") << "Registration failed";
        // The reply names business 9 but brings no token for it. Taking over the business alone
        // would pair it with a token issued for the old one, so oddReplies checks that the old
        // business stays.
        QTest::newRow("switch without token")
            << "switch" << 200 << QByteArray(R"({"success":true,"business":{"id":9}})")
            << "Switch failed: missing token.";
        QTest::newRow("switch refused quietly")
            << "switch" << 200 << QByteArray(R"({"success":false})") << "Switch failed";
        QTest::newRow("reset code refused quietly")
            << "forgot" << 200 << QByteArray(R"({"success":false})") << "Something went wrong";
        QTest::newRow("reset refused quietly")
            << "reset" << 200 << QByteArray(R"({"success":false})") << "Reset failed";
    }
    // Each operation meets one scripted reply. The switch rows start from a restored session and
    // must keep it whole; the others start signed out and must stay so.
    void oddReplies() {
        QFETCH(QString, op);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        m_fake.reply(status, body.toStdString());
        ApiService::instance().updateBaseUrl(m_fake.baseUrl());

        const QJsonObject oldBusiness{{QStringLiteral("id"), 1},
                                      {QStringLiteral("name"), QStringLiteral("Old")}};
        AuthService auth;
        // A switch needs a session to lose. Restoring one with a known business makes a
        // half-applied switch visible.
        if (op == QLatin1String("switch")) {
            storeSession(QStringLiteral("old-token"),
                         {{QStringLiteral("role"), QStringLiteral("owner")}}, oldBusiness);
            test::run(auth.checkAuthState());
        }
        // Taken after the restore, so that a change the restore itself makes is not blamed on the
        // failed call.
        const auto secureBefore = m_env->secure().values;
        std::optional<QString> error;
        if (op == QLatin1String("login"))
            error = test::run(auth.login(kKnownEmail, kKnownPassword));
        else if (op == QLatin1String("register"))
            error = test::run(auth.registerUser(QStringLiteral("N"), kKnownEmail, kKnownPassword));
        else if (op == QLatin1String("switch"))
            error = test::run(auth.switchCompany(9));
        else if (op == QLatin1String("forgot"))
            error = test::run(auth.forgotPassword(kKnownEmail));
        else
            error = test::run(auth.resetPassword(kKnownEmail, QStringLiteral("123456"),
                                                 QStringLiteral("new-pass")));
        QCOMPARE(outcome(error), expected);
        QCOMPARE(m_env->secure().values, secureBefore);
        if (op == QLatin1String("switch")) {
            QVERIFY(auth.isAuthenticated());
            // Memory and preferences are checked separately. If they differed, the next start
            // would open another business than the one on screen.
            QCOMPARE(*auth.business(), oldBusiness);
            QCOMPARE(m_env->prefs().getString(kBusinessData), json(oldBusiness));
        } else {
            QVERIFY(!auth.isAuthenticated());
            QVERIFY(!m_env->prefs().contains(kUserData));
        }
    }

    // Goes through one session with no server at all: sign-in and the business list fail, while
    // restore and sign-out still work from the local stores.
    void serverUnreachable() {
        // Nothing listens on this port, so requests fail to connect instead of getting an error
        // reply.
        ApiService::instance().updateBaseUrl(
            QStringLiteral("http://127.0.0.1:%1/erp/api").arg(test::closedPort()));
        AuthService auth;
        // Sign-in is never queued: it needs the server there and then.
        QCOMPARE(outcome(test::run(auth.login(kKnownEmail, kKnownPassword))),
                 QStringLiteral("This action requires a live server connection."));
        // getCompanies returns a list and not an optional error, so its failure has to be
        // collected through test::errorOf.
        QCOMPARE(test::errorOf(auth.getCompanies()),
                 QStringLiteral("Unable to load businesses: Cannot connect to server."));

        // A restored session falls back to the local settings mirror ...
        m_env->prefs().setString(QStringLiteral("business_setting_upi_id"),
                                 QStringLiteral("shop@upi"));
        const QJsonObject business{{QStringLiteral("id"), 4}};
        storeSession(QStringLiteral("t-1"), {{QStringLiteral("role"), QStringLiteral("owner")}},
                     business);
        // The session also has a secure token, so the restore is expected to drop this one rather
        // than move it.
        m_env->prefs().setString(kLegacy, QStringLiteral("stale"));
        test::run(auth.checkAuthState());
        QVERIFY(auth.isAuthenticated());
        QCOMPARE(BusinessSettingsService::instance().upiId(), QStringLiteral("shop@upi"));

        // ... keeps its business when the list cannot be fetched ...
        QSignalSpy changed(&auth, &AuthService::changed);
        test::run(auth.refreshBusinessFromServer());
        // A failed fetch says nothing about the user's businesses, so nothing changes and nobody
        // is notified. A list that arrives empty is different: refreshWithoutBusinessesClearsIt
        // shows that it removes the business.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(*auth.business(), business);

        // ... and still ends completely on sign-out.
        test::run(auth.logout());
        // The server cannot be told about the sign-out, yet the local session has to end
        // regardless, or the user would still be signed in at the next start.
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(m_env->secure().values.isEmpty());
        for (const QString& key : {kLegacy, kUserData, kBusinessData})
            QVERIFY2(!m_env->prefs().contains(key), qPrintable(key));
        QCOMPARE(BusinessSettingsService::instance().upiId(), QString());
        QVERIFY(SessionScope::current().isEmpty());
    }

    // The first four columns are what the stores hold at start. QVariant keeps two cases apart: an
    // invalid value stores nothing, while QVariant("") stores an empty string.
    void restore_data() {
        QTest::addColumn<QVariant>("secure");  // invalid: nothing stored
        QTest::addColumn<QVariant>("legacy");
        QTest::addColumn<QVariant>("userData");
        QTest::addColumn<QVariant>("businessData");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QVariant>("tokenAfter");

        const QVariant none;
        // The role in this record is what restore later expects from auth.role().
        const QVariant owner(QStringLiteral(R"({"name":"Asha","role":"owner"})"));
        QTest::newRow("legacy token moves to the secure store")
            << none << QVariant("legacy-1") << owner << none << true << QVariant("legacy-1");
        // An empty secure entry counts as no token, so the legacy one still moves in and replaces
        // it.
        QTest::newRow("empty secure token, legacy moves")
            << QVariant("") << QVariant("legacy-2") << owner << none << true
            << QVariant("legacy-2");
        // With both present the secure token wins; taking the legacy one would bring back an older
        // session.
        QTest::newRow("secure token kept, stale legacy dropped")
            << QVariant("s-1") << QVariant("legacy-3") << owner << none << true << QVariant("s-1");
        // A token and a business without a user do not make a session. All of it is expected to be
        // gone in the end.
        QTest::newRow("token without user data")
            << QVariant("s-2") << none << none << QVariant(R"({"id":3})") << false << none;
        QTest::newRow("nothing stored") << none << none << none << none << false << none;
        // The entry exists, so the user is signed in, but it yields no record. The session then
        // has neither user nor role.
        QTest::newRow("user data null")
            << QVariant("s-3") << none << QVariant("null") << none << true << QVariant("s-3");
        QTest::newRow("user data not JSON")
            << QVariant("s-4") << none << QVariant("{oops") << none << true << QVariant("s-4");
        QTest::newRow("with business")
            << QVariant("s-5") << none << owner << QVariant(R"({"id":7,"name":"Shop"})") << true
            << QVariant("s-5");
    }
    // Fills the stores from the row, restores, and checks the parts in turn. The rows that end
    // signed out stop early, because the later checks concern the user, role and business of a
    // live session.
    void restore() {
        QFETCH(QVariant, secure);
        QFETCH(QVariant, legacy);
        QFETCH(QVariant, userData);
        QFETCH(QVariant, businessData);
        QFETCH(bool, signedIn);
        QFETCH(QVariant, tokenAfter);
        if (secure.isValid())
            m_env->secure().values.insert(kToken, secure.toString());
        if (legacy.isValid())
            m_env->prefs().setString(kLegacy, legacy.toString());
        if (userData.isValid())
            m_env->prefs().setString(kUserData, userData.toString());
        if (businessData.isValid())
            m_env->prefs().setString(kBusinessData, businessData.toString());

        AuthService auth;
        // A new AuthService counts as loading until checkAuthState has finished, which lets
        // callers tell "not known yet" from "signed out".
        QVERIFY(auth.isLoading());
        QSignalSpy changed(&auth, &AuthService::changed);
        test::run(auth.checkAuthState());
        // One notice, whichever way the restore ends, and none for the steps in between.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!auth.isLoading());
        QVERIFY(auth.restoreError().isEmpty());
        QCOMPARE(auth.isAuthenticated(), signedIn);
        QVERIFY(!m_env->prefs().contains(kLegacy));
        if (tokenAfter.isValid()) {
            QCOMPARE(secureToken(), tokenAfter.toString());
        } else {
            // A token left without a user goes once the start is over.
            QTRY_VERIFY_WITH_TIMEOUT(m_env->secure().values.isEmpty(),
                                     AuthStorage::leftoverClearDelay().count() + 5000);
            QVERIFY(!m_env->prefs().contains(kUserData));
            QVERIFY(!m_env->prefs().contains(kBusinessData));
        }
        // The marker shows whether the restore wrote a token. With "s-1" stored the legacy token
        // is just dropped and no marker appears; "legacy-1" and "legacy-2" are written to the
        // secure store and bring the marker "1".
        if (legacy.isValid() && !secure.toString().isEmpty())
            QCOMPARE(m_env->secure().values.value(kSession), QString());
        else if (legacy.isValid())
            QCOMPARE(m_env->secure().values.value(kSession), QStringLiteral("1"));
        if (!signedIn) {
            QVERIFY(SessionScope::current().isEmpty());
            return;
        }
        // Text that begins with a brace is taken as a record. "null" fails that test, and "{oops"
        // is excluded by name because it begins like an object but does not parse.
        const bool hasUser =
            userData.toString().startsWith(u'{') && userData.toString() != QLatin1String("{oops");
        QCOMPARE(bool(auth.user()), hasUser);
        QCOMPARE(auth.role(),
                 hasUser ? std::optional<QString>(QStringLiteral("owner")) : std::nullopt);
        QCOMPARE(bool(auth.business()), businessData.isValid());
        // The id is stored as the number 7, and the scope holds it as text.
        if (businessData.isValid())
            QCOMPARE(SessionScope::current().businessId, QStringLiteral("7"));
    }

    // With no stored user the start never touches the keyring: the user is
    // signed out at once, and the stale token is cleared a little later.
    void signedOutStartDoesNotWaitForTheKeyring() {
        // Leftovers without a user record. Both sit in the preferences, so they can be removed
        // during the start without asking the keyring.
        m_env->prefs().setString(kLegacy, QStringLiteral("stale"));
        m_env->prefs().setString(kBusinessData, QStringLiteral(R"({"id":3})"));
        auto owned = std::make_unique<HeldSecureStore>();
        // The installed store is owned elsewhere from the next line on. This plain pointer stays
        // for counting and releasing, and is valid as long as the store remains installed.
        HeldSecureStore* store = owned.get();
        SecureStore::install(std::move(owned));
        AuthService auth;
        QSignalSpy changed(&auth, &AuthService::changed);
        // Held as a task and not passed to test::run, which would wait for it and hide whether it
        // had to wait.
        QCoro::Task<> restoring = auth.checkAuthState();
        // Ready before the event loop has turned once, so the start did not suspend. Had it waited
        // for the held keyring, the task would still be open here.
        QVERIFY(restoring.isReady());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!auth.isLoading());
        QVERIFY(!auth.isAuthenticated());
        QVERIFY(!m_env->prefs().contains(kLegacy));
        QVERIFY(!m_env->prefs().contains(kBusinessData));
        QCOMPARE(store->calls, 0);
        // Then the clear: the keyring answers each call, with no second notice.
        QVERIFY(test::waitUntil(
            {store}, [&] { return store->calls == 1; },
            int(AuthStorage::leftoverClearDelay().count()) + 5000));
        // The first call has to be answered before the second is made. The release is repeated
        // because an emission that comes before the coroutine waits again is lost. Each round
        // waits about 1 ms and the loop gives up after 5000.
        for (int i = 0; i < 5000 && store->calls < 2; ++i) {
            QTimer::singleShot(0, store, &HeldSecureStore::released);
            QTest::qWait(1);
        }
        // The second call is still waiting at this point. This release lets it finish, and the
        // short wait gives a third call or a second notice the chance to appear.
        QTimer::singleShot(0, store, &HeldSecureStore::released);
        QTest::qWait(10);
        QCOMPARE(store->calls, 2);
        QCOMPARE(changed.count(), 1);
    }

    // A sign-in before the delayed clear keeps its token: the token it wrote
    // replaced whatever was left.
    void leftoverClearSparesATokenWrittenMeanwhile() {
        // A token with no user record is what starts the delayed clear.
        m_env->secure().values.insert(kToken, QStringLiteral("left-behind"));
        AuthService auth;
        test::run(auth.checkAuthState());
        QVERIFY(!auth.isAuthenticated());
        // Written well inside the 200 ms delay, while the clear is still pending.
        test::run(AuthStorage::instance().writeToken(QStringLiteral("fresh")));
        // Waits 200 + 200 = 400 ms, past the moment the clear is due, so the token is checked
        // after the clear had its chance.
        QTest::qWait(int(AuthStorage::leftoverClearDelay().count()) + 200);
        QCOMPARE(secureToken(), QStringLiteral("fresh"));
    }

    // A keyring that fails is not the same as one without a token. The user ends up signed out
    // with an error to show, but the stored session is kept.
    void restoreWithBrokenSecureStore() {
        storeSession(QStringLiteral("t"), {{QStringLiteral("role"), QStringLiteral("owner")}});
        // storeSession fills the map directly and makes no store call, so the failure is left for
        // the read that the restore makes.
        m_env->secure().failNext = true;
        AuthService auth;
        QSignalSpy changed(&auth, &AuthService::changed);
        test::run(auth.checkAuthState());
        QCOMPARE(changed.count(), 1);
        QVERIFY(!auth.isLoading());
        QVERIFY(!auth.isAuthenticated());
        QCOMPARE(auth.restoreError(), QStringLiteral("Could not read the secure store."));
        // Nothing is thrown away: the next start may find the keyring again.
        QVERIFY(m_env->prefs().contains(kUserData));
        // Looks into the map itself, so the check does not depend on the store working again.
        QCOMPARE(secureToken(), QStringLiteral("t"));
    }

    // The stored record says owner while the server says manager. The refresh must take the
    // server's role in memory and in the preferences, or the next start would bring the old rights
    // back.
    void refreshTakesTheServersRole() {
        const QString email = newEmail();
        const QString token =
            m_server->registerAndLogin(QStringLiteral("Ravi"), email, QStringLiteral("ravi-pass-1"),
                                       QStringLiteral("Ravi Stores"), QStringLiteral("manager"));
        // Uses the id the server gave, so the refresh finds the stored business in the list and
        // has just the role to correct.
        const QJsonObject business{{QStringLiteral("id"), firstBusinessId(token)},
                                   {QStringLiteral("name"), QStringLiteral("Ravi Stores")}};
        storeSession(token,
                     {{QStringLiteral("name"), QStringLiteral("Ravi")},
                      {QStringLiteral("role"), QStringLiteral("owner")}},
                     business);
        AuthService auth;
        test::run(auth.checkAuthState());
        // Created after the restore, so that its notice is not counted.
        QSignalSpy changed(&auth, &AuthService::changed);
        test::run(auth.refreshBusinessFromServer());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(auth.role(), std::optional<QString>(QStringLiteral("manager")));
        // The quotes are part of the search, so the word has to appear as a complete JSON string.
        QVERIFY(m_env->prefs().getString(kUserData)->contains(QStringLiteral("\"manager\"")));
        QCOMPARE(*auth.business(), business);

        // Unchanged role: nothing to tell.
        test::run(auth.refreshBusinessFromServer());
        QCOMPARE(changed.count(), 1);
    }

    // The account has no business on the server, though the stores name one with id 5. An empty
    // list is a real answer, so the stale business goes from memory and preferences while the user
    // stays signed in.
    void refreshWithoutBusinessesClearsIt() {
        const QString token = m_server->registerAndLogin(QStringLiteral("Nila"), newEmail(),
                                                         QStringLiteral("nila-pass-1"), QString());
        storeSession(token, {{QStringLiteral("role"), QStringLiteral("owner")}},
                     QJsonObject{{QStringLiteral("id"), 5}});
        AuthService auth;
        test::run(auth.checkAuthState());
        test::run(auth.refreshBusinessFromServer());
        QVERIFY(!auth.business());
        QVERIFY(!m_env->prefs().contains(kBusinessData));
        QVERIFY(auth.isAuthenticated());
    }

    // Fixes the order in which the role is chosen: the given role first, then the one in the user
    // record, then owner. With "owner" on record and "accountant" given, the result is
    // "accountant".
    void saveBusiness_data() {
        QTest::addColumn<QVariant>("userRole");   // invalid: the record has none
        QTest::addColumn<QVariant>("givenRole");  // invalid: none given
        QTest::addColumn<QVariant>("token");
        QTest::addColumn<QString>("roleAfter");
        QTest::newRow("no role anywhere: owner")
            << QVariant() << QVariant() << QVariant() << "owner";
        QTest::newRow("own role kept")
            << QVariant("manager") << QVariant() << QVariant() << "manager";
        // Also the one row that brings a new token, so it covers the replacement of "t-0" in the
        // secure store.
        QTest::newRow("given role wins") << QVariant("owner") << QVariant("accountant")
                                         << QVariant("setup-token") << "accountant";
    }
    void saveBusiness() {
        QFETCH(QVariant, userRole);
        QFETCH(QVariant, givenRole);
        QFETCH(QVariant, token);
        QFETCH(QString, roleAfter);
        QJsonObject user{{QStringLiteral("name"), QStringLiteral("Asha")}};
        if (userRole.isValid())
            user.insert(QStringLiteral("role"), userRole.toString());
        storeSession(QStringLiteral("t-0"), user);
        m_env->prefs().setString(kLegacy, QStringLiteral("legacy"));
        AuthService auth;
        test::run(auth.checkAuthState());

        const QJsonObject business{{QStringLiteral("id"), 12},
                                   {QStringLiteral("name"), QStringLiteral("New Shop")}};
        // Planted a second time because the restore above has removed the first one.
        m_env->prefs().setString(kLegacy, QStringLiteral("legacy"));
        QSignalSpy changed(&auth, &AuthService::changed);
        // Row values that are absent are passed as nullopt, which means "keep the current token"
        // and "no role given", not an empty token or role.
        test::run(auth.saveBusiness(
            business, token.isValid() ? std::optional<QString>(token.toString()) : std::nullopt,
            givenRole.isValid() ? std::optional<QString>(givenRole.toString()) : std::nullopt));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(*auth.business(), business);
        QCOMPARE(m_env->prefs().getString(kBusinessData), json(business));
        QCOMPARE(auth.role(), std::optional<QString>(roleAfter));
        // The role has to reach the stored user record too, even where the record had none before.
        QVERIFY(m_env->prefs().getString(kUserData)->contains(roleAfter));
        QCOMPARE(SessionScope::current().businessId, QStringLiteral("12"));
        QCOMPARE(secureToken(), token.isValid() ? token.toString() : QStringLiteral("t-0"));
        // Saving a new token clears the legacy one. Without a new token saveBusiness leaves the
        // legacy entry as it is, so it is still there.
        QCOMPARE(m_env->prefs().contains(kLegacy), !token.isValid());
    }
};

// No widgets are used, so a core application is enough and no display is needed. Its event loop
// drives the network, the timers and the coroutines.
QTEST_GUILESS_MAIN(AuthServiceTest)

}  // namespace test_auth_service

#include "test_auth_service.moc"
