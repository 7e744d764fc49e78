#include "core/export/xlsx_writer.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype kMaxCellChars = 32767;  // what a spreadsheet cell holds
constexpr qsizetype kXmlFlushAt = 64 * 1024;
constexpr uInt kDeflateChunk = 64 * 1024;

// Fast compression: the sheet is repetitive XML, so even the quickest level
// shrinks it about sevenfold, at a fraction of the default level's time.
constexpr int kLevel = 1;

// Column letters of a 0-based index: 0 → "A", 25 → "Z", 26 → "AA".
QByteArray columnLetters(int index) {
    QByteArray letters;
    for (int n = index + 1; n > 0; n = (n - 1) / 26) letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

void appendNumberText(QByteArray& out, double value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

void appendInteger(QByteArray& out, quint64 value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr - buffer);
}

// UTF-8 of `text` escaped for XML; characters XML 1.0 cannot carry (most
// control characters, unpaired surrogates, U+FFFE and U+FFFF) are dropped.
void appendEscaped(QByteArray& out, QStringView text, bool attribute = false) {
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c < 0x80) {
            switch (c) {
                case u'&':
                    out.append("&amp;", 5);
                    break;
                case u'<':
                    out.append("&lt;", 4);
                    break;
                case u'>':
                    out.append("&gt;", 4);
                    break;
                case u'"':
                    if (attribute)
                        out.append("&quot;", 6);
                    else
                        out.append('"');
                    break;
                default:
                    if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r')
                        out.append(char(c));
            }
        } else if (c < 0x800) {
            const char b[2] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
            out.append(b, 2);
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                const char b[4] = {char(0xF0 | (cp >> 18)), char(0x80 | ((cp >> 12) & 0x3F)),
                                   char(0x80 | ((cp >> 6) & 0x3F)), char(0x80 | (cp & 0x3F))};
                out.append(b, 4);
                ++i;
            }
        } else if ((c >= 0xDC00 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF) {
            // not allowed in XML: dropped
        } else {
            const char b[3] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                               char(0x80 | (c & 0x3F))};
            out.append(b, 3);
        }
    }
}

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A spreadsheet stores a column's width as the character count plus the
// cell padding, in 1/256 of a character; Excel writes the same figure.
double storedWidth(double characters) {
    constexpr double digit = 7, padding = 5;
    const double pixels = characters < 1 ? std::floor(characters * (digit + padding) + 0.5)
                                         : std::floor(characters * digit + 0.5) + padding;
    return std::floor(pixels / digit * 256.0) / 256.0;
}

// A zip package built in memory: each entry is deflated as it is written,
// its local header patched with the sizes once the entry ends.
class ZipBuilder {
public:
    ~ZipBuilder() {
        if (m_open)
            deflateEnd(&m_z);
    }

    bool ok() const { return m_ok; }

    void begin(const char* name) {
        m_current = Entry{QByteArray(name), 0, 0, 0, quint64(m_out.size())};
        m_crc = crc32(0L, Z_NULL, 0);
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
        m_open = deflateInit2(&m_z, kLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        m_ok = m_ok && m_open;
    }

    void write(const QByteArray& data) {
        if (!m_open || data.isEmpty())
            return;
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
        if (!m_ok || m_out.size() > 0xFFFFFFFFll)
            return {};
        return std::move(m_out);
    }

private:
    struct Entry {
        QByteArray name;
        quint32 crc = 0;
        quint64 compressed = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };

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
            if (m_out.capacity() < at + qsizetype(kDeflateChunk))
                m_out.reserve(std::max(m_out.capacity() * 2, at + qsizetype(kDeflateChunk)));
            m_out.resize(at + qsizetype(kDeflateChunk));
            m_z.next_out = reinterpret_cast<Bytef*>(m_out.data() + at);
            m_z.avail_out = kDeflateChunk;
            const int rc = deflate(&m_z, flush);
            m_out.resize(at + qsizetype(kDeflateChunk - m_z.avail_out));
            if (rc == Z_STREAM_ERROR) {
                m_ok = false;
                return;
            }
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

const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

QByteArray contentTypes() {
    return QByteArray(kXmlHead) +
           "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
           "<Default Extension=\"rels\" "
           "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
           "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
           "<Override PartName=\"/xl/workbook.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
           "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
           "ContentType=\"application/"
           "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
           "<Override PartName=\"/xl/styles.xml\" "
           "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/"
           ">"
           "</Types>";
}

QByteArray packageRelations() {
    return QByteArray(kXmlHead) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>";
}

QByteArray workbookRelations() {
    return QByteArray(kXmlHead) +
           "<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           "<Relationship Id=\"rId1\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" "
           "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
           "styles\" Target=\"styles.xml\"/>"
           "</Relationships>";
}

QByteArray workbook(const QString& sheetName) {
    QByteArray xml = QByteArray(kXmlHead) +
                     "<workbook "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                     "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                     "relationships\"><sheets><sheet name=\"";
    appendEscaped(xml, sheetName, true);
    xml += "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    return xml;
}

// Style 0: plain; 1: the bold header; 2: the bold header on its fill.
QByteArray styles(std::optional<quint32> fill) {
    QByteArray xml = QByteArray(kXmlHead) +
                     "<styleSheet "
                     "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<fonts count=\"2\">"
                     "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                     "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
                     "</fonts>";
    xml += fill ? "<fills count=\"3\">" : "<fills count=\"2\">";
    xml +=
        "<fill><patternFill patternType=\"none\"/></fill>"
        "<fill><patternFill patternType=\"gray125\"/></fill>";
    if (fill) {
        xml += "<fill><patternFill patternType=\"solid\"><fgColor rgb=\"FF";
        xml += QByteArray::number(*fill & 0xFFFFFF, 16).rightJustified(6, '0').toUpper();
        xml += "\"/><bgColor indexed=\"64\"/></patternFill></fill>";
    }
    xml +=
        "</fills>"
        "<borders count=\"1\"><border><left/><right/><top/><bottom/><diagonal/></border>"
        "</borders>"
        "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
        "borderId=\"0\"/></cellStyleXfs>";
    xml += fill ? "<cellXfs count=\"3\">" : "<cellXfs count=\"2\">";
    xml +=
        "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
        "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
        "applyFont=\"1\"/>";
    if (fill)
        xml +=
            "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"2\" borderId=\"0\" xfId=\"0\" "
            "applyFont=\"1\" applyFill=\"1\"/>";
    xml +=
        "</cellXfs>"
        "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
        "</cellStyles></styleSheet>";
    return xml;
}

}  // namespace

struct XlsxWriter::Impl {
    QString sheetName;
    QList<double> widths;
    std::optional<quint32> fill;
    ZipBuilder zip;
    QByteArray xml;
    std::vector<QByteArray> letters;  // column letters by index, grown on demand
    quint64 row = 1;                  // 1-based, as the sheet counts
    int column = 0;
    bool started = false;
    bool rowOpen = false;
    bool header = false;  // the header row is being written

