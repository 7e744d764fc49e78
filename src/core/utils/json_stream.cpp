/*
 * Reads JSON text from a device through one 1 MiB buffer and checks the syntax as it goes, so a
 * document need not fit in memory. A single loop walks a whole value and serves three ends:
 * passing over it, capturing its bytes as written, or sending it re-indented to a sink. Callers
 * step through an object or array one member at a time and must consume each value before asking
 * for the next. Bytes being captured are saved at each refill, before the buffer is overwritten.
 * Bad text ends in an exception that carries the byte offset.
 */
#include "core/utils/json_stream.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

constexpr qsizetype kBufferBytes = 1 << 20;
// A single string or number copied while re-indenting: a Base64 image is a
// few megabytes; anything near this is no value a backup holds.
constexpr qint64 kMaxTokenBytes = qint64(256) << 20;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

JsonStream::JsonStream(QIODevice& in) : m_in(in), m_base(in.pos()) {}

// A target inside the buffer, its end included, just moves the read position; the device stays at
// the buffer's end, where the next refill goes on. Otherwise the buffer is emptied, and a failed
// device seek leaves the position as it was.
bool JsonStream::seek(qint64 offset) {
    if (offset >= m_base && offset <= m_base + m_end) {
        m_pos = qsizetype(offset - m_base);
        return true;
    }
    if (!m_in.seek(offset))
        return false;
    m_base = offset;
    m_pos = m_end = 0;
    return true;
}

// Makes at least one unread byte available, or returns false at the end of the input. Unread bytes
// are never discarded: with some left it does nothing.
bool JsonStream::fill() {
    if (m_pos < m_end)
        return true;
    // Must come before the read, which overwrites the bytes still to be captured; capture then
    // resumes at index 0 of the new contents.
    keep();
    m_base += m_end;
    if (m_buf.size() != kBufferBytes)
        m_buf.resize(kBufferBytes);
    const qint64 n = m_in.read(m_buf.data(), kBufferBytes);
    m_pos = 0;
    // A failed read gives -1 and is treated as the end of the input.
    m_end = qsizetype(std::max<qint64>(n, 0));
    if (m_taken)
        m_takenFrom = 0;
    return m_end > 0;
}

// Moves the bytes read since m_takenFrom into the capture. It runs at each refill and once more
// when the value ends, so a value spanning several buffers is joined from its pieces. The limit is
// tested before appending, so the capture never grows past it.
void JsonStream::keep() {
    if (!m_taken || m_takenFrom < 0)
        return;
    if (m_pos > m_takenFrom) {
        if (m_taken->size() + (m_pos - m_takenFrom) > m_takeLimit)
            fail(QStringLiteral("A value is too large"));
        m_taken->append(m_buf.constData() + m_takenFrom, m_pos - m_takenFrom);
    }
    m_takenFrom = m_pos;
}

void JsonStream::fail(const QString& what) const {
    throw JsonStreamError(QStringLiteral("%1 at byte %2").arg(what).arg(offset()), offset());
}

void JsonStream::skipBlanks() {
    for (;;) {
        if (m_pos == m_end && !fill())
            return;
        // Fetched anew on each pass, since a refill replaces what the buffer holds.
        const char* p = m_buf.constData() + m_pos;
        const char* end = m_buf.constData() + m_end;
        while (p < end && isBlank(*p)) ++p;
        m_pos = p - m_buf.constData();
        if (m_pos < m_end)
            return;
    }
}

// Gives 0 at the end of the input instead of failing, and leaves the character unread.
char JsonStream::peek() {
    skipBlanks();
    return atData() ? m_buf[m_pos] : 0;
}

void JsonStream::expect(char c) {
    skipBlanks();
    if (!atData())
        fail(QStringLiteral("The text ends too early"));
    if (m_buf[m_pos] != c)
        fail(QStringLiteral("Expected \"%1\"").arg(QLatin1Char(c)));
    ++m_pos;
}

