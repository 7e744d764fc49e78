/*
 * Builds the labels, button rows and columns of the settings dialogs, with their object names and
 * theme styles set in one place. Label texts are forced to plain text, so markup in a message is
 * shown as typed. The functions keep no state: what they build is handed back for the caller to
 * place.
 */
#include "features/settings/settings_ui.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace settings_ui {

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("dialogTitle"));
    label->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(label, AppTheme::TextStyle::DialogTitle);
    return label;
}

QVBoxLayout* dialogColumn(QDialog* dialog, const QString& title, int width) {
    dialog->setMinimumWidth(width);
    return ui::dialogColumn(dialog, title, 10);
}

QLabel* mutedLine(const QString& text, QWidget* parent, double pixelSize) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, pixelSize);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    return label;
}

QLabel* errorLine(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    AppTheme::setFontSize(label, 12);
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    label->hide();
    return label;
}

void setError(QLabel* line, const QString& text) {
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

QHBoxLayout* actionRow() {
    // Made without a parent: the caller has to add it to a layout, which then owns it.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch();
    return row;
}

QPushButton* button(QHBoxLayout* row, QDialog* dialog, const QString& text, const char* objectName,
                    bool isDefault) {
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(QLatin1String(objectName));
    // Buttons in a QDialog are auto-default otherwise, and Enter would press whichever has the
    // focus; this way it presses only the one made default.
    button->setAutoDefault(false);
    button->setDefault(isDefault);
    row->addWidget(button);
    return button;
}

}  // namespace settings_ui
