/*
 * Reads server rows for godowns, stock, transfers, expiry batches and serials into records, then
 * lays the records out as tables or short texts. Each table function builds its columns and rows
 * in local lists and hands both to the model in one setTable call, so the cells of a row must be
 * added in the order of the columns. Single fields are read leniently, while a malformed batch
 * list raises ParseError. The serial picker's choice stands apart from the tables and works on two
 * in-memory lists, what can be picked and what is picked.
 */
#include "core/models/stock_places.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"

#include <QJsonArray>
#include <climits>
#include <cmath>

namespace {

QString textOf(const QJsonObject& o, const char* key) {
    return jsonfields::text(o, QLatin1String(key));
}

// A whole number from a JSON number or its text; none otherwise.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    // JSON numbers arrive as doubles. The 9e15 limit lies just below 2^53, so an accepted value is
    // exact and the cast cannot overflow: 7.0 gives 7, while 7.5 gives none.
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15)
            return qint64(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        // The whole trimmed text must be an integer: " 42 " gives 42, while "42.0" and an empty
        // text give none. Text is parsed directly, so the limit for doubles does not apply here.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString quantityWithUnit(double quantity, const QString& unit) {
    const QString q = plainQuantity(quantity);
    // Without a unit the number stands alone, so no trailing space is left behind.
    return unit.isEmpty() ? q : q + QLatin1Char(' ') + unit;
}

}  // namespace

QString plainQuantity(double value) {
    return ExportFormat::numberText(value);
}

// --- godowns -----------------------------------------------------------------

Godown Godown::fromJson(const QJsonObject& o) {
    Godown g;
    g.id = o.value(QStringLiteral("id"));
    g.name = textOf(o, "name");
    g.address = textOf(o, "address");
    // The flag is compared in its text form, and any form other than "1" leaves the godown as not
    // main.
    g.isMain = jsonfields::textForm(o, QLatin1String("is_default")) == QLatin1String("1");
    g.stockQty = numOf(o.value(QStringLiteral("stock_qty")));
    return g;
}

std::optional<int> Godown::intId() const {
    const auto n = wholeNumber(id);
    // The range test has to come before the cast: 3000000000 is a whole number but above INT_MAX,
    // and gives none instead of a different id.
    if (!n || *n < INT_MIN || *n > INT_MAX)
        return std::nullopt;
    return int(*n);
}

QString Godown::subtitle() const {
    QStringList parts;
    if (isMain)
        parts << QStringLiteral("Main — sales & purchases post here");
    if (!address.isEmpty())
        parts << address;
    // The quantity is added unconditionally, so the subtitle is never empty; joining at the end
    // puts separators only between parts that exist.
    parts << QStringLiteral("Qty: ") + plainQuantity(stockQty);
    return parts.join(QStringLiteral(" • "));
}

GodownStockRow GodownStockRow::fromJson(const QJsonObject& o) {
    GodownStockRow r;
    r.name = textOf(o, "name");
    r.unit = textOf(o, "unit");
    r.total = numOf(o.value(QStringLiteral("total")));
    // A missing or non-object split becomes an empty object, which leaves the map empty, so in()
    // gives 0 for every godown.
    const QJsonObject by = o.value(QStringLiteral("by_godown")).toObject();
    for (auto it = by.begin(); it != by.end(); ++it) r.byGodown.insert(it.key(), numOf(it.value()));
    return r;
}

double GodownStockRow::in(const Godown& g) const {
    // JSON object keys are text, so the id is turned into text before the lookup. A godown the
    // split does not mention counts as 0.
    return byGodown.value(jsonTextForm(g.id), 0.0);
}

bool GodownStockRow::matches(const QString& search) const {
    return search.isEmpty() || name.toLower().contains(search.toLower());
}

StockTransfer StockTransfer::fromJson(const QJsonObject& o) {
    StockTransfer t;
    t.date = textOf(o, "date");
    t.productName = textOf(o, "product_name");
    t.quantity = numOf(o.value(QStringLiteral("quantity")));
    t.unit = textOf(o, "unit");
    t.fromName = textOf(o, "from_name");
    t.toName = textOf(o, "to_name");
    t.notes = textOf(o, "notes");
    return t;
}

