// /accounting.php financial statements, all from the books of
// modules/ledger_books.h, so they agree with one another and with the chart:
// trial_balance (every account with a balance, on its side, and whether the
// sides are equal), balance_sheet (assets against liabilities and equity,
// with the profit of earlier years and of this one), cash_flow (this
// financial year's Cash and Bank money by activity) and profit_loss (income
// and expense of a period). Each reads the accounts' running totals, per day
// where a period is asked, and the fixed asset register: never the documents.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

namespace srv {

namespace {

QJsonObject row(const ledger::Account& a, qint64 debit, qint64 credit) {
    return {
        {QStringLiteral("id"), a.id},
        {QStringLiteral("name"), a.name},
        {QStringLiteral("account_code"), a.code},
        {QStringLiteral("account_type"), a.type},
        {QStringLiteral("parent_group"), a.group},
        {QStringLiteral("debit"), rupees(debit)},
        {QStringLiteral("credit"), rupees(credit)},
    };
}

// One row per account with a balance, on the side it falls: an asset in
// credit shows on the credit side.
Reply trialBalance(ActionContext& ctx) {
    QJsonArray rows;
    qint64 debits = 0, credits = 0;
    for (const ledger::Account& a :
         ledger::accounts(ctx.db(), ctx.caller.businessId, sales::today(ctx))) {
        const qint64 net = a.debit - a.credit;
        if (net == 0)
            continue;
        const qint64 debit = std::max<qint64>(net, 0);
        const qint64 credit = std::max<qint64>(-net, 0);
        debits += debit;
        credits += credit;
        rows.append(row(a, debit, credit));
    }
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("accounts"), rows},
                                            {QStringLiteral("total_debit"), rupees(debits)},
                                            {QStringLiteral("total_credit"), rupees(credits)},
                                            {QStringLiteral("balanced"), debits == credits}});
}

qint64 netOfIncome(const QList<ledger::Account>& accounts) {
    qint64 net = 0;
    for (const ledger::Account& a : accounts) {
        if (a.type == QLatin1String("INCOME"))
            net += a.credit - a.debit;
        else if (a.type == QLatin1String("EXPENSE"))
            net -= a.debit - a.credit;
    }
    return net;
}

// Assets under `debit`, liabilities and equity under `credit`, each at its
// balance on its own side (an asset that is in credit, as accumulated
// depreciation, shows below zero). Income and expense close into equity:
// what the years before this financial year earned as "Retained Earnings",
// this year's net as "Current Year Profit" (a loss below zero).
Reply balanceSheet(ActionContext& ctx) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString today = sales::today(ctx);
    const QList<ledger::Account> all = ledger::accounts(db, business, today);
    // The stock held is an asset and the opening stock brought in capital; the
    // profit counts only the goods sold as a cost (ledger::profit).
    const Figures::StockValue stock =
        Figures::stockValue(db, business, QStringLiteral("9999-12-31"));
    const qint64 everYear = netOfIncome(all) + stock.value - stock.opening;
    const qint64 thisYear =
        ledger::profit(db, business, ledger::yearStart(today), QStringLiteral("9999-12-31"), today)
            .net();

    QJsonArray assets, liabilities, equity;
    qint64 assetTotal = 0, liabilityTotal = 0, equityTotal = 0;
    for (const ledger::Account& a : all) {
        const qint64 balance = a.balance();
        if (balance == 0)
            continue;
        if (a.type == QLatin1String("ASSET")) {
            assets.append(row(a, balance, 0));
            assetTotal += balance;
        } else if (a.type == QLatin1String("LIABILITY")) {
            liabilities.append(row(a, 0, balance));
            liabilityTotal += balance;
        } else if (a.type == QLatin1String("EQUITY")) {
            equity.append(row(a, 0, balance));
            equityTotal += balance;
        }
    }
    if (stock.value != 0) {
        assets.append(
            QJsonObject{{QStringLiteral("name"), QStringLiteral("Closing Stock")},
                        {QStringLiteral("account_type"), QStringLiteral("ASSET")},
                        {QStringLiteral("parent_group"), QStringLiteral("Current Assets")},
                        {QStringLiteral("debit"), rupees(stock.value)},
                        {QStringLiteral("credit"), 0}});
        assetTotal += stock.value;
    }
    const auto result = [&](const QString& name, qint64 paise,
                            const QString& group = QStringLiteral("Reserves")) {
        if (paise == 0)
            return;
        equity.append(QJsonObject{{QStringLiteral("name"), name},
                                  {QStringLiteral("account_type"), QStringLiteral("EQUITY")},
                                  {QStringLiteral("parent_group"), group},
                                  {QStringLiteral("debit"), 0},
                                  {QStringLiteral("credit"), rupees(paise)}});
        equityTotal += paise;
    };
    result(QStringLiteral("Opening Stock"), stock.opening, QStringLiteral("Capital"));
    result(QStringLiteral("Retained Earnings"), everYear - thisYear);
    result(QStringLiteral("Current Year Profit"), thisYear);
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("assets"), assets},
                      {QStringLiteral("liabilities"), liabilities},
                      {QStringLiteral("equity"), equity},
                      {QStringLiteral("asset_total"), rupees(assetTotal)},
                      {QStringLiteral("liability_total"), rupees(liabilityTotal)},
                      {QStringLiteral("equity_total"), rupees(equityTotal)},
                      {QStringLiteral("as_of"), today}});
}

