/*
 * Holds the fixed table of shortcuts and looks up the row that a key press selects. The help rows
 * and the key lookup share this one table, so what is shown and what is matched stay together. A
 * lookup goes through the rows in order, compares key and modifiers, and treats F1 separately. It
 * only returns a row; acting on it is left to the caller.
 */
#include "core/services/keyboard_shortcut_service.h"

// The table lives here; installing the handler and acting on a key need the
// widgets and the navigator, so init, dispose and handle are defined with the
// help dialog in ui_base/widgets/keyboard_shortcuts_dialog.cpp.

KeyboardShortcutService& KeyboardShortcutService::instance() {
    static KeyboardShortcutService service;
    return service;
}

// Builds the table on the first call and hands out the same list afterwards, so the reference
// stays valid while the program runs. Row order matters twice: it is the order of the help, and
// match() returns the first row that fits, so a later row with the same combination would never be
// selected.
const QList<KeyboardShortcutService::Shortcut>& KeyboardShortcutService::shortcuts() {
    using A = Action;
    const auto ctrl = [](Qt::Key key) {
        return QKeyCombination(Qt::ControlModifier, key);
    };
    const auto ctrlShift = [](Qt::Key key) {
        return QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, key);
    };
    // The shown key text and the combination are separate arguments and nothing checks one against
    // the other; change both when a key moves.
    const auto s = [](const char* keys, const char* label, const char* group, Action action,
                      const char* route, QKeyCombination combination) {
        return Shortcut{QString::fromUtf8(keys),  QString::fromUtf8(label),
                        QString::fromUtf8(group), action,
                        QString::fromUtf8(route), combination};
    };
    // Rows with Action::None are there for the help text alone. They carry an empty combination,
    // which lets "Ctrl + N" appear a second time under Lists without competing with New Sales
    // Invoice.
    static const QList<Shortcut> table{
        s("Ctrl + D", "Dashboard", "Navigate", A::Go, "/dashboard", ctrl(Qt::Key_D)),
        s("Ctrl + 1", "Sales Invoices", "Navigate", A::Push, "/invoices", ctrl(Qt::Key_1)),
        s("Ctrl + 2", "Customers", "Navigate", A::Push, "/customers", ctrl(Qt::Key_2)),
        s("Ctrl + 3", "Products", "Navigate", A::Push, "/products", ctrl(Qt::Key_3)),
        s("Ctrl + 4", "Purchase Invoices", "Navigate", A::Push, "/purchase-invoices",
          ctrl(Qt::Key_4)),
        s("Ctrl + 5", "Payment In", "Navigate", A::Push, "/payment-in", ctrl(Qt::Key_5)),
        s("Ctrl + 6", "Payment Out", "Navigate", A::Push, "/payment-out", ctrl(Qt::Key_6)),
        s("Ctrl + ,", "Settings", "Navigate", A::Push, "/settings", ctrl(Qt::Key_Comma)),
        s("Ctrl + M", "Side menu (arrows move, Enter opens)", "Navigate", A::SideMenu, "",
          ctrl(Qt::Key_M)),
        // The books: every report, ledger and GST screen is a key or, from
        // the reports hub, arrows away.
        s("Ctrl + 7", "Reports (every report, by arrows)", "Books", A::Push, "/reports",
          ctrl(Qt::Key_7)),
        s("Ctrl + 8", "Ledger", "Books", A::Push, "/ledger", ctrl(Qt::Key_8)),
        s("Ctrl + 9", "GST Reports", "Books", A::Push, "/gst-reports", ctrl(Qt::Key_9)),
        s("Ctrl + 0", "Cash & Bank Book", "Books", A::Push, "/cash-book", ctrl(Qt::Key_0)),
        s("Ctrl + Shift + J", "Journal Entries", "Books", A::Push, "/journal-entries",
          ctrlShift(Qt::Key_J)),
        s("Ctrl + Shift + K", "Cheques", "Books", A::Push, "/cheques", ctrlShift(Qt::Key_K)),
        s("Ctrl + Shift + B", "Bank Accounts", "Books", A::Push, "/banks", ctrlShift(Qt::Key_B)),
        s("Ctrl + Shift + T", "GST Tools", "Books", A::Push, "/gst-tools", ctrlShift(Qt::Key_T)),
        s("Ctrl + Shift + U", "Users and roles", "Navigate", A::Push, "/settings/users",
          ctrlShift(Qt::Key_U)),
        s("Ctrl + N", "New Sales Invoice", "Create", A::Push, "/invoices/add", ctrl(Qt::Key_N)),
        s("Ctrl + B", "New Purchase Bill", "Create", A::Push, "/purchase-invoices/add",
          ctrl(Qt::Key_B)),
        s("Ctrl + Shift + Q", "New Quotation", "Create", A::Push, "/quotations/add",
          ctrlShift(Qt::Key_Q)),
        s("Ctrl + Shift + F", "New Proforma Invoice", "Create", A::Push, "/proforma-invoices/add",
          ctrlShift(Qt::Key_F)),
        s("Ctrl + Shift + O", "New Sales Order", "Create", A::Push, "/sales-orders/add",
          ctrlShift(Qt::Key_O)),
        s("Ctrl + Shift + N", "Quick Create menu", "Create", A::QuickCreate, "",
          ctrlShift(Qt::Key_N)),
        s("Ctrl + Shift + C", "New Customer", "Create", A::Push, "/customers/add",
          ctrlShift(Qt::Key_C)),
        s("Ctrl + Shift + P", "New Product", "Create", A::Push, "/products/add",
          ctrlShift(Qt::Key_P)),
        s("Ctrl + Shift + V", "New Vendor", "Create", A::Push, "/vendors/add",
          ctrlShift(Qt::Key_V)),
        s("Ctrl + Shift + E", "New Expense", "Create", A::Push, "/expenses/add",
          ctrlShift(Qt::Key_E)),
        s("Ctrl + S", "Save", "Forms", A::Save, "", ctrl(Qt::Key_S)),
        s("Ctrl + Shift + S", "Save & New", "Forms", A::SaveAndNew, "", ctrlShift(Qt::Key_S)),
        s("F1", "Keyboard Shortcuts Help", "App", A::Help, "", QKeyCombination(Qt::Key_F1)),
        s("Ctrl + Shift + Y", "Sync Now / Review Sync Issues", "App", A::Sync, "",
          ctrlShift(Qt::Key_Y)),
        s("Ctrl + F", "Search the list on screen (without a search: its rows)", "Lists", A::None,
          "", QKeyCombination()),
        s("Ctrl + N", "Add to the list on screen, empty or not (where it has no key of its own)",
          "Lists", A::None, "", QKeyCombination()),
        s("Ctrl + Tab", "Next tab (Ctrl + Shift + Tab: previous)", "Lists", A::None, "",
          QKeyCombination()),
        s("Home / End", "First / last entry of the side menu", "Lists", A::None, "",
          QKeyCombination()),
        s("Arrows, Page Up / Down", "Move through a list's rows (Home / End: first / last)",
          "Lists", A::None, "", QKeyCombination()),
        s("Escape", "Back / Close dialog", "App", A::None, "", QKeyCombination()),
    };
    return table;
}

