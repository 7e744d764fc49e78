#include "app/veltrona_server.h"

#include "app/dispatcher.h"
#include "app/module_registry.h"
#include "base/body_limits.h"
#include "base/secrets.h"
#include "core/database/sqlite_db.h"
#include "http/http_transport.h"
#include "http/reply_compression.h"
#include "modules/modules.h"
#include "store/accounts.h"
#include "store/restore_uploads.h"

#include <httplib.h>
#include <sys/socket.h>

#include <QJsonDocument>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace srv {

namespace {
constexpr size_t kMaxBodyBytes = size_t(Dispatcher::kMaxBodyBytes);
// A refused request may be tried again after this many seconds, unless the
// refusal names its own wait.
constexpr qint64 kRetryAfterSeconds = 2;

QString tooLarge() {
    return QStringLiteral(
               "The request is too large: no request may carry more than %1 MB. "
               "Please send less at a time.")
        .arg(kMaxBodyBytes / (1024 * 1024));
}

// The body's declared length; none without a Content-Length, one past the
// limit when it declares more than the limit.
std::optional<size_t> declaredLength(const httplib::Request& req) {
    if (!req.has_header("Content-Length"))
        return std::nullopt;
    const std::string value = req.get_header_value("Content-Length");
    errno = 0;
    char* end = nullptr;
    const unsigned long long length = std::strtoull(value.c_str(), &end, 10);
    if (errno == ERANGE || length > kMaxBodyBytes)
        return kMaxBodyBytes + 1;
    return size_t(length);
}

bool declaresTooMuch(const httplib::Request& req) {
    return declaredLength(req).value_or(0) > kMaxBodyBytes;
}

// A body of unknown length (chunked, or growing as it is decoded) is held
// against the parse budget in steps of this much as it arrives.
constexpr size_t kBodyStepBytes = 256 * 1024;
// After a body this large the memory its parse took goes back to the
// system; so does what a reply this long took to make.
constexpr qsizetype kTrimAfterBodyBytes = 512 * 1024;
constexpr qsizetype kTrimAfterReplyBytes = 512 * 1024;

QString decoded(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// What the action a request names takes as its body, from the request
// line alone: an action unknown or mistyped takes none worth reading (it is
// answered 404 before its body is read).
HttpTransport::BodyRule bodyRuleOf(const ActionRegistry& registry, const QString& basePath,
                                   std::string_view method, std::string_view target) {
    const size_t q = target.find('?');
    const QString path = decoded(std::string(target.substr(0, q)));
    QString name;
    if (q != std::string_view::npos) {
        // Action names are plain words: the first action= value as it stands.
        std::string_view query = target.substr(q + 1);
        while (!query.empty()) {
            const size_t amp = query.find('&');
            const std::string_view pair = query.substr(0, amp);
            if (pair.substr(0, 7) == "action=") {
                name = decoded(std::string(pair.substr(7)));
                break;
            }
            query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        }
    }
    const QString module = Dispatcher::moduleOf(path, basePath);
    if (name.isEmpty())
        name = registry.defaultAction(module);
    const Action* action =
        registry.find(module, name, method == "GET" ? Method::Get : Method::Post);
    if (!action || action->isRead())
        return {body_limits::kPublicBytes, true};
    return {action->maxBodyBytes, action->access == Access::Public};
}

// The client's address. Behind the trusted reverse proxy every peer is the
// proxy, so its X-Forwarded-For names the client: the last entry, the one the
// proxy added (earlier ones are whatever the client claimed). From any other
// peer the header is not believed: anyone could name any address in it.
QString clientAddress(const httplib::Request& req, const std::string& trustedProxy) {
    const std::string peer = canonicalAddress(req.remote_addr);
    if (!trustedProxy.empty() && peer == trustedProxy && req.has_header("X-Forwarded-For")) {
        const QString last = decoded(req.get_header_value("X-Forwarded-For"))
                                 .section(QLatin1Char(','), -1)
                                 .trimmed();
        if (!last.isEmpty())
            return last;
    }
    return decoded(peer.empty() ? req.remote_addr : peer);
}

IncomingRequest incoming(const httplib::Request& req, const std::string& trustedProxy) {
    IncomingRequest in;
    in.method = decoded(req.method);
    in.path = decoded(req.path);
    for (const auto& [key, value] : req.params) {
        const QString k = decoded(key);
        if (!in.query.contains(k))
            in.query.insert(k, decoded(value));
    }
    in.body = QByteArray(req.body.data(), qsizetype(req.body.size()));
    in.authorization = decoded(req.get_header_value("Authorization"));
    in.idempotencyKey = decoded(req.get_header_value("X-Idempotency-Key")).trimmed();
    in.remoteAddress = clientAddress(req, trustedProxy);
    return in;
}

// The connection closes after this reply (a body left unread, a refused one).
void closeAfterReply(httplib::Response& res) {
    if (ConnectionState* connection = currentConnection())
        connection->closeAfterReply = true;
    res.set_header("Connection", "close");
}

using ReplyStream = std::function<bool(const ReplyWriter&)>;

// A reply's text goes out in pieces of this size: a large reply is never
// copied whole, nor compressed whole, before the socket.
constexpr size_t kPieceBytes = 64 * 1024;

// Writes what `stream` makes to the sink in chunks, gzipped on the way when
// `gzip` (on a thread of its own beside the stream's work once the text is
// long); false cuts the connection before the closing chunk.
bool writeChunked(const ReplyStream& stream, bool gzip, httplib::DataSink& sink) {
    std::optional<GzipPipe> zip;
    if (gzip)
        zip.emplace(
            [&sink](std::string_view packed) { return sink.write(packed.data(), packed.size()); });
    const ReplyWriter writer = [&](std::string_view piece) {
        return zip ? zip->write(piece) : sink.write(piece.data(), piece.size());
    };
    try {
        if (!stream(writer))
            return false;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrona-server: a streamed reply failed: %s\n", e.what());
        return false;
    } catch (...) {
        std::fprintf(stderr, "veltrona-server: a streamed reply failed\n");
        return false;
    }
    if (zip && !zip->finish())
        return false;
    sink.done();
    return true;
}

// A streamed reply goes out in chunks as it is written, gzipped when the
// client accepts gzip; no more than a piece of it is held at a time.
void sendStreamed(httplib::Response& res, int status, ReplyStream stream) {
    res.status = status;
    const ConnectionState* connection = currentConnection();
    const bool gzip = connection && ReplyCompression::acceptsGzip(connection->acceptEncoding);
    if (gzip)
        res.set_header("Content-Encoding", "gzip");
    if (connection && !connection->acceptEncoding.empty())
        res.set_header("Vary", "Accept-Encoding");
    res.set_chunked_content_provider(
        "application/json", [stream = std::move(stream), gzip](size_t, httplib::DataSink& sink) {
            return writeChunked(stream, gzip, sink);
        });
}

void send(httplib::Response& res, const Reply& reply,
          const std::function<void()>& afterStreamedHead = nullptr) {
    // A busy server (503: a full parse budget, which frees up as the requests
    // under way are answered) or a limit (429) says when to come back.
    if (reply.status == 503 || reply.status == 429)
        res.set_header("Retry-After", std::to_string(reply.retryAfter > 0 ? reply.retryAfter
                                                                          : kRetryAfterSeconds));
    ConnectionState* connection = currentConnection();
    // What making a long reply took (the rows read, their JSON) goes back to
    // the system once it is sent, as a large body's does: else it stays with
    // the worker's heap, and many long replies on many workers leave the
    // server holding their sum.
    if (connection && reply.stream)
        connection->trimAfterReply = true;
    if (reply.stream && afterStreamedHead) {
        sendStreamed(res, reply.status,
                     [afterStreamedHead, stream = reply.stream](const ReplyWriter& out) {
                         afterStreamedHead();
                         return stream(out);
                     });
        return;
    }
    if (reply.stream) {
        sendStreamed(res, reply.status, reply.stream);
        return;
    }
    QByteArray text =
        reply.text.isNull() ? QJsonDocument(reply.body).toJson(QJsonDocument::Compact) : reply.text;
    if (connection && text.size() >= kTrimAfterReplyBytes)
        connection->trimAfterReply = true;
    if (size_t(text.size()) <= ReplyCompression::kMinBytes) {
        res.status = reply.status;
        if (text.size() > 0 && connection && !connection->acceptEncoding.empty())
            res.set_header("Vary", "Accept-Encoding");
        res.set_content(text.constData(), size_t(text.size()), "application/json");
        return;
    }
    // Large: written from the text as it stands, piece by piece (gzipped as
    // it goes when the client accepts gzip).
    if (connection && ReplyCompression::acceptsGzip(connection->acceptEncoding)) {
        sendStreamed(res, reply.status, [text = std::move(text)](const ReplyWriter& write) {
            for (qsizetype at = 0; at < text.size(); at += qsizetype(kPieceBytes)) {
                const qsizetype n = std::min<qsizetype>(qsizetype(kPieceBytes), text.size() - at);
                if (!write(std::string_view(text.constData() + at, size_t(n))))
                    return false;
            }
            return true;
        });
        return;
    }
    res.status = reply.status;
    if (connection && !connection->acceptEncoding.empty())
        res.set_header("Vary", "Accept-Encoding");
    const size_t size = size_t(text.size());
    res.set_content_provider(
        size, "application/json",
        [text = std::move(text)](size_t offset, size_t length, httplib::DataSink& sink) {
            return sink.write(text.constData() + offset, std::min(length, kPieceBytes));
        });
}
}  // namespace

VeltronaServer::VeltronaServer(ServerConfig config) : m_config(std::move(config)) {
    m_config.basePath = normalizedBasePath(m_config.basePath);
    registerAllModules(m_registry);
    m_parseBudget = std::make_unique<ParseBudget>(
        m_config.parseBudgetBytes,
        std::chrono::milliseconds(std::max(0, m_config.parseWaitMilliseconds)));
    m_dispatcher = std::make_unique<Dispatcher>(m_registry, m_store, m_config, m_parseBudget.get());
}

VeltronaServer::~VeltronaServer() {
    stop();
}

int VeltronaServer::start() {
    if (m_http)
        throw std::logic_error("the server is already running");
    try {
        m_store.open(m_config.dbPath);
    } catch (const std::exception& e) {
        throw std::runtime_error(QStringLiteral("Cannot open the database %1: %2")
                                     .arg(m_config.dbPath, QString::fromUtf8(e.what()))
                                     .toStdString());
    }

    // Restores a stop cut short after their switch go on; their businesses
    // wait for them.
    m_store.restoreUploads().resume(m_store, m_config);

    // Invoices due while the server was down are raised before the first request.
    try {
        runRecurringSchedule(m_store, m_config);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "recurring invoices: %s\n", e.what());
    }

