/*
 * Reads values out of a JSON request body as text, money, paise or whole numbers. Null, missing or
 * blank input gives nullopt from the optional readers, while input that is present but malformed
 * throws a 422 ApiError with the caller's message. Amounts go through money before paise converts
 * them, and strings reach integerFromText through integer.
 */
#include "http/request_values.h"

#include "core/utils/value_parsers.h"
#include "http/reply.h"

#include <QRegularExpression>
#include <cmath>

namespace srv {

namespace {
constexpr qint64 kUnitsPerPaisa = Money::kScale / 100;

bool isBlank(const QJsonValue& value) {
    return value.isNull() || value.isUndefined() ||
           (value.isString() && value.toString().trimmed().isEmpty());
}
}  // namespace

qint64 toPaise(Money amount) {
    // Rounding to two decimals first leaves a whole number of paise, so the division drops
    // nothing: 12.344 rupees becomes 12.34, then 1234.
    return amount.round(2).units() / kUnitsPerPaisa;
}

Money fromPaise(qint64 paise) {
    return Money(paise) / Money(100);
}

double rupees(qint64 paise) {
    return double(paise) / 100.0;
}

QString RequestValues::text(const QJsonObject& body, const QString& key) {
    return text(body.value(key), key);
}

QString RequestValues::text(const QJsonValue& value, const QString& key) {
    if (value.isArray() || value.isObject())
        throw ApiError(422, QStringLiteral("%1 must be text").arg(key));
    return jsonTextForm(value);
}

std::optional<Money> RequestValues::money(const QJsonValue& value, const QString& invalidMessage) {
    if (isBlank(value))
        return std::nullopt;
    const auto amount = tryParseMoney(value);
    if (!amount)
        throw ApiError(422, invalidMessage);
    return amount;
}

std::optional<qint64> RequestValues::paise(const QJsonValue& value, const QString& invalidMessage) {
    const auto amount = money(value, invalidMessage);
    if (!amount)
        return std::nullopt;
    // A MoneyError from the conversion becomes the same 422 as an unreadable amount.
    try {
        return toPaise(*amount);
    } catch (const MoneyError&) {
        throw ApiError(422, invalidMessage);
    }
}

std::optional<qint64> RequestValues::integer(const QJsonValue& value,
                                             const QString& invalidMessage) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String:
            return integerFromText(value.toString(), invalidMessage);
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // 9e15 is below 2^53, so each whole number accepted is exact in a double and the cast
            // to qint64 cannot overflow. 2.0 passes, 2.5 does not.
            if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9e15)
                throw ApiError(422, invalidMessage);
            return qint64(d);
        }
        default:
            throw ApiError(422, invalidMessage);
    }
}

std::optional<qint64> RequestValues::integerFromText(const QString& text,
                                                     const QString& invalidMessage) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Fifteen digits always fit a qint64. Only zeros may follow the point: "+12.00" is cut to
    // "+12" and gives 12, while "12.5" is refused.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,15}(?:\\.0*)?$"));
    if (!pattern.match(t).hasMatch())
        throw ApiError(422, invalidMessage);
    return t.section(QLatin1Char('.'), 0, 0).toLongLong();
}

}  // namespace srv
