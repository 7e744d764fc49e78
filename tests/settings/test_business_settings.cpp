// The business settings mirror: stored forms, readers, money text that
// follows it, and its exchange with the server, one business at a time.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_business_settings {

namespace {

// Put before each setting's key in the preferences: upi_id is kept as business_setting_upi_id. The
// tests use it to look at the stored text directly, past the service.
const QString kPrefix = QStringLiteral("business_setting_");
// The rates that are there in every case. Rates a business adds are merged into this list in
// ascending order and never replace it, so input that yields nothing new leaves exactly these.
const QList<double> kDefaultRates = {0, 0.25, 3, 5, 12, 18, 28, 40};

// Makes a result comparable as text: no error becomes "<ok>", and a failed comparison prints the
// actual message.
QString outcome(const std::optional<QString>& error) {
    return error.value_or(QStringLiteral("<ok>"));
}

// Builds list and map values for the test tables with the service's own decoder.
QJsonValue parsed(const char* json) {
    return BusinessSettingsService::jsonDecodeSafe(QString::fromUtf8(json));
}

}  // namespace

// The settings service is a single object for the whole process, so what one test stores would be
// seen by the next. init() and cleanup() therefore both empty it, and each test also gets a fresh
// TestEnv with its own preferences and secure store.
class BusinessSettingsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // One for the whole run: each one waits out the client's kept-alive
    // connection when it stops.
    test::FakeHttpServer m_fake;
    BusinessSettingsService& m_settings = BusinessSettingsService::instance();
    // Never reset, so each account made during the run has its own e-mail address on the shared
    // server.
    int m_accounts = 0;

    // A new start of the application: the in-memory mirror is gone, the
    // preferences stay.
    void restart() {
        // clear() also wipes the stored settings, so the preferences are copied out first and
        // written back afterwards. init() then has only the stored texts to rebuild the mirror
        // from, as after a real start.
        QList<QPair<QString, QVariant>> kept;
        for (const QString& key : m_env->prefs().keys())
            kept.append({key, m_env->prefs().value(key)});
        m_settings.clear();
        for (const auto& [key, value] : kept) m_env->prefs().setValue(key, value);
        test::run(m_settings.init());
    }

    // Stores one setting locally; no server takes part.
    void save(const QString& key, const QJsonValue& value) {
        test::run(m_settings.saveLocal(QJsonObject{{key, value}}));
    }

    QString signIn(const QString& role = QStringLiteral("owner")) {
        const QString token = m_server->registerAndLogin(
            QStringLiteral("Owner"), QStringLiteral("s%1@example.in").arg(++m_accounts),
            QStringLiteral("pass-word-1"), QStringLiteral("Shop"), role);
        // The token goes straight into the secure store, where the client finds it for its
        // requests. This signs in without an AuthService, whose login would be a second thing
        // under test.
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), token);
        return token;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(3000, 10000);
    }

    void init() {
        m_env.reset();  // before the next one installs its stores
        m_env = std::make_unique<test::TestEnv>();
        // The mirror is a singleton and outlives the TestEnv, so it has to be emptied apart from
        // it.
        m_settings.clear();
        // Several tests leave the client pointed at the fake server or at a closed port.
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
    }

    void cleanup() {
        m_env.reset();
        m_settings.clear();
    }

    // With empty preferences every reader must fall back to its default: rupees with Indian
    // formatting, the standard rates, and rounding switched on.
    void firstStart() {
        test::run(m_settings.init());
        QCOMPARE(m_settings.currencyCode(), QStringLiteral("INR"));
        QCOMPARE(m_settings.currencySymbol(), QStringLiteral("₹"));
        QCOMPARE(m_settings.currencyLocale(), QStringLiteral("en_IN"));
        QCOMPARE(m_settings.gstRates(), kDefaultRates);
        QVERIFY(m_settings.roundOffEnabled());
        QCOMPARE(m_settings.upiId(), QString());
        QCOMPARE(CurrencyUtils::format(1234.5), QStringLiteral("₹1,234.50"));
    }

    // Only text is stored, so a value's type can change over a restart. The third column gives
    // what the text is decoded to and differs from the first where the type is lost.
    void storedForm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QJsonValue>("afterRestart");
        QTest::newRow("text") << QJsonValue("INR") << "INR" << QJsonValue("INR");
        // The text "42" is read back as the number 42, since the stored form is the same as that
        // of a number.
        QTest::newRow("numeric text") << QJsonValue("42") << "42" << QJsonValue(42);
        QTest::newRow("whole number") << QJsonValue(18) << "18" << QJsonValue(18);
        QTest::newRow("fraction") << QJsonValue(7.25) << "7.25" << QJsonValue(7.25);
        QTest::newRow("boolean") << QJsonValue(true) << "true" << QJsonValue(true);
        // Null is stored as an empty text and comes back as an empty text, not as null.
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << "" << QJsonValue("");
        // Decoding this text as JSON would give a null value; it must stay the text it was.
        QTest::newRow("the text null") << QJsonValue("null") << "null" << QJsonValue("null");
        QTest::newRow("list") << parsed(R"([5,"12"])") << R"([5,"12"])" << parsed(R"([5,"12"])");
        QTest::newRow("map") << parsed(R"({"a":1})") << R"({"a":1})" << parsed(R"({"a":1})");
    }
    void storedForm() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, stored);
        QFETCH(QJsonValue, afterRestart);
        save(QStringLiteral("k"), value);
        QCOMPARE(m_env->prefs().getString(kPrefix + QStringLiteral("k")), stored);
        // Until a restart the mirror holds the value as it was given, with its type; only reading
        // it back from the preferences goes through the text.
        QCOMPARE(m_settings[QStringLiteral("k")], value);
        restart();
        QCOMPARE(m_settings[QStringLiteral("k")], afterRestart);
    }

    void upiIdSurvivesLookingLikeANumber() {
        save(QStringLiteral("upi_id"), QJsonValue("42"));
        restart();
        // Makes sure the value really has turned into a number, as otherwise the next check would
        // prove nothing. The reader must then write it as "42", without decimals.
        QVERIFY(m_settings[QStringLiteral("upi_id")].isDouble());
        QCOMPARE(m_settings.upiId(), QStringLiteral("42"));
    }

    void gstRates_data() {
        // An undefined value can't be stored, so it marks the row in which the setting is never
        // saved.
        QTest::addColumn<QJsonValue>("taxRates");  // undefined: not set
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("not set") << QJsonValue(QJsonValue::Undefined) << kDefaultRates;
        // 5 and "12" are already among the defaults, "abc" is no number and is dropped, and 7.5
        // takes its place between 5 and 12.
        QTest::newRow("mixed list") << parsed(R"([5, "12", "abc", 7.5])")
                                    << QList<double>{0, 0.25, 3, 5, 7.5, 12, 18, 28, 40};
        // A text that holds a JSON list is decoded first, so 1 and 2 are added between 0.25 and 3.
        QTest::newRow("JSON list as text")
            << QJsonValue("[1, 2]") << QList<double>{0, 0.25, 1, 2, 3, 5, 12, 18, 28, 40};
        // Text with commas but no brackets is no JSON list and is ignored as a whole.
        QTest::newRow("comma text") << QJsonValue("5, 12") << kDefaultRates;
        // All three are the number 18, which the defaults contain, so it appears once.
        QTest::newRow("same rate written thrice")
            << parsed(R"([18, 18.0, "18.00"])") << kDefaultRates;
        QTest::newRow("no numbers in it")
            << parsed(R"([true, null, [3], {"r": 3}])") << kDefaultRates;
        // 6 would be a new rate, but a number outside a list doesn't count.
        QTest::newRow("a lone number") << QJsonValue(6) << kDefaultRates;
    }
    void gstRates() {
        QFETCH(QJsonValue, taxRates);
        QFETCH(QList<double>, expected);
        if (!taxRates.isUndefined())
            save(QStringLiteral("tax_rates"), taxRates);
        QCOMPARE(m_settings.gstRates(), expected);
        // The second look works on the decoded text, so a list must give the same rates before and
        // after it has been through the preferences.
        restart();
        QCOMPARE(m_settings.gstRates(), expected);
    }

    // Rounding is on unless the value is false or zero, as itself or as the texts "false" and "0".
    // Everything else here leaves it on, including an empty text and words such as "off" and "no".
    void roundOff_data() {
        QTest::addColumn<QJsonValue>("value");  // undefined: not set
        QTest::addColumn<bool>("enabled");
        QTest::newRow("false") << QJsonValue(false) << false;
        QTest::newRow("0") << QJsonValue(0) << false;
        QTest::newRow("0.0") << QJsonValue(0.0) << false;
        QTest::newRow("text 0") << QJsonValue("0") << false;
        QTest::newRow("text false") << QJsonValue("false") << false;
        QTest::newRow("not set") << QJsonValue(QJsonValue::Undefined) << true;
        QTest::newRow("true") << QJsonValue(true) << true;
        QTest::newRow("1") << QJsonValue(1) << true;
        QTest::newRow("text 1") << QJsonValue("1") << true;
        QTest::newRow("empty text") << QJsonValue("") << true;
        QTest::newRow("off") << QJsonValue("off") << true;
        QTest::newRow("no") << QJsonValue("no") << true;
    }
    void roundOff() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, enabled);
        if (!value.isUndefined())
            save(QStringLiteral("round_off_enabled"), value);
        QCOMPARE(m_settings.roundOffEnabled(), enabled);
        // After the restart the text "0" has become the number 0, so the reader has to treat both
        // forms alike.
        restart();
        QCOMPARE(m_settings.roundOffEnabled(), enabled);
    }

    void moneyTextFollowsTheMirror() {
        save(QStringLiteral("currency_symbol"), QJsonValue("Rs."));
        QCOMPARE(CurrencyUtils::format(5), QStringLiteral("Rs.5.00"));
        // A symbol of blanks only counts as none, so amounts don't lose their currency sign.
        save(QStringLiteral("currency_symbol"), QJsonValue("   "));
        QCOMPARE(m_settings.currencySymbol(), QStringLiteral("₹"));
        QCOMPARE(CurrencyUtils::format(5), QStringLiteral("₹5.00"));

        // The locale decides the grouping: en_US gives 1,234,567 where the Indian default gives
        // 12,34,567.
        test::run(
            m_settings.saveLocal({{QStringLiteral("currency_symbol"), QStringLiteral("$")},
                                  {QStringLiteral("currency_locale"), QStringLiteral("en_US")},
                                  {QStringLiteral("currency_code"), QStringLiteral("USD")}}));
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("$1,234,567.50"));
        restart();
        // Without decimals 1234567.5 is rounded up to 1,234,568, while the compact form keeps the
        // .50 because the amount isn't whole.
        QCOMPARE(CurrencyUtils::formatNoDecimal(1234567.5), QStringLiteral("$1,234,568"));
        QCOMPARE(CurrencyUtils::formatCompact(1234567.5), QStringLiteral("$1,234,567.50"));
        m_settings.clear();
        // Emptying the mirror brings the rupee format back at once, without a restart. In the
        // compact figures after this, 1.999 rounds to 2.00 and so counts as whole, and 1.005 must
        // give 1.01 although its binary value lies slightly below that.
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("₹12,34,567.50"));
        // Compact: whole rupees where the figure is whole, else its paise.
        for (const auto& [amount, shown] :
             {std::pair{1.8, "₹1.80"}, std::pair{2.0, "₹2"}, std::pair{1.999, "₹2"},
              std::pair{-1180.5, "-₹1,180.50"}, std::pair{1.005, "₹1.01"}})
            QCOMPARE(CurrencyUtils::formatCompact(amount), QString::fromUtf8(shown));
        // clear() has removed the stored texts as well, and formatting amounts writes nothing
        // back.
        QVERIFY(m_env->prefs().keys().isEmpty());
    }

    void loadRemoteReplacesTheMirror() {
        signIn();
        // One key that the server knows and one that it doesn't send; both must give way to the
        // server's answer.
        test::run(m_settings.saveLocal({{QStringLiteral("upi_id"), QStringLiteral("other@upi")},
                                        {QStringLiteral("stale_key"), QStringLiteral("x")}}));
        // The object returned is the mirror's new content, not just the part that changed.
        const QJsonObject loaded = test::run(m_settings.loadRemote());
        QCOMPARE(loaded, m_settings.snapshot());
        QVERIFY(!loaded.contains(QStringLiteral("stale_key")));
        // The old key must be gone from the preferences too, or the next start would bring it
        // back.
        QVERIFY(!m_env->prefs().contains(kPrefix + QStringLiteral("stale_key")));
        QCOMPARE(m_settings.upiId(), QString());
        QCOMPARE(loaded.value(QStringLiteral("business_name")).toString(), QStringLiteral("Shop"));
        QCOMPARE(m_env->prefs().getString(kPrefix + QStringLiteral("financial_year_start")),
                 QStringLiteral("April 1"));

        // Replies that carry no settings object, or no reply at all, change nothing.
        ApiService::instance().updateBaseUrl(m_fake.baseUrl());
        // In the two replies with status 200 `settings` is a list or a text, which isn't an error:
        // loadRemote() returns the mirror as it was. The 500 reply ends in an error with the
        // server's message.
        for (const auto& [status, body] :
             QList<QPair<int, std::string>>{{200, R"({"success":true,"settings":[]})"},
                                            {200, R"({"success":true,"settings":"x"})"},
                                            {500, R"({"success":false,"message":"Down"})"}}) {
            m_fake.reply(status, body);
            test::run(m_settings.init());  // values come back in their decoded form
            // Taken after init(), so the comparison is between two mirrors in decoded form.
            const QJsonObject before = m_settings.snapshot();
            if (status == 200)
                QCOMPARE(test::run(m_settings.loadRemote()), before);
            else
                QCOMPARE(test::errorOf(m_settings.loadRemote()), QStringLiteral("Down"));
            QCOMPARE(m_settings.snapshot(), before);
        }
    }

    // The last column is the expected error, and an empty text means that the save goes through.
    void saveRemote_data() {
        QTest::addColumn<QString>("server");  // real, fake or none
        QTest::addColumn<QJsonObject>("values");
        QTest::addColumn<QString>("error");
        QTest::newRow("accepted")
            << "real"
            << QJsonObject{{QStringLiteral("upi_id"), QStringLiteral("shop@upi")},
                           {QStringLiteral("round_off_enabled"), QStringLiteral("0")}}
            << QString();
        // The real server refuses a key it doesn't know and names it in the message.
        QTest::newRow("refused") << "real"
                                 << QJsonObject{{QStringLiteral("colour"), QStringLiteral("red")}}
                                 << "Unknown setting: colour";
        // The status is 200, so the refusal can only be seen from the success flag in the body.
        QTest::newRow("answered success false")
            << "fake" << QJsonObject{{QStringLiteral("upi_id"), QStringLiteral("shop@upi")}}
            << "Not allowed here";
        QTest::newRow("no connection")
            << "none" << QJsonObject{{QStringLiteral("upi_id"), QStringLiteral("shop@upi")}}
            << "This action requires a live server connection.";
    }
    void saveRemote() {
        QFETCH(QString, server);
        QFETCH(QJsonObject, values);
        QFETCH(QString, error);
        signIn();
        // For "real" nothing needs doing, as init() has already set that address.
        if (server == QLatin1String("fake")) {
            m_fake.reply(200, R"({"success":false,"message":"Not allowed here"})");
            ApiService::instance().updateBaseUrl(m_fake.baseUrl());
        } else if (server == QLatin1String("none"))
            ApiService::instance().updateBaseUrl(
                QStringLiteral("http://127.0.0.1:%1/erp/api").arg(test::closedPort()));

        QCOMPARE(test::errorOf(m_settings.saveRemote(values)), error);
        // The server has to accept the values before they are kept locally. After a refusal both
        // the mirror and the preferences must be as empty as they were before; signIn() writes
        // only to the secure store.
        if (!error.isEmpty()) {
            QVERIFY(m_settings.snapshot().isEmpty());
            QVERIFY(m_env->prefs().keys().isEmpty());
            return;
        }
        QCOMPARE(m_settings.upiId(), QStringLiteral("shop@upi"));
        QVERIFY(!m_settings.roundOffEnabled());
        // The server kept them too.
        m_settings.clear();
        // The mirror has just been emptied, so the values checked next can only have come from the
        // server.
        test::run(m_settings.loadRemote());
        QCOMPARE(m_settings.upiId(), QStringLiteral("shop@upi"));
        QVERIFY(!m_settings.roundOffEnabled());
    }

    void switchingBusinessReplacesTheMirror() {
        const QString email = QStringLiteral("switch%1@example.in").arg(++m_accounts);
        const QString password = QStringLiteral("pass-word-1");
        // The account is registered with an empty business name, and its two businesses are then
        // added directly on the server.
        m_server->registerAndLogin(QStringLiteral("Owner"), email, password, QString());
        const qint64 alpha = m_server->seedBusiness(email, QStringLiteral("Alpha"));
        const qint64 beta = m_server->seedBusiness(email, QStringLiteral("Beta"));

        AuthService auth;
        QCOMPARE(outcome(test::run(auth.login(email, password))), QStringLiteral("<ok>"));
        // Login has opened Beta, so these settings are saved for Beta; the switch back to it
        // further down depends on that.
        test::run(
            m_settings.saveRemote({{QStringLiteral("currency_symbol"), QStringLiteral("$")},
                                   {QStringLiteral("currency_locale"), QStringLiteral("en_US")},
                                   {QStringLiteral("upi_id"), QStringLiteral("beta@upi")}}));
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("$1,234,567.50"));

        // Alpha has no settings of its own yet, so the defaults must show and nothing of Beta's
        // may remain.
        QCOMPARE(outcome(test::run(auth.switchCompany(alpha))), QStringLiteral("<ok>"));
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("₹12,34,567.50"));
        QCOMPARE(m_settings.upiId(), QString());

        // Switching to Alpha removed Beta's values from the mirror, so they now have to come from
        // the server.
        QCOMPARE(outcome(test::run(auth.switchCompany(beta))), QStringLiteral("<ok>"));
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("$1,234,567.50"));
        QCOMPARE(m_settings.upiId(), QStringLiteral("beta@upi"));

        // Signing out forgets the business's settings, with or without a server.
        ApiService::instance().updateBaseUrl(
            QStringLiteral("http://127.0.0.1:%1/erp/api").arg(test::closedPort()));
        // The server can't be reached here, and the settings must be forgotten all the same.
        test::run(auth.logout());
        QCOMPARE(CurrencyUtils::format(1234567.5), QStringLiteral("₹12,34,567.50"));
        QCOMPARE(m_settings.upiId(), QString());
        QVERIFY(m_settings.snapshot().isEmpty());
    }

    void switchKeepsNoOldSettingsWhenTheNewOnesCannotLoad() {
        // The switch succeeds but the settings request fails: the old
        // business's UPI id and currency must not stay in place.
        m_fake.setHandler([](const httplib::Request& req, httplib::Response& res) {
            // Only the switch itself succeeds. Any other request, the one for the settings
            // included, gets the 503 below.
            if (req.target.find("switch_company") != std::string::npos) {
                res.status = 200;
                res.set_content(
                    R"({"success":true,"token":"new-token","role":"owner","business":{"id":2,"name":"Two"}})",
                    "application/json");
            } else {
                res.status = 503;
                res.set_content(R"({"success":false,"message":"Busy"})", "application/json");
            }
        });
        ApiService::instance().updateBaseUrl(m_fake.baseUrl());
        test::run(m_settings.saveLocal({{QStringLiteral("upi_id"), QStringLiteral("one@upi")},
                                        {QStringLiteral("currency_symbol"), QStringLiteral("$")}}));
        // The token and the two preferences stand for a session saved earlier, which
        // checkAuthState() picks up without a login.
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t"));
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 QStringLiteral(R"({"role":"owner"})"));
        m_env->prefs().setString(QStringLiteral("business_data"),
                                 QStringLiteral(R"({"id":1,"name":"One"})"));
        AuthService auth;
        test::run(auth.checkAuthState());
        // The settings can't be loaded at this point either, but the business is unchanged, so its
        // local values stay in use.
        QCOMPARE(m_settings.upiId(), QStringLiteral("one@upi"));  // the local mirror of One

        // The failed settings request doesn't make the switch fail: it still reports success.
        QCOMPARE(outcome(test::run(auth.switchCompany(2))), QStringLiteral("<ok>"));
        QCOMPARE(m_settings.upiId(), QString());
        QCOMPARE(CurrencyUtils::format(5), QStringLiteral("₹5.00"));
        // Checks the stored text too, as a leftover there would return at the next start under the
        // new business.
        QVERIFY(!m_env->prefs().contains(kPrefix + QStringLiteral("upi_id")));
    }
};

// Runs with a QCoreApplication only, since nothing in these tests creates a widget.
QTEST_GUILESS_MAIN(BusinessSettingsTest)

}  // namespace test_business_settings

#include "test_business_settings.moc"
