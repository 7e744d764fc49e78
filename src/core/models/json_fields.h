#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringView>
#include <optional>

// Lenient readers of server JSON: of one value (a number that may arrive as a
// JSON number, as text or not at all) and of the fields of one object, shared
// by the record types, the repositories and the server's request reading.
// The server is loose about types; these absorb it once. None of them fails.

// ---- One value ---------------------------------------------------------

// A JSON number as it stands; text trimmed and read as a decimal number
// (optional sign, digits with an optional point, optional exponent);
// anything else (missing, null, a boolean, a list, an object, text that does
// not read or reads beyond the range of a double) gives the fallback.
double parseDouble(const QJsonValue& value, double fallback = 0.0);

// A whole JSON number as it stands, any other number cut toward zero; text
// trimmed and read as a whole decimal number with an optional sign ("12.5"
// does not read); anything else 0. A value outside the range of int does not
// read either (0).
int parseInt(const QJsonValue& value);

// The exact counterpart of parseDouble for amounts, rates and quantities:
// the same texts read, a JSON number is taken by its shortest decimal text,
// and a value that does not read or is out of Money's range gives the
// fallback.
Money parseMoney(const QJsonValue& value, Money fallback = Money());

// As parseMoney, but none where parseMoney would give its fallback.
std::optional<Money> tryParseMoney(const QJsonValue& value);

// Whole decimal text with an optional sign, trimmed; none when it does not
// read or is outside the range of int.
std::optional<int> readWholeNumber(QStringView text);

// The text form of a JSON value: text as it is, a whole number in digits
// (12), any other number in its shortest decimal form (12.5), a boolean as
// "true" or "false", a list or object as compact JSON, missing or null as
// the empty text.
QString jsonTextForm(const QJsonValue& value);

// ---- The fields of one object -------------------------------------------

// Custom item fields: field name → value text.
using CustomFields = QMap<QString, QString>;

namespace jsonfields {

// The value under `key` (missing gives Undefined).
inline QJsonValue at(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key));
}

// A text field. Text is taken as it is (not trimmed); missing or null gives
// `fallback`. A number or boolean is read by its text form (123 → "123") and
// a list or object counts as missing, so one oddly typed field never makes a
// record, and with it a whole page, unreadable.
QString text(const QJsonObject& o, QLatin1String key, const QString& fallback = QString());

// The value's text form (see jsonTextForm); missing or null gives "".
QString textForm(const QJsonObject& o, QLatin1String key);

// The text form, or none when the key is missing or null.
std::optional<QString> optionalTextForm(const QJsonObject& o, QLatin1String key);

// The value under `first`, or, only when that is missing or null, the value
// under `second`. A `first` that is present but empty or unreadable wins.
QJsonValue either(const QJsonObject& o, QLatin1String first, QLatin1String second);

// A flag as the server and the document maps send it: true, any non-zero
// number, or the text 1, true or yes (trimmed, any case) is on; anything else
// is off. Flags that decide tax (is_inter_state) are read through this, so a
// record and a document never disagree about them.
bool flagOn(const QJsonValue& v);

inline bool isAbsent(const QJsonValue& v) {
    return v.isUndefined() || v.isNull();
}

// A JSON number for a Money value.
inline QJsonValue number(Money m) {
    return QJsonValue(m.toDouble());
}
inline QJsonValue number(const std::optional<Money>& m) {
    return m ? QJsonValue(m->toDouble()) : QJsonValue(QJsonValue::Null);
}

}  // namespace jsonfields

// Custom fields as the server sends them: an object of field name to value,
// or that object encoded as JSON text. Text that is blank or does not decode
// to an object, and any other value, give no fields; members that are null or
// whose text form is empty are left out.
CustomFields parseCustomFields(const QJsonValue& value);

// Custom fields as a JSON object of field name to value text.
QJsonObject customFieldsObject(const CustomFields& fields);
