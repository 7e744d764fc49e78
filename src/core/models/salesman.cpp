/*
 * Reads a salesman from a JSON object, passing each field through the lenient readers of
 * jsonfields.
 */
#include "core/models/salesman.h"

#include "core/models/json_fields.h"

using namespace jsonfields;

Salesman Salesman::fromJson(const QJsonObject& o) {
    Salesman s;
    s.id = parseInt(at(o, "id"));
    s.name = text(o, QLatin1String("name"));
    s.phone = text(o, QLatin1String("phone"));
    s.commissionPct = parseMoney(at(o, "commission_pct"));
    return s;
}
