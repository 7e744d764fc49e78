#include "modules/spreadsheet/xlsx_sheet_reader.h"

#include "modules/spreadsheet/sheet_data_scanner.h"

#include <zip.h>

#include <QDate>
#include <QHash>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// What a workbook may cost, so that no file (a few kilobytes of zip can
// expand to gigabytes) takes the app's memory past a couple of hundred
// megabytes.
constexpr qint64 kMaxPartBytes = qint64(1) << 30;  // one XML part, decompressed
// The shared-string table, in characters; every item also costs its share of
// the list and the heap, so a table of empty items is bounded too.
constexpr qint64 kMaxSharedChars = qint64(1) << 25;
constexpr qint64 kSharedItemCost = 32;
// A spreadsheet program holds at most 1,048,576 rows in a sheet.
constexpr qint64 kMaxSheetRows = 1'048'576;
// A row's own texts (inline strings and numbers; shared strings are shared).
constexpr qint64 kMaxRowChars = qint64(1) << 23;
// The XML reader keeps a text or tag whole until it ends: bytes fed without a
// token in between are capped, which bounds what it holds.
constexpr qint64 kMaxTokenBytes = qint64(1) << 22;
// Relations, number formats and cell formats: a workbook has a few dozen; a
// spreadsheet program allows 64,000 cell formats.
constexpr qsizetype kMaxListEntries = 65'536;
constexpr qint64 kChunk = 64 * 1024;

const QString kNotWorkbook = QStringLiteral("This file is not an Excel workbook (.xlsx).");

QString damaged(const QString& why) {
    return QStringLiteral("The workbook is damaged (%1).").arg(why);
}

// Whether the element or attribute name `qualified` is `local`, with or
// without a prefix: some writers put the sheet's elements under one ("x:c").
// Namespace processing is off, as it costs a lookup per name.
bool named(QStringView qualified, QLatin1StringView local) {
    const qsizetype n = qualified.size(), m = local.size();
    if (n == m)
        return qualified == local;
    return n > m && qualified[n - m - 1] == QLatin1Char(':') && qualified.endsWith(local);
}

bool named(const QXmlStreamReader& x, QLatin1StringView local) {
    return named(x.qualifiedName(), local);
}

// The value of attribute `local` (prefixed or not); empty when absent.
QStringView attribute(const QXmlStreamAttributes& attributes, QLatin1StringView local) {
    for (const QXmlStreamAttribute& a : attributes)
        if (named(a.qualifiedName(), local))
            return a.value();
    return {};
}

// The package, read from memory.
class Archive {
public:
    explicit Archive(const QByteArray& bytes) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
        if (source) {
            m_zip = zip_open_from_source(source, ZIP_RDONLY, &error);
            if (!m_zip)
                zip_source_free(source);
        }
        zip_error_fini(&error);
    }
    ~Archive() {
        if (m_zip)
            zip_discard(m_zip);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool ok() const { return m_zip != nullptr; }

    // The entry's index, or -1. Names are matched exactly, then ignoring case
    // (some writers vary the case of part names).
    zip_int64_t find(const QString& name) const {
        if (!m_zip || name.isEmpty())
            return -1;
        const QByteArray utf8 = name.toUtf8();
        zip_int64_t index = zip_name_locate(m_zip, utf8.constData(), 0);
        if (index < 0)
            index = zip_name_locate(m_zip, utf8.constData(), ZIP_FL_NOCASE);
        return index;
    }

    zip_t* handle() const { return m_zip; }

private:
    zip_t* m_zip = nullptr;
};

