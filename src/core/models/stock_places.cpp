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
    if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9e15)
            return qint64(d);
        return std::nullopt;
    }
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

QString quantityWithUnit(double quantity, const QString& unit) {
    const QString q = plainQuantity(quantity);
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
    g.isMain = jsonfields::textForm(o, QLatin1String("is_default")) == QLatin1String("1");
    g.stockQty = numOf(o.value(QStringLiteral("stock_qty")));
    return g;
}

std::optional<int> Godown::intId() const {
    const auto n = wholeNumber(id);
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
    parts << QStringLiteral("Qty: ") + plainQuantity(stockQty);
    return parts.join(QStringLiteral(" • "));
}

GodownStockRow GodownStockRow::fromJson(const QJsonObject& o) {
    GodownStockRow r;
    r.name = textOf(o, "name");
    r.unit = textOf(o, "unit");
    r.total = numOf(o.value(QStringLiteral("total")));
    const QJsonObject by = o.value(QStringLiteral("by_godown")).toObject();
    for (auto it = by.begin(); it != by.end(); ++it) r.byGodown.insert(it.key(), numOf(it.value()));
    return r;
}

double GodownStockRow::in(const Godown& g) const {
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

QStringList StockTransfer::cells() const {
    return {showDate(date), productName, quantityWithUnit(quantity, unit), fromName, toName, notes};
}

namespace godown_tables {

QStringList stockColumns(const QList<Godown>& godowns) {
    QStringList out{QStringLiteral("Item"), QStringLiteral("Total")};
    for (const Godown& g : godowns) out << g.name;
    return out;
}

QList<QStringList> stockCells(const QList<GodownStockRow>& rows, const QList<Godown>& godowns,
                              const QString& search) {
    QList<QStringList> out;
    for (const GodownStockRow& r : rows) {
        if (!r.matches(search))
            continue;
        QStringList cells{r.name + QStringLiteral(" (") + r.unit + QLatin1Char(')'),
                          plainQuantity(r.total)};
        for (const Godown& g : godowns) cells << plainQuantity(r.in(g));
        out << cells;
    }
    return out;
}

ExportTableData stockExport(const QList<GodownStockRow>& rows, const QList<Godown>& godowns) {
    ExportTableData t;
    t.headers = {QStringLiteral("Item"), QStringLiteral("Unit"), QStringLiteral("Total")};
    for (const Godown& g : godowns) t.headers << g.name;
    for (const GodownStockRow& r : rows) {
        ExportRow row{r.name, r.unit, r.total};
        for (const Godown& g : godowns) row << r.in(g);
        t.rows << row;
    }
    return t;
}

QStringList transferColumns() {
    return {QStringLiteral("Date"), QStringLiteral("Item"), QStringLiteral("Qty"),
            QStringLiteral("From"), QStringLiteral("To"),   QStringLiteral("Notes")};
}

}  // namespace godown_tables

// --- batch expiry --------------------------------------------------------------

ExpiryBatch ExpiryBatch::fromJson(const QJsonObject& o) {
    ExpiryBatch b;
    b.productName = jsonfields::textForm(o, QLatin1String("product_name"));
    b.batchNo = jsonfields::textForm(o, QLatin1String("batch_no"));
    b.expiryDate = jsonfields::textForm(o, QLatin1String("expiry_date"));
    b.daysLeft = wholeNumber(o.value(QStringLiteral("days_left")));
    b.quantity = numOf(o.value(QStringLiteral("quantity")));
    b.unit = textOf(o, "unit");
    b.mrp = numOf(o.value(QStringLiteral("mrp")));
    b.stockValue = numOf(o.value(QStringLiteral("stock_value")));
    return b;
}

QString ExpiryBatch::daysLeftText() const {
    const qint64 d = daysLeft.value_or(0);
    if (d < 0)
        return QStringLiteral("Expired %1d ago").arg(-d);
    return QString::number(d);
}

QStringList ExpiryBatch::cells() const {
    return {productName,
            batchNo,
            showDate(expiryDate),
            daysLeftText(),
            quantityWithUnit(quantity, unit),
            CurrencyUtils::format(stockValue)};
}

ExpiryReport ExpiryReport::fromReply(const QJsonObject& reply) {
    ExpiryReport r;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!jsonfields::isAbsent(data)) {
        if (!data.isArray())
            throw ParseError(QStringLiteral("The batch list is not a JSON list."));
        for (const QJsonValue& v : data.toArray()) {
            if (!v.isObject())
                throw ParseError(QStringLiteral("A row of the batch list is not a JSON object."));
            r.batches << ExpiryBatch::fromJson(v.toObject());
        }
    }
    r.expiredCount = qint64(numOf(reply.value(QStringLiteral("expired_count"))));
    r.expiredValue = numOf(reply.value(QStringLiteral("expired_value")));
    r.expiringValue = numOf(reply.value(QStringLiteral("expiring_value")));
    return r;
}

