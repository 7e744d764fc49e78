/*
 * Reads and writes the invoice settings, and moves whole backups and settings files between this
 * computer and "/settings.php". A backup goes back either in one post with restore, or in pieces:
 * restoreUpload sends them, restoreStart names the upload and its size, and restoreStatus is asked
 * until the state is Done. Both ways end in dropSnapshotsAfterRestore, because the lists kept here
 * no longer match the server. The upload id ties the calls of the second way together; it is held
 * by the caller, not here.
 */
#include "core/repositories/settings_repository.h"

#include "core/config/preference_keys.h"
#include "core/services/data_changes.h"

namespace {

const QString kSettings = QStringLiteral("/settings.php");

}  // namespace

QCoro::Task<InvoiceSettings> SettingsRepository::invoiceSettings() {
    const QString path = actionPath(kSettings, QStringLiteral("get_invoice_settings"));
    const QJsonObject reply = co_await api().get(path);
    co_return InvoiceSettings::fromReply(reply);
}

QCoro::Task<SettingsWriteResult> SettingsRepository::saveInvoiceSettings(InvoiceSettings settings,
                                                                         QString logoBase64) {
    const QString path = actionPath(kSettings, QStringLiteral("save_invoice_settings"));
    const QJsonObject body = settings.saveBody(logoBase64);
    const QJsonObject reply = co_await api().post(path, body);
    co_return SettingsWriteResult::fromJson(reply);
}

QCoro::Task<SettingsFileReply> SettingsRepository::backup() {
    const QString path = actionPath(kSettings, QStringLiteral("backup"));
    const QJsonObject reply = co_await api().get(path);
    // The last argument is all that sets this reading apart from exportSettings, which passes
    // "config" for the same reply type.
    co_return SettingsFileReply::fromJson(reply, QStringLiteral("backup"));
}

QCoro::Task<SettingsFileReply> SettingsRepository::exportSettings() {
    const QString path = actionPath(kSettings, QStringLiteral("export_settings"));
    const QJsonObject reply = co_await api().get(path);
    co_return SettingsFileReply::fromJson(reply, QStringLiteral("config"));
}

QCoro::Task<> SettingsRepository::backupToFile(QString replyFile,
                                               std::function<void(qint64)> received) {
    const QString path = actionPath(kSettings, QStringLiteral("backup"));
    // Uses the same action as backup, but the reply goes to `replyFile` and is not decoded here,
    // so the caller has to read the file itself. `received` is moved because nothing here needs it
    // afterwards.
    co_await api().getToFile(path, replyFile, std::move(received));
}

QCoro::Task<> SettingsRepository::dropSnapshotsAfterRestore() {
    // Every list kept on this computer is from before the restore.
    namespace K = PreferenceKeys;
    // A list that gets a new cache key must be added here too, or its rows from before the restore
    // stay on this computer.
    const QStringList keys{
        K::cacheCustomers,          K::cacheVendors,          K::cacheProducts,
        K::cacheCategories,         K::cacheSalesInvoices,    K::cacheCreditNotes,
        K::cacheDeliveryChallans,   K::cacheSalesOrders,      K::cacheQuotations,
        K::cacheQuotationsProforma, K::cachePurchaseInvoices, K::cacheExpenses,
        K::cacheDebitNotes,         K::cachePurchaseOrders,
    };
    co_await dropSnapshots(keys);
}

QCoro::Task<SettingsWriteResult> SettingsRepository::restore(QJsonObject backup) {
    const QString path = actionPath(kSettings, QStringLiteral("restore"));
    const QJsonObject body{{QStringLiteral("backup"), backup}};
    const QJsonObject reply = co_await api().post(path, body);
    const SettingsWriteResult result = SettingsWriteResult::fromJson(reply);
    // Only a restore the server reports as successful makes the kept lists stale. After a refusal,
    // or when the post throws, they stay as they are.
    if (result.success)
        co_await dropSnapshotsAfterRestore();
    co_return result;
}

QCoro::Task<RestorePieceReply> SettingsRepository::restoreUpload(QString uploadId, qint64 offset,
                                                                 QByteArray piece, bool gzip) {
    const QString path = actionPath(kSettings, QStringLiteral("restore_upload"));
    // JSON cannot carry raw bytes, so the piece travels as base64, which is plain ASCII and grows
    // by a third: 3,000 bytes become 4,000 characters. `offset` is sent just as the caller gives
    // it.
    QJsonObject body{{QStringLiteral("offset"), offset},
                     {QStringLiteral("data"), QString::fromLatin1(piece.toBase64())}};
    // An empty id marks the first piece, the only one that states the encoding. Later pieces name
    // their upload instead, and `gzip` has no effect on them.
    if (uploadId.isEmpty())
        body.insert(QStringLiteral("encoding"), gzip ? "gzip" : "identity");
    else
        body.insert(QStringLiteral("upload_id"), uploadId);
    const QJsonObject reply = co_await api().post(path, body);
    co_return RestorePieceReply::fromJson(reply);
}

QCoro::Task<> SettingsRepository::restoreStart(QString uploadId, qint64 size) {
    const QString path = actionPath(kSettings, QStringLiteral("restore_start"));
    const QJsonObject body{{QStringLiteral("upload_id"), uploadId}, {QStringLiteral("size"), size}};
    // The reply is not read: returning means only that the post did not throw. How the restore
    // goes on is learned from restoreStatus.
    co_await api().post(path, body);
}

QCoro::Task<RestoreStatus> SettingsRepository::restoreStatus(QString uploadId) {
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("upload_id"), uploadId);
    const QString path = actionPath(kSettings, QStringLiteral("restore_status"));
    const QJsonObject reply = co_await api().get(path, query);
    const RestoreStatus status = RestoreStatus::fromJson(reply);
    // This runs on each call that reads Done, so asking again after the end drops the snapshots
    // and notes a write once more. The snapshots go first, so that screens told to read again do
    // not find the old lists.
    if (status.state == RestoreStatus::State::Done) {
        co_await dropSnapshotsAfterRestore();
        // The server wrote it after the request that started it: screens
        // showing the business read it again.
        DataChanges::instance().noteWrite();
    }
    co_return status;
}

QCoro::Task<SettingsWriteResult> SettingsRepository::importSettings(QJsonObject config) {
    const QString path = actionPath(kSettings, QStringLiteral("import_settings"));
    const QJsonObject body{{QStringLiteral("config"), config}};
    const QJsonObject reply = co_await api().post(path, body);
    // Unlike restore, this leaves the kept lists alone whatever the result says.
    co_return SettingsWriteResult::fromJson(reply);
}
