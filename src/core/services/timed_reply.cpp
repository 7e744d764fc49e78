#include "core/services/timed_reply.h"

#include <qcoro/qcoronetworkreply.h>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace api_reply {

QCoro::Task<HttpResult> awaitWithTimeouts(QNetworkReply* r, int connectMs, int receiveMs) {
    // QNetworkReply has a single transfer time-out; the connect and receive
    // time-outs are told apart here. The connect timer runs until the server
    // is seen to take the request; the receive timer then runs while the
    // reply is awaited and restarts on every sign of data.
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
        connectTimer.start(connectMs);
        co_await r;
    }
    connectTimer.stop();
    receiveTimer.stop();

    HttpResult result;
    if (timedOut != Outcome::Ok) {
        result.outcome = timedOut;
        co_return result;
    }
    const QVariant status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = r->readAll();
        result.outcome =
            (*result.status >= 200 && *result.status <= 299) ? Outcome::Ok : Outcome::BadResponse;
        co_return result;
    }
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

}  // namespace api_reply
