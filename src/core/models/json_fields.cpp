/*
 * Reads loosely typed JSON values as doubles, ints, money, flags and text by switching on the type
 * that actually arrived. Numeric text is trimmed and held to a strict grammar before any
 * conversion, so a partly numeric text never gives a partial number. The money readers leave text
 * to Money and share one path, with parseMoney only adding the fallback. jsonTextForm is the
 * common base of the field readers and of parseCustomFields. The functions share no state, so they
 * can be called in any order.
 */
#include "core/models/json_fields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Optional sign, digits with an optional decimal point (at least one digit),
// optional exponent; nothing else.
bool isDecimalNumber(QStringView s) {
    // One cursor moves forward through the text. The digit test checks the bound itself, so it can
    // be asked at the very end of the text.
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto digit = [&](qsizetype k) {
        return k < n && s[k] >= u'0' && s[k] <= u'9';
    };
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    bool any = false;
    while (digit(i)) {
        ++i;
        any = true;
    }
    if (i < n && s[i] == u'.') {
        ++i;
        while (digit(i)) {
            ++i;
            any = true;
        }
    }
    // Digits may stand on either side of the point, so "5." and ".5" pass, while "", "+" and "."
    // stop here.
    if (!any)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-'))
            ++i;
        // An exponent mark must be followed by a digit: "1e5" and "1e-5" pass, "1e" and "1e+" do
        // not.
        if (!digit(i))
            return false;
        while (digit(i)) ++i;
    }
    // The cursor must have used up the whole text; "12kg" stops at 2 of 4 and is refused.
    return i == n;
}

// The grammar check comes first because from_chars would also take "inf" and "nan" and would stop
// quietly at the first character it cannot use.
std::optional<double> readDouble(QStringView text) {
    const QStringView t = text.trimmed();
    if (!isDecimalNumber(t))
        return std::nullopt;
    // The check has let through ASCII characters only, so nothing is lost here. The byte array
    // must outlive the two pointers into it.
    const QByteArray latin = t.toLatin1();
    const char* first = latin.constData();
    const char* last = first + latin.size();
    if (*first == '+')
        ++first;  // from_chars takes no plus sign
    // On a range error from_chars leaves this variable unchanged, which is why that case picks its
    // own result below instead of returning it.
    double v = 0;
    const auto res = std::from_chars(first, last, v);
    if (res.ec == std::errc::result_out_of_range) {
        // Either too large for a double or too close to zero for one; the
        // latter reads as zero.
        if (Money::parse(t))
            return *first == '-' ? -0.0 : 0.0;
        return std::nullopt;
    }
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Infinity also counts as whole, since truncating it changes nothing; callers therefore test the
// magnitude too before casting to an integer.
bool isWhole(double d) {
    return std::trunc(d) == d;
}

}  // namespace

double parseDouble(const QJsonValue& value, double fallback) {
    switch (value.type()) {
        case QJsonValue::Double:
            return value.toDouble();
        case QJsonValue::String:
            return readDouble(value.toString()).value_or(fallback);
        default:
            return fallback;
    }
}

std::optional<int> readWholeNumber(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) {
        negative = t[i] == u'-';
        ++i;
    }
    // Stops empty text and a lone sign, which would otherwise come out of the loop as 0.
    if (i == t.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
        v = v * 10 + (t[i].unicode() - u'0');
        // Tested after each digit, so the next multiplication starts from at most 2147483648 and
        // cannot overflow 64 bits. The extra 1 lets through the magnitude of the smallest int,
        // whose sign is applied only after the loop.
        if (v > qint64(std::numeric_limits<int>::max()) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    // Settles that extra 1: "-2147483648" reads, "2147483648" does not.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return int(v);
}

int parseInt(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Double: {
            // Cut before the range test, so 2147483647.9 still gives 2147483647. The test has to
            // precede the cast, because converting a double that does not fit an int is undefined.
            const double d = std::trunc(value.toDouble());
            if (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max()) {
                return 0;
            }
            return int(d);
        }
        case QJsonValue::String:
            return readWholeNumber(value.toString()).value_or(0);
        default:
            return 0;
    }
}

