/*
 * Reads a customer or vendor record from JSON, writes it back under the same keys and builds the
 * body of an add or update. Reading passes texts through the shared lenient helper, and the id and
 * balance through number parsers. A record's balance is written as a number, while the body
 * carries its opening balance as the text it was given.
 */
#include "core/models/party.h"

#include "core/models/json_fields.h"

using namespace jsonfields;

Party Party::fromJson(const QJsonObject& o) {
    Party p;
    p.id = parseInt(o.value(QLatin1String("id")));
    p.name = text(o, QLatin1String("name"));
    p.email = text(o, QLatin1String("email"));
    p.phone = text(o, QLatin1String("phone"));
    p.gstin = text(o, QLatin1String("gstin"));
    p.address = text(o, QLatin1String("address"));
    p.city = text(o, QLatin1String("city"));
    p.state = text(o, QLatin1String("state"));
    p.pincode = text(o, QLatin1String("pincode"));
    p.balance = parseMoney(o.value(QLatin1String("balance")));
    return p;
}

QJsonObject Party::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},           {QStringLiteral("name"), name},
        {QStringLiteral("email"), email},     {QStringLiteral("phone"), phone},
        {QStringLiteral("gstin"), gstin},     {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},       {QStringLiteral("state"), state},
        {QStringLiteral("pincode"), pincode}, {QStringLiteral("balance"), number(balance)},
    };
}

QJsonObject PartyBody::toJson() const {
    QJsonObject o{
        {QStringLiteral("name"), name},
        {QStringLiteral("phone"), phone},
        {QStringLiteral("email"), email},
        {QStringLiteral("gstin"), gstin},
        {QStringLiteral("address"), address},
        {QStringLiteral("city"), city},
        {QStringLiteral("state"), state},
        {QStringLiteral("pincode"), pincode},
        {QStringLiteral("opening_balance"), openingBalance},
        {QStringLiteral("balance_type"), balanceType},
    };
    // Tests whether a value is held, not what it is: a limit of 0 is still sent, and only an unset
    // optional leaves the key out.
    if (creditLimit)
        o.insert(QStringLiteral("credit_limit"), number(*creditLimit));
    if (priceLevel)
        o.insert(QStringLiteral("price_level"), *priceLevel);
    return o;
}
