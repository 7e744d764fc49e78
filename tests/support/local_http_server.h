#pragma once

// The one HTTP server the tests run on 127.0.0.1 (fakes, scripted servers,
// proxies). Two things make it safe and quick on a loaded machine:
// - start() returns only once the accept loop runs: cpp-httplib 0.11 loses a
//   stop() issued before that, and the test would then hang until its time-out;
// - every connection is closed after one reply, so stop() never waits for an
//   idle keep-alive connection (5 s each in cpp-httplib).

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace test {

class LocalHttpServer {
public:
    // Answers every request (GET, POST, PUT, PATCH, DELETE, any path). Runs on
    // the server's worker threads.
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit LocalHttpServer(Handler handler);
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // The first start() takes a free port, later ones the same port again (a
    // server that goes away and comes back). No-op while running. Throws
    // std::runtime_error when the port cannot be bound.
    void start();
    // Closes the listening socket and waits for requests under way; clients
    // then find no server at all. No-op when stopped.
    void stop();
    bool isRunning() const { return m_http != nullptr; }

    int port() const { return m_port; }
    // "http://127.0.0.1:<port>/erp/api"
    QString baseUrl() const;

private:
    Handler m_handler;
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace test
