/*
 * Runs the HTTP server: each request is copied into an IncomingRequest, handled by the dispatcher
 * and answered as compact JSON. start opens the store, binds the port and runs the accept loop on
 * its own thread; stop undoes this in reverse. A set m_http marks the server as running, and
 * start, stop and seedBusiness all test it.
 */
#include "http/veltrona_server.h"

#include "core/database/sqlite_db.h"
#include "http/dispatcher.h"
#include "modules/modules.h"
#include "store/accounts.h"

#include <httplib.h>
#include <sys/socket.h>

#include <QJsonDocument>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace srv {

namespace {
constexpr size_t kMaxBodyBytes = 32 * 1024 * 1024;

QString decoded(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

IncomingRequest incoming(const httplib::Request& req) {
    IncomingRequest in;
    in.method = decoded(req.method);
    in.path = decoded(req.path);
    for (const auto& [key, value] : req.params) {
        const QString k = decoded(key);
        // The first value of a repeated parameter wins: "action=a&action=b" is read as "a".
        if (!in.query.contains(k))
            in.query.insert(k, decoded(value));
    }
    in.body = QByteArray(req.body.data(), qsizetype(req.body.size()));
    in.authorization = decoded(req.get_header_value("Authorization"));
    in.idempotencyKey = decoded(req.get_header_value("X-Idempotency-Key")).trimmed();
    return in;
}

void send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    res.set_content(QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString(),
                    "application/json");
}
}  // namespace

VeltronaServer::VeltronaServer(ServerConfig config) : m_config(std::move(config)) {
    // The path is normalised and the registry filled before the dispatcher is built from them.
    m_config.basePath = normalizedBasePath(m_config.basePath);
    registerAllModules(m_registry);
    m_dispatcher = std::make_unique<Dispatcher>(m_registry, m_store, m_config);
}

VeltronaServer::~VeltronaServer() {
    // Destroying a std::thread that is still joinable ends the process, so the loop must be
    // stopped and joined first.
    stop();
}

// Returns the port really bound, which matters when the configured one is 0. Throws logic_error if
// already running, and runtime_error if the database cannot be opened or the port cannot be bound.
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

    // Kept local until the port is bound, so a failed start leaves m_http empty and start can be
    // called again.
    auto http = std::make_unique<httplib::Server>();
    // Only SO_REUSEADDR (quick restarts on the same port); the library's default
    // SO_REUSEPORT would let a second server share the port and split the traffic.
    http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    // Without TCP_NODELAY every small JSON reply waits ~40 ms for Nagle's timer.
    http->set_tcp_nodelay(true);
    http->set_keep_alive_timeout(m_config.keepAliveSeconds);
    // At least one request per connection: a negative setting cast straight to size_t would become
    // a huge limit.
    http->set_keep_alive_max_count(size_t(std::max(1, m_config.keepAliveMaxRequests)));
    http->set_payload_max_length(kMaxBodyBytes);
    // Captures this and runs on the library's worker threads, so the dispatcher and store must
    // outlive them; stop sees to that.
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        send(res, m_dispatcher->handle(incoming(req)));
    };
    // One pattern for all paths leaves the routing to the dispatcher.
    const std::string any = ".*";
    http->Get(any, handler);
    http->Post(any, handler);
    http->Put(any, handler);
    http->Delete(any, handler);
    http->Patch(any, handler);
    // The exception's own text is not sent; the client gets only the general server error.
    http->set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            send(res, Reply::failure(500, texts::serverError()));
        });
    // The library calls this for handler replies with an error status too. Such a reply already
    // has a body, so a 422 from the dispatcher passes through unchanged.
    http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Statuses the library sets itself (400 bad request line, 413 too large …).
        if (res.body.empty()) {
            const QString text = res.status == 413   ? QStringLiteral("The request is too large.")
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
    if (port <= 0) {
        // Must be closed here, because stop returns at once while m_http is empty.
        m_store.close();
        throw std::runtime_error(QStringLiteral("Cannot listen on %1:%2")
                                     .arg(m_config.host)
                                     .arg(m_config.port)
                                     .toStdString());
    }

    m_http = std::move(http);
    m_port = port;
    // The thread holds a plain pointer to the server, so m_http may be reset only after the join.
    m_thread = std::thread([server = m_http.get()] { server->listen_after_bind(); });
    // stop() is a no-op until the accept loop runs, so wait for it here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The wait is bounded, so a loop that never comes up cannot hang start.
    while (!m_http->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

// Order matters: the loop is stopped and joined before the server is freed, and the store is
// closed last because requests in progress may still use it. A second call does nothing.
void VeltronaServer::stop() {
    if (!m_http)
        return;
    m_http->stop();
    if (m_thread.joinable())
        m_thread.join();
    m_http.reset();
    m_store.close();
}

qint64 VeltronaServer::seedBusiness(const QString& email, const QString& businessName,
                                    const QString& role) {
    // The store is open only between start and stop.
    if (!m_http)
        throw std::logic_error("seedBusiness needs a started server");
    const auto parsedRole = roleFromText(role);
    if (!parsedRole)
        throw std::invalid_argument("unknown role");
    // The user lookup and the creation share one lock and one transaction, so no other holder of
    // the store's lock can change the user between them. The result is what createBusiness
    // returns.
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
