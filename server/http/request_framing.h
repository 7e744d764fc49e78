#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace srv {

// Where a request begins and ends in the bytes of a connection, told before
// any of it is handed to the HTTP library: the transport reads a request
// whole, head and body, before a worker takes it.
namespace framing {

// The head at the start of `bytes`, once its closing empty line is in.
struct Head {
    size_t bytes = 0;  // the head's length, its closing empty line included
    std::string_view method;
    std::string_view target;      // "/erp/api/parties.php?action=add"
    long long contentLength = 0;  // 0 when there is no body, or it is chunked
    bool chunked = false;         // Transfer-Encoding: chunked
    // The head leaves the body's end in doubt: a length that is not a
    // number, two lengths, a length beside chunked coding, or a coding the
    // transport cannot follow. Such a request is refused.
    bool framingInDoubt = false;
    bool expectsContinue = false;  // "Expect: 100-continue"
    std::string_view authorization;
};

// False until `bytes` holds a whole head.
bool parseHead(std::string_view bytes, Head& head);

// Follows a chunked body as its bytes come, to tell where it ends: the
// chunk sizes, the empty last chunk and its trailer lines.
class ChunkedEnd {
public:
    enum class State { More, Done, Malformed };

    // Looks at `bytes`, the continuation of what it was given before, and
    // says whether the body ended in them; `used` is how many of them belong
    // to the body (the rest are a next request's).
    State feed(std::string_view bytes, size_t& used);

private:
    enum class Part { Size, Extension, SizeEnd, Data, DataEnd, DataEndLf, Trailer, TrailerLf };
    Part m_part = Part::Size;
    unsigned long long m_left = 0;  // of the current chunk's data
    int m_digits = 0;
    size_t m_lineBytes = 0;  // of the current size or trailer line
    bool m_trailerEmpty = true;
};

}  // namespace framing

}  // namespace srv
