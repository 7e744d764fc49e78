#pragma once

#include <QString>

class QWidget;

// Points the user at the field a save refused: the keyboard moves to it, the
// page around it scrolls it into view, and a red frame with a "!" mark is
// drawn round it (the reason as its tooltip) until the user next types in or
// clicks it. The message bar still says why.
namespace FieldMark {

void point(QWidget* field, const QString& text);
// The mark drawn on `field`, or null when none is.
QWidget* of(const QWidget* field);

}  // namespace FieldMark
