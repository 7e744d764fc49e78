#include "http/http_transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace srv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

thread_local ConnectionState* t_connection = nullptr;

// Waits are cut into slices so a stopping server is noticed quickly.
constexpr milliseconds kSlice{100};
// After a reply that left the body unread, what the client still sends is
// read and dropped for a moment before the socket closes: closing with unread
// bytes would reset the connection, and the client could lose the reply.
constexpr milliseconds kLinger{1000};
constexpr size_t kMaxLingerBytes = 4 * 1024 * 1024;
// A head that has not ended within this many bytes is no request of ours.
constexpr size_t kMaxHeadBytes = 64 * 1024;

milliseconds timeoutOf(time_t sec, time_t usec) {
    return milliseconds(sec * 1000 + usec / 1000);
}

void ipAndPort(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof(host), service,
                    sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

std::string peerOf(socket_t sock) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    std::string ip;
    int port = 0;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        ipAndPort(addr, len, ip, port);
    return canonicalAddress(ip);
}

// Whether the bytes hold a request head up to its closing empty line.
bool hasWholeHead(const std::string& bytes) {
    return bytes.find("\r\n\r\n") != std::string::npos;
}

// Reads what the socket holds without waiting: the bytes read, 0 when the
// peer has closed, -1 when nothing is there (or on an error, with errno).
ssize_t readNow(socket_t sock, char* buf, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(sock, buf, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// A connection's socket as the library reads and writes it, with a deadline
// that the transport moves for each part of a request. Bytes the waiting
// room read ahead are handed over first.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, milliseconds readTimeout, milliseconds writeTimeout,
                   const std::atomic<socket_t>& listener, std::string readAhead)
        : m_sock(sock),
          m_readTimeout(readTimeout),
          m_writeTimeout(writeTimeout),
          m_listener(listener),
          m_buffer(std::move(readAhead)) {}

    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    bool hasBuffered() const { return m_pos < m_buffer.size(); }
    // The bytes read but not yet taken by the library (a next request's).
    std::string takeBuffered() {
        std::string rest = m_buffer.substr(std::min(m_pos, m_buffer.size()));
        m_buffer.clear();
        m_pos = 0;
        return rest;
    }
    void putBack(std::string bytes) {
        m_buffer = std::move(bytes);
        m_pos = 0;
    }

    // Waits up to `timeout` for the socket; reads never past the deadline.
    bool wait(short events, milliseconds timeout) const {
        auto end = Clock::now() + timeout;
        if (events == POLLIN)
            end = std::min(end, m_deadline);
        for (;;) {
            if (m_listener.load() == INVALID_SOCKET)
                return false;
            const auto now = Clock::now();
            if (now >= end)
                return false;
            const auto left = std::chrono::duration_cast<milliseconds>(end - now);
            pollfd pfd{m_sock, events, 0};
            const int rc = ::poll(&pfd, 1, int(std::min(left, kSlice).count()) + 1);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc < 0)
                return false;
            if (rc > 0)
                return (pfd.revents & (events | POLLHUP | POLLERR)) != 0;
        }
    }

    bool is_readable() const override { return hasBuffered() || wait(POLLIN, m_readTimeout); }
    bool is_writable() const override { return wait(POLLOUT, m_writeTimeout); }

    ssize_t read(char* ptr, size_t size) override {
        if (!hasBuffered()) {
            if (!wait(POLLIN, m_readTimeout))
                return -1;
            // The library reads the head one byte at a time: fill a buffer.
            if (size < kChunk) {
                m_buffer.resize(kChunk);
                const ssize_t n = receive(m_buffer.data(), kChunk);
                m_buffer.resize(n > 0 ? size_t(n) : 0);
                m_pos = 0;
                if (n <= 0)
                    return n;
            } else {
                return receive(ptr, size);
            }
        }
        const size_t n = std::min(size, m_buffer.size() - m_pos);
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (!is_writable())
            return -1;
        for (;;) {
            const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            ipAndPort(addr, len, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            ipAndPort(addr, len, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    static constexpr size_t kChunk = 4096;

    ssize_t receive(char* ptr, size_t size) {
        for (;;) {
            const ssize_t n = ::recv(m_sock, ptr, size, 0);
            if (n < 0 && errno == EINTR)
                continue;
            return n;
        }
    }

    socket_t m_sock;
    milliseconds m_readTimeout;
    milliseconds m_writeTimeout;
    const std::atomic<socket_t>& m_listener;
    Clock::time_point m_deadline = Clock::time_point::max();
    std::string m_buffer;
    size_t m_pos = 0;
};

}  // namespace

namespace transport_detail {

// How many connections each client address holds.
class AddressSlots {
public:
    AddressSlots(int cap, std::string uncapped) : m_cap(cap), m_uncapped(std::move(uncapped)) {}

    bool capped(const std::string& address) const { return m_cap > 0 && address != m_uncapped; }
    // Takes one of the address's slots; false when it holds them all.
    bool take(const std::string& address) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int& held = m_held[address];
        if (held >= m_cap)
            return false;
        ++held;
        return true;
    }
    void giveBack(const std::string& address) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_held.find(address);
        if (it != m_held.end() && --it->second <= 0)
            m_held.erase(it);
    }

private:
    const int m_cap;
    const std::string m_uncapped;
    std::mutex m_mutex;
    std::unordered_map<std::string, int> m_held;
};

// One client connection; closed when the last reference goes.
struct Connection {
    enum class Phase {
        Idle,      // between requests: waits for a first byte up to the keep-alive time
        Head,      // a head has begun: waits for its end up to the head's deadline
        Draining,  // answered and half-closed: what the client still sends is dropped
    };

    Connection(socket_t sock, std::string address) : sock(sock), address(std::move(address)) {}
    ~Connection() {
        if (slots)
            slots->giveBack(address);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Half-closes and waits a moment for the client to finish sending.
    void startDraining() {
        ::shutdown(sock, SHUT_WR);
        phase = Phase::Draining;
        deadline = Clock::now() + kLinger;
        drained = 0;
    }

    const socket_t sock;
    const std::string address;
    std::shared_ptr<AddressSlots> slots;  // set while the connection holds a slot
    std::string buffer;                   // read ahead, not yet taken by the library
    size_t requestsLeft = 1;
    Phase phase = Phase::Idle;
    Clock::time_point deadline;
    size_t drained = 0;
};

// One thread watching every connection that is not running a request, until
// its next head is in (then it goes to a worker), its time is up or the
// client leaves.
class WaitingRoom {
public:
    using Ready = std::function<void(std::shared_ptr<Connection>)>;

    WaitingRoom(milliseconds head, milliseconds idle) : m_head(head), m_idle(idle) {
        m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    }
    ~WaitingRoom() {
        stop();
        if (m_wake >= 0)
            ::close(m_wake);
    }
    WaitingRoom(const WaitingRoom&) = delete;
    WaitingRoom& operator=(const WaitingRoom&) = delete;

    void start(Ready ready) {
        m_ready = std::move(ready);
        m_thread = std::thread([this] { run(); });
    }

    // Watches the connection in its phase from now on. After stop() the
    // connection is closed instead.
    void add(std::shared_ptr<Connection> connection) {
        if (connection->phase == Connection::Phase::Idle)
            connection->deadline = Clock::now() + m_idle;
        else if (connection->phase == Connection::Phase::Head)
            connection->deadline = Clock::now() + m_head;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return;
            m_incoming.push_back(std::move(connection));
        }
        wake();
    }

    // Closes every connection waiting here; later ones are closed as they come.
    void stop() {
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

private:
    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
    }

    // Reads what the connection has sent; false when it is to be closed.
    // Sets `ready` when its head is complete.
    bool receive(Connection& c, bool& ready) {
        char buf[16384];
        for (;;) {
            const ssize_t n = readNow(c.sock, buf, sizeof(buf));
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            if (c.phase == Connection::Phase::Draining) {
                c.drained += size_t(n);
                if (c.drained > kMaxLingerBytes)
                    return false;
                continue;
            }
            if (c.phase == Connection::Phase::Idle) {
                c.phase = Connection::Phase::Head;
                c.deadline = Clock::now() + m_head;
            }
            c.buffer.append(buf, size_t(n));
            if (hasWholeHead(c.buffer)) {
                ready = true;
                return true;
            }
            if (c.buffer.size() > kMaxHeadBytes)
                return false;
        }
    }

    void run() {
        std::vector<std::shared_ptr<Connection>> watched;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopped)
                    break;
                for (auto& c : m_incoming) watched.push_back(std::move(c));
                m_incoming.clear();
            }
            // A connection given back with a whole head already read goes on at once.
            const auto now = Clock::now();
            auto next = now + std::chrono::seconds(1);
            for (auto& c : watched) {
                if (c->phase != Connection::Phase::Draining && hasWholeHead(c->buffer)) {
                    m_ready(std::move(c));
                } else if (c->deadline <= now) {
                    c.reset();
                } else {
                    next = std::min(next, c->deadline);
                }
            }
            std::erase(watched, nullptr);

            fds.clear();
            fds.push_back({m_wake, POLLIN, 0});
            for (const auto& c : watched) fds.push_back({c->sock, POLLIN, 0});
            const auto wait = std::chrono::duration_cast<milliseconds>(next - now).count() + 1;
            const int rc = ::poll(fds.data(), fds.size(), int(std::max<long long>(wait, 1)));
            if (rc < 0 && errno != EINTR)
                break;
            if (rc <= 0)
                continue;
            if (fds[0].revents != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof(count));
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                auto& c = watched[i - 1];
                bool ready = false;
                if (!receive(*c, ready))
                    c.reset();
                else if (ready)
                    m_ready(std::move(c));
            }
            std::erase(watched, nullptr);
        }
        watched.clear();
    }

    const milliseconds m_head;
    const milliseconds m_idle;
    Ready m_ready;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_incoming;
    bool m_stopped = false;
    std::thread m_thread;
};

