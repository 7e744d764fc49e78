// The sales and purchase registers of AccountingRepository.

#include "core/export/export_service.h"
#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"
#include "core/utils/date_utils.h"

#include <QUrlQuery>

namespace {

// Both the paged view and the whole register start from this query, so they cover the same kind
// and period. It carries no paging keys; getRegisterPage() adds its own.
QUrlQuery registerQuery(RegisterKind kind, QDate from, QDate to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), RegisterDisplay::action(kind));
    q.addQueryItem(QStringLiteral("from"), isoDate(from));
    q.addQueryItem(QStringLiteral("to"), isoDate(to));
    return q;
}

}  // namespace

QCoro::Task<RegisterPage> AccountingRepository::getRegisterPage(RegisterKind kind, QDate from,
                                                                QDate to, int page) {
    QUrlQuery q = registerQuery(kind, from, to);
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    q.addQueryItem(QStringLiteral("limit"), QString::number(kRegisterPageRows));
    const QJsonObject reply = co_await api().get(QStringLiteral("/accounting.php"), q);
    co_return RegisterPage::fromReply(reply, kind, page);
}

// Returns rows only once every page has arrived; an exception from the fetch passes on to the
// caller. A `progress` object destroyed meanwhile leaves a null QPointer, not a dangling one.
QCoro::Task<QList<RegisterRow>> AccountingRepository::getWholeRegister(
    RegisterKind kind, QDate from, QDate to, QPointer<ExportProgress> progress) {
    const auto query = registerQuery(kind, from, to);
    const QList<QJsonObject> rows = co_await ExportService::fetchAllPages(
        QStringLiteral("/accounting.php"), query, QStringLiteral("invoices"), progress);
    QList<RegisterRow> out;
    out.reserve(rows.size());
    // The kind goes along with each object because one row type serves both sales and purchases.
    for (const QJsonObject& o : rows) out << RegisterRow::fromJson(o, kind);
    co_return out;
}
