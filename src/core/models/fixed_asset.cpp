/*
 * Reads the asset register out of a server reply, carries an asset into the edit dialog and back
 * out as a save body, and words its figures for the screen. A reply becomes a register of assets,
 * which registerTable lays out as cells. For editing, forAsset turns the asset's numbers into
 * text, the dialog works on that text, and body turns it into numbers again through amountOf.
 * Since body checks nothing itself, nameError and costError have to be asked before it is sent.
 */
#include "core/models/fixed_asset.h"

#include "core/export/export_format.h"
#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"

#include <QJsonArray>
#include <cmath>

using namespace jsonfields;

FixedAsset FixedAsset::fromJson(const QJsonObject& o) {
    FixedAsset a;
    a.id = at(o, "id");
    a.name = textForm(o, QLatin1String("name"));
    a.category = textForm(o, QLatin1String("category"));
    a.purchaseDate = textForm(o, QLatin1String("purchase_date"));
    a.cost = parseDouble(at(o, "cost"));
    a.paidFrom = textForm(o, QLatin1String("paid_from"));
    a.method = textForm(o, QLatin1String("depreciation_method"));
    a.rate = parseDouble(at(o, "depreciation_rate"));
    a.salvage = parseDouble(at(o, "salvage_value"));
    a.notes = textForm(o, QLatin1String("notes"));
    a.accumulated = parseDouble(at(o, "accumulated_depreciation"));
    a.netValue = parseDouble(at(o, "net_value"));
    a.disposedDate = textForm(o, QLatin1String("disposed_date"));
    return a;
}

FixedAssetRegister FixedAssetRegister::fromReply(const QJsonObject& reply) {
    FixedAssetRegister reg;
    // An element that is not an object turns into an empty one and still gives a row, so there are
    // as many rows as list elements.
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray())
        reg.rows.append(FixedAsset::fromJson(v.toObject()));
    // The totals are read from the reply, not added up from the rows.
    const QJsonObject totals = reply.value(QStringLiteral("totals")).toObject();
    reg.totalCost = parseDouble(at(totals, "cost"));
    reg.totalDepreciation = parseDouble(at(totals, "depreciation"));
    reg.totalNetValue = parseDouble(at(totals, "net_value"));
    return reg;
}

// Apart from the date the struct's defaults stand: Bank, WDV and a null id, which makes body leave
// the id out.
FixedAssetInput FixedAssetInput::blank(const QDate& today) {
    FixedAssetInput in;
    in.purchaseDate = today;
    return in;
}

FixedAssetInput FixedAssetInput::forAsset(const FixedAsset& a, const QDate& today) {
    FixedAssetInput in;
    in.id = a.id;
    in.name = a.name;
    in.category = a.category;
    in.notes = a.notes;
    in.costText = FixedAssetDisplay::plainNumber(a.cost);
    in.rateText = FixedAssetDisplay::plainNumber(a.rate);
    in.salvageText = FixedAssetDisplay::plainNumber(a.salvage);
    // Only the day part is parsed, so 2024-04-01T10:30:00 gives 2024-04-01. A date that does not
    // read falls back to today, and saving then sends today as the purchase date.
    const QDate bought = QDate::fromString(a.purchaseDate.left(10), Qt::ISODate);
    in.purchaseDate = bought.isValid() ? bought : today;
    in.method = a.method.isEmpty() ? QStringLiteral("WDV") : a.method;
    in.paidFrom = a.paidFrom.isEmpty() ? QStringLiteral("Bank") : a.paidFrom;
    return in;
}

QString FixedAssetInput::nameError() const {
    return name.trimmed().isEmpty() ? QStringLiteral("Required") : QString();
}

QString FixedAssetInput::costError() const {
    bool ok = false;
    const double cost = costText.trimmed().toDouble(&ok);
    return ok && std::isfinite(cost) && cost > 0 ? QString() : QStringLiteral("Enter cost");
}

