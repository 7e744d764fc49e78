#pragma once

#include "http/request_framing.h"
#include "http/transport_limits.h"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace srv::transport_detail {

class Arrivals;
class BodyPlaces;
struct Connection;

// Who reads a body, and where a whole request with one is acted on.
class BodyGate {
public:
    // What becomes of a request whose head is in.
    enum class Verdict {
        NoBody,    // it has none: whole with its head
        Read,      // its body is to be read
        Unread,    // it goes on without its body (its caller's token is not live)
        TooLarge,  // declared longer than its action takes (c.maxBodyBytes)
        TooManyFromSender,
        InDoubt,  // its head leaves the body's end in doubt
    };
    enum class Admission { Go, Wait };

    // `arrivals` counts signed-in bodies, `publicArrivals` those of the
    // actions open to anyone.
    BodyGate(const TransportLimits& limits, std::shared_ptr<Arrivals> arrivals,
             std::shared_ptr<Arrivals> publicArrivals);

    // For a connection whose buffer starts with the whole head `head`.
    Verdict judge(Connection& c, const framing::Head& head);
    // A place for a whole request with a body; one without a body needs none.
    Admission admit(Connection& c);
    void onFreed(const std::function<void()>& freed);

private:
    const std::function<TransportBodyRule(std::string_view, std::string_view)> m_rule;
    const std::function<std::optional<TransportSender>(std::string_view)> m_senderOf;
    const std::shared_ptr<Arrivals> m_arrivals;
    const std::shared_ptr<Arrivals> m_publicArrivals;
    const std::shared_ptr<BodyPlaces> m_signedIn;
    const std::shared_ptr<BodyPlaces> m_anyone;
};

}  // namespace srv::transport_detail
