#include "app/dispatcher.h"

#include "base/request_values.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "store/accounts.h"
#include "store/audit_log.h"
#include "store/books_lock.h"
#include "store/idempotency_records.h"
#include "store/restore_uploads.h"
#include "store/server_store.h"

#include <sqlite3.h>

#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace srv {

namespace {
constexpr int kMaxIdempotencyKeyLength = 200;

// A business being restored answers why, to anything but the restore's
// own status: nobody reads it half-way or writes what the restore replaces.
void refuseWhileRestoring(ServerStore& store, const Action& action, const Caller& caller) {
    if (action.access == Access::Business && !(action.module == QLatin1String("settings") &&
                                               action.action == QLatin1String("restore_status")))
        store.restoreUploads().refuseWhileRestoring(caller.businessId);
}

bool isDiskFull(const SqliteError& e) {
    return (e.code() & 0xff) == SQLITE_FULL;
}

bool isSuccess(int status) {
    return status >= 200 && status < 300;
}

// Every reply is an object with a boolean `success` that matches the status
// and a text `message`.
Reply enveloped(Reply reply) {
    const bool ok = isSuccess(reply.status);
    reply.body.insert(QStringLiteral("success"), ok);
    if (!reply.body.value(QStringLiteral("message")).isString()) {
        reply.body.insert(QStringLiteral("message"),
                          ok ? QStringLiteral("OK") : QStringLiteral("Request failed"));
    }
    return reply;
}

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

// Whether the JSON text holds a \u escape for half of a surrogate pair
// without its other half. Qt's parser would turn it into "?" and the text
// would be stored changed, so such a body is refused instead.
bool hasLoneSurrogate(const QByteArray& bytes) {
    const char* const end = bytes.constData() + bytes.size();
    // The UTF-16 unit of a "\uXXXX" escape at p; false when there is none.
    const auto unitAt = [&](const char* p, ushort& unit) {
        if (end - p < 6 || p[0] != '\\' || p[1] != 'u')
            return false;
        unit = 0;
        for (const char* d = p + 2; d < p + 6; ++d) {
            const char c = *d;
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0)
                return false;
            unit = ushort(unit * 16 + digit);
        }
        return true;
    };
    // Only escapes matter: the text between them is skipped in bulk.
    for (const char* p = bytes.constData();
         p < end && (p = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p))));) {
        ushort unit = 0;
        if (!unitAt(p, unit)) {
            p += 2;  // another escape ("\\" among them): skip the escaped character
            continue;
        }
        if (QChar::isLowSurrogate(unit))
            return true;
        if (QChar::isHighSurrogate(unit)) {
            ushort next = 0;
            if (!unitAt(p + 6, next) || !QChar::isLowSurrogate(next))
                return true;
            p += 6;
        }
        p += 6;
    }
    return false;
}

// What Qt's JSON parser keeps for a body beyond its text, measured: about
// 16 to 32 bytes for each value and each key, and about 150 to 200 more for
// each array or object that holds anything.
constexpr qint64 kParsedBytesPerValue = 32;
constexpr qint64 kParsedBytesPerContainer = 192;

struct JsonShape {
    qint64 values = 0;      // the root, array elements and member values
    qint64 keys = 0;        // member names
    qint64 containers = 0;  // arrays and objects
};

