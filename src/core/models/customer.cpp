#include "core/models/customer.h"

#include "core/models/json_fields.h"
#include "core/utils/value_parsers.h"

using namespace jsonfields;

Customer Customer::fromJson(const QJsonObject& o) {
    Customer c;
    c.id = parseInt(o.value(QLatin1String("id")));
    c.name = text(o, QLatin1String("name"));
    c.email = text(o, QLatin1String("email"));
    c.phone = text(o, QLatin1String("phone"));
    c.gstin = text(o, QLatin1String("gstin"));
    c.address = text(o, QLatin1String("address"));
    c.city = text(o, QLatin1String("city"));
    c.state = text(o, QLatin1String("state"));
    c.pincode = text(o, QLatin1String("pincode"));
    c.balance = parseMoney(o.value(QLatin1String("balance")));
    c.creditLimit = parseMoney(o.value(QLatin1String("credit_limit")));
    const bool wholesale =
        textForm(o, QLatin1String("price_level")).toUpper() == QLatin1String("WHOLESALE");
    c.priceLevel = wholesale ? QStringLiteral("WHOLESALE") : QStringLiteral("RETAIL");
    return c;
}

QJsonObject Customer::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("gstin"), gstin},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("state"), state},
        {QStringLiteral("pincode"), pincode},
        {QStringLiteral("balance"), number(balance)},
        {QStringLiteral("credit_limit"), number(creditLimit)},
        {QStringLiteral("price_level"), priceLevel},
    };
}