namespace godown_tables {

namespace {

// Column format for quantities; a cell that does not hold a double is shown blank.
QString plainCell(const TableCell& cell) {
    const auto* n = std::get_if<double>(&cell);
    return n ? plainQuantity(*n) : QString();
}

}  // namespace

void stockTable(TableModel& model, const QList<GodownStockRow>& rows,
                const QList<Godown>& godowns) {
    QList<TableColumn> columns;
    columns << TableColumn{QStringLiteral("Item")};
    TableColumn unit{QStringLiteral("Unit")};
    // The unit column stays in the model for files only, because the item's shown text already
    // carries the unit on screen.
    unit.onScreen = false;
    columns << unit;
    columns << TableColumn{QStringLiteral("Total"), TableColumn::kRight, plainCell};
    // Godown columns follow the order of the list. The row loop below walks the same list, which
    // is what keeps each quantity under its own godown's name.
    for (const Godown& g : godowns) columns << TableColumn{g.name, TableColumn::kRight, plainCell};
    QList<TableRow> table;
    table.reserve(rows.size());
    for (const GodownStockRow& r : rows) {
        TableRow row;
        // The cell keeps the bare name for files, and the second text is what the screen shows:
        // "Rice" with unit "Pcs" reads "Rice (Pcs)".
        row.add(r.name, r.name + QStringLiteral(" (") + r.unit + QLatin1Char(')'));
        row.add(r.unit).add(r.total);
        for (const Godown& g : godowns) row.add(r.in(g));
        table << std::move(row);
    }
    model.setTable(std::move(columns), std::move(table));
}

void transferTable(TableModel& model, const QList<StockTransfer>& transfers) {
    QList<TableColumn> columns{
        {QStringLiteral("Date"), Qt::AlignLeft | Qt::AlignVCenter,
         [](const TableCell& c) {
             // Formatting happens only on display; the cell keeps the date text as received, which
             // is what sorting and export read.
             const auto* text = std::get_if<QString>(&c);
             return text ? showDate(*text) : QString();
         }},
        {QStringLiteral("Item")},
        {QStringLiteral("Qty"), TableColumn::kRight},
        {QStringLiteral("From")},
        {QStringLiteral("To")},
        {QStringLiteral("Notes")},
    };
    QList<TableRow> table;
    for (const StockTransfer& t : transfers) {
        TableRow row;
        // The quantity stays a number in the cell, and the text with the unit is only for showing.
        row.add(t.date).add(t.productName).add(t.quantity, quantityWithUnit(t.quantity, t.unit));
        row.add(t.fromName).add(t.toName).add(t.notes);
        table << std::move(row);
    }
    model.setTable(std::move(columns), std::move(table));
}

}  // namespace godown_tables

// --- batch expiry --------------------------------------------------------------

ExpiryBatch ExpiryBatch::fromJson(const QJsonObject& o) {
    ExpiryBatch b;
    b.productName = jsonfields::textForm(o, QLatin1String("product_name"));
    b.batchNo = jsonfields::textForm(o, QLatin1String("batch_no"));
    b.expiryDate = jsonfields::textForm(o, QLatin1String("expiry_date"));
    // A value such as 3.5 is not whole and leaves this unset, which differs from a received 0 when
    // the table is exported.
    b.daysLeft = wholeNumber(o.value(QStringLiteral("days_left")));
    b.quantity = numOf(o.value(QStringLiteral("quantity")));
    b.unit = textOf(o, "unit");
    b.mrp = numOf(o.value(QStringLiteral("mrp")));
    b.stockValue = numOf(o.value(QStringLiteral("stock_value")));
    return b;
}

QString ExpiryBatch::daysLeftText() const {
    // An unset count is taken as 0, the same rule isExpired() uses, so the text and the row's tone
    // agree. A count of -3 gives "Expired 3d ago", and 0 gives "0".
    const qint64 d = daysLeft.value_or(0);
    if (d < 0)
        return QStringLiteral("Expired %1d ago").arg(-d);
    return QString::number(d);
}

