/*
 * Checks that the user's theme mode, language and text scale are read from the preferences, held
 * to valid values, stored again when changed and shown on widgets. A ThemeProvider loads its
 * choices asynchronously, so tests that need them wait for isLoaded(). Once AppTheme::follow()
 * ties a provider to the application, a change runs on into the application stylesheet and the
 * bound texts, and the tests read the result from fonts, palettes and grabbed pixels. Stylesheet,
 * scale and active language belong to the process, so one test can leave them changed for the
 * next. The last tests look at contrast, colour roles, the reduced start-up sheet and the fonts
 * used for Devanagari.
 */
#include "core/platform/preferences.h"
#include "core/providers/theme_provider.h"
#include "core/utils/app_fonts.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "ui_base/theme/app_theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

namespace test_theme {

namespace {
using Mode = ThemeProvider::ThemeMode;

// A provider whose stored choices have been read.
std::unique_ptr<ThemeProvider> loadedProvider() {
    // Held by pointer so that the provider keeps one address from here into the test that signals
    // are later connected to.
    auto provider = std::make_unique<ThemeProvider>();
    // QVERIFY returns from the enclosing function without a value on failure, which a function
    // returning a pointer cannot do, so it sits in a void lambda. A timeout marks the test failed,
    // yet the provider is still returned, not loaded.
    [&] {
        QVERIFY(test::waitUntil([&] { return provider->isLoaded(); }));
    }();
    return provider;
}

// Reads one pixel by the top left corner, so the page needs a layout margin there: a child
// covering the corner would be measured instead.
QColor backgroundOf(QWidget& w) {
    return w.grab().toImage().pixelColor(1, 1);
}

// Two colours alike within rounding of blending.
bool near(const QColor& a, const QColor& b) {
    // The tolerance is per channel and alpha is not compared: 128 against 130 passes, 128 against
    // 131 does not.
    return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2 &&
           std::abs(a.blue() - b.blue()) <= 2;
}
}  // namespace

// QtTest runs the private slots in the order declared and feeds each X_data slot's rows to X.
// Tests that depend on a given theme or scale apply it themselves first, since an earlier one may
// have left another in place.
class ThemeTest : public QObject {
    Q_OBJECT
private slots:
    // Runs after each test function and each data row. The active language is shared by the
    // process, so a row ending in Hindi would otherwise change the texts the next one starts with.
    void cleanup() { AppLocalizations::setActive(QStringLiteral("en")); }

