/*
 * Reads the loosely typed argument of a route into the value a screen asks for. Each reader
 * compares the QVariant's exact type instead of trying conversions, so an invalid or unexpected
 * argument ends in an empty optional, false or the first tab. wholeNumber() and stringKeyedMap()
 * are the base: the id readers and the record readers try a plain number or the stored C++ type
 * first and then fall back to a map.
 */
#include "ui_base/routes/route_arguments.h"

#include "core/models/invoice.h"
#include "core/models/json_fields.h"

#include <QJsonValue>
#include <QMetaType>
#include <cmath>

namespace route_args {

// The switch lists integer types because toLongLong() alone would also convert the text "42" or
// the fraction 4.2, which must not count here.
std::optional<qint64> wholeNumber(const QVariant& argument) {
    switch (argument.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Short:
        case QMetaType::UShort:
            return argument.toLongLong();
        default:
            return std::nullopt;
    }
}

std::optional<QJsonObject> stringKeyedMap(const QVariant& argument) {
    if (argument.metaType() == QMetaType::fromType<QJsonObject>())
        return argument.toJsonObject();
    if (argument.metaType() == QMetaType::fromType<QVariantMap>())
        return QJsonObject::fromVariantMap(argument.toMap());
    return std::nullopt;
}

bool isText(const QVariant& argument, const QString& text) {
    return argument.metaType() == QMetaType::fromType<QString>() && argument.toString() == text;
}

bool isNewBusiness(const QVariant& argument) {
    return isText(argument, QStringLiteral("new_business"));
}

// With three tabs, 2 gives 2, while 3, -1 and a text give 0. The range is checked on the 64-bit
// value, before the cast could cut it down.
int initialTab(const QVariant& argument, int tabCount) {
    const auto n = wholeNumber(argument);
    return n && *n >= 0 && *n < tabCount ? static_cast<int>(*n) : 0;
}

// Adds the Invoice type to what recordId() reads; numbers, saved documents and maps come out the
// same from both.
std::optional<qint64> invoiceId(const QVariant& argument) {
    if (const auto n = wholeNumber(argument))
        return n;
    if (argument.metaType() == QMetaType::fromType<Invoice>())
        return argument.value<Invoice>().id;
    return recordId(argument);
}

std::optional<qint64> recordId(const QVariant& argument) {
    if (const auto n = wholeNumber(argument))
        return n;
    if (argument.metaType() == QMetaType::fromType<SalesDoc>())
        return argument.value<SalesDoc>().id;
    const auto map = stringKeyedMap(argument);
    if (!map)
        return std::nullopt;
    // The id is read through its text, so 42 and "42" are the same invoice.
    const QJsonValue id = map->value(QStringLiteral("id"));
    if (id.isDouble()) {
        const double d = id.toDouble();
        // Below 9.0e15 a double still holds each whole number exactly. 42.0 passes; 42.5, NaN and
        // infinity give nothing.
        if (std::trunc(d) == d && std::abs(d) < 9.0e15)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    if (id.isString()) {
        bool ok = false;
        // " 42 " reads as 42; an empty text or "4.2" leaves ok false and falls through to nothing.
        const qint64 n = id.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

// Unlike recordId(), this keeps the id as the JSON value it came as, so a text that is no number
// still passes.
std::optional<QJsonValue> documentId(const QVariant& argument) {
    if (argument.metaType() == QMetaType::fromType<SalesDoc>()) {
        const SalesDoc doc = argument.value<SalesDoc>();
        return doc.id ? std::optional<QJsonValue>(QJsonValue(*doc.id)) : std::nullopt;
    }
    const auto map = stringKeyedMap(argument);
    if (!map)
        return std::nullopt;
    const QJsonValue id = map->value(QStringLiteral("id"));
    if (jsonfields::isAbsent(id))
        return std::nullopt;
    return id;
}

// `order` matters only for a map; a SalesDoc is returned as it is.
std::optional<SalesDoc> salesDoc(const QVariant& argument, bool order) {
    if (argument.metaType() == QMetaType::fromType<SalesDoc>())
        return argument.value<SalesDoc>();
    if (const auto map = stringKeyedMap(argument))
        return SalesDoc::fromJson(*map, order);
    return std::nullopt;
}

std::optional<SimpleNote> note(const QVariant& argument, NoteKind kind) {
    if (argument.metaType() == QMetaType::fromType<SimpleNote>())
        return argument.value<SimpleNote>();
    if (const auto map = stringKeyedMap(argument))
        return SimpleNote::fromJson(kind, *map);
    return std::nullopt;
}

bool opensCreateForm(const QVariant& argument) {
    return isText(argument, QStringLiteral("open_create_form"));
}

// Any map is enough: a missing or non-text name falls back to `defaultName`, and a missing or
// non-text type to "customer".
std::optional<PartyArgument> party(const QVariant& argument, const QString& defaultName) {
    const auto map = stringKeyedMap(argument);
    if (!map)
        return std::nullopt;
    PartyArgument p;
    p.partyId = jsonfields::either(*map, QLatin1String("party_id"), QLatin1String("id"));
    const QJsonValue name = map->value(QStringLiteral("party_name"));
    p.partyName = name.isString() ? name.toString() : defaultName;
    const QJsonValue type = map->value(QStringLiteral("type"));
    p.type = type.isString() ? type.toString() : QStringLiteral("customer");
    return p;
}

}  // namespace route_args
