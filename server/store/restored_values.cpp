#include "store/restored_values.h"

#include "base/field_limits.h"
#include "base/reply.h"
#include "base/request_values.h"

#include <QHash>
#include <QLocale>
#include <cmath>

namespace srv::RestoredValues {

namespace {

// Texts kept under another column name than the form field they come from:
// a document's copy of its party's or product's details, a godown's name on
// a transfer.
const QHash<QString, QString>& copiedFrom() {
    static const QHash<QString, QString> fields{
        {QStringLiteral("party_name"), QStringLiteral("name")},
        {QStringLiteral("customer_name"), QStringLiteral("name")},
        {QStringLiteral("vendor_name"), QStringLiteral("name")},
        {QStringLiteral("product_name"), QStringLiteral("name")},
        {QStringLiteral("from_name"), QStringLiteral("name")},
        {QStringLiteral("to_name"), QStringLiteral("name")},
        {QStringLiteral("title"), QStringLiteral("name")},
        {QStringLiteral("party_phone"), QStringLiteral("phone")},
        {QStringLiteral("party_gstin"), QStringLiteral("gstin")},
        {QStringLiteral("party_state"), QStringLiteral("state")},
    };
    return fields;
}

qsizetype serverWritten(const QString& table, const QString& column) {
    const qsizetype plain = RequestValues::maxLength(QString());
    // A product's custom fields as JSON: every field's name and value, each
    // character escaped at worst (\uXXXX), with its quotes, colon and comma.
    constexpr qsizetype kEscaped = 6;
    const qsizetype customFields =
        kMaxItemFields * ((kMaxItemFieldNameLength + kMaxItemFieldValueLength) * kEscaped + 6) + 2;
    static const QHash<QString, qsizetype> byColumn{
        {QStringLiteral("custom_fields"), customFields},
        // Typed one to a line, kept separated by ", ".
        {QStringLiteral("serial_nos"), 2 * RequestValues::maxLength(QStringLiteral("serial_nos"))},
        // A Tally voucher's identity: up to four texts and their separators.
        {QStringLiteral("identity"), 4 * plain + 3},
        // A refusal's words, which may quote a text of the document.
        {QStringLiteral("error"), 2 * plain},
        {QStringLiteral("last_error"), 2 * plain},
        {QStringLiteral("signed_qr"), kMaxSignedQrLength},
    };
    static const QHash<QString, qsizetype> byTable{
        {QStringLiteral("item_fields.name"), kMaxItemFieldNameLength},
        {QStringLiteral("categories.name"), kMaxCategoryNameLength},
        {QStringLiteral("units.name"), kMaxUnitTextLength},
        {QStringLiteral("units.symbol"), kMaxUnitTextLength},
    };
    if (const auto it = byTable.constFind(table + QLatin1Char('.') + column); it != byTable.cend())
        return *it;
    return byColumn.value(column, -1);
}

[[noreturn]] void refuse(const QString& table, const QString& column, qint64 rowNumber,
                         const QJsonValue& rowId, const QString& why) {
    const QString id =
        rowId.isDouble() ? QStringLiteral(" (id %1)").arg(rowId.toInteger()) : QString();
    throw ApiError(422, QStringLiteral("The backup cannot be restored: row %1 of %2%3, %4 %5.")
                            .arg(rowNumber)
                            .arg(table.left(60), id, column.left(60), why));
}

}  // namespace

qsizetype textLimit(const QString& table, const QString& column) {
    if (const qsizetype written = serverWritten(table, column); written >= 0)
        return written;
    return RequestValues::maxLength(copiedFrom().value(column, column));
}

void check(const QString& table, const QString& column, const QString& declaredType,
           const QJsonValue& value, qint64 rowNumber, const QJsonValue& rowId) {
    const QLocale english(QLocale::English, QLocale::India);
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return;
        case QJsonValue::Array:
        case QJsonValue::Object:
            refuse(table, column, rowNumber, rowId, QStringLiteral("is a list, not a value"));
        default:
            break;
    }
    const QString type = declaredType.toUpper();
    if (type.contains(QLatin1String("INT"))) {
        if (value.isBool())
            return;
        const double d = value.toDouble(std::nan(""));
        if (!value.isDouble() || !std::isfinite(d) || d != std::trunc(d))
            refuse(table, column, rowNumber, rowId, QStringLiteral("must be a whole number"));
        // Amounts in paise, quantities and rates in millionths: no larger
        // than the largest figure a form takes; any other whole number
        // (an id, a count) no larger than a JSON number holds exactly.
        const qint64 largest = RequestValues::largestFigure().units();
        const double bound = column.endsWith(QLatin1String("_paise"))
                                 ? double(toPaise(RequestValues::largestFigure()))
                             : column.endsWith(QLatin1String("_micro")) ? double(largest)
                                                                        : 9007199254740992.0;
        if (std::fabs(d) > bound)
            refuse(table, column, rowNumber, rowId,
                   QStringLiteral("is beyond what the books hold"));
        return;
    }
    if (type.contains(QLatin1String("REAL"))) {
        if (!value.isDouble())
            refuse(table, column, rowNumber, rowId, QStringLiteral("must be a number"));
        return;
    }
    if (!value.isString())
        return;  // a number or true, false in a text: short, in its text form
    const qsizetype size = value.toString().size();
    if (type.contains(QLatin1String("BLOB"))) {
        if (size > (kMaxImageBytes + 2) / 3 * 4)
            refuse(table, column, rowNumber, rowId,
                   QStringLiteral("holds more than %1 MB").arg(kMaxImageBytes >> 20));
        return;
    }
    const qsizetype limit = textLimit(table, column);
    if (size > limit)
        refuse(table, column, rowNumber, rowId,
               QStringLiteral("holds %1 characters; it may hold at most %2")
                   .arg(english.toString(size), english.toString(limit)));
}

}  // namespace srv::RestoredValues