ExpiryReport ExpiryReport::fromReply(const QJsonObject& reply) {
    ExpiryReport r;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Absent data means an empty list and the totals are still read. Anything else must be a list
    // of objects: one bad row throws, and the whole report is dropped with it.
    if (!jsonfields::isAbsent(data)) {
        if (!data.isArray())
            throw ParseError(QStringLiteral("The batch list is not a JSON list."));
        for (const QJsonValue& v : data.toArray()) {
            if (!v.isObject())
                throw ParseError(QStringLiteral("A row of the batch list is not a JSON object."));
            r.batches << ExpiryBatch::fromJson(v.toObject());
        }
    }
    // The totals are taken from the reply and not summed from the batches, so they can be set even
    // when the list is empty. The cast cuts off any fraction of the count.
    r.expiredCount = qint64(numOf(reply.value(QStringLiteral("expired_count"))));
    r.expiredValue = numOf(reply.value(QStringLiteral("expired_value")));
    r.expiringValue = numOf(reply.value(QStringLiteral("expiring_value")));
    return r;
}

QString ExpiryReport::expiredLabel() const {
    return QStringLiteral("Already expired (%1 batches)").arg(expiredCount);
}

void expiryTable(TableModel& model, const ExpiryReport& report) {
    const auto money = [](const TableCell& c) {
        const auto* n = std::get_if<double>(&c);
        return n ? CurrencyUtils::format(*n) : QString();
    };
    TableColumn mrp{QStringLiteral("MRP"), TableColumn::kRight, money};
    // The MRP is hidden on screen but remains a column, so its cell must still be added to each
    // row in its place, before the value.
    mrp.onScreen = false;
    TableColumn value{QStringLiteral("Value"), TableColumn::kRight, money};
    value.exportHeader = QStringLiteral("Stock value");
    QList<TableColumn> columns{
        {QStringLiteral("Item")},
        {QStringLiteral("Batch")},
        {QStringLiteral("Expiry"), Qt::AlignLeft | Qt::AlignVCenter,
         [](const TableCell& c) {
             const auto* text = std::get_if<QString>(&c);
             return text ? showDate(*text) : QString();
         }},
        {QStringLiteral("Days left"), TableColumn::kRight},
        {QStringLiteral("Qty"), TableColumn::kRight},
        mrp,
        value,
    };
    QList<TableRow> table;
    table.reserve(report.batches.size());
    for (const ExpiryBatch& b : report.batches) {
        TableRow row;
        row.add(b.productName).add(b.batchNo).add(b.expiryDate);
        // An unset count leaves the cell empty, so an export does not claim 0 days, although the
        // shown text still reads "0".
        row.add(b.daysLeft ? TableCell(*b.daysLeft) : TableCell(), b.daysLeftText());
        row.add(b.quantity, quantityWithUnit(b.quantity, b.unit));
        row.add(b.mrp).add(b.stockValue);
        // A batch with 0 days left keeps the plain row; the danger tone starts at -1.
        if (b.isExpired())
            row.tone = StatusTone::Danger;
        table << std::move(row);
    }
    model.setTable(std::move(columns), std::move(table));
}

// --- serial numbers --------------------------------------------------------------

SerialRow SerialRow::fromJson(const QJsonObject& o) {
    SerialRow s;
    s.id = o.value(QStringLiteral("id"));
    const auto text = [&](const char* key) {
        return jsonfields::textForm(o, QLatin1String(key));
    };
    s.serialNo = text("serial_no");
    s.status = text("status");
    s.productName = text("product_name");
    s.purchaseInvoiceNumber = text("purchase_invoice_number");
    s.salesInvoiceNumber = text("sales_invoice_number");
    s.customerName = text("customer_name");
    s.saleDate = text("sale_date");
    return s;
}

