/*
 * Turns the server's reply for a sales or purchase register into typed rows, and those rows into
 * the columns and cells of a table. A reply enters through RegisterPage::fromReply, which builds
 * each row and the totals; the rows then pass to fillTable, which hands the model headers and
 * cells together. The RegisterKind given at both stages decides the party key, the labels and the
 * column layout, so the same kind must be used from reading to display.
 */
#include "core/models/registers.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>

using namespace jsonfields;

namespace {

// Keeps "not sent" apart from "sent as zero": an absent value gives no amount, while a sent 0
// gives a Money of zero. tableRows relies on this to leave the export cell empty only in the first
// case.
std::optional<Money> amount(const QJsonObject& o, const char* key) {
    const QJsonValue v = at(o, key);
    if (isAbsent(v))
        return std::nullopt;
    return parseMoney(v);
}

}  // namespace

RegisterRow RegisterRow::fromJson(const QJsonObject& o, RegisterKind kind) {
    RegisterRow r;
    const std::optional<int> id = readWholeNumber(textForm(o, QLatin1String("id")));
    r.id = id.value_or(0);
    r.invoiceNumber = textForm(o, QLatin1String("invoice_number"));
    r.date = textForm(o, QLatin1String("date"));
    r.party = text(o, kind == RegisterKind::Sales ? QLatin1String("customer_name")
                                                  : QLatin1String("vendor_name"));
    r.vendorInvoice = textForm(o, QLatin1String("vendor_invoice"));
    r.paymentMode = textForm(o, QLatin1String("payment_mode"));
    r.paymentStatus = optionalTextForm(o, QLatin1String("payment_status"));
    r.total = amount(o, "total");
    r.paid = amount(o, "paid_amount");
    r.due = amount(o, "due_amount");
    return r;
}

QVariantMap RegisterRow::detailArgument() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("invoice_number"), invoiceNumber}};
}

RegisterTotals RegisterTotals::fromJson(const QJsonObject& o) {
    RegisterTotals t;
    t.total = parseMoney(at(o, "total"));
    t.paid = parseMoney(at(o, "paid"));
    t.due = parseMoney(at(o, "due"));
    t.cgst = parseMoney(at(o, "cgst"));
    t.sgst = parseMoney(at(o, "sgst"));
    t.igst = parseMoney(at(o, "igst"));
    return t;
}

RegisterPage RegisterPage::fromReply(const QJsonObject& reply, RegisterKind kind, int askedPage) {
    RegisterPage p;
    const QJsonValue list = at(reply, "invoices");
    // toArray gives an empty array when the value is not one, so a reply without a usable list
    // yields a page with no rows. Entries that are not objects are dropped, so rows can be shorter
    // than the list sent.
    for (const QJsonValue& v : list.toArray())
        if (v.isObject())
            p.rows << RegisterRow::fromJson(v.toObject(), kind);
    p.page = readWholeNumber(textForm(reply, QLatin1String("page"))).value_or(askedPage);
    // The rows must be read before this line, since their count is the fallback: 20 rows and no
    // readable total give 20.
    p.total = readWholeNumber(textForm(reply, QLatin1String("total"))).value_or(int(p.rows.size()));
    p.totals = RegisterTotals::fromJson(at(reply, "totals").toObject());
    return p;
}

namespace RegisterDisplay {

QString action(RegisterKind kind) {
    return kind == RegisterKind::Sales ? QStringLiteral("sales_summary")
                                       : QStringLiteral("purchase_summary");
}

QString detailRoute(RegisterKind kind) {
    return kind == RegisterKind::Sales ? QStringLiteral("/invoices/detail")
                                       : QStringLiteral("/purchase-invoices/detail");
}

QString statusText(const std::optional<QString>& status) {
    return status ? *status : QStringLiteral("UNPAID");
}

StatusTone statusTone(const std::optional<QString>& status) {
    // An empty optional equals no string, so a missing status falls through to Danger, in step
    // with the "UNPAID" that statusText shows for it. The comparison is case-sensitive.
    if (status == QLatin1String("PAID"))
        return StatusTone::Success;
    if (status == QLatin1String("PARTIAL"))
        return StatusTone::Warning;
    return StatusTone::Danger;
}

// The order here must match the order in which tableRows adds its cells, because cells carry no
// column name of their own.
QList<TableColumn> columns(RegisterKind kind) {
    const bool sales = kind == RegisterKind::Sales;
    // Takes the column by value, so marking it hidden on screen changes only the copy it returns.
    const auto exportOnly = [](TableColumn c) {
        c.onScreen = false;
        return c;
    };
    const TableColumn total{QStringLiteral("Total"), TableColumn::kRight};
    const TableColumn paid = exportOnly({QStringLiteral("Paid"), TableColumn::kRight});
    const TableColumn due = exportOnly({QStringLiteral("Due"), TableColumn::kRight});
    const TableColumn status{QStringLiteral("Status"), Qt::AlignCenter};
    if (sales)
        return {{QStringLiteral("Date")},
                {QStringLiteral("Invoice No")},
                {QStringLiteral("Customer")},
                total,
                paid,
                due,
                status,
                {QStringLiteral("Payment Mode")}};
    return {{QStringLiteral("Date")},
            {QStringLiteral("Bill No")},
            {QStringLiteral("Vendor Invoice")},
            {QStringLiteral("Vendor")},
            total,
            paid,
            due,
            status,
            exportOnly({QStringLiteral("Payment Mode")})};
}

QList<TableRow> tableRows(RegisterKind kind, const QList<RegisterRow>& rows) {
    const auto cellOf = [](const std::optional<Money>& m) -> TableCell {
        if (m)
            return *m;
        return {};
    };
    QList<TableRow> out;
    out.reserve(rows.size());
    for (const RegisterRow& r : rows) {
        TableRow row;
        row.add(r.date).add(r.invoiceNumber);
        // The extra cell fills the "Vendor Invoice" column, which only purchases have; it moves
        // each later cell one place to the right.
        if (kind == RegisterKind::Purchase)
            row.add(r.vendorInvoice);
        row.add(r.party);
        // Whole rupees on screen (0 for a row without a total); the file
        // keeps the exact amount, or an empty cell.
        row.add(cellOf(r.total),
                CurrencyUtils::formatNoDecimal(r.total.value_or(Money()).toDouble()));
        row.add(cellOf(r.paid)).add(cellOf(r.due));
        // Must run before the status cell is added: the number of cells so far is then the index
        // that cell will get, 6 for sales and 7 for purchases.
        row.cellTones.insert(int(row.cells.size()), statusTone(r.paymentStatus));
        // The first value stays empty for a missing status, while the text beside it reads
        // "UNPAID".
        row.add(r.paymentStatus.value_or(QString()), statusText(r.paymentStatus));
        row.add(r.paymentMode);
        row.data = r.detailArgument();
        out << std::move(row);
    }
    return out;
}

void fillTable(TableModel& model, RegisterKind kind, const QList<RegisterRow>& rows) {
    model.setTable(columns(kind), tableRows(kind, rows));
}

}  // namespace RegisterDisplay
