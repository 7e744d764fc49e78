/*
 * Keeps a form dialog open and locked while its request runs: begin() and end() bracket the
 * request and flip m_busy, which reject() checks.
 */
#include "ui_base/widgets/sending_dialog.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLabel>

SendingDialog::SendingDialog(QWidget* parent) : QDialog(parent) {
    m_error = ui::plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("dialogError"));
    m_error->setWordWrap(true);
    AppTheme::setTextTone(m_error, AppTheme::Tone::Danger);
    m_error->hide();
}

void SendingDialog::reject() {
    // Escape and the window's close button also arrive here, so both are held back.
    if (m_busy)
        return;  // the request is on its way: its answer decides
    QDialog::reject();
}

void SendingDialog::showError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void SendingDialog::begin() {
    m_busy = true;
    setBusy(true);
    showError({});
}

bool SendingDialog::end(const QString& failure) {
    // Cleared first, so an override of setBusy() already sees isBusy() as false.
    m_busy = false;
    setBusy(false);
    if (failure.isEmpty())
        return true;
    showError(failure);
    return false;
}
