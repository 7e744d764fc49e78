/*
 * Holds the parts of the repositories that do not depend on a record type: reading page replies,
 * judging write replies, and keeping list snapshots in the local database under a scope hashed
 * from server, business and user. Apart from `fromCacheNow`, the snapshot methods first move old
 * preference entries into the database. A write sends, checks the reply and only then touches
 * local copies, so a refusal leaves them as they were. A local copy that cannot be updated is
 * logged, and the reply is still returned.
 */
#include "core/repositories/repository_base.h"

#include "core/models/json_fields.h"
#include "core/platform/preferences.h"
#include "core/services/session_scope.h"
#include "core/utils/app_error.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtDebug>

namespace {

// A whole number in the member's text form (37 and "37"); none when the
// member is absent, null or reads otherwise.
std::optional<int> wholeNumber(const QJsonValue& v) {
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return readWholeNumber(jsonTextForm(v));
}

}  // namespace

QUrlQuery PageRequest::params() const {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    // QUrlQuery keeps the order of insertion. With one key status=paid, keysFirst gives action,
    // status, page, limit; otherwise status follows limit.
    if (keysFirst)
        for (const auto& [key, value] : keys) q.addQueryItem(key, value);
    q.addQueryItem(QStringLiteral("page"), QString::number(page));
    q.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    if (!keysFirst)
        for (const auto& [key, value] : keys) q.addQueryItem(key, value);
    // A search of blanks only is the same as no search: the query key is left out.
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        q.addQueryItem(QStringLiteral("query"), trimmed);
    return q;
}

QList<QJsonObject> objectRows(const QJsonValue& list, const char* what) {
    if (!list.isArray())
        throw ParseError(QStringLiteral("The %1 is not a JSON list.").arg(QLatin1String(what)));
    const QJsonArray array = list.toArray();
    QList<QJsonObject> rows;
    rows.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One row of another type fails the whole list, so callers never get a list with rows
        // silently missing.
        if (!element.isObject())
            throw ParseError(
                QStringLiteral("A row of the %1 is not a JSON object.").arg(QLatin1String(what)));
        rows.append(element.toObject());
    }
    return rows;
}

void warnCacheWrite(const QString& key, std::exception_ptr error) {
    qWarning().noquote() << "The offline copy of" << key
                         << "was not written:" << friendlyError(error);
}

QString RepositoryBase::cacheScope(const QString& baseUrl) {
    const SessionScope session = SessionScope::current();
    if (session.isEmpty())
        return QString();
    // Hashed so that any server address or id makes a safe preferences key.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(baseUrl.toUtf8());
    // The line break keeps neighbouring parts apart: business "1" with user "23" would otherwise
    // hash the same as business "12" with user "3".
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(session.businessId.toUtf8());
    hash.addData(QByteArrayView("\n", 1));
    hash.addData(session.userId.toUtf8());
    // `moveSnapshotsOutOfPreferences` recognises a scope by exactly these 16 lowercase hex digits,
    // so the length and its pattern have to change together.
    return QString::fromLatin1(hash.result().toHex().left(16));
}

RawPage RepositoryBase::readPage(const QJsonObject& reply, int askedPage, int askedLimit) {
    RawPage page;
    page.data = reply.value(QStringLiteral("data"));
    // The rows are read before the total, whose fallback counts them: 12 rows and no readable
    // total give a total of 12.
    if (!page.data.isUndefined() && !page.data.isNull())
        page.rows = objectRows(page.data, "list in the server's reply");
    page.total = wholeNumber(reply.value(QStringLiteral("total"))).value_or(int(page.rows.size()));
    page.page = wholeNumber(reply.value(QStringLiteral("page"))).value_or(askedPage);
    page.limit = wholeNumber(reply.value(QStringLiteral("limit"))).value_or(askedLimit);
    return page;
}

void RepositoryBase::checkAccepted(const QJsonObject& reply) {
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only a boolean false is a refusal. A reply without success, or with one of another type,
    // passes here but fails in `checkSaved`.
    if (!success.isBool() || success.toBool())
        return;
    const QString message = jsonTextForm(reply.value(QStringLiteral("message"))).trimmed();
    throw AppError(message.isEmpty() ? QStringLiteral("Rejected by server.") : message);
}

void RepositoryBase::checkSaved(const QJsonObject& reply, const QString& noMessage) {
    const QJsonValue success = reply.value(QStringLiteral("success"));
    if (success.isBool() && success.toBool())
        return;
    const QString message = jsonTextForm(reply.value(QStringLiteral("message"))).trimmed();
    throw AppError(message.isEmpty() ? noMessage : message);
}

