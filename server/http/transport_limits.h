#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace srv {

// What HttpTransport (http/http_transport.h) is told to hold to, apart from
// it, so that its parts read them without reading the transport.

// What a request may send, told by its method and request target
// ("/erp/api/parties.php?action=add").
struct TransportBodyRule {
    long long maxBytes = 0;  // 0: no bound here (the handler's own)
    bool anyone = false;     // an action open to anyone (sign-in): places of its own
};
// Who sends a body: the user of a live token (0: none), the business it
// is for (0: none) and the account the places and bytes are counted to:
// that business's owner, or the user when there is no business.
struct TransportSender {
    std::int64_t user = 0;
    std::int64_t business = 0;
    std::int64_t account = 0;
};
// The bounds and rules of one transport: times, workers, and what bodies and
// connections may hold (see HttpTransport).
struct TransportLimits {
    std::chrono::milliseconds head{10000};
    std::chrono::milliseconds body{60000};
    std::chrono::milliseconds bodyGrace{5000};
    std::int64_t minBodyRate = 4096;  // bytes a second; 0: none
    size_t workers = 8;
    int perAddress = 0;
    // Bodies on their way (0: no bound).
    int bodiesPerSender = 4;
    std::int64_t bodyBytesPerAddress = 16 * 1024 * 1024;
    std::int64_t bodyBytesPerAccount = 16 * 1024 * 1024;
    std::int64_t bodyBytes = 128 * 1024 * 1024;
    std::int64_t smallBodyBytes = 64 * 1024;
    std::int64_t largeBodyBytes = 96 * 1024 * 1024;
    std::int64_t publicBodyBytes = 4 * 1024 * 1024;
    std::int64_t publicBodyBytesPerAddress = 256 * 1024;
    // Places for whole requests with a body (0: no bound).
    int bodyReaders = 4;
    int bodyReadersPerAddress = 2;
    int bodyReadersPerAccount = 0;
    // Places for the actions open to anyone, apart from the others: a
    // sign-in never waits behind signed-in writes.
    int publicBodyReaders = 4;
    int publicBodyReadersPerAddress = 2;
    // A body declared longer than its action's rule allows is answered
    // 413 as soon as the head is in, unread.
    std::function<TransportBodyRule(std::string_view method, std::string_view target)> bodyRule;
    // Who sends a body, told by the request's Authorization header;
    // nothing when it cannot be told now (the body is read all the same).
    // Called on the thread that reads bodies: it must not wait for
    // anything but a lookup.
    std::function<std::optional<TransportSender>(std::string_view authorization)> senderOf;
    std::string uncappedAddress;  // canonical; empty: none
};

}  // namespace srv
