// /sales.php?action=overdue: the sales invoices whose due has not been paid
// by their due date (the invoice date when they have none), longest overdue
// first. Without `limit` the first page of the most rows a list carries comes
// back (the reply's `total` counts them all); the reminders screen pages
// through them and searches by customer or invoice number.

#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/sales_common.h"

#include <QDate>

namespace srv {

namespace {

Reply overdue(ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QDate todayDate = QDate::fromString(today, Qt::ISODate);
    // A proforma asks for no payment, so it is never overdue.
    QString from = QStringLiteral(
        "FROM sales_invoices WHERE business_id = ? AND deleted_at IS NULL "
        "AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0 "
        "AND COALESCE(NULLIF(due_date, ''), date) < ?");
    QVariantList params{ctx.caller.businessId, today};
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        from += QStringLiteral(
            " AND (party_name LIKE ? ESCAPE '\\' OR invoice_number LIKE ? ESCAPE '\\')");
        params << likePattern(query) << likePattern(query);
    }
    return pagedList(
        ctx,
        QStringLiteral("id, customer_id, party_name, party_phone, invoice_number, date, due_date, "
                       "total_paise, paid_paise"),
        from, params, QStringLiteral("COALESCE(NULLIF(due_date, ''), date), id"),
        [&](const QVariantMap& r) {
            const QString date = r.value(QStringLiteral("date")).toString();
            const QString dueDate = r.value(QStringLiteral("due_date")).toString();
            const QDate since = QDate::fromString(dueDate.isEmpty() ? date : dueDate, Qt::ISODate);
            const qint64 total = r.value(QStringLiteral("total_paise")).toLongLong();
            const qint64 paid = r.value(QStringLiteral("paid_paise")).toLongLong();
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
                {QStringLiteral("due_amount"), rupees(total - paid)},
                {QStringLiteral("days_overdue"),
                 since.isValid() && todayDate.isValid() ? since.daysTo(todayDate) : 0},
            };
        },
        {.reverseOrderBy = QStringLiteral("COALESCE(NULLIF(due_date, ''), date) DESC, id DESC")});
}

}  // namespace

void registerSalesOverdueActions(ActionRegistry& registry) {
    registry.add({.module = QStringLiteral("sales"),
                  .action = QStringLiteral("overdue"),
                  .method = Method::Get,
                  .handler = overdue});
}

}  // namespace srv