// This financial year's Cash and Bank money by what it moved against:
// investing (fixed assets), financing (equity and loans), operating (the
// rest). Money between Cash and Bank, and opening balances, are no flow.
Reply cashFlow(ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QString from = ledger::yearStart(today);
    const QString to =
        QDate::fromString(from, Qt::ISODate).addYears(1).addDays(-1).toString(Qt::ISODate);
    const ledger::CashFlow f = ledger::cashFlow(ctx.db(), ctx.caller.businessId, from, to);
    const auto activity = [&](int i) {
        return QJsonObject{{QStringLiteral("cash_in"), rupees(f.in[i])},
                           {QStringLiteral("cash_out"), rupees(f.out[i])},
                           {QStringLiteral("net"), rupees(f.in[i] - f.out[i])}};
    };
    qint64 change = 0;
    for (int i = 0; i < 3; ++i) change += f.in[i] - f.out[i];
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("operating"), activity(0)},
                                            {QStringLiteral("investing"), activity(1)},
                                            {QStringLiteral("financing"), activity(2)},
                                            {QStringLiteral("net_change"), rupees(change)},
                                            {QStringLiteral("from"), from},
                                            {QStringLiteral("to"), to}});
}

}  // namespace

// The profit and loss of a period (ledger::profit): sales are the income
// accounts, purchase the cost of the goods sold, depreciation the register's
// charge for the period, and the other expense accounts the operating
// expenses, one category each, largest first. gross = sales − purchase;
// net = gross − expenses − depreciation. Without a period: this financial
// year up to today.
Reply profitLossStatement(ActionContext& ctx) {
    const QString invalid = QStringLiteral("Dates must be YYYY-MM-DD");
    const QString today = sales::today(ctx);
    const QString to = sales::isoDate(ctx.param(QStringLiteral("to")), today, invalid);
    const QString from =
        sales::isoDate(ctx.param(QStringLiteral("from")), ledger::yearStart(to), invalid);
    if (from > to)
        throw ApiError(422, QStringLiteral("The period ends before it starts"));
    // Depreciation is charged up to today at most: a period running into
    // the future carries none of the days still to come.
    const ledger::Profit p =
        ledger::profit(ctx.db(), ctx.caller.businessId, from, to, std::min(to, today));
    QJsonArray list;
    for (const auto& [name, total] : p.categories)
        list.append(QJsonObject{{QStringLiteral("category"), name},
                                {QStringLiteral("total"), rupees(total)}});
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"),
                       QJsonObject{{QStringLiteral("from"), from},
                                   {QStringLiteral("to"), to},
                                   {QStringLiteral("sales"), rupees(p.sales)},
                                   {QStringLiteral("purchase"), rupees(p.purchase)},
                                   {QStringLiteral("gross_profit"), rupees(p.gross())},
                                   {QStringLiteral("expenses"), rupees(p.chargedAfterGross())},
                                   {QStringLiteral("expense_categories"), list},
                                   {QStringLiteral("depreciation"), rupees(p.depreciation)},
                                   {QStringLiteral("net_profit"), rupees(p.net())}}}});
}

void registerStatementActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"trial_balance", Method::Get, trialBalance},
                                   {"balance_sheet", Method::Get, balanceSheet},
                                   {"cash_flow", Method::Get, cashFlow},
                               });
}

}  // namespace srv
