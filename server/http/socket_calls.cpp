/*
 * Wraps the socket system calls so that reads and sends never block, interrupted calls are retried
 * and unexpected failures reach the log. The address lookups share one numeric formatter.
 * shutdownSocket and closeSocket report through logFault, which limits repeats across all threads.
 */
#include "http/socket_calls.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace srv::transport_detail {

namespace {

bool ipAndPort(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    // The numeric flags avoid a name lookup that could block, and guarantee digits for atoi. On
    // failure ip and port keep their old values.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof(host), service,
                    sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    ip = host;
    port = std::atoi(service);
    return true;
}

}  // namespace

ssize_t readNow(int sock, char* buf, size_t size) {
    for (;;) {
        const ssize_t n = ::recv(sock, buf, size, MSG_DONTWAIT);
        // A signal arriving before any data was read is no error, so the call is made again.
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

bool sendNow(int sock, std::string_view bytes) {
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; the default SIGPIPE
        // would end the process.
        const ssize_t n = ::send(sock, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A partial send counts as failure and the remainder is not sent.
        return n == ssize_t(bytes.size());
    }
}

void shutdownSocket(int sock, int how) {
    // A peer that has reset the connection leaves it unconnected: nothing to end.
    if (::shutdown(sock, how) != 0 && errno != ENOTCONN)
        logFault("shutting a connection down", errno);
}

void closeSocket(int sock) {
    // On Linux the descriptor is released even when close is interrupted:
    // closing again could close another thread's new one.
    if (::close(sock) != 0 && errno != EINTR)
        logFault("closing a connection", errno);
}

bool remoteAddress(int sock, std::string& ip, int& port) {
    // sockaddr_storage has room for IPv4 and IPv6 addresses alike.
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    return getpeername(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
           ipAndPort(addr, len, ip, port);
}

bool localAddress(int sock, std::string& ip, int& port) {
    sockaddr_storage addr{};
    socklen_t len = sizeof(addr);
    return getsockname(sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0 &&
           ipAndPort(addr, len, ip, port);
}

void logFault(const char* what, int error) {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static std::unordered_map<std::string, Clock::time_point> lastTold;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto now = Clock::now();
        const auto [it, fresh] = lastTold.try_emplace(what, now);
        if (!fresh && now - it->second < std::chrono::seconds(1))
            return;
        // Only a logged fault restarts the second: faults at 0, 0.4 and 1.1 seconds are logged at
        // 0 and 1.1. Refreshing on suppressed calls would silence a steady fault for good.
        it->second = now;
    }
    char text[256] = {};
    // The GNU strerror_r answers the text, perhaps not in `text`.
    const char* told = strerror_r(error, text, sizeof(text));
    std::fprintf(stderr, "veltrona-server: %s: %s\n", what, told);
}

}  // namespace srv::transport_detail
