#include "http/http_transport.h"

#include "http/request_framing.h"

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
// What a chunked body may add to its action's limit in chunk framing on the
// wire: a few bytes a chunk, for any client that sends chunks of a sensible size.
constexpr size_t kChunkFramingBytes = 64 * 1024;
// What a chunked body may take on the wire when its action names no bound.
constexpr long long kUnboundBodyBytes = 4 * 1024 * 1024;
// A connection's bytes are read in pieces of at most this much.
constexpr size_t kReadPiece = 64 * 1024;
// What a client that asks before it sends its body is told.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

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

// Reads what the socket holds without waiting, at most `size` bytes: the
// bytes read, 0 when the peer has closed, -1 when nothing is there (or on an
// error, with errno).
ssize_t readNow(socket_t sock, char* buf, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(sock, buf, size, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

// A connection's socket as the library reads and writes it for one request:
// reads come from the request's bytes, read whole beforehand, and never wait
// for the network; writes wait for the socket up to the write timeout.
class RequestStream final : public httplib::Stream {
public:
    // `continued`: the client was told "100 Continue" before its body was
    // read; the library, which tells it again, is not let to.
    RequestStream(socket_t sock, milliseconds writeTimeout, const std::atomic<socket_t>& listener,
                  std::string bytes, bool continued)
        : m_sock(sock),
          m_writeTimeout(writeTimeout),
          m_listener(listener),
          m_buffer(std::move(bytes)),
          m_continued(continued) {}

    // The bytes read but not taken by the library (a next request's).
    std::string takeBuffered() {
        std::string rest = m_buffer.substr(std::min(m_pos, m_buffer.size()));
        m_buffer.clear();
        m_pos = 0;
        return rest;
    }

    bool is_readable() const override { return m_pos < m_buffer.size(); }

    bool is_writable() const override {
        const auto end = Clock::now() + m_writeTimeout;
        for (;;) {
            if (m_listener.load() == INVALID_SOCKET)
                return false;
            const auto now = Clock::now();
            if (now >= end)
                return false;
            const auto left = std::chrono::duration_cast<milliseconds>(end - now);
            pollfd pfd{m_sock, POLLOUT, 0};
            const int rc = ::poll(&pfd, 1, int(std::min(left, kSlice).count()) + 1);
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc < 0)
                return false;
            if (rc > 0)
                return (pfd.revents & (POLLOUT | POLLHUP | POLLERR)) != 0;
        }
    }

    ssize_t read(char* ptr, size_t size) override {
        if (m_pos >= m_buffer.size())
            return -1;
        const size_t n = std::min(size, m_buffer.size() - m_pos);
        std::memcpy(ptr, m_buffer.data() + m_pos, n);
        m_pos += n;
        return ssize_t(n);
    }

    ssize_t write(const char* ptr, size_t size) override {
        if (m_continued && std::string_view(ptr, size) == kContinue) {
            m_continued = false;
            return ssize_t(size);
        }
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
    socket_t m_sock;
    milliseconds m_writeTimeout;
    const std::atomic<socket_t>& m_listener;
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_continued;
};

// An answer sent as it stands, the request left unread or not acted on;
// Retry-After tells the client when to try again.
void answerUnread(socket_t sock, const char* statusLine, const char* message,
                  bool retryAfter = true) {
    const std::string body = std::string(R"({"message":")") + message + R"(","success":false})";
    const std::string reply = std::string("HTTP/1.1 ") + statusLine +
                              "\r\n"
                              "Content-Type: application/json\r\n"
                              "Content-Length: " +
                              std::to_string(body.size()) + "\r\n" +
                              (retryAfter ? "Retry-After: 2\r\n" : "") +
                              "Connection: close\r\n\r\n" + body;
    [[maybe_unused]] const ssize_t n =
        ::send(sock, reply.data(), reply.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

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

// What bodies on their way hold: the bytes read of them, per address and in
// all, and how many each signed-in user is sending.
class Arrivals {
public:
    enum class Room { Given, AddressFull, Full };

    Arrivals(const HttpTransport::Limits& limits)
        : m_perSender(limits.bodiesPerSender),
          m_perAddress(limits.bodyBytesPerAddress),
          m_total(limits.bodyBytes),
          m_uncapped(limits.uncappedAddress) {}

    // One more body from this user; false when they send as many as they may.
    bool takeSender(std::int64_t user) {
        std::lock_guard<std::mutex> lock(m_mutex);
        int& sending = m_senders[user];
        if (m_perSender > 0 && sending >= m_perSender)
            return false;
        ++sending;
        return true;
    }
    void giveBackSender(std::int64_t user) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_senders.find(user);
        if (it != m_senders.end() && --it->second <= 0)
            m_senders.erase(it);
    }

    Room take(const std::string& address, std::int64_t bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        const bool capped = m_perAddress > 0 && address != m_uncapped;
        std::int64_t& held = m_byAddress[address];
        if (capped && held + bytes > m_perAddress) {
            if (held == 0)
                m_byAddress.erase(address);
            return Room::AddressFull;
        }
        if (m_total > 0 && m_bytes + bytes > m_total) {
            if (held == 0)
                m_byAddress.erase(address);
            return Room::Full;
        }
        held += bytes;
        m_bytes += bytes;
        return Room::Given;
    }
    void giveBack(const std::string& address, std::int64_t bytes) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes -= bytes;
        const auto it = m_byAddress.find(address);
        if (it != m_byAddress.end() && (it->second -= bytes) <= 0)
            m_byAddress.erase(it);
    }

    void arriving(int change) { m_arriving += change; }
    int bodies() const { return m_arriving.load(); }
    std::int64_t bytes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_bytes;
    }

private:
    const int m_perSender;
    const std::int64_t m_perAddress;
    const std::int64_t m_total;
    const std::string m_uncapped;
    mutable std::mutex m_mutex;
    std::unordered_map<std::int64_t, int> m_senders;
    std::unordered_map<std::string, std::int64_t> m_byAddress;
    std::int64_t m_bytes = 0;
    std::atomic<int> m_arriving{0};
};

// The places of whole requests with a body being acted on: so many in all,
// so many per address (the uncapped address only counts in all) and per
// business (0: none, not counted). `freed` runs whenever one is given back.
class BodyPlaces {
public:
    BodyPlaces(int total, int perAddress, int perBusiness, std::string uncapped)
        : m_total(total),
          m_perAddress(perAddress),
          m_perBusiness(perBusiness),
          m_uncapped(std::move(uncapped)) {}

    void onFreed(std::function<void()> freed) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_freed = std::move(freed);
    }
    bool take(const std::string& address, std::int64_t business) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_total > 0 && m_taken >= m_total)
            return false;
        const bool perAddress = m_perAddress > 0 && address != m_uncapped;
        if (perAddress && m_held[address] >= m_perAddress)
            return false;
        const bool perBusiness = m_perBusiness > 0 && business > 0;
        if (perBusiness && m_byBusiness[business] >= m_perBusiness)
            return false;
        if (perAddress)
            ++m_held[address];
        if (perBusiness)
            ++m_byBusiness[business];
        ++m_taken;
        return true;
    }
    void giveBack(const std::string& address, std::int64_t business) {
        std::function<void()> freed;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_taken;
            const auto it = m_held.find(address);
            if (it != m_held.end() && --it->second <= 0)
                m_held.erase(it);
            const auto of = m_byBusiness.find(business);
            if (of != m_byBusiness.end() && --of->second <= 0)
                m_byBusiness.erase(of);
            freed = m_freed;
        }
        if (freed)
            freed();
    }

