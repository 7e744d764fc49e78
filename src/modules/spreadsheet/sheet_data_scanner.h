#pragma once

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The rows of a worksheet part, read by plain byte scanning: the <row>, <c>,
// <v> and <is><t> elements of <sheetData> are all the import needs, and a
// general XML tokenizer spends most of its time on what these few elements
// never use. What lies before and after <sheetData> (a few small elements) is
// still checked by QXmlStreamReader, so a damaged part is reported either way.
//
// Inside <sheetData> the scanner checks what it relies on: every tag is
// closed and end tags match their start tags, entities are the five XML ones
// or character references, and nothing nests deeper than a sheet can. It
// works in a loop with an explicit element stack (no recursion), reads the
// part in chunks as it goes and never holds more than one tag or one text run
// beyond a chunk, each capped.
class SheetDataScanner {
public:
    // Fills `into` with up to `max` bytes of the part; 0 at its end, less
    // than 0 when the part cannot be read.
    using Pull = std::function<qint64(char* into, qint64 max)>;

    // A cell as written: the column it stands in (A = 0; -1 when its
    // reference lies beyond the widest sheet), its `t` and `s` attributes and
    // its value, the text of <v> or the text of an inline string (its <t>
    // runs, phonetic guides left out), entities decoded, as UTF-8. Valid
    // until the next call of next().
    struct Cell {
        int column = -1;
        std::string_view type;
        std::string_view style;
        std::string_view value;
    };

    enum class Event {
        Cell,    // cell() holds the next cell of the current row
        RowEnd,  // the current row has no more cells
        End,     // the part was read to its end
        Error,   // error() says why reading stopped
    };

    // `chunkSize`: the bytes read at a time; a small part reads best with
    // about its own size.
    explicit SheetDataScanner(Pull pull, qint64 chunkSize = kDefaultChunk);
    static constexpr qint64 kDefaultChunk = 64 * 1024;

    Event next();
    const Cell& cell() const { return m_cell; }
    QString error() const { return m_error; }
    qint64 bytesRead() const { return m_bytesRead; }

    // The widest sheet a spreadsheet program makes (column XFD).
    static constexpr int kMaxColumns = 16384;
    // Column index (A = 0) of a reference such as "AB12"; -1 when it has
    // none or it lies beyond the widest sheet.
    static int columnOf(std::string_view reference);

private:
    enum class Phase { Head, Rows, Tail, Done };
    enum class Step { Ok, More, Bad };

    Event fail(const QString& why);
    bool fill(size_t atLeast);
    void validate(size_t upTo);
    bool validatorFailed();
    Step skipSpecial(size_t at, size_t* end);
    Step readTag(size_t at, size_t* end);
    Step readText(bool capture);
    bool appendDecoded(std::string_view raw, std::string& out);
    Event startTag(size_t end);
    Event endTag(size_t end);
    Event finishCell();
    bool capturing() const;

    Pull m_pull;
    size_t m_chunk;
    std::string m_buffer;
    size_t m_pos = 0;        // next byte to look at
    size_t m_validated = 0;  // bytes up to here went to the validator
    bool m_eof = false;
    qint64 m_bytesRead = 0;
    Phase m_phase = Phase::Head;
    QString m_error;
    QXmlStreamReader m_validator;

    // The tag just read.
    std::string_view m_name;
    bool m_closing = false;
    bool m_selfClosing = false;
    std::string m_r, m_t, m_s;  // the attributes of interest, decoded

    // Where the scan stands inside <sheetData>.
    std::string m_sheetDataName;  // as written, prefix included
    std::vector<std::string> m_stack;
    bool m_inRow = false;
    bool m_inCell = false;
    size_t m_cellDepth = 0;
    bool m_inValue = false;
    bool m_inInline = false;
    bool m_inText = false;
    int m_phonetic = 0;
    int m_nextColumn = 0;
    std::string m_value;
    std::string m_cellType, m_cellStyle;
    int m_cellColumn = -1;
    Cell m_cell;
};
