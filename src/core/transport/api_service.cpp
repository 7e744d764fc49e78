/*
 * Sends requests to the business server and hands back a JSON object, the raw bytes with it, a
 * file, or an exception. Each request goes through Impl::send, which builds the URL, adds the
 * token and passes the request to HttpTransport; api_reply then decodes the result or raises. When
 * the server is unreachable, post and del put the write into OfflineQueueService, and
 * replayRequest resends a queued write under its idempotency key. Writes that were queued or not
 * refused are reported to DataChanges. init must have finished before the first request, because
 * the base URL comes from it.
 */
#include "core/transport/api_service.h"

#include "core/config/app_config.h"
#include "core/services/auth_storage.h"
#include "core/services/data_changes.h"
#include "core/transport/api_reply.h"
#include "core/transport/http_transport.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/app_error.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonValue>
#include <QUrl>
#include <stdexcept>

namespace {

constexpr int kDefaultTimeoutMs = 30000;

using api_reply::HttpResult;
using api_reply::isTransportFailure;
using api_reply::isUnreachable;
using api_reply::Outcome;

// Base URL and path joined as given. A doubled "/" after the scheme is
// collapsed in the address part only: a query value may legitimately hold
// "//" (an address passed as a parameter) and must reach the server intact.
QUrl requestUrl(const QString& base, const QString& path, const QUrlQuery& params) {
    QString text = base + path;
    const qsizetype schemeEnd = text.indexOf(QLatin1String("://"));
    // Starts behind the "://" so that the scheme's own slashes are not collapsed.
    const qsizetype start = schemeEnd >= 0 ? schemeEnd + 3 : 0;
    qsizetype queryAt = text.indexOf(QLatin1Char('?'), start);
    if (queryAt < 0)
        queryAt = text.size();
    QString address = text.mid(start, queryAt - start);
    // One pass is not enough for longer runs: "///" becomes "//" first and "/" on the second pass.
    while (address.contains(QLatin1String("//")))
        address.replace(QLatin1String("//"), QLatin1String("/"));
    text = text.left(start) + address + text.mid(queryAt);

    if (!params.isEmpty()) {
        // Encoded here so that "+", "&" and "=" in a value arrive as themselves.
        QString query;
        // Decoded first, so that a value already held as "%26" goes out as "%26" again and not as
        // "%2526".
        for (const auto& [key, value] : params.queryItems(QUrl::FullyDecoded)) {
            if (!query.isEmpty())
                query += QLatin1Char('&');
            query += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=') +
                     QString::fromLatin1(QUrl::toPercentEncoding(value));
        }
        // The path may bring its own query: "/x.php?action=list" with page=2 ends in
        // "?action=list&page=2", while "/x.php" gets "?page=2".
        text += (text.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + query;
    }
    return QUrl(text, QUrl::TolerantMode);
}

// Has the shape of a server reply with `success` true, so callers carry on as after a real write;
// `queued` lets them tell the difference.
QJsonObject queuedReply(const QString& message) {
    return QJsonObject{{QStringLiteral("success"), true},
                       {QStringLiteral("queued"), true},
                       {QStringLiteral("message"), message}};
}

}  // namespace

struct ApiService::Impl {
    // Set last in init; until then send throws. updateBaseUrl does not set it.
    bool initialised = false;
    QString baseUrl;
    int connectMs = kDefaultTimeoutMs;
    int receiveMs = kDefaultTimeoutMs;

