/*
 * Sends a whole spreadsheet of records in one request and turns the reply into counts, error texts
 * and a queued flag. importRows picks the path from the import type, builds the body with
 * requestBody, posts it, drops the cached list of that type and then reads the answer with
 * readResult. The two helpers are static and use no instance state, so they can be called without
 * a request.
 */
#include "core/repositories/import_repository.h"

#include "core/config/preference_keys.h"
#include "core/models/json_fields.h"

#include <QJsonArray>

using spreadsheet_import::ImportType;
using spreadsheet_import::Result;

ImportRepository& ImportRepository::instance() {
    static ImportRepository _instance(ApiService::instance());
    return _instance;
}

QJsonObject ImportRepository::requestBody(ImportType type,
                                          const QList<spreadsheet_import::ImportRecord>& rows) {
    QJsonArray list;
    for (const spreadsheet_import::ImportRecord& row : rows) list.append(row.toJson(type));
    QJsonObject body;
    // Customers and vendors share one action, so the body must tell them apart: {"type":
    // "customer", "rows": [...]}. Products have a path of their own and send rows alone.
    if (type != ImportType::Products)
        body.insert(QStringLiteral("type"), type == ImportType::Customers
                                                ? QStringLiteral("customer")
                                                : QStringLiteral("vendor"));
    body.insert(QStringLiteral("rows"), list);
    return body;
}

Result ImportRepository::readResult(const QJsonObject& reply) {
    // Accepts a number or its text: 12 and "12" both give 12. A fraction is cut, so 2.7 gives 2,
    // and a missing or unreadable value gives 0.
    const auto count = [&](const char* key) {
        const QJsonValue v = reply.value(QLatin1String(key));
        return v.isDouble() ? int(v.toDouble()) : v.toVariant().toInt();
    };
    Result result;
    result.inserted = count("inserted");
    result.updated = count("updated");
    result.skipped = count("skipped");
    for (const QJsonValue& e : reply.value(QStringLiteral("errors")).toArray())
        result.errors << (e.isString() ? e.toString() : e.toVariant().toString());
    result.queued = jsonfields::flagOn(reply.value(QStringLiteral("queued")));
    result.message = jsonfields::text(reply, QLatin1String("message"));
    return result;
}

QCoro::Task<Result> ImportRepository::importRows(ImportType type,
                                                 QList<spreadsheet_import::ImportRecord> rows) {
    const QString path =
        type == ImportType::Products
            ? actionPath(QStringLiteral("/inventory.php"), QStringLiteral("import_products"))
            : actionPath(QStringLiteral("/parties.php"), QStringLiteral("import_parties"));
    const QJsonObject body = requestBody(type, rows);
    const QJsonObject reply = co_await api().post(path, body);
    // The imported records change the product or party lists.
    const QStringList stale =
        type == ImportType::Products    ? QStringList{QString(PreferenceKeys::cacheProducts)}
        : type == ImportType::Customers ? QStringList{QString(PreferenceKeys::cacheCustomers)}
                                        : QStringList{QString(PreferenceKeys::cacheVendors)};
    // Reached only when the post did not throw, so a failed import leaves the cached list as it
    // was. A reply marked queued drops it too.
    co_await dropSnapshots(stale);
    co_return readResult(reply);
}