QCoro::Task<> RepositoryBase::moveSnapshotsOutOfPreferences() {
    // The old keys: the list's key, then "_" and the scope when it had one.
    static const QRegularExpression scoped(QStringLiteral("^(cache_.+)_([0-9a-f]{16})$"));
    Preferences& prefs = Preferences::instance();
    QList<LocalDatabase::Snapshot> rows;
    QStringList moved;
    for (const QString& key : prefs.keys()) {
        if (!key.startsWith(QLatin1String("cache_")))
            continue;
        // "cache_sales_0123456789abcdef" splits into the list "cache_sales" and its scope; a plain
        // "cache_sales" does not match and moves whole, with an empty scope.
        const QRegularExpressionMatch match = scoped.match(key);
        const QString list = match.hasMatch() ? match.captured(1) : key;
        const QString scopeText = match.hasMatch() ? match.captured(2) : QString();
        // An entry that yields no text is moved as "null", which `snapshotValue` later reads as
        // absent.
        rows.append({list, scopeText, prefs.getString(key).value_or(QStringLiteral("null"))});
        moved.append(key);
    }
    // Once the old entries are gone, each further call ends here without touching the database.
    if (rows.isEmpty())
        co_return;
    // A snapshot already in the database is newer than the one moved in.
    co_await LocalDatabase::instance().importSnapshots(rows);
    // Removed only after the import has finished: if it throws, this line is not reached and the
    // entries stay for the next attempt.
    for (const QString& key : moved) prefs.remove(key);
}

QCoro::Task<> RepositoryBase::cache(QString key, QJsonValue rows) const {
    // A bare JSON value is written inside a one-element list and cut out, as
    // QJsonDocument only writes lists and objects ("null" stays "null").
    QByteArray text = QJsonDocument(QJsonArray{rows}).toJson(QJsonDocument::Compact);
    // The list [1,2] is written as [[1,2]], and cutting the first and last byte leaves [1,2]. An
    // undefined value becomes null inside the array, so it is stored as "null".
    text = text.mid(1, text.size() - 2);
    // Read before the first wait, so a change of session during the move cannot send these rows to
    // another scope.
    const QString scopeText = scope();
    co_await moveSnapshotsOutOfPreferences();
    const auto snapshot = QString::fromUtf8(text);
    co_await LocalDatabase::instance().putSnapshot(key, scopeText, snapshot);
}

namespace {

// A snapshot's stored text as a value; none when absent or "null".
std::optional<QJsonValue> snapshotValue(const QString& key, const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    // Puts back the brackets that `cache` cut off. The stored text must then be exactly one
    // element: "1,2" would parse as two and is rejected below.
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray("[") + text->toUtf8() + QByteArray("]"));
    if (!doc.isArray() || doc.array().size() != 1)
        throw ParseError(QStringLiteral("The cached list %1 is not JSON.").arg(key));
    const QJsonValue value = doc.array().at(0);
    if (value.isNull())
        return std::nullopt;
    return value;
}

}  // namespace

QCoro::Task<std::optional<QJsonValue>> RepositoryBase::fromCache(QString key) const {
    const QString scopeText = scope();
    // The move comes before the read, so a list that so far exists only in the preferences is
    // found on the first call.
    co_await moveSnapshotsOutOfPreferences();
    const std::optional<QString> text =
        co_await LocalDatabase::instance().getSnapshot(key, scopeText);
    co_return snapshotValue(key, text);
}

std::optional<QJsonValue> RepositoryBase::fromCacheNow(const QString& key) const {
    return snapshotValue(key, LocalDatabase::instance().readSnapshotNow(key, scope()));
}

QCoro::Task<> RepositoryBase::invalidate(QString key) const {
    const QString scopeText = scope();
    // Moving first matters here: an old copy still in the preferences would otherwise be imported
    // by a later call and bring the dropped snapshot back.
    co_await moveSnapshotsOutOfPreferences();
    co_await LocalDatabase::instance().removeSnapshot(key, scopeText);
}

QJsonObject RepositoryBase::withId(qint64 id, const QJsonObject& body) {
    QJsonObject out{{QStringLiteral("id"), id}};
    // `insert` replaces an existing key, so an id in the body wins over the argument: id 7 with a
    // body id of 9 sends 9.
    for (auto it = body.begin(); it != body.end(); ++it) out.insert(it.key(), it.value());
    return out;
}

