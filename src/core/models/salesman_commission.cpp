/*
 * Reads the rows of the commission report and lays them out as a table that serves both the screen
 * and exported files. One list of columns covers both uses: some columns are hidden on screen, and
 * some carry a second header for export. The cells keep raw numbers, and the column formatters
 * turn them into text for display.
 */
#include "core/models/salesman_commission.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

using namespace jsonfields;

CommissionRow CommissionRow::fromJson(const QJsonObject& o) {
    CommissionRow r;
    r.name = text(o, QLatin1String("name"));
    r.commissionPct = parseDouble(at(o, "commission_pct"));
    // Kept as raw JSON because the table later decides whether the count is text, a whole number
    // or a fraction.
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

void commissionTable(TableModel& model, const CommissionReport& report) {
    // A cell that does not hold a double shows as empty text. The formatter receives the cell
    // itself, so the stored number stays unformatted.
    const auto money = [](const TableCell& c) {
        const auto* n = std::get_if<double>(&c);
        return n ? CurrencyUtils::format(*n) : QString();
    };
    TableColumn rate{QStringLiteral("%"), TableColumn::kRight, [](const TableCell& c) {
                         const auto* n = std::get_if<double>(&c);
                         return n ? rateText(*n) : QString();
                     }};
    rate.exportHeader = QStringLiteral("Commission %");
    // This column and Billed are off screen, so the screen has a single "Taxable" column, which is
    // the commission base below. The export header keeps the two apart in files.
    TableColumn taxable{QStringLiteral("Taxable"), TableColumn::kRight, money};
    taxable.onScreen = false;
    TableColumn billed{QStringLiteral("Billed"), TableColumn::kRight, money};
    billed.onScreen = false;
    TableColumn base{QStringLiteral("Taxable"), TableColumn::kRight, money};
    base.exportHeader = QStringLiteral("Commission base");
    // The order here must match the order of the add calls for each row below, since cells are
    // matched to columns by position.
    const QList<TableColumn> columns{
        {QStringLiteral("Salesman")},
        rate,
        {QStringLiteral("Invoices"), TableColumn::kRight},
        taxable,
        billed,
        base,
        {QStringLiteral("Commission"), TableColumn::kRight, money},
    };
    QList<TableRow> rows;
    rows.reserve(report.rows.size());
    for (const CommissionRow& r : report.rows) {
        const ExportCell invoices = ExportFormat::cellFromJson(r.invoices);
        // Copies the value over by type, so 12 stays a whole number and a text stays a text. For
        // any other content the cell keeps its default value.
        TableCell count;
        if (const auto* text = std::get_if<QString>(&invoices))
            count = *text;
        else if (const auto* whole = std::get_if<qint64>(&invoices))
            count = *whole;
        else if (const auto* number = std::get_if<double>(&invoices))
            count = *number;
        TableRow row;
        row.add(r.name).add(r.commissionPct);
        // This column has no formatter, so the display text is passed along with the cell.
        row.add(count, ExportFormat::cellText(invoices));
        row.add(r.taxable).add(r.billed).add(r.commissionBase).add(r.commission);
        rows << std::move(row);
    }
    model.setTable(columns, std::move(rows));
}

}  // namespace SalesmanDisplay
