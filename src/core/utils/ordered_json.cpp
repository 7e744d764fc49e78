/*
 * Turns UTF-8 JSON text into a tree of OrderedJson values and writes such a tree back as indented
 * text. OrderedJson::parse hands the bytes to a reader that descends recursively, one method per
 * kind of value, all moving the same read position forward; a failure sets the message and passes
 * false up through every level, so no partial tree gets out. Members and items go into vectors in
 * the order they were read, and whole numbers stay as their digits, which is what lets the writer
 * reproduce both. Writing recurses the same way, appending to one shared buffer.
 */
#include "core/utils/ordered_json.h"

#include "core/export/export_format.h"

#include <QStringDecoder>
#include <cmath>

// Fills the private fields of OrderedJson as its friend. It stays outside the unnamed namespace
// because the friend declaration names a class at global scope; one of the same name inside would
// have no access. A reader serves one document, since its position and error are not reset.
class OrderedJsonReader {
public:
    explicit OrderedJsonReader(QByteArrayView in) : m_in(in) {}

    std::optional<OrderedJson> document(QString* error) {
        OrderedJson v;
        skipBlanks();
        if (!value(v, 0)) {
            if (error)
                *error = m_error;
            return std::nullopt;
        }
        // One value is the whole document, so only blanks may follow it: "{} x" is refused at byte
        // 3.
        skipBlanks();
        if (m_at != m_in.size()) {
            if (error)
                *error = QStringLiteral("Text after the JSON value at byte %1").arg(m_at);
            return std::nullopt;
        }
        return v;
    }

private:
    // Returns false so that a caller can write "return fail(...)". The byte reported is the read
    // position at that moment, which for a bad escape is just past the escape letter.
    bool fail(const QString& why) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("%1 at byte %2").arg(why).arg(m_at);
        return false;
    }
    bool atEnd() const { return m_at >= m_in.size(); }
    // Giving '\0' at the end lets callers compare without a bounds check. A real NUL byte looks
    // the same but matches no token, and document() compares the position with the size, so it is
    // not mistaken for the end.
    char peek() const { return atEnd() ? '\0' : m_in[m_at]; }
    void skipBlanks() {
        while (!atEnd() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r'))
            ++m_at;
    }
    bool literal(const char* word) {
        const QByteArrayView w(word);
        // The length is tested first because sliced() must not reach past the input. What follows
        // the word is left to the caller: "truex" passes here and fails on the "x".
        if (m_in.size() - m_at < w.size() || m_in.sliced(m_at, w.size()) != w)
            return fail(QStringLiteral("Unexpected character"));
        m_at += w.size();
        return true;
    }

    // Expects blanks already skipped and `v` freshly constructed, which is why "false" need not
    // set m_bool. The outermost value has depth 0 and each container adds one; the limit bounds
    // the recursion here and, for the resulting tree, in write().
    bool value(OrderedJson& v, int depth) {
        if (depth > OrderedJson::kMaxDepth)
            return fail(QStringLiteral("Nesting too deep"));
        switch (peek()) {
            case '{':
                return object(v, depth);
            case '[':
                return array(v, depth);
            case '"':
                v.m_kind = OrderedJson::Kind::String;
                return string(v.m_text);
            case 't':
                v.m_kind = OrderedJson::Kind::Bool;
                v.m_bool = true;
                return literal("true");
            case 'f':
                v.m_kind = OrderedJson::Kind::Bool;
                return literal("false");
            case 'n':
                v.m_kind = OrderedJson::Kind::Null;
                return literal("null");
            // Whatever starts no other value is tried as a number, so empty input and a stray
            // character both end as "Unexpected character" from there.
            default:
                return number(v);
        }
    }

    bool object(OrderedJson& v, int depth) {
        v.m_kind = OrderedJson::Kind::Object;
        ++m_at;  // {
        skipBlanks();
        if (peek() == '}') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipBlanks();
            if (peek() != '"')
                return fail(QStringLiteral("Expected a member name"));
            QString key;
            if (!string(key))
                return false;
            skipBlanks();
            if (peek() != ':')
                return fail(QStringLiteral("Expected ':'"));
            ++m_at;
            skipBlanks();
            OrderedJson member;
            if (!value(member, depth + 1))
                return false;
            // A repeated key is appended like any other, so both members survive and are written
            // again.
            v.m_members.emplace_back(std::move(key), std::move(member));
            skipBlanks();
            if (peek() == ',') {
                ++m_at;
                // After a comma the loop insists on another name, so {"a":1,} fails at the brace.
                continue;
            }
            if (peek() == '}') {
                ++m_at;
                return true;
            }
            return fail(QStringLiteral("Expected ',' or '}'"));
        }
    }

    bool array(OrderedJson& v, int depth) {
        v.m_kind = OrderedJson::Kind::Array;
        ++m_at;  // [
        skipBlanks();
        if (peek() == ']') {
            ++m_at;
            return true;
        }
        for (;;) {
            skipBlanks();
            OrderedJson item;
            // After a comma a "]" is no value, so [1,] fails here.
            if (!value(item, depth + 1))
                return false;
            v.m_items.push_back(std::move(item));
            skipBlanks();
            if (peek() == ',') {
                ++m_at;
                continue;
            }
            if (peek() == ']') {
                ++m_at;
                return true;
            }
            return fail(QStringLiteral("Expected ',' or ']'"));
        }
    }

    static int hexDigit(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    bool hex4(char16_t& unit) {
        if (m_in.size() - m_at < 4)
            return fail(QStringLiteral("Short \\u escape"));
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int d = hexDigit(m_in[m_at + i]);
            if (d < 0)
                return fail(QStringLiteral("Bad \\u escape"));
            unit = char16_t(unit * 16 + d);
        }
        m_at += 4;
        return true;
    }

    // Starts on the opening quote and ends past the closing one. Text is gathered as bytes and
    // decoded once at the end, so multi-byte characters need no care in the loop.
    bool string(QString& out) {
        ++m_at;          // "
        QByteArray raw;  // UTF-8 of the text, escapes resolved
        for (;;) {
            if (atEnd())
                return fail(QStringLiteral("Unterminated string"));
            const char c = m_in[m_at++];
            if (c == '"')
                break;
            // Without the cast, bytes from 0x80 up would be negative where char is signed and be
            // refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return fail(QStringLiteral("Control character in a string"));
            if (c != '\\') {
                raw.append(c);
                continue;
            }
            if (atEnd())
                return fail(QStringLiteral("Unterminated string"));
            const char e = m_in[m_at++];
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    raw.append(e);
                    break;
                case 'b':
                    raw.append('\b');
                    break;
                case 'f':
                    raw.append('\f');
                    break;
                case 'n':
                    raw.append('\n');
                    break;
                case 'r':
                    raw.append('\r');
                    break;
                case 't':
                    raw.append('\t');
                    break;
                case 'u': {
                    char16_t units[2];
                    int count = 1;
                    if (!hex4(units[0]))
                        return false;
                    if (QChar::isHighSurrogate(units[0]) && m_in.size() - m_at >= 6 &&
                        m_in[m_at] == '\\' && m_in[m_at + 1] == 'u') {
                        m_at += 2;
                        if (!hex4(units[1]))
                            return false;
                        count = 2;
                    }
                    if (QChar::isSurrogate(units[0]) &&
                        !(count == 2 && QChar::isLowSurrogate(units[1]))) {
                        // A lone surrogate: the replacement character; so is a
                        // second escape that does not pair with it, unless it
                        // is a plain character.
                        raw.append("\xEF\xBF\xBD");
                        if (count == 2)
                            raw.append(QChar::isSurrogate(units[1])
                                           ? QByteArray("\xEF\xBF\xBD")
                                           : QString(QChar(units[1])).toUtf8());
                    } else {
                        raw.append(QString(reinterpret_cast<const QChar*>(units), count).toUtf8());
                    }
                    break;
                }
                default:
                    return fail(QStringLiteral("Bad escape"));
            }
        }
        // Stateless makes a sequence cut off at the end of the string an error instead of being
        // held for a next call. Decoding happens in the assignment, so hasError() has to be asked
        // after it.
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        out = decode(raw);
        if (decode.hasError())
            return fail(QStringLiteral("Invalid UTF-8"));
        return true;
    }

    bool number(OrderedJson& v) {
        const qsizetype start = m_at;
        auto digits = [&] {
            const qsizetype from = m_at;
            while (!atEnd() && peek() >= '0' && peek() <= '9') ++m_at;
            return m_at - from;
        };
        if (peek() == '-')
            ++m_at;
        // A leading zero stands alone: "012" is read as 0, and the "12" left over is refused by
        // the caller.
        if (peek() == '0')
            ++m_at;
        else if (digits() == 0)
            return fail(QStringLiteral("Unexpected character"));
        // Decided by spelling, not by value: 1000 is whole, while 1000.00 and 1e3 are fractions.
        bool whole = true;
        if (peek() == '.') {
            ++m_at;
            whole = false;
            if (digits() == 0)
                return fail(QStringLiteral("Bad number"));
        }
        if (peek() == 'e' || peek() == 'E') {
            ++m_at;
            whole = false;
            if (peek() == '+' || peek() == '-')
                ++m_at;
            if (digits() == 0)
                return fail(QStringLiteral("Bad number"));
        }
        const QByteArray text = m_in.sliced(start, m_at - start).toByteArray();
        // The digits are never converted, so a whole number of any length, or "-0", keeps its
        // exact text.
        if (whole) {
            v.m_kind = OrderedJson::Kind::Integer;
            v.m_text = QString::fromLatin1(text);
            return true;
        }
        bool ok = false;
        const double d = text.toDouble(&ok);
        // An exponent such as 1e999 fits the grammar but not a double.
        if (!ok || !std::isfinite(d))
            return fail(QStringLiteral("Number out of range"));
        v.m_kind = OrderedJson::Kind::Fraction;
        v.m_fraction = d;
        return true;
    }

    QByteArrayView m_in;
    // The next unread byte; it never moves back.
    qsizetype m_at = 0;
    QString m_error;
};

