#pragma once

#include "base/reply.h"
#include "base/sign_in_throttle.h"
#include "http/parse_budget.h"
#include "modules/action_context.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace srv {

class ServerStore;
struct ServerConfig;

// One HTTP request, independent of the HTTP library.
struct IncomingRequest {
    QString method;                 // "GET", "POST", …
    QString path;                   // decoded, without the query
    QHash<QString, QString> query;  // decoded; first value of each key
    QByteArray body;
    // When set, reads the body instead (called at most once, only once the
    // token has been checked), holding its bytes in the lease as they come:
    // throws ApiError 413 when it is larger than maxBytes, 503 when the lease
    // finds no room, 408 when it stops coming.
    std::function<QByteArray(ParseBudget::Lease&, qint64 maxBytes)> readBody;
    QString authorization;   // the "Authorization" header
    QString idempotencyKey;  // the "X-Idempotency-Key" header
    QString remoteAddress;   // the client's IP address
};

// Turns a request into a reply: routing, the token, business and role checks
// (before the body is read), the body, the sign-in throttle, the read
// connection or the write transaction and idempotency, and the envelope. Never
// throws: an ApiError becomes its refusal, an amount out of Money's range
// (MoneyError) a 422 with its text, and any other fault a 500 with a generic
// message (details go to stderr).
//
// A body is held against the parse budget (when one is given) from its first
// byte until the request is answered: its bytes, then what its parsed form is
// estimated to take. A body of more than kMaxBodyValues JSON values is
// refused with 422 before it is parsed.
class Dispatcher {
public:
    // Well above the largest real request (a spreadsheet import of 50,000
    // rows of nine values each), and a bound on what parsing one body takes.
    static constexpr qint64 kMaxBodyValues = 1'000'000;
    // The largest real request is the business setup with a logo and a
    // signature of at most 1 MB each: Base64 makes them 2.7 MB, and the other
    // fields are a few kilobytes. 4 MiB leaves room for that and refuses
    // anything far beyond.
    static constexpr qint64 kMaxBodyBytes = 4 * 1024 * 1024;

    Dispatcher(const ActionRegistry& registry, ServerStore& store, const ServerConfig& config,
               ParseBudget* budget = nullptr);

    Reply handle(const IncomingRequest& request);

    // The user whose live token an Authorization header carries (0 when it
    // carries none), the business the token is for and the account that
    // business belongs to (its owner; the user when there is none); nothing
    // when that cannot be told now. For the transport, which bounds the
    // bodies each user sends at once and the bytes and places each account's
    // writes take, all its users and businesses together: a lookup on a
    // connection of the token checks' own, never waiting behind reads or
    // writes.
    struct Sender {
        qint64 user = 0;
        qint64 business = 0;
        qint64 account = 0;
    };
    std::optional<Sender> senderOf(const QString& authorization);

    // The module named by a path under the base path ("/erp/api/parties.php" →
    // "parties"); empty when the path names none.
    static QString moduleOf(const QString& path, const QString& basePath);

private:
    // Where authenticate records a token's use when it is due: on the
    // locked write connection it runs on, on the write connection when it is
    // free at once (from a read), or not at all.
    enum class Touch { OnThisConnection, OnWriteConnection, Never };

    Reply route(const IncomingRequest& request);
    Reply signIn(const IncomingRequest& request, const Action& action, const QJsonObject& body);
    Caller authenticate(SqliteDb& db, const IncomingRequest& request, const Action& action,
                        Touch touch);
    Reply runWrite(SqliteDb& db, const Action& action, ActionContext& ctx, const QString& key);
    void auditOwnLocking(const Action& action, const Caller& caller, const Reply& reply);

    const ActionRegistry& m_registry;
    ServerStore& m_store;
    const ServerConfig& m_config;
    ParseBudget* m_budget;
    SignInThrottle m_throttle;
};

}  // namespace srv
