// /dashboard.php?period=…: the figures of the home screen, computed from the
// stored documents of the caller's business.
//
// Periods end today (the server's clock, local day): "today"; "week", the
// last 7 days including today; "month", from the 1st; "year", the financial
// year from 1 April. Everything of the period is the books' (ledger::profit),
// each figure what the same word means on every screen: sales, and the
// daily sales of the trend, the profit and loss's sales line; purchases what
// was bought (the purchase account: the bills less the debit notes, not the
// cost of the goods sold, which the statements name so); expenses the profit
// and loss's expenses; the profit its net profit: the sales over the cost of
// the goods sold, less the expenses and depreciation; stock bought in the
// period and not yet sold is no loss. The balances stand
// whatever the period: cash and bank as of today (the ledger's, as the
// books show them), receivable and payable as
// what customers owe and what is owed to vendors (their balances, as the
// party lists and the outstanding report show them).
//
// Every figure reads an index or a running total (store/schema), so the
// screen costs the same with a hundred invoices or a million.

#include "base/permissions.h"
#include "base/request_values.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/date_utils.h"
#include "modules/action_context.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace srv {

namespace {

constexpr int kTrendDays = 7;
constexpr int kTopCustomers = 5;
constexpr int kRecentInvoices = 5;
constexpr int kLowStockRows = 10;

struct Period {
    QDate from;
    QDate to;
};

QDate serverToday(const ActionContext& ctx) {
    return QDateTime::fromSecsSinceEpoch(ctx.config.now()).toLocalTime().date();
}

Period periodFor(const QString& key, const QDate& today) {
    if (key.isEmpty() || key == QLatin1String("today"))
        return {today, today};
    if (key == QLatin1String("week"))
        return {today.addDays(-(kTrendDays - 1)), today};
    if (key == QLatin1String("month"))
        return {QDate(today.year(), today.month(), 1), today};
    if (key == QLatin1String("year"))
        return {QDate(fyStartYear(today), 4, 1), today};
    throw ApiError(422, QStringLiteral("Period must be today, week, month or year."));
}

// The live invoices of the period per customer: SQL giving (customer_id,
// invoices, total) and its parameters, from the running figures. A period
// from the 1st of a month reads the month totals, less the days after its end
// in its last month; any other (a week, a day) reads the day totals.
struct PeriodSales {
    QString sql;
    QVariantList params;
};

PeriodSales periodSales(qint64 business, const Period& p) {
    if (p.from.day() != 1) {
        return {QStringLiteral("SELECT customer_id, SUM(invoices) AS invoices,"
                               " SUM(total_paise) AS total FROM sales_day_customers"
                               " WHERE business_id = ? AND day BETWEEN ? AND ?"
                               " GROUP BY customer_id HAVING SUM(invoices) > 0"),
                {business, isoDate(p.from), isoDate(p.to)}};
    }
    const QString month = QStringLiteral("yyyy-MM");
    return {QStringLiteral(
                "SELECT customer_id, SUM(invoices) AS invoices, SUM(total) AS total FROM ("
                "  SELECT customer_id, invoices, total_paise AS total FROM sales_month_totals"
                "   WHERE business_id = ? AND month BETWEEN ? AND ?"
                "  UNION ALL"
                "  SELECT customer_id, -invoices, -total_paise FROM sales_day_customers"
                "   WHERE business_id = ? AND day > ? AND day <= ?"
                ") GROUP BY customer_id HAVING SUM(invoices) > 0"),
            {business, p.from.toString(month), p.to.toString(month), business, isoDate(p.to),
             p.to.toString(month) + QStringLiteral("-31")}};
}

// Products with low stock, the emptiest first.
QJsonArray lowStock(SqliteDb& db, qint64 business) {
    QJsonArray out;
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT name, unit, stock_micro FROM products"
                                " WHERE business_id = ? AND %1"
                                " ORDER BY stock_micro, name COLLATE NOCASE, id LIMIT ?")
                     .arg(Figures::lowStockSql()),
                 {business, kLowStockRows});
    for (const QVariantMap& r : rows) {
        out.append(QJsonObject{
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("stock"),
             Money::fromUnits(r.value(QStringLiteral("stock_micro")).toLongLong()).toDouble()},
            {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
        });
    }
    return out;
}

// One row per day of the last 7 days to `today`, oldest first, with the net
// sales of that day (0 for a day without any).
QJsonArray revenueTrend(SqliteDb& db, qint64 business, const QDate& today) {
    const QDate first = today.addDays(-(kTrendDays - 1));
    QHash<QString, qint64> byDay;
    for (const auto& [day, paise] :
         ledger::salesByDay(db, business, isoDate(first), isoDate(today)))
        byDay.insert(day, paise);
    QJsonArray out;
    for (int i = 0; i < kTrendDays; ++i) {
        const QString day = isoDate(first.addDays(i));
        out.append(QJsonObject{{QStringLiteral("date"), day},
                               {QStringLiteral("total"), rupees(byDay.value(day))}});
    }
    return out;
}

