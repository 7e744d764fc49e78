// The settings hub's rules without widgets: texts picked by language, the
// subtitles built from the settings and the session, and the checks of the
// password, PIN and tax-rate forms.

#include "core/models/settings_hub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using namespace settings_hub;

namespace test_settings_hub {

namespace {
// QJsonDocument holds an object or an array at the top, so the text is wrapped in brackets and the
// first element taken back out. This lets a plain string such as "5, 12" be parsed too. Text that
// doesn't parse gives an undefined value.
QJsonValue json(const char* text) {
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}
}  // namespace

// The slots share no state and need no init or cleanup: the functions they call get the language
// and the values as arguments, so the order of the tests doesn't matter.
class SettingsHubTest : public QObject {
    Q_OBJECT
private slots:
    // The text depends on all three inputs, while a tap is offered only when online with something
    // pending.
    void syncSubtitles_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tappable");
        QTest::newRow("online none") << true << 0 << "en"
                                     << "All changes synced" << false;
        QTest::newRow("online one") << true << 1 << "en"
                                    << "1 change pending — tap to sync" << true;
        QTest::newRow("online two") << true << 2 << "en"
                                    << "2 changes pending — tap to sync" << true;
        // Offline with nothing pending drops the count instead of saying 0 changes.
        QTest::newRow("offline none") << false << 0 << "en"
                                      << "Offline" << false;
        QTest::newRow("offline three") << false << 3 << "en"
                                       << "Offline — 3 changes pending" << false;
        QTest::newRow("hindi online") << true << 2 << "hi"
                                      << "2 बदलाव सिंक के लिए बाकी — टैप करें" << true;
        QTest::newRow("hindi offline") << false << 3 << "hi"
                                       << "ऑफलाइन — 3 बदलाव बाकी" << false;
        QTest::newRow("marathi online") << true << 1 << "mr"
                                        << "1 बदल सिंकसाठी बाकी — टॅप करा" << true;
        QTest::newRow("marathi none") << true << 0 << "mr"
                                      << "सर्व बदल सिंक झाले" << false;
        QTest::newRow("marathi offline") << false << 3 << "mr"
                                         << "ऑफलाइन — 3 बदल बाकी" << false;
    }
    void syncSubtitles() {
        QFETCH(bool, online);
        QFETCH(int, pending);
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(bool, tappable);
        QCOMPARE(syncSubtitle(online, pending, lang), text);
        QCOMPARE(syncTappable(online, pending), tappable);
    }

    void syncedTexts() {
        QCOMPARE(syncedText(2, QStringLiteral("en")), QStringLiteral("2 changes synced"));
        QCOMPARE(syncedText(1, QStringLiteral("en")), QStringLiteral("1 change synced"));
        QCOMPARE(syncedText(0, QStringLiteral("en")), QStringLiteral("Nothing to sync"));
        QCOMPARE(syncedText(2, QStringLiteral("hi")), QStringLiteral("2 बदलाव सिंक हुए"));
        QCOMPARE(syncedText(2, QStringLiteral("mr")), QStringLiteral("2 बदल सिंक झाले"));
    }

    void textsPickedByLanguage() {
        // The Hindi and Marathi titles differ only in the last letter, so both are checked to show
        // that neither language borrows the other's text.
        QCOMPARE(hubText(HubText::Title, QStringLiteral("hi")), QStringLiteral("सेटिंग्स"));
        QCOMPARE(hubText(HubText::Title, QStringLiteral("mr")), QStringLiteral("सेटिंग्ज"));
        QCOMPARE(hubText(HubText::ManageUsers, QStringLiteral("mr")),
                 QStringLiteral("वापरकर्ते व्यवस्थापन"));
        // An unknown language code falls back to English. localeName below does the same with fr:
        // it names the fallback, not the code.
        QCOMPARE(hubText(HubText::InvoiceSettings, QStringLiteral("xx")),
                 QStringLiteral("Invoice Settings"));
        QCOMPARE(localeName(QStringLiteral("hi")), QStringLiteral("हिंदी"));
        QCOMPARE(localeName(QStringLiteral("fr")), QStringLiteral("English"));
        QCOMPARE(languageDialogTitle(QStringLiteral("hi")), QStringLiteral("भाषा"));
        QCOMPARE(languageDialogCancel(QStringLiteral("hi")), QStringLiteral("रद्द करें"));
        QCOMPARE(languageDialogCancel(QStringLiteral("mr")), QStringLiteral("रद्द करा"));
    }

