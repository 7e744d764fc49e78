/*
 * Checks how English interface texts turn into Hindi and Marathi: what a given text becomes,
 * whether the tables behind it are complete, and what happens when the language changes. The
 * data-driven tests look a language up by its code and so do not depend on the active one. The
 * fallback and binding tests do change the active language, which the whole program shares, and
 * cleanup() therefore puts English back after every test. The completeness test ties both
 * languages to one catalogue and to each other, so a new text has to be entered everywhere at
 * once. No window is shown, so the program runs without a GUI application.
 */
#include "l10n/app_localizations.h"
#include "l10n/language_texts.h"
#include "l10n/ui_text.h"

#include <QSet>
#include <QtTest>
#include <memory>

namespace test_l10n {

namespace {
// Table entries are UTF-16 strings that end in a zero, which is how the length is found here.
QString str(const char16_t* s) {
    return QString::fromUtf16(s);
}

// The English keys of a table in their order, with duplicates kept. Comparing two such lists
// therefore also compares order and number, not just which keys there are.
QStringList englishSide(std::span<const l10n::TextPair> table) {
    QStringList keys;
    for (const l10n::TextPair& p : table) keys.append(str(p.en));
    return keys;
}
}  // namespace

class L10nTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test and each data row, also after a failed one, so a language left active
    // does not reach the next.
    void cleanup() { AppLocalizations::setActive(QStringLiteral("en")); }

    // Each row gives a language, a text as the screen would show it, and the result expected. The
    // rows are grouped by what should answer them: a message, the extra table, a prefix or a
    // pattern.
    void translatesShownTexts_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Expected texts are written as UTF-8 literals and become QString on the way in; the
        // language code is plain Latin-1.
        auto row = [](const QByteArray& name, const char* lang, const QString& text,
                      const QString& expected) {
            QTest::newRow(name.constData()) << QString::fromLatin1(lang) << text << expected;
        };
        // These texts must come back untouched in all three languages, English included, so the
        // rows are made once for each.
        for (const char* lang : {"en", "hi", "mr"}) {
            const QByteArray l(lang);
            row(l + " empty", lang, QString(), QString());
            // A language is listed under its own name whatever the active language is, so that its
            // speakers can find it.
            for (const QString& name :
                 {QStringLiteral("English"), QStringLiteral("हिंदी"), QStringLiteral("मराठी")})
                row(l + " language name " + name.toUtf8(), lang, name, name);
            // Matching is exact: case, blanks and near misses stay as they are.
            row(l + " lower case", lang, "sales", "sales");
            row(l + " trailing blank", lang, "SALES ", "SALES ");
            row(l + " leading blank", lang, " Dashboard", " Dashboard");
            row(l + " unknown", lang, "Stock: 5 kg", "Stock: 5 kg");
            row(l + " zoom without per-cent", lang, "— adjust UI zoom", "— adjust UI zoom");
            // A beginning that is normally followed by a value, here with none: it counts as
            // unknown and stays in English.
            row(l + " pattern without value", lang, "Export failed: ", "Export failed: ");
        }

        // Exact keys answered by messages.
        row("en Dashboard", "en", "Dashboard", "Dashboard");
        row("hi Dashboard", "hi", "Dashboard", "डैशबोर्ड");
        row("mr Dashboard", "mr", "Dashboard", "डॅशबोर्ड");
        row("hi Customers", "hi", "Customers", "ग्राहक");
        // English can change a text too. A screen title and a shorter message share one entry, so
        // "Sales Invoices" comes out as "Invoices".
        row("en Sales Invoices", "en", "Sales Invoices", "Invoices");
        row("en Categories", "en", "Categories", "Category");
        row("en Outstanding Report", "en", "Outstanding Report", "Outstanding");
        row("hi Outstanding Report", "hi", "Outstanding Report", "बकाया");
        row("hi Sales Invoices", "hi", "Sales Invoices", "चालान");
        row("mr Sales Invoices", "mr", "Sales Invoices", "बीजके");
        row("hi Categories", "hi", "Categories", "श्रेणी");
        row("mr Outstanding Report", "mr", "Outstanding Report", "थकबाकी");
        row("en Products / Items", "en", "Products / Items", "Products / Items");
        row("hi Products / Items", "hi", "Products / Items", "उत्पाद / आइटम");
        row("mr Products / Items", "mr", "Products / Items", "उत्पादने / वस्तू");
        // The Marathi word differs by source: "Invoice" alone is answered by a message, while
        // "Sale Invoice" and "Invoice #" further down use another word from their own tables.
        // These rows hold each of them in place.
        row("mr Invoice", "mr", "Invoice", "बीजक");
        row("hi Invoice", "hi", "Invoice", "चालान");
        row("mr Low Stock Alert", "mr", "Low Stock Alert", "कमी साठा सूचना");
        row("hi Retry", "hi", "Retry", "पुनः प्रयास");
        row("mr Retry", "mr", "Retry", "पुन्हा प्रयत्न करा");
        row("hi Save", "hi", "Save", "सहेजें");
        row("mr Cancel", "mr", "Cancel", "रद्द करा");
        row("hi About", "hi", "About Veltrona ERP", "Veltrona ERP के बारे में");
        row("mr About", "mr", "About Veltrona ERP", "Veltrona ERP बद्दल");
        row("hi No customers yet", "hi", "No customers yet", "अभी तक कोई ग्राहक नहीं");
        // "Language" is answered by its message before the extra table is read.
        row("hi Language", "hi", "Language", "भाषा");
        row("mr Language", "mr", "Language", "भाषा");

