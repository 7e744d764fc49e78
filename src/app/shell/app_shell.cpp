/*
 * Connects the shared page frames to this application's own menu, quick-create sheet and shortcuts
 * dialog, and applies the role rule to a navigator. The frames get these through callbacks, so
 * they need not know the classes behind them. The check and the refusal message each read the role
 * at the moment of use.
 */
#include "app/shell/app_shell.h"

#include "app/routes/app_routes.h"
#include "app/shell/erp_drawer.h"
#include "app/shell/keyboard_shortcuts_dialog.h"
#include "app/shell/quick_create_sheet.h"
#include "core/services/auth_service.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/shell_hooks.h"
#include "ui_base/widgets/message_bar.h"

#include <QPointer>

void installAppShell() {
    shell_hooks::install(
        [](bool permanent, QWidget* parent) -> SideMenu* {
            return new ErpDrawer(permanent, parent);
        },
        [](QWidget* context) { showQuickCreateSheet(context); });
    shell_hooks::installShortcutsDialog(
        [](QWidget* context) { KeyboardShortcutsDialog::showFor(context); });
}

void guardRoutes(Navigator& navigator, const AuthService* auth) {
    // Watched, not owned: once the session is gone the role is nullopt and AppRoutes::canOpen
    // decides on that.
    QPointer<const AuthService> session(auth);
    navigator.setAccessCheck([session](const QString& route) {
        return AppRoutes::canOpen(route, session ? session->role() : std::nullopt);
    });
    // A refusal is said in words, never a tile or key that does nothing.
    QPointer<Navigator> nav(&navigator);
    QObject::connect(
        &navigator, &Navigator::refused, &navigator, [nav, session](const QString& route) {
            if (nav)
                MessageBar::show(
                    nav->stack(),
                    AppRoutes::refusalText(route, session ? session->role() : std::nullopt));
        });
}
