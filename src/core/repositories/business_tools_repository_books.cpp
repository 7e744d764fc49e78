// The books lock of /business_tools.php.

#include "core/models/json_fields.h"
#include "core/repositories/business_tools_repository.h"

namespace {

// Reads and sets the date up to which the books are locked, as text in both directions. Both calls
// put the action straight into the path.
const QString kTools = QStringLiteral("/business_tools.php");

}  // namespace

QCoro::Task<QString> BusinessToolsRepository::booksLock() {
    const QJsonObject reply = co_await api().get(kTools + QStringLiteral("?action=books_lock"));
    co_return jsonfields::textForm(reply, QLatin1String("locked_until"));
}

QCoro::Task<QString> BusinessToolsRepository::setBooksLock(QString lockedUntil) {
    const QJsonObject body{{QStringLiteral("locked_until"), lockedUntil}};
    const QJsonObject reply =
        co_await api().post(kTools + QStringLiteral("?action=set_books_lock"), body);
    // If "2025-03-31" was sent and the reply has no locked_until, "2025-03-31" is returned. The
    // by-value parameter lives in the coroutine's frame, so it is still valid after the await.
    co_return jsonfields::optionalTextForm(reply, QLatin1String("locked_until"))
        .value_or(lockedUntil);
}
