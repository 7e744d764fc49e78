#include "core/repositories/settings_repository.h"

#include "core/config/preference_keys.h"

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
    co_return SettingsFileReply::fromJson(reply, QStringLiteral("backup"));
}

QCoro::Task<SettingsFileReply> SettingsRepository::exportSettings() {
    const QString path = actionPath(kSettings, QStringLiteral("export_settings"));
    const QJsonObject reply = co_await api().get(path);
    co_return SettingsFileReply::fromJson(reply, QStringLiteral("config"));
}

QCoro::Task<SettingsWriteResult> SettingsRepository::restore(QJsonObject backup) {
    const QString path = actionPath(kSettings, QStringLiteral("restore"));
    const QJsonObject body{{QStringLiteral("backup"), backup}};
    const QJsonObject reply = co_await api().post(path, body);
    const SettingsWriteResult result = SettingsWriteResult::fromJson(reply);
    if (result.success) {
        // Every list kept on this computer is from before the restore.
        namespace K = PreferenceKeys;
        const QStringList keys{
            K::cacheCustomers,          K::cacheVendors,          K::cacheProducts,
            K::cacheCategories,         K::cacheSalesInvoices,    K::cacheCreditNotes,
            K::cacheDeliveryChallans,   K::cacheSalesOrders,      K::cacheQuotations,
            K::cacheQuotationsProforma, K::cachePurchaseInvoices, K::cacheExpenses,
            K::cacheDebitNotes,         K::cachePurchaseOrders,
        };
        co_await dropSnapshots(keys);
    }
    co_return result;
}

QCoro::Task<SettingsWriteResult> SettingsRepository::importSettings(QJsonObject config) {
    const QString path = actionPath(kSettings, QStringLiteral("import_settings"));
    const QJsonObject body{{QStringLiteral("config"), config}};
    const QJsonObject reply = co_await api().post(path, body);
    co_return SettingsWriteResult::fromJson(reply);
}
