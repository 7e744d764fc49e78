// /business_plus.php `item_fields` and `save_item_fields`: the extra named
// fields every product of a business carries, each printed on invoices or
// not. A save replaces the whole set, in the order sent.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

// Both actions build their `data` here, so a save replies in the same shape as a listing. Sorting
// by position gives the fields back in the order they were sent, and a business without rows gets
// an empty array.
QJsonArray storedFields(ActionContext& ctx) {
    const auto rows = ctx.db().query(QStringLiteral("SELECT name, show_on_invoice FROM item_fields "
                                                    "WHERE business_id = ? ORDER BY position"),
                                     {ctx.caller.businessId});
    QJsonArray data;
    for (const QVariantMap& r : rows)
        data.append(QJsonObject{
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("show_on_invoice"),
             r.value(QStringLiteral("show_on_invoice")).toLongLong() != 0},
        });
    return data;
}

Reply listItemFields(ActionContext& ctx) {
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), storedFields(ctx)}});
}

// Printed when asked (RequestValues::flag); not when left out.
bool printFlag(const QJsonValue& v) {
    return RequestValues::flag(v, QStringLiteral("show_on_invoice")).value_or(false);
}

// Everything is checked and collected in `parsed` before the first statement changes the table, so
// a bad entry anywhere in the list throws while the stored rows are still untouched. New checks
// belong above the DELETE.
Reply saveItemFields(ActionContext& ctx) {
    const QJsonValue fields = ctx.body.value(QStringLiteral("fields"));
    // A missing `fields` key fails here too, which keeps it apart from an empty list: `[]` passes,
    // and the save then removes every field of the business.
    if (!fields.isArray())
        throw ApiError(422, QStringLiteral("Fields must be a list"));
    if (fields.toArray().size() > kMaxItemFields)
        throw ApiError(
            422,
            QStringLiteral("A business can define at most %1 item fields.").arg(kMaxItemFields));
    struct Field {
        QString name;
        bool print = false;
    };
    QList<Field> parsed;
    for (const QJsonValue& v : fields.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each field must be an object"));
        const QJsonObject o = v.toObject();
        // Trimming comes before both checks below, so a name of only spaces counts as empty and
        // outer spaces use up none of the length limit.
        const QString name =
            RequestValues::text(o.value(QStringLiteral("name")), QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            throw ApiError(422, QStringLiteral("Every field needs a name"));
        // QString::size counts UTF-16 units, so a character outside the basic plane, such as an
        // emoji, counts as two.
        if (name.size() > kMaxItemFieldNameLength)
            throw ApiError(422, QStringLiteral("Field name is too long (%1 characters at most)")
                                    .arg(kMaxItemFieldNameLength));
        parsed.append({name, printFlag(o.value(QStringLiteral("show_on_invoice")))});
    }
    SqliteDb& db = ctx.db();
    db.execute(QStringLiteral("DELETE FROM item_fields WHERE business_id = ?"),
               {ctx.caller.businessId});
    // The list index becomes the position: the first field sent gets 0, the second 1. The old rows
    // are already deleted, so numbering starts afresh with each save.
    for (qsizetype i = 0; i < parsed.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO item_fields (business_id, position, name, "
                                  "show_on_invoice) VALUES (?, ?, ?, ?)"),
                   {ctx.caller.businessId, qint64(i), parsed[i].name, int(parsed[i].print)});
    return Reply::ok(QStringLiteral("Item fields saved"),
                     {{QStringLiteral("data"), storedFields(ctx)}});
}

}  // namespace

void registerItemFieldActions(ActionRegistry& registry) {
    registry.add("business_plus", {
                                      {"item_fields", Method::Get, listItemFields},
                                      {"save_item_fields", Method::Post, saveItemFields},
                                  });
}

}  // namespace srv