private:
    const int m_total;
    const int m_perAddress;
    const int m_perBusiness;
    const std::string m_uncapped;
    std::mutex m_mutex;
    int m_taken = 0;
    std::unordered_map<std::string, int> m_held;
    std::unordered_map<std::int64_t, int> m_byBusiness;
    std::function<void()> m_freed;
};

// One client connection; closed when the last reference goes.
struct Connection {
    enum class Phase {
        Idle,      // between requests: waits for a first byte up to the keep-alive time
        Head,      // a head has begun: waits for its end up to the head's deadline
        Body,      // the head is in: its body is being read
        Queued,    // the request is whole: waits for a place to be acted on
        Draining,  // answered and half-closed: what the client still sends is dropped
    };

    Connection(socket_t sock, std::string address) : sock(sock), address(std::move(address)) {}
    ~Connection() {
        leaveArrival();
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
        leaveArrival();
        ::shutdown(sock, SHUT_WR);
        phase = Phase::Draining;
        drainEnd = Clock::now() + std::max(most, kLinger);
        deadline = Clock::now() + kLinger;
        drained = 0;
    }
    void leaveBodyPlace() {
        if (bodyPlace)
            std::exchange(bodyPlace, nullptr)->giveBack(address, business);
    }
    // The body's sender is no longer sending it.
    void leaveSender() {
        if (sender > 0)
            arrivals->giveBackSender(std::exchange(sender, 0));
    }
    // Whatever the request on its way holds of the bytes bodies may hold.
    void leaveArrival() {
        if (!arrivals)
            return;
        leaveSender();
        if (counted > 0)
            arrivals->giveBack(address, std::exchange(counted, 0));
        if (arriving) {
            arrivals->arriving(-1);
            arriving = false;
        }
    }
    // A new request begins at the start of the buffer.
    void nextRequest() {
        leaveArrival();
        headBytes = 0;
        contentLength = 0;
        chunked = false;
        chunks = framing::ChunkedEnd();
        chunkScanned = 0;
        requestBytes = 0;
        maxBodyBytes = 0;
        anyone = false;
        business = 0;
        continued = false;
        phase = buffer.empty() ? Phase::Idle : Phase::Head;
    }
    // The body's bytes in the buffer so far.
    size_t bodyBytes() const { return buffer.size() > headBytes ? buffer.size() - headBytes : 0; }

