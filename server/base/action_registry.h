#pragma once

// The server's actions: (module, action) → handler.
//
// Adding a module: write server/modules/<module>.cpp with a function
//     void registerFooModule(srv::ActionRegistry& registry)
// that lists its actions in one registry.add call, declare it in
// server/modules/modules.h and add one call to it in registerAllModules
// (server/app/module_registry.cpp).
//
// Adding an action: a line in its module's list,
//     registry.add("foo", {
//         {"items", srv::Method::Get, listItems},
//         {"create", srv::Method::Post, createItem},
//     });
// and a row of its own in the role table (base/role_policy.cpp), which alone
// decides which roles may call it: an action, read or write, that no row
// names is refused to everyone.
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
// Changing the schema: add a step file in server/store/schema/ and list it in Migrations::all.
// A figure several actions show comes from server/store/figures.h; a read of
// a whole history follows server/store/README.md.

#include "base/permissions.h"
#include "base/reply.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <any>
#include <functional>
#include <initializer_list>
#include <optional>

namespace srv {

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

struct Action;

class ActionContext;  // modules/action_context.h: what a handler is given

using Handler = std::function<Reply(ActionContext&)>;
// Work on a write's body alone, touching no store, done before the write
// lock is taken: reading a long document's lines, so other writes wait only
// for what needs the lock. What it returns reaches the handler as
// ActionContext::prepared().
using Preparer = std::function<std::any(const QJsonObject& body)>;

// One action as its module lists it.
struct ActionSpec {
    const char* action;  // the `action` query value
    Method method;
    Handler handler;
    Access access = Access::Business;
    // The handler takes the store lock itself, for slow work (password
    // hashing, a large import) that must not hold up other requests: it opens
    // its own transactions and, for a write, calls ctx.recordSuccess in the
    // one that finishes it. A resend of a write with a kept reply gets that
    // reply without the handler running.
    bool ownLocking = false;
    // For a write the dispatcher locks for: work done before the lock.
    Preparer prepare = nullptr;
};

// A registered action.
struct Action {
    QString module;  // "parties" for /parties.php
    QString action;  // the `action` query value
    Method method = Method::Get;
    Access access = Access::Business;
    Handler handler;
    bool ownLocking = false;
    Preparer prepare;
    // From the action's row of the role table, set by ActionRegistry::add:
    // whether there is one (without, the action is refused to every role) and
    // the permission the dispatcher checks (none: any role).
    bool listedInRoleTable = false;
    std::optional<Permission> permission;
    // The most its body may hold (base/body_limits.h), set by ActionRegistry::add.
    qint64 maxBodyBytes = 0;

    // A read changes nothing and runs on a read-only connection beside writes.
    bool isRead() const { return method == Method::Get; }
};

class ActionRegistry {
public:
    // Registers the actions of a module ("parties" for /parties.php). Throws
    // std::logic_error when one is already registered or has no handler.
    void add(const char* module, std::initializer_list<ActionSpec> actions);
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
