#include "core/services/tally_xml_reader.h"

#include "core/services/tally_xml.h"
#include "core/utils/app_error.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace tally_xml::detail {

namespace {

// The digits of a character reference ("&#" and, for hex, "x" read): past
// them, with their code point in `value` (held at 0x110000 when larger).
const char* referenceDigits(const char* p, const char* end, bool hex, char32_t& value) {
    for (; p < end; ++p) {
        const char c = *p;
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            break;
        value = std::min<char32_t>(value * (hex ? 16 : 10) + char32_t(digit), 0x110000);
    }
    return p;
}

// Byte classes of the reader.
enum : unsigned char {
    NameStart = 1,  // may begin a name
    NameChar = 2,   // may continue one
    Space = 4,      // white space between markup
    TextPlain = 8,  // needs no work in character data
};

struct ByteClasses {
    unsigned char of[256];
};

constexpr ByteClasses byteClasses() {
    ByteClasses c{};
    for (int b = 0; b < 256; ++b) {
        const bool letter = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
        const bool start = letter || b == '_' || b == ':' || b >= 0x80;
        if (start)
            c.of[b] |= NameStart | NameChar;
        if ((b >= '0' && b <= '9') || b == '.' || b == '-')
            c.of[b] |= NameChar;
        if (b == ' ' || b == '\t' || b == '\n' || b == '\r')
            c.of[b] |= Space;
        // Plain: not markup, not a reference, not a line end to normalise,
        // not a control character, not the lead byte of U+FFFE or U+FFFF.
        if ((b >= 0x20 || b == '\t' || b == '\n') && b != '<' && b != '&' && b != 0xEF)
            c.of[b] |= TextPlain;
    }
    return c;
}

constexpr ByteClasses kClass = byteClasses();

// Called for every byte: kept inline whatever the optimisation level.
[[gnu::always_inline]] inline bool is(char c, unsigned char cls) {
    return kClass.of[uchar(c)] & cls;
}

// Appends the UTF-8 form of code point c.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// One pass over well-formed UTF-8 XML (see walk).
class Reader {
public:
    Reader(QByteArrayView bytes, const Handler& handler,
           const std::function<void(double)>& progress)
        : m_begin(bytes.data()),
          m_p(bytes.data()),
          m_end(bytes.data() + bytes.size()),
          m_handler(handler),
          m_progress(progress),
          m_lastProgress(bytes.data()) {}

    void run() {
        if (m_end - m_p >= 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0)
            m_p += 3;
        // The XML declaration, when there is one, is a processing
        // instruction at the very start; the bytes are UTF-8 whatever it says.
        if (startsWith("<?xml") && m_end - m_p > 5 && is(m_p[5], Space))
            skipPast("?>", "an unfinished XML declaration");
        misc(false);
        if (m_p >= m_end)
            fail("Premature end of document.");
        if (*m_p != '<')
            fail("Start tag expected.");
        element();
        misc(true);
        if (m_p < m_end)
            fail("Extra content at end of document.");
        if (m_progress)
            m_progress(1.0);
    }

private:
    [[noreturn]] void fail(const char* why) const {
        const char* at = std::min(m_p, m_end);
        qsizetype line = 1;
        qsizetype column = 1;
        for (const char* q = m_begin; q < at; ++q) {
            if (*q == '\n') {
                ++line;
                column = 1;
            } else if ((uchar(*q) & 0xC0) != 0x80) {
                ++column;  // a character starts
            }
        }
        throw AppError(QStringLiteral("The file is not valid XML (line %1, column %2): %3")
                           .arg(line)
                           .arg(column)
                           .arg(QString::fromUtf8(why)));
    }

    bool startsWith(const char* s) const {
        const auto n = qsizetype(std::strlen(s));
        return m_end - m_p >= n && std::memcmp(m_p, s, std::size_t(n)) == 0;
    }

    void skipSpace() {
        while (m_p < m_end && is(*m_p, Space)) ++m_p;
    }

    // Moves past the next `close`, checking the characters on the way.
    void skipPast(const char* close, const char* unfinished) {
        const QByteArrayView rest(m_p, m_end - m_p);
        const qsizetype found = rest.indexOf(close);
        if (found < 0) {
            m_p = m_end;
            fail(unfinished);
        }
        checkChars(m_p, m_p + found);
        m_p += found + qsizetype(std::strlen(close));
    }

    // Characters XML 1.0 forbids: controls but tab and line ends, U+FFFE, U+FFFF.
    void checkChars(const char* from, const char* to) {
        for (const char* q = from; q < to; ++q) {
            const auto b = uchar(*q);
            if ((b < 0x20 && b != '\t' && b != '\n' && b != '\r') ||
                (b == 0xEF && to - q >= 3 && uchar(q[1]) == 0xBF && uchar(q[2]) >= 0xBE)) {
                m_p = q;
                fail("Invalid XML character.");
            }
        }
    }

