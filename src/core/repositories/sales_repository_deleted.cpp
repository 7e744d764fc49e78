// Deleted sales invoices and their restore.

#include "core/repositories/sales_repository.h"

namespace {

// Internal linkage gives this source its own constant, so the one of the same name in
// sales_repository.cpp does not clash with it.
const QString kSales = QStringLiteral("/sales.php");

}  // namespace

QCoro::Task<PaginatedResult<DeletedInvoice>> SalesRepository::deletedInvoices(int page) {
    PageRequest request;
    request.path = kSales;
    request.action = QStringLiteral("deleted_invoices");
    request.page = page;
    // The same constant is passed to readPage below, which keeps the size asked for and the size
    // used for reading in step; with 50 a page, page 2 covers rows 51 to 100.
    request.limit = kDeletedPerPage;
    const auto params = request.params();
    const QJsonObject reply = co_await api().get(request.path, params);
    const RawPage raw = readPage(reply, page, kDeletedPerPage);
    PaginatedResult<DeletedInvoice> result;
    for (const QJsonObject& row : raw.rows) result.data.append(DeletedInvoice::fromJson(row));
    result.total = raw.total;
    result.page = raw.page;
    result.limit = raw.limit;
    co_return result;
}

QCoro::Task<RestoreOutcome> SalesRepository::restoreInvoice(QString id) {
    // The id is sent as the text given, unlike deleteInvoice, which takes an int.
    const QJsonObject body{{QStringLiteral("id"), id}};
    const QJsonObject reply =
        co_await api().post(kSales + QStringLiteral("?action=restore_invoice"), body);
    co_return RestoreOutcome::fromReply(reply);
}
