#pragma once

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class TableModel;

// Importing products, customers or vendors from the first sheet of a
// workbook: the fields each record type takes, the guess of which column
// feeds which field, the rows as the server is sent them, and the template
// workbooks. No widgets: the import screen lays this out.
namespace spreadsheet_import {

enum class ImportType { Products, Customers, Vendors };

struct Field {
    QString key;    // the request key
    QString label;  // as shown and as the template's header
    bool required = false;
};

// The fields of a record type, in the order they are shown and sent.
const QList<Field>& fields(ImportType type);

// The field key a header names for that record type, or the empty text.
// The header is lower-cased and stripped of everything but a-z and 0-9, then
// the fields are tried in order; the first rule that holds wins.
QString detect(const QString& header, ImportType type);

struct Header {
    QString text;  // trimmed, never empty
    int column = 0;
};

// What a sheet holds for the import: its non-empty header cells in column
// order, and its data rows, each one text per header (the cell of that
// header's column, trimmed). Rows whose texts are all empty are left out.
// One data row of a sheet: one text per header, in header order.
struct SheetRow {
    QStringList cells;
    friend bool operator==(const SheetRow&, const SheetRow&) = default;
};

struct Sheet {
    // One import takes at most the rows the server takes at once, and the
    // kept cells at most this many characters (64 MB), whatever the file:
    // a small workbook can point every cell at one huge text.
    static constexpr qsizetype kMaxRows = 50'000;
    static constexpr qint64 kMaxChars = qint64(1) << 25;

    QList<Header> headers;
    QList<SheetRow> rows;
    bool empty = true;  // the sheet had no rows at all
    qint64 heldChars = 0;
    QString overLimit;  // why reading stopped at a limit, else empty

    // Builds the sheet row by row, as the workbook reader hands them over.
    // False once a limit is passed (overLimit says which): reading stops.
    bool addRow(const QStringList& cells);
};

// field key → header text; a field without an entry is not mapped.
using Mapping = QHash<QString, QString>;

// For each field in order, the first header (in column order) that detects
// as that field and no field before it took.
Mapping autoMapping(const Sheet& sheet, ImportType type);

// One record to import: one text per field of its type, in field order.
struct ImportRecord {
    QStringList values;
    friend bool operator==(const ImportRecord&, const ImportRecord&) = default;

    // The name comes first; a record without one is not sent.
    bool hasName() const { return !values.isEmpty() && !values.first().isEmpty(); }
    // The object sent for the record: each field's key with its text ("" for
    // a field past the values).
    QJsonObject toJson(ImportType type) const;
};

// Each data row as a record of the type: the row's text under the mapped
// header (the first header of that text), or the empty text when the field
// is not mapped or its header is gone.
QList<ImportRecord> mappedRows(const Sheet& sheet, const Mapping& mapping, ImportType type);
// The mapped records with a name: the records sent.
QList<ImportRecord> usableRows(const QList<ImportRecord>& mapped);
// The records as the preview table shows them: a column per field, titled
// with its label less the " *" of a required one.
void previewTable(TableModel& model, const QList<ImportRecord>& records, ImportType type);

// "Import 12 Rows", "1 row found in file": `n` followed by the word, an "s"
// unless n is 1.
QString countText(qsizetype n, const QString& word);

// The reply of an import. A write the client queued offline has no counts:
// `queued` says so, and the counts stay 0.
struct Result {
    int inserted = 0;
    int updated = 0;
    int skipped = 0;
    QStringList errors;
    bool queued = false;
    QString message;  // the queued reply's message
};

// The template of a record type: the header labels over one sample row, as
// a table and as a workbook, and the name it is saved under.
void templateTable(TableModel& model, ImportType type);
QByteArray templateWorkbook(ImportType type);
QString templateFileName(ImportType type);

// Reads the first sheet of the workbook `bytes` on a worker thread. Progress
// (0 to 1) is reported to `onProgress` on the thread of `context`, while
// `context` lives. Throws AppError with the reader's reason when the file is
// no workbook or is damaged.
QCoro::Task<Sheet> readSheet(QByteArray bytes, QObject* context,
                             std::function<void(double)> onProgress);

}  // namespace spreadsheet_import
