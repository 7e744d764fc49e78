#pragma once

#include "core/import/spreadsheet_reader.h"

// The workbook reader behind the spreadsheet module: libzip for the package,
// QXmlStreamReader over the small parts (workbook, relations, shared strings,
// styles) and a byte scanner over the sheet's rows (SheetDataScanner). The
// sheet is decompressed and scanned in chunks as its rows are handed over, so
// memory holds one row (and the shared-string table), not the sheet. Damaged input of any kind ends
// in an error text, never a crash: parts are size-capped, column references bounded and string
// indexes checked.
QString readXlsxFirstSheet(const QByteArray& bytes, const SpreadsheetReader::RowSink& onRow,
                           const SpreadsheetReader::ProgressSink& progress = {});
