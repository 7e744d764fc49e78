#include "core/utils/server_url_utils.h"

#include "core/config/app_config.h"
#include "core/transport/api_service.h"
#include "core/transport/http_transport.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/error_utils.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>

namespace {

ServerUrlUtils::ServerChangeHook& serverChangeHook() {
    static ServerUrlUtils::ServerChangeHook hook;
    return hook;
}

const QString kCannotReach =
    QStringLiteral("Cannot reach server. Check the IP address and ensure XAMPP/Apache is running.");

// A part of a dotted IPv4 address: one to three digits, 0 to 255.
std::optional<int> octet(const QString& part) {
    if (part.isEmpty() || part.size() > 3)
        return std::nullopt;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const int value = part.toInt();
    if (value > 255)
        return std::nullopt;
    return value;
}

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

QString ServerUrlUtils::normalize(const QString& text) {
    QString url = text.trimmed();
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

std::optional<QString> ServerUrlUtils::validate(const QString& text) {
    const QString url = normalize(text);
    if (url.isEmpty())
        return QStringLiteral("Please enter a server URL");
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty() || parsed.host().isEmpty())
        return QStringLiteral("Enter a valid server URL");
    // QUrl reports the scheme in lower case, so "HTTP://" counts as http.
    const QString scheme = parsed.scheme();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("URL must start with http:// or https://");
    if (scheme == QLatin1String("http") && !isLocalOrPrivateHost(parsed.host()))
        return QStringLiteral(
            "Use https:// for public servers. http:// is allowed only for localhost or private "
            "LAN servers.");
    return std::nullopt;
}

bool ServerUrlUtils::isLocalOrPrivateHost(const QString& host) {
    const QString h = host.trimmed().toLower();
    if (h == QLatin1String("localhost") || h == QLatin1String("127.0.0.1") ||
        h == QLatin1String("::1"))
        return true;
    if (h.endsWith(QLatin1String(".local")))
        return true;
    const QStringList parts = h.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        const auto value = octet(parts[i]);
        if (!value)
            return false;
        n[i] = *value;
    }
    const int a = n[0];
    const int b = n[1];
    return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
           (a == 169 && b == 254);
}

QCoro::Task<ServerUrlUtils::TestResult> ServerUrlUtils::testConnection(QString normalizedUrl,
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
        result.errorText = QStringLiteral("Error: ") + friendlyError(std::current_exception());
    }
    if (!result.errorText.isEmpty())
        co_return result;

    if (!r.status) {
        result.errorText = r.networkFailure ? kCannotReach
                                            : QStringLiteral("Error: ") +
                                                  friendlyError(HttpClientError(
                                                      HttpFailureKind::Unknown));
        co_return result;
    }

    const int code = *r.status;
    const std::optional<QJsonObject> object = jsonObjectOf(r);
    if (code < 200 || code > 299) {
        result.errorText =
            messageOf(object).value_or(QStringLiteral("Server responded with %1.").arg(code));
        co_return result;
    }
    // Only the boolean true passes: "true" or 1 is not an answer of this server.
    if (object && object->value(QStringLiteral("success")) == QJsonValue(true)) {
        result.passed = true;
        co_return result;
    }
    const QString failure =
        messageOf(object).value_or(QStringLiteral("Server did not pass the connection test."));
    result.errorText = QStringLiteral("Error: ") + friendlyError(failure);
    co_return result;
}

void ServerUrlUtils::setServerChangeHook(ServerChangeHook hook) {
    serverChangeHook() = std::move(hook);
}

QCoro::Task<> ServerUrlUtils::applyBaseUrl(QString url) {
    const QString target = normalize(url);
    const QString saved = normalize(co_await AppConfig::getBaseUrl());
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