QString ExpiryReport::expiredLabel() const {
    return QStringLiteral("Already expired (%1 batches)").arg(expiredCount);
}

QStringList ExpiryReport::columns() {
    return {QStringLiteral("Item"),      QStringLiteral("Batch"), QStringLiteral("Expiry"),
            QStringLiteral("Days left"), QStringLiteral("Qty"),   QStringLiteral("Value")};
}

ExportTableData ExpiryReport::exportTable() const {
    ExportTableData t;
    t.headers = {QStringLiteral("Item"),       QStringLiteral("Batch"), QStringLiteral("Expiry"),
                 QStringLiteral("Days left"),  QStringLiteral("Qty"),   QStringLiteral("MRP"),
                 QStringLiteral("Stock value")};
    for (const ExpiryBatch& b : batches) {
        const ExportCell days = b.daysLeft ? ExportCell(*b.daysLeft) : ExportCell();
        t.rows << ExportRow{b.productName, b.batchNo, b.expiryDate, days,
                            b.quantity,    b.mrp,     b.stockValue};
    }
    return t;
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
        return QStringLiteral("%1 • Sold on %2 to %3 (%4)")
            .arg(productName, salesInvoiceNumber.isEmpty() ? dash : salesInvoiceNumber,
                 customerName.isEmpty() ? dash : customerName, showDate(saleDate));
    }
    QString out = productName + QStringLiteral(" • In stock");
    if (!purchaseInvoiceNumber.isEmpty())
        out += QStringLiteral(" • from ") + purchaseInvoiceNumber;
    return out;
}

ExportTableData SerialRow::exportTable(const QList<SerialRow>& rows) {
    ExportTableData t;
    t.headers = {QStringLiteral("Item"),          QStringLiteral("Serial no"),
                 QStringLiteral("Status"),        QStringLiteral("Purchase bill"),
                 QStringLiteral("Sales invoice"), QStringLiteral("Customer"),
                 QStringLiteral("Sold on")};
    for (const SerialRow& s : rows)
        t.rows << ExportRow{
            s.productName,        s.serialNo,     s.status,  s.purchaseInvoiceNumber,
            s.salesInvoiceNumber, s.customerName, s.saleDate};
    return t;
}

QString serialsAddedText(const std::optional<QString>& added, qint64 duplicates) {
    if (!added)
        return QStringLiteral("Serial numbers saved; they are sent when the connection returns.");
    QString out = QStringLiteral("Added %1 serial number(s)").arg(*added);
    if (duplicates >= 1)
        out += QStringLiteral(" — %1 already existed").arg(duplicates);
    return out;
}

// --- the picker's choice ---------------------------------------------------------

SerialChoice::SerialChoice(const QStringList& loaded, const QStringList& preselected, int wanted)
    : m_available(loaded), m_wanted(wanted) {
    for (const QString& s : preselected) {
        if (!m_available.contains(s))
            m_available.prepend(s);
        if (!m_selected.contains(s))
            m_selected << s;
    }
}

void SerialChoice::setSelected(const QString& serial, bool on) {
    if (!on)
        m_selected.removeAll(serial);
    else if (!m_selected.contains(serial))
        m_selected << serial;
}

QStringList SerialChoice::shown(const QString& search) const {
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
        if (s.toLower() == wanted) {
            if (!m_selected.contains(s))
                m_selected << s;
            return true;
        }
    }
    return false;
}

QString SerialChoice::countText() const {
    return QStringLiteral("Select %1 (selected %2)").arg(m_wanted).arg(m_selected.size());
}
