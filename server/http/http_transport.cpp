#include "http/http_transport.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

void lingeringClose(socket_t sock) {
    ::shutdown(sock, SHUT_WR);
    const auto end = Clock::now() + kLinger;
    char buf[16384];
    size_t dropped = 0;
    while (dropped < kMaxLingerBytes) {
        const auto now = Clock::now();
        if (now >= end)
            break;
        pollfd pfd{sock, POLLIN, 0};
        const auto left = std::chrono::duration_cast<milliseconds>(end - now);
        const int rc = ::poll(&pfd, 1, int(left.count()) + 1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0)
            break;
        const ssize_t n = ::recv(sock, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        dropped += size_t(n);
    }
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

// A connection's socket as the library reads and writes it, with a deadline
// that the transport moves for each part of a request.
class DeadlineStream final : public httplib::Stream {
public:
    DeadlineStream(socket_t sock, milliseconds readTimeout, milliseconds writeTimeout,
                   const std::atomic<socket_t>& listener)
        : m_sock(sock),
          m_readTimeout(readTimeout),
          m_writeTimeout(writeTimeout),
          m_listener(listener) {}

    void setDeadline(Clock::time_point deadline) { m_deadline = deadline; }
    void clearDeadline() { m_deadline = Clock::time_point::max(); }
    bool hasBuffered() const { return m_pos < m_len; }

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
            if (size < sizeof(m_buffer)) {
                const ssize_t n = receive(m_buffer, sizeof(m_buffer));
                if (n <= 0)
                    return n;
                m_pos = 0;
                m_len = size_t(n);
            } else {
                return receive(ptr, size);
            }
        }
        const size_t n = std::min(size, m_len - m_pos);
        std::memcpy(ptr, m_buffer + m_pos, n);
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
    char m_buffer[4096];
    size_t m_pos = 0;
    size_t m_len = 0;
};

}  // namespace

ConnectionState* currentConnection() {
    return t_connection;
}

HttpTransport::HttpTransport(milliseconds head, milliseconds body) : m_head(head), m_body(body) {}

bool HttpTransport::process_and_close_socket(socket_t sock) {
    DeadlineStream stream(sock, timeoutOf(read_timeout_sec_, read_timeout_usec_),
                          timeoutOf(write_timeout_sec_, write_timeout_usec_), svr_sock_);
    const milliseconds idle = timeoutOf(keep_alive_timeout_sec_, 0);
    bool ret = false;
    bool linger = false;
    for (size_t left = keep_alive_max_count_; left > 0; --left) {
        // An idle connection waits for its next request up to the keep-alive
        // timeout; the head's deadline runs from the request's first byte.
        stream.clearDeadline();
        if (!stream.hasBuffered() && !stream.wait(POLLIN, idle))
            break;
        stream.setDeadline(Clock::now() + m_head);

        ConnectionState state;
        t_connection = &state;
        bool connectionClosed = false;
        ret = process_request(stream, left == 1, connectionClosed, [&](httplib::Request& req) {
            // The head is in: the body gets its own time from here.
            stream.setDeadline(Clock::now() + m_body);
            state.acceptEncoding = req.get_header_value("Accept-Encoding");
            req.headers.erase("Accept-Encoding");
        });
        t_connection = nullptr;
        linger = state.closeAfterReply;
        if (!ret || connectionClosed || state.closeAfterReply)
            break;
    }
    if (linger)
        lingeringClose(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ret;
}

}  // namespace srv