        // Exact keys answered by the extra table; English keeps them.
        row("en Credit Notes", "en", "Credit Notes", "Credit Notes");
        row("hi Credit Notes", "hi", "Credit Notes", "क्रेडिट नोट");
        row("mr Credit Notes", "mr", "Credit Notes", "क्रेडिट नोट्स");

        // Extra table.
        row("en Sale Invoice", "en", "Sale Invoice", "Sale Invoice");
        row("hi Sale Invoice", "hi", "Sale Invoice", "बिक्री चालान");
        row("mr Sale Invoice", "mr", "Sale Invoice", "विक्री चलन");
        row("hi Items", "hi", "Items", "आइटम");
        row("mr Items", "mr", "Items", "आयटम");
        // "SALES" and "Sales" are both known, but "sales" above is not: each spelling needs an
        // entry of its own.
        row("hi SALES", "hi", "SALES", "बिक्री");
        row("mr Sales", "mr", "Sales", "विक्री");
        row("hi Enter a valid email", "hi", "Enter a valid email", "मान्य ईमेल दर्ज करें");
        row("mr Minimum 6 characters", "mr", "Minimum 6 characters", "किमान 6 अक्षरे");
        // These form names are written in Latin letters in Hindi as well, so the text does not
        // change.
        row("hi GSTR", "hi", "GSTR-1, GSTR-3B", "GSTR-1, GSTR-3B");
        row("mr shortcuts", "mr", "View all keyboard shortcuts  •  F1",
            "सर्व कीबोर्ड शॉर्टकट्स पहा  •  F1");
        // The same text as in the row above but with one blank before the dot instead of two. That
        // is enough for the key not to match, so it stays in English.
        row("hi shortcuts one blank", "hi", "View all keyboard shortcuts •  F1",
            "View all keyboard shortcuts •  F1");
        row("hi Tally vouchers", "hi", "Import vouchers into Tally Prime",
            "वाउचर को Tally Prime में आयात करें");
        row("mr Register to get started", "mr", "Register to get started with Veltrona ERP",
            "Veltrona ERP सुरू करण्यासाठी नोंदणी करा");
        // The 7 belongs to the fixed text here; it is not a value that is filled in.
        row("hi Revenue", "hi", "Revenue — Last 7 Days", "राजस्व — पिछले 7 दिन");
        row("hi Good Afternoon", "hi", "Good Afternoon", "नमस्कार");
        row("mr Good Afternoon", "mr", "Good Afternoon", "शुभ दुपार");
        row("hi Discard", "hi", "Discard", "हटाएं");
        row("mr Discard", "mr", "Discard", "रद्द करा");
        row("hi Export to Tally", "hi", "Export to Tally", "टैली में निर्यात करें");

