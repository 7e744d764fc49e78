#pragma once

#include "http/request_reader.h"

#include <poll.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace srv::transport_detail {

// One thread watching every connection that is not running a request: it
// reads each request's head and body as they come, until the request is
// whole (then it goes to a worker, with a place if it has a body), its time
// is up or the client leaves.
class WaitingRoom {
public:
    using Ready = std::function<void(std::shared_ptr<Connection>)>;

    // Throws std::system_error when the system gives no way to wake the thread.
    WaitingRoom(const TransportLimits& limits, milliseconds idle, std::shared_ptr<BodyGate> bodies,
                std::shared_ptr<const Refusals> refusals);
    ~WaitingRoom();
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    void start(Ready ready);
    // Watches the connection in its phase from now on. After stop() the
    // connection is closed instead.
    void add(std::shared_ptr<Connection> connection);
    // Looks at the connections again (a place came free).
    void wake();
    // Closes every connection waiting here; later ones are closed as they come.
    void stop();

private:
    void run();
    // One look at every watched connection and one wait for the next event.
    void turn(std::vector<std::shared_ptr<Connection>>& watched);
    // What the wake-up counter holds, read so that the next poll waits again.
    void drainWakes();

    RequestReader m_reader;
    // The run's poll list, kept from turn to turn so a turn allocates nothing.
    std::vector<pollfd> m_fds;
    std::vector<Connection*> m_polled;
    Ready m_ready;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_incoming;
    bool m_stopped = false;
    std::thread m_thread;
};

}  // namespace srv::transport_detail