namespace {

// The library's worker pool; stopping it first closes the waiting room, so
// no connection is handed to a worker that is gone.
class Pool final : public httplib::TaskQueue {
public:
    Pool(size_t workers, std::shared_ptr<WaitingRoom> room)
        : m_threads(workers), m_room(std::move(room)) {}
    void enqueue(std::function<void()> fn) override { m_threads.enqueue(std::move(fn)); }
    void shutdown() override {
        m_room->stop();
        m_threads.shutdown();
    }

private:
    httplib::ThreadPool m_threads;
    std::shared_ptr<WaitingRoom> m_room;
};

// The answer to a connection beyond its address's share, sent as the
// connection opens: the request is not read.
void refuse(socket_t sock) {
    static const std::string body =
        R"({"message":"Too many connections from your address. Please try again shortly.",)"
        R"("success":false})";
    const std::string reply =
        "HTTP/1.1 429 Too Many Requests\r\n"
        "Content-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) +
        "\r\n"
        "Connection: close\r\n\r\n" +
        body;
    [[maybe_unused]] const ssize_t n =
        ::send(sock, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace
}  // namespace transport_detail

using transport_detail::Connection;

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
                                                               m_limits.uncappedAddress)) {
    new_task_queue = [this] {
        auto room = std::make_shared<transport_detail::WaitingRoom>(
            m_limits.head, timeoutOf(keep_alive_timeout_sec_, 0));
        auto* pool = new transport_detail::Pool(std::max<size_t>(1, m_limits.workers), room);
        room->start([this, pool](std::shared_ptr<Connection> connection) {
            pool->enqueue([this, connection] { serve(connection); });
        });
        m_room = std::move(room);
        return pool;
    };
}

