/*
 * Turns a dialog's finished and destroyed signals into one awaited result; the first signal
 * decides and later ones are dropped.
 */
#include "features/parties/dialog_outcome.h"

#include <qcoro/qcorosignal.h>
#include <QDialog>
#include <memory>

namespace {

// Holding the shared pointer by value keeps the signal's sender alive during the wait.
QCoro::Task<int> awaitGiven(std::shared_ptr<DialogOutcome> outcome) {
    auto waiting = qCoro(outcome.get(), &DialogOutcome::given);
    co_return co_await std::move(waiting);
}

}  // namespace

QCoro::Task<int> dialogOutcome(QDialog* dialog) {
    auto outcome = std::make_shared<DialogOutcome>();
    QObject::connect(dialog, &QDialog::finished, outcome.get(),
                     [o = outcome.get()](int result) { o->give(result); });
    QObject::connect(dialog, &QObject::destroyed, outcome.get(),
                     [o = outcome.get()] { o->give(QDialog::Rejected); });
    co_return co_await awaitGiven(outcome);
}