    const socket_t sock;
    const std::string address;
    std::shared_ptr<AddressSlots> slots;    // set while the connection holds a slot
    std::shared_ptr<BodyPlaces> bodyPlace;  // set while its request holds a place
    std::string buffer;                     // read ahead, not yet taken by the library
    size_t requestsLeft = 1;
    Phase phase = Phase::Idle;
    Clock::time_point deadline;
    Clock::time_point drainEnd;
    size_t drained = 0;
    bool changed = false;  // read something the room has not looked at yet
    bool closing = false;  // the client left, or broke the rules: close it

    // The request at the start of the buffer, once its head is in.
    size_t headBytes = 0;
    long long contentLength = 0;
    bool chunked = false;
    framing::ChunkedEnd chunks;
    size_t chunkScanned = 0;    // body bytes the chunk scanner has seen
    size_t requestBytes = 0;    // the whole request's length, once it is in
    size_t maxBodyBytes = 0;    // what its body may take on the wire
    bool anyone = false;        // an action open to anyone
    std::int64_t business = 0;  // of its caller's live token (0: none)
    bool continued = false;     // told "100 Continue" before its body was read
    Clock::time_point bodyStart;
    // What it holds while its body is on its way.
    std::shared_ptr<Arrivals> arrivals;
    std::int64_t sender = 0;   // the user counted as sending it
    std::int64_t counted = 0;  // bytes counted against the arrivals' bounds
    bool arriving = false;
};

// Who reads a body, and where a whole request with one is acted on.
class BodyGate {
public:
    // What becomes of a request whose head is in.
    enum class Verdict {
        NoBody,  // it has none: whole with its head
        Read,    // its body is to be read
        Unread,  // it goes on without its body (its caller's token is not live)
        TooLarge,
        TooManyFromSender,
        InDoubt,  // its head leaves the body's end in doubt
    };
    enum class Admission { Go, Wait };

    BodyGate(const HttpTransport::Limits& limits, std::shared_ptr<Arrivals> arrivals)
        : m_rule(limits.bodyRule),
          m_senderOf(limits.senderOf),
          m_arrivals(std::move(arrivals)),
          m_signedIn(std::make_shared<BodyPlaces>(limits.bodyReaders, limits.bodyReadersPerAddress,
                                                  limits.bodyReadersPerBusiness,
                                                  limits.uncappedAddress)),
          m_anyone(std::make_shared<BodyPlaces>(limits.publicBodyReaders,
                                                limits.publicBodyReadersPerAddress, 0,
                                                limits.uncappedAddress)) {}

