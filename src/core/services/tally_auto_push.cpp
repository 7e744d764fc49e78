/*
 * Starts pushes to Tally after a save without making the caller wait for them. Each record call
 * packs copies of its arguments into a Push and awaits start(), which loads the settings and, with
 * auto-push on, leaves the work to runDetached. Errors end in the failure callback or the log.
 */
#include "core/services/tally_auto_push.h"

#include "core/platform/clock.h"
#include "core/utils/error_utils.h"

#include <QDebug>
#include <exception>

namespace {

// Runs to its end on its own; nobody awaits it, so nothing may escape.
QCoro::Task<> runDetached(TallyAutoPush::Push push, TallyAutoPush::OnFailure onFailure) {
    try {
        co_await push(TallyService::instance());
    } catch (...) {
        const QString text = friendlyError(std::current_exception());
        if (onFailure) {
            onFailure(text);
        } else {
            qWarning() << "Tally push failed:" << text;
        }
    }
}

QString today() {
    return Clock::today().toString(Qt::ISODate);
}

}  // namespace

QCoro::Task<bool> TallyAutoPush::start(Push push, OnFailure onFailure) {
    try {
        TallyService& tally = TallyService::instance();
        co_await tally.loadSettings();
        if (!tally.autoPush())
            co_return false;
    } catch (...) {
        // Settings that cannot be loaded count as auto-push being off: logged, and nothing is
        // pushed.
        qWarning() << "Tally settings could not be read:"
                   << friendlyError(std::current_exception());
        co_return false;
    }
    // Not awaited on purpose: a QCoro task begins when called and goes on after its Task object is
    // dropped. Both arguments are moved into its own frame, so they outlive this call.
    runDetached(std::move(push), std::move(onFailure));
    co_return true;
}

QCoro::Task<> TallyAutoPush::ledger(QJsonObject party, bool isCustomer) {
    // Captured by value, since the push may still be running after the caller's arguments are
    // gone.
    const Push push = [party, isCustomer](TallyService& tally) {
        return tally.exportLedger(party, isCustomer);
    };
    co_await start(push);
}

QCoro::Task<> TallyAutoPush::stockItem(QJsonObject product) {
    const Push push = [product](TallyService& tally) {
        return tally.exportStockItem(product);
    };
    co_await start(push);
}

QCoro::Task<bool> TallyAutoPush::invoice(QJsonObject invoice, bool isSales, QJsonObject party,
                                         OnFailure onFailure) {
    const Push push = [invoice, isSales, party](TallyService& tally) {
        return tally.pushInvoiceToTally(invoice, isSales, party);
    };
    co_return co_await start(push, std::move(onFailure));
}

QCoro::Task<> TallyAutoPush::returnNote(bool isCredit, QString reason, QString party, Money amount,
                                        QString noteDate) {
    // The date is settled before start() first suspends, so a push that runs past midnight keeps
    // the day of the save.
    const QString date = noteDate.isEmpty() ? today() : noteDate;
    const Push push = [date, isCredit, reason, party, amount](TallyService& tally) {
        return tally.exportReturnNote(date, isCredit, reason, party, amount);
    };
    co_await start(push);
}

QCoro::Task<> TallyAutoPush::payment(bool isReceipt, QString mode, QString party, Money amount) {
    const QString date = today();
    const QString narration =
        (isReceipt ? QStringLiteral("Payment received (") : QStringLiteral("Payment made (")) +
        mode + QLatin1Char(')');
    const QString ledger = tallyCashOrBankLedger(mode);
    const Push push = [ledger, date, isReceipt, narration, party, amount](TallyService& tally) {
        return tally.exportPaymentVoucher(ledger, date, isReceipt, narration, party, amount);
    };
    co_await start(push);
}
