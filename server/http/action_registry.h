#pragma once

// The server's actions: (module, action) → handler.
//
// Adding a module: write server/modules/<module>.cpp with a function
//     void registerFooModule(srv::ActionRegistry& registry)
// that calls registry.add(...) once per action, declare it in
// server/modules/modules.h and add one call to it in registerAllModules
// (server/modules/modules.cpp).
//
// Adding an action:
//     registry.add({.module = "foo", .action = "create", .method = srv::Method::Post,
//                   .permission = srv::Permission::manageInventory,
//                   .handler = [](srv::ActionContext& ctx) { ...; return srv::Reply::ok("Saved");
//                   }});
// The permission comes from the role table (http/role_policy.cpp), which must
// list every action: a write no row lists is refused to everyone. .permission
// can only make it stricter.
// The dispatcher has then already: checked the bearer token, the business and
// the permission; for a read (GET) opened a read-only connection of its own,
// which sees every write acknowledged before; for a write (POST/PUT/DELETE)
// locked the write connection, opened a transaction and applied the
// X-Idempotency-Key rules. The handler reads
// ctx.body / ctx.query, works on ctx.db() with bound parameters only, filters
// every query on ctx.caller.businessId, and returns a Reply or throws ApiError
// (a refusal; its database changes are undone). A MoneyError (an amount out
// of range) is refused the same way, with 422.
//
// Changing the schema: append a step to Migrations::all (server/store/migrations.cpp).

#include "http/permissions.h"
#include "http/reply.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class SqliteDb;

namespace srv {

class ServerStore;
struct ServerConfig;

enum class Method { Get, Post, Put, Delete };
QString methodText(Method method);

enum class Access {
    Public,    // no token (connection test, sign-in, registration)
    SignedIn,  // a live token; the user may have no business yet
    Business,  // a live token scoped to a business the user still belongs to
};

// Who is calling, from the bearer token. All zero for public actions.
struct Caller {
    qint64 userId = 0;
    qint64 businessId = 0;  // 0: no business
    qint64 tokenId = 0;
    Role role = Role::staff;  // the user's role in businessId (Staff when there is none)
};

class ActionContext {
public:
    // db: the connection the dispatcher opened for the action; null for
    // actions registered with ownLocking.
    ActionContext(ServerStore& store, const ServerConfig& config, Method method,
                  QHash<QString, QString> query, QJsonObject body, Caller caller, SqliteDb* db)
        : method(method),
          query(std::move(query)),
          body(std::move(body)),
          caller(caller),
          config(config),
          m_store(store),
          m_db(db) {}

    const Method method;
    const QHash<QString, QString> query;  // query keys, URL-decoded; first value of each
    const QJsonObject body;               // the JSON body of POST and PUT; empty otherwise
    const Caller caller;
    const ServerConfig& config;

    // The action's connection: read-only for a read, the locked write
    // connection for a write. Not available to actions registered with
    // ownLocking, which use store().locked(...) themselves.
    SqliteDb& db();
    ServerStore& store() { return m_store; }

    // A query value, trimmed; empty when absent.
    QString param(const QString& key) const { return query.value(key).trimmed(); }
    // Refuses with 403 unless the caller's role holds the permission (for
    // checks that depend on the request, beyond the action's own permission).
    void require(Permission permission) const;
    // A `company_id` in the body is ignored when empty or naming the caller's
    // own business; any other business is refused with 403.
    void requireOwnCompany() const;

private:
    ServerStore& m_store;
    SqliteDb* m_db;
};

using Handler = std::function<Reply(ActionContext&)>;

struct Action {
    QString module;  // "parties" for /parties.php
    QString action;  // the `action` query value
    Method method = Method::Get;
    Access access = Access::Business;
    std::optional<Permission> permission;  // none: any role (after the role table)
    Handler handler;
    // The handler takes the store lock itself, for slow work (password hashing)
    // that must not hold up other requests. No transaction or idempotency then.
    bool ownLocking = false;

    // A read changes nothing and runs on a read-only connection beside writes.
    bool isRead() const { return method == Method::Get; }
    // Set by ActionRegistry::add: whether a row of the role table names the
    // action. A write no row names is refused to every role.
    bool listedInRoleTable = false;
};

class ActionRegistry {
public:
    // Throws std::logic_error when (module, action) is already registered.
    void add(Action action);
    // The action used when the request has no `action` query key.
    void setDefaultAction(const QString& module, const QString& action);

    // A read and a write may be registered under one name; without a method
    // the read is found first.
    const Action* find(const QString& module, const QString& action) const;
    // The action of that name for the method (read or write), else any of
    // that name.
    const Action* find(const QString& module, const QString& action, Method method) const;
    QString defaultAction(const QString& module) const;
    // Every registered action, ordered by module and action.
    QList<const Action*> actions() const;

private:
    QHash<QString, Action> m_actions;  // key "module/action"
    QHash<QString, QString> m_defaults;
};

}  // namespace srv
