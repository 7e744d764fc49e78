#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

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
    // Set by the transport when the body stopped coming: it missed its
    // deadline or fell below the minimum rate.
    bool bodyTooSlow = false;
    // Set by the handler after a large body was parsed: what the parse took
    // is handed back to the system once the reply is sent. Freed memory
    // would otherwise stay with the thread's heap, and many large bodies on
    // many workers leave the server holding their sum.
    bool trimAfterReply = false;
};

// The state of the connection whose request runs on this thread; null outside
// a request.
ConnectionState* currentConnection();

// An IP address in one spelling: "::ffff:10.0.0.5" and "10.0.0.5" are the same
// peer, IPv6 is written in its shortest form. Empty when the text is not an
// IP address.
std::string canonicalAddress(std::string_view address);

// cpp-httplib's server with a waiting room in front of its workers.
//
// A connection holds a worker only while a request is under way: until a
// request's whole head has arrived, and between requests on a kept-alive
// connection, it waits on one thread that watches every such socket, so
// clients trickling header lines or keeping idle connections open cost a file
// descriptor each, never a worker. The head must arrive within `head` of its
// first byte; a connection that misses it is closed. One client address may
// hold at most `perAddress` connections at once (0: no cap; the trusted
// proxy, which carries everybody's requests, is never capped): more are
// answered 429 and closed.
//
// A body is read, parsed and acted on on a worker, so bodies are rationed: a
// request whose head declares one runs only when it gets one of
// `bodyReaders` places (at most `bodyReadersPerAddress` of them per address,
// the trusted proxy excepted; the actions open to anyone have places of
// their own), kept until it is answered, so requests with
// bodies (trickling in, waiting for room to parse, importing) never hold
// more workers than that. Until a place comes free a request waits in
// the waiting room, unread and holding no worker, for up to `head`; then it
// is answered 503. A body must arrive within `body` after its head and, after
// its first `bodyGrace`, at `minBodyRate` bytes a second on average at
// least; one that falls behind is cut off (the handler sees bodyTooSlow).
// Places stay below the worker count, so clients trickling bodies never take
// every worker.
//
// A refused request's unread body is read and dropped while the client keeps
// sending it, so the client can read the answer before the connection closes.
namespace transport_detail {
struct Connection;
class WaitingRoom;
class AddressSlots;
class BodyGate;
}  // namespace transport_detail

class HttpTransport : public httplib::Server {
public:
    // What a request may send, told by its method and request target
    // ("/erp/api/parties.php?action=add").
    struct BodyRule {
        long long maxBytes = 0;  // 0: no bound here (the handler's own)
        bool anyone = false;     // an action open to anyone (sign-in): read in places of its own
    };
    struct Limits {
        std::chrono::milliseconds head{10000};
        std::chrono::milliseconds body{60000};
        std::chrono::milliseconds bodyGrace{5000};
        std::int64_t minBodyRate = 4096;  // bytes a second; 0: none
        size_t workers = 8;
        int perAddress = 0;
        int bodyReaders = 4;
        int bodyReadersPerAddress = 2;
        // Places for the bodies of actions open to anyone, apart from the
        // others: a sign-in never waits behind signed-in writes.
        int publicBodyReaders = 4;
        int publicBodyReadersPerAddress = 2;
        // A body declared longer than its action's rule allows is answered
        // 413 as soon as the head is in, unread and holding no place.
        std::function<BodyRule(std::string_view method, std::string_view target)> bodyRule;
        std::string uncappedAddress;  // canonical; empty: none
    };
    explicit HttpTransport(Limits limits);
    ~HttpTransport() override;

    // Lets up to `backlog` connections wait for accept() on the socket bound
    // by bind_to_port (the library listens with a queue of 5, so a burst of
    // new connections waits on the client's SYN retries). False when the
    // socket refuses.
    bool widenBacklog(int backlog);

private:
    bool process_and_close_socket(socket_t sock) override;
    // Runs the requests of a connection whose next head has arrived, then
    // hands it back to the waiting room (or closes it).
    void serve(std::shared_ptr<transport_detail::Connection> connection);

    Limits m_limits;
    std::shared_ptr<transport_detail::AddressSlots> m_slots;
    std::shared_ptr<transport_detail::BodyGate> m_bodies;
    // The waiting room of the latest listen(), made with its worker pool.
    std::shared_ptr<transport_detail::WaitingRoom> m_room;
};

}  // namespace srv
