#pragma once

// A pass-through HTTP proxy on 127.0.0.1 in front of a test server: every
// request is forwarded unchanged and its method and target are recorded, so
// a test can check what the client asked of the real server.

#include <httplib.h>

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <thread>

namespace test {

class RecordingProxy {
public:
    explicit RecordingProxy(int targetPort) : m_targetPort(targetPort) { start(); }
    ~RecordingProxy() { stop(); }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    // stop() takes the proxy down, so the client finds no server at all;
    // start() brings it back on the same port.
    void start() {
        if (m_server)
            return;
        m_server = std::make_unique<httplib::Server>();
        const auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(m_mutex);
                m_requests << QString::fromStdString(req.method + " " + req.target);
            }
            httplib::Client client("127.0.0.1", m_targetPort);
            httplib::Headers headers;
            for (const auto& [name, value] : req.headers) {
                if (name == "Authorization" || name == "X-Idempotency-Key")
                    headers.emplace(name, value);
            }
            const std::string type = req.get_header_value("Content-Type");
            httplib::Result r = req.method == "GET" ? client.Get(req.target, headers)
                                : req.method == "DELETE"
                                    ? client.Delete(req.target, headers)
                                    : client.Post(req.target, headers, req.body,
                                                  type.empty() ? "application/json" : type);
            if (!r) {
                res.status = 502;
                return;
            }
            res.status = r->status;
            res.set_content(r->body, r->get_header_value("Content-Type"));
        };
        m_server->Get(".*", forward);
        m_server->Post(".*", forward);
        m_server->Delete(".*", forward);
        // One request a connection: stopping never waits for idle keep-alives.
        m_server->set_keep_alive_max_count(1);
        if (m_port == 0)
            m_port = m_server->bind_to_any_port("127.0.0.1");
        else
            m_server->bind_to_port("127.0.0.1", m_port);
        m_thread = std::thread([s = m_server.get()] { s->listen_after_bind(); });
    }
    void stop() {
        if (!m_server)
            return;
        m_server->stop();
        m_thread.join();
        m_server.reset();
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_port); }

    // "GET /erp/api/parties.php?action=list&…", oldest first.
    QStringList requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_requests.clear();
    }

private:
    int m_targetPort;
    int m_port = 0;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_requests;
};

}  // namespace test
