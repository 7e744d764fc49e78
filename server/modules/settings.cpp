// /settings.php: the business's general settings, their export, and the
// backup of the business's data.

#include <QJsonArray>
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "store/accounts.h"
#include "store/business_backup.h"
#include "store/business_settings.h"
#include "store/server_store.h"

namespace srv {

namespace {

// Kept in the business record and edited in business setup; shown with the
// settings for the invoice preview.
const QStringList kProfileKeys = {QStringLiteral("gstin"), QStringLiteral("phone"),
                                  QStringLiteral("address")};

Reply getGeneralSettings(ActionContext& ctx) {
    SqliteDb& db = ctx.db();
    QJsonObject settings = BusinessSettings::effective(db, ctx.caller.businessId);
    const QJsonObject business = Accounts::businessJson(db, ctx.caller.businessId);
    settings.insert(QStringLiteral("business_name"), business.value(QStringLiteral("name")));
    for (const QString& key : kProfileKeys) settings.insert(key, business.value(key));
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("settings"), settings}});
}

// Only the keys sent change. A key outside the known settings is refused
// with the whole save, so a typing slip is not reported as saved.
Reply saveGeneralSettings(ActionContext& ctx) {
    ctx.requireOwnCompany();
    QJsonObject values = ctx.body;
    values.remove(QStringLiteral("company_id"));
    if (values.contains(QStringLiteral("business_name")))
        throw ApiError(422,
                       QStringLiteral("The business name is changed in the business profile."));
    for (const QString& key : kProfileKeys) {
        if (values.contains(key)) {
            throw ApiError(
                422, QStringLiteral("The GSTIN, phone and address are changed in the business "
                                    "profile."));
        }
    }
    SqliteDb& db = ctx.db();
    const QJsonObject saved = BusinessSettings::validated(values);
    BusinessSettings::merge(db, ctx.caller.businessId, saved);
    // The names of the settings saved (known settings only), for the audit row.
    return Reply::ok(
        QStringLiteral("Settings saved"),
        {{QStringLiteral("settings"), BusinessSettings::effective(db, ctx.caller.businessId)},
         {QStringLiteral("saved"), QJsonArray::fromStringList(saved.keys())}});
}

// The configuration to carry to another installation or business: the
// settings only, never the business's identity or anything secret.
Reply exportSettings(ActionContext& ctx) {
    return Reply::ok(
        QStringLiteral("Settings exported"),
        {{QStringLiteral("config"), BusinessSettings::effective(ctx.db(), ctx.caller.businessId)}});
}

// The whole business is written while it is read, a row at a time, so the
// server's memory stays flat however large the business. It reads in the
// request's own read transaction, begun before the reply's first byte, so a
// write made once the reply has begun is never part of the copy, and every
// table is read from the same moment.
Reply backup(ActionContext& ctx) {
    const qint64 businessId = ctx.caller.businessId;
    const qint64 now = ctx.config.now();
    return Reply::streamedFromRead([businessId, now](SqliteDb& db, const ReplyWriter& out) {
        return out("{\"backup\":") && BusinessBackup::write(db, businessId, now, out) &&
               out(",\"message\":\"Backup ready\",\"success\":true}");
    });
}

}  // namespace

// Roles come from the role table (base/role_policy.cpp): saving needs a
// manager, the export and the backup the owner.
void registerSettingsModule(ActionRegistry& registry) {
    registry.add("settings", {
                                 {"get_general_settings", Method::Get, getGeneralSettings},
                                 {"save_general_settings", Method::Post, saveGeneralSettings},
                                 {"export_settings", Method::Get, exportSettings},
                                 {"backup", Method::Get, backup},
                             });
}

}  // namespace srv