    void subtitlesFromSettings() {
        QCOMPARE(scaleSubtitle(0.85), QStringLiteral("85% — adjust UI zoom"));
        QCOMPARE(scaleSubtitle(1.0), QStringLiteral("100% — adjust UI zoom"));
        const auto read = [](const QJsonObject& o) {
            return GeneralSettings::fromJson(o);
        };
        // An empty UPI ID counts as not set up, unlike the empty currency symbol further down,
        // which is shown as it stands.
        QCOMPARE(paymentModesSubtitle(read({{QStringLiteral("upi_id"), QString()}})),
                 QStringLiteral("Set up UPI payment details"));
        QCOMPARE(paymentModesSubtitle(read({{QStringLiteral("upi_id"), QStringLiteral("a@upi")}})),
                 QStringLiteral("UPI ID: a@upi"));
        // Only the end is given, so the start falls back to April 1.
        QCOMPARE(financialYearSubtitle(
                     read({{QStringLiteral("financial_year_end"), QStringLiteral("Dec 31")}})),
                 QStringLiteral("April 1 to Dec 31"));
        QCOMPARE(currencySubtitle(read({}), QStringLiteral("INR"), QStringLiteral("₹")),
                 QStringLiteral("INR (₹)"));
        // A key present with an empty text is shown as it is; null reads as never set.
        QCOMPARE(currencySubtitle(read({{QStringLiteral("currency_symbol"), QString()}}),
                                  QStringLiteral("INR"), QStringLiteral("₹")),
                 QStringLiteral("INR ()"));
        QCOMPARE(currencySubtitle(read({{QStringLiteral("currency_symbol"), QJsonValue::Null}}),
                                  QStringLiteral("INR"), QStringLiteral("₹")),
                 QStringLiteral("INR (₹)"));
    }

    void sessionTexts() {
        const BusinessProfile business =
            BusinessProfile::fromJson({{QStringLiteral("id"), 7.0},
                                       {QStringLiteral("name"), QStringLiteral("Asha Stores")},
                                       {QStringLiteral("gstin"), QString()}});
        QCOMPARE(gstinLine(business), QString());
        QCOMPARE(gstinLine(BusinessProfile::fromJson(
                     {{QStringLiteral("gstin"), QStringLiteral("27AAAPL1234C1Z5")}})),
                 QStringLiteral("GSTIN: 27AAAPL1234C1Z5"));
        // Without a business a default name is shown, and an empty user name gets a default too,
        // but a missing business type stays empty.
        QCOMPARE(businessName(std::nullopt), QStringLiteral("My Business"));
        QCOMPARE(businessName(business), QStringLiteral("Asha Stores"));
        QCOMPARE(businessType(business), QString());
        QCOMPARE(userName(QString()), QStringLiteral("User"));
        // The switch dialog marks the current business by a whole-number id.
        QCOMPARE(business.id, 7);
        // A numeric string is accepted as an id. A missing one stays unset instead of becoming 0,
        // which could be taken for a real id.
        QCOMPARE(BusinessProfile::fromJson({{QStringLiteral("id"), QStringLiteral("7")}}).id, 7);
        QCOMPARE(BusinessProfile::fromJson({}).id, std::nullopt);
    }

    void passwordChecks_data() {
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("problem");  // empty: may be sent
        QTest::newRow("five matching") << "abcde"
                                       << "abcde"
                                       << "Password must be at least 6 characters";
        // Breaks both rules and must report the mismatch, which fixes the order: the two entries
        // are compared before the length is checked.
        QTest::newRow("five not matching") << "abcde"
                                           << "abcdf"
                                           << "New passwords do not match";
        QTest::newRow("six matching") << "abcdef"
                                      << "abcdef"
                                      << "";
        // Spaces count as characters, so six of them reach the minimum.
        QTest::newRow("six spaces") << "      "
                                    << "      "
                                    << "";
        // Both entries are long enough; the trailing space alone makes them differ, as passwords
        // are compared exactly as typed.
        QTest::newRow("not trimmed") << "abcdef "
                                     << "abcdef"
                                     << "New passwords do not match";
    }
    void passwordChecks() {
        QFETCH(QString, next);
        QFETCH(QString, confirm);
        QFETCH(QString, problem);
        // No problem is an empty optional, turned into an empty text here so that it can be
        // compared with the column.
        QCOMPARE(passwordProblem(next, confirm).value_or(QString()), problem);
    }

