/*
 * Serves the HTTP library one request from bytes already in memory and sends its reply to the
 * socket. read moves m_pos through m_buffer without touching the socket; write first waits in
 * is_writable, then sends. takeBuffered empties the buffer, so it belongs after the library's last
 * read. answerUnread needs no stream and writes straight to a socket.
 */
#include "http/request_stream.h"

#include "http/refusals.h"
#include "http/socket_calls.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace srv::transport_detail {

namespace {
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
// A write's wait is cut into slices so a stopping server is noticed quickly.
constexpr milliseconds kSlice{100};
}  // namespace

std::string RequestStream::takeBuffered() {
    std::string rest = m_buffer.substr(std::min(m_pos, m_buffer.size()));
    m_buffer.clear();
    m_pos = 0;
    return rest;
}

bool RequestStream::is_writable() const {
    const auto end = Clock::now() + m_writeTimeout;
    for (;;) {
        // Looked at on each pass, so a closed listener ends the wait after about one slice.
        if (m_listener.load() == INVALID_SOCKET)
            return false;
        const auto now = Clock::now();
        if (now >= end)
            return false;
        const auto left = std::chrono::duration_cast<milliseconds>(end - now);
        pollfd pfd{m_sock, POLLOUT, 0};
        // The added 1 makes up for rounding down: with less than a millisecond left, poll would
        // get 0 and the loop would spin.
        const int rc = ::poll(&pfd, 1, int(std::min(left, kSlice).count()) + 1);
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc < 0) {
            logFault("waiting to write a reply", errno);
            return false;
        }
        // A hang-up or error counts as writable, so that send reports the failure itself.
        if (rc > 0)
            return (pfd.revents & (POLLOUT | POLLHUP | POLLERR)) != 0;
    }
}

ssize_t RequestStream::read(char* ptr, size_t size) {
    if (m_pos >= m_buffer.size())
        return -1;
    const size_t n = std::min(size, m_buffer.size() - m_pos);
    std::memcpy(ptr, m_buffer.data() + m_pos, n);
    m_pos += n;
    return ssize_t(n);
}

ssize_t RequestStream::write(const char* ptr, size_t size) {
    // Swallowed once and reported as sent in full; a later identical write goes out.
    if (m_continued && std::string_view(ptr, size) == kContinue) {
        m_continued = false;
        return ssize_t(size);
    }
    if (!is_writable())
        return -1;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE.
        // send may take fewer than `size` bytes; the count returned says so.
        const ssize_t n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

void RequestStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    remoteAddress(m_sock, ip, port);
}

void RequestStream::get_local_ip_and_port(std::string& ip, int& port) const {
    localAddress(m_sock, ip, port);
}

bool answerUnread(int sock, const char* statusLine, std::string_view message, bool retryAfter) {
    // The transport's own texts: plain words, nothing to escape.
    const std::string body =
        std::string(R"({"message":")").append(message).append(R"(","success":false})");
    // Content-Length counts the JSON around the message too: "Bad request" makes a body of 41
    // bytes.
    const std::string reply =
        std::string("HTTP/1.1 ") + statusLine +
        "\r\n"
        "Content-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(body.size()) + "\r\n" +
        (retryAfter ? "Retry-After: " + std::to_string(Refusals::kRetryAfterSeconds) + "\r\n"
                    : std::string()) +
        "Connection: close\r\n\r\n" + body;
    return sendNow(sock, reply);
}

}  // namespace srv::transport_detail