QString SerialRow::subtitle() const {
    const QString dash = QStringLiteral("—");
    if (isSold()) {
        // Passing all four texts in a single arg() call replaces the markers in one pass, so a
        // product name that contains "%2" is not itself filled in.
        return QStringLiteral("%1 • Sold on %2 to %3 (%4)")
            .arg(productName, salesInvoiceNumber.isEmpty() ? dash : salesInvoiceNumber,
                 customerName.isEmpty() ? dash : customerName, showDate(saleDate));
    }
    QString out = productName + QStringLiteral(" • In stock");
    if (!purchaseInvoiceNumber.isEmpty())
        out += QStringLiteral(" • from ") + purchaseInvoiceNumber;
    return out;
}

void serialTable(TableModel& model, const QList<SerialRow>& rows) {
    QList<TableColumn> columns{
        {QStringLiteral("Item")},          {QStringLiteral("Serial no")},
        {QStringLiteral("Status")},        {QStringLiteral("Purchase bill")},
        {QStringLiteral("Sales invoice")}, {QStringLiteral("Customer")},
        {QStringLiteral("Sold on")},
    };
    QList<TableRow> table;
    table.reserve(rows.size());
    // The texts must follow the column order above. No column has a format, so the sale date
    // appears as received, unlike in subtitle().
    for (const SerialRow& s : rows)
        table << TableRow{s.productName,        s.serialNo,     s.status,  s.purchaseInvoiceNumber,
                          s.salesInvoiceNumber, s.customerName, s.saleDate};
    model.setTable(std::move(columns), std::move(table));
}

QString serialsAddedText(const std::optional<QString>& added, qint64 duplicates) {
    if (!added)
        return QStringLiteral("Serial numbers saved; they are sent when the connection returns.");
    // The added count is inserted as text without being parsed. With "5" added and 2 duplicates
    // the result is "Added 5 serial number(s) — 2 already existed".
    QString out = QStringLiteral("Added %1 serial number(s)").arg(*added);
    if (duplicates >= 1)
        out += QStringLiteral(" — %1 already existed").arg(duplicates);
    return out;
}

// --- the picker's choice ---------------------------------------------------------

SerialChoice::SerialChoice(const QStringList& loaded, const QStringList& preselected, int wanted)
    : m_available(loaded), m_wanted(wanted) {
    // Serials missing from the loaded list are put in front one at a time, which reverses them:
    // loaded A with preselected X, Y makes Y, X, A available, while the selection stays X, Y.
    // Repeats are dropped, and the comparison is case-sensitive.
    for (const QString& s : preselected) {
        if (!m_available.contains(s))
            m_available.prepend(s);
        if (!m_selected.contains(s))
            m_selected << s;
    }
}

void SerialChoice::setSelected(const QString& serial, bool on) {
    // Selecting a serial again keeps its place in the order. The serial is not checked against the
    // available list, and the wanted count is not enforced here.
    if (!on)
        m_selected.removeAll(serial);
    else if (!m_selected.contains(serial))
        m_selected << serial;
}

QStringList SerialChoice::shown(const QString& search) const {
    // An empty search is contained in every text, so it lists all serials. The search is not
    // trimmed, so spaces count.
    const QString needle = search.toLower();
    QStringList out;
    for (const QString& s : m_available)
        if (s.toLower().contains(needle))
            out << s;
    return out;
}

bool SerialChoice::selectScanned(const QString& text) {
    const QString wanted = text.trimmed().toLower();
    for (const QString& s : m_available) {
        // The stored spelling is what gets selected, not the scanned one: " sn12 " picks "SN12". A
        // serial that is already selected still returns true, without being added twice.
        if (s.toLower() == wanted) {
            if (!m_selected.contains(s))
                m_selected << s;
            return true;
        }
    }
    return false;
}

QString SerialChoice::countText() const {
    // The selection is not capped, so with 2 wanted and 3 chosen this reads "Select 2 (selected
    // 3)"; countMatches() tells whether they agree.
    return QStringLiteral("Select %1 (selected %2)").arg(m_wanted).arg(m_selected.size());
}
