#pragma once

#include "core/export/export_format.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class TableModel;

// The fixed layouts of the whole-business report files: which reply key goes
// under which header, and the one table each report's CSV and workbook read.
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

// The table of a whole-business report: one row per reply row. A text
// column holds the value's text form ("" when missing), so codes and phone
// numbers keep their leading zeros in a workbook; an amount column holds the
// value as received (a number, or the text of one, which a workbook writes as
// a number) and 0 when missing. Its CSV and its workbook read this table.
void fill(TableModel& model, const QList<Column>& columns, const QList<QJsonObject>& rows);
// The day book: "Debit (Dr)" holds `amount` when `type` is "debit", else 0;
// "Credit (Cr)" the same for "credit".
void fillDayBook(TableModel& model, const QList<QJsonObject>& rows);

// The figures of a profit and loss reply's `data`.
struct ProfitLoss {
    struct Category {
        QString name;  // "Other" when absent
        double total = 0;
    };
    double sales = 0, purchase = 0, grossProfit = 0, expenses = 0, netProfit = 0;
    double depreciation = 0;
    QList<Category> categories;

    // Figures that are absent or not numbers count as 0; a category entry
    // that is not an object is a ParseError.
    static ProfitLoss fromJson(const QJsonObject& data);
};

// The statement's table under "Section", "Amount (₹)": the sections, the
// expense categories and the net figure, amounts as two-decimal texts.
void fillProfitLoss(TableModel& model, const ProfitLoss& figures);
// The statement as CSV records: title, period, the statement's table, margin.
QList<ExportRow> profitLossCsv(const TableModel& statement, const ProfitLoss& figures,
                               const QString& from, const QString& to);

// The Tally "Import Data" file of the given sales and purchase invoices.
// Every voucher balances: each tax on its own amount, TCS and any remaining
// difference to the total (round-off) on ledgers of their own.
QString tallyXml(const QList<QJsonObject>& sales, const QList<QJsonObject>& purchases);
// `text` with &, <, >, " and ' as entities and the characters XML does not
// allow dropped.
QString xmlEscape(const QString& text);

}  // namespace ReportTables
