#pragma once

#include <functional>

class QWidget;

// A screen that shows what the server holds loads again when it comes back
// into view after a write made elsewhere changed the server's data (a
// receipt recorded on another page, a bill paid from a dialog over another
// screen): the invoice a person returns to shows PAID, not the UNPAID it
// showed before. The screen's first showing counts as its load; each later
// showing with writes since the last one runs `reload` once.
namespace ReloadOnReturn {

void install(QWidget* screen, std::function<void()> reload);

}  // namespace ReloadOnReturn
