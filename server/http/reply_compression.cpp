#include "http/reply_compression.h"

#include <zlib.h>

#include <QByteArray>
#include <QList>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace srv {

bool ReplyCompression::acceptsGzip(std::string_view acceptEncoding) {
    const QList<QByteArray> codings =
        QByteArray(acceptEncoding.data(), qsizetype(acceptEncoding.size())).split(',');
    for (const QByteArray& coding : codings) {
        const QList<QByteArray> parts = coding.split(';');
        const QByteArray name = parts.first().trimmed().toLower();
        if (name != "gzip" && name != "x-gzip")
            continue;
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QByteArray param = parts[i].trimmed().toLower();
            if (param.startsWith("q=") && param.mid(2).toDouble() <= 0.0)
                return false;
        }
        return true;
    }
    return false;
}

std::optional<std::string> ReplyCompression::gzip(std::string_view data, int level) {
    z_stream zs{};
    // 15 window bits + 16: a gzip header and trailer instead of zlib's.
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    std::string out(deflateBound(&zs, uLong(data.size())), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    const size_t written = zs.total_out;
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    out.resize(written);
    return out;
}

struct GzipStream::State {
    z_stream zs{};
    bool ready = false;
};

GzipStream::GzipStream(int level) : m_state(std::make_unique<State>()) {
    m_state->ready =
        deflateInit2(&m_state->zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipStream::~GzipStream() {
    if (m_state->ready)
        deflateEnd(&m_state->zs);
}

bool GzipStream::write(std::string_view data, std::string& out) {
    return run(data, Z_NO_FLUSH, out);
}

bool GzipStream::finish(std::string& out) {
    return run({}, Z_FINISH, out);
}

bool GzipStream::run(std::string_view data, int flush, std::string& out) {
    if (!m_state->ready)
        return false;
    z_stream& zs = m_state->zs;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    char buf[32768];
    for (;;) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        out.append(buf, sizeof(buf) - zs.avail_out);
        if (flush == Z_FINISH ? rc == Z_STREAM_END : (zs.avail_in == 0 && zs.avail_out != 0))
            return true;
        if (rc == Z_BUF_ERROR && zs.avail_out != 0)
            return false;
    }
}

struct GzipPipe::State {
    Out out;
    GzipStream zip;
    std::string block;  // the text taken since the last block was handed over

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> blocks;  // handed over, not yet compressed
    std::string packed;              // compressed, not yet handed to `out`
    bool finishing = false;          // no more blocks come
    bool done = false;               // the trailer is in `packed`
    bool failed = false;
    bool stop = false;  // the caller gave up
    std::thread worker;

    State(Out o, int level) : out(std::move(o)), zip(level) {}

    // How many blocks may wait: one compressed while one is made and one waits.
    static constexpr size_t kWaiting = 2;

    void work() {
        std::string ready;
        for (;;) {
            std::string text;
            bool last = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stop || !blocks.empty() || finishing; });
                if (stop)
                    return;
                if (!blocks.empty()) {
                    text = std::move(blocks.front());
                    blocks.pop_front();
                } else {
                    last = true;
                }
            }
            changed.notify_all();  // room for another block
            ready.clear();
            const bool ok = last ? zip.finish(ready) : zip.write(text, ready);
            {
                std::lock_guard<std::mutex> lock(mutex);
                packed += ready;
                failed = failed || !ok;
                done = last || !ok;
            }
            changed.notify_all();
            if (last || !ok)
                return;
        }
    }

    // Hands what is compressed so far to `out`.
    bool drain() {
        std::string ready;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ready.swap(packed);
            if (failed)
                return false;
        }
        if (!ready.empty() && !out(ready)) {
            std::lock_guard<std::mutex> lock(mutex);
            failed = true;
            return false;
        }
        return true;
    }

    bool handOver() {
        if (!worker.joinable())
            worker = std::thread([this] { work(); });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return failed || blocks.size() < kWaiting; });
            if (failed)
                return false;
            blocks.push_back(std::move(block));
        }
        block.clear();
        block.reserve(kBlockBytes);
        changed.notify_all();
        return drain();
    }
};

GzipPipe::GzipPipe(Out out, int level) : m_state(std::make_unique<State>(std::move(out), level)) {}

GzipPipe::~GzipPipe() {
    State& s = *m_state;
    if (s.worker.joinable()) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            s.stop = true;
        }
        s.changed.notify_all();
        s.worker.join();
    }
}

bool GzipPipe::write(std::string_view data) {
    State& s = *m_state;
    s.block.append(data);
    return s.block.size() < kBlockBytes || s.handOver();
}

bool GzipPipe::finish() {
    State& s = *m_state;
    if (!s.worker.joinable()) {
        // A short text: compressed here, no thread started.
        std::string ready;
        if (!s.zip.write(s.block, ready) || !s.zip.finish(ready))
            return false;
        s.block.clear();
        return ready.empty() || s.out(ready);
    }
    if (!s.block.empty() && !s.handOver())
        return false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(s.mutex);
            s.finishing = true;
            s.changed.notify_all();
            s.changed.wait(lock, [&] { return s.done || s.failed || !s.packed.empty(); });
            if (s.done && s.packed.empty() && !s.failed)
                break;
        }
        if (!s.drain())
            return false;
    }
    s.worker.join();
    return true;
}

}  // namespace srv
