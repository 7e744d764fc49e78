#pragma once

#include "http/request_framing.h"
#include "http/transport_limits.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace srv::transport_detail {

class AddressSlots;
class Arrivals;
class BodyPlaces;

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// After a reply that left the body unread, what the client still sends is
// read and dropped before the socket closes: closing with unread bytes would
// reset the connection, and the client could lose the reply. Dropping goes on
// while bytes keep coming (a pause this long ends it), up to the most a body
// may hold and the time a body may take.
constexpr milliseconds kLinger{1000};
constexpr size_t kMaxLingerBytes = 4 * 1024 * 1024 + 64 * 1024;
// A body's pace is told over a whole window (the body's grace), checked a
// fifth of it apart: a body that stops is cut off within a window and a
// fifth of it, whatever it brought before.
constexpr int kPaceSlices = 5;

// One client connection; closed when the last reference goes.
struct Connection {
    enum class Phase {
        Idle,      // between requests: waits for a first byte up to the keep-alive time
        Head,      // a head has begun: waits for its end up to the head's deadline
        Body,      // the head is in: its body is being read
        Queued,    // the request is whole: waits for a place to be acted on
        Draining,  // answered and half-closed: what the client still sends is dropped
    };

    Connection(int sock, std::string address) : sock(sock), address(std::move(address)) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Half-closes and drops what the client still sends, for as long as it
    // keeps sending (up to `most`), then closes. What it read of the request
    // is let go at once: a refused body keeps nothing while it is drained.
    void startDraining(milliseconds most);
    void leaveBodyPlace();
    // The request no longer waits for a place.
    void leaveQueue();
    // The body's sender is no longer sending it.
    void leaveSender();
    // Whatever the request on its way holds of the bytes bodies may hold.
    void leaveArrival();
    // A new request begins at the start of the buffer.
    void nextRequest();
    // The body's bytes in the buffer so far.
    size_t bodyBytes() const { return buffer.size() > headBytes ? buffer.size() - headBytes : 0; }

    const int sock;
    const std::string address;
    std::shared_ptr<AddressSlots> addressSlot;  // set while the connection holds one
    std::shared_ptr<BodyPlaces> bodyPlace;      // set while its request holds a place
    std::shared_ptr<BodyPlaces> waitingFor;     // set while its request waits for one
    std::string buffer;                         // read ahead, not yet taken by the library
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
    size_t chunkScanned = 0;   // body bytes the chunk scanner has seen
    size_t requestBytes = 0;   // the whole request's length, once it is in
    size_t maxBodyBytes = 0;   // what its body may take on the wire
    bool anyone = false;       // an action open to anyone
    std::int64_t account = 0;  // of its caller's live token (0: none)
    bool continued = false;    // told "100 Continue" before its body was read
    Clock::time_point bodyStart;
    // Who sent the connection's last body, by its Authorization: the next
    // request with the same one is the same sender's. (A token revoked
    // between them is still refused by the handler; only its body is read.)
    std::string senderAuthorization;
    TransportSender knownSender;
    // The body's pace: the bytes it had brought at each of the last checks.
    std::array<std::int64_t, kPaceSlices> paceMarks{};
    int paceCheck = 0;  // the number of the next check
    Clock::time_point paceNext;
    // What it holds while its body is on its way (the bytes of those open
    // to anyone, or of the signed-in).
    std::shared_ptr<Arrivals> arrivals;
    std::int64_t sender = 0;   // the user counted as sending it
    std::int64_t counted = 0;  // bytes counted against the arrivals' bounds
    bool arriving = false;
};

}  // namespace srv::transport_detail