    // Comments, processing instructions and white space outside the root.
    void misc(bool afterRoot) {
        for (;;) {
            skipSpace();
            if (startsWith("<!--")) {
                m_p += 4;
                skipPast("-->", "an unfinished comment");
            } else if (startsWith("<?")) {
                pi();
            } else if (!afterRoot && startsWith("<!DOCTYPE")) {
                fail("a DOCTYPE is not accepted");
            } else {
                return;
            }
        }
    }

    void pi() {
        m_p += 2;
        const QByteArrayView target = name();
        if (target.compare("xml", Qt::CaseInsensitive) == 0)
            fail("an XML declaration is only allowed at the start");
        skipPast("?>", "an unfinished processing instruction");
    }

    QByteArrayView name() {
        const char* start = m_p;
        if (m_p >= m_end || !is(*m_p, NameStart))
            fail("a name was expected.");
        ++m_p;
        while (m_p < m_end && is(*m_p, NameChar)) ++m_p;
        return QByteArrayView(start, m_p - start);
    }

    // A reference after "&" (m_p at "&"): its text appended to `out` when
    // given. References to characters XML forbids are dropped.
    void reference(std::string* out) {
        const char* start = m_p;
        ++m_p;
        if (m_p < m_end && *m_p == '#') {
            ++m_p;
            const bool hex = m_p < m_end && *m_p == 'x';
            if (hex)
                ++m_p;
            const char* digits = m_p;
            char32_t value = 0;
            m_p = referenceDigits(m_p, m_end, hex, value);
            if (m_p == digits || m_p >= m_end || *m_p != ';') {
                m_p = start;
                fail("an invalid character reference");
            }
            ++m_p;
            if (!forbiddenCodePoint(value) && out)
                appendUtf8(*out, value);
            return;
        }
        const QByteArrayView entity = name();
        if (m_p >= m_end || *m_p != ';') {
            m_p = start;
            fail("an unfinished entity reference");
        }
        ++m_p;
        char c = 0;
        if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "amp")
            c = '&';
        else if (entity == "apos")
            c = '\'';
        else if (entity == "quot")
            c = '"';
        else {
            m_p = start;
            fail("an undeclared entity");
        }
        if (out)
            *out += c;
    }

    // Character data up to the next "<"; appended to the record's text while
    // a record is open. Line ends become "\n".
    void text() {
        std::string* out = m_recordDepth > 0 ? &m_tree.text : nullptr;
        while (m_p < m_end && *m_p != '<') {
            const char* run = m_p;
            while (m_p < m_end && is(*m_p, TextPlain)) ++m_p;
            if (out)
                out->append(run, std::size_t(m_p - run));
            if (m_p >= m_end || *m_p == '<')
                break;
            const char c = *m_p;
            if (c == '&') {
                reference(out);
            } else if (c == '\r') {
                ++m_p;
                if (m_p < m_end && *m_p == '\n')
                    ++m_p;
                if (out)
                    *out += '\n';
            } else if (uchar(c) == 0xEF) {
                checkChars(m_p, std::min(m_p + 3, m_end));
                if (out)
                    *out += c;
                ++m_p;
            } else {
                fail("Invalid XML character.");
            }
        }
    }

    // An attribute value (m_p at its quote); its decoded text in `out` when given.
    void attributeValue(std::string* out) {
        const char quote = *m_p++;
        for (;;) {
            if (m_p >= m_end)
                fail("an unfinished attribute value");
            const char c = *m_p;
            if (c == quote) {
                ++m_p;
                return;
            }
            if (c == '<')
                fail("\"<\" in an attribute value");
            if (c == '&') {
                reference(out);
                continue;
            }
            if (uchar(c) < 0x20 || uchar(c) == 0xEF) {
                if (c != '\t' && c != '\n' && c != '\r')
                    checkChars(m_p, std::min(m_p + 3, m_end));
                // White space in a value reads as a blank; "\r\n" as one.
                if (c == '\r' && m_p + 1 < m_end && m_p[1] == '\n')
                    ++m_p;
                if (out)
                    *out += uchar(c) == 0xEF ? c : ' ';
                ++m_p;
                continue;
            }
            if (out)
                *out += c;
            ++m_p;
        }
    }

