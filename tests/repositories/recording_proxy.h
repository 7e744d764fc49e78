#pragma once

// A pass-through HTTP proxy on 127.0.0.1 in front of a test server: every
// request is forwarded unchanged and its method and target are recorded, so
// a test can check what the client asked of the real server.

#include "support/local_http_server.h"

#include <httplib.h>

#include <QString>
#include <QStringList>
#include <mutex>

namespace test {

class RecordingProxy {
public:
    explicit RecordingProxy(int targetPort)
        : m_targetPort(targetPort),
          m_http(
              [this](const httplib::Request& req, httplib::Response& res) { forward(req, res); }) {
        m_http.start();
    }
    RecordingProxy(const RecordingProxy&) = delete;
    RecordingProxy& operator=(const RecordingProxy&) = delete;

    // stop() takes the proxy down, so the client finds no server at all;
    // start() brings it back on the same port.
    void start() { m_http.start(); }
    void stop() { m_http.stop(); }

    QString baseUrl() const { return m_http.baseUrl(); }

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
    void forward(const httplib::Request& req, httplib::Response& res) {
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
    }

    int m_targetPort;
    mutable std::mutex m_mutex;
    QStringList m_requests;
    LocalHttpServer m_http;  // last: stopped before the members its handler uses go
};

}  // namespace test