// One XML part, decompressed in chunks as the parser asks for more.
class XmlPart {
public:
    XmlPart(const Archive& archive, zip_int64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.handle(), zip_uint64_t(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE))
            m_size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(kMaxPartBytes)));
        m_xml.setNamespaceProcessing(false);
        m_file = zip_fopen_index(archive.handle(), zip_uint64_t(index), 0);
        if (!m_file)
            m_error = damaged(QStringLiteral("a part cannot be opened"));
    }
    ~XmlPart() {
        if (m_file)
            zip_fclose(m_file);
    }
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    QXmlStreamReader& xml() { return m_xml; }

    // The next token; Invalid at a real error (see error()) or the end.
    QXmlStreamReader::TokenType next() {
        while (true) {
            const auto token = m_xml.readNext();
            if (token != QXmlStreamReader::Invalid) {
                m_fedSinceToken = 0;
                return token;
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError || m_eof ||
                !m_error.isEmpty())
                return token;
            if (m_fedSinceToken > kMaxTokenBytes) {
                m_error = damaged(QStringLiteral("a text or tag is longer than a workbook holds"));
                return QXmlStreamReader::Invalid;
            }
            if (!m_file) {
                m_eof = true;
                continue;
            }
            // About the part's size at first (small parts are the rule), then
            // ever larger chunks.
            const qint64 chunk = std::clamp<qint64>((m_size + 1) << m_reads, 256, kChunk);
            m_reads = std::min(m_reads + 1, 16);
            m_chunk.resize(chunk);
            const zip_int64_t n = zip_fread(m_file, m_chunk.data(), zip_uint64_t(chunk));
            if (n < 0) {
                m_error = damaged(QStringLiteral("a part cannot be decompressed"));
                return QXmlStreamReader::Invalid;
            }
            if (n == 0) {
                m_eof = true;
                continue;
            }
            m_read += n;
            m_fedSinceToken += n;
            if (m_read > kMaxPartBytes) {
                m_error = damaged(QStringLiteral("a part is larger than a workbook can be"));
                return QXmlStreamReader::Invalid;
            }
            m_chunk.resize(qsizetype(n));
            m_xml.addData(m_chunk);
        }
    }

    // The next token into `token`; false at the end of the part or an error.
    bool step(QXmlStreamReader::TokenType* token) {
        *token = next();
        return *token != QXmlStreamReader::Invalid && *token != QXmlStreamReader::EndDocument;
    }

    // Why reading stopped, or empty when the part was read to its end.
    QString error() const {
        if (!m_error.isEmpty())
            return m_error;
        if (m_xml.hasError())
            return damaged(m_xml.errorString());
        return {};
    }

    double share() const { return m_size > 0 ? std::min(1.0, double(m_read) / double(m_size)) : 0; }

private:
    zip_file_t* m_file = nullptr;
    QXmlStreamReader m_xml;
    QByteArray m_chunk;
    int m_reads = 0;
    qint64 m_size = 0;
    qint64 m_read = 0;
    qint64 m_fedSinceToken = 0;
    bool m_eof = false;
    QString m_error;
};

// The sheet part, decompressed in chunks for the scanner.
class SheetPart {
public:
    SheetPart(const Archive& archive, zip_int64_t index) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.handle(), zip_uint64_t(index), 0, &stat) == 0 &&
            (stat.valid & ZIP_STAT_SIZE))
            m_size = qint64(std::min<zip_uint64_t>(stat.size, zip_uint64_t(kMaxPartBytes)));
        m_file = zip_fopen_index(archive.handle(), zip_uint64_t(index), 0);
    }
    ~SheetPart() {
        if (m_file)
            zip_fclose(m_file);
    }
    SheetPart(const SheetPart&) = delete;
    SheetPart& operator=(const SheetPart&) = delete;

    bool ok() const { return m_file != nullptr; }
    qint64 size() const { return m_size; }
    bool tooLarge() const { return m_tooLarge; }

    qint64 read(char* into, qint64 max) {
        const zip_int64_t n = zip_fread(m_file, into, zip_uint64_t(max));
        if (n > 0) {
            m_read += n;
            if (m_read > kMaxPartBytes) {
                m_tooLarge = true;
                return -1;
            }
        }
        return qint64(n);
    }

private:
    zip_file_t* m_file = nullptr;
    qint64 m_size = 0;
    qint64 m_read = 0;
    bool m_tooLarge = false;
};

// Excel writes characters XML cannot hold as "_xHHHH_".
QString unescapeOoxml(const QString& text) {
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('_') && i + 6 < text.size() && text[i + 1] == QLatin1Char('x') &&
            text[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The text of a string item (<si> or <is>): its <t> elements, including those
// of rich-text runs, leaving out phonetic guides. The reader stands on the
// item's start; it ends on the item's end. Its characters and its place in the
// table are taken from `budget`.
QString readStringItem(XmlPart& part, qint64* budget) {
    QString text;
    *budget -= kSharedItemCost;
    int depth = 1;
    bool inText = false;
    int phonetic = 0;
    QXmlStreamReader& x = part.xml();
    for (QXmlStreamReader::TokenType token; depth > 0 && part.step(&token);) {
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (named(x, QLatin1StringView("rPh")))
                ++phonetic;
            else if (named(x, QLatin1StringView("t")) && phonetic == 0)
                inText = true;
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
            if (named(x, QLatin1StringView("rPh")))
                --phonetic;
            else if (named(x, QLatin1StringView("t")))
                inText = false;
        } else if (token == QXmlStreamReader::Characters && inText) {
            *budget -= x.text().size();
            if (*budget < 0)
                break;
            text += x.text();
        }
    }
    return unescapeOoxml(text);
}

// How a style shows numbers: as a date, a time, both, or plain.
struct NumberStyle {
    bool date = false;
    bool time = false;
};

NumberStyle styleOfFormatCode(const QString& code) {
    QString bare;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == QLatin1Char('\\')) {
            ++i;
        } else if (c == QLatin1Char('[')) {
            ++bracket;
        } else if (c == QLatin1Char(']')) {
            bracket = std::max(0, bracket - 1);
        } else if (bracket == 0) {
            bare += c.toLower();
        }
    }
    NumberStyle style;
    style.time = bare.contains(QLatin1Char('h')) || bare.contains(QLatin1Char('s'));
    style.date = bare.contains(QLatin1Char('d')) || bare.contains(QLatin1Char('y')) ||
                 (bare.contains(QLatin1Char('m')) && !style.time);
    if (bare.contains(QLatin1String("general")))
        style = {};
    return style;
}

