// The small shared views: what each shows for the values it is given.

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/round_off_row.h"
#include "ui_base/widgets/toggle_switch.h"
#include "l10n/app_localizations.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <cmath>

namespace test_shared_views {

// Builds each shared widget on its own with fixed values, then reads back its labels, buttons and
// switches. Most tests are table-driven: a _data slot fills rows, and the slot of the same name
// runs once per row and fetches the columns by name. Callbacks write into local counters or lists,
// so a click can be checked as soon as it returns. The switches on the GST tile and the round-off
// row report the wanted state but do not keep it; the owner has to hand new values back. Language
// and theme are application-wide, so tests that change them depend on them being put back.
class SharedViewsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row, also when a check has failed and left the test
    // early, so a Hindi or Marathi row cannot leak its language into the next one.
    void cleanup() { AppLocalizations::setActive(QStringLiteral("en")); }

    void emptyStateButtonNeedsLabelAndAction_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("button");
        QTest::newRow("both") << "Add Customer" << true << true;
        QTest::newRow("label only") << "Add Customer" << false << false;
        // An action with an empty label makes no button, as there would be nothing to write on it.
        QTest::newRow("action only") << "" << true << false;
    }

    void emptyStateButtonNeedsLabelAndAction() {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, button);
        int pressed = 0;
        // Left empty when the row has no action; an empty std::function is how the view is told
        // there is nothing to run.
        std::function<void()> action;
        if (withAction)
            action = [&pressed] {
                ++pressed;
            };
        EmptyState view(glyphs::icon(Glyph::People, Qt::black), QStringLiteral("No customers yet"),
                        QStringLiteral("Add your first customer"), label, action);
        // Checked in two ways: through the accessor and by counting the real child buttons, so a
        // button that was built but not reported would also fail.
        QCOMPARE(view.actionButton() != nullptr, button);
        QCOMPARE(view.findChildren<QPushButton*>().size(), button ? 1 : 0);
        if (button) {
            QVERIFY(view.actionButton()->isEnabled());
            view.actionButton()->click();
            QCOMPARE(pressed, 1);
        }
    }

    void emptyStateTextsFollowLanguage() {
        // Built while English is active and kept across the switch, so the Hindi title proves that
        // a living label is updated, not only a newly built one. The subtitle has no translation
        // and has to come through unchanged.
        EmptyState view(QIcon(), QStringLiteral("No customers yet"),
                        QStringLiteral("A line nobody translated"));
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("No customers yet"));
        AppLocalizations::setActive(QStringLiteral("hi"));
        QCOMPARE(view.titleLabel()->text(), QStringLiteral("अभी तक कोई ग्राहक नहीं"));
        QCOMPARE(view.subtitleLabel()->text(), QStringLiteral("A line nobody translated"));
    }

    void errorViewKeepsMessageTranslatesRetry_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("retry");
        QTest::newRow("en") << "en"
                            << "Retry";
        QTest::newRow("hi") << "hi"
                            << "पुनः प्रयास";
        QTest::newRow("mr") << "mr"
                            << "पुन्हा प्रयत्न करा";
    }

    void errorViewKeepsMessageTranslatesRetry() {
        QFETCH(QString, lang);
        QFETCH(QString, retry);
        // Set before the view is built, so this checks the retry text a new view starts with.
        AppLocalizations::setActive(lang);
        int retries = 0;
        // A message that happens to be a known text stays as the caller gave it.
        ErrorView view(QStringLiteral("Customers"), [&retries] { ++retries; });
        QCOMPARE(view.messageLabel()->text(), QStringLiteral("Customers"));
        QCOMPARE(view.messageLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(view.retryButton()->text(), retry);
        view.retryButton()->click();
        QCOMPARE(retries, 1);

        // Without a retry callback there is no button at all. The tags in the message have to come
        // back as the characters they are.
        ErrorView bare(QStringLiteral("<b>Server down</b>"));
        QVERIFY(!bare.retryButton());
        QCOMPARE(bare.findChildren<QPushButton*>().size(), 0);
        QCOMPARE(bare.messageLabel()->text(), QStringLiteral("<b>Server down</b>"));
    }

    void gstTileTexts_data() {
        QTest::addColumn<bool>("inter");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("route");  // "-" for none
        QTest::addColumn<bool>("party");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("autoIcon");
        QTest::newRow("auto with route")
            << true << false << "Maharashtra → Karnataka" << true << "IGST (inter-state)"
            << "Auto • Maharashtra → Karnataka" << true;
        QTest::newRow("manual with route")
            << false << true << "Maharashtra → Maharashtra" << true << "CGST + SGST (same state)"
            << "Set manually • Maharashtra → Maharashtra" << false;
        QTest::newRow("manual without route") << true << true << "-" << true << "IGST (inter-state)"
                                              << "Set manually" << false;
        // With a party but no route the second line asks for the missing state, whereas the row
        // without a party only says that the choice will be automatic.
        QTest::newRow("party without state")
            << false << false << "-" << true << "CGST + SGST (same state)"
            << "State unknown — add GSTIN or state to the party, or set it here" << false;
        QTest::newRow("no party") << false << false << "-" << false << "CGST + SGST (same state)"
                                  << "Picked automatically when you choose the party" << false;
    }

    void gstTileTexts() {
        QFETCH(bool, inter);
        QFETCH(bool, manual);
        QFETCH(QString, route);
        QFETCH(bool, party);
        QFETCH(QString, title);
        QFETCH(QString, second);
        QFETCH(bool, autoIcon);
        // The table cannot hold an empty optional in a QString column, so "-" is turned into
        // nullopt here.
        GstTypeTile::Values values{
            inter, manual,
            route == QLatin1String("-") ? std::nullopt : std::optional<QString>(route), party};
        QList<bool> changes;
        int useAuto = 0;
        GstTypeTile tile(
            values, [&changes](bool on) { changes << on; }, [&useAuto] { ++useAuto; });
        // isVisible() is false for children of a window that was never shown, so the check on the
        // "use auto" button needs this.
        tile.show();
        QCOMPARE(tile.titleLabel()->text(), title);
        QCOMPARE(tile.secondLineLabel()->text(), second);
        // Among these rows the icon shows only for an automatic choice that has a route; manual
        // rows and rows without a route go without it.
        QCOMPARE(GstTypeTile::showsAutoIcon(values), autoIcon);
        QCOMPARE(tile.toggle()->isChecked(), inter);
        QCOMPARE(tile.useAutoButton()->isVisible(), manual);

        // A flip only reports; the form hands back the new values.
        tile.toggle()->click();
        // Starting from inter = true, the click reports false once while the switch itself still
        // reads true. It moves only after setValues() below.
        QCOMPARE(changes, QList<bool>{!inter});
        QCOMPARE(tile.toggle()->isChecked(), inter);
        values.isInterState = !inter;
        values.manual = true;
        tile.setValues(values);
        QCOMPARE(tile.toggle()->isChecked(), !inter);
        QVERIFY(tile.useAutoButton()->isVisible());
        tile.useAutoButton()->click();
        QCOMPARE(useAuto, 1);
    }

    // The tile is a card of the theme in front: light on the light form.
    void gstTileFollowsTheTheme() {
        for (const AppTheme* theme : {&AppTheme::lightTheme(), &AppTheme::darkTheme()}) {
            AppTheme::apply(*theme, 1.0);
            // Built after the theme is applied and given empty callbacks, as nothing is clicked
            // here.
            GstTypeTile tile({false, false, std::nullopt, false}, {}, {});
            tile.resize(400, 60);
            // The middle of the 400 by 60 tile, away from its border. Lightness runs from 0 to
            // 255, so the limits 100 and 200 leave a wide gap between the dark and the light card.
            const QColor inside = tile.grab().toImage().pixelColor(200, 30);
            QVERIFY2(theme->dark ? inside.lightness() < 100 : inside.lightness() > 200,
                     qPrintable(inside.name()));
        }
        // The theme is shared by the whole application, so the tests that follow get the light one
        // back.
        AppTheme::apply(AppTheme::lightTheme(), 1.0);
    }

    void roundOffAmount_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded up") << true << 0.4 << "+₹0.40";
        QTest::newRow("rounded down") << true << -1.5 << "−₹1.50";
        QTest::newRow("zero") << true << 0.0 << "₹0.00";
        // -0.0 equals 0.0 in a comparison but carries a sign bit, so formatting it directly could
        // print a minus.
        QTest::newRow("negative zero") << true << -0.0 << "₹0.00";
        // 0.004 shows as 0.00 at two places but is still above zero, so it keeps its plus; an
        // exact zero has no sign.
        QTest::newRow("sign from unrounded") << true << 0.004 << "+₹0.00";
        QTest::newRow("half a paisa rounds away from zero") << true << -0.005 << "−₹0.01";
        QTest::newRow("off") << false << 0.4 << "Off";
    }

    // Checks the text from the static function first and then the same text on a built row. The
    // click reports the opposite of enabled, while the switch stays where the caller put it.
    void roundOffAmount() {
        QFETCH(bool, enabled);
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(RoundOffRow::amountText(enabled, amount), text);
        QList<bool> changes;
        RoundOffRow row(enabled, amount, [&changes](bool on) { changes << on; });
        QCOMPARE(row.amountLabel()->text(), text);
        row.toggle()->click();
        QCOMPARE(changes, QList<bool>{!enabled});
        QCOMPARE(row.toggle()->isChecked(), enabled);
    }
};

QTEST_MAIN(SharedViewsTest)

}  // namespace test_shared_views

#include "test_shared_views.moc"