void JsonStream::string() {
    ++m_pos;  // the opening quote, already seen
    for (;;) {
        if (m_pos == m_end && !fill())
            fail(QStringLiteral("The text ends inside a string"));
        const char* p = m_buf.constData() + m_pos;
        const char* end = m_buf.constData() + m_end;
        while (p < end && *p != '"' && *p != '\\') ++p;
        m_pos = p - m_buf.constData();
        if (m_pos == m_end)
            continue;
        if (next() == '"')
            return;
        // An escape: "u" takes four hexadecimal digits; any other character
        // stands for itself, as QJsonDocument reads it.
        if (!atData())
            fail(QStringLiteral("The text ends inside a string"));
        if (next() == 'u') {
            for (int i = 0; i < 4; ++i) {
                if (!atData() || !isHex(next()))
                    fail(QStringLiteral("A bad \\u escape"));
            }
        }
    }
}

// As QJsonDocument reads a number: a sign, a whole part ("0" alone or
// digits not starting with 0), a fraction, an exponent; the whole part or
// the fraction may be left out but not both ("1." and ".5" read, "." does
// not), and an exponent needs its digits.
void JsonStream::number() {
    const auto digits = [this] {
        int n = 0;
        for (; atData() && isDigit(current()); ++n) ++m_pos;
        return n;
    };
    if (current() == '-')
        ++m_pos;
    // Counts digits on both sides of the point: "1." gives 1 + 0 and ".5" gives 0 + 1, while "-"
    // and "." give 0 and fail. After a leading 0 no more whole digits are read, so in "[01]" the 1
    // is left over and value() rejects it where a comma or bracket is due.
    int mantissa = 0;
    if (atData() && current() == '0') {
        ++m_pos;
        mantissa = 1;
    } else {
        mantissa = digits();
    }
    if (atData() && current() == '.') {
        ++m_pos;
        mantissa += digits();
    }
    if (mantissa == 0)
        fail(QStringLiteral("A bad number"));
    if (atData() && (current() == 'e' || current() == 'E')) {
        ++m_pos;
        if (atData() && (current() == '+' || current() == '-'))
            ++m_pos;
        if (digits() == 0)
            fail(QStringLiteral("A bad number"));
    }
}

void JsonStream::literal() {
    const char first = current();
    const char* word = first == 't' ? "true" : first == 'f' ? "false" : "null";
    for (const char* w = word; *w; ++w) {
        if (!atData() || next() != *w)
            fail(QStringLiteral("A bad literal"));
    }
}

// Nesting is kept in `open` rather than by recursion, so deep input does not use up the call
// stack. In Take mode nothing is copied here: take() has already switched the capture on, and it
// covers blanks and punctuation too.
void JsonStream::value(Mode mode, const Sink* out, int level) {
    std::vector<bool> open;  // true: an object
    QByteArray token;
    QByteArray blanks;
    const auto put = [&](QByteArrayView text) {
        if (!(*out)(text))
            fail(QStringLiteral("The copy was stopped"));
    };
    // With level 1 and depth 2 the width is 6, so the line break and 6 spaces are sent. The cached
    // run grows only when a deeper line needs it.
    const auto newLine = [&](qsizetype depth) {
        const qsizetype width = 2 * (level + depth);
        if (blanks.size() < width + 1)
            blanks = '\n' + QByteArray(width + 64, ' ');
        put(QByteArrayView(blanks.constData(), width + 1));
    };
    // A string, number or literal: read, and copied as it is written.
    const auto scalar = [&](auto&& read) {
        if (mode != Mode::Indent) {
            read();
            return;
        }
        token.clear();
        m_taken = &token;
        m_takenFrom = m_pos;
        m_takeLimit = kMaxTokenBytes;
        read();
        keep();
        // Capture ends with the token, so the blanks that follow it in the source stay out of the
        // output.
        m_taken = nullptr;
        m_takenFrom = -1;
        put(token);
    };
    const auto key = [&] {
        skipBlanks();
        if (!atData() || current() != '"')
            fail(QStringLiteral("Expected a member name"));
        scalar([this] { string(); });
        expect(':');
        if (mode == Mode::Indent)
            put(": ");
    };

    // True when a value must come next. A closing bracket is not accepted then, which is why
    // "[1,]" fails; empty containers are dealt with where they open.
    bool expectValue = true;
    for (;;) {
        if (expectValue) {
            expectValue = false;
            skipBlanks();
            if (!atData())
                fail(QStringLiteral("The text ends too early"));
            const char c = current();
            if (c == '{' || c == '[') {
                if (open.size() >= size_t(kMaxDepth))
                    fail(QStringLiteral("Values are nested too deeply"));
                ++m_pos;
                skipBlanks();
                const char close = c == '{' ? '}' : ']';
                if (atData() && current() == close) {
                    ++m_pos;
                    if (mode == Mode::Indent)
                        put(c == '{' ? "{}" : "[]");
                } else {
                    open.push_back(c == '{');
                    if (mode == Mode::Indent) {
                        put(c == '{' ? "{" : "[");
                        newLine(qsizetype(open.size()));
                    }
                    if (c == '{')
                        key();
                    expectValue = true;
                    continue;
                }
            } else if (c == '"') {
                scalar([this] { string(); });
            } else if (c == '-' || c == '.' || isDigit(c)) {
                scalar([this] { number(); });
            } else if (c == 't' || c == 'f' || c == 'n') {
                scalar([this] { literal(); });
            } else {
                fail(QStringLiteral("Unexpected character"));
            }
        }
        // The outermost value is complete; whatever follows it stays unread for the caller.
        if (open.empty())
            return;
        skipBlanks();
        if (!atData())
            fail(QStringLiteral("The text ends too early"));
        const bool object = open.back();
        const char c = next();
        if (c == ',') {
            if (mode == Mode::Indent) {
                put(",");
                newLine(qsizetype(open.size()));
            }
            if (object)
                key();
            expectValue = true;
        } else if (c == (object ? '}' : ']')) {
            open.pop_back();
            if (mode == Mode::Indent) {
                // The level is popped first, so the closing bracket lines up with the line that
                // opened it.
                newLine(qsizetype(open.size()));
                put(object ? "}" : "]");
            }
        } else {
            fail(object ? QStringLiteral("Expected \",\" or \"}\"")
                        : QStringLiteral("Expected \",\" or \"]\""));
        }
    }
}

