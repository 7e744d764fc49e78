/*
 * Maps customers to and from JSON, leaving the shared party fields to Party and adding the credit
 * limit and price level on top.
 */
#include "core/models/customer.h"

#include "core/models/json_fields.h"

using namespace jsonfields;

Customer Customer::fromJson(const QJsonObject& o) {
    Customer c{Party::fromJson(o)};
    c.creditLimit = parseMoney(o.value(QLatin1String("credit_limit")));
    // Any text other than WHOLESALE, whatever its case, reads as RETAIL, so a customer that was
    // read holds one of these two.
    const bool wholesale =
        textForm(o, QLatin1String("price_level")).toUpper() == QLatin1String("WHOLESALE");
    c.priceLevel = wholesale ? QStringLiteral("WHOLESALE") : QStringLiteral("RETAIL");
    return c;
}

QJsonObject Customer::toJson() const {
    QJsonObject o = Party::toJson();
    o.insert(QStringLiteral("credit_limit"), number(creditLimit));
    o.insert(QStringLiteral("price_level"), priceLevel);
    return o;
}

QJsonObject NewCustomer::toJson() const {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("phone"), phone},
            {QStringLiteral("company_id"), companyId}};
}
