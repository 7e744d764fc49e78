// The party ledger, the statement of account and the outstanding report of
// AccountingRepository.

#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"

#include <QUrlQuery>

namespace {

const QString kPath = QStringLiteral("/accounting.php");

// Ten thousand pages: far past any party's history, so a server that never
// stops answering full pages cannot keep the loop going.
constexpr int kMaxLedgerPages = 10'000;

}  // namespace

QCoro::Task<LedgerPage> AccountingRepository::ledger(qint64 partyId, QString partyType, int page,
                                                     int limit, QDate from, QDate to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("ledger"));
    q.addQueryItem(QStringLiteral("party_id"), QString::number(partyId));
    // The type is normalised here and in outstanding(), so callers may pass it as they hold it.
    q.addQueryItem(QStringLiteral("type"), party_ledger::normalType(partyType));
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    // An invalid QDate, which includes a default-built one, sends no key at all instead of an
    // empty value; each end of the period is decided on its own.
    if (from.isValid())
        q.addQueryItem(QStringLiteral("from"), from.toString(Qt::ISODate));
    if (to.isValid())
        q.addQueryItem(QStringLiteral("to"), to.toString(Qt::ISODate));
    const QJsonObject reply = co_await api().get(kPath, q);
    co_return LedgerPage::fromReply(reply, page);
}

QCoro::Task<LedgerPage> AccountingRepository::wholeLedger(qint64 partyId, QString partyType,
                                                          QDate from, QDate to, int pageSize) {
    // The reader captures its values by copy and is moved into readWholeLedger(), whose coroutine
    // keeps it for the whole walk. It also holds a bare `this`, so the repository must outlive the
    // task.
    std::function<QCoro::Task<LedgerPage>(int)> read = [this, partyId, partyType, from, to,
                                                        pageSize](int page) {
        return ledger(partyId, partyType, page, pageSize, from, to);
    };
    QCoro::Task<LedgerPage> whole = readWholeLedger(std::move(read));
    co_return co_await std::move(whole);
}

QCoro::Task<LedgerPage> AccountingRepository::readWholeLedger(
    std::function<QCoro::Task<LedgerPage>(int page)> readPage) {
    LedgerPage all;
    // Pages are read strictly one after another, since each reply decides whether another is
    // needed. Reaching the limit returns what was gathered, without an error.
    for (int page = 1; page <= kMaxLedgerPages; ++page) {
        LedgerPage next = co_await readPage(page);
        if (page == 1) {
            all.summary = next.summary;
            all.hasTotal = next.hasTotal;
        }
        all.entries.append(next.entries);
        // A reply without a total is the whole period.
        all.total = next.hasTotal ? next.total : int(all.entries.size());
        // With a total of 450 and 200 a page, the entries grow to 200, 400 and 450, and the third
        // page ends the walk. Without a total, all.total equals the entries just read, so the
        // first page ends it. The total is taken anew from each reply, and an empty page stops the
        // loop even when the total was not reached.
        if (next.entries.isEmpty() || all.entries.size() >= all.total)
            break;
    }
    // The merged entries stand as a single first page, whatever number of requests they took.
    all.page = 1;
    co_return all;
}

QCoro::Task<OutstandingPage> AccountingRepository::outstanding(QString partyType, int page,
                                                               QString query) {
    PageRequest request;
    request.path = kPath;
    request.action = QStringLiteral("outstanding");
    request.page = page;
    request.limit = kOutstandingPerPage;
    request.keys = {{QStringLiteral("type"), party_ledger::normalType(partyType)}};
    request.keysFirst = true;
    request.query = query;
    const QUrlQuery params = request.params();
    const QJsonObject reply = co_await api().get(kPath, params);
    co_return OutstandingPage::fromReply(reply);
}
