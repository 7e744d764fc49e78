#include "http/request_reader.h"

#include "http/body_arrivals.h"
#include "http/body_gate.h"
#include "http/refusals.h"
#include "http/request_stream.h"
#include "http/socket_calls.h"

#include <algorithm>
#include <cerrno>

namespace srv::transport_detail {

namespace {
// A head that has not ended within this many bytes is no request of ours.
constexpr size_t kMaxHeadBytes = 64 * 1024;
// A connection's bytes are read in pieces of at most this much.
constexpr size_t kReadPiece = 64 * 1024;

// Whether the bytes hold a request head up to its closing empty line.
bool hasWholeHead(const std::string& bytes) {
    return bytes.find("\r\n\r\n") != std::string::npos;
}

// A read that found nothing (or failed): the connection stays only when
// there was simply nothing to read yet.
bool nothingYet() {
    return errno == EAGAIN || errno == EWOULDBLOCK;
}
}  // namespace

RequestReader::RequestReader(const TransportLimits& limits, milliseconds idle,
                             std::shared_ptr<BodyGate> bodies,
                             std::shared_ptr<const Refusals> refusals)
    : m_head(limits.head),
      m_idle(idle),
      m_body(limits.body),
      m_grace(limits.bodyGrace),
      m_rate(limits.minBodyRate),
      m_bodies(std::move(bodies)),
      m_refusals(std::move(refusals)) {}

// The bytes the connection may still take in its phase: the rest of a
// head, or of a body (one past its bound, to tell that it went over).
size_t RequestReader::room(const Connection& c) const {
    if (c.phase != Connection::Phase::Body)
        return kReadPiece;
    const size_t end =
        c.chunked ? c.headBytes + c.maxBodyBytes + 1 : c.headBytes + size_t(c.contentLength);
    return c.buffer.size() >= end ? 0 : end - c.buffer.size();
}

bool RequestReader::receive(Connection& c) const {
    for (;;) {
        if (c.phase == Connection::Phase::Draining) {
            char buf[16384];
            const ssize_t n = readNow(c.sock, buf, sizeof(buf));
            if (n == 0)
                return false;
            if (n < 0)
                return nothingYet();
            c.drained += size_t(n);
            if (c.drained > kMaxLingerBytes)
                return false;
            c.deadline = std::min(Clock::now() + kLinger, c.drainEnd);
            continue;
        }
        // A head stops being read once it is whole: its body is read
        // only when the head has been judged.
        if (c.phase != Connection::Phase::Body && hasWholeHead(c.buffer))
            return true;
        const size_t want = std::min(kReadPiece, room(c));
        if (want == 0)
            return true;
        // Read into a piece of this thread's and appended: growing the
        // buffer by a whole piece first would clear it for nothing.
        thread_local char piece[kReadPiece];
        const ssize_t n = readNow(c.sock, piece, want);
        if (n == 0)
            return false;
        if (n < 0)
            return nothingYet();
        c.buffer.append(piece, size_t(n));
        c.changed = true;
        if (c.phase == Connection::Phase::Idle) {
            c.phase = Connection::Phase::Head;
            c.deadline = Clock::now() + m_head;
        }
        if (c.phase == Connection::Phase::Head && c.buffer.size() > kMaxHeadBytes &&
            !hasWholeHead(c.buffer))
            return false;
    }
}

// When the body is due next: at its next pace check, or its deadline.
Clock::time_point RequestReader::bodyDeadline(const Connection& c) const {
    const auto end = c.bodyStart + m_body;
    return m_rate > 0 ? std::min(end, c.paceNext) : end;
}

// Once its first window is past, each check asks the bytes the body brought
// since the check a window before: what it brought earlier buys no time.
bool RequestReader::keptPace(Connection& c, Clock::time_point now) const {
    const std::int64_t brought = std::int64_t(c.bodyBytes());
    const int check = c.paceCheck++;
    const std::int64_t need = m_rate * m_grace.count() / 1000;
    if (check >= kPaceSlices && brought - c.paceMarks[size_t(check % kPaceSlices)] < need)
        return false;
    c.paceMarks[size_t(check % kPaceSlices)] = brought;
    // A room that looks late makes no second check of the same bytes.
    c.paceNext = std::max(c.paceNext + m_grace / kPaceSlices, now + m_grace / kPaceSlices);
    return true;
}

void RequestReader::refuse(Connection& c, const char* statusLine, const std::string& message,
                           milliseconds drainFor) const {
    if (!answerUnread(c.sock, statusLine, message)) {
        c.closing = true;
        return;
    }
    c.startDraining(drainFor);
}

// Counts the body's new bytes against what bodies may hold; false when
// there is no room for them (the request is refused).
bool RequestReader::hold(Connection& c) const {
    const std::int64_t more = std::int64_t(c.buffer.size()) - c.counted;
    if (more <= 0)
        return true;
    const Refusals& words = *m_refusals;
    switch (c.arrivals->take({c.address, c.account}, c.counted, more)) {
        case Arrivals::Room::Given:
            c.counted += more;
            return true;
        case Arrivals::Room::AddressFull:
            refuse(c, "429 Too Many Requests", words.addressBytes, m_body);
            return false;
        case Arrivals::Room::AccountFull:
            refuse(c, "429 Too Many Requests", words.accountBytes, m_body);
            return false;
        case Arrivals::Room::LargeFull:
            refuse(c, "503 Service Unavailable", words.largeBytes, m_body);
            return false;
        case Arrivals::Room::Full:
            refuse(c, "503 Service Unavailable", c.anyone ? words.publicBytes : words.allBytes,
                   m_body);
            return false;
    }
    return false;
}

// Whether the body is all in; false when it is not (yet), or was refused.
bool RequestReader::bodyWhole(Connection& c) const {
    if (!c.chunked) {
        if (c.buffer.size() < c.headBytes + size_t(c.contentLength))
            return false;
        c.requestBytes = c.headBytes + size_t(c.contentLength);
        return true;
    }
    size_t used = 0;
    const std::string_view fresh = std::string_view(c.buffer).substr(c.headBytes + c.chunkScanned);
    const framing::ChunkedEnd::State state = c.chunks.feed(fresh, used);
    c.chunkScanned += used;
    if (state == framing::ChunkedEnd::State::Malformed) {
        refuse(c, "400 Bad Request", "Bad request", m_body);
        return false;
    }
    if (state == framing::ChunkedEnd::State::More) {
        if (c.bodyBytes() > c.maxBodyBytes)
            refuse(c, "413 Payload Too Large", m_refusals->chunkedTooLarge, m_body);
        return false;
    }
    c.requestBytes = c.headBytes + c.chunkScanned;
    return true;
}

bool RequestReader::advance(Connection& c) const {
    using Phase = Connection::Phase;
    if (c.phase == Phase::Idle || c.phase == Phase::Head) {
        framing::Head head;
        if (!framing::parseHead(c.buffer, head))
            return false;
        switch (m_bodies->judge(c, head)) {
            case BodyGate::Verdict::NoBody:
            case BodyGate::Verdict::Unread:
                return true;
            case BodyGate::Verdict::TooLarge:
                refuse(c, "413 Payload Too Large", Refusals::tooLarge(std::int64_t(c.maxBodyBytes)),
                       m_body);
                return false;
            case BodyGate::Verdict::TooManyFromSender:
                refuse(c, "429 Too Many Requests", m_refusals->senderBodies, m_body);
                return false;
            case BodyGate::Verdict::InDoubt:
                refuse(c, "400 Bad Request", m_refusals->badFraming, m_body);
                return false;
            case BodyGate::Verdict::Read:
                break;
        }
        c.phase = Phase::Body;
        c.bodyStart = Clock::now();
        c.paceMarks.fill(0);
        c.paceCheck = 1;
        c.paceNext = c.bodyStart + m_grace / kPaceSlices;
        if (head.expectsContinue) {
            if (!sendNow(c.sock, kContinue)) {
                c.closing = true;
                return false;
            }
            c.continued = true;
        }
    }
    if (c.phase == Phase::Body) {
        if (!hold(c))
            return false;
        if (!bodyWhole(c)) {
            if (c.phase == Phase::Body)
                c.deadline = bodyDeadline(c);
            return false;
        }
        // Whole: its sender sends it no longer; its bytes stay counted
        // until a worker takes it.
        c.leaveSender();
        c.phase = Phase::Queued;
        c.deadline = Clock::now() + m_head;
    }
    if (c.phase == Phase::Queued && m_bodies->admit(c) == BodyGate::Admission::Go) {
        c.leaveArrival();
        return true;
    }
    return false;
}

bool RequestReader::expire(Connection& c) const {
    switch (c.phase) {
        case Connection::Phase::Body: {
            const auto now = Clock::now();
            const bool late = now >= c.bodyStart + m_body;
            if (!late && keptPace(c, now)) {
                c.deadline = bodyDeadline(c);
                return true;
            }
            if (!answerUnread(c.sock, "408 Request Timeout",
                              late ? m_refusals->tooLate : m_refusals->tooSlow, false))
                return false;
            c.startDraining(kLinger);
            return true;
        }
        case Connection::Phase::Queued:
            refuse(c, "503 Service Unavailable", m_refusals->noPlace, m_body);
            return !c.closing;
        default:
            return false;
    }
}

}  // namespace srv::transport_detail