    void loadsStoredChoices_data() {
        // The stored values are QVariants so that an invalid one can mean that the key is absent,
        // and so that a scale can be stored as a number or as text.
        QTest::addColumn<QVariant>("mode");
        QTest::addColumn<QVariant>("locale");
        QTest::addColumn<QVariant>("scale");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("expectedLocale");
        QTest::addColumn<QString>("shownLanguage");
        QTest::addColumn<double>("expectedScale");
        const QVariant none;
        QTest::newRow("first start") << none << none << none << true << "en"
                                     << "en" << 1.0;
        QTest::newRow("light") << QVariant("light") << none << none << false << "en"
                               << "en" << 1.0;
        QTest::newRow("dark") << QVariant("dark") << none << none << true << "en"
                              << "en" << 1.0;
        // The stored text is matched with its case: "Light" is not "light", so the default dark
        // mode stays.
        QTest::newRow("other mode text") << QVariant("Light") << none << none << true << "en"
                                         << "en" << 1.0;
        QTest::newRow("hindi") << none << QVariant("hi") << none << true << "hi"
                               << "hi" << 1.0;
        QTest::newRow("marathi") << none << QVariant("mr") << none << true << "mr"
                                 << "mr" << 1.0;
        // An unsupported language is kept as stored but English is shown.
        QTest::newRow("unsupported locale") << none << QVariant("fr") << none << true << "fr"
                                            << "en" << 1.0;
        QTest::newRow("scale in range") << none << none << QVariant(1.15) << true << "en"
                                        << "en" << 1.15;
        // A stored scale outside the range is held to it, as a chosen one is.
        QTest::newRow("scale too large") << none << none << QVariant(2.0) << true << "en"
                                         << "en" << 1.3;
        QTest::newRow("scale too small") << none << none << QVariant(0.2) << true << "en"
                                         << "en" << 0.7;
        QTest::newRow("scale as text") << none << none << QVariant("1.2") << true << "en"
                                       << "en" << 1.2;
        // Text that is no number gives the default 1.0. A failed conversion taken as 0 would be
        // raised to the lower limit and show up here as 0.7.
        QTest::newRow("scale unreadable") << none << none << QVariant("big") << true << "en"
                                          << "en" << 1.0;
        // NaN compares false with both limits, so a plain clamp could let it through; the default
        // is expected instead.
        QTest::newRow("scale not a number")
            << none << none << QVariant(std::nan("")) << true << "en"
            << "en" << 1.0;
        // Infinity does compare as larger than the upper limit, so unlike NaN it ends at 1.3.
        QTest::newRow("scale infinite")
            << none << none << QVariant(std::numeric_limits<double>::infinity()) << true << "en"
            << "en" << 1.3;
    }
    void loadsStoredChoices() {
        QFETCH(QVariant, mode);
        QFETCH(QVariant, locale);
        QFETCH(QVariant, scale);
        test::TestEnv env;
        // The preferences are filled before the provider exists, because it begins to read them on
        // its own. An invalid column writes nothing, which leaves the key missing as on a first
        // start.
        if (mode.isValid())
            env.prefs().setValue(QStringLiteral("theme_mode"), mode);
        if (locale.isValid())
            env.prefs().setValue(QStringLiteral("locale"), locale);
        if (scale.isValid())
            env.prefs().setValue(QStringLiteral("app_scale"), scale);

        ThemeProvider provider;
        // Connected before the event loop turns again, so the signal that ends the loading is
        // counted.
        QSignalSpy changed(&provider, &ThemeProvider::changed);
        // Until the stored choices are read, the defaults apply.
        QVERIFY(provider.isDark());
        QCOMPARE(provider.locale(), QStringLiteral("en"));
        QCOMPARE(provider.scale(), 1.0);

        QVERIFY(test::waitUntil([&] { return provider.isLoaded(); }));
        // Loading reports once for the three choices together, and does so even when nothing was
        // stored and the defaults stand.
        QCOMPARE(changed.count(), 1);
        QTEST(provider.isDark(), "dark");
        QTEST(provider.locale(), "expectedLocale");
        QTEST(provider.languageCode(), "shownLanguage");
        QTEST(provider.scale(), "expectedScale");
        // Loading writes nothing back.
        QCOMPARE(env.prefs().value(QStringLiteral("locale")), locale);
    }

    // Each operation is checked twice, in the provider and in the preferences, with no wait
    // between, so a choice has to be stored by the time the call returns.
    void operationsApplyAndStore() {
        test::TestEnv env;
        auto provider = loadedProvider();
        // The spy starts after loading, so the signal sent by the load is not part of the count
        // below.
        QSignalSpy changed(provider.get(), &ThemeProvider::changed);

        provider->toggle();
        QVERIFY(!provider->isDark());
        // A missing key becomes an empty string, which fails the comparison with a readable
        // message.
        QCOMPARE(env.prefs().getString(QStringLiteral("theme_mode")).value_or(QString()),
                 QStringLiteral("light"));
        provider->toggle();
        QVERIFY(provider->isDark());
        QCOMPARE(env.prefs().getString(QStringLiteral("theme_mode")).value_or(QString()),
                 QStringLiteral("dark"));

        provider->setLocale(QStringLiteral("mr"));
        QCOMPARE(provider->languageCode(), QStringLiteral("mr"));
        QCOMPARE(env.prefs().getString(QStringLiteral("locale")).value_or(QString()),
                 QStringLiteral("mr"));
        // Two toggles and one change of language, one signal each.
        QCOMPARE(changed.count(), 3);
    }