    // The element at m_p ("<" and a name) with everything in it.
    void element() {
        std::vector<QByteArrayView>& open = m_open;
        for (;;) {
            // At "<": an element opens.
            ++m_p;
            const QByteArrayView tag = name();
            if (int(open.size()) >= kMaxDepth)
                fail("elements are nested too deeply");
            const int slot = m_handler.onOpen(tag, int(open.size()));
            int node = -1;
            if (slot >= 0 || m_recordDepth > 0) {
                node = int(m_tree.elems.size());
                Elem e;
                e.name = tag;
                e.slot = slot;
                e.textBegin = m_tree.text.size();
                if (!m_nodes.empty() && m_nodes.back() >= 0) {
                    const int parent = m_nodes.back();
                    Elem& p = m_tree.elems[std::size_t(parent)];
                    if (p.lastKid >= 0)
                        m_tree.elems[std::size_t(p.lastKid)].next = node;
                    else
                        p.firstKid = node;
                    p.lastKid = node;
                }
                m_tree.elems.push_back(e);
                ++m_recordDepth;
            }
            // Attributes.
            m_attrNames.clear();
            if (!m_attrSeen.empty())
                std::unordered_set<std::string_view>().swap(m_attrSeen);
            bool empty = false;
            for (;;) {
                const char* beforeSpace = m_p;
                skipSpace();
                if (m_p >= m_end)
                    fail("Premature end of document.");
                if (*m_p == '>') {
                    ++m_p;
                    break;
                }
                if (*m_p == '/') {
                    if (m_p + 1 >= m_end || m_p[1] != '>')
                        fail("\">\" was expected.");
                    m_p += 2;
                    empty = true;
                    break;
                }
                if (m_p == beforeSpace)
                    fail("white space was expected before an attribute.");
                if (givenBefore(name()))
                    fail("an attribute is given twice.");
                const QByteArrayView attr = m_attrNames.back();
                skipSpace();
                if (m_p >= m_end || *m_p != '=')
                    fail("\"=\" was expected.");
                ++m_p;
                skipSpace();
                if (m_p >= m_end || (*m_p != '"' && *m_p != '\''))
                    fail("a quoted value was expected.");
                // Only a record is known by its NAME attribute.
                if (slot >= 0 && attr == "NAME") {
                    m_value.clear();
                    attributeValue(&m_value);
                    m_tree.elems[std::size_t(node)].nameAttr = int(m_tree.nameAttrs.size());
                    m_tree.nameAttrs.push_back(
                        QString::fromUtf8(m_value.data(), qsizetype(m_value.size())));
                } else {
                    attributeValue(nullptr);
                }
            }
            open.push_back(tag);
            m_nodes.push_back(node);
            if (empty) {
                if (close())
                    return;
            }
            // Content, up to the next element that opens.
            for (;;) {
                text();
                if (m_progress && m_p - m_lastProgress > (1 << 20)) {
                    m_lastProgress = m_p;
                    m_progress(double(m_p - m_begin) /
                               double(std::max<qsizetype>(m_end - m_begin, 1)));
                }
                if (m_p >= m_end)
                    fail("Premature end of document.");
                // At "<".
                if (m_end - m_p >= 2 && m_p[1] == '/') {
                    m_p += 2;
                    const QByteArrayView endTag = name();
                    skipSpace();
                    if (m_p >= m_end || *m_p != '>')
                        fail("\">\" was expected.");
                    if (endTag != open.back())
                        fail("Opening and ending tag mismatch.");
                    ++m_p;
                    if (close())
                        return;
                } else if (startsWith("<!--")) {
                    m_p += 4;
                    skipPast("-->", "an unfinished comment");
                } else if (startsWith("<![CDATA[")) {
                    m_p += 9;
                    const char* from = m_p;
                    skipPast("]]>", "an unfinished CDATA section");
                    if (m_recordDepth > 0)
                        m_tree.text.append(from, std::size_t(m_p - 3 - from));
                } else if (startsWith("<?")) {
                    pi();
                } else if (startsWith("<!")) {
                    fail("a declaration is not accepted here");
                } else {
                    break;  // an element opens
                }
            }
        }
    }

    // Whether the element at hand already has an attribute of that name;
    // adds it. A few names are compared in a row, more are looked up in a
    // set, so an element's attributes cost as many steps as they are.
    bool givenBefore(QByteArrayView attr) {
        constexpr std::size_t kCompared = 16;
        if (m_attrNames.size() >= std::size_t(kMaxAttributes))
            fail("an element has too many attributes.");
        const std::string_view name(attr.data(), std::size_t(attr.size()));
        if (m_attrNames.size() < kCompared) {
            for (const QByteArrayView& seen : m_attrNames)
                if (seen == attr)
                    return true;
        } else {
            if (m_attrSeen.empty())
                for (const QByteArrayView& seen : m_attrNames)
                    m_attrSeen.emplace(seen.data(), std::size_t(seen.size()));
            if (!m_attrSeen.insert(name).second)
                return true;
        }
        m_attrNames.push_back(attr);
        return false;
    }

