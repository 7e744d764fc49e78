#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A one-sheet workbook laid out cell by cell, ready for the spreadsheet
// module to encode. It carries only plain values, so the module needs no
// core code to read it.
struct XlsxCell {
    enum class Kind { Empty, Text, Number };
    Kind kind = Kind::Empty;
    QString text;
    double number = 0;  // finite: the module never writes NaN or infinity as a number

    static XlsxCell empty() { return {}; }
    static XlsxCell ofText(QString t) { return {Kind::Text, std::move(t), 0}; }
    static XlsxCell ofNumber(double n) { return {Kind::Number, QString(), n}; }
};

struct XlsxSheet {
    QString name;                 // already a valid sheet name
    QList<XlsxCell> headers;      // row 1, in the header style
    bool headerFill = false;      // the header style adds the fill colour below
    quint32 headerFillRgb = 0;    // 0xRRGGBB
    QList<double> columnWidths;   // from column A on, character units
    QList<QList<XlsxCell>> rows;  // from row 2 on
};

// What the module reports: the file's bytes, or why there are none.
struct XlsxResult {
    QByteArray bytes;
    QString error;
};

// Implemented by the spreadsheet module (veltrona_xlsx); opened through
// AppModules::load<XlsxEncoder>("xlsx"). encode may run on any thread.
class XlsxEncoder {
public:
    static constexpr char kInterfaceId[] = "veltrona.XlsxEncoder/1";
    virtual ~XlsxEncoder() = default;
    // `tempDir` is a writable folder for the writer's working files.
    virtual XlsxResult encode(const XlsxSheet& sheet, const QString& tempDir) const = 0;
};
