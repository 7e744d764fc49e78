#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

// One cell of an exported table: nothing, a text, an integer or a
// floating-point number.
using ExportCell = std::variant<std::monostate, QString, qint64, double>;
using ExportRow = QList<ExportCell>;

class TableModel;

// A TableModel as the files see it, taken on the UI thread before a file is
// encoded elsewhere: the exported columns' titles, each row's export values
// and which columns write numeric text as numbers. Rows are written as they
// are: a row may hold fewer cells than there are headers.
struct ExportSheet {
    QStringList headers;
    QList<ExportRow> rows;
    QList<bool> numericText;

    static ExportSheet of(const TableModel& model);
    // The header record, then the rows: what a CSV file holds.
    QList<ExportRow> records() const;
};

// The text rules every export shares: cell texts, CSV records, file names and
// sheet names. Pure functions, no I/O.
namespace ExportFormat {

// The shortest decimal text that reads back to `value` (exponent form from
// 1e21 upwards and below 1e-6), a whole value with ".0"; NaN, Infinity and
// -Infinity by name.
QString numberText(double value);

// A cell's text form: a text as it is, an integer in digits, a floating-point
// number by numberText, nothing as the empty text.
QString cellText(const ExportCell& cell);

// A table cell's export value (TableModel::ExportRole) as a file cell: an
// amount as a number, a date as year-month-day text, anything else as it is.
ExportCell cellFromExport(const QVariant& value);

// A JSON value as the cell it carries: a string as text, a number as an
// integer when it has no fraction (JSON cannot tell 1500 from 1500.0 once
// read), else floating point, null or missing as nothing, anything else as
// its compact JSON text.
ExportCell cellFromJson(const QJsonValue& value);

// Whether `text`, less surrounding white space, is a decimal number (optional
// sign, digits with an optional point, optional exponent) or a signed NaN or
// Infinity; its value in *value when given.
bool isNumericText(const QString& text, double* value = nullptr);

// One CSV field: quoted when it holds a comma, a double quote or a line
// feed, inner quotes doubled. A text cell that a spreadsheet would run as a
// formula (starting with =, +, - or @, and not a plain number or percentage) is written
// with a leading apostrophe.
QString csvField(const ExportCell& cell);

// Records joined by CR LF (none after the last), fields by ",".
QString buildCsv(const QList<ExportRow>& rows);

// The bytes of a CSV file: the byte-order mark, then the text in UTF-8.
QByteArray csvBytes(const QString& csv);

// Runs of characters outside A-Z, a-z, 0-9 become one "_"; one "_" at each
// end is dropped.
QString fileStem(const QString& title);

// The title with []*?/\: each turned into a blank, at most 31 characters.
QString sheetName(const QString& title);

// year-month-day, as in 2025-04-01.
QString dateStamp(const QDate& date);

// A figure with exactly two decimals, "-" when negative, no grouping; a
// value that rounds to zero is "0.00".
QString amountText(double value);

// A JSON value read as a number: a number, or a text that reads as one;
// anything else, and NaN or infinity, is 0.
double amountOf(const QJsonValue& value);

}  // namespace ExportFormat