    // For a connection whose buffer starts with the whole head `head`.
    Verdict judge(Connection& c, const framing::Head& head) {
        c.headBytes = head.bytes;
        c.contentLength = head.contentLength;
        c.chunked = head.chunked;
        if (head.framingInDoubt)
            return Verdict::InDoubt;
        if (head.contentLength == 0 && !head.chunked) {
            c.requestBytes = head.bytes;
            return Verdict::NoBody;
        }
        HttpTransport::BodyRule rule;
        if (m_rule && !head.method.empty())
            rule = m_rule(head.method, head.target);
        if (rule.maxBytes > 0 && head.contentLength > rule.maxBytes)
            return Verdict::TooLarge;
        c.anyone = rule.anyone;
        c.maxBodyBytes =
            head.chunked
                ? size_t(rule.maxBytes > 0 ? rule.maxBytes : kUnboundBodyBytes) + kChunkFramingBytes
                : size_t(head.contentLength);
        if (!rule.anyone && m_senderOf) {
            const std::optional<HttpTransport::Sender> sender = m_senderOf(head.authorization);
            if (sender && sender->user <= 0) {
                c.requestBytes = head.bytes;
                return Verdict::Unread;
            }
            if (sender) {
                if (!m_arrivals->takeSender(sender->user))
                    return Verdict::TooManyFromSender;
                c.sender = sender->user;
                c.business = sender->business;
            }
        }
        c.arrivals = m_arrivals;
        c.arriving = true;
        m_arrivals->arriving(1);
        return Verdict::Read;
    }

    // A place for a whole request with a body; one without a body needs none.
    Admission admit(Connection& c) {
        if (c.bodyPlace || c.requestBytes == c.headBytes)
            return Admission::Go;
        const std::shared_ptr<BodyPlaces>& pool = c.anyone ? m_anyone : m_signedIn;
        if (!pool->take(c.address, c.business))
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
    const std::function<std::optional<HttpTransport::Sender>(std::string_view)> m_senderOf;
    const std::shared_ptr<Arrivals> m_arrivals;
    const std::shared_ptr<BodyPlaces> m_signedIn;
    const std::shared_ptr<BodyPlaces> m_anyone;
};

// One thread watching every connection that is not running a request: it
// reads each request's head and body as they come, until the request is
// whole (then it goes to a worker, with a place if it has a body), its time
// is up or the client leaves.
class WaitingRoom {
public:
    using Ready = std::function<void(std::shared_ptr<Connection>)>;

