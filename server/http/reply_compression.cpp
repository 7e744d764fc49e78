#include "http/reply_compression.h"

#include <zlib.h>

#include <QByteArray>
#include <QList>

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

}  // namespace srv
