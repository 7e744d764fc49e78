/*
 * Sends the business profile to the server's settings endpoint: a static builder turns the fields
 * and optional images into one JSON body, and the coroutine posts it and reads the outcome from
 * the reply together with that same body.
 */
#include "core/repositories/settings_repository.h"

namespace {

const QString kSettings = QStringLiteral("/settings.php");

}  // namespace

SettingsRepository& SettingsRepository::instance() {
    static SettingsRepository _instance(ApiService::instance());
    return _instance;
}

QJsonObject SettingsRepository::setupBusinessBody(const BusinessSetupFields& fields,
                                                  const QString& logoBase64,
                                                  const QString& signatureBase64) {
    QJsonObject body = fields.toJson();
    // An empty text leaves the key out altogether, so the request says nothing about that image
    // instead of sending a blank one.
    if (!logoBase64.isEmpty())
        body.insert(QStringLiteral("logo_base64"), logoBase64);
    if (!signatureBase64.isEmpty())
        body.insert(QStringLiteral("signature_base64"), signatureBase64);
    return body;
}

QCoro::Task<BusinessSetupResult> SettingsRepository::setupBusiness(BusinessSetupFields fields,
                                                                   QString logoBase64,
                                                                   QString signatureBase64) {
    // The builder can take references because it finishes before the first await; the coroutine
    // takes its own arguments by value so they survive suspension.
    const QJsonObject body = setupBusinessBody(fields, logoBase64, signatureBase64);
    const QString path = actionPath(kSettings, QStringLiteral("setup_business"));
    const QJsonObject reply = co_await api().post(path, body);
    co_return BusinessSetupResult::fromJson(reply, body);
}