        // Prefix rules keep the value after the translated prefix.
        row("en Invoice #", "en", "Invoice #INV-0042", "Invoice #INV-0042");
        row("hi Invoice #", "hi", "Invoice #INV-0042", "चालान #INV-0042");
        row("mr Invoice #", "mr", "Invoice #INV-0042", "चलन #INV-0042");
        // Slashes, dashes and digits in the value pass through as they are.
        row("hi Purchase #", "hi", "Purchase #PB/24-25/7", "खरीद #PB/24-25/7");
        row("mr Version", "mr", "Version 1.4.2", "आवृत्ती 1.4.2");
        row("hi Current version", "hi", "Current version 1.4.2", "वर्तमान संस्करण 1.4.2");
        row("hi UPI ID", "hi", "UPI ID: shop@upi", "यूपीआई आईडी: shop@upi");
        // Here the value comes first and the fixed text follows it, the other way round from the
        // prefixes above.
        row("hi zoom", "hi", "110% — adjust UI zoom", "110% — UI आकार समायोजित करें");
        row("mr zoom", "mr", "95% — adjust UI zoom", "95% — UI झूम समायोजित करा");
        row("mr GSTIN", "mr", "GSTIN: 27AAPFU0939F1ZV", "जीएसटीआयएन: 27AAPFU0939F1ZV");
        row("en GSTIN", "en", "GSTIN: 27AAPFU0939F1ZV", "GSTIN: 27AAPFU0939F1ZV");

