/*
 * Builds a zip archive in one growing byte buffer. begin() writes an entry's header with zeros
 * where checksum and sizes belong, write() deflates onto the end of the buffer, and end() goes
 * back to patch the zeros; finish() then appends the directory of the completed entries. The
 * deflate stream, checksum and current entry are shared state, so only one entry can be open at a
 * time. A failure is not reported midway: it clears m_ok, and finish() returns an empty array.
 */
#include "core/export/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr uInt kDeflateChunk = 64 * 1024;
constexpr int kLevel = 1;

}  // namespace

struct ZipWriter::Impl {
    ~Impl() {
        if (m_open)
            deflateEnd(&m_z);
    }

    void begin(const char* name) {
        m_current = Entry{QByteArray(name), 0, 0, 0, quint64(m_out.size())};
        m_crc = crc32(0L, Z_NULL, 0);
        // The fields up to the name take 30 bytes, with the checksum at 14 and the two sizes at 18
        // and 22; end() counts on these positions.
        put32(0x04034b50);
        put16(20);      // version needed: deflate
        put16(0);       // flags
        put16(8);       // deflate
        put16(0);       // time 00:00
        put16(0x0021);  // date 1980-01-01: no clock in the file keeps exports reproducible
        put32(0);       // crc, patched
        put32(0);       // compressed size, patched
        put32(0);       // size, patched
        put16(quint16(m_current.name.size()));
        put16(0);
        m_out.append(m_current.name);
        std::memset(&m_z, 0, sizeof m_z);
        // Negative window bits give a bare deflate stream, without the zlib header and trailer
        // that a zip entry must not have.
        m_open = deflateInit2(&m_z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_ok = m_ok && m_open;
    }

    void write(const QByteArray& data) {
        if (!m_open || data.isEmpty())
            return;
        // Checksum and size cover the data before compression, as the format asks.
        m_crc = crc32(m_crc, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
        m_current.size += quint64(data.size());
        m_z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        m_z.avail_in = uInt(data.size());
        pump(Z_NO_FLUSH);
    }

    void end() {
        if (!m_open)
            return;
        pump(Z_FINISH);
        deflateEnd(&m_z);
        m_open = false;
        // For a 19-character name at offset 0 the data starts at 0 + 30 + 19 = 49.
        const quint64 dataStart = m_current.offset + 30 + quint64(m_current.name.size());
        m_current.compressed = quint64(m_out.size()) - dataStart;
        m_current.crc = quint32(m_crc);
        if (m_current.size > 0xFFFFFFFFull || m_out.size() > 0xFFFFFFFFll) {
            m_ok = false;  // beyond a plain zip's 4 GB reach
            return;
        }
        set32(m_current.offset + 14, m_current.crc);
        set32(m_current.offset + 18, quint32(m_current.compressed));
        set32(m_current.offset + 22, quint32(m_current.size));
        m_entries.push_back(m_current);
    }

    void add(const char* name, const QByteArray& data) {
        begin(name);
        write(data);
        end();
    }

    QByteArray finish() {
        const quint64 directory = quint64(m_out.size());
        for (const Entry& e : m_entries) {
            put32(0x02014b50);
            put16(20);  // made by
            put16(20);  // needed
            put16(0);
            put16(8);
            put16(0);
            put16(0x0021);
            put32(e.crc);
            put32(quint32(e.compressed));
            put32(quint32(e.size));
            put16(quint16(e.name.size()));
            put16(0);  // extra
            put16(0);  // comment
            put16(0);  // disk
            put16(0);  // internal attributes
            put32(0);  // external attributes
            put32(quint32(e.offset));
            m_out.append(e.name);
        }
        const quint64 size = quint64(m_out.size()) - directory;
        put32(0x06054b50);
        put16(0);
        put16(0);
        put16(quint16(m_entries.size()));
        put16(quint16(m_entries.size()));
        put32(quint32(size));
        put32(quint32(directory));
        put16(0);
        // The size is looked at again because the directory has grown the buffer since the last
        // entry.
        if (!m_ok || m_out.size() > 0xFFFFFFFFll)
            return {};
        // A member is not moved on return by itself; the buffer is spent afterwards, so this can
        // run only once.
        return std::move(m_out);
    }

    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };

    // Low byte first on any machine, as zip wants: 0x0021 becomes 21 00.
    void put16(quint16 v) {
        const char b[2] = {char(v & 0xFF), char(v >> 8)};
        m_out.append(b, 2);
    }
    void put32(quint32 v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF),
                           char(v >> 24)};
        m_out.append(b, 4);
    }
    void set32(quint64 at, quint32 v) {
        char* p = m_out.data() + at;
        p[0] = char(v & 0xFF);
        p[1] = char((v >> 8) & 0xFF);
        p[2] = char((v >> 16) & 0xFF);
        p[3] = char(v >> 24);
    }

    void pump(int flush) {
        while (true) {
            const qsizetype at = m_out.size();
            // Doubling spares a copy of the whole archive for each added chunk.
            if (m_out.capacity() < at + qsizetype(kDeflateChunk))
                m_out.reserve(std::max(m_out.capacity() * 2, at + qsizetype(kDeflateChunk)));
            m_out.resize(at + qsizetype(kDeflateChunk));
            m_z.next_out = reinterpret_cast<Bytef*>(m_out.data() + at);
            m_z.avail_out = kDeflateChunk;
            const int rc = deflate(&m_z, flush);
            // Trims the chunk to what came out: with 65000 bytes of room left, 65536 - 65000 = 536
            // stay.
            m_out.resize(at + qsizetype(kDeflateChunk - m_z.avail_out));
            if (rc == Z_STREAM_ERROR) {
                m_ok = false;
                return;
            }
            // Finishing needs rounds until zlib reports the stream's end. Otherwise leftover room
            // means the input is used up, so write()'s caller may reuse its bytes; a chunk filled
            // exactly takes another round.
            if (flush == Z_FINISH ? rc == Z_STREAM_END : m_z.avail_out != 0)
                return;
        }
    }

    QByteArray m_out;
    std::vector<Entry> m_entries;
    Entry m_current;
    z_stream m_z{};
    uLong m_crc = 0;
    bool m_open = false;
    bool m_ok = true;
};

ZipWriter::ZipWriter() : d(std::make_unique<Impl>()) {}
ZipWriter::~ZipWriter() = default;
void ZipWriter::begin(const char* name) {
    d->begin(name);
}
void ZipWriter::write(const QByteArray& data) {
    d->write(data);
}
void ZipWriter::end() {
    d->end();
}
void ZipWriter::add(const char* name, const QByteArray& data) {
    d->add(name, data);
}
QByteArray ZipWriter::finish() {
    return d->finish();
}