// Returns a copy of the row, or nothing. Key_8 with Ctrl alone gives the "/ledger" row, while
// Key_8 with Ctrl and Shift finds no row. The result may have an empty route, as for the side
// menu, quick create and sync rows, so a caller has to go by the action.
std::optional<KeyboardShortcutService::Shortcut> KeyboardShortcutService::match(int key, bool ctrl,
                                                                                bool shift) {
    if (ctrl) {
        // The explicit conversion gives both branches of the conditional the same flags type.
        const Qt::KeyboardModifiers wanted = shift ? Qt::ControlModifier | Qt::ShiftModifier
                                                   : Qt::KeyboardModifiers(Qt::ControlModifier);
        for (const Shortcut& s : shortcuts()) {
            // Save keys are skipped, so Ctrl+S yields nothing here even though the table has a row
            // for it. Help is left to the F1 check below, which does not depend on modifiers.
            if (s.action == Action::Save || s.action == Action::SaveAndNew ||
                s.action == Action::Help || s.action == Action::None)
                continue;
            // The modifiers must be equal, not merely included: Ctrl+Shift+N selects Quick Create
            // and never the Ctrl+N row.
            if (s.combination.keyboardModifiers() == wanted && s.combination.key() == key)
                return s;
        }
    }
    // Also reached with Ctrl held, since no row in the loop above fits F1. The row is found by its
    // action, not its combination, so Ctrl+F1 and Shift+F1 give the help as well.
    if (key == Qt::Key_F1)
        for (const Shortcut& s : shortcuts())
            if (s.action == Action::Help)
                return s;
    // Plain letters, Escape and Ctrl combinations without a selectable row end here.
    return std::nullopt;
}
