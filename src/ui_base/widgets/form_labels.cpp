/*
 * Makes the labels and input fields that entry forms are built from. The small builders return one
 * widget each, labelled() stacks a label, a control and an optional help line, and addressFields()
 * combines them into a whole address block. The layout from labelled() has no parent yet, so the
 * caller must add it to another layout, which then owns it.
 */
#include "ui_base/widgets/form_labels.h"

#include "ui_base/theme/app_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace FormLabels {

QLabel* fieldLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(label, AppTheme::TextStyle::LabelLarge);
    return label;
}

QLabel* helpLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, 12);
    // Hidden widgets take no room in a layout, so the column closes up until the caller shows the
    // line.
    label->hide();
    return label;
}

QVBoxLayout* labelled(const QString& label, QWidget* control, QWidget* parent, QLabel* help) {
    auto* box = new QVBoxLayout;
    box->setSpacing(6);
    box->addWidget(fieldLabel(label, parent));
    box->addWidget(control);
    if (help)
        box->addWidget(help);
    return box;
}

QLineEdit* lineField(QWidget* parent, const QString& objectName, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    // At 0 the limit stays at QLineEdit's own default.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

AddressFields addressFields(QVBoxLayout* column, QWidget* parent, int padding) {
    AddressFields f;
    f.address = new QPlainTextEdit(parent);
    f.address->setObjectName(QStringLiteral("addressField"));
    // Without this, Tab would type a tab character and keep the focus in the box.
    f.address->setTabChangesFocus(true);
    // With a line spacing of 16 and a padding of 20 the box is 16 * 2 + 20 = 52 px high.
    f.address->setFixedHeight(f.address->fontMetrics().lineSpacing() * 2 + padding);
    column->addLayout(labelled(QStringLiteral("Address"), f.address, parent));

    auto* placeRow = new QHBoxLayout;
    placeRow->setSpacing(12);
    f.city = lineField(parent, QStringLiteral("cityField"));
    f.pincode = lineField(parent, QStringLiteral("pincodeField"), 6);
    f.pincode->setInputMethodHints(Qt::ImhDigitsOnly);
    placeRow->addLayout(labelled(QStringLiteral("City"), f.city, parent), 1);
    placeRow->addLayout(labelled(QStringLiteral("Pincode"), f.pincode, parent), 1);
    column->addLayout(placeRow);

    f.state = new QComboBox(parent);
    f.state->setObjectName(QStringLiteral("stateField"));
    // Shown while no entry is current, that is while the index is -1.
    f.state->setPlaceholderText(QStringLiteral("Select state"));
    f.state->setMaxVisibleItems(14);
    column->addLayout(labelled(QStringLiteral("State"), f.state, parent));
    return f;
}

}  // namespace FormLabels
