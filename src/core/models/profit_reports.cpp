/*
 * Reads the profit and TCS reports from JSON and lays them out as tables for the screen and for
 * exported files. The row structs keep the raw JSON values, so a missing value can still be told
 * from a 0 when the text is made. Each table function lists its columns, then builds rows whose
 * cells follow that order one for one, and hands both to the model. A cell carries the value for
 * files; the screen text comes either with the cell or from the column's formatter.
 */
#include "core/models/profit_reports.h"

#include "core/export/export_format.h"
#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"

using namespace jsonfields;

ProfitFigures ProfitFigures::fromJson(const QJsonObject& o) {
    // Filled by position with values of one type, so a swapped key would compile and show under
    // the wrong heading.
    return {at(o, "sale_value"), at(o, "cost"), at(o, "profit"), at(o, "margin")};
}

// Serves both profit tables: the bill-wise one uses the date and invoice number, the party-wise
// one the invoice count. The figures lie in the same flat object, not in a nested one.
ProfitRow ProfitRow::fromJson(const QJsonObject& o) {
    return {at(o, "date"),     at(o, "invoice_number"), at(o, "party_name"),
            at(o, "invoices"), at(o, "total"),          ProfitFigures::fromJson(o)};
}

TcsRow TcsRow::fromJson(const QJsonObject& o) {
    return {at(o, "date"),         at(o, "invoice_number"), at(o, "customer"),
            at(o, "pan"),          at(o, "tcs_section"),    at(o, "tcs_rate"),
            at(o, "collected_on"), at(o, "tcs_amount")};
}

InvoiceProfitItem InvoiceProfitItem::fromJson(const QJsonObject& o) {
    return {at(o, "product_name"), at(o, "quantity"), at(o, "unit"), ProfitFigures::fromJson(o)};
}

