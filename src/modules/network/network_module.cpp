// The network module: HTTP through Qt's network library, and the system's
// network state. Opened on the first request, which comes after the first
// page has painted.
#include "core/platform/module_entry.h"
#include "core/transport/file_download.h"
#include "core/transport/http_transport.h"

#include <qcoro/qcoronetworkreply.h>
#include <QCoreApplication>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <cstring>
#include <memory>

namespace {

using api_reply::HttpResult;
using api_reply::Outcome;

struct DeleteLater {
    void operator()(QObject* o) const {
        if (o)
            o->deleteLater();
    }
};

// Errors that mean the answer never came for a reason of the network or the
// peer's reach, as opposed to a protocol, content or access problem.
bool isNetworkFailure(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::OperationCanceledError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return true;
        default:
            return false;
    }
}

// Awaits `r` with two time-outs that QNetworkReply alone cannot tell apart:
// `connectMs` (0: no limit) until the peer is seen to take the request, then
// `receiveMs` (0: no limit) while the answer is awaited, restarted on every sign of
// data. A reply that went over either is aborted. The reply stays the
// caller's.
QCoro::Task<HttpResult> awaitWithTimeouts(QNetworkReply* r, int connectMs, int receiveMs) {
    QTimer connectTimer;
    QTimer receiveTimer;
    connectTimer.setSingleShot(true);
    receiveTimer.setSingleShot(true);
    Outcome timedOut = Outcome::Ok;
    bool reached = false;  // the connection is open: the server has bytes of the request
    bool sent = false;     // the whole request is out: waiting for the reply

    // Aborting from inside the timer's own signal would finish the reply and
    // end this frame (and the timer) while the timer is still emitting.
    const auto abortLater = [r] {
        QTimer::singleShot(0, r, [r] { r->abort(); });
    };
    QObject::connect(&connectTimer, &QTimer::timeout, [&timedOut, abortLater] {
        timedOut = Outcome::ConnectTimeout;
        abortLater();
    });
    QObject::connect(&receiveTimer, &QTimer::timeout, [&timedOut, abortLater] {
        timedOut = Outcome::ReceiveTimeout;
        abortLater();
    });
    const auto markReached = [&] {
        if (reached)
            return;
        reached = true;
        connectTimer.stop();
    };
    const auto markActivity = [&] {
        markReached();
        sent = true;
        if (receiveMs > 0)
            receiveTimer.start(receiveMs);
    };
    // A request that waited for a free connection starts its connect time
    // when its socket starts connecting.
    QObject::connect(r, &QNetworkReply::socketStartedConnecting, &connectTimer,
                     [&connectTimer, connectMs] {
                         if (connectTimer.isActive())
                             connectTimer.start(connectMs);
                     });
    QObject::connect(r, &QNetworkReply::uploadProgress, &connectTimer,
                     [markReached](qint64 bytesSent, qint64) {
                         if (bytesSent > 0)
                             markReached();
                     });
#if QT_CONFIG(ssl)
    QObject::connect(r, &QNetworkReply::encrypted, &connectTimer, markReached);
#endif
    QObject::connect(r, &QNetworkReply::requestSent, &receiveTimer, markActivity);
    QObject::connect(r, &QNetworkReply::metaDataChanged, &receiveTimer, markActivity);
    QObject::connect(r, &QNetworkReply::readyRead, &receiveTimer, markActivity);
    QObject::connect(r, &QNetworkReply::downloadProgress, &receiveTimer, markActivity);
    if (!r->isFinished()) {
        if (connectMs > 0)
            connectTimer.start(connectMs);
        co_await r;
    }
    connectTimer.stop();
    receiveTimer.stop();

    HttpResult result;
    if (timedOut != Outcome::Ok) {
        result.outcome = timedOut;
        result.networkFailure = true;
        co_return result;
    }
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = r->readAll();
        result.contentType = r->rawHeader("Content-Type");
        result.outcome =
            (*result.status >= 200 && *result.status <= 299) ? Outcome::Ok : Outcome::BadResponse;
        co_return result;
    }
    result.networkFailure = r->error() == QNetworkReply::NoError || isNetworkFailure(r->error());
    switch (r->error()) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
            result.outcome = Outcome::ConnectionError;
            break;
        case QNetworkReply::TimeoutError:
        case QNetworkReply::ProxyTimeoutError:
            result.outcome = !reached ? Outcome::ConnectTimeout
                             : sent   ? Outcome::ReceiveTimeout
                                      : Outcome::SendTimeout;
            break;
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
            // No route, reset while connecting and the like: a connection error
            // only while nothing of the request reached the server; later the
            // server may have acted on it, so the write must not be queued.
            result.outcome = reached ? Outcome::Other : Outcome::ConnectionError;
            break;
        default:
            result.outcome = Outcome::Other;
    }
    co_return result;
}

