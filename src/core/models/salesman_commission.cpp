#include "core/models/salesman_commission.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

using namespace jsonfields;

CommissionRow CommissionRow::fromJson(const QJsonObject& o) {
    CommissionRow r;
    r.name = text(o, QLatin1String("name"));
    r.commissionPct = parseDouble(at(o, "commission_pct"));
    r.invoices = at(o, "invoices");
    r.taxable = parseDouble(at(o, "taxable"));
    r.billed = parseDouble(at(o, "billed"));
    r.commissionBase = parseDouble(at(o, "commission_base"));
    r.commission = parseDouble(at(o, "commission"));
    return r;
}

namespace SalesmanDisplay {

QString basisKey(CommissionBasis basis) {
    return basis == CommissionBasis::Collected ? QStringLiteral("collected")
                                               : QStringLiteral("invoiced");
}

QString rateText(double pct) {
    return ExportFormat::numberText(pct);
}

QString subtitle(const Salesman& s) {
    QString line = rateText(s.commissionPct.toDouble()) + QStringLiteral("% commission");
    if (!s.phone.isEmpty())
        line += QStringLiteral(" • ") + s.phone;
    return line;
}

QString removeTitle(const Salesman& s) {
    return QStringLiteral("Remove ") + s.name + QStringLiteral("?");
}

QStringList reportColumns() {
    return {QStringLiteral("Salesman"), QStringLiteral("%"), QStringLiteral("Invoices"),
            QStringLiteral("Taxable"), QStringLiteral("Commission")};
}

QList<QStringList> reportRows(const CommissionReport& report) {
    QList<QStringList> rows;
    rows.reserve(report.rows.size());
    for (const CommissionRow& r : report.rows) {
        rows.append({r.name, rateText(r.commissionPct),
                     ExportFormat::cellText(ExportFormat::cellFromJson(r.invoices)),
                     CurrencyUtils::format(r.commissionBase), CurrencyUtils::format(r.commission)});
    }
    return rows;
}

ExportTableData exportTable(const CommissionReport& report) {
    ExportTableData table;
    table.headers = {QStringLiteral("Salesman"),  QStringLiteral("Commission %"),
                     QStringLiteral("Invoices"),  QStringLiteral("Taxable"),
                     QStringLiteral("Billed"),    QStringLiteral("Commission base"),
                     QStringLiteral("Commission")};
    for (const CommissionRow& r : report.rows) {
        table.rows.append({r.name, r.commissionPct, ExportFormat::cellFromJson(r.invoices),
                           r.taxable, r.billed, r.commissionBase, r.commission});
    }
    return table;
}

}  // namespace SalesmanDisplay
