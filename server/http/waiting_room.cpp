#include "http/waiting_room.h"

#include "http/socket_calls.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <system_error>

namespace srv::transport_detail {

namespace {
// After a failed wait the loop pauses this long before the next, so a fault
// that persists (no memory for the poll) does not spin a core.
constexpr milliseconds kAfterFault{100};
}  // namespace

WaitingRoom::WaitingRoom(const TransportLimits& limits, milliseconds idle,
                         std::shared_ptr<BodyGate> bodies, std::shared_ptr<const Refusals> refusals)
    : m_reader(limits, idle, std::move(bodies), std::move(refusals)) {
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        throw std::system_error(errno, std::generic_category(),
                                "veltrona-server: no event descriptor for the waiting room");
}

WaitingRoom::~WaitingRoom() {
    stop();
    if (m_wake >= 0 && ::close(m_wake) != 0 && errno != EINTR)
        logFault("closing the waiting room's event descriptor", errno);
}

void WaitingRoom::start(Ready ready) {
    m_ready = std::move(ready);
    m_thread = std::thread([this] { run(); });
}

void WaitingRoom::add(std::shared_ptr<Connection> connection) {
    if (connection->phase == Connection::Phase::Idle)
        connection->deadline = Clock::now() + m_reader.idleTime();
    else if (connection->phase != Connection::Phase::Draining)
        connection->deadline = Clock::now() + m_reader.headTime();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_incoming.push_back(std::move(connection));
    }
    wake();
}

void WaitingRoom::wake() {
    const uint64_t one = 1;
    for (;;) {
        if (::write(m_wake, &one, sizeof(one)) == ssize_t(sizeof(one)))
            return;
        if (errno == EINTR)
            continue;
        // The counter is full: the thread has wake-ups waiting already.
        if (errno == EAGAIN)
            return;
        // Nothing else is expected of an event descriptor; the thread still
        // looks at every connection at least once a second, so a lost wake-up
        // delays, never strands, a request.
        logFault("waking the waiting room", errno);
        return;
    }
}

void WaitingRoom::drainWakes() {
    uint64_t count = 0;
    for (;;) {
        if (::read(m_wake, &count, sizeof(count)) == ssize_t(sizeof(count)))
            return;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN)
            logFault("reading the waiting room's wake-ups", errno);
        return;
    }
}

void WaitingRoom::stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopped)
            return;
        m_stopped = true;
    }
    wake();
    if (m_thread.joinable())
        m_thread.join();
    std::vector<std::shared_ptr<Connection>> left;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        left.swap(m_incoming);
    }
}

void WaitingRoom::run() {
    std::vector<std::shared_ptr<Connection>> watched;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                break;
            for (auto& c : m_incoming) {
                c->changed = true;
                watched.push_back(std::move(c));
            }
            m_incoming.clear();
        }
        // The thread is the only one that moves waiting requests on: it
        // never ends but on stop. A fault in one turn (no memory for a
        // buffer) is told and the next turn goes on; each connection's
        // deadline still ends it in time.
        try {
            turn(watched);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "veltrona-server: the waiting room: %s\n", e.what());
            std::this_thread::sleep_for(kAfterFault);
        } catch (...) {
            std::fprintf(stderr, "veltrona-server: the waiting room failed a turn\n");
            std::this_thread::sleep_for(kAfterFault);
        }
    }
    watched.clear();
}

void WaitingRoom::turn(std::vector<std::shared_ptr<Connection>>& watched) {
    // Connections that read something, or wait for a place, go on as far as
    // they may, oldest first; those whose time is up are answered or closed.
    auto next = Clock::now() + std::chrono::seconds(1);
    for (auto& c : watched) {
        if (c->changed || c->phase == Connection::Phase::Queued) {
            c->changed = false;
            if (c->phase != Connection::Phase::Draining && m_reader.advance(*c)) {
                m_ready(std::move(c));
                continue;
            }
        }
        if (!c->closing && c->deadline <= Clock::now() && !m_reader.expire(*c))
            c->closing = true;
        if (c->closing)
            c.reset();
        else
            next = std::min(next, c->deadline);
    }
    std::erase(watched, nullptr);

    // A whole request waiting for a place is not read: a next one's bytes
    // wait in the client's socket.
    std::vector<pollfd>& fds = m_fds;
    std::vector<Connection*>& polled = m_polled;
    fds.clear();
    polled.clear();
    fds.push_back({m_wake, POLLIN, 0});
    for (const auto& c : watched) {
        if (c->phase != Connection::Phase::Queued) {
            fds.push_back({c->sock, POLLIN, 0});
            polled.push_back(c.get());
        }
    }
    const auto wait = std::chrono::duration_cast<milliseconds>(next - Clock::now()).count() + 1;
    const int rc = ::poll(fds.data(), fds.size(), int(std::max<long long>(wait, 1)));
    if (rc < 0) {
        if (errno != EINTR) {
            // No memory for the wait, or more connections than descriptors
            // may be polled: told, and tried again after a pause. Deadlines
            // are still kept meanwhile.
            logFault("the waiting room's poll", errno);
            std::this_thread::sleep_for(kAfterFault);
        }
        return;
    }
    if (rc == 0)
        return;
    if (fds[0].revents != 0)
        drainWakes();
    for (size_t i = 0; i < polled.size(); ++i) {
        if (fds[i + 1].revents == 0)
            continue;
        Connection* c = polled[i];
        if (!m_reader.receive(*c))
            c->closing = true;
    }
    std::erase_if(watched, [](const std::shared_ptr<Connection>& c) { return c->closing; });
}

}  // namespace srv::transport_detail
