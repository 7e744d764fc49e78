#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

// Writes a one-sheet workbook (.xlsx) row by row, straight into a compressed
// package in memory. Exports are plain tables: text and number cells, a bold
// header row with an optional fill, and column widths. Writing the sheet
// ourselves keeps a 10,000-row export to a few tens of milliseconds: the
// general-purpose writers spend most of their time in per-cell allocations
// and their fixed, slow compression setting.
//
// Not thread-safe; one writer per thread. Cells are written left to right
// from column A; `endRow` starts the next row.
class XlsxWriter {
public:
    // `sheetName` must already be a valid sheet name (ExportFormat::sheetName).
    explicit XlsxWriter(const QString& sheetName);
    ~XlsxWriter();
    XlsxWriter(const XlsxWriter&) = delete;
    XlsxWriter& operator=(const XlsxWriter&) = delete;

    // Character widths from column A on; set before the first row.
    void setColumnWidths(const QList<double>& widths);
    // Fills the header row with 0xRRGGBB; set before the first row.
    void setHeaderFill(quint32 rgb);

    // The header row, bold (and filled when a fill is set). Call first, once.
    void writeHeader(const QList<QString>& headers);

    // An empty text writes no cell. Characters XML cannot carry are dropped;
    // a text longer than a cell holds (32,767) is cut there.
    void text(QStringView value);
    // A NaN or infinite number is written as its text, never as a number.
    void number(double value);
    void skip();
    void endRow();

    // The package's bytes; the writer is done after this.
    QByteArray finish();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