        // Texts with a value in them; a known value is translated too.
        row("hi server error status", "hi", "Server error: 502", "सर्वर त्रुटि: 502");
        // A longer wording of the same failure, with the number inside the sentence. It needs its
        // own entry, as it does not begin like "Server error: 502".
        row("mr friendly server error", "mr", "Server error (503). Please try again shortly.",
            "सर्व्हर त्रुटी (503). कृपया थोड्या वेळाने पुन्हा प्रयत्न करा.");
        row("hi export failed", "hi", "Export failed: Cannot connect to server.",
            "निर्यात विफल: सर्वर से कनेक्ट नहीं हो सका।");
        // A value may also open the text, with nothing before it.
        row("mr overdue", "mr", "3 overdue!", "3 थकीत!");
        row("hi saved and new", "hi", "Expense saved — ready for the next one",
            "खर्च सहेजा गया — अगले के लिए तैयार");
        // English gives back both the sentence and the value inside it unchanged.
        row("en export failed", "en", "Export failed: Cannot connect to server.",
            "Export failed: Cannot connect to server.");
    }
    void translatesShownTexts() {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // The language is passed in, so the result does not hang on what setActive() was last
        // given.
        QCOMPARE(translateUiText(AppLocalizations::lookup(lang), text), expected);
    }

    // The text is looked up while the rows are built, so the test itself only compares two
    // strings. The rows fall into plain messages, found by their English text, and sentences with
    // a count.
    void messagesAndCounts_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // Asks the message table directly, past the extra table, prefixes and patterns that
        // translateUiText() also goes through.
        auto msg =
            [](const char* name, const char* lang, const char16_t* english,
               const QString& expected) {
                QTest::newRow(name)
                    << QString::fromLatin1(lang)
                    << AppLocalizations::lookup(QString::fromLatin1(lang)).message(english)
                    << expected;
            };
        msg("en message is its text", "en", u"Reset Password", "Reset Password");
        // The sign-in message differs from the extra-table entry for the same text.
        msg("hi valid email", "hi", u"Enter a valid email", "वैध ईमेल दर्ज करें");
        msg("mr valid email", "mr", u"Enter a valid email", "वैध ईमेल प्रविष्ट करा");
        msg("mr password length, Devanagari six", "mr", u"Password must be at least 6 characters",
            "पासवर्ड किमान ६ अक्षरांचा असावा");
        msg("hi password length, ASCII six", "hi", u"Password must be at least 6 characters",
            "पासवर्ड कम से कम 6 अक्षर का होना चाहिए");
        msg("mr low stock alerts", "mr", u"Low Stock Alerts", "कमी साठा सूचना");
        msg("hi required", "hi", u"Required", "आवश्यक");
        msg("hi cash in hand", "hi", u"Cash in Hand", "नकद में");
        msg("mr cash in hand", "mr", u"Cash in Hand", "हातातील रोख");
        msg("mr reset sent", "mr",
            u"If an account exists for this email, a reset code has been sent.",
            "जर या ईमेलसाठी खाते अस्तित्वात असेल, तर रीसेट कोड पाठवला गेला आहे.");

        // Takes the member function as a pointer, so that one helper serves all three counted
        // sentences.
        auto count = [](const char* name, const char* lang,
                        QString (AppLocalizations::*fn)(int) const, int n,
                        const QString& expected) {
            QTest::newRow(name) << QString::fromLatin1(lang)
                                << (AppLocalizations::lookup(QString::fromLatin1(lang)).*fn)(n)
                                << expected;
        };
        // English has a form for one and a form for more: "1 change" but "2 changes". Both are
        // checked for each sentence, since the choice is made in each.
        count("en one pending", "en", &AppLocalizations::pendingChanges, 1,
              "1 change pending — tap to sync");
        count("en two pending", "en", &AppLocalizations::pendingChanges, 2,
              "2 changes pending — tap to sync");
        count("en offline one", "en", &AppLocalizations::offlinePendingChanges, 1,
              "Offline — 1 change pending");
        count("en offline many", "en", &AppLocalizations::offlinePendingChanges, 12,
              "Offline — 12 changes pending");
        count("en synced one", "en", &AppLocalizations::changesSynced, 1, "1 change synced");
        count("en synced many", "en", &AppLocalizations::changesSynced, 3, "3 changes synced");
        // Hindi and Marathi are given a single sentence each with a place for the number, so one
        // count per sentence is enough.
        count("hi pending", "hi", &AppLocalizations::pendingChanges, 1,
              "1 बदलाव सिंक के लिए बाकी — टैप करें");
        count("hi offline", "hi", &AppLocalizations::offlinePendingChanges, 4,
              "ऑफलाइन — 4 बदलाव बाकी");
        count("hi synced", "hi", &AppLocalizations::changesSynced, 2, "2 बदलाव सिंक हुए");
        count("mr pending", "mr", &AppLocalizations::pendingChanges, 7,
              "7 बदल सिंकसाठी बाकी — टॅप करा");
        count("mr offline", "mr", &AppLocalizations::offlinePendingChanges, 1,
              "ऑफलाइन — 1 बदल बाकी");
        count("mr synced", "mr", &AppLocalizations::changesSynced, 5, "5 बदल सिंक झाले");
    }
    void messagesAndCounts() {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // A text missing from one language shows up in English on a Hindi or
    // Marathi screen; these checks catch it when an entry is added.
    void everyLanguageHasEveryText() {
        const auto catalogue = l10n::messageCatalogue();
        // Adding a message means raising this number and adding the text to both languages, in the
        // same place as in the catalogue.
        QCOMPARE(catalogue.size(), size_t(107));
        const l10n::LanguageTexts* languages[] = {&l10n::hindiTexts(), &l10n::marathiTexts()};
        for (const l10n::LanguageTexts* texts : languages) {
            const QString code = str(texts->code);
            QStringList messageKeys = englishSide(texts->messages);
            // The message table of a language has to list the same keys as the catalogue in the
            // same order; an entry out of place fails just like a missing one.
            QStringList expected;
            for (const char16_t* en : catalogue) expected.append(str(en));
            QCOMPARE(messageKeys, expected);
            for (const auto* table :
                 {&texts->messages, &texts->extra, &texts->prefixes, &texts->patterns}) {
                // Started anew for each table, so a key may stand in two tables: "Enter a valid
                // email" is both a message and an extra entry, with different Hindi texts. Within
                // one table a key may stand only once, as only one of its texts could be shown.
                QSet<QString> seen;
                for (const l10n::TextPair& p : *table) {
                    QVERIFY2(!str(p.text).isEmpty(),
                             qPrintable(code + ": empty text for " + str(p.en)));
                    QVERIFY2(!seen.contains(str(p.en)), qPrintable(code + ": twice " + str(p.en)));
                    seen.insert(str(p.en));
                }
            }
            // Exactly one place for the value on each side. Without it in the translation the
            // value would vanish from the screen, and with two it would be unclear where it goes.
            for (const l10n::TextPair& p : texts->patterns) {
                QCOMPARE(str(p.en).count(QStringLiteral("{}")), 1);
                QCOMPARE(str(p.text).count(QStringLiteral("{}")), 1);
            }
            // The counted sentences are not in the tables checked above, so their place for the
            // number is looked for here.
            QVERIFY(str(texts->pendingChanges).contains(QStringLiteral("{}")));
            QVERIFY(str(texts->offlinePendingChanges).contains(QStringLiteral("{}")));
            QVERIFY(str(texts->changesSynced).contains(QStringLiteral("{}")));
        }
        const auto& hi = l10n::hindiTexts();
        const auto& mr = l10n::marathiTexts();
        // Hindi and Marathi must have the same keys in the same order, so an entry added to one
        // language alone is caught.
        QCOMPARE(englishSide(hi.extra), englishSide(mr.extra));
        // A lower bound and not a fixed number: the table may grow freely but must not fall below
        // this size.
        QVERIFY(hi.extra.size() >= 172);
        QCOMPARE(englishSide(hi.prefixes), englishSide(mr.prefixes));
        QCOMPARE(englishSide(hi.patterns), englishSide(mr.patterns));

        // Every exact key is answered in both languages (none is the same word
        // in Devanagari as in English), except the three language names.
        const QStringList keys = ui_text::exactKeys();
        QCOMPARE(keys.size(), 101);
        // As many distinct keys as keys, so none is listed twice.
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), 101);
        const QSet<QString> names{QStringLiteral("English"), QStringLiteral("हिंदी"),
                                  QStringLiteral("मराठी")};
        for (const char* code : {"hi", "mr"}) {
            const AppLocalizations& loc = AppLocalizations::lookup(QString::fromLatin1(code));
            for (const QString& key : keys) {
                if (names.contains(key))
                    continue;
                // translateUiText() hands an unknown text back unchanged, so a result equal to the
                // key means that no entry was found.
                QVERIFY2(translateUiText(loc, key) != key,
                         qPrintable(QString::fromLatin1(code) + ": " + key));
            }
        }
    }

    // An unsupported code is met in three ways: lookup() throws, resolve() answers with English,
    // and setActive() goes on in English. Code that takes a language from outside should use one
    // of the last two.
    void unsupportedLocaleFallsBackToEnglish() {
        QVERIFY(AppLocalizations::isSupported(QStringLiteral("mr")));
        QVERIFY(!AppLocalizations::isSupported(QStringLiteral("fr")));
        // Codes are compared exactly, so capitals are refused as well.
        QVERIFY(!AppLocalizations::isSupported(QStringLiteral("HI")));
        QVERIFY(!AppLocalizations::isSupported(QString()));
        try {
            AppLocalizations::lookup(QStringLiteral("fr"));
            // Reached only if lookup() did not throw.
            QFAIL("no error for an unsupported locale");
        } catch (const UnsupportedLocale& e) {
            // Only the beginning is compared, so the message may go on after the quoted code.
            QVERIFY(e.text().startsWith(QStringLiteral(
                "AppLocalizations.delegate failed to load unsupported locale \"fr\"")));
        }
        QCOMPARE(AppLocalizations::resolve(QStringLiteral("fr")).localeName(),
                 QStringLiteral("en"));
        AppLocalizations::setActive(QStringLiteral("fr"));
        QCOMPARE(translateUiText(QStringLiteral("Dashboard")), QStringLiteral("Dashboard"));
        // An unsupported code leaves nothing behind: the next supported one takes effect as usual.
        AppLocalizations::setActive(QStringLiteral("mr"));
        QCOMPARE(translateUiText(QStringLiteral("Dashboard")), QStringLiteral("डॅशबोर्ड"));
    }

    void boundTextsFollowTheActiveLanguage() {
        auto owner = std::make_unique<QObject>();
        QString shown;
        int runs = 0;
        // The function runs once right here, which is why the text is set before any language
        // change. It writes to local variables by reference, so it must not be called after they
        // are gone; the life of the owner sets that limit.
        bindUiTexts(owner.get(), [&] {
            ++runs;
            shown = translateUiText(QStringLiteral("Settings"));
        });
        QCOMPARE(shown, QStringLiteral("Settings"));
        AppLocalizations::setActive(QStringLiteral("hi"));
        QCOMPARE(shown, QStringLiteral("सेटिंग्स"));
        AppLocalizations::setActive(QStringLiteral("hi"));  // no change, no re-run
        // One run at binding and one for the change to Hindi; setting Hindi again adds none.
        QCOMPARE(runs, 2);
        AppLocalizations::setActive(QStringLiteral("mr"));
        QCOMPARE(shown, QStringLiteral("सेटिंग्ज"));
        // Deleting the owner ends the binding. The switch to Marathi made the third run, and the
        // switch to English after this must not make a fourth.
        owner.reset();
        AppLocalizations::setActive(QStringLiteral("en"));
        QCOMPARE(runs, 3);
    }
};

QTEST_GUILESS_MAIN(L10nTest)

}  // namespace test_l10n

#include "test_l10n.moc"
