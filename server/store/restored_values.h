#pragma once

#include <QJsonValue>
#include <QString>

namespace srv {

// What a restore takes in a backup's values: what the forms take in the
// same fields (base/request_values.h, base/field_limits.h), so a backup
// cannot put in a value no form could, such as a name of 60 MB or "abc"
// where an amount goes.
namespace RestoredValues {

// Refuses (ApiError 422, in words that name the table, the row by its place
// in the file and its id, and the column) a value that breaks its column's
// rule: a text longer than its field takes; in a column of whole numbers
// anything but a whole number (or true, false), an amount or a quantity
// beyond what the books hold; a list or an object anywhere. A null passes.
void check(const QString& table, const QString& column, const QString& declaredType,
           const QJsonValue& value, qint64 rowNumber, const QJsonValue& rowId);

// The most characters a text of the table's column may hold: the limit of
// the form field it is written from, or for a text the server writes
// itself, the most it writes.
qsizetype textLimit(const QString& table, const QString& column);

}  // namespace RestoredValues

}  // namespace srv
