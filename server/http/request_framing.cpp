/*
 * Finds where one HTTP request ends in a connection's bytes. parseHead needs the whole head in one
 * piece and starts from its first byte at each call; the Head it fills holds views into the
 * caller's bytes, so it is good only while they stay in place. ChunkedEnd::feed instead keeps its
 * place between calls, so each call must be given the bytes that follow those already used.
 */
#include "http/request_framing.h"

#include <algorithm>
#include <cctype>

namespace srv::framing {

namespace {

// A chunk-size, extension or trailer line longer than this is no client's.
constexpr size_t kMaxLineBytes = 4096;
// Fifteen hex digits: more than any body may hold, and no overflow.
constexpr int kMaxSizeDigits = 15;

// Sizes are compared first because std::equal reads as many characters of `b` as `a` has. The
// casts matter: std::tolower is undefined for a negative char.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A Content-Length as digits alone; -1 for anything else.
long long lengthOf(std::string_view value) {
    // At most 18 digits, so the largest value, 999999999999999999, fits a long long and the sum
    // below cannot overflow. An empty value is -1, not 0.
    if (value.empty() || value.size() > 18)
        return -1;
    long long n = 0;
    for (const char c : value) {
        if (c < '0' || c > '9')
            return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseHead(std::string_view bytes, Head& head) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return false;
    // Cleared only once the head is whole: on false the caller's Head is left as it was, on true
    // nothing of an earlier parse remains.
    head = Head{};
    head.bytes = end + 4;
    const size_t lineEnd = bytes.find("\r\n");
    const std::string_view requestLine = bytes.substr(0, lineEnd);
    const size_t space = requestLine.find(' ');
    const size_t last = requestLine.rfind(' ');
    // The target runs from the first space to the last, so "GET /a b HTTP/1.1" gives "/a b". With
    // fewer than two spaces method and target stay empty, and the result is still true.
    if (space != std::string_view::npos && last > space) {
        head.method = requestLine.substr(0, space);
        head.target = requestLine.substr(space + 1, last - space - 1);
    }
    bool sawLength = false;
    bool badLength = false;
    bool sawEncoding = false;
    // The bound end + 2 takes in the last header's own line break, so the find below always
    // succeeds. Without headers lineEnd equals end and the loop does not run.
    for (size_t at = lineEnd + 2; at < end + 2;) {
        const size_t next = bytes.find("\r\n", at);
        const std::string_view line = bytes.substr(at, next - at);
        at = next + 2;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "Content-Length")) {
            // The same length twice passes: 5 and 5 is accepted, 5 and 6 is in doubt.
            const long long length = lengthOf(value);
            // Two lengths that differ leave the body's end in doubt.
            if (length < 0 || (sawLength && length != head.contentLength))
                badLength = true;
            head.contentLength = length;
            sawLength = true;
        } else if (sameName(name, "Transfer-Encoding")) {
            // Only chunked alone is one the library reads.
            if (sawEncoding || !sameName(value, "chunked"))
                badLength = true;
            // Set for other codings too, but framingInDoubt is then set as well, so it has to be
            // looked at before `chunked`.
            head.chunked = true;
            sawEncoding = true;
        } else if (sameName(name, "Expect")) {
            head.expectsContinue = sameName(value, "100-continue");
        } else if (sameName(name, "Authorization")) {
            head.authorization = value;
        }
    }
    // A length beside chunked coding: which one ends the body is in doubt.
    head.framingInDoubt = badLength || (head.chunked && sawLength);
    // Also wipes the -1 that a bad length left, so contentLength is never negative for a caller
    // that casts it to size_t.
    if (head.framingInDoubt || head.chunked)
        head.contentLength = 0;
    return true;
}

// One state machine step per byte, except in chunk data. On Malformed `used` stops at the
// offending byte; on Done it stops after the last line break. Done resets nothing, so another body
// needs a new ChunkedEnd.
ChunkedEnd::State ChunkedEnd::feed(std::string_view bytes, size_t& used) {
    size_t i = 0;
    const auto malformed = [&] {
        used = i;
        return State::Malformed;
    };
    while (i < bytes.size()) {
        const char c = bytes[i];
        switch (m_part) {
            case Part::Size: {
                const int digit = hexValue(c);
                if (digit >= 0) {
                    // Leading zeros count as digits too. "1a" makes m_left 1, then 1 * 16 + 10 =
                    // 26.
                    if (++m_digits > kMaxSizeDigits)
                        return malformed();
                    m_left = m_left * 16 + unsigned(digit);
                    ++i;
                    break;
                }
                if (m_digits == 0)
                    return malformed();
                if (c == ';' || c == ' ' || c == '\t')
                    m_part = Part::Extension;
                else if (c == '\r')
                    m_part = Part::SizeEnd;
                else
                    return malformed();
                ++i;
                break;
            }
            case Part::Extension:
                if (c == '\r')
                    m_part = Part::SizeEnd;
                else if (c == '\n' || ++m_lineBytes > kMaxLineBytes)
                    return malformed();
                ++i;
                break;
            case Part::SizeEnd:
                if (c != '\n')
                    return malformed();
                ++i;
                m_lineBytes = 0;
                m_trailerEmpty = true;
                // Size 0 marks the last chunk, which has no data: trailer lines or the closing
                // empty line come next.
                m_part = m_left == 0 ? Part::Trailer : Part::Data;
                break;
            case Part::Data: {
                // Data is skipped in one step: with m_left 10 and 4 bytes here, 4 are taken and 6
                // are left for the next call.
                const size_t take = size_t(std::min<unsigned long long>(m_left, bytes.size() - i));
                i += take;
                m_left -= take;
                if (m_left == 0)
                    m_part = Part::DataEnd;
                break;
            }
            case Part::DataEnd:
                if (c != '\r')
                    return malformed();
                ++i;
                m_part = Part::DataEndLf;
                break;
            case Part::DataEndLf:
                if (c != '\n')
                    return malformed();
                ++i;
                // m_left needs no reset, as Data is left only when it has reached 0.
                m_digits = 0;
                m_lineBytes = 0;
                m_part = Part::Size;
                break;
            case Part::Trailer:
                if (c == '\r')
                    m_part = Part::TrailerLf;
                else if (c == '\n' || ++m_lineBytes > kMaxLineBytes)
                    return malformed();
                else
                    m_trailerEmpty = false;
                ++i;
                break;
            case Part::TrailerLf:
                if (c != '\n')
                    return malformed();
                ++i;
                // An empty line ends the body. In "0\r\n\r\n" the second line break comes with
                // m_trailerEmpty still true, so Done; after "X: 1\r\n" it is false and another
                // line is awaited.
                if (m_trailerEmpty) {
                    used = i;
                    return State::Done;
                }
                m_lineBytes = 0;
                m_trailerEmpty = true;
                m_part = Part::Trailer;
                break;
        }
    }
    used = i;
    return State::More;
}

}  // namespace srv::framing
