#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// The labels of an entry form.
namespace FormLabels {

// A field's label above it (plain text, label style).
QLabel* fieldLabel(const QString& text, QWidget* parent);
// A hidden line of help or error text under a field, 12 px, wrapping.
QLabel* helpLabel(QWidget* parent, const QString& objectName);
// A label, its control and, when given, the help line under it, in one column.
QVBoxLayout* labelled(const QString& label, QWidget* control, QWidget* parent,
                      QLabel* help = nullptr);

}  // namespace FormLabels
