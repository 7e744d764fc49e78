/*
 * Converts a vendor to and from JSON under the same ten keys. Texts go through the shared field
 * reader, while the id and the balance have parsers of their own.
 */
#include "core/models/vendor.h"

#include "core/models/json_fields.h"
#include "core/utils/value_parsers.h"

using namespace jsonfields;

Vendor Vendor::fromJson(const QJsonObject& o) {
    Vendor v;
    v.id = parseInt(o.value(QLatin1String("id")));
    v.name = text(o, QLatin1String("name"));
    v.email = text(o, QLatin1String("email"));
    v.phone = text(o, QLatin1String("phone"));
    v.gstin = text(o, QLatin1String("gstin"));
    v.address = text(o, QLatin1String("address"));
    v.city = text(o, QLatin1String("city"));
    v.state = text(o, QLatin1String("state"));
    v.pincode = text(o, QLatin1String("pincode"));
    // The balance is read with `parseMoney` and written by `toJson` with `number`. Change the two
    // together, or a vendor written out may not read back with the same balance.
    v.balance = parseMoney(o.value(QLatin1String("balance")));
    return v;
}

QJsonObject Vendor::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},           {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},     {QStringLiteral("phone"), phone},
        {QStringLiteral("gstin"), gstin},     {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},       {QStringLiteral("state"), state},
        {QStringLiteral("pincode"), pincode}, {QStringLiteral("balance"), number(balance)},
    };
}