    void setScaleClamps_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("above") << 1.5 << 1.3;
        QTest::newRow("below") << 0.5 << 0.7;
        QTest::newRow("inside") << 1.05 << 1.05;
        QTest::newRow("upper edge") << 1.3 << 1.3;
        // NaN has no nearest limit, so it sets the scale back to 1.0.
        QTest::newRow("not a number") << std::nan("") << 1.0;
    }
    void setScaleClamps() {
        QFETCH(double, value);
        QFETCH(double, expected);
        test::TestEnv env;
        auto provider = loadedProvider();
        provider->setScale(value);
        QCOMPARE(provider->scale(), expected);
        // The stored value is the limited one: after setScale(1.5) the preferences hold 1.3, not
        // 1.5.
        QCOMPARE(env.prefs().getDouble(QStringLiteral("app_scale")).value(), expected);
    }

    // Choices made while the stored ones are still being read are kept.
    void choiceBeforeLoadWins() {
        test::TestEnv env;
        env.prefs().setString(QStringLiteral("locale"), QStringLiteral("mr"));
        env.prefs().setString(QStringLiteral("theme_mode"), QStringLiteral("dark"));
        ThemeProvider provider;
        // There is no wait between construction and these calls, so they come before the stored
        // "mr" and "dark" have been taken over.
        provider.setLocale(QStringLiteral("hi"));
        // Toggling starts from the default dark and so chooses light, the opposite of what is
        // stored. If the load overwrote it, the last check would find dark.
        provider.toggle();
        QVERIFY(test::waitUntil([&] { return provider.isLoaded(); }));
        QCOMPARE(provider.locale(), QStringLiteral("hi"));
        QCOMPARE(env.prefs().getString(QStringLiteral("locale")).value_or(QString()),
                 QStringLiteral("hi"));
        QVERIFY(!provider.isDark());
    }