std::optional<Money> tryParseMoney(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // Whole amounts are common and need no detour through text.
            if (isWhole(d) && std::abs(d) <= 9e12)
                return Money(qint64(d));
            // Reached by fractions such as 12.5 and by values beyond the bound above, infinity
            // included.
            return Money::tryFromDouble(d);
        }
        case QJsonValue::String:
            // The view points into a temporary string that lives until the end of this statement,
            // so it must not be kept in a variable.
            return Money::parse(QStringView(value.toString()).trimmed());
        default:
            return std::nullopt;
    }
}

Money parseMoney(const QJsonValue& value, Money fallback) {
    return tryParseMoney(value).value_or(fallback);
}

QString jsonTextForm(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Double: {
            const double d = value.toDouble();
            // The bound keeps the cast within 64 bits. toInteger is asked again because a double
            // holds whole numbers exactly only up to 2^53: an id of 9007199254740993 keeps its
            // last digit this way.
            if (isWhole(d) && std::abs(d) < 9e18)
                return QString::number(value.toInteger(qint64(d)));
            char buf[64];
            // Without a precision, to_chars writes the shortest digits that read back to the same
            // double. It adds no terminating zero, so the length is passed on explicitly.
            const auto res = std::to_chars(buf, buf + sizeof buf, d);
            return QString::fromLatin1(buf, res.ptr - buf);
        }
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Array:
            return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
        case QJsonValue::Object:
            return QString::fromUtf8(
                QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
        default:
            return QString();
    }
}

namespace jsonfields {

// Differs from textForm for a list or object: that one gives its compact JSON, this one the
// fallback.
QString text(const QJsonObject& o, QLatin1String key, const QString& fallback) {
    const QJsonValue v = o.value(key);
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
        case QJsonValue::Bool:
            return jsonTextForm(v);
        default:
            return fallback;
    }
}

QString textForm(const QJsonObject& o, QLatin1String key) {
    return jsonTextForm(o.value(key));
}

// Lets a caller tell a field sent as empty text, which gives "", from one not sent at all.
std::optional<QString> optionalTextForm(const QJsonObject& o, QLatin1String key) {
    const QJsonValue v = o.value(key);
    if (isAbsent(v))
        return std::nullopt;
    return jsonTextForm(v);
}

QJsonValue either(const QJsonObject& o, QLatin1String first, QLatin1String second) {
    const QJsonValue v = o.value(first);
    return isAbsent(v) ? o.value(second) : v;
}

// Numbers and texts follow different rules: the number 2 is on, the text "2" is off.
bool flagOn(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::Bool:
            return v.toBool();
        case QJsonValue::Double:
            return v.toDouble() != 0;
        case QJsonValue::String: {
            const QString t = v.toString().trimmed().toLower();
            return t == QLatin1String("1") || t == QLatin1String("true") ||
                   t == QLatin1String("yes");
        }
        default:
            return false;
    }
}

}  // namespace jsonfields

CustomFields parseCustomFields(const QJsonValue& value) {
    QJsonObject fields;
    // Both ways of sending the fields are brought to one object first, so the filtering below is
    // written once.
    if (value.isString()) {
        const QString text = value.toString();
        if (text.trimmed().isEmpty())
            return {};
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
        if (!doc.isObject())
            return {};
        fields = doc.object();
    } else if (value.isObject()) {
        fields = value.toObject();
    } else {
        return {};
    }
    CustomFields out;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it) {
        if (it.value().isNull())
            continue;
        const QString text = jsonTextForm(it.value());
        // Only an empty text form is dropped; 0 and false stay, as "0" and "false".
        if (!text.isEmpty())
            out.insert(it.key(), text);
    }
    return out;
}

// Values go out as text whatever type they came in as: a field read from the number 12 is written
// as "12".
QJsonObject customFieldsObject(const CustomFields& fields) {
    QJsonObject out;
    for (auto f = fields.constBegin(); f != fields.constEnd(); ++f) out.insert(f.key(), f.value());
    return out;
}
