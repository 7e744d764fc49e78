#include "http/http_transport.h"

#include <arpa/inet.h>
#include <malloc.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace srv {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

thread_local ConnectionState* t_connection = nullptr;

// Waits are cut into slices so a stopping server is noticed quickly.
constexpr milliseconds kSlice{100};
// After a reply that left the body unread, what the client still sends is
// read and dropped before the socket closes: closing with unread bytes would
// reset the connection, and the client could lose the reply. Dropping goes on
// while bytes keep coming (a pause this long ends it), up to the most a body
// may hold and the time a body may take.
constexpr milliseconds kLinger{1000};
constexpr size_t kMaxLingerBytes = 4 * 1024 * 1024 + 64 * 1024;
// A head that has not ended within this many bytes is no request of ours.
constexpr size_t kMaxHeadBytes = 64 * 1024;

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

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The body the head at the start of `bytes` declares: 0 for none, its
// Content-Length, or -1 for one of unknown length (Transfer-Encoding).
long long declaredBody(const std::string& bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    size_t line = bytes.find("\r\n");
    long long length = 0;
    while (line != std::string::npos && line < end) {
        line += 2;
        const size_t next = bytes.find("\r\n", line);
        const std::string_view header(bytes.data() + line, next - line);
        const size_t colon = header.find(':');
        if (colon != std::string_view::npos) {
            const std::string_view name = header.substr(0, colon);
            std::string_view value = header.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
                value.remove_prefix(1);
            if (sameName(name, "Transfer-Encoding"))
                return -1;
            if (sameName(name, "Content-Length")) {
                // Anything but zero counts as a body; the library judges the rest.
                length = value.find_first_not_of("0 \t") == std::string_view::npos
                             ? 0
                             : std::max(1LL, std::atoll(std::string(value).c_str()));
            }
        }
        line = next;
    }
    return length;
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
    // The head is in: from now the body must arrive by `deadline` and, after
    // `grace`, at `rate` bytes a second on average (0: any rate). A body
    // that does not is reported in `state`.
    void startBody(Clock::time_point deadline, milliseconds grace, std::int64_t rate,
                   ConnectionState* state) {
        m_deadline = deadline;
        m_bodyStart = Clock::now();
        m_bodyBytes = 0;
        m_grace = grace;
        m_rate = rate;
        m_state = state;
    }
    bool hasBuffered() const { return m_pos < m_buffer.size(); }
    // The bytes read but not yet taken by the library (a next request's).
    std::string takeBuffered() {
        std::string rest = m_buffer.substr(std::min(m_pos, m_buffer.size()));
        m_buffer.clear();
        m_pos = 0;
        return rest;
    }

    // Waits up to `timeout` for the socket; reads never past the deadline,
    // nor, in a body, past the time its rate allows for what has come.
    bool wait(short events, milliseconds timeout) const {
        auto end = Clock::now() + timeout;
        if (events == POLLIN) {
            end = std::min(end, m_deadline);
            if (m_state && m_rate > 0)
                end =
                    std::min(end, m_bodyStart +
                                      std::max(m_grace, milliseconds(m_bodyBytes * 1000 / m_rate)));
        }
        for (;;) {
            if (m_listener.load() == INVALID_SOCKET)
                return false;
            const auto now = Clock::now();
            if (now >= end) {
                if (events == POLLIN && m_state)
                    m_state->bodyTooSlow = true;
                return false;
            }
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
        const ssize_t n = readSome(ptr, size);
        if (n > 0)
            m_bodyBytes += n;
        return n;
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

    ssize_t readSome(char* ptr, size_t size) {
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
    // The body's pace, once its head is in (m_state set).
    Clock::time_point m_bodyStart;
    std::int64_t m_bodyBytes = 0;
    milliseconds m_grace{0};
    std::int64_t m_rate = 0;
    ConnectionState* m_state = nullptr;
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

// The places of connections reading a body: so many in all, so many per
// address (the uncapped address only counts in all). `freed` runs whenever
// one is given back.
class BodyPlaces {
public:
    BodyPlaces(int total, int perAddress, std::string uncapped)
        : m_total(total), m_perAddress(perAddress), m_uncapped(std::move(uncapped)) {}

    void onFreed(std::function<void()> freed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_freed = std::move(freed);
    }
    bool take(const std::string& address) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_total > 0 && m_taken >= m_total)
            return false;
        if (m_perAddress > 0 && address != m_uncapped) {
            int& held = m_held[address];
            if (held >= m_perAddress)
                return false;
            ++held;
        }
        ++m_taken;
        return true;
    }
    void giveBack(const std::string& address) {
        std::function<void()> freed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_taken;
            const auto it = m_held.find(address);
            if (it != m_held.end() && --it->second <= 0)
                m_held.erase(it);
            freed = m_freed;
        }
        if (freed)
            freed();
    }

private:
    const int m_total;
    const int m_perAddress;
    const std::string m_uncapped;
    std::mutex m_mutex;
    int m_taken = 0;
    std::unordered_map<std::string, int> m_held;
    std::function<void()> m_freed;
};

// One client connection; closed when the last reference goes.
struct Connection {
    enum class Phase {
        Idle,      // between requests: waits for a first byte up to the keep-alive time
        Head,      // a head has begun: waits for its end up to the head's deadline
        Queued,    // a head declaring a body: waits, unread, for a place to read it
        Draining,  // answered and half-closed: what the client still sends is dropped
    };

    Connection(socket_t sock, std::string address) : sock(sock), address(std::move(address)) {}
    ~Connection() {
        leaveBodyPlace();
        if (slots)
            slots->giveBack(address);
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Half-closes and drops what the client still sends, for as long as it
    // keeps sending (up to `most`), then closes.
    void startDraining(milliseconds most) {
        ::shutdown(sock, SHUT_WR);
        phase = Phase::Draining;
        drainEnd = Clock::now() + std::max(most, kLinger);
        deadline = Clock::now() + kLinger;
        drained = 0;
    }
    void leaveBodyPlace() {
        if (bodyPlace)
            std::exchange(bodyPlace, nullptr)->giveBack(address);
    }

    const socket_t sock;
    const std::string address;
    std::shared_ptr<AddressSlots> slots;    // set while the connection holds a slot
    std::shared_ptr<BodyPlaces> bodyPlace;  // set while it holds a place to read a body
    std::string buffer;                     // read ahead, not yet taken by the library
    size_t requestsLeft = 1;
    Phase phase = Phase::Idle;
    Clock::time_point deadline;
    Clock::time_point drainEnd;
    size_t drained = 0;
};

namespace {

// An answer sent as it stands, without reading the request; Retry-After
// tells the client when to try again.
void answerUnread(socket_t sock, const char* statusLine, const char* message) {
    const std::string body = std::string(R"({"message":")") + message + R"(","success":false})";
    const std::string reply = std::string("HTTP/1.1 ") + statusLine +
                              "\r\n"
                              "Content-Type: application/json\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) +
                              "\r\n"
                              "Retry-After: 2\r\n"
                              "Connection: close\r\n\r\n" +
                              body;
    [[maybe_unused]] const ssize_t n =
        ::send(sock, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

}  // namespace

// Who reads a body where: a head declaring one gets a place in the pool of
// its kind (actions open to anyone apart), waits for one, or is refused at
// once when it declares more than its action takes.
class BodyGate {
public:
    enum class Admission { Go, Wait, TooLarge };

    BodyGate(const HttpTransport::Limits& limits)
        : m_rule(limits.bodyRule),
          m_signedIn(std::make_shared<BodyPlaces>(limits.bodyReaders, limits.bodyReadersPerAddress,
                                                  limits.uncappedAddress)),
          m_anyone(std::make_shared<BodyPlaces>(limits.publicBodyReaders,
                                                limits.publicBodyReadersPerAddress,
                                                limits.uncappedAddress)) {}

    // For a connection whose whole head is in `c.buffer`.
    Admission admit(Connection& c) {
        if (c.bodyPlace)
            return Admission::Go;
        const long long declared = declaredBody(c.buffer);
        if (declared == 0)
            return Admission::Go;
        HttpTransport::BodyRule rule;
        if (m_rule) {
            // "METHOD target HTTP/1.1"
            const std::string_view line(c.buffer.data(), c.buffer.find("\r\n"));
            const size_t space = line.find(' ');
            const size_t last = line.rfind(' ');
            if (space != std::string_view::npos && last > space)
                rule = m_rule(line.substr(0, space), line.substr(space + 1, last - space - 1));
        }
        if (declared > 0 && rule.maxBytes > 0 && declared > rule.maxBytes)
            return Admission::TooLarge;
        const std::shared_ptr<BodyPlaces>& pool = rule.anyone ? m_anyone : m_signedIn;
        if (!pool->take(c.address))
            return Admission::Wait;
        c.bodyPlace = pool;
        return Admission::Go;
    }

    void onFreed(const std::function<void()>& freed) {
        m_signedIn->onFreed(freed);
        m_anyone->onFreed(freed);
    }

private:
    const std::function<HttpTransport::BodyRule(std::string_view, std::string_view)> m_rule;
    const std::shared_ptr<BodyPlaces> m_signedIn;
    const std::shared_ptr<BodyPlaces> m_anyone;
};

namespace {

void answerTooLarge(socket_t sock) {
    answerUnread(sock, "413 Payload Too Large", "The request is too large.");
}

}  // namespace

// One thread watching every connection that is not running a request, until
// its next head is in (then it goes to a worker, with a place to read its
// body if it declares one), its time is up or the client leaves.
class WaitingRoom {
public:
    using Ready = std::function<void(std::shared_ptr<Connection>)>;

    WaitingRoom(milliseconds head, milliseconds idle, milliseconds body,
                std::shared_ptr<BodyGate> bodies)
        : m_head(head), m_idle(idle), m_body(body), m_bodies(std::move(bodies)) {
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
        else if (connection->phase != Connection::Phase::Draining)
            connection->deadline = Clock::now() + m_head;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return;
            m_incoming.push_back(std::move(connection));
        }
        wake();
    }

    // Looks at the connections again (a place to read a body came free).
    void wake() {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof(one));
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
                c.deadline = std::min(Clock::now() + kLinger, c.drainEnd);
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

    // A connection whose whole head is in goes to a worker now, unless its
    // body must wait for a place to be read; true when it went.
    // A body declared larger than its action takes is refused here, and
    // what the client still sends of it dropped.
    bool dispatch(std::shared_ptr<Connection>& c) {
        switch (m_bodies->admit(*c)) {
            case BodyGate::Admission::TooLarge:
                answerTooLarge(c->sock);
                c->startDraining(m_body);
                return false;
            case BodyGate::Admission::Wait:
                if (c->phase != Connection::Phase::Queued) {
                    c->phase = Connection::Phase::Queued;
                    c->deadline = Clock::now() + m_head;
                }
                return false;
            case BodyGate::Admission::Go:
                break;
        }
        m_ready(std::move(c));
        return true;
    }

    void run() {
        std::vector<std::shared_ptr<Connection>> watched;
        std::vector<Connection*> polled;
        std::vector<pollfd> fds;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopped)
                    break;
                for (auto& c : m_incoming) watched.push_back(std::move(c));
                m_incoming.clear();
            }
            // Connections with a whole head go on as soon as they may,
            // oldest first; one that waited too long for a place is refused.
            const auto now = Clock::now();
            auto next = now + std::chrono::seconds(1);
            for (auto& c : watched) {
                const bool headIn =
                    c->phase != Connection::Phase::Draining && hasWholeHead(c->buffer);
                if (headIn && dispatch(c))
                    continue;
                if (c->deadline > now) {
                    next = std::min(next, c->deadline);
                } else if (c->phase == Connection::Phase::Queued) {
                    answerUnread(c->sock, "503 Service Unavailable",
                                 "The server is busy. Please try again in a moment.");
                    c->startDraining(m_body);
                } else {
                    c.reset();
                }
            }
            std::erase(watched, nullptr);

            // A queued connection is not read: its body waits in the client's
            // socket until a worker reads it.
            fds.clear();
            polled.clear();
            fds.push_back({m_wake, POLLIN, 0});
            for (const auto& c : watched) {
                if (c->phase != Connection::Phase::Queued) {
                    fds.push_back({c->sock, POLLIN, 0});
                    polled.push_back(c.get());
                }
            }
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
            for (auto& c : watched) {
                const auto at = std::find(polled.begin(), polled.end(), c.get());
                if (at == polled.end() || fds[size_t(at - polled.begin()) + 1].revents == 0)
                    continue;
                bool ready = false;
                if (!receive(*c, ready))
                    c.reset();
                else if (ready)
                    dispatch(c);
            }
            std::erase(watched, nullptr);
        }
        watched.clear();
    }

    const milliseconds m_head;
    const milliseconds m_idle;
    const milliseconds m_body;
    const std::shared_ptr<BodyGate> m_bodies;
    Ready m_ready;
    int m_wake = -1;
    std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_incoming;
    bool m_stopped = false;
    std::thread m_thread;
};

namespace {

// The workers: the one that went idle last takes the next connection. A
// thread that has just served a request has its stack, its heap arena and
// the caches of its core warm; handing work round every worker in turn
// (the library's pool wakes the one that has waited longest) made each
// request fault in memory that a cold thread's heap had given back, and
// spread the heap over as many arenas as workers. Stopping closes the
// waiting room first, so no connection is handed to a worker that is gone.
class Pool final : public httplib::TaskQueue {
public:
    Pool(size_t workers, std::shared_ptr<WaitingRoom> room) : m_room(std::move(room)) {
        m_workers.reserve(workers);
        for (size_t i = 0; i < workers; ++i) m_workers.push_back(std::make_unique<Worker>());
        for (auto& w : m_workers) w->thread = std::thread([this, w = w.get()] { run(*w); });
    }
    ~Pool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            Worker* w = m_idle.back();
            m_idle.pop_back();
            w->job = std::move(fn);
            w->wake.notify_one();
            return;
        }
        m_jobs.push_back(std::move(fn));
    }

    void shutdown() override {
        m_room->stop();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
            for (Worker* w : m_idle) w->wake.notify_one();
        }
        for (auto& w : m_workers)
            if (w->thread.joinable())
                w->thread.join();
    }

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> job;
        std::thread thread;
    };

    void run(Worker& w) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (!w.job && !m_jobs.empty()) {
                w.job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            if (w.job) {
                std::function<void()> job = std::exchange(w.job, nullptr);
                lock.unlock();
                job();
                job = nullptr;
                lock.lock();
                continue;
            }
            if (m_stopping)
                return;
            m_idle.push_back(&w);
            w.wake.wait(lock, [&] { return w.job != nullptr || m_stopping; });
            if (!w.job)
                std::erase(m_idle, &w);
        }
    }

    std::shared_ptr<WaitingRoom> m_room;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::mutex m_mutex;
    std::vector<Worker*> m_idle;  // the last one is the warmest
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};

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
                                                               m_limits.uncappedAddress)),
      m_bodies(std::make_shared<transport_detail::BodyGate>(m_limits)) {
    new_task_queue = [this] {
        auto room = std::make_shared<transport_detail::WaitingRoom>(
            m_limits.head, timeoutOf(keep_alive_timeout_sec_, 0), m_limits.body, m_bodies);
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

bool HttpTransport::process_and_close_socket(socket_t sock) {
    auto connection = std::make_shared<Connection>(sock, peerOf(sock));
    connection->requestsLeft = std::max<size_t>(1, keep_alive_max_count_);
    if (m_slots->capped(connection->address)) {
        if (!m_slots->take(connection->address)) {
            transport_detail::answerUnread(
                sock, "429 Too Many Requests",
                "Too many connections from your address. Please try again shortly.");
            connection->startDraining(m_limits.body);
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
    // c.buffer holds the next request's whole head.
    while (hasWholeHead(c.buffer)) {
        switch (m_bodies->admit(c)) {
            case transport_detail::BodyGate::Admission::TooLarge:
                transport_detail::answerTooLarge(c.sock);
                c.startDraining(m_limits.body);
                m_room->add(std::move(connection));
                return;
            case transport_detail::BodyGate::Admission::Wait:
                // The waiting room hands it back with a place.
                c.phase = Connection::Phase::Queued;
                m_room->add(std::move(connection));
                return;
            case transport_detail::BodyGate::Admission::Go:
                break;
        }
        DeadlineStream stream(c.sock, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                              timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_,
                              std::move(c.buffer));
        c.buffer.clear();
        // The head has arrived (the waiting room saw its end); its deadline
        // still bounds reading it.
        stream.setDeadline(Clock::now() + m_limits.head);
        ConnectionState state;
        t_connection = &state;
        bool connectionClosed = false;
        const bool ok = process_request(
            stream, c.requestsLeft <= 1, connectionClosed, [&](httplib::Request& req) {
                // The head is in: the body gets its own time from here.
                stream.startBody(Clock::now() + m_limits.body, m_limits.bodyGrace,
                                 m_limits.minBodyRate, &state);
                state.acceptEncoding = req.get_header_value("Accept-Encoding");
                req.headers.erase("Accept-Encoding");
            });
        t_connection = nullptr;
        c.leaveBodyPlace();
        --c.requestsLeft;
        if (state.trimAfterReply)
            trimFreedMemory();
        if (state.closeAfterReply) {
            // A client too slow to send its body gets a moment to read the answer.
            c.startDraining(state.bodyTooSlow ? kLinger : m_limits.body);
            m_room->add(std::move(connection));
            return;
        }
        if (!ok || connectionClosed || c.requestsLeft == 0)
            return;
        c.buffer = stream.takeBuffered();
    }
    c.phase = c.buffer.empty() ? Connection::Phase::Idle : Connection::Phase::Head;
    m_room->add(std::move(connection));
}

}  // namespace srv
