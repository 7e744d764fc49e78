#include "modules/sales_common.h"

#include "core/database/sqlite_db.h"
#include "core/utils/date_utils.h"
#include "http/server_config.h"
#include "store/business_settings.h"

#include <QDate>
#include <QDateTime>

namespace srv::sales {

namespace {
const Money kHundred = 100;
}  // namespace

bool flag(const QJsonValue& value) {
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return value.toDouble() != 0;
    const QString t = value.toString().trimmed().toLower();
    return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("yes");
}

qint64 requiredId(const QJsonValue& value, const QString& message) {
    const auto id = RequestValues::integer(value, message);
    if (!id || *id <= 0)
        throw ApiError(422, message);
    return *id;
}

QString isoDate(const QJsonValue& value, const QString& fallback, const QString& invalidMessage) {
    if (!value.isString() && !value.isNull() && !value.isUndefined())
        throw ApiError(422, invalidMessage);
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return fallback;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    if (t.size() != 10 || !d.isValid())
        throw ApiError(422, invalidMessage);
    return ::isoDate(d);
}

QString today(const ActionContext& ctx) {
    return ::isoDate(QDateTime::fromSecsSinceEpoch(ctx.config.now()).toLocalTime());
}

QString trimmed(const QJsonObject& body, const QString& key) {
    return RequestValues::text(body, key).trimmed();
}

double microNumber(qint64 units) {
    return Money::fromUnits(units).toDouble();
}

QString moneyText(qint64 paise) {
    return fromPaise(paise).toString(2);
}

QVariantMap ownedRow(ActionContext& ctx, const QString& table, qint64 id, const QString& noun) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? AND business_id = ?").arg(table),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("%1 not found (id=%2)").arg(noun).arg(id));
    return rows.first();
}

QVariantMap liveInvoice(ActionContext& ctx, qint64 id) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM sales_invoices WHERE id = ? AND business_id = ? "
                       "AND deleted_at IS NULL"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Invoice not found (id=%1)").arg(id));
    return rows.first();
}

QString creditNoteOf(SqliteDb& db, qint64 invoiceId) {
    return db
        .scalar(QStringLiteral("SELECT credit_number FROM credit_notes WHERE invoice_id = ? "
                               "ORDER BY id LIMIT 1"),
                {invoiceId})
        .toString();
}

Reply newestFirst(ActionContext& ctx, const QString& table, const QString& where,
                  const QVariantList& params, const RowJson& toJson) {
    return pagedList(ctx, QStringLiteral("*"),
                     QStringLiteral("FROM %1 WHERE business_id = ? %2").arg(table, where),
                     QVariantList{ctx.caller.businessId} + params,
                     QStringLiteral("date DESC, id DESC"), toJson);
}

QString nextNumber(SqliteDb& db, qint64 businessId, const QString& kind, const QString& prefix) {
    db.execute(QStringLiteral("INSERT INTO document_counters (business_id, kind, last_value) "
                              "VALUES (?, ?, 1) ON CONFLICT (business_id, kind) "
                              "DO UPDATE SET last_value = last_value + 1"),
               {businessId, kind});
    const qint64 value = db.scalar(QStringLiteral("SELECT last_value FROM document_counters "
                                                  "WHERE business_id = ? AND kind = ?"),
                                   {businessId, kind})
                             .toLongLong();
    const QString counter = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
    if (prefix.isEmpty())
        return counter;
    const QChar last = prefix.back();
    return last.isLetterOrNumber() ? prefix + QLatin1Char('-') + counter : prefix + counter;
}

QString settingsPrefix(SqliteDb& db, qint64 businessId, const QString& key,
                       const QString& fallback) {
    const QString prefix = BusinessSettings::storedValue(db, businessId, key).toString().trimmed();
    return prefix.isEmpty() ? fallback : prefix;
}

