#include "http/refusals.h"

namespace srv::transport_detail {

namespace {
const std::string kComeBack =
    " Please try again in " + std::to_string(Refusals::kRetryAfterSeconds) + " seconds.";

std::string seconds(std::chrono::milliseconds time) {
    const long long s = std::max<long long>(1, time.count() / 1000);
    return std::to_string(s) + (s == 1 ? " second" : " seconds");
}
}  // namespace

std::string Refusals::sizeText(std::int64_t bytes) {
    constexpr std::int64_t kKB = 1024, kMB = 1024 * 1024;
    if (bytes >= kMB && bytes % kMB == 0)
        return std::to_string(bytes / kMB) + " MB";
    if (bytes >= kKB)
        return std::to_string(bytes / kKB) + " KB";
    return std::to_string(bytes) + " bytes";
}

std::string Refusals::tooLarge(std::int64_t maxBytes) {
    return "The request is too large: this action takes at most " + sizeText(maxBytes) +
           ". Please send less at a time.";
}

Refusals::Refusals(const TransportLimits& limits) {
    const auto atMost = [](const std::string& what) {
        return ": at most " + what + " at once.";
    };
    connections = "Too many connections from your address" +
                  atMost(std::to_string(limits.perAddress)) + kComeBack;
    senderBodies = "Too many requests from your account are sending data" +
                   atMost(std::to_string(limits.bodiesPerSender)) + kComeBack;
    addressBytes = "Too many requests from your address are sending data" +
                   atMost(sizeText(limits.bodyBytesPerAddress)) + kComeBack;
    accountBytes = "Too many requests of your account and its businesses are sending data" +
                   atMost(sizeText(limits.bodyBytesPerAccount)) + kComeBack;
    largeBytes = "The server is receiving as many large requests as it takes" +
                 atMost(sizeText(limits.largeBodyBytes)) + kComeBack;
    allBytes = "The server is receiving as much request data as it takes" +
               atMost(sizeText(limits.bodyBytes)) + kComeBack;
    publicBytes = "The server is receiving as many sign-ins and registrations as it takes" +
                  atMost(sizeText(limits.publicBodyBytes)) + kComeBack;
    tooSlow = "The request's data arrived too slowly: at least " + sizeText(limits.minBodyRate) +
              " a second over every " + seconds(limits.bodyGrace) +
              " is needed. Please send it again.";
    tooLate = "The request's data did not arrive within " + seconds(limits.body) +
              ". Please send it again.";
    noPlace = "The server is busy: the request waited " + seconds(limits.head) + " for its turn." +
              kComeBack;
    chunkedTooLarge = "The request is too large for its action. Please send less at a time.";
    badFraming = "Bad request: its length is unclear.";
}

}  // namespace srv::transport_detail
