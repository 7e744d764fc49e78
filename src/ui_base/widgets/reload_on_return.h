#pragma once

#include "core/services/data_changes.h"

#include <functional>

class QObject;
class QWidget;

// A screen that shows what the server holds loads again after a write made
// elsewhere changed what it shows (a receipt recorded on another page, a bill
// paid from a dialog over the screen, an invoice restored from the bin): at
// once while it is in view, else when it comes back into view. The invoice a
// person returns to shows PAID, not the UNPAID it showed before. `shows` is
// what the screen shows (DataChanges' table says which writes touch it);
// writes of other things leave it alone. A write the screen made itself and
// reloads after anyway costs no second load while that one runs.
namespace ReloadOnReturn {

// The watch is a child of the screen; deleting it ends the watching.
QObject* install(QWidget* screen, std::function<void()> reload, HeldSet shows = kAllHeld);

}  // namespace ReloadOnReturn