QJsonObject FixedAssetInput::body() const {
    QJsonObject o;
    // A default-constructed QJsonValue is null and a missing key reads as undefined, so both are
    // taken to mean a new asset.
    if (!id.isUndefined() && !id.isNull())
        o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name.trimmed());
    o.insert(QStringLiteral("category"), category.trimmed());
    o.insert(QStringLiteral("purchase_date"), isoDate(purchaseDate));
    // Text that does not read becomes 0 without any signal, so a cost of 12,000 would go out as 0
    // if costError were not heeded.
    o.insert(QStringLiteral("cost"), FixedAssetDisplay::amountOf(costText));
    o.insert(QStringLiteral("paid_from"), paidFrom);
    o.insert(QStringLiteral("depreciation_method"), method);
    o.insert(QStringLiteral("depreciation_rate"), FixedAssetDisplay::amountOf(rateText));
    o.insert(QStringLiteral("salvage_value"), FixedAssetDisplay::amountOf(salvageText));
    o.insert(QStringLiteral("notes"), notes.trimmed());
    return o;
}

namespace FixedAssetDisplay {

QString plainNumber(double value) {
    return ExportFormat::numberText(value);
}

QString methodText(const FixedAsset& a) {
    if (a.method == QLatin1String("SLM") || a.method == QLatin1String("WDV"))
        return a.method + QStringLiteral(" @ ") + plainNumber(a.rate) + QStringLiteral("%");
    return QStringLiteral("No depreciation");
}

QString title(const FixedAsset& a) {
    if (!a.isDisposed())
        return a.name;
    return a.name + QStringLiteral("  (disposed ") + showDate(a.disposedDate) + QStringLiteral(")");
}

QString subtitle(const FixedAsset& a) {
    QString line;
    if (!a.category.isEmpty())
        line += a.category + QStringLiteral(" • ");
    line += QStringLiteral("Bought ") + showDate(a.purchaseDate) + QStringLiteral(" for ") +
            CurrencyUtils::format(a.cost) + QStringLiteral(" • ") + methodText(a);
    line += QStringLiteral("\nDepreciation ") + CurrencyUtils::format(a.accumulated);
    return line;
}

QString disposeAction(const FixedAsset& a) {
    return a.isDisposed() ? QStringLiteral("Undo sell / scrap") : QStringLiteral("Sell / scrap");
}

QString deleteText(const FixedAsset& a) {
    return QStringLiteral("Remove \"") + a.name +
           QStringLiteral(
               "\" from the register? Use \"Sell / scrap\" instead if you no longer "
               "own it.");
}

// Cells hold the raw number or date text, and the column's function formats them for display, so
// the unformatted values stay available to an export.
void registerTable(TableModel& model, const FixedAssetRegister& reg) {
    // A cell that holds some other type shows as empty text instead of raising an error.
    const auto money = [](const TableCell& c) {
        const auto* n = std::get_if<double>(&c);
        return n ? CurrencyUtils::format(*n) : QString();
    };
    const auto date = [](const TableCell& c) {
        const auto* text = std::get_if<QString>(&c);
        return text ? showDate(*text) : QString();
    };
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    QList<TableColumn> columns{
        {QStringLiteral("Asset")},
        {QStringLiteral("Category")},
        {QStringLiteral("Purchased"), left, date},
        {QStringLiteral("Cost"), TableColumn::kRight, money},
        {QStringLiteral("Method")},
        {QStringLiteral("Depreciation"), TableColumn::kRight, money},
        {QStringLiteral("Book value"), TableColumn::kRight, money},
        {QStringLiteral("Disposed"), left, date},
    };
    QList<TableRow> rows;
    rows.reserve(reg.rows.size());
    for (int i = 0; i < reg.rows.size(); ++i) {
        const FixedAsset& a = reg.rows[i];
        // The eight cells must follow the order of the columns above, since they are matched by
        // position.
        TableRow row{a.name,        a.category,    a.purchaseDate, a.cost,
                     methodText(a), a.accumulated, a.netValue,     a.disposedDate};
        // The index points into reg.rows and is valid only as long as that list keeps its order.
        row.data = i;
        rows << std::move(row);
    }
    model.setTable(std::move(columns), std::move(rows));
}

double amountOf(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

}  // namespace FixedAssetDisplay
