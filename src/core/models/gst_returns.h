#pragma once

// The figures of the reports hub and of the GST returns screen, and the two
// GST return files, as pure functions: the server computes every figure;
// these only read them leniently and lay them out.

#include "core/utils/money.h"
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

// The GSTR-1 figures of one month, read leniently: an amount missing or
// unreadable is 0, a count is shown as the server wrote it ("0" when missing).
struct Gstr1Figures {
    QString b2bCount = QStringLiteral("0");
    Money b2bTaxable, b2bIgst, b2bCgst, b2bSgst;
    QString b2cCount = QStringLiteral("0");
    QString b2clCount = QStringLiteral("0");
    Money b2cTaxable, b2cGst;
    Money nilRated;
    QString cdnCount = QStringLiteral("0");
    Money cdnValue;
    // Taxable sales by GST rate, one per rate of gst_returns::summaryRates(),
    // in that order.
    QList<Money> byRate;
    // The object as sent: the CSV writes each amount from it as the number
    // it reads, not cut to the paisa the screen shows.
    QJsonObject sent;

    static Gstr1Figures fromJson(const QJsonObject& o);
};

// The GSTR-3B figures of one month, read as leniently: the taxed outward
// supplies (3.1(a)) apart from the nil-rated and exempt ones (3.1(c)), and
// beside the month's ITC the credit it brought forward from the month
// before and carries to the next; apart from it, the tax that credit notes
// took back beyond their head's tax (the negative liability), brought
// forward and carried forward.
struct Gstr3bFigures {
    Money outwardTaxable, outwardIgst, outwardCgst, outwardSgst;
    Money outwardNilExempt;
    Money inwardTaxable, itcIgst, itcCgst, itcSgst;
    Money outputGst, totalItc, netTax;
    Money itcBroughtForward, itcCarriedForward;
    Money negativeBroughtForward, negativeCarriedForward;
    QJsonObject sent;  // as Gstr1Figures::sent

    static Gstr3bFigures fromJson(const QJsonObject& o);
};

// The GSTR-1 and GSTR-3B figures of one month.
struct GstReturnFigures {
    int month = 1;  // 1..12
    int year = 2000;
    Gstr1Figures gstr1;
    Gstr3bFigures gstr3b;
};

namespace gst_returns {

// "Jan" … "Dec" for 1 … 12.
QString monthAbbreviation(int month);
// A figure as a number (missing or unreadable: 0).
double amount(const QJsonObject& o, const char* key);

// The rates of the GST-wise summary, in their order, and the label of one
// (18, 0.25).
const QList<double>& summaryRates();
QString rateLabel(double rate);
struct RateRow {
    QString label;  // "18% GST Sales"
    Money amount;
};
// The rows shown: 5, 12, 18 and 28 % always; 0.25, 3 and 40 % when not 0.
QList<RateRow> rateRows(const Gstr1Figures& gstr1);

// The GST report CSV: 30 lines joined by CR LF, no final line end, after a
// UTF-8 byte-order mark. Month and year are those of the figures. Others
// read it line by line: the 3B tab's nil-rated supplies and the credit and
// negative tax brought and carried forward stay on screen, out of the file.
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
// an object or `warnings` that is not a list (null included: only a missing
// one counts as empty) raises ParseError.
Gstr1File readGstr1Reply(const QByteArray& body);
// "1 issue found", "3 issues found".
QString warningsTitle(int warnings);
// Letters, digits, "_" and "-" kept, anything else "_": a text safe in a file name.
QString fileNamePart(const QString& text);

}  // namespace gst_returns
