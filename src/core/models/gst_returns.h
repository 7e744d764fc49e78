#pragma once

// The figures of the reports hub and of the GST returns screen, and the two
// GST return files, as pure functions: the server computes every figure;
// these only read them leniently and lay them out.

#include "core/utils/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The overview of the reports hub: the `data` object of the summary reply.
struct ReportsOverview {
    QJsonObject figures;

    // The figure under `key` as a number: its text read as a decimal number;
    // missing or unreadable is 0.
    double figure(const char* key) const;
    double netProfit() const;     // sales − purchase − expenses
    double totalBalance() const;  // cash + bank
};

// The GSTR-1 and GSTR-3B figures of one month as the server sent them.
struct GstReturnFigures {
    int month = 1;  // 1..12
    int year = 2000;
    QJsonObject gstr1;
    QJsonObject gstr3b;
};

namespace gst_returns {

// "Jan" … "Dec" for 1 … 12.
QString monthAbbreviation(int month);
// A figure as a number (missing or unreadable: 0).
double amount(const QJsonObject& o, const char* key);
// A count as its own text ("0" when missing).
QString count(const QJsonObject& o, const char* key);

// The rates of the GST-wise summary, in their order, and the label of one
// (18, 0.25).
const QList<double>& summaryRates();
QString rateLabel(double rate);
struct RateRow {
    QString label;  // "18% GST Sales"
    double amount = 0;
};
// The rows shown: 5, 12, 18 and 28 % always; 0.25, 3 and 40 % when not 0.
QList<RateRow> rateRows(const QJsonObject& gstr1);

// The GST report CSV: 30 lines joined by CR LF, no final line end, after a
// UTF-8 byte-order mark. Month and year are those of the figures.
QByteArray reportCsv(const GstReturnFigures& figures);
QString reportCsvFileName(const GstReturnFigures& figures);  // GST_Report_Mar_2025.csv

// What the GSTR-1 request answers: the object under `json` (member order
// and numbers as sent; an empty object when missing) and the warnings.
struct Gstr1File {
    OrderedJson json = OrderedJson::object();
    QStringList warnings;

    QString fileName() const;  // GSTR1_<gstin>_<fp>.json
    QByteArray bytes() const { return json.toIndentedJson(); }
};
// Reads the reply bytes; a reply that is not an object, a `json` that is not
// an object or `warnings` that is not a list raises ParseError.
Gstr1File readGstr1Reply(const QByteArray& body);
// "1 issue found", "3 issues found".
QString warningsTitle(int warnings);
// Letters, digits, "_" and "-" kept, anything else "_": a text safe in a file name.
QString fileNamePart(const QString& text);

}  // namespace gst_returns
