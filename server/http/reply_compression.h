#pragma once

#include <functional>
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

// gzip of a long text made piece by piece (a whole year's rows), on a thread
// of its own once the text passes a block: the pieces are compressed while
// the next ones are made, so a large reply costs about the longer of the
// two, not their sum. What is compressed goes to `out` on the caller's
// thread, in the text's order; at most a few blocks wait at a time, so
// memory stays flat. Destroying the pipe stops its thread.
class GzipPipe {
public:
    using Out = std::function<bool(std::string_view)>;
    static constexpr size_t kBlockBytes = 256 * 1024;

    explicit GzipPipe(Out out, int level = ReplyCompression::kLevel);
    ~GzipPipe();
    GzipPipe(const GzipPipe&) = delete;
    GzipPipe& operator=(const GzipPipe&) = delete;

    // Takes `data`; false once compressing or `out` failed.
    bool write(std::string_view data);
    // Compresses the rest and the gzip trailer, all handed to `out`; false on failure.
    bool finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace srv
