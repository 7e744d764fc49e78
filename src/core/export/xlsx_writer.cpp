/*
 * Builds the workbook's parts as XML text and streams them into a ZipWriter. The first cell to
 * open, or finish() when none did, triggers Impl::start, which writes the fixed parts and leaves
 * the sheet's own entry open; sheet name, widths and fill have to be settled by then. Cells and
 * rows then append to one shared buffer, which moves to the compressor when it fills up. The row
 * and column counters in Impl place the cells, and finish() closes the sheet and hands back the
 * package.
 */
#include "core/export/xlsx_writer.h"

#include "core/export/zip_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr qsizetype kMaxCellChars = 32767;  // what a spreadsheet cell holds
constexpr qsizetype kXmlFlushAt = 64 * 1024;

// Column letters of a 0-based index: 0 → "A", 25 → "Z", 26 → "AA".
QByteArray columnLetters(int index) {
    QByteArray letters;
    // Letters have no zero digit, hence the minus one in both steps: index 27 starts as n = 28,
    // gives 27 % 26 = 1 → "B", goes on with n = 27 / 26 = 1 → "A", and ends as "AB".
    for (int n = index + 1; n > 0; n = (n - 1) / 26) letters.prepend(char('A' + (n - 1) % 26));
    return letters;
}

// The shortest digits that read back as the same double, with a decimal point whatever the locale.
// Such a text takes at most 24 characters, so the buffer cannot run out.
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
                    // A quote would end an attribute's value early; between tags it can stand as
                    // it is.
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
            // A high half without its partner writes nothing, and the next unit is judged on its
            // own. This also covers a pair that text() split at the cell limit.
            if (i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // U+1F600 arrives as D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written
                // as F0 9F 98 80.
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
    // A width of 10 gives 10 * 7 + 5 = 75 pixels, then floor(75 / 7 * 256) = 2742 and 2742 / 256 =
    // 10.7109375. Below one character the padding shrinks in proportion; both formulas give 12
    // pixels at exactly 1.
    constexpr double digit = 7, padding = 5;
    const double pixels = characters < 1 ? std::floor(characters * (digit + padding) + 0.5)
                                         : std::floor(characters * digit + 0.5) + padding;
    return std::floor(pixels / digit * 256.0) / 256.0;
}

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

// workbook() points at rId1 for its sheet, so the two must change together. Targets are relative
// to the xl folder.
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
    // Spreadsheet programs reserve the first two fills for these patterns, so a colour of our own
    // has to be the third, fillId 2.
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
    // The position in this list is the style number openCell writes, and the count must equal the
    // entries that follow; number 2 exists only with a fill.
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
    ZipWriter zip;
    QByteArray xml;
    std::vector<QByteArray> letters;  // column letters by index, grown on demand
    quint64 row = 1;                  // 1-based, as the sheet counts
    int column = 0;
    bool started = false;
    bool rowOpen = false;
    bool header = false;  // the header row is being written

    // Later calls return at once, which lets openCell and finish() both call it freely.
    void start() {
        if (started)
            return;
        started = true;
        zip.add("[Content_Types].xml", contentTypes());
        zip.add("_rels/.rels", packageRelations());
        zip.add("xl/workbook.xml", workbook(sheetName));
        zip.add("xl/_rels/workbook.xml.rels", workbookRelations());
        zip.add("xl/styles.xml", styles(fill));
        // Stays open until finish(): the package takes one entry at a time, so the other parts
        // have to be complete before this.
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
        // The row element waits for its first cell, so a row with none leaves no trace in the XML.
        if (!rowOpen) {
            xml += "<row r=\"";
            appendInteger(xml, row);
            xml += "\">";
            rowOpen = true;
        }
        while (int(letters.size()) <= column) letters.push_back(columnLetters(int(letters.size())));
        // The full reference, such as "C2", lets cells before it be left out without shifting this
        // one.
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
            // Unlike clear(), this keeps the allocation for the next stretch of XML; write() has
            // already consumed the bytes.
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

// The styles part and openCell both read the fill, the former just once, in start(). Setting it
// later would make header cells name a style the part does not contain.
void XlsxWriter::setHeaderFill(quint32 rgb) {
    d->fill = rgb;
}

// The flag makes openCell style the cells that text() writes meanwhile. The row counts even when
// the list is empty, so data begins at row 2.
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
    // Cut before escaping, so the limit counts the text's own UTF-16 units and not the length of
    // entities.
    value = value.left(kMaxCellChars);
    // Looked at after the cut, so it judges the ends actually written. Readers may trim outer
    // white space unless the element asks to keep it.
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

// Only the position moves; the next cell's reference shows the gap.
void XlsxWriter::skip() {
    ++d->column;
}

void XlsxWriter::endRow() {
    if (d->rowOpen)
        d->xml += "</row>";
    d->rowOpen = false;
    d->column = 0;
    // The number rises even when nothing was written, so a blank row stays blank in the sheet
    // instead of pulling later rows up.
    ++d->row;
    d->flushIfFull();
}

QByteArray XlsxWriter::finish() {
    // With no cell written so far this still puts out the fixed parts, so an empty export is a
    // complete workbook.
    d->start();
    if (d->rowOpen)
        endRow();
    d->xml += "</sheetData></worksheet>";
    d->zip.write(d->xml);
    d->xml.clear();
    d->zip.end();
    return d->zip.finish();
}