// The customers with the largest invoiced totals in the period, under their
// current name.
QJsonArray topCustomers(SqliteDb& db, const PeriodSales& sales) {
    const QList<QVariantMap> rows = db.query(
        QStringLiteral("SELECT COALESCE(c.name, (SELECT party_name FROM sales_invoices"
                       "   WHERE customer_id = t.customer_id ORDER BY id DESC LIMIT 1)) AS name,"
                       " t.total AS total FROM (%1) t LEFT JOIN parties c ON c.id = t.customer_id"
                       " ORDER BY total DESC, name COLLATE NOCASE LIMIT ?")
            .arg(sales.sql),
        sales.params + QVariantList{kTopCustomers});
    QJsonArray out;
    for (const QVariantMap& r : rows) {
        out.append(QJsonObject{
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("total"), rupees(r.value(QStringLiteral("total")).toLongLong())},
        });
    }
    return out;
}

QJsonArray recentInvoices(SqliteDb& db, qint64 business) {
    const QList<QVariantMap> rows = db.query(
        QStringLiteral("SELECT id, invoice_number, party_name, date, total_paise, paid_paise,"
                       " credited_paise"
                       "  FROM sales_invoices WHERE business_id = ? AND deleted_at IS NULL"
                       " ORDER BY date DESC, id DESC LIMIT ?"),
        {business, kRecentInvoices});
    QJsonArray out;
    for (const QVariantMap& r : rows) {
        const qint64 total = r.value(QStringLiteral("total_paise")).toLongLong();
        const QString status = Figures::invoiceStatus(r);
        out.append(QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("invoice_number"),
             r.value(QStringLiteral("invoice_number")).toString()},
            {QStringLiteral("party_name"), r.value(QStringLiteral("party_name")).toString()},
            {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
            {QStringLiteral("total"), rupees(total)},
            {QStringLiteral("total_amount"), rupees(total)},
            {QStringLiteral("payment_status"), status},
            {QStringLiteral("status"), status},
        });
    }
    return out;
}

Reply summary(ActionContext& ctx) {
    const QDate today = serverToday(ctx);
    const Period period = periodFor(ctx.param(QStringLiteral("period")), today);
    const QString from = isoDate(period.from);
    const QString to = isoDate(period.to);
    const qint64 business = ctx.caller.businessId;
    SqliteDb& db = ctx.db();

    const PeriodSales periodSalesQuery = periodSales(business, period);
    // The period as the profit and loss shows it: depreciation up to today,
    // goods bought and not yet sold no cost.
    const ledger::Profit profit =
        ledger::profit(db, business, from, to, std::min(to, isoDate(today)));
    const qint64 sales = profit.sales;
    const qint64 purchases = profit.bought;
    const qint64 expenses = profit.expenses;
    const qint64 receivable = PartyBalances::owed(db, business, QStringLiteral("customer"));
    const qint64 payable = PartyBalances::owed(db, business, QStringLiteral("vendor"));
    const qint64 pendingOrders =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM sales_orders WHERE business_id = ?"
                                 " AND status IN ('PENDING', 'CONFIRMED')"),
                  {business})
            .toLongLong();
    const Figures::Books books = Figures::books(db, business, isoDate(today));

    QJsonObject data{
        {QStringLiteral("period"), ctx.param(QStringLiteral("period")).isEmpty()
                                       ? QStringLiteral("today")
                                       : ctx.param(QStringLiteral("period"))},
        {QStringLiteral("date_from"), from},
        {QStringLiteral("date_to"), to},
        {QStringLiteral("period_sales"), rupees(sales)},
        {QStringLiteral("period_purchase"), rupees(purchases)},
        {QStringLiteral("period_expenses"), rupees(expenses)},
        {QStringLiteral("period_profit"), rupees(profit.net())},
        {QStringLiteral("cash_balance"), rupees(books.cash)},
        {QStringLiteral("bank_balance"), rupees(books.bank)},
        {QStringLiteral("receivable"), rupees(receivable)},
        {QStringLiteral("payable"), rupees(payable)},
        {QStringLiteral("pending_orders"), pendingOrders},
        {QStringLiteral("low_stock"), lowStock(db, business)},
        {QStringLiteral("revenue_trend"), revenueTrend(db, business, today)},
        {QStringLiteral("top_customers"), topCustomers(db, periodSalesQuery)},
        {QStringLiteral("recent_invoices"), recentInvoices(db, business)},
    };
    // Profit, cash and bank, and what parties owe are the books: a role that
    // may not read the reports (staff) gets none of them here either.
    if (!can(ctx.caller.role, Permission::viewReports))
        for (const char* key :
             {"period_profit", "cash_balance", "bank_balance", "receivable", "payable"})
            data.remove(QLatin1String(key));
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

}  // namespace

void registerDashboardModule(ActionRegistry& registry) {
    registry.add("dashboard", {{"summary", Method::Get, summary}});
    // The client sends only `period`, no `action`.
    registry.setDefaultAction(QStringLiteral("dashboard"), QStringLiteral("summary"));
}

}  // namespace srv