// Counts the values of a JSON text without parsing it, stopping once there
// are more than `limit`. Text that is not JSON gets some count; the parser
// refuses it afterwards. One pass over plain bytes: large bodies are counted
// while others wait for the budget.
JsonShape shapeOf(const QByteArray& bytes, qint64 limit) {
    JsonShape shape;
    // Whether each open container is an object. The parser refuses nesting
    // deeper than this holds, so deeper ones are counted as lists.
    constexpr int kDepth = 2048;
    bool inObject[kDepth];
    int depth = 0;
    bool expectValue = true;  // the next token starts a value
    const char* p = bytes.constData();
    const char* const end = p + bytes.size();
    for (; p < end && shape.values <= limit; ++p) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            continue;
        if (expectValue) {
            expectValue = false;
            if (c != ']')  // an empty array holds no value
                ++shape.values;
        }
        switch (c) {
            case '"':
                // To the closing quote, escaped characters skipped.
                for (++p; p < end && *p != '"'; ++p)
                    if (*p == '\\' && p + 1 < end)
                        ++p;
                if (p == end)
                    return shape;
                break;
            case '[':
            case '{':
                ++shape.containers;
                if (depth < kDepth)
                    inObject[depth] = c == '{';
                ++depth;
                expectValue = c == '[';
                break;
            case ']':
            case '}':
                if (depth > 0)
                    --depth;
                break;
            case ':':
                ++shape.keys;
                expectValue = true;
                break;
            case ',':
                expectValue = depth > 0 && (depth > kDepth || !inObject[depth - 1]);
                break;
            default:
                break;
        }
    }
    return shape;
}

QJsonObject bodyObject(const QByteArray& bytes, ParseBudget::Lease& lease) {
    // Not bytes.trimmed(): that would copy a body with blanks around it.
    const bool blank = std::all_of(bytes.cbegin(), bytes.cend(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    });
    if (blank)
        return {};
    const QString notObject = QStringLiteral("The request body must be a JSON object.");
    const JsonShape shape = shapeOf(bytes, Dispatcher::kMaxBodyValues);
    if (shape.values > Dispatcher::kMaxBodyValues) {
        throw ApiError(422,
                       QStringLiteral("The request holds too many values (at most %1).")
                           .arg(QLocale(QLocale::English).toString(Dispatcher::kMaxBodyValues)));
    }
    if (hasLoneSurrogate(bytes))
        throw ApiError(400, QStringLiteral("The request body holds text that is not valid "
                                           "Unicode (half of a surrogate pair)."));
    lease.grow((shape.values + shape.keys) * kParsedBytesPerValue +
               shape.containers * kParsedBytesPerContainer);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw ApiError(400, notObject);
    return doc.object();
}

// A reply written as it is read is first made in memory, up to this much:
// one that fits goes out as text once its read connection is back, so only a
// long reply keeps a connection while its client takes it.
constexpr qsizetype kHeldReplyBytes = 256 * 1024;

// The reply, with a text read from `snapshot` when it is written as it is
// read, else with the snapshot finished. A short text is made here whole; a
// long one is made again from its start, in the same snapshot, as it is sent
// (the snapshot stays open until then).
Reply readingOn(Reply reply, std::unique_ptr<ServerStore::Snapshot> snapshot) {
    if (reply.rows) {
        reply.readStream = reply.rowsWriter();
        reply.rows = nullptr;
    }
    if (!reply.readStream) {
        snapshot->end();
        return reply;
    }
    QByteArray text;
    bool longer = false;
    const bool whole = reply.readStream(snapshot->db(), [&](std::string_view piece) {
        longer = text.size() + qsizetype(piece.size()) > kHeldReplyBytes;
        if (!longer)
            text.append(piece.data(), qsizetype(piece.size()));
        return !longer;
    });
    if (!whole && !longer)
        throw std::logic_error("a reply stopped short while it was made in memory");
    if (whole) {
        snapshot->end();
        reply.text = std::move(text);
        reply.readStream = nullptr;
        return reply;
    }
    text = QByteArray();
    reply.stream = [held = std::shared_ptr<ServerStore::Snapshot>(std::move(snapshot)),
                    make = std::move(reply.readStream)](const ReplyWriter& out) {
        const bool made = make(held->db(), out);
        held->end();
        return made;
    };
    reply.readStream = nullptr;
    return reply;
}

QString bearerToken(const QString& header) {
    const QString h = header.trimmed();
    static const QString scheme = QStringLiteral("Bearer ");
    if (!h.startsWith(scheme, Qt::CaseInsensitive))
        return {};
    return h.mid(scheme.size()).trimmed();
}
}  // namespace

