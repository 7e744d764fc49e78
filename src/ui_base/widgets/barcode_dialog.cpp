/*
 * Builds a small modal form with one text field and hands the text to a callback at most once. The
 * Search button and Enter both end in the same closure, which closes the dialog before it calls
 * back; Cancel goes to reject() and never reaches that closure. The dialog deletes itself once
 * closed, so it has to be created with new and not used after the answer.
 */
#include "ui_base/widgets/barcode_dialog.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

BarcodeDialog::BarcodeDialog(std::function<void(QString)> onAnswer, QWidget* parent)
    : QDialog(parent ? parent->window() : nullptr) {
    setObjectName(QStringLiteral("barcodeDialog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Enter Barcode"));
    auto* v = new QVBoxLayout(this);
    QLabel* title = ui::plainLabel(QStringLiteral("Enter Barcode"), this);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
    v->addWidget(title);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(QStringLiteral("Type or paste barcode"));
    v->addWidget(m_field);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("barcodeSearch"));
    for (QPushButton* b : {cancel, m_searchButton}) {
        // A dialog's push buttons are auto-default unless told otherwise, and Enter in the field
        // would then click one of them besides emitting returnPressed.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    v->addLayout(buttons);
    // The closure is copied into both connections, so the flag is shared through a pointer; a
    // plain bool would give each copy its own, and a second signal could answer again.
    auto answer = std::make_shared<bool>(false);
    const auto give = [this, onAnswer, answer](const QString& text) {
        if (*answer)
            return;
        *answer = true;
        // Closing only schedules the deletion, so this closure and its captured callback are still
        // alive for the call below.
        accept();
        if (onAnswer)
            onAnswer(text);
    };
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_searchButton, &QPushButton::clicked, this,
            [this, give] { give(m_field->text().trimmed()); });
    connect(m_field, &QLineEdit::returnPressed, this, [this, give] { give(m_field->text()); });
    DialogKeys::install(this, m_searchButton, DialogKeys::Escape::Cancels);
}
