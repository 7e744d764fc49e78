#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

namespace srv::transport_detail {

// What a client that asks before it sends its body is told.
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

// A connection's socket as the library reads and writes it for one request:
// reads come from the request's bytes, read whole beforehand, and never wait
// for the network; writes wait for the socket up to the write timeout.
class RequestStream final : public httplib::Stream {
public:
    // `continued`: the client was told "100 Continue" before its body was
    // read; the library, which tells it again, is not let to.
    RequestStream(int sock, std::chrono::milliseconds writeTimeout,
                  const std::atomic<socket_t>& listener, std::string bytes, bool continued)
        : m_sock(sock),
          m_writeTimeout(writeTimeout),
          m_listener(listener),
          m_buffer(std::move(bytes)),
          m_continued(continued) {}

    // The bytes read but not taken by the library (a next request's).
    std::string takeBuffered();

    bool is_readable() const override { return m_pos < m_buffer.size(); }
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_sock; }

private:
    int m_sock;
    std::chrono::milliseconds m_writeTimeout;
    const std::atomic<socket_t>& m_listener;
    std::string m_buffer;
    size_t m_pos = 0;
    bool m_continued;
};

// An answer the transport sends itself, the request left unread or not
// acted on, before the connection closes; Retry-After tells the client when
// to try again. False when the client could not be sent it.
bool answerUnread(int sock, const char* statusLine, std::string_view message,
                  bool retryAfter = true);

}  // namespace srv::transport_detail
