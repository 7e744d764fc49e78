#pragma once

#include "http/connection.h"
#include "http/transport_limits.h"

#include <memory>

namespace srv::transport_detail {

class BodyGate;
struct Refusals;

// Reads a connection's request as its bytes come, head then body, and tells
// when it is whole; answers what breaks the rules and closes what has to go.
// The waiting room uses it for the connections it watches, a worker for
// the connection it holds; it keeps nothing of its own.
class RequestReader {
public:
    RequestReader(const TransportLimits& limits, milliseconds idle,
                  std::shared_ptr<BodyGate> bodies, std::shared_ptr<const Refusals> refusals);

    milliseconds idleTime() const { return m_idle; }
    milliseconds headTime() const { return m_head; }

    // Reads what the connection has sent; false when it is to be closed.
    bool receive(Connection& c) const;
    // Moves a connection on with what it has read; true when its request is
    // whole and has a place: it goes to a worker.
    bool advance(Connection& c) const;
    // A connection whose time in its phase is up: answered and drained, or
    // (false) closed.
    bool expire(Connection& c) const;

private:
    size_t room(const Connection& c) const;
    Clock::time_point bodyDeadline(const Connection& c) const;
    // Whether the body kept its pace at the check that is due; sets the next.
    bool keptPace(Connection& c, Clock::time_point now) const;
    void refuse(Connection& c, const char* statusLine, const std::string& message,
                milliseconds drainFor) const;
    bool hold(Connection& c) const;
    bool bodyWhole(Connection& c) const;

    const milliseconds m_head;
    const milliseconds m_idle;
    const milliseconds m_body;
    const milliseconds m_grace;
    const std::int64_t m_rate;
    const std::shared_ptr<BodyGate> m_bodies;
    const std::shared_ptr<const Refusals> m_refusals;
};

}  // namespace srv::transport_detail