Dispatcher::Dispatcher(const ActionRegistry& registry, ServerStore& store,
                       const ServerConfig& config, ParseBudget* budget)
    : m_registry(registry), m_store(store), m_config(config), m_budget(budget) {}

QString Dispatcher::moduleOf(const QString& path, const QString& basePath) {
    static const QRegularExpression name(QStringLiteral("^/([a-z_]+)\\.php$"));
    if (!path.startsWith(basePath))
        return {};
    const auto m = name.match(path.mid(basePath.size()));
    return m.hasMatch() ? m.captured(1) : QString();
}

Reply Dispatcher::handle(const IncomingRequest& request) {
    try {
        Reply reply = enveloped(route(request));
        // A write's reply that reads as it is written reads from a snapshot
        // taken now, after the write, before its first byte.
        if (reply.readStream || reply.rows)
            reply = readingOn(std::move(reply), m_store.snapshot());
        // A token handed out (sign-in, registration, a switch or a new
        // business) counts as used now, by the server's clock.
        const QJsonValue token = reply.body.value(QStringLiteral("token"));
        if (isSuccess(reply.status) && token.isString()) {
            const qint64 now = m_config.now();
            m_store.locked([&](SqliteDb& db) { Accounts::touchToken(db, token.toString(), now); });
        }
        return reply;
    } catch (const ApiError& e) {
        return enveloped(e.reply());
    } catch (const MoneyError& e) {
        return enveloped(Reply::failure(422, e.text()));
    } catch (const SqliteError& e) {
        // Interrupted by a stop: nothing of it was kept.
        if (e.code() == SQLITE_INTERRUPT && m_store.stopping())
            return enveloped(Reply::failure(503, texts::serverStopping()));
        // A write that found no room: rolled back whole, as any refusal.
        if (isDiskFull(e))
            return enveloped(Reply::failure(507, texts::diskFull()));
        std::fprintf(stderr, "veltrona-server: %s %s failed: %s\n", qPrintable(request.method),
                     qPrintable(request.path), e.what());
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

std::optional<Dispatcher::Sender> Dispatcher::senderOf(const QString& authorization) {
    if (!m_store.checksTokensAside())
        return std::nullopt;
    try {
        return m_store.checkingTokens([&](SqliteDb& db) {
            const auto session =
                Accounts::findToken(db, bearerToken(authorization), m_config.now());
            if (!session)
                return Sender{};
            const qint64 owner =
                session->businessId > 0 ? Accounts::ownerOf(db, session->businessId) : 0;
            return Sender{session->userId, session->businessId,
                          owner > 0 ? owner : session->userId};
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veltrona-server: a token check failed: %s\n", e.what());
        return std::nullopt;
    }
}

Reply Dispatcher::route(const IncomingRequest& request) {
    const QString module = moduleOf(request.path, normalizedBasePath(m_config.basePath));
    if (module.isEmpty())
        throw ApiError(404, texts::notFound());
    const QString actionName = request.query.contains(QStringLiteral("action"))
                                   ? request.query.value(QStringLiteral("action"))
                                   : m_registry.defaultAction(module);
    const auto method = methodFrom(request.method);
    const Action* action =
        method ? m_registry.find(module, actionName, *method) : m_registry.find(module, actionName);
    if (!action)
        throw ApiError(404, texts::unknownAction());
    if (!method || *method != action->method)
        throw ApiError(405, QStringLiteral("Method not allowed"));
    if (request.idempotencyKey.size() > kMaxIdempotencyKeyLength)
        throw ApiError(400, QStringLiteral("The idempotency key is too long."));
    // The role table names every action the server serves; one it does not
    // name is refused, read or write, before anything else is looked at.
    if (!action->listedInRoleTable)
        throw ApiError(403, texts::forbidden());
    const bool isPublic = action->access == Access::Public;

    if (action->isRead() && !action->ownLocking) {
        // Whose read it is, told on a connection of the token checks' own:
        // a read waits for a read connection within its business's and
        // account's share.
        Caller checked;
        ReadShare share;
        if (!isPublic)
            m_store.checkingTokens([&](SqliteDb& db) {
                checked = authenticate(db, request, *action, Touch::OnWriteConnection);
                const qint64 owner =
                    checked.businessId > 0 ? Accounts::ownerOf(db, checked.businessId) : 0;
                share = {checked.businessId, owner > 0 ? owner : checked.userId};
            });
        try {
            // A read of stock or cost figures waits for its business's stock
            // days still to be worked, and reads again.
            return m_store.current([&] {
                auto snapshot = m_store.snapshot(share);
                SqliteDb& db = snapshot->db();
                // Again in what the action reads: a token signed out, or a
                // member removed, while the read waited for its connection
                // is refused.
                const Caller caller =
                    isPublic ? Caller{} : authenticate(db, request, *action, Touch::Never);
                refuseWhileRestoring(m_store, *action, caller);
                ActionContext ctx(m_store, m_config, *method, request.query, QJsonObject(), caller,
                                  &db);
                return readingOn(action->handler(ctx), std::move(snapshot));
            });
        } catch (const StockFiguresWaiting&) {
            throw ApiError(503, texts::stockBeingWorked());
        }
    }

    // The token is checked before the body is read: a caller without a live
    // one gets nothing read or parsed. A write checks it again under the lock.
    // The check has connections of its own: it never waits behind reads.
    Caller caller;
    if (!isPublic) {
        const Touch touch = action->ownLocking ? Touch::OnWriteConnection : Touch::Never;
        caller = m_store.checkingTokens(
            [&](SqliteDb& db) { return authenticate(db, request, *action, touch); });
    }
    // The write lock takes its turns business by business.
    const WriteTurns::Tenant tenant(caller.businessId);
    // Held until the reply is made: the body and its parsed form live that long.
    ParseBudget::Lease lease(m_budget);
    QJsonObject body;
    if (!action->isRead()) {
        const qint64 maxBytes = std::min(action->maxBodyBytes, kMaxBodyBytes);
        QByteArray bytes;
        if (request.readBody) {
            bytes = request.readBody(lease, maxBytes);
        } else {
            if (request.body.size() > maxBytes)
                throw ApiError(413, QStringLiteral("The request is too large."));
            lease.grow(request.body.size());
            bytes = request.body;
        }
        if (*method == Method::Post || *method == Method::Put)
            body = bodyObject(bytes, lease);
    }

    if (SignInThrottle::guards(action->module, action->action)) {
        Reply reply = signIn(request, *action, body);
        if (isSuccess(reply.status))
            auditOwnLocking(*action, caller, reply);
        return reply;
    }
    if (action->ownLocking) {
        ActionContext ctx(m_store, m_config, *method, request.query, body, caller, nullptr);
        ctx.setAction(action);
        ctx.setPasswordGuesses(&m_throttle);
        // Idempotency needs a caller to scope the key to; public writes ignore it.
        const QString key =
            !action->isRead() && caller.userId > 0 ? request.idempotencyKey : QString();
        const auto kept = [&]() -> std::optional<Reply> {
            if (key.isEmpty())
                return std::nullopt;
            return m_store.locked([&](SqliteDb& db) {
                return IdempotencyRecords::find(db, caller.userId, caller.businessId, key);
            });
        };
        if (auto reply = kept())
            return *reply;
        // After the kept answer: a resend of what started a restore gets it.
        refuseWhileRestoring(m_store, *action, caller);
        ctx.setIdempotencyKey(key);
        Reply reply;
        try {
            try {
                reply = action->handler(ctx);
            } catch (const SqliteError& e) {
                // A write that reached a closed period (its transaction was
                // rolled back), refused as the other writes are.
                if (!BooksLock::isRefusal(e))
                    throw;
                const QString lock = m_store.reading(
                    [&](SqliteDb& db) { return BooksLock::lockedUntil(db, caller.businessId); });
                throw ApiError(422, BooksLock::refusalText(lock));
            }
        } catch (const ApiError&) {
            // A resend that ran beside the request it repeats: that one's
            // answer stands.
            if (auto first = kept())
                return *first;
            throw;
        }
        if (auto first = kept())
            return *first;
        // Each of these writes keeps its answer in the transaction that
        // finishes it; one that did not still answers a resend the same way
        // (but a new token is never kept).
        if (!key.isEmpty() && isSuccess(reply.status) && !reply.stream && !reply.readStream &&
            !reply.rows && !reply.body.contains(QStringLiteral("token")))
            m_store.locked([&](SqliteDb& db) {
                db.transaction([&] {
                    if (!IdempotencyRecords::find(db, caller.userId, caller.businessId, key))
                        IdempotencyRecords::save(db, caller.userId, caller.businessId, key, reply);
                });
            });
        if (!action->isRead() && isSuccess(reply.status) && !ctx.auditRecorded())
            auditOwnLocking(*action, caller, reply);
        // Work in turns (an import) may have left stock days waiting.
        if (!action->isRead() && m_store.stockRework())
            m_store.stockRework()->wake();
        return reply;
    }

    std::any prepared = action->prepare ? action->prepare(body) : std::any();
    std::lock_guard<WriteTurns> guard(m_store.mutex());
    SqliteDb& db = m_store.connection();
    if (!isPublic)
        caller = authenticate(db, request, *action, Touch::OnThisConnection);
    refuseWhileRestoring(m_store, *action, caller);
    ActionContext ctx(m_store, m_config, *method, request.query, body, caller, &db);
    ctx.setPrepared(std::move(prepared));
    ctx.setPasswordGuesses(&m_throttle);
    // Idempotency needs a caller to scope the key to; public writes ignore it.
    const QString key = caller.userId > 0 ? request.idempotencyKey : QString();
    return runWrite(db, *action, ctx, key);
}

// Sign-in under the throttle: the attempt is counted before the password is
// looked at, and a waiting login or address is refused there; a right
// password takes it back, as does a request refused for anything but the
// password. No store lock is held here.
Reply Dispatcher::signIn(const IncomingRequest& request, const Action& action,
                         const QJsonObject& body) {
    const QString account = Accounts::emailKey(body.value(QStringLiteral("email")).toString());
    const QString& address = request.remoteAddress;
    if (const auto verdict = m_throttle.attempt(account, address, m_config.now());
        verdict.waitSeconds > 0)
        throw ApiError(429, SignInThrottle::refusalText(verdict), verdict.waitSeconds);
    ActionContext ctx(m_store, m_config, action.method, request.query, body, Caller{}, nullptr);
    Reply reply;
    try {
        reply = action.handler(ctx);
    } catch (const ApiError& e) {
        if (e.status() != 401)
            m_throttle.withdraw(account, address);
        throw;
    } catch (...) {
        m_throttle.withdraw(account, address);
        throw;
    }
    if (isSuccess(reply.status))
        m_throttle.succeeded(account, address, m_config.now());
    else if (reply.status != 401)
        m_throttle.withdraw(account, address);
    return reply;
}

Caller Dispatcher::authenticate(SqliteDb& db, const IncomingRequest& request, const Action& action,
                                Touch touch) {
    const qint64 now = m_config.now();
    const auto session = Accounts::findToken(db, bearerToken(request.authorization), now);
    if (!session)
        throw ApiError(401, texts::unauthorized());
    if (Accounts::needsTouch(*session, now)) {
        // From a read the touch never waits for the write lock: it holds a
        // read connection, and many requests due a touch at once while
        // writes run would hold every one. Skipped, it is made by a later
        // request; a token lives for weeks unused. So is one the disk has
        // no room for: reads go on answering on a full disk.
        try {
            if (touch == Touch::OnThisConnection)
                Accounts::touchToken(db, session->tokenId, now);
            else if (touch == Touch::OnWriteConnection)
                m_store.lockedIfFree(
                    [&](SqliteDb& w) { Accounts::touchToken(w, session->tokenId, now); });
        } catch (const SqliteError& e) {
            if (!isDiskFull(e))
                throw;
        }
    }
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
    // A refusal undoes the whole transaction and is not recorded: a retry
    // with the same key runs the write again. Only a success is replayed.
    // Rolled back whole, not back to a savepoint and then committed: the
    // engine we build with (3.40) can commit a transaction that spilled
    // pages into the log and then went back to a savepoint with frames its
    // recovery drops, and every commit after them (ServerStore::open).
    struct Refused {
        Reply reply;
        bool booksLocked = false;
    };
    const qint64 business = ctx.caller.businessId;
    bool stockTouched = false;
    // Readers waiting for the business's figures look again once it commits.
    struct WakeAfter {
        ServerStore& store;
        const bool& touched;
        ~WakeAfter() {
            if (touched && store.stockRework())
                store.stockRework()->wake();
        }
    } wakeAfter{m_store, stockTouched};
    try {
        return db.transaction([&]() -> Reply {
            if (!key.isEmpty()) {
                if (auto stored =
                        IdempotencyRecords::find(db, ctx.caller.userId, ctx.caller.businessId, key))
                    return *stored;
            }
            // Every accepted write of a business leaves one audit row, in
            // this transaction.
            const AuditTarget target =
                business > 0
                    ? AuditLog::before(db, business, action.module, action.action,
                                       RequestValues::namedRecordId(
                                           ctx.body, ctx.query,
                                           AuditLog::targetKeys(action.module, action.action)))
                    : AuditTarget{};
            Reply reply;
            try {
                reply = enveloped(action.handler(ctx));
            } catch (const ApiError& e) {
                reply = enveloped(e.reply());
            } catch (const MoneyError& e) {
                reply = enveloped(Reply::failure(422, e.text()));
            } catch (const SqliteError& e) {
                // A write that reached a closed period, in whichever module.
                if (!BooksLock::isRefusal(e))
                    throw;
                throw Refused{Reply(), true};
            }
            if (!isSuccess(reply.status))
                throw Refused{reply};
            // The stock days the write left (a back-dated document, its edit
            // or delete): what a turn takes is worked now, the rest after
            // the answer (StockRework), before any read of the figures.
            if (business > 0 && !StockChain::current(db, business)) {
                stockTouched = true;
                StockChain::rework(db, business, QDeadlineTimer(StockRework::kSliceMilliseconds));
            }
            if (business > 0)
                AuditLog::record(db, business, ctx.caller.userId,
                                 AuditLog::describe(db, business, action.module, action.action,
                                                    reply.body, target),
                                 m_config.now());
            if (!key.isEmpty())
                IdempotencyRecords::save(db, ctx.caller.userId, ctx.caller.businessId, key, reply);
            return reply;
        });
    } catch (const Refused& refused) {
        if (!refused.booksLocked)
            return refused.reply;
        return enveloped(
            Reply::failure(422, BooksLock::refusalText(BooksLock::lockedUntil(db, business))));
    }
}

// Actions that take the lock themselves and wrote no row in their own
// transaction (sign-in, switching business) get theirs right after, in the
// business the caller is in, or the one the token handed out is for.
void Dispatcher::auditOwnLocking(const Action& action, const Caller& caller, const Reply& reply) {
    const QJsonValue token = reply.body.value(QStringLiteral("token"));
    const qint64 now = m_config.now();
    m_store.locked([&](SqliteDb& db) {
        qint64 business = caller.businessId;
        qint64 user = caller.userId;
        if (token.isString()) {
            if (const auto session = Accounts::findToken(db, token.toString(), now)) {
                business = session->businessId;
                user = session->userId;
            }
        }
        if (business <= 0)
            return;
        db.transaction([&] {
            AuditLog::record(db, business, user,
                             AuditLog::describe(db, business, action.module, action.action,
                                                reply.body, AuditTarget{}),
                             now);
        });
    });
}

}  // namespace srv
