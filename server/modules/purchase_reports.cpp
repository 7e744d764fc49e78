// /purchase.php reports: bills of a period by vendor and by product.

#include "core/database/sqlite_db.h"
#include "modules/purchase_common.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QJsonArray>

namespace srv::purchase {

namespace {

// The period asked: `from` and `to` as ISO dates, both required.
QPair<QString, QString> period(const ActionContext& ctx) {
    const QString invalid = QStringLiteral("Choose a period (from and to dates, YYYY-MM-DD)");
    // The empty second argument is what an absent date comes back as, so the test below can refuse
    // it; text that is no date is refused with the same message.
    const QString from = sales::isoDate(ctx.param(QStringLiteral("from")), QString(), invalid);
    const QString to = sales::isoDate(ctx.param(QStringLiteral("to")), QString(), invalid);
    // Must come before the order check: an empty `from` sorts ahead of every date and would pass
    // it, opening the period to the earliest day on record, while an empty `to` would be reported
    // as a period that ends too early.
    if (from.isEmpty() || to.isEmpty())
        throw ApiError(422, invalid);
    // Plain text comparison works because ISO dates sort in calendar order: "2024-09-30" is less
    // than "2024-10-01". Equal dates pass and give a period of one day, as the queries include
    // both ends.
    if (from > to)
        throw ApiError(422, QStringLiteral("The period ends before it starts"));
    return {from, to};
}

// Grouping is by vendor id, so two vendors sharing a name keep separate rows. HAVING drops a
// vendor whose bill counts add up to zero over the period.
Reply byVendor(ActionContext& ctx) {
    const auto [from, to] = period(ctx);
    // The running figures per day and vendor (store/README.md). A vendor
    // with bills cannot be deleted; should one be missing, the name the
    // vendor's last bill carries stands in.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT COALESCE(p.name, (SELECT party_name FROM purchase_bills "
                       "WHERE vendor_id = f.vendor_id ORDER BY id DESC LIMIT 1), '') "
                       "AS vendor_name, SUM(f.bills) AS bills, SUM(f.total_paise) AS total, "
                       "SUM(f.paid_paise) AS paid, SUM(f.due_paise) AS due "
                       "FROM purchase_vendor_days f LEFT JOIN parties p ON p.id = f.vendor_id "
                       "WHERE f.business_id = ? AND f.day >= ? AND f.day <= ? "
                       "GROUP BY f.vendor_id HAVING SUM(f.bills) > 0 "
                       "ORDER BY total DESC, vendor_name COLLATE NOCASE"),
        {ctx.caller.businessId, from, to});
    QJsonArray data;
    // Rows keep the query's order, largest total first. Sums stay in whole paise until this step,
    // so adding up days brings in no rounding.
    for (const QVariantMap& r : rows)
        data.append(QJsonObject{
            {QStringLiteral("vendor_name"), r.value(QStringLiteral("vendor_name")).toString()},
            {QStringLiteral("bill_count"), r.value(QStringLiteral("bills")).toLongLong()},
            {QStringLiteral("total_amount"), rupees(r.value(QStringLiteral("total")).toLongLong())},
            {QStringLiteral("paid_amount"), rupees(r.value(QStringLiteral("paid")).toLongLong())},
            {QStringLiteral("due_amount"), rupees(r.value(QStringLiteral("due")).toLongLong())},
        });
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

// Name and unit are part of the grouping key, so a product billed as 5 kg and 3 box gives two
// rows, and quantities in different units are never added together. A product billed under two
// names is likewise listed twice.
Reply byProduct(ActionContext& ctx) {
    const auto [from, to] = period(ctx);
    // The running figures per day and item as billed (store/README.md).
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT product_name, unit, SUM(quantity_micro) AS quantity, "
                       "SUM(gst_paise) AS gst, SUM(total_paise) AS total "
                       "FROM purchase_product_days "
                       "WHERE business_id = ? AND day >= ? AND day <= ? "
                       "GROUP BY product_id, product_name, unit HAVING SUM(lines) > 0 "
                       "ORDER BY total DESC, product_name COLLATE NOCASE"),
        {ctx.caller.businessId, from, to});
    QJsonArray data;
    for (const QVariantMap& r : rows)
        data.append(QJsonObject{
            {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
            {QStringLiteral("quantity"),
             sales::microNumber(r.value(QStringLiteral("quantity")).toLongLong())},
            {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
            {QStringLiteral("gst_amount"), rupees(r.value(QStringLiteral("gst")).toLongLong())},
            {QStringLiteral("total_amount"), rupees(r.value(QStringLiteral("total")).toLongLong())},
        });
    // A period without bills still answers OK, with an empty list.
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

}  // namespace

// The handlers are local to this file, so they can be reached only through the names registered
// here.
void registerReportActions(ActionRegistry& registry) {
    registry.add("purchase", {
                                 {"purchase_report_by_vendor", Method::Get, byVendor},
                                 {"purchase_report_by_product", Method::Get, byProduct},
                             });
}

}  // namespace srv::purchase