    void start() {
        if (started)
            return;
        started = true;
        zip.add("[Content_Types].xml", contentTypes());
        zip.add("_rels/.rels", packageRelations());
        zip.add("xl/workbook.xml", workbook(sheetName));
        zip.add("xl/_rels/workbook.xml.rels", workbookRelations());
        zip.add("xl/styles.xml", styles(fill));
        zip.begin("xl/worksheets/sheet1.xml");
        xml.reserve(kXmlFlushAt + 64 * 1024);
        xml += kXmlHead;
        xml +=
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
        if (!widths.isEmpty()) {
            xml += "<cols>";
            for (int c = 0; c < widths.size(); ++c) {
                xml += "<col min=\"";
                appendInteger(xml, quint64(c + 1));
                xml += "\" max=\"";
                appendInteger(xml, quint64(c + 1));
                xml += "\" width=\"";
                appendNumberText(xml, storedWidth(widths[c]));
                xml += "\" customWidth=\"1\"/>";
            }
            xml += "</cols>";
        }
        xml += "<sheetData>";
    }

    // Opens the cell at the current column; the caller writes the rest.
    void openCell(const char* type) {
        start();
        if (!rowOpen) {
            xml += "<row r=\"";
            appendInteger(xml, row);
            xml += "\">";
            rowOpen = true;
        }
        while (int(letters.size()) <= column) letters.push_back(columnLetters(int(letters.size())));
        xml += "<c r=\"";
        xml += letters[size_t(column)];
        appendInteger(xml, row);
        xml += '"';
        if (header)
            xml += fill ? " s=\"2\"" : " s=\"1\"";
        xml += type;
    }

    void flushIfFull() {
        if (xml.size() >= kXmlFlushAt) {
            zip.write(xml);
            xml.resize(0);
        }
    }
};

XlsxWriter::XlsxWriter(const QString& sheetName) : d(std::make_unique<Impl>()) {
    // A sheet must have a name; an untitled export still opens.
    d->sheetName = sheetName.trimmed().isEmpty() ? QStringLiteral("Sheet1") : sheetName;
}

XlsxWriter::~XlsxWriter() = default;

void XlsxWriter::setColumnWidths(const QList<double>& widths) {
    d->widths = widths;
}

void XlsxWriter::setHeaderFill(quint32 rgb) {
    d->fill = rgb;
}

void XlsxWriter::writeHeader(const QList<QString>& headers) {
    d->header = true;
    for (const QString& h : headers) {
        if (h.isEmpty()) {
            d->openCell("/>");  // keeps the header style across the row
            ++d->column;
        } else {
            text(h);
        }
    }
    endRow();
    d->header = false;
}

void XlsxWriter::text(QStringView value) {
    if (value.isEmpty()) {
        skip();
        return;
    }
    value = value.left(kMaxCellChars);
    const bool preserve = isSpace(value.front().unicode()) || isSpace(value.back().unicode());
    d->openCell(preserve ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                         : " t=\"inlineStr\"><is><t>");
    appendEscaped(d->xml, value);
    d->xml += "</t></is></c>";
    ++d->column;
    d->flushIfFull();
}

void XlsxWriter::number(double value) {
    if (!std::isfinite(value)) {
        text(std::isnan(value) ? u"NaN" : value > 0 ? u"Infinity" : u"-Infinity");
        return;
    }
    d->openCell("><v>");
    appendNumberText(d->xml, value);
    d->xml += "</v></c>";
    ++d->column;
    d->flushIfFull();
}

void XlsxWriter::skip() {
    ++d->column;
}

void XlsxWriter::endRow() {
    if (d->rowOpen)
        d->xml += "</row>";
    d->rowOpen = false;
    d->column = 0;
    ++d->row;
    d->flushIfFull();
}

QByteArray XlsxWriter::finish() {
    d->start();
    if (d->rowOpen)
        endRow();
    d->xml += "</sheetData></worksheet>";
    d->zip.write(d->xml);
    d->xml.clear();
    d->zip.end();
    return d->zip.finish();
}
