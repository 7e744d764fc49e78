#include "http/http_transport.h"

#include "http/body_arrivals.h"
#include "http/body_gate.h"
#include "http/body_places.h"
#include "http/connection.h"
#include "http/refusals.h"
#include "http/request_reader.h"
#include "http/request_stream.h"
#include "http/socket_calls.h"
#include "http/waiting_room.h"
#include "http/worker_pool.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace srv {

namespace {

using std::chrono::milliseconds;
using transport_detail::Clock;
using transport_detail::Connection;

thread_local ConnectionState* t_connection = nullptr;

// A worker that has answered (or taken a new connection) waits this long
// for the client's next request before it hands the connection to the
// waiting room: a client that sends at once is read and answered by the
// thread that is already running, as a blocking server would, without two
// hand-overs between threads (each a wake-up the scheduler may delay on a
// busy machine). At most a quarter of the workers wait so at once, so clients
// that send nothing cannot keep them.
constexpr milliseconds kWorkerLinger{10};

// One of the workers that may wait for a client; empty when enough do.
class LingerTurn {
public:
    LingerTurn(std::atomic<int>& lingering, int most) : m_lingering(lingering) {
        m_taken = m_lingering.fetch_add(1) < most;
        if (!m_taken)
            m_lingering.fetch_sub(1);
    }
    ~LingerTurn() {
        if (m_taken)
            m_lingering.fetch_sub(1);
    }
    LingerTurn(const LingerTurn&) = delete;
    LingerTurn& operator=(const LingerTurn&) = delete;
    explicit operator bool() const { return m_taken; }

private:
    std::atomic<int>& m_lingering;
    bool m_taken = false;
};

// Hands the heap's free memory back to the system, unless another thread is
// doing so already: one pass covers every thread's heap, and passes one after
// another would hold up the threads that allocate meanwhile.
void trimFreedMemory() {
    static std::atomic_flag trimming = ATOMIC_FLAG_INIT;
    if (trimming.test_and_set())
        return;
    malloc_trim(0);
    trimming.clear();
}

milliseconds timeoutOf(time_t sec, time_t usec) {
    return milliseconds(sec * 1000 + usec / 1000);
}

transport_detail::Arrivals::Bounds arrivalBounds(const HttpTransport::Limits& limits) {
    transport_detail::Arrivals::Bounds bounds;
    bounds.perSender = limits.bodiesPerSender;
    bounds.perAddress = limits.bodyBytesPerAddress;
    bounds.perAccount = limits.bodyBytesPerAccount;
    bounds.total = limits.bodyBytes;
    bounds.small = limits.smallBodyBytes;
    bounds.large = limits.largeBodyBytes;
    bounds.uncapped = limits.uncappedAddress;
    return bounds;
}

// Sign-ins, registrations and resets: a few small bodies from each address.
transport_detail::Arrivals::Bounds publicBounds(const HttpTransport::Limits& limits) {
    transport_detail::Arrivals::Bounds bounds;
    bounds.perAddress = limits.publicBodyBytesPerAddress;
    bounds.total = limits.publicBodyBytes;
    bounds.uncapped = limits.uncappedAddress;
    return bounds;
}

}  // namespace

std::string canonicalAddress(std::string_view address) {
    std::string text(address);
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    in_addr v4{};
    char out[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1)
        return inet_ntop(AF_INET, &v4, out, sizeof(out)) ? std::string(out) : std::string();
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1)
        return {};
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4, &v6.s6_addr[12], sizeof(v4));
        return inet_ntop(AF_INET, &v4, out, sizeof(out)) ? std::string(out) : std::string();
    }
    return inet_ntop(AF_INET6, &v6, out, sizeof(out)) ? std::string(out) : std::string();
}

ConnectionState* currentConnection() {
    return t_connection;
}

HttpTransport::HttpTransport(Limits limits)
    : m_limits(std::move(limits)),
      m_slots(std::make_shared<transport_detail::AddressSlots>(m_limits.perAddress,
                                                               m_limits.uncappedAddress)),
      m_arrivals(std::make_shared<transport_detail::Arrivals>(arrivalBounds(m_limits))),
      m_publicArrivals(std::make_shared<transport_detail::Arrivals>(publicBounds(m_limits))),
      m_refusals(std::make_shared<const transport_detail::Refusals>(m_limits)),
      m_bodies(
          std::make_shared<transport_detail::BodyGate>(m_limits, m_arrivals, m_publicArrivals)) {
    new_task_queue = [this] {
        const milliseconds idle = timeoutOf(keep_alive_timeout_sec_, 0);
        auto room =
            std::make_shared<transport_detail::WaitingRoom>(m_limits, idle, m_bodies, m_refusals);
        m_reader = std::make_shared<const transport_detail::RequestReader>(m_limits, idle, m_bodies,
                                                                           m_refusals);
        auto* pool = new transport_detail::Pool(std::max<size_t>(1, m_limits.workers), room);
        room->start([this, pool](std::shared_ptr<Connection> connection) {
            pool->enqueue([this, connection] { serve(connection); });
        });
        m_bodies->onFreed([weak = std::weak_ptr<transport_detail::WaitingRoom>(room)] {
            if (const auto r = weak.lock())
                r->wake();
        });
        m_room = std::move(room);
        return pool;
    };
}

