#include "support/local_http_server.h"

#include <httplib.h>
#include <sys/socket.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace test {

LocalHttpServer::LocalHttpServer(Handler handler) : m_handler(std::move(handler)) {}

LocalHttpServer::~LocalHttpServer() {
    stop();
}

void LocalHttpServer::start() {
    if (m_http)
        return;
    auto http = std::make_unique<httplib::Server>();
    // SO_REUSEADDR only: a restart may take its port back at once, and no other
    // server can share it (the library's default SO_REUSEPORT would allow that).
    http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    });
    http->set_tcp_nodelay(true);
    http->set_keep_alive_max_count(1);
    const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
        m_handler(req, res);
    };
    const std::string any = ".*";
    http->Get(any, dispatch);
    http->Post(any, dispatch);
    http->Put(any, dispatch);
    http->Patch(any, dispatch);
    http->Delete(any, dispatch);

    if (m_port == 0) {
        const int port = http->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = port;
    } else if (!http->bind_to_port("127.0.0.1", m_port)) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(m_port));
    }

    m_http = std::move(http);
    m_thread = std::thread([server = m_http.get()] { server->listen_after_bind(); });
    // Until the loop runs, stop() would be lost. The thread sets is_running()
    // first thing, so this wait is short even on a loaded machine; the bound
    // is only there so that a broken library cannot hang the test forever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!m_http->is_running()) {
        if (std::chrono::steady_clock::now() > deadline) {
            throw std::runtime_error("the test HTTP server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void LocalHttpServer::stop() {
    if (!m_http)
        return;
    m_http->stop();
    m_thread.join();
    m_http.reset();
}

QString LocalHttpServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_port);
}

}  // namespace test