    void pinChecks_data() {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("problem");
        const QString digits = QStringLiteral("PIN must be exactly 4 digits");
        // Unlike passwords, PINs are trimmed before they are counted and compared, so these six
        // typed characters pass as four.
        QTest::newRow("blanks around") << " 1234 "
                                       << "1234"
                                       << "";
        QTest::newRow("three") << "123"
                               << "123" << digits;
        QTest::newRow("five") << "12345"
                              << "12345" << digits;
        QTest::newRow("letter") << "12a4"
                                << "12a4" << digits;
        // Unicode classes these as decimal digits and QChar::isDigit accepts them, so the check
        // must be for 0 to 9 alone. The next row tests the same rule with the script of the Hindi
        // and Marathi texts.
        QTest::newRow("arabic-indic digits") << "١٢٣٤"
                                             << "١٢٣٤" << digits;
        QTest::newRow("devanagari digits") << "१२३४"
                                           << "१२३४" << digits;
        QTest::newRow("different") << "1234"
                                   << "4321"
                                   << "PINs do not match";
    }
    void pinChecks() {
        QFETCH(QString, pin);
        QFETCH(QString, confirm);
        QFETCH(QString, problem);
        QCOMPARE(pinProblem(pin, confirm).value_or(QString()), problem);
    }

    void taxRatesParse_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<double>>("rates");
        // The word and the blank entry are dropped without an error, and the rest keep their
        // order. The second 5 stays, as duplicates are not merged.
        QTest::newRow("mixed") << "5, 12.5, abc, , 18, 5" << QList<double>{5, 12.5, 18, 5};
        QTest::newRow("empty") << "" << QList<double>{};
        QTest::newRow("out of range") << "-5, nan, 101, inf, -inf" << QList<double>{};
        // Both ends of the range are allowed.
        QTest::newRow("bounds") << "0,100" << QList<double>{0, 100};
    }
    void taxRatesParse() {
        QFETCH(QString, typed);
        QFETCH(QList<double>, rates);
        QCOMPARE(parseTaxRates(typed), rates);
    }

    void taxRatesField() {
        const QList<double> builtIn{0, 0.25, 3, 5, 12, 18, 28, 40};
        const auto loaded = [](const char* list) {
            return GeneralSettings::fromJson({{QStringLiteral("tax_rates"), json(list)}}).taxRates;
        };
        // Rates never set show the built-in list, where whole numbers get a decimal place: 3
        // becomes 3.0. Rates read from the settings are shown without it, as 0 and 5 in the next
        // check.
        QCOMPARE(taxRatesFieldText(std::nullopt, builtIn),
                 QStringLiteral("0.0, 0.25, 3.0, 5.0, 12.0, 18.0, 28.0, 40.0"));
        QCOMPARE(taxRatesFieldText(loaded("[0, 5, 12.5]"), builtIn), QStringLiteral("0, 5, 12.5"));
        // An empty list counts as set, so the field stays empty instead of showing the built-in
        // rates.
        QCOMPARE(taxRatesFieldText(loaded("[]"), builtIn), QString());
        // Anything but a list reads as never set.
        QCOMPARE(loaded("\"5, 12\""), std::nullopt);
        GeneralSettingsChange change;
        change.taxRates = QList<double>{5, 12.5};
        // Just the field that was set is written, so saving the tax rates leaves the other
        // settings out. The QJsonValue wrapper matches the type that json returns.
        QCOMPARE(QJsonValue(change.toJson()), json(R"({"tax_rates": [5, 12.5]})"));
    }

    void notificationSwitches() {
        const auto on = [](const QJsonValue& value) {
            return GeneralSettings::fromJson({{QStringLiteral("notification_low_stock"), value}})
                .lowStockAlert;
        };
        QVERIFY(on(QJsonValue(true)));
        QVERIFY(on(QJsonValue(QStringLiteral("1"))));
        // The number 1 is off although true and the text "1" are on, so the value must be matched
        // by type and not converted loosely.
        QVERIFY(!on(QJsonValue(1)));
        QVERIFY(!on(QJsonValue(QStringLiteral("0"))));
        QVERIFY(!on(QJsonValue()));
        GeneralSettingsChange change;
        change.lowStockAlert = false;
        change.paymentDueAlert = true;
        // Switches are written as the texts "0" and "1", a form that reads back correctly above,
        // and not as booleans. A false must still be written: leaving the key out is how an unset
        // field looks.
        QCOMPARE(change.toJson(), (QJsonObject{{QStringLiteral("notification_low_stock"), "0"},
                                               {QStringLiteral("notification_payment_due"), "1"}}));
    }

    void replies() {
        const auto refused = PasswordChangeResult::fromJson({{QStringLiteral("success"), false}});
        QCOMPARE(refused.success, false);
        // The reply has no message, so a default text takes its place.
        QCOMPARE(refused.message, QStringLiteral("Failed"));
        const Branch b = Branch::fromJson({{QStringLiteral("name"), 5}});
        // A number where text is expected is turned into text, and a missing address becomes an
        // empty string, so neither makes the reading fail.
        QCOMPARE(b.name, QStringLiteral("5"));
        QCOMPARE(b.address, QString());
    }
};

QTEST_GUILESS_MAIN(SettingsHubTest)

}  // namespace test_settings_hub

#include "test_settings_hub.moc"