HttpTransport::~HttpTransport() {
    m_bodies->onFreed(nullptr);
}

bool HttpTransport::widenBacklog(int backlog) {
    return ::listen(svr_sock_, backlog) == 0;
}

int HttpTransport::bodiesArriving() const {
    return m_arrivals->bodies() + m_publicArrivals->bodies();
}

std::int64_t HttpTransport::bytesArriving() const {
    return m_arrivals->bytes() + m_publicArrivals->bytes();
}

bool HttpTransport::process_and_close_socket(socket_t sock) {
    std::string peer;
    int port = 0;
    if (!transport_detail::remoteAddress(sock, peer, port)) {
        // Gone before it was looked at: nobody to answer.
        transport_detail::closeSocket(sock);
        return true;
    }
    auto connection = std::make_shared<Connection>(sock, canonicalAddress(peer));
    connection->requestsLeft = std::max<size_t>(1, keep_alive_max_count_);
    if (m_slots->capped(connection->address)) {
        if (!m_slots->take(connection->address)) {
            if (transport_detail::answerUnread(sock, "429 Too Many Requests",
                                               m_refusals->connections)) {
                connection->startDraining(m_limits.body);
                m_room->add(std::move(connection));
            }
            return true;
        }
        connection->addressSlot = m_slots;
    }
    // Most clients send their request right after connecting: one that
    // comes at once runs on this worker without a detour.
    if (readHere(connection))
        serve(std::move(connection));
    return true;
}

void HttpTransport::serve(std::shared_ptr<Connection> connection) {
    do {
        Connection& c = *connection;
        // c.buffer starts with a whole request (or, for one refused unread, its head).
        transport_detail::RequestStream stream(c.sock,
                                               timeoutOf(write_timeout_sec_, write_timeout_usec_),
                                               svr_sock_, std::move(c.buffer), c.continued);
        c.buffer.clear();
        ConnectionState state;
        t_connection = &state;
        bool connectionClosed = false;
        const bool ok = process_request(
            stream, c.requestsLeft <= 1, connectionClosed, [&](httplib::Request& req) {
                state.acceptEncoding = req.get_header_value("Accept-Encoding");
                req.headers.erase("Accept-Encoding");
            });
        t_connection = nullptr;
        c.leaveBodyPlace();
        --c.requestsLeft;
        if (state.trimAfterReply)
            trimFreedMemory();
        if (state.closeAfterReply) {
            c.startDraining(m_limits.body);
            m_room->add(std::move(connection));
            return;
        }
        if (!ok || connectionClosed || c.requestsLeft == 0)
            return;
        c.buffer = stream.takeBuffered();
        c.nextRequest();
    } while (readHere(connection));
}

bool HttpTransport::readHere(std::shared_ptr<Connection>& connection) {
    Connection& c = *connection;
    const LingerTurn turn(m_lingering, std::max(1, int(m_limits.workers / 4)));
    const auto until = Clock::now() + (turn ? kWorkerLinger : milliseconds(0));
    // What is in the buffer already (a request sent before the last reply
    // was read) is looked at first.
    c.changed = !c.buffer.empty();
    for (;;) {
        if (!m_reader->receive(c))
            return false;
        if (c.changed) {
            c.changed = false;
            if (m_reader->advance(c))
                return true;
            if (c.closing)
                return false;
            // Refused (drained there) or waiting for a place.
            if (c.phase == Connection::Phase::Draining || c.phase == Connection::Phase::Queued)
                break;
        }
        const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
        if (left.count() <= 0)
            break;
        pollfd pfd{c.sock, POLLIN, 0};
        if (::poll(&pfd, 1, int(left.count())) < 0 && errno != EINTR) {
            transport_detail::logFault("waiting for a client's next request", errno);
            break;
        }
    }
    m_room->add(std::move(connection));
    return false;
}

}  // namespace srv
