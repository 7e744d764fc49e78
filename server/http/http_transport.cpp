#include "http/http_transport.h"

#include "http/body_arrivals.h"
#include "http/body_gate.h"
#include "http/body_places.h"
#include "http/connection.h"
#include "http/refusals.h"
#include "http/request_stream.h"
#include "http/socket_calls.h"
#include "http/waiting_room.h"
#include "http/worker_pool.h"

#include <arpa/inet.h>
#include <malloc.h>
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
        auto room = std::make_shared<transport_detail::WaitingRoom>(
            m_limits, timeoutOf(keep_alive_timeout_sec_, 0), m_bodies, m_refusals);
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
    // Most clients send their request right after connecting: a request
    // without a body that is already here runs on this worker without a
    // detour. The waiting room reads and judges everything else.
    char buf[16384];
    const ssize_t n = transport_detail::readNow(sock, buf, sizeof(buf));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
        return true;
    if (n > 0) {
        connection->buffer.assign(buf, size_t(n));
        framing::Head head;
        if (framing::parseHead(connection->buffer, head) && !head.framingInDoubt &&
            head.contentLength == 0 && !head.chunked) {
            connection->headBytes = head.bytes;
            connection->requestBytes = head.bytes;
            serve(std::move(connection));
            return true;
        }
    }
    connection->phase =
        connection->buffer.empty() ? Connection::Phase::Idle : Connection::Phase::Head;
    m_room->add(std::move(connection));
    return true;
}

void HttpTransport::serve(std::shared_ptr<Connection> connection) {
    Connection& c = *connection;
    // c.buffer starts with a whole request (or, for one refused unread, its head).
    transport_detail::RequestStream stream(c.sock,
                                           timeoutOf(write_timeout_sec_, write_timeout_usec_),
                                           svr_sock_, std::move(c.buffer), c.continued);
    c.buffer.clear();
    ConnectionState state;
    t_connection = &state;
    bool connectionClosed = false;
    const bool ok =
        process_request(stream, c.requestsLeft <= 1, connectionClosed, [&](httplib::Request& req) {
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
    m_room->add(std::move(connection));
}

}  // namespace srv
