/*
 * Reads the dashboard reply into plain structs and decides the texts and tones shown for them.
 * DashboardSummary::fromJson takes the single figures through textOf and moneyOf and hands each
 * list to rowsOf, which calls the row type's own fromJson. The functions in the dashboard
 * namespace keep no changing state, so they can be called in any order.
 */
#include "core/models/dashboard_summary.h"

#include "core/models/json_fields.h"

#include <QJsonArray>

namespace {

QString textOf(const QJsonObject& o, const char* key) {
    return jsonfields::textForm(o, QLatin1String(key));
}

Money moneyOf(const QJsonObject& o, const char* key) {
    return parseMoney(jsonfields::at(o, key));
}

// The elements of a list as objects (anything else an empty row); none when
// the value is not a list.
template <typename T>
std::optional<QList<T>> rowsOf(const QJsonObject& o, const char* key) {
    // A value that is no list gives nullopt and an empty list gives an empty QList, so the caller
    // can tell them apart or merge them with value_or.
    const QJsonValue value = jsonfields::at(o, key);
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray list = value.toArray();
    QList<T> out;
    out.reserve(list.size());
    // toObject() turns a non-object into an empty object, so the result has as many rows as the
    // list, in the same order.
    for (const QJsonValue& row : list) out.append(T::fromJson(row.toObject()));
    return out;
}

}  // namespace

LowStockItem LowStockItem::fromJson(const QJsonObject& o) {
    return {textOf(o, "name"), textOf(o, "stock"), textOf(o, "unit")};
}

QString LowStockItem::levelText() const {
    return QStringLiteral("Stock: ") + stock + QLatin1Char(' ') + unit;
}

RevenuePoint RevenuePoint::fromJson(const QJsonObject& o) {
    return {textOf(o, "date"), moneyOf(o, "total")};
}

TopCustomer TopCustomer::fromJson(const QJsonObject& o) {
    return {textOf(o, "name"), moneyOf(o, "total")};
}

RecentInvoice RecentInvoice::fromJson(const QJsonObject& o) {
    RecentInvoice r;
    r.id = parseInt(jsonfields::at(o, "id"));
    r.invoiceNumber = textOf(o, "invoice_number");
    r.partyName = textOf(o, "party_name");
    r.dateText = textOf(o, "date");
    // An unreadable date leaves an invalid QDate here, while subtitle() still shows dateText as it
    // came.
    r.date = QDate::fromString(r.dateText, Qt::ISODate);
    r.total = moneyOf(o, "total");
    r.status = QStringLiteral("UNPAID");
    // The first key with a text wins: an empty payment_status with status "PAID" gives "PAID", and
    // if both are empty the "UNPAID" set above stays.
    for (const char* key : {"payment_status", "status"}) {
        const QString text = textOf(o, key);
        if (!text.isEmpty()) {
            r.status = text;
            break;
        }
    }
    return r;
}

QString RecentInvoice::partyTitle() const {
    return partyName.isEmpty() ? QStringLiteral("Customer") : partyName;
}

QString RecentInvoice::subtitle() const {
    return invoiceNumber + QStringLiteral(" • ") + dateText;
}

DashboardSummary DashboardSummary::fromJson(const QJsonObject& o) {
    DashboardSummary s;
    s.period = textOf(o, "period");
    s.dateFrom = QDate::fromString(textOf(o, "date_from"), Qt::ISODate);
    s.dateTo = QDate::fromString(textOf(o, "date_to"), Qt::ISODate);
    s.periodSales = moneyOf(o, "period_sales");
    s.periodPurchase = moneyOf(o, "period_purchase");
    s.periodExpenses = moneyOf(o, "period_expenses");
    s.periodProfit = moneyOf(o, "period_profit");
    s.cashBalance = moneyOf(o, "cash_balance");
    s.bankBalance = moneyOf(o, "bank_balance");
    s.receivable = moneyOf(o, "receivable");
    s.payable = moneyOf(o, "payable");
    s.pendingOrders = parseInt(jsonfields::at(o, "pending_orders"));
    s.lowStock = rowsOf<LowStockItem>(o, "low_stock").value_or(QList<LowStockItem>());
    // Kept optional, unlike the other lists, because a missing trend and an empty one are shown
    // differently.
    s.revenueTrend = rowsOf<RevenuePoint>(o, "revenue_trend");
    s.topCustomers = rowsOf<TopCustomer>(o, "top_customers").value_or(QList<TopCustomer>());
    s.recentInvoices = rowsOf<RecentInvoice>(o, "recent_invoices").value_or(QList<RecentInvoice>());
    return s;
}

namespace dashboard {

const QList<Period>& periods() {
    // Built once on the first call, so the returned reference stays valid for later callers.
    static const QList<Period> defs = {
        {QStringLiteral("today"), QStringLiteral("Today")},
        {QStringLiteral("week"), QStringLiteral("Week")},
        {QStringLiteral("month"), QStringLiteral("Month")},
        {QStringLiteral("year"), QStringLiteral("Year")},
    };
    return defs;
}

QString periodLabel(const QString& key) {
    for (const Period& def : periods()) {
        if (def.key == key)
            return def.label;
    }
    return key;
}

QString greetingFor(const QTime& time) {
    // The tests run in rising order, so 16:59 (hour 16) passes the first and stops at the second,
    // while 17:00 passes both. An invalid time has hour -1 and gets the morning text.
    if (time.hour() < 12)
        return QStringLiteral("Good Morning");
    if (time.hour() < 17)
        return QStringLiteral("Good Afternoon");
    return QStringLiteral("Good Evening");
}

QString periodDateText(const QString& period, const QDate& from, const QDate& to) {
    const QString first = from.toString(Qt::ISODate);
    const QString last = to.toString(Qt::ISODate);
    // Invalid dates give empty texts, which compare equal, so without dates the result is empty
    // and has no stray arrow.
    if (period != QLatin1String("today") && first != last)
        return first + QStringLiteral(" → ") + last;
    return first;
}

QString chartLabel(const QString& date) {
    // "2026-12-13" gives "13"; a short text such as "Dec" stays whole.
    return date.size() >= 8 ? date.mid(8) : date;
}

StatusTone invoiceStatusTone(const QString& status) {
    // Upper-cased for the comparison alone. An empty or unknown status falls through to Danger, so
    // it is not mistaken for a paid one.
    const QString upper = status.toUpper();
    if (upper == QLatin1String("PAID"))
        return StatusTone::Success;
    if (upper == QLatin1String("PARTIAL"))
        return StatusTone::Warning;
    return StatusTone::Danger;
}

}  // namespace dashboard
