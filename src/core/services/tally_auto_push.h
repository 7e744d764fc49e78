#pragma once

#include "core/services/tally_service.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <functional>

// The one call a save path makes after a successful save to hand the record
// to Tally. Each call reads the Tally settings (the caller awaits that much,
// which never touches the network) and, when auto-push is on, starts the push
// in the background and returns at once: a save is never held up or failed
// because Tally is slow, down or refuses. None of these calls raises.
namespace TallyAutoPush {

using Push = std::function<QCoro::Task<>(TallyService&)>;
// Receives the friendlyError text of a failed push.
using OnFailure = std::function<void(const QString&)>;

// Starts `push` when auto-push is on and answers whether it did. Its failure
// goes to `onFailure` when given (on the UI thread, whatever screen is open
// by then), else to the log.
QCoro::Task<bool> start(Push push, OnFailure onFailure = {});

// A new customer (isCustomer) or vendor: the map that was saved.
QCoro::Task<> ledger(QJsonObject party, bool isCustomer);
// A new product: the map that was saved, "category" holding the category's
// name (empty when none).
QCoro::Task<> stockItem(QJsonObject product);
// A new sales invoice (isSales) or purchase bill, only when the server
// answered with the saved record (a write kept offline has none): see
// TallyService::pushInvoiceToTally for the maps. A failure is reported to
// `onFailure`; the screen shows "Invoice saved, but Tally push failed: "
// followed by the text.
QCoro::Task<bool> invoice(QJsonObject invoice, bool isSales, QJsonObject party,
                          OnFailure onFailure);
// A credit note raised on a sales invoice (isCredit) or a new debit note,
// with the reason the user gave, dated `date` (yyyy-MM-dd; empty: today).
// Failures are only logged.
QCoro::Task<> returnNote(bool isCredit, QString reason, QString party, Money amount,
                         QString date = {});
// A receipt on a sales invoice (isReceipt) or a payment on a purchase bill in
// the payment mode `mode`, dated today: through "Cash" for the mode "Cash",
// else "Bank", with the narration "Payment received (<mode>)" or "Payment
// made (<mode>)". Failures are only logged.
QCoro::Task<> payment(bool isReceipt, QString mode, QString party, Money amount);

}  // namespace TallyAutoPush