NumberStyle builtInStyle(int id) {
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {true, false};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {false, true};
    if (id == 22)
        return {true, true};
    return {};
}

// The number style of each cell format (<cellXfs>), by index.
std::vector<NumberStyle> readStyles(const Archive& archive, const QString& path) {
    std::vector<NumberStyle> styles;
    const zip_int64_t index = archive.find(path);
    if (index < 0)
        return styles;
    XmlPart part(archive, index);
    QHash<int, NumberStyle> custom;
    bool inCellFormats = false;
    for (QXmlStreamReader::TokenType token; part.step(&token);) {
        QXmlStreamReader& x = part.xml();
        if (token == QXmlStreamReader::StartElement) {
            if (named(x, QLatin1StringView("numFmt"))) {
                const int id = attribute(x.attributes(), QLatin1StringView("numFmtId")).toInt();
                if (custom.size() >= kMaxListEntries)
                    break;
                custom.insert(
                    id, styleOfFormatCode(
                            attribute(x.attributes(), QLatin1StringView("formatCode")).toString()));
            } else if (named(x, QLatin1StringView("cellXfs"))) {
                inCellFormats = true;
            } else if (inCellFormats && named(x, QLatin1StringView("xf"))) {
                const int id = attribute(x.attributes(), QLatin1StringView("numFmtId")).toInt();
                styles.push_back(custom.contains(id) ? custom.value(id) : builtInStyle(id));
                if (qsizetype(styles.size()) >= kMaxListEntries)
                    break;
            }
        } else if (token == QXmlStreamReader::EndElement &&
                   named(x, QLatin1StringView("cellXfs"))) {
            inCellFormats = false;
        }
    }
    // A damaged style part only costs the date display: numbers stay numbers.
    return styles;
}

QString numberText(double value) {
    char buffer[32];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// A date serial as text; empty when it is out of a calendar's reach.
QString dateText(double serial, NumberStyle style, bool from1904) {
    if (!(serial >= 0 && serial < 2958466))
        return {};
    qint64 days = qint64(std::floor(serial));
    qint64 seconds = qint64(std::llround((serial - double(days)) * 86400.0));
    if (seconds >= 86400) {
        ++days;
        seconds -= 86400;
    }
    QDate date;
    if (from1904) {
        date = QDate(1904, 1, 1).addDays(days);
    } else {
        // The 1900 calendar counts a 29 February 1900 that never was.
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    }
    // Formatted by hand: the calendar's own formatting is slow for a column
    // of ten thousand dates.
    char buffer[24];
    int n = 0;
    if (style.date) {
        n = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(),
                          date.day());
        if (style.time && seconds > 0)
            buffer[n++] = ' ';
    }
    if (!style.date || (style.time && seconds > 0))
        n += std::snprintf(buffer + n, sizeof buffer - size_t(n), "%02d:%02d:%02d",
                           int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
    return QString::fromLatin1(buffer, n);
}

enum class CellType { Number, Shared, Text, Boolean };

CellType cellType(std::string_view t) {
    if (t.empty() || t == "n")
        return CellType::Number;
    if (t == "s")
        return CellType::Shared;
    if (t == "b")
        return CellType::Boolean;
    return CellType::Text;  // inlineStr, str (a formula's text), e (an error), d (ISO date)
}

std::string_view trimmedAscii(std::string_view text) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A whole number of at most 18 digits; -1 for anything else.
qint64 wholeNumber(std::string_view text) {
    text = trimmedAscii(text);
    qint64 value = -1;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.size() > 18)
        return -1;
    return value;
}

NumberStyle styleOf(std::string_view s, const std::vector<NumberStyle>& styles) {
    const qint64 index = s.empty() ? -1 : wholeNumber(s);
    return index >= 0 && size_t(index) < styles.size() ? styles[size_t(index)] : NumberStyle{};
}

