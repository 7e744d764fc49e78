#pragma once

// JSON text read from a device a piece at a time, for files far larger than
// what QJsonDocument should hold (a business's backup runs to hundreds of
// megabytes): it is checked, walked, cut into values small enough to parse
// one by one, and copied re-indented, with a buffer of a megabyte whatever
// the file's size.
//
// Every value walked over is checked against JSON's grammar as
// QJsonDocument reads it (numbers, literals, commas and colons, nesting up
// to kMaxDepth; like it, control characters and unknown escapes inside
// strings are let through); text inside strings is not checked for valid
// UTF-8 here: the values taken out are parsed by QJsonDocument, which does.

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <vector>

class QIODevice;

// The text is not JSON, or a value is larger than the caller allows; the
// text says where, for a person.
class JsonStreamError : public AppError {
public:
    JsonStreamError(const QString& text, qint64 offset) : AppError(text), m_offset(offset) {}
    qint64 offset() const { return m_offset; }

private:
    qint64 m_offset;
};

class JsonStream {
public:
    static constexpr int kMaxDepth = 512;

    // Reads `in` (open for reading) from its current position.
    explicit JsonStream(QIODevice& in);

    // The position of the next byte, counted from the start of the device.
    qint64 offset() const { return m_base + m_pos; }
    // Goes back or forth to an offset; false when the device cannot seek there.
    bool seek(qint64 offset);

    // The next character that is not a blank, left unread; 0 at the end.
    char peek();
    // Reads the next character that is not a blank, which must be `c`.
    void expect(char c);
    // Only blanks are left.
    bool atEnd() { return peek() == 0; }

    // Walks an object after its "{": true while there is another member, with
    // its key read (and the "," before it and the ":" after it). `first` is
    // true before the first member and cleared here.
    bool nextMember(QString& key, bool& first);
    // Walks an array after its "[": true while there is another item (the ","
    // before it read).
    bool nextItem(bool& first);

    // The next value: passed over, or its text taken (at most `maxBytes`,
    // else JsonStreamError), both checked.
    void skip();
    QByteArray take(qint64 maxBytes);
    // The next value written to `out` indented two blanks a level from
    // `level` on: each member and item on a line of its own, ": " after a
    // key, {} and [] when empty, strings and numbers as they are written.
    // `out` returning false stops the copy with a JsonStreamError.
    using Sink = std::function<bool(QByteArrayView)>;
    void copyIndented(const Sink& out, int level = 0);

    // Raises JsonStreamError for a failure at the current offset.
    [[noreturn]] void fail(const QString& what) const;

private:
    enum class Mode { Skip, Take, Indent };
    void value(Mode mode, const Sink* out, int level);
    void string();
    void number();
    void literal();

    // The byte at the read position; fills the buffer first when it is used
    // up; 0 at the end of the device (checked by the callers with atData()).
    char current() {
        if (m_pos == m_end && !fill())
            return 0;
        return m_buf[m_pos];
    }
    bool atData() { return m_pos < m_end || fill(); }
    char next() {
        const char c = current();
        if (m_pos < m_end)
            ++m_pos;
        return c;
    }
    void skipBlanks();
    bool fill();
    // The bytes of the value being taken or copied so far.
    void keep();

    QIODevice& m_in;
    QByteArray m_buf;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    qint64 m_base = 0;  // the device offset of m_buf[0]
    // While a value is taken: its text so far and where its unsaved part of
    // the buffer starts; -1 when none is being taken.
    QByteArray* m_taken = nullptr;
    qsizetype m_takenFrom = -1;
    qint64 m_takeLimit = 0;
};
