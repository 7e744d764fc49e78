#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

// Lenient readers of the fields of one server JSON object, shared by the
// record types. The server is loose about types; these absorb it once.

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
