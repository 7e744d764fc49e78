#include "ui_base/widgets/form_labels.h"

#include "ui_base/theme/app_theme.h"

#include <QLabel>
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

}  // namespace FormLabels
