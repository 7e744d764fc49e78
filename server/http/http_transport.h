#pragma once

#include <httplib.h>

#include <chrono>
#include <string>

namespace srv {

// What the request handler on this thread may know about and decide for its
// connection. Set up for each request by HttpTransport.
struct ConnectionState {
    // The client's Accept-Encoding. The transport takes it off the request so
    // the library never compresses on its own; the server decides per reply.
    std::string acceptEncoding;
    // Set when the handler answers without reading the body: the unread bytes
    // cannot be told from a next request, so the connection closes after the reply.
    bool closeAfterReply = false;
};

// The state of the connection whose request runs on this thread; null outside
// a request.
ConnectionState* currentConnection();

// cpp-httplib's server with deadlines per request: the library's own read
// timeout restarts with every byte, so a client sending one header line a
// second would hold a worker for as long as it likes. Here the whole head must
// arrive within `head` of its first byte and the body within `body` after the
// head; a connection that misses either is closed.
class HttpTransport : public httplib::Server {
public:
    HttpTransport(std::chrono::milliseconds head, std::chrono::milliseconds body);

private:
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds m_head;
    std::chrono::milliseconds m_body;
};

}  // namespace srv
