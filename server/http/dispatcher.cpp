/*
 * Turns an incoming request into a JSON reply: it finds the action by path and query,
 * authenticates the caller, runs the handler and wraps the result in a common envelope. handle()
 * is the outer layer, where exceptions become status codes. route() holds the store's mutex from
 * authentication to the reply, except for actions that do their own locking. Other writes go
 * through runWrite(), which adds a transaction, a savepoint and the replay of answers stored under
 * an idempotency key.
 */
#include "http/dispatcher.h"

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "http/server_config.h"
#include "store/accounts.h"
#include "store/idempotency_records.h"
#include "store/server_store.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <cstdio>
#include <mutex>

namespace srv {

namespace {
// A key of exactly this length is still accepted.
constexpr int kMaxIdempotencyKeyLength = 200;

// A redirect is no success either, so runWrite() would undo the changes of an action that replied
// 302.
bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Every reply is an object with a boolean `success` that matches the status
// and a text `message`.
Reply enveloped(Reply reply) {
    // Overwrites a `success` the handler set itself, while a text `message` is kept. Enveloping a
    // reply twice therefore changes nothing, which matters because runWrite() envelopes before
    // handle() does.
    const bool ok = isSuccess(reply.status);
    reply.body.insert(QStringLiteral("success"), ok);
    if (!reply.body.value(QStringLiteral("message")).isString()) {
        reply.body.insert(QStringLiteral("message"),
                          ok ? QStringLiteral("OK") : QStringLiteral("Request failed"));
    }
    return reply;
}

// The comparison is case-sensitive: "get" is no method here and ends as a 405.
std::optional<Method> methodFrom(const QString& text) {
    if (text == QLatin1String("GET"))
        return Method::Get;
    if (text == QLatin1String("POST"))
        return Method::Post;
    if (text == QLatin1String("PUT"))
        return Method::Put;
    if (text == QLatin1String("DELETE"))
        return Method::Delete;
    return std::nullopt;
}

QJsonObject bodyObject(const QByteArray& bytes) {
    // An empty or blank body counts as an empty object, so actions without parameters need not
    // send "{}". A valid JSON array is refused like broken JSON.
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiError(400, QStringLiteral("The request body must be a JSON object."));
    return doc.object();
}

QString bearerToken(const QString& header) {
    // Trimming comes first, so a header of just "Bearer " loses its space, no longer matches the
    // scheme and yields an empty token.
    const QString h = header.trimmed();
    static const QString scheme = QStringLiteral("Bearer ");
    if (!h.startsWith(scheme, Qt::CaseInsensitive))
        return {};
    return h.mid(scheme.size()).trimmed();
}
}  // namespace

Dispatcher::Dispatcher(const ActionRegistry& registry, ServerStore& store,
                       const ServerConfig& config)
    : m_registry(registry), m_store(store), m_config(config) {}

// With a base path of "/api", "/api/orders.php" leaves "/orders.php" and gives "orders". Upper
// case, digits or a further directory do not match and give an empty name, which route() answers
// with 404.
QString Dispatcher::moduleOf(const QString& path, const QString& basePath) {
    static const QRegularExpression name(QStringLiteral("^/([a-z_]+)\\.php$"));
    if (!path.startsWith(basePath))
        return {};
    const auto m = name.match(path.mid(basePath.size()));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Refusals carry their own status and text, and a MoneyError becomes 422. Anything else is logged
// and falls through to the 500 at the end, so the client gets a reply in the same envelope.
Reply Dispatcher::handle(const IncomingRequest& request) {
    try {
        return enveloped(route(request));
    } catch (const ApiError& e) {
        return enveloped(Reply::failure(e.status(), e.message()));
    } catch (const MoneyError& e) {
        return enveloped(Reply::failure(422, e.text()));
    } catch (const std::exception& e) {
        // The details (SQL messages among them) stay in the server's log.
        std::fprintf(stderr, "veltrona-server: %s %s failed: %s\n", qPrintable(request.method),
                     qPrintable(request.path), e.what());
    } catch (...) {
        std::fprintf(stderr, "veltrona-server: %s %s failed\n", qPrintable(request.method),
                     qPrintable(request.path));
    }
    return enveloped(Reply::failure(500, texts::serverError()));
}

Reply Dispatcher::route(const IncomingRequest& request) {
    const QString module = moduleOf(request.path, normalizedBasePath(m_config.basePath));
    if (module.isEmpty())
        throw ApiError(404, texts::notFound());
    // The default action stands in only when the parameter is absent; an empty `action=` is looked
    // up as it is.
    const QString actionName = request.query.contains(QStringLiteral("action"))
                                   ? request.query.value(QStringLiteral("action"))
                                   : m_registry.defaultAction(module);
    const Action* action = m_registry.find(module, actionName);
    if (!action)
        throw ApiError(404, texts::unknownAction());
    const auto method = methodFrom(request.method);
    if (!method || *method != action->method)
        throw ApiError(405, QStringLiteral("Method not allowed"));
    if (request.idempotencyKey.size() > kMaxIdempotencyKeyLength)
        throw ApiError(400, QStringLiteral("The idempotency key is too long."));

    // A body sent with GET or DELETE is ignored, not parsed. DELETE still counts as a write below.
    const bool hasBody = *method == Method::Post || *method == Method::Put;
    const QJsonObject body = hasBody ? bodyObject(request.body) : QJsonObject();
    const bool write = *method != Method::Get;

    // Only authentication runs under the store's lock here. The handler is called without the
    // lock, and without the transaction and idempotency replay of runWrite(), so such an action
    // has to arrange what it needs itself. The last context argument tells it which case it is in.
    if (action->ownLocking) {
        Caller caller;
        if (action->access != Access::Public) {
            caller =
                m_store.locked([&](SqliteDb& db) { return authenticate(db, request, *action); });
        }
        ActionContext ctx(m_store, m_config, *method, request.query, body, caller, false);
        return action->handler(ctx);
    }

    // Held until the reply is made, so the caller's rights cannot be changed by another holder of
    // this mutex between the check and the handler's work.
    std::lock_guard<std::mutex> guard(m_store.mutex());
    SqliteDb& db = m_store.connection();
    const Caller caller =
        action->access == Access::Public ? Caller{} : authenticate(db, request, *action);
    ActionContext ctx(m_store, m_config, *method, request.query, body, caller, true);
    if (!write)
        return action->handler(ctx);
    // Idempotency needs a caller to scope the key to; public writes ignore it.
    const QString key = caller.userId > 0 ? request.idempotencyKey : QString();
    return runWrite(db, *action, ctx, key);
}

// Throws 401 when no session matches the token and 403 when the caller lacks a business or a
// permission the action needs. The role is looked up anew for each request, so a changed role
// applies at once to tokens already issued.
Caller Dispatcher::authenticate(SqliteDb& db, const IncomingRequest& request,
                                const Action& action) {
    const auto session = Accounts::findToken(db, bearerToken(request.authorization));
    if (!session)
        throw ApiError(401, texts::unauthorized());
    // Staff is the starting role and stays in place for a caller without a business, so the
    // permission check below is then made against staff.
    Caller caller{session->userId, session->businessId, session->tokenId, Role::staff};
    if (caller.businessId > 0) {
        const auto role = Accounts::roleIn(db, caller.userId, caller.businessId);
        if (role) {
            caller.role = *role;
        } else if (action.access == Access::Business) {
            throw ApiError(403, QStringLiteral("You no longer have access to this business."));
        } else {
            // Removed from the business: the token still signs out, lists the
            // user's other businesses and switches to one of them.
            caller.businessId = 0;
        }
    } else if (action.access == Access::Business) {
        throw ApiError(403, texts::noBusiness());
    }
    if (action.permission && !can(caller.role, *action.permission))
        throw ApiError(403, texts::forbidden());
    return caller;
}

Reply Dispatcher::runWrite(SqliteDb& db, const Action& action, ActionContext& ctx,
                           const QString& key) {
    // Finding the stored answer, the action's changes and saving the new answer share one
    // transaction, so a retry with the same key gets the first answer without running the handler
    // again. Keys are looked up per user and business: the same key under another business is a
    // different one.
    return db.transaction([&]() -> Reply {
        if (!key.isEmpty()) {
            if (auto stored =
                    IdempotencyRecords::find(db, ctx.caller.userId, ctx.caller.businessId, key))
                return *stored;
        }
        // A refusal undoes the action's changes but still records its answer.
        db.exec(QStringLiteral("SAVEPOINT action"));
        Reply reply;
        // Only refusals are turned into replies here. Other exceptions leave the transaction's
        // callback, so no answer is stored for the key and handle() replies with 500.
        try {
            reply = enveloped(action.handler(ctx));
        } catch (const ApiError& e) {
            reply = enveloped(Reply::failure(e.status(), e.message()));
        } catch (const MoneyError& e) {
            reply = enveloped(Reply::failure(422, e.text()));
        }
        // ROLLBACK TO undoes the changes but leaves the savepoint open, so RELEASE must follow on
        // both paths.
        if (!isSuccess(reply.status))
            db.exec(QStringLiteral("ROLLBACK TO action"));
        db.exec(QStringLiteral("RELEASE action"));
        // Saved after the rollback, or a refusal's record would be undone with the action's
        // changes. The stored reply is already enveloped.
        if (!key.isEmpty() && IdempotencyRecords::isFinal(reply.status))
            IdempotencyRecords::save(db, ctx.caller.userId, ctx.caller.businessId, key, reply);
        return reply;
    });
}

}  // namespace srv
