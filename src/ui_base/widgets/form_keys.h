#pragma once

#include <QList>
#include <functional>

class QObject;
class QWidget;

// Enter in a form, as keyboard-driven accounting software has it: Enter (or
// the keypad's Enter) in a field moves to the next field of the chain that
// can take input; in the last one it runs `submit`.
//
//     FormKeys::chain({m_name, m_phone, m_state}, [this] { save(); });
//
// Multi-line text fields keep Enter for a new line (Tab leaves them), an
// open drop-down list keeps it for picking its entry, and Enter with Ctrl,
// Alt or Shift is left alone. Buttons take Enter themselves (install()).
namespace FormKeys {

//
// Returns the chain, owned by the first field; a form whose fields are
// rebuilt deletes it and chains the new fields (null when no field given).
QObject* chain(const QList<QWidget*>& fields, std::function<void()> submit);

// Once per application: Enter on a focused button clicks it, as Space does.
// Clickable cards, rows and tiles take Enter and Space themselves.
void install();

}  // namespace FormKeys