std::optional<OrderedJson> OrderedJson::parse(QByteArrayView utf8, QString* error) {
    return OrderedJsonReader(utf8).document(error);
}

// A linear search that returns the first of repeated keys. Values other than objects have no
// members, so they give null without a test of the kind. The pointer leads into this tree and
// lasts no longer than it.
const OrderedJson* OrderedJson::member(QStringView key) const {
    for (const auto& [name, value] : m_members)
        if (name == key)
            return &value;
    return nullptr;
}

QString OrderedJson::text() const {
    switch (m_kind) {
        case Kind::String:
        case Kind::Integer:
            return m_text;
        case Kind::Fraction:
            // The same conversion as in write(), so shown and written text agree.
            return ExportFormat::numberText(m_fraction);
        case Kind::Bool:
            return m_bool ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return {};
    }
}

namespace {

// Runs without escapes go through one conversion, so surrogate pairs stay
// whole; only the quote, the backslash and control characters are escaped.
void writeString(QByteArray& out, const QString& s) {
    out.append('"');
    // Start of the text not yet written. For a"b the quote flushes "a", writes its escape and
    // moves the start to "b", which the append after the loop adds.
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        if (u >= 0x20 && u != '"' && u != '\\')
            continue;
        out.append(QStringView(s).sliced(runStart, i - runStart).toUtf8());
        switch (u) {
            case '"':
                out.append("\\\"");
                break;
            case '\\':
                out.append("\\\\");
                break;
            case '\b':
                out.append("\\b");
                break;
            case '\f':
                out.append("\\f");
                break;
            case '\n':
                out.append("\\n");
                break;
            case '\r':
                out.append("\\r");
                break;
            case '\t':
                out.append("\\t");
                break;
            default:
                out.append(QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1());
        }
        runStart = i + 1;
    }
    out.append(QStringView(s).sliced(runStart).toUtf8());
    out.append('"');
}

