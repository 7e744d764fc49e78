// /settings.php restore: the business put back from a backup. `restore` takes
// the backup in one request, which the request cap limits to a few
// megabytes; a backup of any size comes in pieces: `restore_upload` (each
// piece, Base64 in an ordinary request, the whole as it is or gzip),
// `restore_start` (once every piece is in: the restore runs on the server
// while) `restore_status` tells how far it got and how it ended.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "store/restore_uploads.h"
#include "store/server_store.h"

#include <QBuffer>
#include <QJsonDocument>

namespace srv {

namespace {

RestoreUploads::Owner ownerOf(const ActionContext& ctx) {
    return {ctx.caller.userId, ctx.caller.businessId};
}

QJsonObject countsJson(const BusinessRestore::Counts& counts) {
    return {{QStringLiteral("tables"), counts.tables}, {QStringLiteral("rows"), counts.rows}};
}

// The answer, kept for a resend of the request with its idempotency key: a
// piece or a start sent again gets the answer the first one got.
Reply kept(ActionContext& ctx, const Reply& reply) {
    if (!ctx.idempotencyKey().isEmpty())
        ctx.store().locked(
            [&](SqliteDb& db) { db.transaction([&] { ctx.recordSuccess(db, reply); }); });
    return reply;
}

QString uploadId(const QString& text) {
    const QString id = text.trimmed();
    if (id.isEmpty())
        throw ApiError(422, QStringLiteral("Name the restore (upload_id)."));
    return id.left(64);
}

// The whole backup in the body: {"backup": {…}}.
Reply restore(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QJsonValue backup = ctx.body.value(QStringLiteral("backup"));
    if (!backup.isObject())
        throw ApiError(422, QStringLiteral("The backup must be a JSON object."));
    QByteArray text = QJsonDocument(backup.toObject()).toJson(QJsonDocument::Compact);
    QBuffer in(&text);
    in.open(QIODevice::ReadOnly);
    const auto restored = [](const BusinessRestore::Counts& counts) {
        return Reply::ok(QStringLiteral("Data restored successfully"), countsJson(counts));
    };
    // The restore writes its own audit row. Its answer is kept for a resend
    // in the transaction from which the restore is certain: a resend gets
    // it, and never puts the backup back over what was written since.
    ctx.auditedElsewhere();
    const BusinessRestore::Counts counts = ctx.store().restoreUploads().restore(
        ctx.store(), ctx.config, ownerOf(ctx), in, {},
        [&](SqliteDb& db, const BusinessRestore::Counts& done) {
            ctx.recordSuccess(db, restored(done));
        });
    return restored(counts);
}

// A piece: {"upload_id" (none for the first piece), "offset", "data" (Base64),
// "encoding" ("gzip" or "identity", with the first piece)}.
Reply restoreUpload(ActionContext& ctx) {
    ctx.requireOwnCompany();
    // Pieces change nothing of the business: the restore writes its own row.
    ctx.auditedElsewhere();
    const qint64 offset = RequestValues::integer(ctx.body.value(QStringLiteral("offset")),
                                                 QStringLiteral("Offset must be a whole number"))
                              .value_or(0);
    const QJsonValue data = ctx.body.value(QStringLiteral("data"));
    if (!data.isString())
        throw ApiError(422, QStringLiteral("The piece must be Base64 text (data)."));
    auto decoded = QByteArray::fromBase64Encoding(data.toString().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw ApiError(422, QStringLiteral("The piece must be Base64 text (data)."));
    if (decoded.decoded.size() > RestoreUploads::kMaxPieceBytes)
        throw ApiError(413, QStringLiteral("A piece may carry at most %1 MB.")
                                .arg(RestoreUploads::kMaxPieceBytes >> 20));
    RestoreUploads& uploads = ctx.store().restoreUploads();
    QString id = RequestValues::text(ctx.body, QStringLiteral("upload_id")).trimmed();
    if (id.isEmpty()) {
        const QString encoding =
            RequestValues::text(ctx.body, QStringLiteral("encoding")).trimmed().toLower();
        if (!encoding.isEmpty() && encoding != QLatin1String("gzip") &&
            encoding != QLatin1String("identity"))
            throw ApiError(422, QStringLiteral("The encoding must be gzip or identity."));
        if (offset != 0)
            throw ApiError(422, QStringLiteral("The first piece starts at offset 0."));
        id = uploads.begin(ownerOf(ctx), encoding == QLatin1String("gzip"), ctx.idempotencyKey());
    }
    const qint64 received = uploads.append(uploadId(id), ownerOf(ctx), offset, decoded.decoded);
    return kept(ctx,
                Reply::ok(QStringLiteral("Received"), {{QStringLiteral("upload_id"), id},
                                                       {QStringLiteral("received"), received}}));
}

// {"upload_id", "size": the bytes sent in all}.
Reply restoreStart(ActionContext& ctx) {
    ctx.requireOwnCompany();
    ctx.auditedElsewhere();
    const QString id = uploadId(RequestValues::text(ctx.body, QStringLiteral("upload_id")));
    const auto size = RequestValues::integer(ctx.body.value(QStringLiteral("size")),
                                             QStringLiteral("Size must be a whole number"));
    if (!size)
        throw ApiError(422, QStringLiteral("Give the size of the backup sent (size)."));
    ctx.store().restoreUploads().start(id, ownerOf(ctx), *size, ctx.store(), ctx.config);
    return kept(ctx,
                Reply::ok(QStringLiteral("Restoring"), {{QStringLiteral("upload_id"), id},
                                                        {QStringLiteral("state"), "restoring"}}));
}

// ?upload_id=…: "state" (receiving, restoring, done, failed), "received",
// "done" and "total" rows (total 0 while the file is checked), "error" when
// it failed, "tables" and "rows" once done.
Reply restoreStatus(ActionContext& ctx) {
    const QString id = uploadId(ctx.param(QStringLiteral("upload_id")));
    const RestoreUploads::Status status = ctx.store().restoreUploads().status(id, ownerOf(ctx));
    QJsonObject reply = countsJson(status.counts);
    reply.insert(QStringLiteral("upload_id"), id);
    reply.insert(QStringLiteral("state"), status.state);
    reply.insert(QStringLiteral("received"), status.received);
    reply.insert(QStringLiteral("done"), status.done);
    reply.insert(QStringLiteral("total"), status.total);
    if (!status.error.isEmpty())
        reply.insert(QStringLiteral("error"), status.error);
    return Reply::ok(QStringLiteral("OK"), reply);
}

}  // namespace

// Roles come from the role table (base/role_policy.cpp): the owner's. The
// writes take the store's lock themselves (the restore runs on a thread of
// its own), so no transaction is opened for them.
void registerSettingsRestoreActions(ActionRegistry& registry) {
    registry.add("settings",
                 {
                     {"restore", Method::Post, restore, Access::Business, true},
                     {"restore_upload", Method::Post, restoreUpload, Access::Business, true},
                     {"restore_start", Method::Post, restoreStart, Access::Business, true},
                     {"restore_status", Method::Get, restoreStatus},
                 });
}

}  // namespace srv