    std::string trustedProxy;
    if (!m_config.trustedProxy.trimmed().isEmpty()) {
        trustedProxy = canonicalAddress(m_config.trustedProxy.trimmed().toStdString());
        if (trustedProxy.empty()) {
            m_store.close();
            throw std::runtime_error(
                QStringLiteral("The trusted proxy must be an IP address, not \"%1\"")
                    .arg(m_config.trustedProxy)
                    .toStdString());
        }
    }

    HashingGate::configure(m_config.hashingSlots, m_config.hashingQueue);
    HttpTransport::Limits limits;
    limits.head = std::chrono::seconds(m_config.requestHeadSeconds);
    limits.body = std::chrono::seconds(m_config.requestBodySeconds);
    limits.bodyGrace = std::chrono::seconds(m_config.bodyGraceSeconds);
    limits.minBodyRate = std::max(0, m_config.minBodyBytesPerSecond);
    limits.workers = size_t(std::max(1, m_config.workerThreads));
    limits.perAddress = std::max(0, m_config.maxConnectionsPerAddress);
    limits.bodiesPerSender = std::max(0, m_config.maxBodiesPerUser);
    limits.bodyBytesPerAddress = std::max<qint64>(0, m_config.bodyBufferBytesPerAddress);
    limits.bodyBytesPerAccount = std::max<qint64>(0, m_config.bodyBufferBytesPerAccount);
    limits.bodyBytes = std::max<qint64>(0, m_config.bodyBufferBytes);
    limits.smallBodyBytes = body_limits::kFormBytes;
    limits.largeBodyBytes = std::max<qint64>(0, m_config.largeBodyBufferBytes);
    limits.publicBodyBytes = std::max<qint64>(0, m_config.publicBodyBufferBytes);
    limits.publicBodyBytesPerAddress =
        std::max<qint64>(0, m_config.publicBodyBufferBytesPerAddress);
    limits.bodyReaders = std::max(0, m_config.maxBodyReaders);
    limits.bodyReadersPerAddress = std::max(0, m_config.maxBodyReadersPerAddress);
    limits.publicBodyReaders = std::max(0, m_config.maxPublicBodyReaders);
    limits.publicBodyReadersPerAddress = std::max(0, m_config.maxPublicBodyReadersPerAddress);
    limits.bodyRule = [this](std::string_view method, std::string_view target) {
        return bodyRuleOf(m_registry, m_config.basePath, method, target);
    };
    limits.bodyReadersPerAccount = std::max(0, m_config.maxBodyReadersPerAccount);
    limits.senderOf = [this](std::string_view authorization) {
        const auto sender = m_dispatcher->senderOf(decoded(std::string(authorization)));
        return sender ? std::optional(
                            HttpTransport::Sender{sender->user, sender->business, sender->account})
                      : std::nullopt;
    };
    limits.uncappedAddress = trustedProxy;
    auto http = std::make_unique<HttpTransport>(limits);
    // Only SO_REUSEADDR (quick restarts on the same port); the library's default
    // SO_REUSEPORT would let a second server share the port and split the traffic.
    http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Without TCP_NODELAY every small JSON reply waits ~40 ms for Nagle's timer.
    http->set_tcp_nodelay(true);
    http->set_keep_alive_timeout(m_config.keepAliveSeconds);
    http->set_keep_alive_max_count(size_t(std::max(1, m_config.keepAliveMaxRequests)));
    http->set_payload_max_length(kMaxBodyBytes);
    // Runs once the head is in, before any of the body is read: a body
    // declared too large is refused unread, and only the methods whose
    // handlers read the body themselves (below) may send one of unknown length.
    http->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        const bool readsOwnBody = req.method == "POST" || req.method == "PUT" ||
                                  req.method == "PATCH" || req.method == "DELETE";
        if (declaresTooMuch(req)) {
            closeAfterReply(res);
            send(res, Reply::failure(413, tooLarge()));
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!readsOwnBody && req.has_header("Transfer-Encoding")) {
            closeAfterReply(res);
            send(res, Reply::failure(400, QStringLiteral("This request takes no body.")));
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this, trustedProxy](const httplib::Request& req, httplib::Response& res) {
        send(res, m_dispatcher->handle(incoming(req, trustedProxy)), m_config.afterStreamedHead);
    };
    // Requests with a body: the dispatcher reads it only once the token has
    // been checked, and never more than the action allows (after any
    // Content-Encoding is undone, and for chunked bodies too). A declared
    // length is held against the parse budget before any of the body is
    // read; what comes beyond it is held as it comes. A body that stops
    // coming is answered 408.
    const auto bodyHandler = [this, trustedProxy](const httplib::Request& req,
                                                  httplib::Response& res,
                                                  const httplib::ContentReader& reader) {
        IncomingRequest in = incoming(req, trustedProxy);
        bool bodyRead = false;
        in.readBody = [&](ParseBudget::Lease& lease, qint64 maxBytes) -> QByteArray {
            const size_t most = std::min(kMaxBodyBytes, size_t(std::max<qint64>(0, maxBytes)));
            const size_t declared = declaredLength(req).value_or(0);
            if (declared > most)
                throw ApiError(413, tooLarge());
            lease.grow(qint64(declared));
            size_t held = declared;
            QByteArray body;
            body.reserve(qsizetype(declared));
            bool over = false;
            std::exception_ptr refused;
            const bool ok = reader([&](const char* data, size_t length) {
                const size_t size = size_t(body.size()) + length;
                if (size > most) {
                    over = true;
                    return false;
                }
                if (size > held) {
                    const size_t more =
                        std::min(std::max(size - held, kBodyStepBytes), most - held);
                    try {
                        lease.grow(qint64(more));
                    } catch (...) {
                        refused = std::current_exception();
                        return false;
                    }
                    held += more;
                }
                body.append(data, qsizetype(length));
                return true;
            });
            if (refused)
                std::rethrow_exception(refused);
            if (over)
                throw ApiError(413, tooLarge());
            ConnectionState* connection = currentConnection();
            if (!ok)
                throw ApiError(400, QStringLiteral("The request body could not be read."));
            bodyRead = true;
            if (connection && body.size() >= kTrimAfterBodyBytes)
                connection->trimAfterReply = true;
            lease.release(qint64(held) - body.size());
            return body;
        };
        const Reply reply = m_dispatcher->handle(in);
        if (!bodyRead)
            closeAfterReply(res);
        send(res, reply, m_config.afterStreamedHead);
    };
    const std::string any = ".*";
    http->Get(any, handler);
    http->Post(any, handler);
    http->Put(any, handler);
    http->Delete(any, handler);
    http->Patch(any, handler);
    http->Post(any, bodyHandler);
    http->Put(any, bodyHandler);
    http->Delete(any, bodyHandler);
    http->Patch(any, bodyHandler);
    http->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            send(res, Reply::failure(500, texts::serverError()));
        });
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Statuses the library sets itself (400 bad request line, 413 too large …).
        if (res.body.empty()) {
            const QString text = res.status == 413   ? tooLarge()
                                 : res.status == 404 ? texts::notFound()
                                                     : QStringLiteral("Bad request");
            send(res, Reply::failure(res.status, text));
        }
    });
    if (m_config.logRequests) {
        http->set_logger([](const httplib::Request& req, const httplib::Response& res) {
            // Method, path, action and status only: never headers or bodies.
            std::fprintf(stderr, "%s %s action=%s -> %d\n", req.method.c_str(), req.path.c_str(),
                         req.get_param_value("action").c_str(), res.status);
        });
    }

    const std::string host = m_config.host.toStdString();
    int port = m_config.port;
    if (port == 0) {
        port = http->bind_to_any_port(host);
    } else if (!http->bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0 || !http->widenBacklog(std::max(1, m_config.listenBacklog))) {
        m_store.close();
        throw std::runtime_error(QStringLiteral("Cannot listen on %1:%2")
                                     .arg(m_config.host)
                                     .arg(m_config.port)
                                     .toStdString());
    }

    m_http = std::move(http);
    m_port = port;
    m_thread = std::thread([server = m_http.get()] { server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_http->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    startScheduler();
    return port;
}

void VeltronaServer::stop() {
    if (!m_http)
        return;
    stopScheduler();
    // Work in turns stops at its next turn; a request still running after
    // the grace has its statements interrupted and its transaction rolled
    // back, so a stop never waits for a long request to end.
    m_store.beginStop();
    std::mutex mutex;
    std::condition_variable served;
    bool done = false;
    std::thread interrupter([&] {
        std::unique_lock<std::mutex> lock(mutex);
        if (!served.wait_for(lock, std::chrono::milliseconds(std::max(0, m_config.stopGraceMs)),
                             [&] { return done; }))
            m_store.interruptAll();
    });
    m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    served.notify_one();
    interrupter.join();
    m_http.reset();
    m_store.close();
}

int VeltronaServer::bodiesArriving() const {
    return m_http ? m_http->bodiesArriving() : 0;
}

qint64 VeltronaServer::bytesArriving() const {
    return m_http ? m_http->bytesArriving() : 0;
}

int VeltronaServer::runSchedule() {
    if (!m_http)
        throw std::logic_error("runSchedule needs a started server");
    return runRecurringSchedule(m_store, m_config);
}

void VeltronaServer::startScheduler() {
    if (m_config.scheduleIntervalSeconds <= 0)
        return;
    m_schedulerStopping = false;
    m_scheduler = std::thread([this,
                               interval = std::chrono::seconds(m_config.scheduleIntervalSeconds)] {
        std::unique_lock<std::mutex> lock(m_schedulerMutex);
        while (!m_schedulerWake.wait_for(lock, interval, [this] { return m_schedulerStopping; })) {
            lock.unlock();
            try {
                runRecurringSchedule(m_store, m_config);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "recurring invoices: %s\n", e.what());
            }
            lock.lock();
        }
    });
}

void VeltronaServer::stopScheduler() {
    {
        std::lock_guard<std::mutex> guard(m_schedulerMutex);
        m_schedulerStopping = true;
    }
    m_schedulerWake.notify_all();
    if (m_scheduler.joinable())
        m_scheduler.join();
}

qint64 VeltronaServer::seedBusiness(const QString& email, const QString& businessName,
                                    const QString& role) {
    if (!m_http)
        throw std::logic_error("seedBusiness needs a started server");
    const auto parsedRole = roleFromText(role);
    if (!parsedRole)
        throw std::invalid_argument("unknown role");
    return m_store.locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const auto user = Accounts::findUserByEmail(db, email);
            if (!user)
                throw std::invalid_argument("no user with that e-mail address");
            return Accounts::createBusiness(db, user->id, businessName, *parsedRole);
        });
    });
}

}  // namespace srv