    // An open page re-labels, re-colours and re-sizes the moment a choice changes.
    void openPageFollowsChoices() {
        test::TestEnv env;
        auto provider = loadedProvider();
        // From here on the provider's changes reach the application stylesheet. The checks below
        // follow each call directly, so the update has to happen within the call and not in a
        // later event.
        AppTheme::follow(*provider);

        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* title = new QLabel(&page);
        auto* save = new QPushButton(&page);
        auto* plain = new QLabel(QStringLiteral("₹1,234.50"), &page);
        auto* big = new QLabel(QStringLiteral("Veltrona"), &page);
        // The size is given for scale 1.0 and is multiplied by the scale in use, as the check for
        // 26 px further down shows.
        AppTheme::setFontSize(big, 20, QFont::Bold);
        layout->addWidget(title);
        layout->addWidget(save);
        layout->addWidget(plain);
        layout->addWidget(big);
        // The function runs once for the first texts and again when the language changes. The
        // labels are captured as pointers, which stay good because the page that the binding is
        // tied to owns them. The English text serves as the key for the translation.
        bindUiTexts(&page, [=] {
            title->setText(translateUiText(QStringLiteral("Dashboard")));
            save->setText(translateUiText(QStringLiteral("Save")));
        });
        page.resize(400, 300);
        page.show();

        QCOMPARE(title->text(), QStringLiteral("Dashboard"));
        // Nothing is stored in this environment, so the page opens in the default dark theme.
        QCOMPARE(backgroundOf(page), QColor(0xFF080E17));

        provider->setLocale(QStringLiteral("hi"));
        QCOMPARE(title->text(), QStringLiteral("डैशबोर्ड"));
        QCOMPARE(save->text(), QStringLiteral("सहेजें"));
        provider->setLocale(QStringLiteral("mr"));
        QCOMPARE(save->text(), QStringLiteral("जतन करा"));
        // Coming from Marathi, the unsupported language has to bring the English text back, not
        // leave the previous translation standing.
        provider->setLocale(QStringLiteral("fr"));
        QCOMPARE(save->text(), QStringLiteral("Save"));

        provider->toggle();
        QCOMPARE(backgroundOf(page), QColor(0xFFEEF3FA));
        QCOMPARE(plain->palette().color(QPalette::WindowText), QColor(0xFF0D1B2E));
        provider->toggle();
        QCOMPARE(backgroundOf(page), QColor(0xFF080E17));

        QCOMPARE(QFontInfo(plain->font()).pixelSize(), 14);
        QCOMPARE(QFontInfo(big->font()).pixelSize(), 20);
        // Sizes are rounded to the nearest pixel: 14 × 1.3 = 18.2 gives 18, 20 × 1.3 gives 26, and
        // the button's 15 × 1.3 = 19.5 gives 20.
        provider->setScale(1.3);
        QCOMPARE(QFontInfo(plain->font()).pixelSize(), 18);
        QCOMPARE(QFontInfo(big->font()).pixelSize(), 26);
        QCOMPARE(QFontInfo(save->font()).pixelSize(), 20);  // 15 px buttons
        // Every text size of the sheet was scaled: one left as written would
        // make the whole rule invalid.
        QVERIFY(!qApp->styleSheet().contains(QStringLiteral("FS(")));
        // Shows that the size markers were replaced by real numbers and not just dropped; 20 px is
        // what 15 px becomes at 1.3.
        QVERIFY(qApp->styleSheet().contains(QStringLiteral("font-size:20px")));
        // 14 × 0.7 = 9.8 is rounded to 10, where cutting off the fraction would give 9. It is
        // worked out from the original 14, not from the 18 of the scale before.
        provider->setScale(0.7);
        QCOMPARE(QFontInfo(plain->font()).pixelSize(), 10);
        QVERIFY(big->font().bold());
    }