HttpTransport::~HttpTransport() = default;

bool HttpTransport::process_and_close_socket(socket_t sock) {
    auto connection = std::make_shared<Connection>(sock, peerOf(sock));
    connection->requestsLeft = std::max<size_t>(1, keep_alive_max_count_);
    if (m_slots->capped(connection->address)) {
        if (!m_slots->take(connection->address)) {
            transport_detail::refuse(sock);
            connection->startDraining();
            m_room->add(std::move(connection));
            return true;
        }
        connection->slots = m_slots;
    }
    // Most clients send their request right after connecting: when its head
    // is already here, it runs on this worker without a detour.
    char buf[16384];
    const ssize_t n = readNow(sock, buf, sizeof(buf));
    if (n == 0)
        return true;
    if (n > 0) {
        connection->buffer.assign(buf, size_t(n));
        if (hasWholeHead(connection->buffer)) {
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
    DeadlineStream stream(c.sock, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                          timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_,
                          std::move(c.buffer));
    c.buffer.clear();
    for (;;) {
        // The head has arrived (the waiting room saw its end); its deadline
        // still bounds reading it.
        stream.setDeadline(Clock::now() + m_limits.head);
        ConnectionState state;
        t_connection = &state;
        bool connectionClosed = false;
        const bool ok = process_request(
            stream, c.requestsLeft <= 1, connectionClosed, [&](httplib::Request& req) {
                // The head is in: the body gets its own time from here.
                stream.setDeadline(Clock::now() + m_limits.body);
                state.acceptEncoding = req.get_header_value("Accept-Encoding");
                req.headers.erase("Accept-Encoding");
            });
        t_connection = nullptr;
        --c.requestsLeft;
        if (state.closeAfterReply) {
            c.startDraining();
            m_room->add(std::move(connection));
            return;
        }
        if (!ok || connectionClosed || c.requestsLeft == 0)
            return;
        std::string rest = stream.takeBuffered();
        if (!hasWholeHead(rest)) {
            c.buffer = std::move(rest);
            break;
        }
        stream.putBack(std::move(rest));  // a pipelined request, already here
    }
    c.phase = c.buffer.empty() ? Connection::Phase::Idle : Connection::Phase::Head;
    m_room->add(std::move(connection));
}

}  // namespace srv