QNetworkReply* start(QNetworkAccessManager& nam, const QNetworkRequest& request,
                     const QByteArray& method, const std::optional<QByteArray>& body) {
    if (method == "GET" && !body)
        return nam.get(request);
    if (method == "POST")
        return nam.post(request, body.value_or(QByteArray()));
    if (method == "PUT")
        return nam.put(request, body.value_or(QByteArray()));
    if (method == "DELETE" && !body)
        return nam.deleteResource(request);
    if (body)
        return nam.sendCustomRequest(request, method, *body);
    return nam.sendCustomRequest(request, method);
}

class QtHttpTransport final : public HttpTransport {
public:
    QCoro::Task<HttpResult> send(HttpRequest call) override {
        if (!QCoreApplication::instance())
            co_return HttpResult{};
        QNetworkAccessManager* nam = nullptr;
        std::unique_ptr<QNetworkAccessManager, DeleteLater> own;
        if (call.sharedSession) {
            // Owned by the application so that it goes before the event loop does.
            if (!m_shared)
                m_shared = new QNetworkAccessManager(QCoreApplication::instance());
            nam = m_shared;
        } else {
            own.reset(new QNetworkAccessManager);
            nam = own.get();
        }

        QNetworkRequest request(call.url);
        for (const auto& [name, value] : call.headers) request.setRawHeader(name, value);
        if (!call.followRedirects) {
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
        }
        std::unique_ptr<QNetworkReply, DeleteLater> reply(
            start(*nam, request, call.method, call.body));
        QNetworkReply* raw = reply.get();
        QFile file(call.bodyFile);
        bool written = true;
        qint64 received = 0;
        const auto isSuccess = [raw] {
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status >= 200 && status <= 299;
        };
        if (!call.bodyFile.isEmpty()) {
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                co_return HttpResult{};
            QObject::connect(raw, &QNetworkReply::readyRead, raw, [&, raw, isSuccess] {
                if (!isSuccess() || !written)
                    return;
                const QByteArray chunk = raw->readAll();
                if (file.write(chunk) != chunk.size()) {
                    written = false;
                    raw->abort();
                    return;
                }
                received += chunk.size();
                if (call.received)
                    call.received(received);
            });
        }
        if (call.maxBytes > 0) {
            const qint64 cap = call.maxBytes;
            QObject::connect(raw, &QNetworkReply::downloadProgress, raw,
                             [raw, cap](qint64 got, qint64 total) {
                                 if (got > cap || total > cap)
                                     raw->abort();
                             });
        }
        QCoro::Task<HttpResult> answer = awaitWithTimeouts(raw, call.connectMs, call.receiveMs);
        HttpResult result = co_await std::move(answer);
        if (call.bodyFile.isEmpty())
            co_return result;
        raw->disconnect();  // the handler above holds this frame's locals
        if (result.outcome == Outcome::Ok) {
            written = written && file.write(result.body) == result.body.size() && file.flush();
            received += result.body.size();
            result.body.clear();
            if (!written)
                co_return HttpResult{};
            if (call.received)
                call.received(received);
        }
        co_return result;
    }

private:
    QPointer<QNetworkAccessManager> m_shared;
};

