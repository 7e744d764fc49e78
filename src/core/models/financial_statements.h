#pragma once

// The financial statements as the server sends them: the trial balance, the
// balance sheet and the cash flow (keys at the top level of the reply), read
// leniently (figures through numOf: missing or unreadable gives 0; texts by
// their text form, missing gives ""), and the tables their screens show and
// export. The profit and loss figures are ReportTables::ProfitLoss.

#include "core/export/report_tables.h"
#include "core/models/status_tone.h"
#include "core/models/table_model.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One account line of a statement.
struct StatementAccount {
    QString name;
    QString code;
    QString type;
    QString group;
    double debit = 0;
    double credit = 0;
    static StatementAccount fromJson(const QJsonObject& o);
};

struct TrialBalance {
    QList<StatementAccount> accounts;
    double totalDebit = 0;
    double totalCredit = 0;
    // Only the boolean true: 1, "true" or a missing key is not matched.
    bool balanced = false;
    // `accounts` present but not a list of objects is a ParseError.
    static TrialBalance fromJson(const QJsonObject& reply);
};

struct BalanceSheet {
    QList<StatementAccount> assets, liabilities, equity;
    double assetTotal = 0, liabilityTotal = 0, equityTotal = 0;
    // A list present but not a list of objects is a ParseError.
    static BalanceSheet fromJson(const QJsonObject& reply);
};

struct CashActivity {
    double cashIn = 0, cashOut = 0, net = 0;  // as sent: the net is never worked out here
};

struct CashFlowStatement {
    CashActivity operating, investing, financing;
    double netChange = 0;
    // An activity present but not an object is a ParseError.
    static CashFlowStatement fromJson(const QJsonObject& reply);
};

namespace StatementDisplay {

// An amount, or "–" when it is 0 or below (a trial balance column).
QString sideAmount(double amount);
// "<code> • <type>", each part empty when missing.
QString codeAndType(const StatementAccount& a);

// The trial balance: "Account", "Code", "Type", "Debit", "Credit", one row
// per account and a last "Total" row; amounts are numbers (exported as they
// are), shown as sideAmount. On screen the code and type read as one
// "Code • Type" column.
void trialBalanceTable(TableModel& model, const TrialBalance& tb);

// One section of the balance sheet on screen: "Account", "Group", "Amount"
// (the row's debit for assets, its credit for the others).
void balanceSectionTable(TableModel& model, const QList<StatementAccount>& rows, bool debits);
// The balance sheet's file: "Section", "Account", "Group", "Amount", each
// section's rows then its total row.
void balanceSheetExport(TableModel& model, const BalanceSheet& bs);

// The cash flow: "Activity", "Cash In", "Cash Out", "Net", the three
// activities and "Net Change in Cash" (its amount under "Net").
void cashFlowTable(TableModel& model, const CashFlowStatement& cf);

// One line of the profit and loss statement as the screen lays it out: a
// section heading (its bar in `tone`), a row (label at the left, amount at
// the right in `tone`, both bold and larger when `bold`) or a divider.
struct StatementLine {
    enum Kind { Heading, Row, Divider };
    Kind kind = Row;
    QString label;
    double amount = 0;
    StatusTone tone = StatusTone::Muted;
    bool bold = false;
};
// "Income" (green): "Sales Revenue"; "Cost of Goods" (red): "Cost of Goods
// Sold" (what the goods sold cost, not the bills: "Purchases" elsewhere);
// "Gross Profit" alone, bold, by its sign; "Operating Expenses" (amber): the
// categories in the order received, a divider and a bold "Total Expenses",
// or only a plain "Total Expenses" when there are none; then, when above 0,
// a divider and "Depreciation on fixed assets". The net figure is the
// screen's result card and last row (resultTone, resultWord).
QList<StatementLine> profitLossLines(const ReportTables::ProfitLoss& pl);

// The profit and loss colours: a figure of 0 or more is a profit (green),
// below 0 a loss (red).
StatusTone resultTone(double amount);
QString resultWord(double netProfit);  // "Net Profit" or "Net Loss"
// "1/1/2026  –  15/3/2026".
QString periodText(const QDate& from, const QDate& to);

}  // namespace StatementDisplay