    WaitingRoom(const HttpTransport::Limits& limits, milliseconds idle,
                std::shared_ptr<BodyGate> bodies)
        : m_head(limits.head),
          m_idle(idle),
          m_body(limits.body),
          m_grace(limits.bodyGrace),
          m_rate(limits.minBodyRate),
          m_bodies(std::move(bodies)) {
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

    // Looks at the connections again (a place came free).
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
    // The bytes the connection may still take in its phase: the rest of a
    // head, or of a body (one past its bound, to tell that it went over).
    size_t room(const Connection& c) const {
        if (c.phase != Connection::Phase::Body)
            return kReadPiece;
        const size_t end =
            c.chunked ? c.headBytes + c.maxBodyBytes + 1 : c.headBytes + size_t(c.contentLength);
        return c.buffer.size() >= end ? 0 : end - c.buffer.size();
    }

    // Reads what the connection has sent; false when it is to be closed.
    bool receive(Connection& c) {
        for (;;) {
            if (c.phase == Connection::Phase::Draining) {
                char buf[16384];
                const ssize_t n = readNow(c.sock, buf, sizeof(buf));
                if (n == 0)
                    return false;
                if (n < 0)
                    return errno == EAGAIN || errno == EWOULDBLOCK;
                c.drained += size_t(n);
                if (c.drained > kMaxLingerBytes)
                    return false;
                c.deadline = std::min(Clock::now() + kLinger, c.drainEnd);
                continue;
            }
            // A head stops being read once it is whole: its body is read
            // only when the head has been judged.
            if (c.phase != Connection::Phase::Body && hasWholeHead(c.buffer))
                return true;
            const size_t want = std::min(kReadPiece, room(c));
            if (want == 0)
                return true;
            const size_t at = c.buffer.size();
            c.buffer.resize(at + want);
            const ssize_t n = readNow(c.sock, c.buffer.data() + at, want);
            c.buffer.resize(at + size_t(std::max<ssize_t>(n, 0)));
            if (n == 0)
                return false;
            if (n < 0)
                return errno == EAGAIN || errno == EWOULDBLOCK;
            c.changed = true;
            if (c.phase == Connection::Phase::Idle) {
                c.phase = Connection::Phase::Head;
                c.deadline = Clock::now() + m_head;
            }
            if (c.phase == Connection::Phase::Head && c.buffer.size() > kMaxHeadBytes &&
                !hasWholeHead(c.buffer))
                return false;
        }
    }

    // When a body that has brought `bytes` since its head is too slow: by
    // its deadline, and after its grace at the least rate on average.
    Clock::time_point bodyDeadline(const Connection& c) const {
        auto end = c.bodyStart + m_body;
        if (m_rate > 0)
            end = std::min(
                end, c.bodyStart + std::max(m_grace, milliseconds(std::int64_t(c.bodyBytes()) *
                                                                  1000 / m_rate)));
        return end;
    }

    void refuse(std::shared_ptr<Connection>& c, const char* statusLine, const char* message,
                milliseconds drainFor) {
        answerUnread(c->sock, statusLine, message);
        c->startDraining(drainFor);
    }

    // Counts the body's new bytes against what bodies may hold; false when
    // there is no room for them (the request is refused).
    bool hold(std::shared_ptr<Connection>& c) {
        const std::int64_t more = std::int64_t(c->buffer.size()) - c->counted;
        if (more <= 0)
            return true;
        switch (c->arrivals->take(c->address, more)) {
            case Arrivals::Room::Given:
                c->counted += more;
                return true;
            case Arrivals::Room::AddressFull:
                refuse(c, "429 Too Many Requests",
                       "Too many requests from your address are sending data at once. Please "
                       "try again in a moment.",
                       m_body);
                return false;
            case Arrivals::Room::Full:
                refuse(c, "503 Service Unavailable",
                       "The server is busy. Please try again in a moment.", m_body);
                return false;
        }
        return false;
    }

    // Whether the body is all in; false when it is not (yet), or was refused.
    bool bodyWhole(std::shared_ptr<Connection>& c) {
        if (!c->chunked) {
            if (c->buffer.size() < c->headBytes + size_t(c->contentLength))
                return false;
            c->requestBytes = c->headBytes + size_t(c->contentLength);
            return true;
        }
        size_t used = 0;
        const std::string_view fresh =
            std::string_view(c->buffer).substr(c->headBytes + c->chunkScanned);
        const framing::ChunkedEnd::State state = c->chunks.feed(fresh, used);
        c->chunkScanned += used;
        if (state == framing::ChunkedEnd::State::Malformed) {
            refuse(c, "400 Bad Request", "Bad request", m_body);
            return false;
        }
        if (state == framing::ChunkedEnd::State::More) {
            if (c->bodyBytes() > c->maxBodyBytes)
                refuse(c, "413 Payload Too Large", "The request is too large.", m_body);
            return false;
        }
        c->requestBytes = c->headBytes + c->chunkScanned;
        return true;
    }

    // Moves a connection on with what it has read. It leaves the room (c is
    // reset) when its request goes to a worker.
    void advance(std::shared_ptr<Connection>& c) {
        using Phase = Connection::Phase;
        if (c->phase == Phase::Idle || c->phase == Phase::Head) {
            framing::Head head;
            if (!framing::parseHead(c->buffer, head))
                return;
            switch (m_bodies->judge(*c, head)) {
                case BodyGate::Verdict::NoBody:
                case BodyGate::Verdict::Unread:
                    m_ready(std::move(c));
                    return;
                case BodyGate::Verdict::TooLarge:
                    refuse(c, "413 Payload Too Large", "The request is too large.", m_body);
                    return;
                case BodyGate::Verdict::TooManyFromSender:
                    refuse(c, "429 Too Many Requests",
                           "Too many requests from your account are sending data at once. "
                           "Please try again in a moment.",
                           m_body);
                    return;
                case BodyGate::Verdict::InDoubt:
                    refuse(c, "400 Bad Request", "Bad request", m_body);
                    return;
                case BodyGate::Verdict::Read:
                    break;
            }
            c->phase = Phase::Body;
            c->bodyStart = Clock::now();
            if (head.expectsContinue) {
                [[maybe_unused]] const ssize_t n = ::send(
                    c->sock, kContinue.data(), kContinue.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                c->continued = true;
            }
        }
        if (c->phase == Phase::Body) {
            if (!hold(c))
                return;
            if (!bodyWhole(c)) {
                if (c->phase == Phase::Body)
                    c->deadline = bodyDeadline(*c);
                return;
            }
            // Whole: its sender sends it no longer; its bytes stay counted
            // until a worker takes it.
            c->leaveSender();
            c->phase = Phase::Queued;
            c->deadline = Clock::now() + m_head;
        }
        if (c->phase == Phase::Queued && m_bodies->admit(*c) == BodyGate::Admission::Go) {
            c->leaveArrival();
            m_ready(std::move(c));
        }
    }

    // A connection whose time in its phase is up.
    void expire(std::shared_ptr<Connection>& c) {
        switch (c->phase) {
            case Connection::Phase::Body:
                answerUnread(c->sock, "408 Request Timeout",
                             "The request body arrived too slowly. Please try again.", false);
                c->startDraining(kLinger);
                return;
            case Connection::Phase::Queued:
                refuse(c, "503 Service Unavailable",
                       "The server is busy. Please try again in a moment.", m_body);
                return;
            default:
                c.reset();
                return;
        }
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
                for (auto& c : m_incoming) {
                    c->changed = true;
                    watched.push_back(std::move(c));
                }
                m_incoming.clear();
            }
            // Connections that read something, or wait for a place, go on as
            // far as they may, oldest first; those whose time is up are
            // answered or closed.
            auto next = Clock::now() + std::chrono::seconds(1);
            for (auto& c : watched) {
                if (c->changed || c->phase == Connection::Phase::Queued) {
                    c->changed = false;
                    if (c->phase != Connection::Phase::Draining)
                        advance(c);
                    if (!c)
                        continue;
                }
                if (c->deadline <= Clock::now())
                    expire(c);
                if (c)
                    next = std::min(next, c->deadline);
            }
            std::erase(watched, nullptr);

            // A whole request waiting for a place is not read: a next one's
            // bytes wait in the client's socket.
            fds.clear();
            polled.clear();
            fds.push_back({m_wake, POLLIN, 0});
            for (const auto& c : watched) {
                if (c->phase != Connection::Phase::Queued) {
                    fds.push_back({c->sock, POLLIN, 0});
                    polled.push_back(c.get());
                }
            }
            const auto wait =
                std::chrono::duration_cast<milliseconds>(next - Clock::now()).count() + 1;
            const int rc = ::poll(fds.data(), fds.size(), int(std::max<long long>(wait, 1)));
            if (rc < 0 && errno != EINTR)
                break;
            if (rc <= 0)
                continue;
            if (fds[0].revents != 0) {
                uint64_t count = 0;
                [[maybe_unused]] const ssize_t n = ::read(m_wake, &count, sizeof(count));
            }
            for (size_t i = 0; i < polled.size(); ++i) {
                if (fds[i + 1].revents == 0)
                    continue;
                Connection* c = polled[i];
                if (!receive(*c))
                    c->closing = true;
            }
            std::erase_if(watched, [](const std::shared_ptr<Connection>& c) { return c->closing; });
        }
        watched.clear();
    }

