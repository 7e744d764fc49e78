#pragma once

// The GST tools page's figures and display rules: the GSTR-2B match, the
// GSTR-9 annual summary and the two TDS registers, read from the replies of
// /business_tools.php and turned into the TableModels the page shows and
// exports.

#include "core/models/status_tone.h"
#include "core/models/table_model.h"
#include "core/utils/money.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

namespace gst_tools {

// --- GSTR-2B matching ----------------------------------------------------------

// The match statuses in the order of their tiles: matched, mismatch,
// tax_head_differs (the same tax under other heads: the credit belongs under
// the supplier's), missing_in_books, missing_in_2b.
extern const QStringList kMatchStatuses;
inline const QString kAllRows = QStringLiteral("all");

// "Matched", "Amount differs", "Tax head differs", "Not in your books",
// "Not in 2B (ITC at risk)"; any other status as it is.
QString statusLabel(const QString& status);
// Green, amber, amber, blue, red; none for a status outside these.
std::optional<StatusTone> statusTone(const QString& status);

// The picked file's bytes as the JSON value to send: strict UTF-8, then
// JSON (any value). Raises AppError "That file is not valid JSON." otherwise.
QJsonValue readPortalFile(const QByteArray& bytes);
extern const QString kNotJson;

struct MatchRow {
    QString status;
    QString supplier;
    QString gstin;
    QString invoiceNo;
    std::optional<QString> billNo;
    QString date;
    std::optional<Money> tax;  // none: the reply had none
    std::optional<Money> bookTax;
    Money difference;
    // The reply's values for the file, as it gave them.
    TableCell sentTaxable, sentTax, sentBookTaxable, sentBookTax, sentDifference;
    QString note;
};

struct MatchResult {
    QString period;
    QStringList counts;  // one text per status of kMatchStatuses; "0" when missing
    Money itcAtRisk;
    QList<MatchRow> rows;

    static MatchResult fromReply(const QJsonObject& reply);
    bool passes(const MatchRow& row, const QString& filter) const {
        return filter == kAllRows || row.status == filter;
    }
};

// The rows that pass `filter` ("all" or a status), in the reply's order: six
// columns on screen (Status, Supplier, Invoice, Portal tax, Books tax, Diff),
// eleven in files.
void matchTable(TableModel& model, const MatchResult& result, const QString& filter);
QString matchExportTitle(const QString& period);

// --- GSTR-9 ---------------------------------------------------------------------

// The year the annual return opens on: the financial year under way, less one
// more from January to June (the last year that has ended).
int defaultGstr9Year(const QDate& today);
// This financial year's start and the four before it, newest first.
QList<int> gstr9Years(const QDate& today);
// "FY 2025-26"; FY 2108-9 (the next year modulo 100, no leading zero).
QString fyLabel(int startYear);
// A figure of a summary card: text as the server sent it, anything else as
// money (missing or unreadable: 0).
QString figureText(const QJsonValue& value);
// A number in its shortest decimal form, whole numbers with ".0" (12.0, 2.5).
QString decimalText(double value);

struct HsnRow {
    QString hsn;
    QString uqc;
    double qty = 0;
    double rate = 0;
    Money taxable;
    Money tax;  // IGST + CGST + SGST
};

// The texts of the annual summary's cards and its two HSN tables.
struct AnnualSummary {
    QString b2bTaxable, b2bTax, b2cTaxable, b2cTax, totalTaxable;
    QString nilRated;
    QString creditCount, creditAmount, debitCount, debitAmount;
    QString inwardTaxable, inwardIgst, inwardCgst, inwardSgst;
    QString payableIgst, payableCgst, payableSgst, netIgst, netCgst, netSgst;
    QList<HsnRow> outwardHsn;  // table 17
    QList<HsnRow> inwardHsn;   // table 18

    // `data` of the reply; a missing object or key counts as empty.
    static AnnualSummary fromData(const QJsonObject& data);
};

// HSN, UQC, Qty, Rate, Taxable, Tax: the texts the table shows, written as
// they are to files too.
void hsnTable(TableModel& model, const QList<HsnRow>& rows);

// --- TDS --------------------------------------------------------------------------

// 1 April of the financial year under way to today.
QPair<QDate, QDate> defaultTdsPeriod(const QDate& today);

struct TdsRow {
    QString date;
    QString invoiceNumber;  // register
    QString vendorInvoice;  // register
    QString party;          // the vendor or the customer
    QString pan;
    QString reference;  // receivable
    QString section;
    double rate = 0;
    double base = 0;  // subtotal (register) or amount received (receivable)
    double tds = 0;
    double gross = 0;  // receivable
};

struct TdsReport {
    QList<TdsRow> rows;
    QList<QPair<QString, double>> bySection;  // in the reply's order
    double total = 0;

    // The reply's bytes, so `by_section` keeps the order it was sent in.
    // Raises ParseError for a body that is not a JSON object.
    static TdsReport fromReply(const QByteArray& body);
};

void tdsRegisterTable(TableModel& model, const TdsReport& report);
void tdsReceivableTable(TableModel& model, const TdsReport& report);
// "194C @ 1.0%".
QString sectionAtRate(const QString& section, double rate);

}  // namespace gst_tools
