// Draws the settings hub on the small laptop's screen, dark and light, at the
// top and scrolled to its end by keyboard, and its main dialogs, saving each
// as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_settings /tmp/shots

#include "core/providers/feature_flags_provider.h"
#include "core/services/business_settings_service.h"
#include "core/utils/app_fonts.h"
#include "features/settings/account_dialogs.h"
#include "features/settings/app_preference_dialogs.h"
#include "features/settings/general_settings_dialogs.h"
#include "features/settings/passcode_dialog.h"
#include "features/settings/settings_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QDialog>
#include <QKeyEvent>
#include <QStackedWidget>

namespace {

// Photographs the settings hub at its top and at its end in both themes, and its dialogs in the
// dark theme only. The program posts a branch and a UPI id, signs in, and places the providers the
// hub reads in the shop's stores before the hub is built. Key presses are sent directly to the
// focused row, which walks the hub to its end as a user would. Dialogs pass through one helper
// that shows, saves and deletes them; those that load data are shown and waited for beforehand.
void key(QWidget* target, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_settings", &out))
        return failed;
    AppFonts::load();

    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // Posted before sign-in, with the shop's token, so the branch is on the server by the time the
    // branches dialog asks for its list.
    shop.server().post(QStringLiteral("/settings.php?action=save_branch"),
                       {{QStringLiteral("name"), QStringLiteral("Kothrud")},
                        {QStringLiteral("address"), QStringLiteral("Paud Road, Pune")}},
                       shop.token());
    shop.server().post(QStringLiteral("/settings.php?action=save_general_settings"),
                       {{QStringLiteral("upi_id"), QStringLiteral("iyerstores@upi")}},
                       shop.token());
    if (!shop.signIn())
        return 1;
    shop.stores().add(new FeatureFlagsProvider);
    // The hub reads the theme from the stores, as the app keeps it there.
    ThemeProvider* theme = shop.stores().add(new ThemeProvider);
    AppTheme::follow(*theme);
    // The loop below compares isDark() with the theme it wants, so the stored choice has to be
    // loaded before the first comparison.
    shots::waitFor([&] { return theme->isLoaded(); });

    int failures = 0;
    const auto save = [&](QWidget* page, const QString& name) {
        if (!shots::save(page, out, name))
            ++failures;
    };

    // Dark comes first. A toggle happens only when the theme differs, so a shop that starts dark
    // is toggled once in the whole run and one that starts light twice.
    for (const bool dark : {true, false}) {
        if (theme->isDark() != dark)
            theme->toggle();
        shots::settle();
        const QString tone = QLatin1String(dark ? "dark" : "light");
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* screen = new SettingsScreen;
        nav.setRootPage(screen, {QStringLiteral("/settings"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        shots::settle(300);
        save(&stack, QStringLiteral("settings_%1.png").arg(tone));

        // Down from the first row to the last: the focused row stays in view.
        QList<QWidget*> rows = screen->keyboardRows();
        // The walk needs a focused row to start from, and the list must not be empty for first()
        // to be valid.
        rows.first()->setFocus();
        for (int i = 0; i < rows.size(); ++i) {
            // The target is looked up anew for each press, because the press before may have moved
            // the focus. Handling events in between lets the scrolling catch up with it.
            key(QApplication::focusWidget(), Qt::Key_Down);
            QApplication::processEvents();
        }
        shots::settle(200);
        save(&stack, QStringLiteral("settings_%1_end.png").arg(tone));
        // The dialog files carry no tone in their names, so a second round in light would
        // overwrite the dark pictures.
        if (!dark)
            continue;

        // Takes over the dialog it is given and deletes it, so a caller must not use the pointer
        // afterwards. The deletion also removes it from the screen's children before the screen
        // itself goes.
        const auto dialogShot = [&](QDialog* dialog, const QString& name) {
            dialog->show();
            shots::settle(300);
            save(dialog, name);
            dialog->close();
            delete dialog;
        };
        dialogShot(new ChangePasswordDialog(screen), QStringLiteral("settings_password.png"));
        const BusinessSettingsService& bss = BusinessSettingsService::instance();
        // One copy of the settings serves all four dialogs below, so they start from the same
        // values.
        const GeneralSettings loaded = bss.general();
        // std::pair deduces a plain const char* for each name, which gives the four entries one
        // common type although the texts differ in length. The name becomes part of the file, as
        // in settings_tax_rates.png.
        for (const auto& [kind, name] :
             {std::pair{GeneralSettingsDialog::Kind::TaxRates, "tax_rates"},
              std::pair{GeneralSettingsDialog::Kind::Currency, "currency"},
              std::pair{GeneralSettingsDialog::Kind::PaymentModes, "payment_modes"},
              std::pair{GeneralSettingsDialog::Kind::Notifications, "notifications"}}) {
            dialogShot(
                new GeneralSettingsDialog(kind, loaded, bss.gstRates(), bss.currencyCode(),
                                          bss.currencySymbol(), bss.currencyLocale(), screen),
                QStringLiteral("settings_%1.png").arg(QLatin1String(name)));
        }
        auto* branches = new BranchesDialog(screen);
        // This dialog fetches its list, so it is shown early and waited for. The show() inside the
        // helper then has no effect on a window that is already visible.
        branches->show();
        shots::waitFor([&] { return !branches->isLoading(); });
        dialogShot(branches, QStringLiteral("settings_branches.png"));
        dialogShot(new ServerUrlDialog(shop.server().baseUrl(), screen),
                   QStringLiteral("settings_server_url.png"));
        dialogShot(new LanguageDialog(QStringLiteral("hi"), screen),
                   QStringLiteral("settings_language_hi.png"));
        dialogShot(new ScaleDialog(1.05, screen), QStringLiteral("settings_scale.png"));
        auto* pin = new PasscodeSettingsDialog(screen);
        // Handled like the branches dialog: without the wait, the picture could catch it still
        // loading.
        pin->show();
        shots::waitFor([&] { return !pin->isLoading(); });
        dialogShot(pin, QStringLiteral("settings_passcode.png"));
        dialogShot(info_dialogs::help(screen), QStringLiteral("settings_help.png"));
        dialogShot(info_dialogs::about(screen), QStringLiteral("settings_about.png"));
        // The two businesses are made up here and not read from the server. The 1 passed to the
        // dialog is the id of the first of them.
        const QList<BusinessProfile> businesses{
            BusinessProfile::fromJson(
                {{QStringLiteral("id"), 1},
                 {QStringLiteral("name"), QStringLiteral("Iyer Provision Stores")},
                 {QStringLiteral("type"), QStringLiteral("Retail")}}),
            BusinessProfile::fromJson({{QStringLiteral("id"), 2},
                                       {QStringLiteral("name"), QStringLiteral("Iyer Wholesale")},
                                       {QStringLiteral("type"), QStringLiteral("Wholesale")}})};
        dialogShot(new SwitchBusinessDialog(businesses, 1, screen),
                   QStringLiteral("settings_switch_business.png"));
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