// Writes the body as it arrives, so a large file never sits in memory.
class QtFileDownload final : public FileDownload {
public:
    QCoro::Task<bool> download(DownloadRequest call) override {
        if (!QCoreApplication::instance())
            co_return false;
        QFile file(call.path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            co_return false;
        // A client of its own: nothing of the business server's session goes along.
        std::unique_ptr<QNetworkAccessManager, DeleteLater> nam(new QNetworkAccessManager);
        QNetworkRequest request(call.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        std::unique_ptr<QNetworkReply, DeleteLater> reply(nam->get(request));
        QNetworkReply* raw = reply.get();
        bool written = true;
        // Reported from the bytes as they are read, each time: Qt's own
        // progress signal skips reports that come close together, and gives a
        // size at the end even when the server announced none.
        const auto onData = [raw, &file, &written, received = qint64(0),
                             progress = call.progress]() mutable {
            const QByteArray chunk = raw->readAll();
            if (raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200 || !written)
                return;
            if (file.write(chunk) != chunk.size()) {
                written = false;
                raw->abort();
                return;
            }
            received += chunk.size();
            if (progress && !chunk.isEmpty()) {
                const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
                const bool sized = length.isValid() && !raw->hasRawHeader("Content-Encoding");
                progress(received, sized ? length.toLongLong() : -1);
            }
        };
        QObject::connect(raw, &QNetworkReply::readyRead, raw, onData);
        QCoro::Task<HttpResult> answer = awaitWithTimeouts(raw, 0, call.receiveMs);
        const HttpResult result = co_await std::move(answer);
        raw->disconnect();  // the handlers above hold this frame's locals
        if (!written || result.outcome != Outcome::Ok || result.status != 200 ||
            raw->error() != QNetworkReply::NoError)
            co_return false;
        if (!result.body.isEmpty() && file.write(result.body) != result.body.size())
            co_return false;
        co_return file.flush();
    }
};

QStringList kindsOf(QNetworkInformation* info) {
    if (!info)
        return {QStringLiteral("other")};
    if (info->reachability() == QNetworkInformation::Reachability::Disconnected)
        return {QStringLiteral("none")};
    switch (info->transportMedium()) {
        case QNetworkInformation::TransportMedium::Ethernet:
            return {QStringLiteral("ethernet")};
        case QNetworkInformation::TransportMedium::WiFi:
            return {QStringLiteral("wifi")};
        case QNetworkInformation::TransportMedium::Cellular:
            return {QStringLiteral("mobile")};
        case QNetworkInformation::TransportMedium::Bluetooth:
            return {QStringLiteral("bluetooth")};
        default:
            return {QStringLiteral("other")};
    }
}

// Without a backend that answers (a headless machine) every query says
// "other": the machine is taken to be online.
class QtNetworkState final : public NetworkState {
public:
    QStringList currentKinds() override {
        ensureBackend();
        return kindsOf(QNetworkInformation::instance());
    }
    void watch(std::function<void()> changed) override {
        ensureBackend();
        auto* info = QNetworkInformation::instance();
        if (!info)
            return;
        QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, changed);
        QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, changed);
    }

private:
    void ensureBackend() {
        if (m_tried)
            return;
        m_tried = true;
        if (!QNetworkInformation::loadDefaultBackend())
            QNetworkInformation::loadBackendByName(u"glib");
    }
    bool m_tried = false;
};

}  // namespace

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId) {
    static QtHttpTransport transport;
    static QtNetworkState state;
    static QtFileDownload download;
    if (std::strcmp(interfaceId, HttpTransport::kInterfaceId) == 0)
        return static_cast<HttpTransport*>(&transport);
    if (std::strcmp(interfaceId, NetworkState::kInterfaceId) == 0)
        return static_cast<NetworkState*>(&state);
    if (std::strcmp(interfaceId, FileDownload::kInterfaceId) == 0)
        return static_cast<FileDownload*>(&download);
    return nullptr;
}
