#pragma once

#include "base/action_registry.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <any>

class SqliteDb;

namespace srv {

class ServerStore;
class SignInThrottle;
struct ServerConfig;

// What a handler is given: the request's values, the caller, the store and
// the connection the dispatcher opened for it (base/action_registry.h tells
// the rules a handler follows).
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

    // For writes registered with ownLocking: writes what a successful reply
    // leaves beside the action's changes, on `db` inside the transaction that
    // holds them, so all commit or none does: the action's audit row (the
    // dispatcher then writes none) and, when the request carried an
    // idempotency key, the reply kept for a resend (unless a resend of it
    // kept its own first). For every other write the dispatcher does both
    // in its own transaction. A reply holding a token is never to be kept.
    void recordSuccess(SqliteDb& db, const Reply& reply);
    // For actions registered with ownLocking that write their audit row
    // themselves, in their own transaction, or change no record of the
    // business (a piece of an upload): the dispatcher then writes none.
    void auditedElsewhere() { m_auditRecorded = true; }
    bool auditRecorded() const { return m_auditRecorded; }
    // The action being run and the request's idempotency key (empty: none),
    // set by the dispatcher.
    void setAction(const Action* action) { m_action = action; }
    void setIdempotencyKey(const QString& key) { m_idempotencyKey = key; }
    const QString& idempotencyKey() const { return m_idempotencyKey; }
    // The server's count of wrong passwords, for a write that checks
    // someone's password: guesses made there and at sign-in slow each
    // other down. Null outside a server (the bench seeder).
    void setPasswordGuesses(SignInThrottle* guesses) { m_passwordGuesses = guesses; }
    SignInThrottle* passwordGuesses() const { return m_passwordGuesses; }
    // What the action's Preparer made of the body before the write lock was
    // taken (set by the dispatcher); empty when it has none or the handler
    // runs another way (called by another action, the bench seeder).
    void setPrepared(std::any prepared) { m_prepared = std::move(prepared); }
    std::any& prepared() { return m_prepared; }

private:
    ServerStore& m_store;
    SqliteDb* m_db;
    const Action* m_action = nullptr;
    QString m_idempotencyKey;
    bool m_auditRecorded = false;
    SignInThrottle* m_passwordGuesses = nullptr;
    std::any m_prepared;
};

}  // namespace srv
