/*
 * Turns the rows of a worksheet part into a stream of events: cell, end of row, end of part or
 * error. next() drives a loop over a growing buffer, which fill() tops up through the pull
 * callback and trims of consumed bytes. Text runs go to readText(), tags to readTag(), comments
 * and the like to skipSpecial(); when one needs more bytes, the loop fills and scans again from
 * m_pos. The part passes through the phases Head, Rows, Tail and Done. Qt's XML reader checks what
 * surrounds the rows, while the rows are scanned by hand and never reach it.
 */
#include "modules/spreadsheet/sheet_data_scanner.h"

#include <algorithm>
#include <cstring>

namespace {

// One tag, comment or declaration; one cell's text. A spreadsheet program
// writes tags of a few dozen bytes and cells of at most 32,767 characters
// (under 1 MiB even when each is a seven-byte "_xHHHH_" escape); 4 MiB leaves
// room and keeps a crafted sheet from holding much.
constexpr size_t kMaxToken = size_t(1) << 22;
constexpr size_t kMaxValue = size_t(1) << 22;
// Elements open inside <sheetData> at once (row, c, is, r, t … need five).
constexpr size_t kMaxDepth = 64;

QString damaged(const QString& why) {
    return QStringLiteral("The workbook is damaged (%1).").arg(why);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Drops a namespace prefix: "x:row" gives "row", and a plain "row" stays as it is. The result
// points into the argument and lives no longer than that does.
std::string_view localName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Needs `at` to be no greater than the text's size, as the unsigned subtraction would otherwise
// wrap to a huge number.
bool startsWith(std::string_view text, size_t at, std::string_view prefix) {
    return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// Appends one code point as one to four UTF-8 bytes. U+20AC takes the third branch: 0xE0 | 2, 0x80
// | 0x02, 0x80 | 0x2C, that is E2 82 AC. Surrogates and codes above 0x10FFFF are not checked here;
// entityCode() has refused them before.
void appendUtf8(char32_t code, std::string& out) {
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The character an entity's name (between '&' and ';') stands for; 0 when
// it is none of the five XML entities or a character reference XML allows.
char32_t entityCode(std::string_view name) {
    if (name == "amp")
        return '&';
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    if (name.size() < 2 || name[0] != '#')
        return 0;
    // XML allows a lower-case x alone: "#X41" is taken as decimal and fails at the 'X'.
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8)
        return 0;
    char32_t code = 0;
    for (const char c : digits) {
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0)
            return 0;
        // "#x41" runs 4, then 4 * 16 + 1 = 65, 'A'. Testing the limit after each digit keeps the
        // next multiplication well inside 32 bits.
        code = code * (hex ? 16 : 10) + char32_t(d);
        if (code > 0x10FFFF)
            return 0;
    }
    // Leaves out the control characters XML bans, the surrogates, and U+FFFE and U+FFFF. Zero is
    // refused too, so 0 as a result can only mean failure.
    const bool allowed = code == 0x9 || code == 0xA || code == 0xD ||
                         (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                         code >= 0x10000;
    return allowed ? code : 0;
}

// Text as XML hands it over: line ends "\r\n" and "\r" read as "\n".
void appendNormalised(std::string_view raw, std::string& out) {
    // "a\r\nb\rc" becomes "a\nb\nc". A "\r\n" split over two calls would give two line ends, which
    // is why readText() holds back a '\r' at the end of the buffer.
    size_t i = 0;
    while (i < raw.size()) {
        const size_t cr = raw.find('\r', i);
        if (cr == std::string_view::npos) {
            out.append(raw.substr(i));
            return;
        }
        out.append(raw.substr(i, cr - i));
        out += '\n';
        i = cr + 1;
        if (i < raw.size() && raw[i] == '\n')
            ++i;
    }
}

}  // namespace

SheetDataScanner::SheetDataScanner(Pull pull, qint64 chunkSize)
    : m_pull(std::move(pull)), m_chunk(size_t(std::clamp<qint64>(chunkSize, 256, kDefaultChunk))) {
    // The validator only checks the part's well-formedness around the rows;
    // prefixed names ("x:worksheet") are common, so namespaces stay off.
    m_validator.setNamespaceProcessing(false);
}

// Zero-based column of a cell reference: "AB12" gives 1, then 1 * 26 + 2 = 28, so 27. Reading
// stops at the first character that is not a letter, so the row number is not looked at. Returns
// -1 without letters, with more than three, or beyond kMaxColumns.
int SheetDataScanner::columnOf(std::string_view reference) {
    int column = 0;
    int letters = 0;
    for (const char c : reference) {
        if (c >= 'A' && c <= 'Z')
            column = column * 26 + (c - 'A' + 1);
        else if (c >= 'a' && c <= 'z')
            column = column * 26 + (c - 'a' + 1);
        else
            break;
        if (++letters > 3)
            return -1;
    }
    if (letters == 0 || column > kMaxColumns)
        return -1;
    return column - 1;
}

// Ends the scan for good: the first reason is kept, and the Done phase makes later calls of next()
// return Error again. The readers call it for its effect and return Step::Bad; next() returns its
// result directly.
SheetDataScanner::Event SheetDataScanner::fail(const QString& why) {
    if (m_error.isEmpty())
        m_error = why;
    m_phase = Phase::Done;
    return Event::Error;
}

// Reads at least `atLeast` more bytes (a chunk at the least) unless the part
// ends first, after dropping what was consumed. False when the part cannot
// be read.
bool SheetDataScanner::fill(size_t atLeast) {
    // The end of the part is no failure: nothing is added and the result is true, so callers have
    // to look at m_eof themselves.
    if (m_eof)
        return true;
    if (m_pos > 0) {
        // Consumed bytes of the head and tail must reach the validator before they are erased.
        // Bytes of the rows are dropped without it.
        if (m_phase == Phase::Head || m_phase == Phase::Tail)
            validate(m_pos);
        m_buffer.erase(0, m_pos);
        m_pos = 0;
        m_validated = 0;
    }
    const size_t want = std::max(atLeast, m_chunk);
    const size_t old = m_buffer.size();
    m_buffer.resize(old + want);
    size_t got = 0;
    // Short reads are fine: the loop stops once `atLeast` bytes are in, though it offers the
    // callback room for a whole chunk. The test for 0 makes it pull at least once even if nothing
    // was demanded.
    while (got < atLeast || got == 0) {
        const qint64 n = m_pull(m_buffer.data() + old + got, qint64(want - got));
        if (n < 0) {
            // Cuts off the room that was never filled, so the buffer holds received bytes only.
            m_buffer.resize(old + got);
            return false;
        }
        if (n == 0) {
            m_eof = true;
            break;
        }
        got += size_t(n);
        if (got >= want)
            break;
    }
    m_buffer.resize(old + got);
    m_bytesRead += qint64(got);
    // A part larger than its first chunk is read in ever larger ones.
    m_chunk = std::min(m_chunk * 2, size_t(kDefaultChunk));
    return true;
}

// Hands the validator the bytes from m_validated up to `upTo`, both offsets into m_buffer, so no
// byte is given twice. Reading then runs until the validator has used up what it has; a later call
// continues from there.
void SheetDataScanner::validate(size_t upTo) {
    if (upTo <= m_validated)
        return;
    m_validator.addData(QByteArray(m_buffer.data() + m_validated, qsizetype(upTo - m_validated)));
    m_validated = upTo;
    while (!m_validator.atEnd()) m_validator.readNext();
}

// Running out of data is normal while the part is still arriving, so it does not count as a
// failure here. The end of next() does count it.
bool SheetDataScanner::validatorFailed() {
    return m_validator.hasError() &&
           m_validator.error() != QXmlStreamReader::PrematureEndOfDocumentError;
}

// Decodes entities and line ends of `raw` onto `out`; false at an entity
// XML does not know (a document type's own entities are never expanded).
bool SheetDataScanner::appendDecoded(std::string_view raw, std::string& out) {
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find('&', i);
        if (amp == std::string_view::npos) {
            appendNormalised(raw.substr(i), out);
            return true;
        }
        appendNormalised(raw.substr(i, amp - i), out);
        const size_t semicolon = raw.find(';', amp + 1);
        // The longest name entityCode() accepts is "#x" with eight digits, which puts the
        // semicolon 11 bytes after the '&'; the limit refuses nothing valid.
        if (semicolon == std::string_view::npos || semicolon - amp > 12)
            return false;
        const char32_t code = entityCode(raw.substr(amp + 1, semicolon - amp - 1));
        if (code == 0)
            return false;
        // Appended without line-end treatment, so "&#13;" stays a real '\r' while a literal one
        // becomes '\n'.
        appendUtf8(code, out);
        i = semicolon + 1;
    }
    return true;
}

// Text counts inside a cell's <v>, or inside a <t> of its <is> unless that lies in a phonetic run
// (<rPh>). Other text, such as a formula's, is passed over.
bool SheetDataScanner::capturing() const {
    return m_inCell && (m_inValue || (m_inInline && m_inText && m_phonetic == 0));
}

// A run of character data up to the next '<'. At the end of the buffer the
// run is taken up to a possibly split entity or line end, and More asks for
// the rest.
SheetDataScanner::Step SheetDataScanner::readText(bool capture) {
    const size_t size = m_buffer.size();
    const char* begin = m_buffer.data() + m_pos;
    const void* lt = std::memchr(begin, '<', size - m_pos);
    size_t end = lt ? size_t(static_cast<const char*>(lt) - m_buffer.data()) : size;
    if (!lt && !m_eof && capture) {
        // With "5 &am" at the end of the buffer, "5 " is taken now and "&am" waits for the next
        // bytes.
        const size_t amp = m_buffer.rfind('&', end - 1);
        if (amp != std::string::npos && amp >= m_pos &&
            m_buffer.find(';', amp) == std::string::npos) {
            // An entity this long without its semicolon can no longer become a valid one, so
            // waiting for more would only grow the buffer.
            if (end - amp > 12) {
                fail(damaged(QStringLiteral("a cell holds an unknown entity")));
                return Step::Bad;
            }
            end = amp;
        }
        // The matching '\n' may be the first byte of the next chunk; see appendNormalised().
        if (end > m_pos && m_buffer[end - 1] == '\r')
            --end;
    }
    if (capture) {
        if (!appendDecoded(std::string_view(begin, end - m_pos), m_value)) {
            fail(damaged(QStringLiteral("a cell holds an unknown entity")));
            return Step::Bad;
        }
        // Tested on the collected value, as one cell's text may come in many runs.
        if (m_value.size() > kMaxValue) {
            fail(damaged(QStringLiteral("a cell is larger than a cell can be")));
            return Step::Bad;
        }
    }
    // Steps past exactly what was decoded, so that text is not appended again after a refill.
    m_pos = end;
    return lt ? Step::Ok : Step::More;
}

// Comments, processing instructions, CDATA sections and declarations. The
// text of a CDATA section counts where the scan takes text.
SheetDataScanner::Step SheetDataScanner::skipSpecial(size_t at, size_t* end) {
    const std::string_view buffer(m_buffer);
    auto closeAt = [&](size_t from, std::string_view closing) -> size_t {
        const size_t found = buffer.find(closing, from);
        return found == std::string_view::npos ? found : found + closing.size();
    };
    size_t close = std::string_view::npos;
    if (startsWith(buffer, at, "<!--")) {
        close = closeAt(at + 4, "-->");
    } else if (startsWith(buffer, at, "<![CDATA[")) {
        close = closeAt(at + 9, "]]>");
        // Text is taken only once the closing "]]>" is in the buffer; a retry after More therefore
        // cannot add it twice. In "<![CDATA[ab]]>" the text starts at 9 and `close` is 14, so 14 -
        // 3 - 9 = 2 bytes are copied. Entities stay undecoded, as CDATA requires.
        if (close != std::string_view::npos && capturing()) {
            appendNormalised(buffer.substr(at + 9, close - 3 - (at + 9)), m_value);
            if (m_value.size() > kMaxValue) {
                fail(damaged(QStringLiteral("a cell is larger than a cell can be")));
                return Step::Bad;
            }
        }
    } else if (startsWith(buffer, at, "<?")) {
        close = closeAt(at + 2, "?>");
    } else if (m_phase == Phase::Rows) {
        fail(damaged(QStringLiteral("the rows hold a declaration")));
        return Step::Bad;
    } else {
        // <!DOCTYPE …>, perhaps with an internal subset in brackets.
        const size_t stop = buffer.find_first_of("[>", at + 2);
        if (stop != std::string_view::npos)
            close = buffer[stop] == '>' ? stop + 1 : closeAt(stop, "]>");
    }
    if (close == std::string_view::npos)
        return Step::More;
    *end = close;
    return Step::Ok;
}

// A start or end tag at `at`: its name, whether it closes itself, and the
// attributes r, t and s of a cell.
SheetDataScanner::Step SheetDataScanner::readTag(size_t at, size_t* end) {
    // Nothing here refills the buffer, so this view stays valid throughout. On More the whole tag
    // is read again from `at`, which is why a partial read may leave fields half set.
    const std::string_view buffer(m_buffer);
    const size_t n = buffer.size();
    size_t i = at + 1;
    m_closing = i < n && buffer[i] == '/';
    if (m_closing)
        ++i;
    const size_t nameStart = i;
    while (i < n && !isSpace(buffer[i]) && buffer[i] != '>' && buffer[i] != '/') ++i;
    if (i >= n)
        return Step::More;
    if (i == nameStart) {
        fail(damaged(QStringLiteral("a tag has no name")));
        return Step::Bad;
    }
    m_name = buffer.substr(nameStart, i - nameStart);
    m_selfClosing = false;
    const bool cell = m_phase == Phase::Rows && localName(m_name) == "c";
    // An attribute the tag lacks must read as empty, not as the previous cell's. The closing </c>
    // clears them as well, so next() copies what it needs at the start tag.
    if (cell) {
        m_r.clear();
        m_t.clear();
        m_s.clear();
    }
    while (true) {
        while (i < n && isSpace(buffer[i])) ++i;
        if (i >= n)
            return Step::More;
        if (buffer[i] == '>') {
            *end = i + 1;
            return Step::Ok;
        }
        if (buffer[i] == '/' && !m_closing) {
            if (i + 1 >= n)
                return Step::More;
            if (buffer[i + 1] != '>')
                break;
            m_selfClosing = true;
            *end = i + 2;
            return Step::Ok;
        }
        // A closing tag may hold nothing but white space after its name.
        if (m_closing)
            break;
        const size_t attributeStart = i;
        while (i < n && !isSpace(buffer[i]) && buffer[i] != '=' && buffer[i] != '>' &&
               buffer[i] != '/')
            ++i;
        if (i >= n)
            return Step::More;
        const std::string_view attribute = buffer.substr(attributeStart, i - attributeStart);
        while (i < n && isSpace(buffer[i])) ++i;
        if (i >= n)
            return Step::More;
        if (attribute.empty() || buffer[i] != '=')
            break;
        ++i;
        while (i < n && isSpace(buffer[i])) ++i;
        if (i >= n)
            return Step::More;
        const char quote = buffer[i];
        if (quote != '"' && quote != '\'')
            break;
        const size_t valueStart = ++i;
        // Looks for the same quote that opened the value, so a '>' or '/' inside it does not end
        // the tag.
        const size_t valueEnd = buffer.find(quote, valueStart);
        if (valueEnd == std::string_view::npos)
            return Step::More;
        const std::string_view value = buffer.substr(valueStart, valueEnd - valueStart);
        if (value.find('<') != std::string_view::npos)
            break;
        i = valueEnd + 1;
        if (cell) {
            const std::string_view local = localName(attribute);
            std::string* into = local == "r"   ? &m_r
                                : local == "t" ? &m_t
                                : local == "s" ? &m_s
                                               : nullptr;
            if (into && (into->clear(), !appendDecoded(value, *into))) {
                fail(damaged(QStringLiteral("a cell holds an unknown entity")));
                return Step::Bad;
            }
        }
    }
    fail(damaged(QStringLiteral("a tag is malformed")));
    return Step::Bad;
}

// Reports the cell from the state saved at its start tag, both for a self-closing <c/> and at
// </c>. The column may be -1 when the reference was unusable; the cell is reported all the same.
SheetDataScanner::Event SheetDataScanner::finishCell() {
    m_inCell = false;
    m_cell.column = m_cellColumn;
    m_cell.type = m_cellType;
    m_cell.style = m_cellStyle;
    m_cell.value = m_value;
    return Event::Cell;
}

// Runs until there is one event to return. All state lives in members, so the next call goes on
// right after the tag that produced the last event.
SheetDataScanner::Event SheetDataScanner::next() {
    if (m_phase == Phase::Done)
        return m_error.isEmpty() ? Event::End : Event::Error;
    while (true) {
        if (m_phase == Phase::Tail) {
            // After the rows: the validator takes the rest as it is.
            validate(m_buffer.size());
            // Marks everything as consumed, so the next fill() drops it and the tail never piles
            // up in memory.
            m_pos = m_buffer.size();
            if (validatorFailed())
                return fail(damaged(m_validator.errorString()));
            if (m_eof)
                break;
            if (!fill(1))
                return fail(damaged(QStringLiteral("a part cannot be decompressed")));
            continue;
        }
        if (m_pos >= m_buffer.size()) {
            // Ending in the head means that no open <sheetData> was met; whether that is an error
            // is left to the validator's verdict below.
            if (m_eof) {
                if (m_phase == Phase::Rows)
                    return fail(damaged(QStringLiteral("the sheet ends in the middle of a row")));
                validate(m_pos);
                break;
            }
            if (!fill(1))
                return fail(damaged(QStringLiteral("a part cannot be decompressed")));
            continue;
        }
        if (m_buffer[m_pos] != '<') {
            const Step step = readText(capturing());
            if (step == Step::Bad)
                return Event::Error;
            if (step == Step::More && !m_eof && !fill(1))
                return fail(damaged(QStringLiteral("a part cannot be decompressed")));
            continue;
        }
        // Nine bytes is the length of "<![CDATA[", the longest opening skipSpecial() compares.
        // With fewer, a cut-off CDATA or comment would pass for a declaration.
        if (m_buffer.size() - m_pos < 9 && !m_eof) {
            if (!fill(1))
                return fail(damaged(QStringLiteral("a part cannot be decompressed")));
            continue;
        }
        const size_t at = m_pos;
        const bool special =
            at + 1 < m_buffer.size() && (m_buffer[at + 1] == '!' || m_buffer[at + 1] == '?');
        size_t end = 0;
        const Step step = special ? skipSpecial(at, &end) : readTag(at, &end);
        if (step == Step::Bad)
            return Event::Error;
        if (step == Step::More) {
            if (m_eof)
                return fail(damaged(QStringLiteral("the sheet ends in the middle of a tag")));
            const size_t pending = m_buffer.size() - m_pos;
            if (pending > kMaxToken)
                return fail(damaged(QStringLiteral("a tag is larger than a workbook can hold")));
            // Twice the pending bytes, so a long tag is scanned a few times, not once a chunk.
            if (!fill(pending))
                return fail(damaged(QStringLiteral("a part cannot be decompressed")));
            continue;
        }
        m_pos = end;
        if (special)
            continue;
        if (m_phase == Phase::Head) {
            // A self-closing <sheetData/> has no rows, so the phase stays Head and the validator
            // gets the rest of the part.
            if (!m_closing && !m_selfClosing && localName(m_name) == "sheetData") {
                // Checked up to and including this tag, so a broken head is reported before any
                // cell is.
                validate(end);
                if (validatorFailed())
                    return fail(damaged(m_validator.errorString()));
                // Kept with its prefix, since the closing tag has to match it exactly.
                m_sheetDataName.assign(m_name);
                m_phase = Phase::Rows;
            }
            continue;
        }
        // Inside <sheetData>.
        if (m_closing) {
            if (m_stack.empty()) {
                if (m_name != m_sheetDataName)
                    return fail(damaged(QStringLiteral("a tag is closed that was never opened")));
                m_phase = Phase::Tail;
                // The validator last saw the opening <sheetData>. Going on at its closing tag
                // skips the rows, yet leaves it a balanced document.
                m_validated = at;
                continue;
            }
            if (m_stack.back() != m_name)
                return fail(damaged(QStringLiteral("a tag is closed that was never opened")));
            m_stack.pop_back();
            // The number of elements still open around this one, the same level its start tag had:
            // 0 for a row, 1 for a cell, 2 for <v> and <is>.
            const size_t level = m_stack.size();
            const std::string_view local = localName(m_name);
            if (level == 0 && m_inRow && local == "row") {
                m_inRow = false;
                return Event::RowEnd;
            }
            if (level == 1 && m_inCell && local == "c")
                return finishCell();
            if (m_inCell) {
                if (level == 2 && local == "v")
                    m_inValue = false;
                else if (level == 2 && local == "is")
                    m_inInline = false;
                else if (local == "rPh")
                    m_phonetic = std::max(0, m_phonetic - 1);
                else if (local == "t")
                    m_inText = false;
            }
            continue;
        }
        const size_t level = m_stack.size();
        const std::string_view local = localName(m_name);
        // A self-closing element gets no end tag, so pushing it would upset the matching of names.
        if (!m_selfClosing) {
            if (level >= kMaxDepth)
                return fail(damaged(QStringLiteral("its rows nest deeper than a sheet can")));
            m_stack.emplace_back(m_name);
        }
        if (level == 0 && local == "row") {
            m_inRow = !m_selfClosing;
            // Columns are counted afresh in each row for cells that carry no reference.
            m_nextColumn = 0;
            if (m_selfClosing)
                return Event::RowEnd;
        } else if (level == 1 && m_inRow && local == "c") {
            m_value.clear();
            m_inValue = m_inInline = m_inText = false;
            m_phonetic = 0;
            m_cellType = m_t;
            m_cellStyle = m_s;
            // Without a reference a cell follows the one before it.
            m_cellColumn =
                m_r.empty() ? (m_nextColumn < kMaxColumns ? m_nextColumn : -1) : columnOf(m_r);
            // After a cell at "C5" this is 3, so a following cell without a reference lands in
            // column D. An unusable reference leaves the count alone.
            if (m_cellColumn >= 0)
                m_nextColumn = m_cellColumn + 1;
            m_inCell = true;
            if (m_selfClosing)
                return finishCell();
        } else if (m_inCell && !m_selfClosing) {
            if (level == 2 && local == "v") {
                m_inValue = true;
            } else if (level == 2 && local == "is") {
                m_inInline = true;
                // Inline text replaces anything a <v> put there before. Its own <t> runs are then
                // joined: "ab" and "c" give "abc".
                m_value.clear();
            } else if (m_inInline && local == "rPh") {
                ++m_phonetic;
            } else if (m_inInline && local == "t") {
                m_inText = true;
            }
        }
    }
    // The end of the part: what the validator saw must be a whole document.
    m_phase = Phase::Done;
    while (!m_validator.atEnd()) m_validator.readNext();
    // Unlike validatorFailed(), this takes a premature end as an error, so a part cut off after
    // its rows is reported instead of passing as complete.
    if (m_validator.hasError())
        return fail(damaged(m_validator.errorString()));
    return Event::End;
}
