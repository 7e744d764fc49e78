#pragma once

#include "core/utils/money.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <optional>

namespace srv {

// Amounts are stored in whole paise.
// Rounded half away from zero to the paisa (Money's rounding).
qint64 toPaise(Money amount);
Money fromPaise(qint64 paise);
// Paise as the JSON number sent back (rupees with up to two decimals).
double rupees(qint64 paise);

// Lenient, safe readers of request values. The client sends most numbers as
// decimal text and some as JSON numbers; both are accepted everywhere. A value
// that cannot be read raises ApiError 422 with the message given.
class RequestValues {
public:
    // Text of a body key: a JSON string as it is, a number or boolean in its
    // text form, missing or null → empty. A list or object is refused, and so
    // is text longer than the key's limit (maxLength), with "<Label> is too
    // long (max N characters)." Every module reads its texts through here,
    // so no write stores an unbounded text.
    static QString text(const QJsonObject& body, const QString& key);
    static QString text(const QJsonValue& value, const QString& key);

    // The most characters (after trimming) a text under `key` may have: a
    // limit per known field (name 200, phone 30, notes 2000, …), 1000 for
    // any other.
    static qsizetype maxLength(const QString& key);
    // The largest figure any amount, rate or quantity may have, either
    // way of zero: ₹10,000 crore.
    static Money largestFigure();
    // A day as every form takes one: YYYY-MM-DD, a day of the calendar.
    static bool isDate(const QString& text);

    // An amount that may not be below zero, checked as sent (−0.001 is
    // refused, not rounded to 0 first), then in whole paise.
    static std::optional<qint64> nonNegativePaise(const QJsonValue& value,
                                                  const QString& invalidMessage,
                                                  const QString& negativeMessage);

    // An amount, rate or quantity. Missing, null or blank → none. A JSON
    // number, or decimal text such as "1500", "-2.5", "  12.345 ", is read
    // exactly; anything else ("12abc", "1,500", a list) is refused with
    // `invalidMessage`.
    static std::optional<Money> money(const QJsonValue& value, const QString& invalidMessage);
    // The same amount in whole paise (toPaise).
    static std::optional<qint64> paise(const QJsonValue& value, const QString& invalidMessage);

    // A whole number from text or a JSON number ("12", 12, 12.0). Missing, null
    // or blank → none; anything else is refused with `invalidMessage`.
    static std::optional<qint64> integer(const QJsonValue& value, const QString& invalidMessage);
    static std::optional<qint64> integerFromText(const QString& text,
                                                 const QString& invalidMessage);

    // A yes-or-no value: true or false, 1 or 0, as JSON or as text ("true",
    // "0", any case). Missing, null or blank → none; anything else is refused
    // with "<Label> must be true or false."
    static std::optional<bool> flag(const QJsonValue& value, const QString& key);

    // A record's id: a whole number from 1, as a JSON number or as text;
    // none for anything else (never refused).
    static std::optional<qint64> recordId(const QJsonValue& value);
    // The id a request names its record by: the first of `keys` that holds
    // one, in the body or else the query.
    static std::optional<qint64> namedRecordId(const QJsonObject& body,
                                               const QHash<QString, QString>& query,
                                               const QStringList& keys);
};

}  // namespace srv
