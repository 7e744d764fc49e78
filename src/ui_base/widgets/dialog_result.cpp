/*
 * Lets a coroutine await a dialog's result code. The finished and destroyed signals both feed one
 * DialogOutcome, which the coroutine frames keep alive and which passes on only the first call.
 */
#include "ui_base/widgets/dialog_result.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <memory>

// Carries the result out of a dialog that may also just vanish.
class DialogOutcome : public QObject {
    Q_OBJECT
public:
    void give(int result) {
        if (m_given)
            return;
        // Marked first, so that a call made while the signal is being handled is dropped.
        m_given = true;
        emit given(result);
    }

signals:
    void given(int result);

private:
    bool m_given = false;
};

namespace {

QCoro::Task<int> awaitOutcome(std::shared_ptr<DialogOutcome> outcome) {
    auto waiting = qCoro(outcome.get(), &DialogOutcome::given);
    co_return co_await std::move(waiting);
}

}  // namespace

QCoro::Task<int> awaitDialog(QDialog* dialog) {
    auto outcome = std::make_shared<DialogOutcome>();
    QObject::connect(dialog, &QDialog::finished, outcome.get(),
                     [o = outcome.get()](int result) { o->give(result); });
    // Without this a caller would wait for ever on a dialog deleted while open.
    QObject::connect(dialog, &QObject::destroyed, outcome.get(),
                     [o = outcome.get()] { o->give(QDialog::Rejected); });
    dialog->setModal(true);
    dialog->open();
    co_return co_await awaitOutcome(outcome);
}

#include "dialog_result.moc"
