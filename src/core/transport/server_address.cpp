#include "core/transport/server_address.h"

#include "core/config/app_config.h"
#include "core/transport/api_service.h"
#include "core/transport/http_transport.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/error_utils.h"
#include "core/utils/server_url_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

ServerAddress::ServerChangeHook& serverChangeHook() {
    static ServerAddress::ServerChangeHook hook;
    return hook;
}

const QString kCannotReach =
    QStringLiteral("Cannot reach server. Check the IP address and ensure XAMPP/Apache is running.");

// The reply body as a JSON object, read only when the reply says it is JSON.
std::optional<QJsonObject> jsonObjectOf(const api_reply::HttpResult& reply) {
    const QString type = QString::fromLatin1(reply.contentType).trimmed().toLower();
    if (!type.startsWith(QLatin1String("application/json")) &&
        !type.contains(QLatin1String("+json")))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply.body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The "message" of a reply object in text form, when it holds one that is not null.
std::optional<QString> messageOf(const std::optional<QJsonObject>& object) {
    if (!object)
        return std::nullopt;
    const QJsonValue message = object->value(QStringLiteral("message"));
    switch (message.type()) {
        case QJsonValue::Undefined:
        case QJsonValue::Null:
            return std::nullopt;
        case QJsonValue::String:
            return message.toString();
        case QJsonValue::Bool:
            return message.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double:
            return message.toVariant().toString();
        case QJsonValue::Array:
            return QString::fromUtf8(
                QJsonDocument(message.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(message.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<ServerAddress::TestResult> ServerAddress::testConnection(QString normalizedUrl,
                                                                     int connectTimeoutMs,
                                                                     int receiveTimeoutMs) {
    TestResult result;
    QUrl url(normalizedUrl + QStringLiteral("/auth.php"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("action"), QStringLiteral("test"));
    url.setQuery(query);

    // A client of its own: the running REST client's token and hooks must
    // not reach an address that has not been accepted yet.
    HttpRequest request;
    request.url = url;
    request.headers = {{QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    request.connectMs = connectTimeoutMs;
    request.receiveMs = receiveTimeoutMs;
    // Only a network module that cannot be opened throws here.
    api_reply::HttpResult r;
    try {
        QCoro::Task<api_reply::HttpResult> answer = HttpTransport::perform(std::move(request));
        r = co_await std::move(answer);
    } catch (...) {
        result.failure = TestResult::Failure::Other;
        result.reason = friendlyError(std::current_exception());
        result.errorText = QStringLiteral("Error: ") + result.reason;
    }
    if (!result.errorText.isEmpty())
        co_return result;

    if (!r.status) {
        result.failure =
            r.networkFailure ? TestResult::Failure::NoReply : TestResult::Failure::Other;
        result.reason = friendlyError(HttpClientError(HttpFailureKind::Unknown));
        result.errorText =
            r.networkFailure ? kCannotReach : QStringLiteral("Error: ") + result.reason;
        co_return result;
    }

    const int code = *r.status;
    const std::optional<QJsonObject> object = jsonObjectOf(r);
    if (code < 200 || code > 299) {
        result.failure = TestResult::Failure::Status;
        result.reason =
            messageOf(object).value_or(QStringLiteral("Server responded with %1.").arg(code));
        result.errorText = result.reason;
        co_return result;
    }
    // Only the boolean true passes: "true" or 1 is not an answer of this server.
    if (object && object->value(QStringLiteral("success")) == QJsonValue(true)) {
        result.passed = true;
        co_return result;
    }
    const QString failure =
        messageOf(object).value_or(QStringLiteral("Server did not pass the connection test."));
    result.failure = TestResult::Failure::Other;
    result.reason = friendlyError(failure);
    result.errorText = QStringLiteral("Error: ") + result.reason;
    co_return result;
}

void ServerAddress::setServerChangeHook(ServerChangeHook hook) {
    serverChangeHook() = std::move(hook);
}

QCoro::Task<> ServerAddress::applyBaseUrl(QString url) {
    const QString target = ServerUrlUtils::normalize(url);
    const QString saved = ServerUrlUtils::normalize(co_await AppConfig::getBaseUrl());
    if (target != saved && serverChangeHook()) {
        // A copy: the hook may replace itself while it runs.
        const ServerChangeHook hook = serverChangeHook();
        co_await hook();
    }
    // A replay pass into the old server ends before the address changes.
    if (target != ApiService::instance().baseUrl())
        co_await OfflineQueueService::instance().stopReplay();
    co_await AppConfig::setBaseUrl(target);
    ApiService::instance().updateBaseUrl(target);
}