void JsonStream::skip() {
    value(Mode::Skip, nullptr, 0);
}

QByteArray JsonStream::take(qint64 maxBytes) {
    QByteArray text;
    skipBlanks();
    // Set after the leading blanks are skipped, so the text starts at the value's first character.
    m_taken = &text;
    m_takenFrom = m_pos;
    m_takeLimit = maxBytes;
    try {
        value(Mode::Take, nullptr, 0);
        keep();
    } catch (...) {
        m_taken = nullptr;
        m_takenFrom = -1;
        throw;
    }
    m_taken = nullptr;
    m_takenFrom = -1;
    return text;
}

void JsonStream::copyIndented(const Sink& out, int level) {
    try {
        value(Mode::Indent, &out, level);
    } catch (...) {
        // m_taken may point at the token inside value(), which is gone once the exception has left
        // it; a later refill would write through that pointer.
        m_taken = nullptr;
        m_takenFrom = -1;
        throw;
    }
}

// The caller sets `first` to true for each object, after its opening brace. A comma is required
// before every member but the first, and a name must follow it, so "{"a":1,}" fails. On true the
// stream stands just after the colon; on false the closing brace has been consumed.
bool JsonStream::nextMember(QString& key, bool& first) {
    skipBlanks();
    if (!atData())
        fail(QStringLiteral("The text ends too early"));
    const char c = current();
    if (c == '}') {
        ++m_pos;
        first = false;
        return false;
    }
    if (!first) {
        if (c != ',')
            fail(QStringLiteral("Expected \",\" or \"}\""));
        ++m_pos;
        skipBlanks();
    }
    first = false;
    if (!atData() || current() != '"')
        fail(QStringLiteral("Expected a member name"));
    const QByteArray text = take(kMaxTokenBytes);
    // The name is still raw text with quotes and escapes; wrapped as a one-element array it
    // becomes a document that QJsonDocument can decode.
    key = QJsonDocument::fromJson('[' + text + ']').array().at(0).toString();
    expect(':');
    return true;
}

// Works as nextMember does, but what follows the comma is not examined: for "[1,]" it returns
// true, and reading the item then fails at the bracket.
bool JsonStream::nextItem(bool& first) {
    skipBlanks();
    if (!atData())
        fail(QStringLiteral("The text ends too early"));
    const char c = current();
    if (c == ']') {
        ++m_pos;
        first = false;
        return false;
    }
    if (!first) {
        if (c != ',')
            fail(QStringLiteral("Expected \",\" or \"]\""));
        ++m_pos;
    }
    first = false;
    return true;
}
