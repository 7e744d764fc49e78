#pragma once

// A tiny HTTP server on 127.0.0.1 for client tests: every request is recorded
// and answered by a handler the test chooses. Also a listener that never
// completes a connection, for connect time-outs.

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QString>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace test {

struct RecordedRequest {
    std::string method;
    std::string target;  // as sent, query included
    std::string body;
    httplib::Headers headers;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    QString header(const std::string& name) const {
        const auto it = headers.find(name);
        return it == headers.end() ? QString() : QString::fromStdString(it->second);
    }
};

class FakeHttpServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    FakeHttpServer() {
        const auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
            Handler h;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back({req.method, req.target, req.body, req.headers});
                h = m_handler;
            }
            if (h)
                h(req, res);
        };
        m_server.Get(".*", dispatch);
        m_server.Post(".*", dispatch);
        m_server.Put(".*", dispatch);
        m_server.Delete(".*", dispatch);
        m_server.set_tcp_nodelay(true);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~FakeHttpServer() {
        m_server.stop();
        m_thread.join();
    }

    int port() const { return m_port; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_port); }

    void setHandler(Handler h) {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(h);
    }
    // Every request gets this status and body, after delayMs.
    void reply(int status, std::string body, int delayMs = 0) {
        setHandler([status, body, delayMs](const httplib::Request&, httplib::Response& res) {
            if (delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clearRequests() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
};

// A port where nothing listens: connections are refused.
inline int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A listening socket whose accept queue is full and never drained: Linux then
// drops further SYNs, so a new connection hangs in its handshake until the
// client gives up. ready() says whether a hanging connect was observed.
class BlackholeListener {
public:
    BlackholeListener() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 32 && !m_ready; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0)
                m_ready = true;  // still in its handshake
        }
    }
    ~BlackholeListener() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listen);
    }
    int port() const { return m_port; }
    bool ready() const { return m_ready; }

private:
    int m_listen = -1;
    int m_port = 0;
    bool m_ready = false;
    std::vector<int> m_fillers;
};

}  // namespace test
