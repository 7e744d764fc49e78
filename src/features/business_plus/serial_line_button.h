#pragma once

#include "core/models/invoice_entry.h"

#include <QStringList>
#include <functional>

class QPushButton;
class QWidget;

// The serial-number control of an invoice line: "S/N (<count>)" on a line
// whose product tracks serial numbers, opening pickSerials for the line's
// quantity in the primary unit (rounded) and its current serials. A list
// that comes back replaces the line's serials through `apply`. Null for
// any other line. `current` reads the line at click time (none: gone).
QPushButton* serialLineButton(QWidget* context, const InvoiceEntryLine& line,
                              std::function<const InvoiceEntryLine*()> current,
                              std::function<void(QStringList)> apply);

// The button's text for a line holding `count` serials.
QString serialButtonText(qsizetype count);
