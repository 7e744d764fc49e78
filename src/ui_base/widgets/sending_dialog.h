#pragma once

#include "core/utils/error_utils.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QLabel;

// A form dialog that sends what was typed and closes only once it was taken.
// While its request runs the dialog is busy: it locks its fields (setBusy), a
// second press sends nothing and it cannot be closed, as the answer decides
// what happens next. A refusal or a failure shows in red over its buttons
// (errorLabel, "dialogError") and everything typed stays.
class SendingDialog : public QDialog {
    Q_OBJECT
public:
    bool isBusy() const { return m_busy; }
    QLabel* errorLabel() const { return m_error; }
    void reject() override;

protected:
    explicit SendingDialog(QWidget* parent);

    // How the dialog looks and what it allows while busy.
    virtual void setBusy(bool busy) = 0;
    // Shows `text` in the red line; an empty text hides it.
    virtual void showError(const QString& text);

    // Runs `request` with the dialog busy. Answers its reply once taken; none
    // after a refusal (`refusal` of the reply is not empty), a thrown failure
    // (shown as friendlyError of it), while another send runs or when the
    // dialog is gone by the answer. The caller keeps the reply and accepts.
    template <typename Reply>
    QCoro::Task<std::optional<Reply>> send(std::function<QCoro::Task<Reply>()> request,
                                           std::function<QString(const Reply&)> refusal = {});

private:
    void begin();
    bool end(const QString& failure);

    bool m_busy = false;
    QLabel* m_error = nullptr;
};

template <typename Reply>
QCoro::Task<std::optional<Reply>> SendingDialog::send(
    std::function<QCoro::Task<Reply>()> request, std::function<QString(const Reply&)> refusal) {
    if (m_busy)
        co_return std::nullopt;
    QPointer<SendingDialog> self(this);
    begin();
    std::optional<Reply> reply;
    QString failure;
    try {
        reply = co_await request();
        if (refusal)
            failure = refusal(*reply);
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self || !end(failure))
        co_return std::nullopt;
    co_return reply;
}