Customer customer(ActionContext& ctx, const QJsonValue& value) {
    const QString message = QStringLiteral("Please select a customer");
    const qint64 id = requiredId(value, message);
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT id, name, phone, gstin, address, state, balance_paise, "
                       "credit_limit_paise FROM parties "
                       "WHERE id = ? AND business_id = ? AND type = 'customer'"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("Customer not found (id=%1)").arg(id));
    const QVariantMap& r = rows.first();
    Customer c;
    c.id = id;
    c.name = r.value(QStringLiteral("name")).toString();
    c.phone = r.value(QStringLiteral("phone")).toString();
    c.gstin = r.value(QStringLiteral("gstin")).toString();
    c.address = r.value(QStringLiteral("address")).toString();
    c.state = r.value(QStringLiteral("state")).toString();
    c.balancePaise = r.value(QStringLiteral("balance_paise")).toLongLong();
    c.creditLimitPaise = r.value(QStringLiteral("credit_limit_paise")).toLongLong();
    return c;
}

void moveBalance(SqliteDb& db, qint64 businessId, qint64 customerId, qint64 deltaPaise) {
    if (deltaPaise == 0)
        return;
    db.execute(QStringLiteral("UPDATE parties SET balance_paise = balance_paise + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                              "WHERE id = ? AND business_id = ?"),
               {deltaPaise, customerId, businessId});
}

Product product(ActionContext& ctx, const QJsonValue& value) {
    const QString message = QStringLiteral("Please select products for all items");
    const qint64 id = requiredId(value, message);
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT name, hsn_code, unit, purchase_price_paise FROM products "
                       "WHERE id = ? AND business_id = ?"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("Product not found (id=%1)").arg(id));
    const QVariantMap& r = rows.first();
    Product p;
    p.id = id;
    p.name = r.value(QStringLiteral("name")).toString();
    p.hsnCode = r.value(QStringLiteral("hsn_code")).toString();
    p.unit = r.value(QStringLiteral("unit")).toString();
    p.purchasePricePaise = r.value(QStringLiteral("purchase_price_paise")).toLongLong();
    return p;
}

void moveStock(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro) {
    if (deltaMicro == 0)
        return;
    db.execute(QStringLiteral("UPDATE products SET stock_micro = stock_micro + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                              "WHERE id = ? AND business_id = ? AND track_stock = 1"),
               {deltaMicro, productId, businessId});
}

void checkLineFigures(const Money& quantity, const Money& price, const Money& discount,
                      const Money& gstRate) {
    if (!quantity.isPositive())
        throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
    if (price.isNegative())
        throw ApiError(422, QStringLiteral("Price cannot be negative"));
    if (discount.isNegative() || discount > kHundred)
        throw ApiError(422, QStringLiteral("Discount must be from 0 to 100 %"));
    if (gstRate.isNegative() || gstRate > kHundred)
        throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
}

QList<PlainLine> plainLines(ActionContext& ctx) {
    const QJsonValue items = ctx.body.value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        throw ApiError(422, QStringLiteral("Add at least one item"));
    QList<PlainLine> out;
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each item must be an object"));
        const QJsonObject item = v.toObject();
        PlainLine line;
        line.product = product(ctx, item.value(QStringLiteral("product_id")));
        line.quantity = RequestValues::money(item.value(QStringLiteral("quantity")),
                                             QStringLiteral("Quantity must be a number"))
                            .value_or(Money(1));
        line.price = RequestValues::money(item.value(QStringLiteral("price")),
                                          QStringLiteral("Price must be a number"))
                         .value_or(Money());
        line.gstRate = RequestValues::money(item.value(QStringLiteral("gst_rate")),
                                            QStringLiteral("GST rate must be a number"))
                           .value_or(Money());
        checkLineFigures(line.quantity, line.price, Money(), line.gstRate);
        out << line;
    }
    return out;
}

QList<InvoiceLineInput> mathInputs(const QList<PlainLine>& lines) {
    QList<InvoiceLineInput> out;
    for (const PlainLine& l : lines) {
        InvoiceLineInput in;
        in.quantity = l.quantity;
        in.price = l.price;
        in.gstRate = l.gstRate;
        out << in;
    }
    return out;
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace srv::sales