namespace ProfitDisplay {

namespace {

// A cell of text as received (missing: empty).
TableCell textCell(const QJsonValue& v) {
    return jsonTextForm(v);
}

// A cell of a number: on screen as `shown`, in files numOf of the value.
TableCell numberCell(const QJsonValue& v) {
    return numOf(v);
}

// Formats doubles only and gives empty text for any other kind of cell, so money cells must be
// made with numberCell.
const auto kMoney = [](const TableCell& c) {
    const auto* n = std::get_if<double>(&c);
    return n ? CurrencyUtils::format(*n) : QString();
};

TableColumn moneyColumn(const QString& header) {
    return {header, TableColumn::kRight, kMoney};
}

// Hides the column on screen only. Its rows still need a cell for it, or the later values would
// move one column to the left.
TableColumn exportOnly(TableColumn c) {
    c.onScreen = false;
    return c;
}

TableColumn marginColumn() {
    TableColumn c{QStringLiteral("Margin"), TableColumn::kRight, [](const TableCell& c) {
                      const auto* n = std::get_if<double>(&c);
                      return pct(n ? QJsonValue(*n) : QJsonValue());
                  }};
    // Files get the bare number, so the heading carries the percent sign there.
    c.exportHeader = QStringLiteral("Margin %");
    return c;
}

// Adds four cells, so a table using it must end with the columns Sale value, Cost, Profit and
// Margin. A row with a loss is marked as danger; a profit of exactly 0 is not.
void addFigures(TableRow& row, const ProfitFigures& f) {
    row.add(numberCell(f.saleValue)).add(numberCell(f.cost)).add(numberCell(f.profit));
    row.add(numberCell(f.margin), marginText(f));
    if (numOf(f.profit) < 0)
        row.tone = StatusTone::Danger;
}

}  // namespace

QString costNote() {
    return QStringLiteral(
        "Cost = purchase price of each item when the invoice was saved (current purchase price "
        "for older invoices). Sale value excludes GST and TCS; invoice-level discounts are "
        "deducted.");
}

QString tcsNote() {
    return QStringLiteral(
        "Collect TCS on a sales invoice (TCS field under the totals). Deposit it by the 7th of "
        "next month and file 27EQ quarterly.");
}

QString pct(const QJsonValue& value) {
    return QString::number(numOf(value), 'f', 1) + QLatin1Char('%');
}

// A margin on a sale of 0 has no meaning, so it shows as a dash. A sale value that is missing or
// null does not count as 0: the received margin is shown, 12.34 as "12.3%".
QString marginText(const ProfitFigures& f) {
    const bool noSale =
        !f.saleValue.isUndefined() && !f.saleValue.isNull() && numOf(f.saleValue) == 0;
    return noSale ? QStringLiteral("—") : pct(f.margin);
}

QString decimalText(double value) {
    QString t = ExportFormat::numberText(value);
    // Text with an exponent is left alone, because ".0" after it would no longer read as a number.
    // A plain "5" becomes "5.0".
    if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e')))
        t += QStringLiteral(".0");
    return t;
}

QString sectionText(const QJsonValue& section, const QJsonValue& rate) {
    return jsonTextForm(section) + QStringLiteral(" @ ") + decimalText(numOf(rate)) +
           QLatin1Char('%');
}

QString quantityText(const QJsonValue& quantity, const QJsonValue& unit) {
    return decimalText(numOf(quantity)) + QLatin1Char(' ') + jsonTextForm(unit);
}

// A profit of 0 counts as success, in line with addFigures, which marks only values below 0.
StatusTone profitTone(const QJsonValue& profit) {
    return numOf(profit) >= 0 ? StatusTone::Success : StatusTone::Danger;
}

void billWiseTable(TableModel& model, const ProfitReport& report) {
    const QList<TableColumn> columns{
        {QStringLiteral("Date")},
        {QStringLiteral("Invoice")},
        {QStringLiteral("Party")},
        exportOnly({QStringLiteral("Invoice total"), TableColumn::kRight, kMoney}),
        moneyColumn(QStringLiteral("Sale value")),
        moneyColumn(QStringLiteral("Cost")),
        moneyColumn(QStringLiteral("Profit")),
        marginColumn(),
    };
    QList<TableRow> rows;
    rows.reserve(report.rows.size());
    for (const ProfitRow& r : report.rows) {
        TableRow row;
        // Files get the date as received, the screen gets the form made by showDate.
        row.add(textCell(r.date), showDate(jsonTextForm(r.date)));
        row.add(textCell(r.invoiceNumber)).add(textCell(r.partyName));
        row.add(numberCell(r.total));
        addFigures(row, r.figures);
        rows << std::move(row);
    }
    model.setTable(columns, std::move(rows));
}

void partyWiseTable(TableModel& model, const ProfitReport& report) {
    const QList<TableColumn> columns{
        {QStringLiteral("Party")},
        {QStringLiteral("Invoices"), TableColumn::kRight},
        exportOnly({QStringLiteral("Invoice total"), TableColumn::kRight, kMoney}),
        moneyColumn(QStringLiteral("Sale value")),
        moneyColumn(QStringLiteral("Cost")),
        moneyColumn(QStringLiteral("Profit")),
        marginColumn(),
    };
    QList<TableRow> rows;
    rows.reserve(report.rows.size());
    for (const ProfitRow& r : report.rows) {
        TableRow row;
        row.add(textCell(r.partyName));
        // The count as received, in the files too.
        const ExportCell count = ExportFormat::cellFromJson(r.invoices);
        // Copies whichever kind the count has, so a whole number stays whole instead of becoming a
        // double as in numberCell. A count of none of these kinds leaves the cell at its default.
        TableCell cell;
        if (const auto* t = std::get_if<QString>(&count))
            cell = *t;
        else if (const auto* whole = std::get_if<qint64>(&count))
            cell = *whole;
        else if (const auto* number = std::get_if<double>(&count))
            cell = *number;
        row.add(cell, ExportFormat::cellText(count));
        row.add(numberCell(r.total));
        addFigures(row, r.figures);
        rows << std::move(row);
    }
    model.setTable(columns, std::move(rows));
}

void tcsTable(TableModel& model, const TcsReport& report) {
    // The screen shows the rate inside the Section cell, for example "@ 1.0%" after the section,
    // so this column is for files alone, where the section stands without it.
    TableColumn rate{QStringLiteral("Rate %"), TableColumn::kRight};
    rate.onScreen = false;
    const QList<TableColumn> columns{
        {QStringLiteral("Date")},
        {QStringLiteral("Invoice")},
        {QStringLiteral("Customer")},
        {QStringLiteral("PAN")},
        {QStringLiteral("Section")},
        rate,
        moneyColumn(QStringLiteral("Collected on")),
        moneyColumn(QStringLiteral("TCS")),
    };
    QList<TableRow> rows;
    rows.reserve(report.rows.size());
    for (const TcsRow& r : report.rows) {
        TableRow row;
        row.add(textCell(r.date), showDate(jsonTextForm(r.date)));
        row.add(textCell(r.invoiceNumber)).add(textCell(r.customer));
        const QString pan = jsonTextForm(r.pan);
        // The dash is for the screen only; files keep the empty text.
        row.add(pan, pan.isEmpty() ? QStringLiteral("—") : pan);
        row.add(textCell(r.section), sectionText(r.section, r.rate));
        row.add(numberCell(r.rate));
        row.add(numberCell(r.collectedOn)).add(numberCell(r.amount));
        rows << std::move(row);
    }
    model.setTable(columns, std::move(rows));
}

// Lists the items of one invoice. It has no margin column, so it adds its three figures itself
// instead of calling addFigures, and rows with a loss get no tone here.
void invoiceProfitTable(TableModel& model, const InvoiceProfit& profit) {
    const QList<TableColumn> columns{
        {QStringLiteral("Item")},
        {QStringLiteral("Qty"), TableColumn::kRight},
        moneyColumn(QStringLiteral("Sale value")),
        moneyColumn(QStringLiteral("Cost")),
        moneyColumn(QStringLiteral("Profit")),
    };
    QList<TableRow> rows;
    rows.reserve(profit.items.size());
    for (const InvoiceProfitItem& item : profit.items) {
        TableRow row;
        row.add(textCell(item.productName));
        // The unit is part of the screen text only; files get the plain number.
        row.add(numberCell(item.quantity), quantityText(item.quantity, item.unit));
        row.add(numberCell(item.figures.saleValue))
            .add(numberCell(item.figures.cost))
            .add(numberCell(item.figures.profit));
        rows << std::move(row);
    }
    model.setTable(columns, std::move(rows));
}

}  // namespace ProfitDisplay
