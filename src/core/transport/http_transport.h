#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

// How one HTTP request ended, as far as this client tells failures apart.
namespace api_reply {

enum class Outcome {
    Ok,               // status 200 to 299
    ConnectionError,  // the connection could not be opened
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadResponse,  // any other status; carries status and body
    Other,        // cancelled, certificate problems, anything else
};

struct HttpResult {
    Outcome outcome = Outcome::Other;
    std::optional<int> status;
    QByteArray body;
    QByteArray contentType;  // the reply's Content-Type, as sent
    // No reply, for a reason of the network or the peer's reach: refused,
    // reset, unknown host, timed out or cancelled, a failed TLS handshake,
    // an unreachable proxy.
    bool networkFailure = false;
};

}  // namespace api_reply

// One request for HttpTransport::send.
struct HttpRequest {
    QByteArray method = QByteArrayLiteral("GET");
    QUrl url;
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body;
    // Until the peer is seen to take the request, then while the answer is
    // awaited, restarted on every sign of data (0: no limit).
    int connectMs = 30000;
    int receiveMs = 30000;
    // Off: a redirect is an answer like any other, not an address to follow.
    bool followRedirects = true;
    // Above 0: a reply announced or grown larger than this is cut off.
    qint64 maxBytes = 0;
    // On: the one long-lived client, which keeps its connections and cookies
    // (the business server's). Off: a client of its own for this request, so
    // nothing of another peer's session reaches this one.
    bool sharedSession = false;
    // Not empty: the body of a 2xx answer goes into this file (created or
    // emptied first) as it arrives, and HttpResult::body stays empty, so a
    // reply of hundreds of megabytes never sits in memory; the body of any
    // other answer is kept in HttpResult::body as usual. A file that cannot
    // be written ends the request as Outcome::Other.
    QString bodyFile;
    // Called on the UI thread with the bytes of the body received so far.
    std::function<void(qint64 received)> received;
};

// HTTP, implemented by the network module: Qt's network library and what it
// pulls in (Kerberos, proxy discovery, DNS) is not needed before the first
// page, so the start does not load it.
class HttpTransport {
public:
    static constexpr char kInterfaceId[] = "veltrona.HttpTransport/1";
    static constexpr char kModule[] = "network";

    virtual ~HttpTransport() = default;
    // Sends `request` on the calling (UI) thread's event loop and returns how
    // it ended; never throws.
    virtual QCoro::Task<api_reply::HttpResult> send(HttpRequest request) = 0;

    // The module's transport, loaded on first use. Throws AppError when the
    // module is missing or unusable.
    static QCoro::Task<HttpTransport*> open();
    // From holdOpening() until releaseOpening(), a first open() waits: the
    // start holds the module's loading (a dozen libraries, opened on a thread
    // of their own but contending with the first page for the process's
    // memory) until the window has painted. Requests made meanwhile are sent
    // then, in the order made.
    static void holdOpening();
    static void releaseOpening();
    // open(), then send(): throws only what open() throws.
    static QCoro::Task<api_reply::HttpResult> perform(HttpRequest request);
};

// The machine's network state from the system (the network module).
class NetworkState {
public:
    static constexpr char kInterfaceId[] = "veltrona.NetworkState/1";
    static constexpr char kModule[] = "network";

    virtual ~NetworkState() = default;
    // The active connection kinds ("ethernet", "wifi", "mobile", "bluetooth",
    // "other"), {"none"} when disconnected, {"other"} when the system has no
    // way to tell.
    virtual QStringList currentKinds() = 0;
    // Calls `changed` on the UI thread whenever the state changes.
    virtual void watch(std::function<void()> changed) = 0;
};
