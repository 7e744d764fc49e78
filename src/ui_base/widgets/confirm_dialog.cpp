/*
 * Asks a question or shows a notice in a modal dialog and lets a coroutine wait for the outcome.
 * askToConfirm turns the two ways a dialog can end, finished or destroyed, into one bool through a
 * ConfirmAnswer, which passes on the first result and drops later ones. showNotice needs no
 * answer, so it waits through awaitDialog and deletes the dialog itself, while the question's
 * dialog deletes itself on closing.
 */
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/dialog_result.h"

#include "ui_base/theme/app_theme.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

// Carries the answer out of a dialog that may also just vanish.
class ConfirmAnswer : public QObject {
    Q_OBJECT
public:
    void give(bool yes) {
        if (m_given)
            return;
        // Set before the signal, because a slot may run the waiting code at once and a second call
        // must already find the answer taken.
        m_given = true;
        emit answered(yes);
    }

signals:
    void answered(bool yes);

private:
    bool m_given = false;
};

namespace {

// Takes the shared pointer by value, so the coroutine's own frame keeps the sender alive until its
// signal has come.
QCoro::Task<bool> awaitAnswer(std::shared_ptr<ConfirmAnswer> answer) {
    auto waiting = qCoro(answer.get(), &ConfirmAnswer::answered);
    co_return co_await std::move(waiting);
}

}  // namespace

QCoro::Task<bool> askToConfirm(QWidget* parent, QString title, QString text, QString cancelLabel,
                               QString confirmLabel, bool destructive) {
    // Parented to the top-level window, so the dialog goes when that window does; the wait then
    // ends through destroyed.
    auto* dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("confirmTitle"));
    // Plain text keeps markup in a caller's text, such as a name holding "<b>", from being
    // rendered.
    heading->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("confirmText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    AppTheme::setTextStyle(body, AppTheme::TextStyle::DialogContent);
    column->addWidget(body);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(buttonText(cancelLabel), dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    auto* confirm = new QPushButton(buttonText(confirmLabel), dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    if (destructive)
        confirm->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; }")
                                   .arg(AppTheme::tone(AppTheme::Tone::Danger).name()));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);

    auto answer = std::make_shared<ConfirmAnswer>();
    // The answer is the connection's context, so the raw pointer is not used once the answer is
    // gone. A result code other than Accepted counts as no.
    QObject::connect(dialog, &QDialog::finished, answer.get(),
                     [a = answer.get()](int result) { a->give(result == QDialog::Accepted); });
    // Covers a dialog deleted without finishing, for example along with its parent; after a normal
    // close the answer is already given and this changes nothing.
    QObject::connect(dialog, &QObject::destroyed, answer.get(),
                     [a = answer.get()] { a->give(false); });
    dialog->setModal(true);
    dialog->open();
    co_return co_await awaitAnswer(answer);
}

#include "confirm_dialog.moc"

QCoro::Task<> showNotice(QWidget* parent, QString title, QString text, QString button,
                         QString objectName) {
    // Guarded, since the parent's window may delete the dialog during the wait; the pointer is
    // then null and the delete at the end does nothing.
    QPointer<QDialog> dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(360);
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("noticeTitle"));
    heading->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("noticeText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    AppTheme::setTextStyle(body, AppTheme::TextStyle::DialogContent);
    column->addWidget(body);
    auto* close = new QPushButton(buttonText(button), dialog);
    close->setObjectName(QStringLiteral("noticeButton"));
    close->setDefault(true);
    column->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, dialog.data(), &QDialog::accept);
    close->setFocus();
    co_await awaitDialog(dialog.data());
    delete dialog.data();
}
