#include "http/request_values.h"

#include "core/utils/money.h"
#include "http/reply.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringView>
#include <cmath>

namespace srv {

namespace {
QString numberText(double d) {
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

// Rounded half away from zero to the paisa.
qint64 toPaise(const Money& amount, const QString& invalidMessage) {
    try {
        return amount.round(2).units() / (Money::kScale / 100);
    } catch (const MoneyError&) {
        throw ApiError(422, invalidMessage);
    }
}
}  // namespace

QString RequestValues::text(const QJsonObject& body, const QString& key) {
    return text(body.value(key), key);
}

QString RequestValues::text(const QJsonValue& value, const QString& key) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double d = value.toDouble();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
                return QString::number(qint64(d));
            return numberText(d);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return {};
        default:
            throw ApiError(422, QStringLiteral("%1 must be text").arg(key));
    }
}

std::optional<qint64> RequestValues::paise(const QJsonValue& value, const QString& invalidMessage) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return std::nullopt;
        case QJsonValue::String:
            return paiseFromText(value.toString(), invalidMessage);
        case QJsonValue::Double: {
            // Through the shortest decimal text, so 1.005 is read as 1.005, not 1.00499…
            const auto amount = Money::tryFromDouble(value.toDouble());
            if (!amount)
                throw ApiError(422, invalidMessage);
            return toPaise(*amount, invalidMessage);
        }
        default:
            throw ApiError(422, invalidMessage);
    }
}

std::optional<qint64> RequestValues::paiseFromText(const QString& text,
                                                   const QString& invalidMessage) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const auto amount = Money::parse(QStringView(t));
    if (!amount)
        throw ApiError(422, invalidMessage);
    return toPaise(*amount, invalidMessage);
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
    static const QRegularExpression pattern(QStringLiteral("^[+-]?\\d{1,15}(?:\\.0*)?$"));
    if (!pattern.match(t).hasMatch())
        throw ApiError(422, invalidMessage);
    return t.section(QLatin1Char('.'), 0, 0).toLongLong();
}

double RequestValues::rupees(qint64 paise) {
    return double(paise) / 100.0;
}

}  // namespace srv