    QCoro::Task<HttpResult> send(QByteArray method, QString path, QUrlQuery params,
                                 std::optional<QByteArray> body, QByteArray idempotencyKey,
                                 QString bodyFile = {}, std::function<void(qint64)> received = {});
};

// The parameters are taken by value because the coroutine suspends: references to a caller's
// temporaries could dangle by the time it resumes. Exceptions thrown in here, the logic errors
// included, reach the caller when it awaits the task.
QCoro::Task<HttpResult> ApiService::Impl::send(QByteArray method, QString path, QUrlQuery params,
                                               std::optional<QByteArray> body,
                                               QByteArray idempotencyKey, QString bodyFile,
                                               std::function<void(qint64)> received) {
    if (!initialised)
        throw std::logic_error("ApiService used before init()");
    HttpRequest request;
    request.method = method;
    // Base URL and time-outs are read before the first suspension, so a change made while the
    // token is being read applies to later requests and not to this one.
    request.url = requestUrl(baseUrl, path, params);
    request.body = std::move(body);
    request.connectMs = connectMs;
    request.receiveMs = receiveMs;
    request.sharedSession = true;
    request.bodyFile = std::move(bodyFile);
    request.received = std::move(received);

    // The token comes from AuthStorage's memory copy (the keyring is read once).
    // Reading it never fails a request: without a token the request simply
    // goes unsigned.
    std::optional<QString> token;
    try {
        token = co_await AuthStorage::instance().readToken();
    } catch (...) {
        token.reset();
    }
    // Checked after the await, since the application object may have gone while this coroutine was
    // suspended.
    if (!QCoreApplication::instance())
        throw std::logic_error("ApiService used after shutdown");

    request.headers = {{QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")}};
    if (token)
        request.headers.append({QByteArrayLiteral("Authorization"), "Bearer " + token->toUtf8()});
    // replayRequest is the one caller that passes a key; the other requests go out without this
    // header.
    if (!idempotencyKey.isEmpty())
        request.headers.append({QByteArrayLiteral("X-Idempotency-Key"), idempotencyKey});

    // The task is named before it is awaited, the same pattern as in getToFile.
    QCoro::Task<HttpResult> answer = HttpTransport::perform(std::move(request));
    co_return co_await std::move(answer);
}

ApiService& ApiService::instance() {
    static ApiService service;
    return service;
}

ApiService::ApiService() : d(std::make_unique<Impl>()) {}
// Defaulted here and not in the header, because unique_ptr needs the complete Impl to delete it.
ApiService::~ApiService() = default;

QCoro::Task<> ApiService::init() {
    // If this throws, the flag stays as it was, so a failed first init leaves the service unusable
    // and not running on an empty address.
    const QString base = co_await AppConfig::getBaseUrl();
    d->baseUrl = base;
    // The network module opens with the first request, after the first page.
    d->initialised = true;
}

bool ApiService::isInitialised() const {
    return d->initialised;
}

QCoro::Task<QJsonObject> ApiService::get(QString path, QUrlQuery params) {
    const HttpResult r = co_await d->send(QByteArrayLiteral("GET"), path, params, std::nullopt, {});
    co_return api_reply::readReply(r);
}

QCoro::Task<ApiReply> ApiService::getWithBody(QString path, QUrlQuery params) {
    HttpResult r = co_await d->send(QByteArrayLiteral("GET"), path, params, std::nullopt, {});
    // Decoding comes before the return, which moves the bytes out of the result.
    QJsonObject object = api_reply::readReply(r);
    co_return ApiReply{std::move(object), std::move(r.body)};
}

QCoro::Task<> ApiService::getToFile(QString path, QString file,
                                    std::function<void(qint64)> received) {
    // A named task: g++ 12 destroys temporaries inside a co_await expression twice.
    QCoro::Task<HttpResult> sending = d->send(QByteArrayLiteral("GET"), path, {}, std::nullopt, {},
                                              std::move(file), std::move(received));
    const HttpResult r = co_await std::move(sending);
    // The outcome is not Ok here, so readReply raises before it would decode anything; that is why
    // its return value can be ignored.
    if (r.outcome != Outcome::Ok)
        api_reply::readReply(r);  // raises the request's failure
}

QCoro::Task<QJsonObject> ApiService::post(QString path, QJsonObject body) {
    const HttpResult r = co_await d->send(QByteArrayLiteral("POST"), path, {},
                                          QJsonDocument(body).toJson(QJsonDocument::Compact), {});
    // Covers a connection that failed or timed out while being made. A send or receive time-out is
    // not queued but raised by readReply below, since the server may already have acted on the
    // request and a queued copy could repeat it.
    if (isUnreachable(r.outcome)) {
        if (!canQueueOffline(QStringLiteral("POST"), path)) {
            throw AppError(QStringLiteral("This action requires a live server connection."));
        }
        // Queued before the change is noted: if enqueue throws, the caller gets the error and no
        // write is reported.
        co_await OfflineQueueService::instance().enqueue(QStringLiteral("POST"), path, body);
        DataChanges::instance().noteWrite(path);
        co_return queuedReply(QStringLiteral("Saved offline. Will sync when connected."));
    }
    QJsonObject reply = api_reply::readReply(r);
    // A reply that refused (success false) changed nothing.
    if (reply.value(QStringLiteral("success")) != QJsonValue(false))
        DataChanges::instance().noteWrite(path);
    co_return reply;
}

// Follows the same steps as post, but sends no body and queues an empty object in its place.
QCoro::Task<QJsonObject> ApiService::del(QString path) {
    const HttpResult r = co_await d->send(QByteArrayLiteral("DELETE"), path, {}, std::nullopt, {});
    if (isUnreachable(r.outcome)) {
        if (!canQueueOffline(QStringLiteral("DELETE"), path)) {
            throw AppError(QStringLiteral("This action requires a live server connection."));
        }
        co_await OfflineQueueService::instance().enqueue(QStringLiteral("DELETE"), path,
                                                         QJsonObject());
        DataChanges::instance().noteWrite(path);
        co_return queuedReply(QStringLiteral("Deleted offline. Will sync when connected."));
    }
    QJsonObject reply = api_reply::readReply(r);
    // A reply that refused (success false) changed nothing.
    if (reply.value(QStringLiteral("success")) != QJsonValue(false))
        DataChanges::instance().noteWrite(path);
    co_return reply;
}

// Never queues again: an unreachable server raises ReplayException with networkFailure true, and
// the caller decides what becomes of the entry.
QCoro::Task<QJsonObject> ApiService::replayRequest(QString method, QString path, QJsonObject body,
                                                   QString idempotencyKey) {
    std::optional<QByteArray> payload;
    // A DELETE goes out without a body, as del sends it; the empty object stored in the queue is
    // dropped here.
    if (method != QLatin1String("DELETE"))
        payload = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const HttpResult r =
        co_await d->send(method.toUtf8(), path, {}, payload, idempotencyKey.toUtf8());
    // A body that is not an object arrives here as an empty object. It has no `success` member,
    // which differs from false, so the write is still noted.
    QJsonObject reply = api_reply::readReplayReply(r);
    // A reply that refused (success false) changed nothing.
    if (reply.value(QStringLiteral("success")) != QJsonValue(false))
        DataChanges::instance().noteWrite(path);
    co_return reply;
}

// Changes the address in memory for requests sent from now on; running init again replaces it with
// the one from AppConfig.
void ApiService::updateBaseUrl(const QString& url) {
    d->baseUrl = url;
}

QString ApiService::baseUrl() const {
    return d->baseUrl;
}

// Decides by substring on the lower-cased path, query included: POST "/Auth.php?action=login" is
// refused, as is a path holding "action=restore_invoice", while POST "/items.php" may be queued.
// The method is compared as given, in capitals, and GET answers false. An entry added to either
// list must be lower case, or it will not match.
bool ApiService::canQueueOffline(const QString& method, const QString& path) {
    static const QStringList liveOnly = {QStringLiteral("/auth.php"), QStringLiteral("/update.php"),
                                         QStringLiteral("/settings.php"),
                                         QStringLiteral("/business_tools.php")};
    // A conversion replayed later could raise a second invoice from one document;
    // a restore answered as done while queued would say an invoice is back when
    // it is not.
    static const QStringList liveOnlyActions = {QStringLiteral("action=quotation_to_invoice"),
                                                QStringLiteral("action=order_to_invoice"),
                                                QStringLiteral("action=restore_invoice")};
    const QString lower = path.toLower();
    for (const QString& module : liveOnly) {
        if (lower.contains(module))
            return false;
    }
    for (const QString& action : liveOnlyActions) {
        if (lower.contains(action))
            return false;
    }
    return method == QLatin1String("POST") || method == QLatin1String("PUT") ||
           method == QLatin1String("DELETE");
}

// Applies to requests sent afterwards; one already under way keeps the values copied into it.
void ApiService::setTimeoutsForTesting(int connectMs, int receiveMs) {
    d->connectMs = connectMs;
    d->receiveMs = receiveMs;
}
