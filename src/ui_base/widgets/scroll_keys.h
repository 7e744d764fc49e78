#pragma once

#include <QList>
#include <functional>

class QAbstractScrollArea;
class QKeyEvent;
class QScrollBar;

// A body that is read rather than filled in (a report, the shortcuts help)
// scrolled by the keyboard: Up and Down by a line, Page Up and Page Down by
// a page, Home and End to its ends, whatever its height.
namespace ScrollKeys {

// Moves the bars as `event` asks (no modifier but the keypad's), the first
// bar that can still move that way first: a table with rows of its own
// scrolls before the page around it. True when the key is one of these,
// moved or not (a body at its end keeps the key all the same).
bool apply(const QKeyEvent* event, const QList<QScrollBar*>& bars);

// Makes `area` a Tab stop whose keys scroll it; `bars` gives what they move
// (by default the area's own vertical bar).
void install(QAbstractScrollArea* area, std::function<QList<QScrollBar*>()> bars = {});

}  // namespace ScrollKeys
