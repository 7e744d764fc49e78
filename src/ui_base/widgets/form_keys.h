#pragma once

#include <QList>
#include <functional>

class QObject;
class QWidget;

// The keyboard rule of every form, written here once:
//
//   - Short forms and dialogs (sign-in, set-up steps, the create and payment
//     dialogs) submit on Enter from their last field:
//         FormKeys::chain({m_name, m_phone, m_state}, [this] { save(); });
//   - Document forms (invoices, quotations, orders, bills: DocumentEntryScreen)
//     move with Enter and never save on it; they save with Ctrl+S, and with
//     Ctrl+Shift+S save and start the next one where they have Save & New
//     (SaveShortcuts):
//         FormKeys::chain(fields, {});
//   - Escape cancels a dialog or goes back from a page, everywhere.
//
// In a chain, Enter (or the keypad's Enter) in a field moves to the next
// field of the chain that can take input; in the last one it runs `submit`,
// when there is one. Multi-line text fields keep Enter for a new line (Tab
// leaves them), an open drop-down list keeps it for picking its entry, and
// Enter with Ctrl, Alt or Shift is left alone. Buttons take Enter themselves
// (install()).
namespace FormKeys {

//
// Returns the chain, owned by the first field; a form whose fields are
// rebuilt deletes it and chains the new fields (null when no field given).
QObject* chain(const QList<QWidget*>& fields, std::function<void()> submit);

// Once per application: Enter on a focused button clicks it, as Space does.
// Clickable cards, rows and tiles take Enter and Space themselves.
void install();

}  // namespace FormKeys
