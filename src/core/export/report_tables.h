#pragma once

#include "core/export/export_format.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The fixed layouts of the whole-business report files: which reply key goes
// under which header, and how rows become CSV records or workbook rows.
namespace ReportTables {

struct Column {
    QString header;
    QString key;
    // Amounts and quantities: "0" in the CSV when missing, a number in the
    // workbook. Every other column (numbers of documents, phones, GSTINs,
    // codes) stays text in the workbook, so leading zeros survive.
    bool amount = false;
};

const QList<Column>& salesInvoices();
const QList<Column>& purchaseInvoices();
const QList<Column>& outstanding();
const QList<Column>& stockSummary();
// Debit and credit are derived from `type` and `amount` (dayBookCsv).
const QList<Column>& dayBook();

QStringList headers(const QList<Column>& columns);

// The header record, then one record per row: each value as received, the
// column's default ("" or "0") when missing or null.
QList<ExportRow> csvTable(const QList<Column>& columns, const QList<QJsonObject>& rows);
// The day book: "Debit (Dr)" holds `amount` when `type` is "debit", else
// "0"; "Credit (Cr)" the same for "credit".
QList<ExportRow> dayBookCsv(const QList<QJsonObject>& rows);

// Rows of texts for the workbook: every value's text form, "" when missing.
QList<QStringList> workbookRows(const QList<Column>& columns, const QList<QJsonObject>& rows);

// The figures of a profit and loss reply's `data`.
struct ProfitLoss {
    struct Category {
        QString name;  // "Other" when absent
        double total = 0;
    };
    double sales = 0, purchase = 0, grossProfit = 0, expenses = 0, netProfit = 0;
    QList<Category> categories;

    // Figures that are absent or not numbers count as 0; a category entry
    // that is not an object is a ParseError.
    static ProfitLoss fromJson(const QJsonObject& data);
};

// The statement as CSV records: title, period, sections, margin.
QList<ExportRow> profitLossCsv(const ProfitLoss& figures, const QString& from, const QString& to);
// The workbook rows under "Section", "Amount (₹)": no title, period or margin.
QList<QStringList> profitLossWorkbookRows(const ProfitLoss& figures);
QStringList profitLossHeaders();

// The Tally "Import Data" file of the given sales and purchase invoices.
// Every voucher balances: each tax on its own amount, TCS and any remaining
// difference to the total (round-off) on ledgers of their own.
QString tallyXml(const QList<QJsonObject>& sales, const QList<QJsonObject>& purchases);
// `text` with &, <, >, " and ' as entities and the characters XML does not
// allow dropped.
QString xmlEscape(const QString& text);

}  // namespace ReportTables
