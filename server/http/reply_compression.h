#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace srv {

// Large replies (a long list, a backup) are gzipped at a fast level when the
// client accepts gzip; small ones go as they are. A 50-row page is sent in
// well under a millisecond plain, while compressing it at the HTTP library's
// default (brotli at its slowest setting) took tens of milliseconds.
class ReplyCompression {
public:
    static constexpr size_t kMinBytes = 64 * 1024;
    static constexpr int kLevel = 1;

    // Whether an Accept-Encoding header value allows gzip (not "gzip;q=0").
    static bool acceptsGzip(std::string_view acceptEncoding);
    // The gzip form of `data`, or none when compression fails.
    static std::optional<std::string> gzip(std::string_view data, int level = kLevel);
};

// gzip of a text that comes piece by piece (a streamed reply).
class GzipStream {
public:
    explicit GzipStream(int level = ReplyCompression::kLevel);
    ~GzipStream();
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    // Compresses `data`, appending what is ready to `out`; false on failure.
    bool write(std::string_view data, std::string& out);
    // Appends the rest and the gzip trailer to `out`; false on failure.
    bool finish(std::string& out);

private:
    bool run(std::string_view data, int flush, std::string& out);

    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace srv