    // The contrast helper against known WCAG figures.
    void contrastRatioMatchesWcag_data() {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance, so white on black
        // gives 1.05 / 0.05 = 21 and two equal colours give 1.
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(0x1A, 0x6E, 0xFF) << QColor(0x1A, 0x6E, 0xFF) << 1.0;
        QTest::newRow("grey 777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        QTest::newRow("order does not matter")
            << QColor(Qt::white) << QColor(0x77, 0x77, 0x77) << 4.48;
        QTest::newRow("accent under white")
            << QColor(Qt::white) << QColor(0x1A, 0x6E, 0xFF) << 4.45;
    }
    void contrastRatioMatchesWcag() {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(std::abs(AppTheme::contrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(AppTheme::contrastRatio(a, b))));
        // Half-transparent white over black is mid grey.
        const QColor grey = AppTheme::over(QColor(255, 255, 255, 128), Qt::black);
        // Alpha 128 of 255 over black leaves 255 × 128 / 255 = 128 in each channel.
        QCOMPARE(grey.red(), 128);
        QCOMPARE(grey.blue(), 128);
    }

    // Every text of the dashboard's brand banner, in both themes, against
    // what is really beneath it: small text 4.5:1, large bold text 3:1.
    // The keyboard focus ring 3:1 against the page and cards, and its inner
    // line against its outer one (for controls of the ring's own colour).
    void bannerTextsAndFocusRingAreReadable_data() {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("beneath");
        QTest::addColumn<double>("needed");
        for (const bool dark : {false, true}) {
            const AppTheme& theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
            const AppTheme::BrandBanner& b = theme.banner;
            // The panel colour may be translucent, while a contrast ratio needs opaque colours, so
            // it is first blended with the banner behind it.
            const QColor panel = AppTheme::over(b.panel, b.background);
            // Puts the theme in the row's name, since the same captions occur once per theme and
            // must stay distinguishable. newRow copies the name, so the temporary string may go;
            // the returned row takes the values streamed after it.
            const auto row = [dark](const char* name) -> QTestData& {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                    QLatin1String(dark ? "dark" : "light"), QLatin1String(name))));
            };
            row("greeting and date, 12-13 px") << b.text << b.background << 4.5;
            // Same colours as the row above with a lower demand, because 22 px bold counts as
            // large text. The 16 px bold figures below do not, and need 4.5.
            row("user name, 22 px bold") << b.text << b.background << 3.0;
            row("box caption, 11 px") << AppTheme::over(b.caption, panel) << panel << 4.5;
            row("sales and cash figures, 16 px bold") << b.text << panel << 4.5;
            row("profit figure, 16 px bold") << b.gain << panel << 4.5;
            row("loss figure, 16 px bold") << b.loss << panel << 4.5;
            row("focus ring on the page") << theme.focusRing << theme.pageBackground << 3.0;
            row("focus ring on a card") << theme.focusRing << theme.card << 3.0;
            row("focus ring's lines apart") << theme.focusRingInner << theme.focusRing << 3.0;
        }
    }
    void bannerTextsAndFocusRingAreReadable() {
        QFETCH(QColor, text);
        QFETCH(QColor, beneath);
        QFETCH(double, needed);
        const double ratio = AppTheme::contrastRatio(text, beneath);
        // The message gives the measured ratio and both colours, so a failing pair can be adjusted
        // without a debugger.
        QVERIFY2(ratio >= needed, qPrintable(QStringLiteral("%1:1 (%2 on %3)")
                                                 .arg(ratio, 0, 'f', 2)
                                                 .arg(text.name(), beneath.name())));
    }

    // A text style given before the widget is first polished shows once it is,
    // and one given afterwards shows at once.
    void textStyleShowsBeforeAndAfterFirstPolish() {
        // Scale 1.0 makes the expected pixel sizes equal to those written in the theme, whatever
        // scale an earlier test left.
        AppTheme::apply(AppTheme::lightTheme(), 1.0);
        const AppTheme& theme = AppTheme::lightTheme();
        const int headline = theme.text(AppTheme::TextStyle::HeadlineSmall).pixelSize;
        const int small = theme.text(AppTheme::TextStyle::BodySmall).pixelSize;
        // With equal sizes the second check could pass without the style having changed.
        QVERIFY(headline != small);
        QWidget page;
        auto* label = new QLabel(QStringLiteral("Veltrona"), &page);
        AppTheme::setTextStyle(label, AppTheme::TextStyle::HeadlineSmall);
        // Polishing the page polishes its children too, which is when the stylesheet first reaches
        // the label.
        page.ensurePolished();
        QCOMPARE(label->font().pixelSize(), headline);
        // No polish or event follows this call, so the new size must be in the label's font
        // straight away.
        AppTheme::setTextStyle(label, AppTheme::TextStyle::BodySmall);
        QCOMPARE(label->font().pixelSize(), small);
    }

    // A screen says what a widget is (a tone of text, a named colour, a tinted
    // box, a surface); the colours come from the theme in use and follow a
    // switch of theme without the screen doing anything.
    void rolesTakeTheirColoursFromTheTheme() {
        AppTheme::apply(AppTheme::lightTheme(), 1.0);
        QWidget page;
        page.resize(320, 240);
        auto* column = new QVBoxLayout(&page);
        auto* overdue = new QLabel(QStringLiteral("Overdue"), &page);
        AppTheme::setTextTone(overdue, AppTheme::Tone::Danger);
        auto* vendor = new QLabel(QStringLiteral("Vendor"), &page);
        AppTheme::setTextTone(vendor, AppTheme::Named::Brown);
        // An optional tone sets the same colour; none takes it away again.
        auto* paid = new QLabel(QStringLiteral("Paid"), &page);
        // The second tone must replace the first, so the label is expected to end up in the
        // success colour.
        AppTheme::setTextTone(paid, std::optional{AppTheme::Tone::Danger});
        AppTheme::setTextTone(paid, std::optional{AppTheme::Tone::Success});
        auto* plain = new QLabel(QStringLiteral("Plain"), &page);
        // A tone is set first so that the empty optional has something to remove; the label is
        // then compared with one that had no tone at all.
        AppTheme::setTextTone(plain, std::optional{AppTheme::Tone::Danger});
        AppTheme::setTextTone(plain, std::optional<AppTheme::Tone>());
        auto* untoned = new QLabel(QStringLiteral("Untoned"), &page);
        auto* notice = new QFrame(&page);
        // An empty frame has hardly any height of its own. The fixed one gives a plain area whose
        // centre pixel can be sampled.
        notice->setFixedHeight(40);
        AppTheme::setTint(notice, AppTheme::Tone::Danger, AppTheme::TintShape::Notice);
        auto* menu = new QWidget(&page);
        menu->setFixedHeight(40);
        AppTheme::setSurfaceRole(menu, AppTheme::SurfaceRole::SideMenu);
        for (QWidget* w :
             std::initializer_list<QWidget*>{overdue, vendor, paid, plain, untoned, notice, menu})
            column->addWidget(w);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Light comes round again at the end, to show that going back leaves nothing of the dark
        // theme behind.
        for (const bool dark : {false, true, false}) {
            const AppTheme& theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
            AppTheme::apply(theme, 1.0);
            // The expected colour is the named one after adjustment for this theme's page, so it
            // can differ between light and dark.
            const QColor danger = theme.readableOnPage(AppTheme::tone(AppTheme::Tone::Danger));
            const QColor brown = theme.readableOnPage(AppTheme::named(AppTheme::Named::Brown));
            // rgb() leaves out alpha and the way the colour is stored, so only the visible red,
            // green and blue count.
            QCOMPARE(overdue->palette().color(QPalette::WindowText).rgb(), danger.rgb());
            QCOMPARE(vendor->palette().color(QPalette::WindowText).rgb(), brown.rgb());
            QCOMPARE(AppTheme::textColour(vendor).rgb(), brown.rgb());
            QCOMPARE(paid->palette().color(QPalette::WindowText).rgb(),
                     theme.readableOnPage(AppTheme::tone(AppTheme::Tone::Success)).rgb());
            QVERIFY(!AppTheme::textColour(plain).isValid());
            QCOMPARE(plain->palette().color(QPalette::WindowText).rgb(),
                     untoned->palette().color(QPalette::WindowText).rgb());
            // The dark brown is lightened on the dark page, where it would not read.
            QCOMPARE(brown.rgb() != AppTheme::namedRgb(AppTheme::Named::Brown), dark);

            const QImage shot = page.grab().toImage();
            const QColor beneath = shot.pixelColor(2, 2);
            QColor faint = danger;
            // The notice is its tone at 11 % over the page. For a channel of 200 on 240 that is
            // 200 × 0.11 + 240 × 0.89, about 236.
            faint.setAlphaF(0.11f);
            // The frame's geometry is in page coordinates, and so is the grabbed image, so the
            // point can be used as it is.
            const QPoint inside = notice->geometry().center();
            QVERIFY2(near(shot.pixelColor(inside), AppTheme::over(faint, beneath)),
                     qPrintable(shot.pixelColor(inside).name()));
            QVERIFY2(near(shot.pixelColor(menu->geometry().center()), theme.surface),
                     qPrintable(shot.pixelColor(menu->geometry().center()).name()));
        }
    }

    // At start-up the sheet leaves out tints and toned buttons (text colours
    // stay). The first widget that asks for one gets the whole sheet, even on
    // a page already shown.
    void spareSheetGrowsWhenATintIsAsked() {
        // Searches the text of the application stylesheet, so it tells whether a rule was written,
        // not whether a widget matches it.
        const auto hasRule = [](const char* selector) {
            return qApp->styleSheet().contains(QLatin1String(selector));
        };
        // Has to come before apply(), which writes the sheet. The tests above have already asked
        // for tints, so the reduced state is requested anew.
        AppTheme::startSparingly();
        AppTheme::apply(AppTheme::lightTheme(), 1.0);
        QVERIFY(!hasRule("[tint=\"purple\"]"));
        QVERIFY(!hasRule("[tone=\"teal\"]"));
        QVERIFY(!hasRule("[tint=\"danger\"]"));
        QVERIFY(!hasRule("[tone=\"success\"]"));
        QVERIFY(hasRule("[ink=\"purple\"]"));
        QVERIFY(hasRule("[role=\"sideMenu\"]"));

        QWidget page;
        page.resize(200, 120);
        auto* column = new QVBoxLayout(&page);
        auto* tile = new QFrame(&page);
        tile->setFixedHeight(60);
        column->addWidget(tile);
        // Shown while the sheet is still the reduced one, so the tint has to reach a widget that
        // is already polished.
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        AppTheme::setTint(tile, AppTheme::Named::Purple);
        QVERIFY(hasRule("[tint=\"purple\"]"));
        // Only a purple tint was asked for; the teal tone being there as well shows that the whole
        // sheet came in and not a single rule.
        QVERIFY(hasRule("[tone=\"teal\"]"));

        const QImage shot = page.grab().toImage();
        QColor faint =
            AppTheme::lightTheme().readableOnPage(AppTheme::named(AppTheme::Named::Purple));
        // This tint, set without a shape, is 10 % strong, against 11 % for the notice shape tested
        // above.
        faint.setAlphaF(0.10f);
        const QColor expected = AppTheme::over(faint, shot.pixelColor(1, 1));
        const QColor got = shot.pixelColor(tile->geometry().center());
        QVERIFY2(near(got, expected),
                 qPrintable(got.name() + QStringLiteral(" != ") + expected.name()));
        // Once whole, it stays whole.
        const QString whole = qApp->styleSheet();
        AppTheme::completeSheet();
        QCOMPARE(qApp->styleSheet(), whole);
    }

    // Hindi and Marathi are drawn with the bundled Devanagari font: real glyphs,
    // not the empty boxes of a font without them.
    void devanagariRendersWithBundledFont() {
        // The fonts must be registered before uiFont() is used, or the text would be laid out with
        // whatever the system offers.
        QVERIFY(AppFonts::load());
        for (const QString& text :
             {QStringLiteral("डैशबोर्ड सहेजें"), QStringLiteral("पासवर्ड किमान ६ अक्षरांचा")}) {
            // Laying the text out directly shows which font is picked for each stretch, with no
            // widget or stylesheet in between.
            QTextLayout layout(text, AppFonts::uiFont(14));
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const auto runs = layout.glyphRuns();
            // Without this check an empty list would skip the loop and the test would pass having
            // looked at nothing.
            QVERIFY(!runs.isEmpty());
            for (const QGlyphRun& run : runs) {
                QCOMPARE(run.rawFont().familyName(), QStringLiteral("Noto Sans Devanagari"));
                // Glyph index 0 is the font's "missing character" glyph, the empty box.
                for (quint32 glyph : run.glyphIndexes()) QVERIFY(glyph != 0);
            }
        }
        // The rupee sign is expected from the main font, so amounts keep the look of the digits
        // beside them.
        QTextLayout rupee(QStringLiteral("₹"), AppFonts::uiFont(14));
        rupee.beginLayout();
        rupee.createLine();
        rupee.endLayout();
        // value(0) gives an empty run when there is none, so the comparison fails cleanly instead
        // of reading past the end.
        QCOMPARE(rupee.glyphRuns().value(0).rawFont().familyName(), QStringLiteral("Noto Sans"));
    }
};

QTEST_MAIN(ThemeTest)

}  // namespace test_theme

#include "test_theme.moc"