// A number cell's text: its date or time when its style shows one, else the
// number in its shortest exact form; the stored text as it is when it is not
// a number.
QString numberCellText(std::string_view stored, NumberStyle style, bool from1904) {
    const std::string_view trimmed = trimmedAscii(stored);
    if (trimmed.empty() || trimmed.size() >= 64)
        return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
    // Whole numbers as most cells hold them are already in their shortest form.
    if (!style.date && !style.time && trimmed.size() <= 15) {
        const size_t sign = trimmed.front() == '-' ? 1 : 0;
        const std::string_view digits = trimmed.substr(sign);
        const bool plain = !digits.empty() && (digits.size() == 1 || digits.front() != '0') &&
                           std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }) &&
                           !(sign && digits == "0");
        if (plain)
            return QString::fromLatin1(trimmed.data(), qsizetype(trimmed.size()));
    }
    double number = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto r = std::from_chars(trimmed.data(), end, number);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(number))
        return QString::fromUtf8(stored.data(), qsizetype(stored.size()));
    if (style.date || style.time) {
        QString date = dateText(number, style, from1904);
        if (!date.isEmpty())
            return date;
    }
    return numberText(number);
}

// The archive path of a relationship target, relative to `base` ("xl/").
QString resolveTarget(const QString& base, QString target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = base.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& piece : target.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (piece == QLatin1String("..")) {
            if (parts.isEmpty())
                return {};  // above the package's root
            parts.removeLast();
        } else if (piece != QLatin1String(".")) {
            parts << piece;
        }
    }
    return parts.join(QLatin1Char('/'));
}

struct Relation {
    QString type;  // the last segment, e.g. "worksheet"
    QString target;
};

QHash<QString, Relation> readRelations(const Archive& archive, const QString& path,
                                       const QString& base) {
    QHash<QString, Relation> relations;
    const zip_int64_t index = archive.find(path);
    if (index < 0)
        return relations;
    XmlPart part(archive, index);
    for (QXmlStreamReader::TokenType token; part.step(&token);) {
        QXmlStreamReader& x = part.xml();
        if (token == QXmlStreamReader::StartElement &&
            named(x, QLatin1StringView("Relationship"))) {
            if (relations.size() >= kMaxListEntries)
                break;  // the ones a workbook needs come long before
            const auto a = x.attributes();
            const QString type = attribute(a, QLatin1StringView("Type")).toString();
            relations.insert(
                attribute(a, QLatin1StringView("Id")).toString(),
                {type.mid(type.lastIndexOf(QLatin1Char('/')) + 1),
                 resolveTarget(base, attribute(a, QLatin1StringView("Target")).toString())});
        }
    }
    return relations;
}

struct Book {
    QString sheetPath;
    QString sharedStringsPath;
    QString stylesPath;
    bool from1904 = false;
};

