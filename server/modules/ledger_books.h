#pragma once

// The books every statement reads: the chart's accounts with what has been
// posted to them. Documents and journal vouchers post to the chart as journal
// entries written in the writing transaction (store/running,
// ledger_postings.cpp), so each account's totals run with its lines and
// per day; the fixed asset register's postings (the purchase, the depreciation
// that grows with every day, a sale) are worked out from the register when
// read, as they depend on the day asked. The chart, the trial balance, the
// balance sheet, the profit and loss and the cash flow all come from here.

#include <QList>
#include <QPair>
#include <QString>

class SqliteDb;

namespace srv {
class ActionContext;
struct Reply;
// /accounting.php profit_loss (modules/statements.cpp).
Reply profitLossStatement(ActionContext& ctx);
}  // namespace srv

namespace srv::ledger {

struct Account {
    qint64 id = 0;
    QString name;
    QString type;  // ASSET, LIABILITY, EQUITY, INCOME, EXPENSE
    QString code;
    QString group;
    QString key;  // the system head it is ('' for the owner's own accounts)
    qint64 debit = 0;
    qint64 credit = 0;
    // On the account's own side: debit − credit for assets and expenses,
    // credit − debit for the others.
    qint64 balance() const;
};

bool debitSide(const QString& type);

// Every account of the business, in chart order, with everything posted to
// it: documents and vouchers of any date, the fixed assets bought or sold,
// and their depreciation up to `today` (ISO date).
QList<Account> accounts(SqliteDb& db, qint64 businessId, const QString& today);

// The income and expense accounts with what was posted to them from `from`
// to `to` (ISO dates, both included; "" leaves the start open), with the
// depreciation of the fixed assets in that time (charged up to
// `depreciationTo` when given, a day that has come, else up to `to`) and the
// result of the assets sold in it.
QList<Account> profitAndLoss(SqliteDb& db, qint64 businessId, const QString& from,
                             const QString& to, const QString& depreciationTo = {});

// What a period earned, by the one rule the profit and loss, the balance
// sheet, the dashboard and the reports hub all show:
// - sales: the income accounts of sales (the Sales Account and any other
//   the owner keeps under Revenue), never round-off or other indirect
//   income;
// - purchase: the cost of the goods sold, the stock at the period's start
//   + what was bought (the purchase account and the direct expenses) + the
//   opening stock brought in during it − the stock at its end, stock valued
//   at its moving average cost as the stock summary values it
//   (Figures::stockValue);
// - bought: what the purchase account moved by, the bills less the debit
//   notes ("Purchases" wherever it shows, not the cost of goods sold);
// - expenses: the other expense accounts, and those alone (the dashboard's
//   Expenses: an invoice's round-off is no expense);
// - otherIncome: the indirect income accounts (round-off, profit on assets
//   sold), which the profit and loss sets against the expenses;
// - categories: the expense accounts, one each, and the indirect income
//   accounts among them below zero, largest first; they add up to
//   expenses − otherIncome (chargedAfterGross);
// - depreciation: the fixed assets' charge for the period (up to
//   `depreciationTo` when given, a day that has come).
// `from` "" leaves the start open (no stock before it).
struct Profit {
    qint64 sales = 0;
    qint64 purchase = 0;
    qint64 bought = 0;
    qint64 expenses = 0;
    qint64 otherIncome = 0;
    QList<QPair<QString, qint64>> categories;
    qint64 depreciation = 0;
    qint64 gross() const { return sales - purchase; }
    qint64 chargedAfterGross() const { return expenses - otherIncome; }
    qint64 net() const { return gross() - chargedAfterGross() - depreciation; }
};
Profit profit(SqliteDb& db, qint64 businessId, const QString& from, const QString& to,
              const QString& depreciationTo = {});

// The sales line of each day from `from` to `to` (ISO, both in), as
// Profit::sales counts it, in date order; days without any are missing.
QList<QPair<QString, qint64>> salesByDay(SqliteDb& db, qint64 businessId, const QString& from,
                                         const QString& to);

// Cash and Bank money of the period by the kind of account it moved against.
struct CashFlow {
    qint64 in[3] = {0, 0, 0};  // operating, investing, financing
    qint64 out[3] = {0, 0, 0};
};
CashFlow cashFlow(SqliteDb& db, qint64 businessId, const QString& from, const QString& to);

// Sets a voucher's cash activity from its lines (after they are written):
// none when it moves no Cash or Bank or only between them; investing against
// a fixed asset; financing against equity or a loan; operating otherwise.
void classifyCash(SqliteDb& db, qint64 entryId);

// The financial year (April to March) that `day` (ISO) falls in: its first day.
QString yearStart(const QString& day);

}  // namespace srv::ledger
