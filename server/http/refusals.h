#pragma once

#include "http/transport_limits.h"

#include <cstdint>
#include <string>

namespace srv::transport_detail {

// The transport's own refusals, worded once from its limits: each names the
// limit it met and when to come back, as the Retry-After beside it does.
struct Refusals {
    explicit Refusals(const TransportLimits& limits);

    // "64 KB", "4 MB": a size as the limits are told.
    static std::string sizeText(std::int64_t bytes);
    // The body a request declared is larger than its action takes.
    static std::string tooLarge(std::int64_t maxBytes);

    // Seconds a client is told to wait before it tries again.
    static constexpr int kRetryAfterSeconds = 2;

    std::string connections;      // 429: connections from one address
    std::string senderBodies;     // 429: bodies one user sends at once
    std::string addressBytes;     // 429: body bytes from one address
    std::string accountBytes;     // 429: body bytes for one account
    std::string largeBytes;       // 503: what bodies hold beyond their first part
    std::string allBytes;         // 503: body bytes in all
    std::string publicBytes;      // 503: bytes of sign-ins, registrations and resets
    std::string tooSlow;          // 408: a body that stopped coming
    std::string tooLate;          // 408: a body not whole in time
    std::string noPlace;          // 503: a whole request waited too long for a place
    std::string chunkedTooLarge;  // 413: a chunked body past its action's bound
    std::string badFraming;       // 400: a head that leaves the body's end in doubt
};

}  // namespace srv::transport_detail
