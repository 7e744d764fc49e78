/*
 * Reads and replaces the custom item field definitions over the server API. Both calls turn the
 * reply's `data` member into records through definitionsOf. A missing member therefore reads as an
 * empty list in fetch, while save looks for the member first, to tell a reply without it from a
 * set that is now empty.
 */
#include "core/repositories/item_fields_repository.h"

#include "core/models/json_fields.h"

namespace {

const QString kModule = QStringLiteral("/business_plus.php");

// Absent or null: no definitions.
QList<ItemFieldDef> definitionsOf(const QJsonValue& data) {
    QList<ItemFieldDef> out;
    if (jsonfields::isAbsent(data))
        return out;
    for (const QJsonObject& row : objectRows(data, "item field list in the server's reply"))
        out.append(ItemFieldDef::fromJson(row));
    return out;
}

}  // namespace

ItemFieldsRepository& ItemFieldsRepository::instance() {
    static ItemFieldsRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<QList<ItemFieldDef>> ItemFieldsRepository::fetch() {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("item_fields"));
    const QJsonObject reply = co_await api().get(kModule, params);
    co_return definitionsOf(reply.value(QStringLiteral("data")));
}

QCoro::Task<std::optional<QList<ItemFieldDef>>> ItemFieldsRepository::save(
    QList<ItemFieldDef> defs) {
    QJsonArray fields;
    for (const ItemFieldDef& d : defs) fields.append(d.toJson());
    const QJsonObject body{{QStringLiteral("fields"), fields}};
    const auto path = actionPath(kModule, QStringLiteral("save_item_fields"));
    const QJsonObject reply = co_await api().post(path, body);
    // Tests presence only: a `data` member that is there but null passes, and the caller gets an
    // empty list, not nullopt.
    if (!reply.contains(QStringLiteral("data")))
        co_return std::nullopt;
    co_return definitionsOf(reply.value(QStringLiteral("data")));
}
