#include "modules/sales_common.h"

#include "core/database/sqlite_db.h"
#include "http/request_values.h"
#include "http/server_config.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>

namespace srv::sales {

namespace {
constexpr qint64 kUnitsPerPaisa = Money::kScale / 100;
const Money kHundred = 100;
}  // namespace

Handler guarded(Handler handler) {
    return [handler = std::move(handler)](ActionContext& ctx) -> Reply {
        try {
            return handler(ctx);
        } catch (const MoneyError& e) {
            throw ApiError(422, e.text());
        }
    };
}

std::optional<Money> decimal(const QJsonValue& value, const QString& invalidMessage) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String: {
            const QString t = value.toString().trimmed();
            if (t.isEmpty())
                return std::nullopt;
            const auto m = Money::parse(QStringView(t));
            if (!m)
                throw ApiError(422, invalidMessage);
            return m;
        }
        case QJsonValue::Double: {
            const auto m = Money::tryFromDouble(value.toDouble());
            if (!m)
                throw ApiError(422, invalidMessage);
            return m;
        }
        default:
            throw ApiError(422, invalidMessage);
    }
}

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
    return d.toString(Qt::ISODate);
}

QString today(const ActionContext& ctx) {
    return QDateTime::fromSecsSinceEpoch(ctx.config.now())
        .toLocalTime()
        .date()
        .toString(Qt::ISODate);
}

QString trimmed(const QJsonObject& body, const QString& key) {
    return RequestValues::text(body, key).trimmed();
}

qint64 toPaise(Money amount) {
    return amount.round(2).units() / kUnitsPerPaisa;
}

Money fromPaise(qint64 paise) {
    return Money(paise) / kHundred;
}

double rupees(qint64 paise) {
    return RequestValues::rupees(paise);
}

double microNumber(qint64 units) {
    return Money::fromUnits(units).toDouble();
}

QString moneyText(qint64 paise) {
    return fromPaise(paise).toString(2);
}

Paging paging(const ActionContext& ctx) {
    const QString invalid = QStringLiteral("Page and limit must be whole numbers from 1");
    const auto page = RequestValues::integerFromText(ctx.param(QStringLiteral("page")), invalid);
    const auto limit = RequestValues::integerFromText(ctx.param(QStringLiteral("limit")), invalid);
    if ((page && *page < 1) || (limit && *limit < 1))
        throw ApiError(422, invalid);
    Paging p;
    p.limit = limit;
    p.page = limit ? page.value_or(1) : 1;
    return p;
}

QString likePattern(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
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
    const QVariant stored = db.scalar(
        QStringLiteral("SELECT value FROM business_settings WHERE business_id = ? AND key = ?"),
        {businessId, key});
    if (stored.isNull())
        return fallback;
    // Values are stored as JSON text; wrap to read a bare JSON string.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArrayLiteral("[") + stored.toString().toUtf8() + QByteArrayLiteral("]"));
    const QString prefix = doc.array().at(0).toString().trimmed();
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
        line.quantity = decimal(item.value(QStringLiteral("quantity")),
                                QStringLiteral("Quantity must be a number"))
                            .value_or(Money(1));
        line.price =
            decimal(item.value(QStringLiteral("price")), QStringLiteral("Price must be a number"))
                .value_or(Money());
        line.gstRate = decimal(item.value(QStringLiteral("gst_rate")),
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

qint64 rowId(const QVariant& value) {
    return value.toLongLong();
}

}  // namespace srv::sales
