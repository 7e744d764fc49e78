#pragma once

#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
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

// A one-line field named `objectName`, at most `maxLength` characters when
// that is above 0.
QLineEdit* lineField(QWidget* parent, const QString& objectName, int maxLength = 0);

// A postal address as the party and business forms ask for it, added to
// `column`: "Address" (two lines, `padding` px beside the text's height),
// "City" and "Pincode" (six digits) side by side, and "State", a drop-down
// reading "Select state" until one is chosen; the caller fills the states.
struct AddressFields {
    QPlainTextEdit* address = nullptr;
    QLineEdit* city = nullptr;
    QLineEdit* pincode = nullptr;
    QComboBox* state = nullptr;
};
AddressFields addressFields(QVBoxLayout* column, QWidget* parent, int padding);

}  // namespace FormLabels
