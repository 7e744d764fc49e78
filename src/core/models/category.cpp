/*
 * Converts a product category to and from JSON under the same three keys, with the id and count
 * written as JSON numbers.
 */
#include "core/models/category.h"

#include "core/models/json_fields.h"

Category Category::fromJson(const QJsonObject& o) {
    Category c;
    c.id = parseInt(o.value(QLatin1String("id")));
    c.name = jsonfields::text(o, QLatin1String("name"));
    c.itemCount = parseInt(o.value(QLatin1String("item_count")));
    return c;
}

QJsonObject Category::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("item_count"), itemCount},
    };
}
