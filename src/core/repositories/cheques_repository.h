#pragma once

#include "core/models/cheque.h"
#include "core/models/payment_entry.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>

// The client's access to "/cheques.php": a register's pages, a new cheque,
// marking one cleared or bounced, and deleting one. Nothing is cached: the
// register reads fresh rows each time. A write made without a connection is
// kept in the offline queue and counts as done; a reply with `success` false
// raises the server's message, so it is never taken as done.
class ChequesRepository : public RepositoryBase {
public:
    static ChequesRepository& instance();

    static constexpr int kPerPage = 50;

    // GET /cheques.php?action=list&type=<type>&page=<n>&limit=50, then
    // status (only when set) and query (trimmed, only when not blank).
    QCoro::Task<ChequePage> page(ChequeRegister kind, int page, QString status, QString query);
    // POST add with the form's body (the form is not checked here).
    QCoro::Task<> add(ChequeForm form);
    // POST update_status&id=<id> with status "cleared" and the clearance
    // date, or "bounced" (no date).
    QCoro::Task<> markCleared(qint64 id, QDate clearance);
    QCoro::Task<> markBounced(qint64 id);
    // POST delete with the id.
    QCoro::Task<> remove(qint64 id);
    // Parties of the register's kind whose name holds `text`: GET
    // /parties.php?action=list&type=<customer|vendor>&query=<text>&limit=10&page=1.
    QCoro::Task<QList<PaymentParty>> searchParties(ChequeRegister kind, QString text);

private:
    explicit ChequesRepository(ApiService& api) : RepositoryBase(api) {}
    QCoro::Task<> updateStatus(qint64 id, QJsonObject body);
};
