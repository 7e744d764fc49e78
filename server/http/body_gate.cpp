#include "http/body_gate.h"

#include "http/body_arrivals.h"
#include "http/body_places.h"
#include "http/connection.h"

namespace srv::transport_detail {

namespace {
// What a chunked body may add to its action's limit in chunk framing on the
// wire: a few bytes a chunk, for any client that sends chunks of a sensible size.
constexpr size_t kChunkFramingBytes = 64 * 1024;
// What a chunked body may take on the wire when its action names no bound.
constexpr long long kUnboundBodyBytes = 4 * 1024 * 1024;
}  // namespace

BodyGate::BodyGate(const TransportLimits& limits, std::shared_ptr<Arrivals> arrivals,
                   std::shared_ptr<Arrivals> publicArrivals)
    : m_rule(limits.bodyRule),
      m_senderOf(limits.senderOf),
      m_arrivals(std::move(arrivals)),
      m_publicArrivals(std::move(publicArrivals)),
      m_signedIn(std::make_shared<BodyPlaces>(limits.bodyReaders, limits.bodyReadersPerAddress,
                                              limits.bodyReadersPerAccount,
                                              limits.uncappedAddress)),
      m_anyone(std::make_shared<BodyPlaces>(limits.publicBodyReaders,
                                            limits.publicBodyReadersPerAddress, 0,
                                            limits.uncappedAddress)) {}

BodyGate::Verdict BodyGate::judge(Connection& c, const framing::Head& head) {
    c.headBytes = head.bytes;
    c.contentLength = head.contentLength;
    c.chunked = head.chunked;
    if (head.framingInDoubt)
        return Verdict::InDoubt;
    if (head.contentLength == 0 && !head.chunked) {
        c.requestBytes = head.bytes;
        return Verdict::NoBody;
    }
    TransportBodyRule rule;
    if (m_rule && !head.method.empty())
        rule = m_rule(head.method, head.target);
    if (rule.maxBytes > 0 && head.contentLength > rule.maxBytes) {
        c.maxBodyBytes = size_t(rule.maxBytes);
        return Verdict::TooLarge;
    }
    c.anyone = rule.anyone;
    c.maxBodyBytes = head.chunked ? size_t(rule.maxBytes > 0 ? rule.maxBytes : kUnboundBodyBytes) +
                                        kChunkFramingBytes
                                  : size_t(head.contentLength);
    if (!rule.anyone && m_senderOf) {
        std::optional<TransportSender> sender;
        if (!c.senderAuthorization.empty() && c.senderAuthorization == head.authorization) {
            sender = c.knownSender;
        } else {
            sender = m_senderOf(head.authorization);
            if (sender && sender->user > 0) {
                c.senderAuthorization = head.authorization;
                c.knownSender = *sender;
            }
        }
        if (sender && sender->user <= 0) {
            c.requestBytes = head.bytes;
            return Verdict::Unread;
        }
        if (sender) {
            if (!m_arrivals->takeSender(sender->user))
                return Verdict::TooManyFromSender;
            c.sender = sender->user;
            c.account = sender->account;
        }
    }
    c.arrivals = rule.anyone ? m_publicArrivals : m_arrivals;
    // The buffer takes a body of known length in one piece, not by doubling
    // (pages it has not been sent yet are never touched).
    if (!head.chunked)
        c.buffer.reserve(head.bytes + size_t(head.contentLength));
    c.arriving = true;
    c.arrivals->arriving(1);
    return Verdict::Read;
}

BodyGate::Admission BodyGate::admit(Connection& c) {
    if (c.bodyPlace || c.requestBytes == c.headBytes)
        return Admission::Go;
    const std::shared_ptr<BodyPlaces>& pool = c.anyone ? m_anyone : m_signedIn;
    if (!pool->take(c.address, c.account, c.waitingFor != nullptr)) {
        if (!c.waitingFor) {
            c.waitingFor = pool;
            pool->wait();
        }
        return Admission::Wait;
    }
    c.leaveQueue();
    c.bodyPlace = pool;
    return Admission::Go;
}

void BodyGate::onFreed(const std::function<void()>& freed) {
    m_signedIn->onFreed(freed);
    m_anyone->onFreed(freed);
}

}  // namespace srv::transport_detail
