#pragma once

#include "http/transport_limits.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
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

// cpp-httplib's server with a buffering front in front of its workers, as a
// buffering reverse proxy is: a worker takes a request only once the whole
// of it, head and body, is in memory, and never waits for the network to
// read one.
//
// One thread watches every connection that is not running a request: it
// reads heads and bodies as they come, and hands whole requests to the
// workers. A connection costs a worker only while its request is acted on
// and answered, and for a few milliseconds after: a worker that has answered
// (or taken a new connection) reads the client's next request itself when
// it comes at once, as a blocking server would, under the same rules (at
// most a quarter of the workers wait so at once). A head must arrive within `head` of its first byte; a
// connection that misses it is closed. One client address may hold at most
// `perAddress` connections at once (0: no cap; the trusted proxy, which
// carries everybody's requests, is never capped): more are answered 429 and
// closed.
//
// A body is read once its head is in: a body declared longer than its
// action takes is answered 413 at once, unread; one from a caller whose
// token is not live goes to a worker unread (it is refused before any body
// is looked at). A body must arrive within `body` after its head and, once
// its first `bodyGrace` is past, bring `minBodyRate` bytes a second over
// every `bodyGrace` (checked each fifth of it), whatever it brought before,
// else it is answered 408: a body that stops gives its room back within
// seconds. What bodies on their way hold is bounded: at most
// `bodiesPerSender` from one signed-in user at once (more are answered 429
// before they are read), at most `bodyBytesPerAddress` from one address
// (the trusted proxy excepted; 429), `bodyBytesPerAccount` for one account
// (the owner of the business a token is for, whose users and businesses
// share it; 429), at most `largeBodyBytes` beyond the first `smallBodyBytes`
// of each body (503) and `bodyBytes` in all (503). So no set of accounts or
// addresses holds more than that large share, whatever their number: form-
// sized writes always find room. The actions open to anyone read their
// bodies into bytes of their own (`publicBodyBytes`, at most
// `publicBodyBytesPerAddress` from one address).
//
// A whole request with a body then takes one of `bodyReaders` places (at
// most `bodyReadersPerAddress` per address and `bodyReadersPerAccount` for
// the account of its caller's token; the actions open to anyone have
// places of their own), kept until it is answered, so requests with bodies
// (parsing, waiting for room to parse or for the write lock, importing)
// never hold more workers than that, and one account's many large writes
// at once, to however many of its businesses, are parsed a few at a time.
// Until a place comes free it waits, holding no worker, for up to `head`;
// then it is answered 503.
//
// Every refusal names the limit it met and says when to come back
// (Retry-After). A refused request's unread body is read and dropped, not
// kept, while the client keeps sending it, so the client can read the
// answer before the connection closes.
namespace transport_detail {
struct Connection;
class WaitingRoom;
class AddressSlots;
class Arrivals;
class BodyGate;
class RequestReader;
struct Refusals;
}  // namespace transport_detail

class HttpTransport : public httplib::Server {
public:
    using BodyRule = TransportBodyRule;
    using Sender = TransportSender;
    using Limits = TransportLimits;

    explicit HttpTransport(Limits limits);
    ~HttpTransport() override;

    // Lets up to `backlog` connections wait for accept() on the socket bound
    // by bind_to_port (the library listens with a queue of 5, so a burst of
    // new connections waits on the client's SYN retries). False when the
    // socket refuses.
    bool widenBacklog(int backlog);

    // Bodies on their way now (read in part, or whole and waiting for a
    // place), and the bytes the connections reading them hold.
    int bodiesArriving() const;
    std::int64_t bytesArriving() const;

private:
    bool process_and_close_socket(socket_t sock) override;
    // Runs the whole request at the start of the connection's buffer, and
    // the connection's next ones while they come at once; then hands the
    // connection to the waiting room (or closes it).
    void serve(std::shared_ptr<transport_detail::Connection> connection);
    // Reads the connection's next request here, on the worker that answered
    // the one before (or took the connection), as a blocking server would:
    // true when it came whole within a few milliseconds and has its place,
    // to be served here. Otherwise the waiting room takes the connection, or
    // it is closed, and false.
    bool readHere(std::shared_ptr<transport_detail::Connection>& connection);

    Limits m_limits;
    std::shared_ptr<transport_detail::AddressSlots> m_slots;
    std::shared_ptr<transport_detail::Arrivals> m_arrivals;
    std::shared_ptr<transport_detail::Arrivals> m_publicArrivals;
    std::shared_ptr<const transport_detail::Refusals> m_refusals;
    std::shared_ptr<transport_detail::BodyGate> m_bodies;
    // The waiting room of the latest listen(), made with its worker pool,
    // and the reader the workers use as it does.
    std::shared_ptr<transport_detail::WaitingRoom> m_room;
    std::shared_ptr<const transport_detail::RequestReader> m_reader;
    // Workers waiting for a client's next request now.
    std::atomic<int> m_lingering{0};
};

}  // namespace srv
