// /business_tools.php `salesman_commission`: what each salesman earned over a
// period, on the taxable value of the invoices that name them. "invoiced"
// counts the whole taxable value of the invoices dated in the period;
// "collected" only the share of it that has been paid (taxable × paid ÷
// total), so a half-paid invoice earns half its commission.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/sales_common.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

struct Earned {
    qint64 invoices = 0;
    qint64 taxablePaise = 0;
    qint64 billedPaise = 0;
    qint64 basePaise = 0;
};

// The paid share of an invoice's taxable value, to the paisa. Nothing for an
// invoice without a total; never more than the taxable value.
qint64 paidShare(qint64 taxable, qint64 total, qint64 paid) {
    if (total <= 0 || paid <= 0)
        return 0;
    if (paid >= total)
        return taxable;
    return toPaise(fromPaise(taxable) * fromPaise(paid) / fromPaise(total));
}

Reply commission(ActionContext& ctx) {
    const QString from =
        sales::isoDate(QJsonValue(ctx.param(QStringLiteral("from"))), QStringLiteral("0001-01-01"),
                       QStringLiteral("Invalid from date"));
    const QString to =
        sales::isoDate(QJsonValue(ctx.param(QStringLiteral("to"))), QStringLiteral("9999-12-31"),
                       QStringLiteral("Invalid to date"));
    QString basis = ctx.param(QStringLiteral("basis")).toLower();
    if (basis.isEmpty())
        basis = QStringLiteral("invoiced");
    if (basis != QLatin1String("invoiced") && basis != QLatin1String("collected"))
        throw ApiError(422, QStringLiteral("Basis must be invoiced or collected"));
    const bool collected = basis == QLatin1String("collected");

    SqliteDb& db = ctx.db();
    QHash<qint64, Earned> earned;
    const auto invoices =
        db.query(QStringLiteral("SELECT salesman_id, subtotal_paise, total_paise, paid_paise "
                                "FROM sales_invoices WHERE business_id = ? AND deleted_at IS NULL "
                                "AND salesman_id IS NOT NULL AND date >= ? AND date <= ?"),
                 {ctx.caller.businessId, from, to});
    for (const QVariantMap& r : invoices) {
        Earned& e = earned[r.value(QStringLiteral("salesman_id")).toLongLong()];
        const qint64 taxable = r.value(QStringLiteral("subtotal_paise")).toLongLong();
        const qint64 total = r.value(QStringLiteral("total_paise")).toLongLong();
        const qint64 paid = r.value(QStringLiteral("paid_paise")).toLongLong();
        ++e.invoices;
        e.taxablePaise += taxable;
        e.billedPaise += total;
        e.basePaise += collected ? paidShare(taxable, total, paid) : taxable;
    }

    // Every salesman on the list, those without invoices in the period too.
    const auto salesmen = db.query(QStringLiteral("SELECT id, name, commission_pct_micro "
                                                  "FROM salesmen WHERE business_id = ? "
                                                  "ORDER BY name COLLATE NOCASE, id"),
                                   {ctx.caller.businessId});
    QJsonArray data;
    qint64 totalCommission = 0;
    for (const QVariantMap& s : salesmen) {
        const Earned e = earned.value(s.value(QStringLiteral("id")).toLongLong());
        const Money pct =
            Money::fromUnits(s.value(QStringLiteral("commission_pct_micro")).toLongLong());
        const qint64 commissionPaise = toPaise(fromPaise(e.basePaise) * pct / Money(100));
        totalCommission += commissionPaise;
        data.append(QJsonObject{
            {QStringLiteral("id"), s.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), s.value(QStringLiteral("name")).toString()},
            {QStringLiteral("commission_pct"), pct.toDouble()},
            {QStringLiteral("invoices"), e.invoices},
            {QStringLiteral("taxable"), rupees(e.taxablePaise)},
            {QStringLiteral("billed"), rupees(e.billedPaise)},
            {QStringLiteral("commission_base"), rupees(e.basePaise)},
            {QStringLiteral("commission"), rupees(commissionPaise)},
        });
    }
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), data},
                      {QStringLiteral("basis"), basis},
                      {QStringLiteral("total_commission"), rupees(totalCommission)}});
}

}  // namespace

void registerSalesmanCommissionActions(ActionRegistry& registry) {
    registry.add("business_tools", {{"salesman_commission", Method::Get, commission}});
}

}  // namespace srv