    const milliseconds m_head;
    const milliseconds m_idle;
    const milliseconds m_body;
    const milliseconds m_grace;
    const std::int64_t m_rate;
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
      m_arrivals(std::make_shared<transport_detail::Arrivals>(m_limits)),
      m_bodies(std::make_shared<transport_detail::BodyGate>(m_limits, m_arrivals)) {
    new_task_queue = [this] {
        auto room = std::make_shared<transport_detail::WaitingRoom>(
            m_limits, timeoutOf(keep_alive_timeout_sec_, 0), m_bodies);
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
    return m_arrivals->bodies();
}

std::int64_t HttpTransport::bytesArriving() const {
    return m_arrivals->bytes();
}

bool HttpTransport::process_and_close_socket(socket_t sock) {
    auto connection = std::make_shared<Connection>(sock, peerOf(sock));
    connection->requestsLeft = std::max<size_t>(1, keep_alive_max_count_);
    if (m_slots->capped(connection->address)) {
        if (!m_slots->take(connection->address)) {
            answerUnread(sock, "429 Too Many Requests",
                         "Too many connections from your address. Please try again shortly.");
            connection->startDraining(m_limits.body);
            m_room->add(std::move(connection));
            return true;
        }
        connection->slots = m_slots;
    }
    // Most clients send their request right after connecting: a request
    // without a body that is already here runs on this worker without a
    // detour. The waiting room reads and judges everything else.
    char buf[16384];
    const ssize_t n = readNow(sock, buf, sizeof(buf));
    if (n == 0)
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
    RequestStream stream(c.sock, timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_,
                         std::move(c.buffer), c.continued);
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
