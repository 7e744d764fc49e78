#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Reads the rows of a workbook's first sheet as texts. Implemented by the
// spreadsheet module (veltrona_spreadsheet, libzip); opened through
// AppModules::load<SpreadsheetReader>("spreadsheet"). May run on any thread.
//
// Cell texts: text as written; numbers in their shortest exact form ("500",
// "12.5"); dates as "yyyy-MM-dd" (with " HH:mm:ss" when the cell has a time);
// booleans "TRUE"/"FALSE"; formulas as their stored result; errors as their
// code ("#N/A"). A row's list is indexed by column (A = 0), empty texts where
// it has no cell; it ends at its last cell.
class SpreadsheetReader {
public:
    static constexpr char kInterfaceId[] = "veltrona.SpreadsheetReader/1";
    virtual ~SpreadsheetReader() = default;

    // Called for each row the sheet holds, top to bottom; false stops reading.
    using RowSink = std::function<bool(const QStringList& cells)>;
    // Share of the sheet read so far, 0 to 1.
    using ProgressSink = std::function<void(double share)>;

    // Reads the first sheet of the workbook `bytes`. Returns why it could not
    // be read ("This file is not an Excel workbook (.xlsx).", ...), or the
    // empty text. Rows handed over before a failure stay handed over.
    virtual QString readFirstSheet(const QByteArray& bytes, const RowSink& onRow,
                                   const ProgressSink& progress = {}) const = 0;
};
