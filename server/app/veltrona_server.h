#pragma once

#include "base/server_config.h"
#include "http/parse_budget.h"
#include "modules/action_context.h"
#include "store/server_store.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace srv {

class Dispatcher;
class HttpTransport;

// The stand-in business server, usable in-process:
//     srv::VeltronaServer server(config);
//     const int port = server.start();   // serving on a background thread
//     …
//     server.stop();
class VeltronaServer {
public:
    explicit VeltronaServer(ServerConfig config);
    ~VeltronaServer();
    VeltronaServer(const VeltronaServer&) = delete;
    VeltronaServer& operator=(const VeltronaServer&) = delete;

    // Opens the database (migrating it), binds config().port (0 picks a free
    // port) and serves on a background thread. Returns the port. Throws
    // std::runtime_error when the database cannot be opened or the address
    // cannot be bound.
    int start();
    // Stops serving, waits for requests under way, closes the database.
    // start() may be called again afterwards.
    void stop();
    bool isRunning() const { return m_http != nullptr; }
    int port() const { return m_port; }
    const ServerConfig& config() const { return m_config; }

    // Test and demo seeding, no HTTP action: a new business named businessName
    // in which the registered user with this e-mail holds `role` ("owner",
    // "manager", "accountant" or "staff"). It becomes the user's default, so
    // their next login is scoped to it. Needs a started server. Throws
    // std::invalid_argument for an unknown user or role.
    qint64 seedBusiness(const QString& email, const QString& businessName, const QString& role);

    // Raises the recurring invoices due by today now (start() does it once
    // before serving, then every config().scheduleIntervalSeconds); returns
    // how many it raised. Needs a started server.
    int runSchedule();

    // The database behind the server, for tests that need to hold its write lock.
    ServerStore& store() { return m_store; }
    // The bytes request bodies hold against config().parseBudgetBytes now.
    qint64 bodyBytesHeld() const { return m_parseBudget->inUse(); }
    // Request bodies on their way now (read in part, not yet whole), and the
    // bytes read of them. Needs a started server.
    int bodiesArriving() const;
    qint64 bytesArriving() const;

private:
    ServerConfig m_config;
    ServerStore m_store;
    ActionRegistry m_registry;
    std::unique_ptr<ParseBudget> m_parseBudget;
    std::unique_ptr<Dispatcher> m_dispatcher;
    std::unique_ptr<HttpTransport> m_http;
    std::thread m_thread;
    int m_port = 0;

    // The schedule's timer: a thread that sleeps until the next interval or stop().
    void startScheduler();
    void stopScheduler();
    std::thread m_scheduler;
    std::mutex m_schedulerMutex;
    std::condition_variable m_schedulerWake;
    bool m_schedulerStopping = false;
};

}  // namespace srv
