/*
 * Keeps the callbacks the shell hands over in function-local statics and calls them on request; an
 * empty callback makes makeMenu() return null and the openers do nothing.
 */
#include "ui_base/shell_hooks.h"

namespace shell_hooks {
namespace {
struct Hooks {
    MenuFactory menu;
    QuickCreate quickCreate;
};

QuickCreate& shortcutsDialog() {
    static QuickCreate open;
    return open;
}

Hooks& hooks() {
    static Hooks h;
    return h;
}
}  // namespace

void install(MenuFactory menu, QuickCreate quickCreate) {
    // Replaces both callbacks together; the shortcuts dialog's is kept apart and stays.
    hooks() = Hooks{std::move(menu), std::move(quickCreate)};
}

SideMenu* makeMenu(bool permanent, QWidget* parent) {
    return hooks().menu ? hooks().menu(permanent, parent) : nullptr;
}

void openQuickCreate(QWidget* context) {
    if (hooks().quickCreate)
        hooks().quickCreate(context);
}

void installShortcutsDialog(QuickCreate open) {
    shortcutsDialog() = std::move(open);
}

void openShortcutsDialog(QWidget* context) {
    if (shortcutsDialog())
        shortcutsDialog()(context);
}

}  // namespace shell_hooks
