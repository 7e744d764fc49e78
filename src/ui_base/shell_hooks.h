#pragma once

#include <QWidget>
#include <functional>

// The page frame (AppScaffold) lives below the features, while the side menu
// and the quick-create sheet it shows belong to the app shell above them. The
// shell installs its pieces here once at start; the frame asks for them.

// What the frame needs of a side menu.
class SideMenu : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // Puts the keyboard on the menu: the entry of the page in front, else
    // its first entry.
    virtual void takeFocus() { setFocus(Qt::ShortcutFocusReason); }

signals:
    // The slide-in menu wants to be closed (before an entry opens or logout asks).
    void closeRequested();
};

namespace shell_hooks {

using MenuFactory = std::function<SideMenu*(bool permanent, QWidget* parent)>;
using QuickCreate = std::function<void(QWidget* context)>;

void install(MenuFactory menu, QuickCreate quickCreate);

// A new side menu, or null when no shell is installed.
SideMenu* makeMenu(bool permanent, QWidget* parent);
// Opens the quick-create sheet over `context`'s window; nothing without a shell.
void openQuickCreate(QWidget* context);

// The keyboard-shortcuts dialog (the F1 key's) belongs to the shell too.
void installShortcutsDialog(QuickCreate open);
// Opens it over `context`'s window; nothing without a shell.
void openShortcutsDialog(QWidget* context);

}  // namespace shell_hooks