QString findBook(const Archive& archive, Book* book) {
    QString workbookPath = QStringLiteral("xl/workbook.xml");
    for (const Relation& r : readRelations(archive, QStringLiteral("_rels/.rels"), QString()))
        if (r.type == QLatin1String("officeDocument") && archive.find(r.target) >= 0)
            workbookPath = r.target;
    const zip_int64_t index = archive.find(workbookPath);
    if (index < 0)
        return kNotWorkbook;
    const QString base = workbookPath.left(workbookPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString relsPath =
        base + QStringLiteral("_rels/") + workbookPath.mid(base.size()) + QStringLiteral(".rels");
    const QHash<QString, Relation> relations = readRelations(archive, relsPath, base);

    QString firstSheetId;
    XmlPart part(archive, index);
    for (QXmlStreamReader::TokenType token; part.step(&token);) {
        QXmlStreamReader& x = part.xml();
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (named(x, QLatin1StringView("workbookPr"))) {
            const auto v = attribute(x.attributes(), QLatin1StringView("date1904"));
            book->from1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (named(x, QLatin1StringView("sheet")) && firstSheetId.isNull()) {
            for (const QXmlStreamAttribute& a : x.attributes())
                if (named(a.qualifiedName(), QLatin1StringView("id")))
                    firstSheetId = a.value().toString();
            if (firstSheetId.isNull())
                firstSheetId = QStringLiteral("");
        }
    }
    if (!part.error().isEmpty())
        return part.error();
    if (firstSheetId.isNull())
        return QStringLiteral("The workbook has no sheet.");
    book->sheetPath = relations.value(firstSheetId).target;
    if (book->sheetPath.isEmpty())
        book->sheetPath = base + QStringLiteral("worksheets/sheet1.xml");
    book->sharedStringsPath = base + QStringLiteral("sharedStrings.xml");
    book->stylesPath = base + QStringLiteral("styles.xml");
    for (const Relation& r : relations) {
        if (r.type == QLatin1String("sharedStrings"))
            book->sharedStringsPath = r.target;
        else if (r.type == QLatin1String("styles"))
            book->stylesPath = r.target;
    }
    return {};
}

QString readSharedStrings(const Archive& archive, const QString& path, QStringList* strings) {
    const zip_int64_t index = archive.find(path);
    if (index < 0)
        return {};
    XmlPart part(archive, index);
    qint64 budget = kMaxSharedChars;
    for (QXmlStreamReader::TokenType token; part.step(&token);) {
        if (token == QXmlStreamReader::StartElement && named(part.xml(), QLatin1StringView("si"))) {
            strings->append(readStringItem(part, &budget));
            if (budget < 0)
                return damaged(QStringLiteral("its text table is larger than a workbook can be"));
        }
    }
    return part.error();
}

}  // namespace

QString readXlsxFirstSheet(const QByteArray& bytes, const SpreadsheetReader::RowSink& onRow,
                           const SpreadsheetReader::ProgressSink& progress) {
    Archive archive(bytes);
    if (!archive.ok())
        return kNotWorkbook;
    Book book;
    if (const QString error = findBook(archive, &book); !error.isEmpty())
        return error;
    const zip_int64_t sheetIndex = archive.find(book.sheetPath);
    if (sheetIndex < 0)
        return damaged(QStringLiteral("its first sheet is missing"));
    QStringList shared;
    if (const QString error = readSharedStrings(archive, book.sharedStringsPath, &shared);
        !error.isEmpty())
        return error;
    const std::vector<NumberStyle> styles = readStyles(archive, book.stylesPath);

    SheetPart sheet(archive, sheetIndex);
    if (!sheet.ok())
        return damaged(QStringLiteral("a part cannot be opened"));
    SheetDataScanner scanner([&sheet](char* into, qint64 max) { return sheet.read(into, max); },
                             sheet.size() + 1);
    QStringList row;
    qint64 rowChars = 0;
    qint64 rows = 0;
    double reported = 0;
    while (true) {
        const SheetDataScanner::Event event = scanner.next();
        if (event == SheetDataScanner::Event::Cell) {
            const SheetDataScanner::Cell& cell = scanner.cell();
            if (cell.column < 0)
                continue;
            QString text;
            switch (cellType(cell.type)) {
                case CellType::Shared: {
                    const qint64 i = wholeNumber(cell.value);
                    if (i < 0 || i >= shared.size())
                        return damaged(QStringLiteral("a cell points at a text that is not there"));
                    text = shared.at(i);
                    break;
                }
                case CellType::Text:
                    text = unescapeOoxml(
                        QString::fromUtf8(cell.value.data(), qsizetype(cell.value.size())));
                    rowChars += text.size();
                    break;
                case CellType::Boolean:
                    text = trimmedAscii(cell.value) == "1" ? QStringLiteral("TRUE")
                                                           : QStringLiteral("FALSE");
                    break;
                case CellType::Number:
                    if (!cell.value.empty())
                        text =
                            numberCellText(cell.value, styleOf(cell.style, styles), book.from1904);
                    rowChars += text.size();
                    break;
            }
            if (rowChars > kMaxRowChars)
                return damaged(QStringLiteral("a row holds more text than a sheet can"));
            const int column = cell.column;
            while (row.size() < column) row.append(QString());
            if (row.size() == column)
                row.append(text);
            else
                row[column] = text;  // a repeated reference: the later cell wins
        } else if (event == SheetDataScanner::Event::RowEnd) {
            if (++rows > kMaxSheetRows)
                return damaged(
                    QStringLiteral("its first sheet has more than %L1 rows").arg(kMaxSheetRows));
            rowChars = 0;
            while (!row.isEmpty() && row.constLast().isEmpty()) row.removeLast();
            if (onRow && !onRow(row))
                return {};
            row.clear();
            if (progress && sheet.size() > 0) {
                const double share =
                    std::min(1.0, double(scanner.bytesRead()) / double(sheet.size()));
                if (share - reported >= 0.01) {
                    reported = share;
                    progress(reported);
                }
            }
        } else if (event == SheetDataScanner::Event::End) {
            break;
        } else {
            return sheet.tooLarge()
                       ? damaged(QStringLiteral("a part is larger than a workbook can be"))
                       : scanner.error();
        }
    }
    if (progress)
        progress(1.0);
    return {};
}