    // The innermost open element closes; true when it was the root.
    bool close() {
        const int node = m_nodes.back();
        m_open.pop_back();
        m_nodes.pop_back();
        if (node >= 0) {
            Elem& e = m_tree.elems[std::size_t(node)];
            e.textEnd = m_tree.text.size();
            if (e.slot >= 0)
                m_handler.onRecord(m_tree, node);
            if (--m_recordDepth == 0)
                m_tree.clear();
        }
        return m_open.empty();
    }

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    const Handler& m_handler;
    const std::function<void(double)>& m_progress;
    const char* m_lastProgress;
    std::vector<QByteArrayView> m_open;  // names of the open elements, outermost first
    std::vector<int> m_nodes;            // their nodes in m_tree; -1 outside records
    int m_recordDepth = 0;               // open elements held in m_tree
    Tree m_tree;
    std::vector<QByteArrayView> m_attrNames;          // of the element at hand
    std::unordered_set<std::string_view> m_attrSeen;  // the same, once there are many
    std::string m_value;
};

}  // namespace

const Elem& at(const Tree& t, int i) {
    return t.elems[std::size_t(i)];
}

int firstChild(const Tree& t, int node, QByteArrayView tag) {
    if (node < 0)
        return -1;
    for (int k = at(t, node).firstKid; k >= 0; k = at(t, k).next)
        if (at(t, k).name == tag)
            return k;
    return -1;
}

// All the text beneath, joined, trimmed.
QString allText(const Tree& t, int node) {
    return QString::fromUtf8(t.textOf(node)).trimmed();
}

// The value of the first direct child named tag; "" without one.
QString child(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    return k >= 0 ? allText(t, k) : QString();
}

// The value of that child, shared with the records that hold the same text.
QString sharedChild(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    if (k < 0)
        return QString();
    const QByteArrayView raw = t.textOf(k);
    return t.texts.get(raw, [&] { return QString::fromUtf8(raw).trimmed(); });
}

// The date child in year-month-day form, shared likewise.
QString dateChild(const Tree& t, int node) {
    const int k = firstChild(t, node, "DATE");
    if (k < 0)
        return QString();
    const QByteArrayView raw = t.textOf(k);
    return t.dates.get(raw, [&] { return dateForm(QString::fromUtf8(raw).trimmed()); });
}

// The raw text of that child; numbers are read from it without a QString.
QByteArrayView childBytes(const Tree& t, int node, QByteArrayView tag) {
    const int k = firstChild(t, node, tag);
    return k >= 0 ? t.textOf(k) : QByteArrayView();
}

// The record's name: its NAME attribute, else its NAME child.
QString recordName(const Tree& t, int node) {
    const int a = at(t, node).nameAttr;
    return a >= 0 ? t.nameAttrs[std::size_t(a)] : child(t, node, "NAME");
}

void walk(QByteArrayView utf8, const Handler& handler,
          const std::function<void(double)>& progress) {
    Reader(utf8, handler, progress).run();
}

qsizetype countOpening(QByteArrayView text, QByteArrayView tag) {
    qsizetype n = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while ((p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p))))) {
        ++p;
        if (end - p > tag.size() && std::memcmp(p, tag.data(), std::size_t(tag.size())) == 0) {
            const char after = p[tag.size()];
            if (after == '>' || after == '/' || is(after, Space))
                ++n;
        }
    }
    return n;
}

bool forbiddenCodePoint(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD)
        return false;
    return c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF || c > 0x10FFFF;
}

void removeForbiddenReferences(QByteArray& text) {
    const qsizetype first = text.indexOf("&#");
    if (first < 0)
        return;
    char* d = text.data();  // detaches once, when shared
    const qsizetype n = text.size();
    qsizetype out = first;
    qsizetype i = first;
    while (i < n) {
        if (d[i] != '&' || i + 1 >= n || d[i + 1] != '#') {
            d[out++] = d[i++];
            continue;
        }
        qsizetype j = i + 2;
        const bool hex = j < n && d[j] == 'x';
        if (hex)
            ++j;
        const qsizetype digits = j;
        char32_t value = 0;
        j = referenceDigits(d + j, d + n, hex, value) - d;
        if (j > digits && j < n && d[j] == ';' && forbiddenCodePoint(value)) {
            i = j + 1;  // the reference is dropped
            continue;
        }
        d[out++] = d[i++];
    }
    text.truncate(out);
}

}  // namespace tally_xml::detail
