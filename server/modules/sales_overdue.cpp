// /sales.php?action=overdue: the sales invoices whose due has not been paid
// by their due date (the invoice date when they have none), longest overdue
// first. Without `limit` the first page of the most rows a list carries comes
// back (the reply's `total` counts them all); the reminders screen pages
// through them and searches by customer or invoice number.
//
// Nothing here reads every overdue invoice: the count comes from the running
// count per due day (store/figures.h), and a search finds its invoices
// through indexes on the unpaid ones: those of the customers whose name holds
// the query, those whose number starts with it and, for a query of digits,
// the one numbered so ("42" finds INV-0042).

#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QDate>

namespace srv {

namespace {

// The number at the end of an invoice number, in SQL: the expression of the
// index sales_invoices_unpaid_counter, word for word.
const QString kCounterSql = QStringLiteral(
    "CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER)");

// The unpaid invoices of the business a search matches, as a subquery of ids,
// with its parameters.
QPair<QString, QVariantList> searchMatches(qint64 business, const QString& query) {
    const QString unpaid = Figures::unpaidSql();
    QString sql = QStringLiteral(
                      "SELECT id FROM sales_invoices INDEXED BY sales_invoices_unpaid_customer "
                      "WHERE customer_id IN (SELECT id FROM parties WHERE business_id = ? "
                      "AND type = 'customer' AND name LIKE ? ESCAPE '\\') AND %1 "
                      "UNION ALL "
                      "SELECT id FROM sales_invoices INDEXED BY sales_invoices_unpaid_number "
                      "WHERE business_id = ? AND invoice_number >= ? COLLATE NOCASE "
                      "AND invoice_number < ? COLLATE NOCASE AND %1")
                      .arg(unpaid);
    static const char32_t kLast = 0x10FFFF;  // after every character a number may go on with
    QVariantList params{business, likePattern(query), business, query,
                        query + QString::fromUcs4(&kLast, 1)};
    bool digits = false;
    const qint64 counter = query.size() <= 18 ? query.toLongLong(&digits) : 0;
    if (digits && counter > 0 && !query.startsWith(QLatin1Char('+')) &&
        !query.startsWith(QLatin1Char('-'))) {
        sql += QStringLiteral(
                   " UNION ALL "
                   "SELECT id FROM sales_invoices INDEXED BY sales_invoices_unpaid_counter "
                   "WHERE business_id = ? AND %1 = ? AND %2")
                   .arg(kCounterSql, unpaid);
        params << business << counter;
    }
    return {sql, params};
}

Reply overdue(ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QDate todayDate = QDate::fromString(today, Qt::ISODate);
    const qint64 business = ctx.caller.businessId;
    const QString query = ctx.param(QStringLiteral("query"));
    PageShortcuts shortcuts{
        .reverseOrderBy = QStringLiteral("COALESCE(NULLIF(due_date, ''), date) DESC, id DESC")};
    QString from;
    QVariantList params;
    if (query.isEmpty()) {
        from = QStringLiteral("FROM sales_invoices WHERE business_id = ? AND %1")
                   .arg(Figures::overdueSql());
        params = {business, today};
        shortcuts.total = Figures::overdueCount(ctx.db(), business, today);
    } else {
        // The matches are read by id (NOT INDEXED keeps SQLite from walking
        // every overdue invoice in due order instead) and then sorted.
        const auto [matches, matchParams] = searchMatches(business, query);
        from = QStringLiteral(
                   "FROM sales_invoices NOT INDEXED WHERE id IN (%1) "
                   "AND business_id = ? AND %2")
                   .arg(matches, Figures::overdueSql());
        params = matchParams;
        params << business << today;
    }
    return pagedList(
        ctx,
        QStringLiteral("id, customer_id, party_name, party_phone, invoice_number, date, due_date, "
                       "total_paise, paid_paise, credited_paise"),
        from, params, QStringLiteral("COALESCE(NULLIF(due_date, ''), date), id"),
        [todayDate](const QVariantMap& r) {
            const QString date = r.value(QStringLiteral("date")).toString();
            const QString dueDate = r.value(QStringLiteral("due_date")).toString();
            const QDate since = QDate::fromString(dueDate.isEmpty() ? date : dueDate, Qt::ISODate);
            const qint64 total = r.value(QStringLiteral("total_paise")).toLongLong();
            return QJsonObject{
                {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
                {QStringLiteral("customer_id"),
                 r.value(QStringLiteral("customer_id")).toLongLong()},
                {QStringLiteral("party_name"), r.value(QStringLiteral("party_name")).toString()},
                {QStringLiteral("party_phone"), r.value(QStringLiteral("party_phone")).toString()},
                {QStringLiteral("invoice_number"),
                 r.value(QStringLiteral("invoice_number")).toString()},
                {QStringLiteral("date"), date},
                {QStringLiteral("due_date"), dueDate},
                {QStringLiteral("total"), rupees(total)},
                {QStringLiteral("due_amount"), rupees(Figures::invoiceDue(r))},
                {QStringLiteral("days_overdue"),
                 since.isValid() && todayDate.isValid() ? since.daysTo(todayDate) : 0},
            };
        },
        shortcuts);
}

}  // namespace

void registerSalesOverdueActions(ActionRegistry& registry) {
    registry.add("sales", {{"overdue", Method::Get, overdue}});
}

}  // namespace srv
