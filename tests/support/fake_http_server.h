#pragma once

// A scripted HTTP server on 127.0.0.1 for client tests: every request is
// recorded and answered by a handler the test chooses. Also a port where
// nothing listens and a listener that never completes a connection, for
// refused connections and connect time-outs.

#include "support/local_http_server.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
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
    QString targetText() const { return QString::fromStdString(target); }
    QJsonObject json() const {
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    }
};

// Serving from construction on; stop() takes it away and start() brings it
// back on the same address.
class FakeHttpServer {
public:
    using Handler = LocalHttpServer::Handler;

    FakeHttpServer()
        : m_http([this](const httplib::Request& req, httplib::Response& res) {
              Handler h;
              {
                  std::lock_guard lock(m_mutex);
                  m_requests.push_back({req.method, req.target, req.body, req.headers});
                  h = m_handler;
              }
              if (h)
                  h(req, res);
          }) {
        m_http.start();
    }

    void start() { m_http.start(); }
    void stop() { m_http.stop(); }

    int port() const { return m_http.port(); }
    QString baseUrl() const { return m_http.baseUrl(); }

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
    void reply(int status, const char* body, int delayMs = 0) {
        reply(status, std::string(body), delayMs);
    }
    void reply(int status, const QByteArray& body, int delayMs = 0) {
        reply(status, body.toStdString(), delayMs);
    }
    void reply(int status, const QJsonObject& body) {
        reply(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    std::vector<RecordedRequest> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    RecordedRequest last() const {
        std::lock_guard lock(m_mutex);
        return m_requests.empty() ? RecordedRequest{} : m_requests.back();
    }
    void clearRequests() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    mutable std::mutex m_mutex;
    Handler m_handler;
    std::vector<RecordedRequest> m_requests;
    LocalHttpServer m_http;  // last: stopped before the members its handler uses go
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
    BlackholeListener(const BlackholeListener&) = delete;
    BlackholeListener& operator=(const BlackholeListener&) = delete;
    int port() const { return m_port; }
    bool ready() const { return m_ready; }

private:
    int m_listen = -1;
    int m_port = 0;
    bool m_ready = false;
    std::vector<int> m_fillers;
};

}  // namespace test