void indent(QByteArray& out, int depth) {
    out.append('\n');
    out.append(QByteArray(depth * 2, ' '));
}

}  // namespace

// The caller has already placed the cursor, so a value writes no indentation before itself.
// `depth` is the level of its own line: contents go one level deeper and the closing bracket
// returns to it, so in {"a":[1]} the 1 gets four blanks and the "]" two.
void OrderedJson::write(QByteArray& out, int depth) const {
    switch (m_kind) {
        case Kind::Null:
            out.append("null");
            return;
        case Kind::Bool:
            out.append(m_bool ? "true" : "false");
            return;
        case Kind::Integer:
            out.append(m_text.toLatin1());
            return;
        case Kind::Fraction:
            out.append(ExportFormat::numberText(m_fraction).toLatin1());
            return;
        case Kind::String:
            writeString(out, m_text);
            return;
        case Kind::Array:
            if (m_items.empty()) {
                out.append("[]");
                return;
            }
            out.append('[');
            for (size_t i = 0; i < m_items.size(); ++i) {
                if (i > 0)
                    out.append(',');
                indent(out, depth + 1);
                m_items[i].write(out, depth + 1);
            }
            indent(out, depth);
            out.append(']');
            return;
        case Kind::Object:
            if (m_members.empty()) {
                out.append("{}");
                return;
            }
            out.append('{');
            for (size_t i = 0; i < m_members.size(); ++i) {
                if (i > 0)
                    out.append(',');
                indent(out, depth + 1);
                writeString(out, m_members[i].first);
                out.append(": ");
                m_members[i].second.write(out, depth + 1);
            }
            indent(out, depth);
            out.append('}');
            return;
    }
}

QByteArray OrderedJson::toIndentedJson() const {
    QByteArray out;
    write(out, 0);
    return out;
}
