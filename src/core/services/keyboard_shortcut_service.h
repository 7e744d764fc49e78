#pragma once

#include <QKeyCombination>
#include <QList>
#include <QString>
#include <optional>

class QKeyEvent;
class QObject;

// The process-wide keyboard handler: Ctrl combinations and F1 open screens,
// the quick-create sheet, the shortcut help, or save the entry form in front.
//
// The root view calls init() when it starts and dispose() when it ends. The
// handler sees every key press before the focused widget does; a press it
// handles goes no further.
//
// Rules, in order: nothing acts while the PIN page is on the navigator; only
// fresh key presses count (no releases or auto-repeats); Ctrl+S and
// Ctrl+Shift+S reach the form even while a text field has the focus; while
// the user types in a text field, the keys the field takes for itself (copy,
// paste, undo, select all, word moves, typing) stay with it and the other
// shortcuts act as anywhere else; Ctrl
// without Shift, then Ctrl with Shift, match the table; F1 opens the help
// with any modifiers. Only Ctrl and Shift are looked at (Alt or the Windows
// key held as well change nothing). Screens open only for a signed-in user
// whose role may see them in the side menu; for another role the key says
// so in a message instead of doing nothing.
class KeyboardShortcutService {
public:
    enum class Action { Go, Push, QuickCreate, Save, SaveAndNew, Help, None, Sync, SideMenu };

    // One row of the help table: keys as shown, label, group, and what it does.
    struct Shortcut {
        QString keys;   // "Ctrl + Shift + Q"
        QString label;  // "New Quotation"
        QString group;  // "Create"
        Action action = Action::None;
        QString route;                // for Go and Push
        QKeyCombination combination;  // Ctrl/Shift and the key; none for Escape
    };

    static KeyboardShortcutService& instance();

    // Installs the handler once; a second call does nothing.
    static void init();
    // Removes the handler.
    static void dispose();
    bool isInstalled() const { return m_installed; }

    // The rows of the help, in table order (Navigate, Books, Create, Forms, App).
    static const QList<Shortcut>& shortcuts();
    // The navigation, creation and help row that `key` with Ctrl/Shift as
    // given selects (save keys and Escape are not matched here).
    static std::optional<Shortcut> match(int key, bool ctrl, bool shift);

    // The whole decision for one key event: true when it was handled.
    bool handle(QKeyEvent* event);

private:
    KeyboardShortcutService() = default;
    bool m_installed = false;
    QObject* m_filter = nullptr;
};