QString RepositoryBase::actionPath(const QString& module, const QString& action) {
    return module + QStringLiteral("?action=") + action;
}

QString RepositoryBase::deletePath(const QString& module, const QString& action, qint64 id) {
    // Gives for example "/sales.php?action=delete&id=12". Module and action go in unencoded, so
    // they must already be fit for a URL.
    return actionPath(module, action) + QStringLiteral("&id=") + QString::number(id);
}

PageRequest RepositoryBase::documentRequest(const QString& module, const QString& action,
                                            int page) {
    PageRequest request;
    request.path = module;
    request.action = action;
    request.page = page;
    request.limit = 50;
    return request;
}

ListCache<QJsonObject> RepositoryBase::documentCache(const QString& key, const QString& table) {
    ListCache<QJsonObject> cache;
    cache.snapshotKey = key;
    cache.jsonTable = table;
    // The rows are already JSON, so the document table gets them unchanged.
    cache.toJson = [](const QJsonObject& row) {
        return row;
    };
    return cache;
}

QCoro::Task<PaginatedResult<QJsonObject>> RepositoryBase::documentPage(
    PageRequest request, std::optional<ListCache<QJsonObject>> cache) {
    // The std::function type is spelled out because `pageRead` deduces its record type from it,
    // which a bare lambda does not allow.
    const std::function<QJsonObject(const QJsonObject&)> rows = [](const QJsonObject& row) {
        return row;
    };
    co_return co_await pageRead(request, rows, cache);
}

QCoro::Task<> RepositoryBase::dropSnapshots(QStringList keys) const {
    // The write has happened: a snapshot that cannot be dropped is logged,
    // never reported as a failed write.
    for (const QString& key : keys) {
        // Each key has its own try, so one failure does not keep the remaining snapshots from
        // being dropped.
        std::exception_ptr failure;
        try {
            co_await invalidate(key);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            warnCacheWrite(key, failure);
    }
}

QCoro::Task<QJsonObject> RepositoryBase::postWrite(QString path, QJsonObject body,
                                                   QStringList dropKeys) {
    const QJsonObject reply = co_await m_api.post(path, body);
    // Throws on a refusal, before the drop: the server changed nothing, so the snapshots still
    // hold.
    checkAccepted(reply);
    co_await dropSnapshots(dropKeys);
    co_return reply;
}

QCoro::Task<QJsonObject> RepositoryBase::postSave(QString path, QJsonObject body,
                                                  QStringList dropKeys, QString noMessage) {
    const QJsonObject reply = co_await m_api.post(path, body);
    checkSaved(reply, noMessage);
    co_await dropSnapshots(dropKeys);
    co_return reply;
}

QCoro::Task<QJsonObject> RepositoryBase::deleteWrite(QString path, qint64 id, QStringList dropKeys,
                                                     QString table, QStringList scrubKeys) {
    const QJsonObject reply = co_await m_api.del(path);
    checkAccepted(reply);
    co_await dropSnapshots(dropKeys);
    // The deleted record must not come back in an offline list. Done also for
    // a queued delete: the user has deleted it, and the next reply renews
    // the caches either way.
    std::exception_ptr scrubFailure;
    try {
        // One try covers the whole loop: the first failure ends the scrubbing of the later keys
        // too, and the warning names the full list of keys.
        for (const QString& key : scrubKeys) {
            const std::optional<QJsonValue> rows = co_await fromCache(key);
            // An absent snapshot is skipped rather than written back, as an empty list would then
            // pass for a cached one.
            if (!rows || !rows->isArray())
                continue;
            QJsonArray kept;
            for (const QJsonValue& row : rows->toArray()) {
                // Ids are compared as text, so both 37 and "37" leave when record 37 is deleted.
                // Rows that are not objects have no id to compare and are kept.
                if (!row.isObject() ||
                    jsonTextForm(row.toObject().value(QStringLiteral("id"))) != QString::number(id))
                    kept.append(row);
            }
            co_await cache(key, kept);
        }
    } catch (...) {
        scrubFailure = std::current_exception();
    }
    if (scrubFailure)
        warnCacheWrite(scrubKeys.join(QLatin1Char(',')), scrubFailure);
    // The table is handled apart from the snapshots, so a failed scrub above does not stop the row
    // from being deleted here.
    if (!table.isEmpty()) {
        std::exception_ptr failure;
        const QString scopeText = scope();
        try {
            co_await LocalDatabase::instance().deleteCachedRow(table, id, scopeText);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            warnCacheWrite(table, failure);
    }
    co_return reply;
}
