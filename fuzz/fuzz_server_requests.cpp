// Requests straight into the server's dispatcher, below the sockets, on a
// temporary database with a signed-up owner of one business.
//
// An input is read as
//     line 1: METHOD TARGET     TARGET is a path with its query; one without a
//                               leading "/" is taken under the base path
//                               ("parties.php?action=list&page=1")
//     line 2: flags             first character: 'n' no token, 'x' a wrong
//                               token, anything else the owner's live token;
//                               the rest of the line, when not blank, is the
//                               X-Idempotency-Key
//     the rest: the body
// A missing line takes its default (GET, the live token, no body).
//
// Run with VELTRONA_FUZZ_WRITE_DICT=<file> to write a libFuzzer dictionary of
// every registered module path and action name to <file> and exit.

#include "app/dispatcher.h"
#include "app/module_registry.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "http/reply_compression.h"
#include "modules/action_context.h"
#include "store/accounts.h"
#include "store/server_store.h"

#include <httplib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The database goes back to its seeded state after this many inputs, so it
// does not grow without bound; the dispatcher (with its sign-in throttle) is
// made anew at the same time. Idempotency records live in the database.
constexpr int kInputsPerReset = 500;
const QString kOwnerEmail = QStringLiteral("owner@example.com");
const QString kOwnerPassword = QStringLiteral("fuzz-secret-1");

struct World {
    std::unique_ptr<QTemporaryDir> dir;
    QString dbPath;
    QString templatePath;
    srv::ServerConfig config;
    srv::ActionRegistry registry;
    srv::ServerStore store;
    std::unique_ptr<srv::Dispatcher> dispatcher;
    QString token;
    int sinceReset = 0;
};

World* g_world = nullptr;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_server_requests: %s\n", what);
    std::abort();
}

// A POST of the set-up, as the app would send it.
srv::Reply post(World& w, const QString& module, const QString& action, const QJsonObject& body) {
    srv::IncomingRequest in;
    in.method = QStringLiteral("POST");
    in.path = QStringLiteral("/erp/api/") + module + QStringLiteral(".php");
    in.query.insert(QStringLiteral("action"), action);
    in.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    in.remoteAddress = QStringLiteral("127.0.0.1");
    return w.dispatcher->handle(in);
}

void removeDatabase(const QString& path) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal", "-mail-outbox.jsonl"})
        QFile::remove(path + QLatin1String(suffix));
}

// Back to the seeded database and a fresh dispatcher.
void reset(World& w) {
    w.dispatcher.reset();
    w.store.close();
    removeDatabase(w.dbPath);
    if (!QFile::copy(w.templatePath, w.dbPath))
        fail("cannot copy the template database");
    w.store.open(w.dbPath);
    w.dispatcher = std::make_unique<srv::Dispatcher>(w.registry, w.store, w.config);
    w.sinceReset = 0;
}

void writeDictionary(const World& w, const char* file) {
    QFile out(QString::fromLocal8Bit(file));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write the dictionary");
    QSet<QString> seen;
    const auto entry = [&](const QString& text) {
        if (seen.contains(text))
            return;
        seen.insert(text);
        QByteArray escaped;
        for (const char c : text.toUtf8()) {
            if (c == '"' || c == '\\')
                escaped += '\\';
            escaped += c;
        }
        out.write("\"" + escaped + "\"\n");
    };
    for (const srv::Action* action : w.registry.actions()) {
        entry(action->module + QStringLiteral(".php?action=") + action->action);
        entry(QStringLiteral("/erp/api/") + action->module + QStringLiteral(".php"));
        entry(QStringLiteral("action=") + action->action);
        entry(action->action);
        entry(srv::methodText(action->method) + QLatin1Char(' ') + action->module +
              QStringLiteral(".php?action=") + action->action);
    }
}

void setUp(World& w) {
    // tmpfs when there is one: the server syncs every commit.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    w.dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/veltrona-fuzz-XXXXXX"));
    if (!w.dir->isValid())
        fail("cannot make a temporary folder");
    w.dbPath = w.dir->filePath(QStringLiteral("server.db"));
    w.templatePath = w.dir->filePath(QStringLiteral("template.db"));
    w.config.dbPath = w.dbPath;
    // One iteration: the hash of every sign-in and registration is cheap here.
    w.config.pbkdf2Iterations = 1;
    // A held clock: tokens never expire between resets.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    w.config.clock = [now] {
        return now;
    };
    srv::registerAllModules(w.registry);
    w.store.open(w.dbPath);
    w.dispatcher = std::make_unique<srv::Dispatcher>(w.registry, w.store, w.config);

    post(w, QStringLiteral("auth"), QStringLiteral("register"),
         {{QStringLiteral("name"), QStringLiteral("Fuzz Owner")},
          {QStringLiteral("email"), kOwnerEmail},
          {QStringLiteral("password"), kOwnerPassword}});
    w.store.locked([&](SqliteDb& db) {
        db.transaction([&] {
            const auto user = srv::Accounts::findUserByEmail(db, kOwnerEmail);
            if (!user)
                fail("registration failed");
            srv::Accounts::createBusiness(db, user->id, QStringLiteral("Fuzz Traders"),
                                          srv::Role::owner);
        });
    });
    const srv::Reply login = post(
        w, QStringLiteral("auth"), QStringLiteral("login"),
        {{QStringLiteral("email"), kOwnerEmail}, {QStringLiteral("password"), kOwnerPassword}});
    w.token = login.body.value(QStringLiteral("token")).toString();
    if (w.token.isEmpty())
        fail("sign-in failed");

    w.dispatcher.reset();
    w.store.close();
    removeDatabase(w.templatePath);
    if (!QFile::copy(w.dbPath, w.templatePath))
        fail("cannot keep the template database");
    reset(w);
}

QString fromStd(const std::string& s) {
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// The request as HttpTransport would hand it over: the path decoded, the
// query decoded with the first value of each key kept.
srv::IncomingRequest decode(const World& w, const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t end1 = text.find('\n');
    const std::string line1 = text.substr(0, end1);
    const std::string rest1 = end1 == std::string::npos ? std::string() : text.substr(end1 + 1);
    const size_t end2 = rest1.find('\n');
    const std::string flags = rest1.substr(0, end2);
    const std::string body = end2 == std::string::npos ? std::string() : rest1.substr(end2 + 1);

    srv::IncomingRequest in;
    const size_t space = line1.find(' ');
    in.method = fromStd(space == std::string::npos ? line1 : line1.substr(0, space));
    if (in.method.isEmpty())
        in.method = QStringLiteral("GET");
    std::string target = space == std::string::npos ? std::string() : line1.substr(space + 1);
    if (target.empty() || target[0] != '/')
        target = "/erp/api/" + target;
    const size_t question = target.find('?');
    in.path = fromStd(httplib::detail::decode_url(target.substr(0, question), false));
    if (question != std::string::npos) {
        httplib::Params params;
        httplib::detail::parse_query_text(target.substr(question + 1), params);
        for (const auto& [key, value] : params) {
            const QString k = fromStd(key);
            if (!in.query.contains(k))
                in.query.insert(k, fromStd(value));
        }
    }

    const char mode = flags.empty() ? 't' : flags[0];
    if (mode == 'x')
        in.authorization = QStringLiteral("Bearer 0123456789abcdef");
    else if (mode != 'n')
        in.authorization = QStringLiteral("Bearer ") + w.token;
    if (flags.size() > 1)
        in.idempotencyKey = fromStd(flags.substr(1)).trimmed();
    in.body = QByteArray(body.data(), qsizetype(body.size()));
    in.remoteAddress = QStringLiteral("203.0.113.7");
    return in;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_world = new World;
    try {
        if (const char* dict = std::getenv("VELTRONA_FUZZ_WRITE_DICT")) {
            srv::registerAllModules(g_world->registry);
            writeDictionary(*g_world, dict);
            std::exit(0);
        }
        setUp(*g_world);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fuzz_server_requests: set-up failed: %s\n", e.what());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    World& w = *g_world;
    if (++w.sinceReset > kInputsPerReset)
        reset(w);
    const srv::IncomingRequest in = decode(w, data, size);
    const srv::Reply reply = w.dispatcher->handle(in);

    // Every reply is an enveloped object, and none is an internal error: a
    // 500 means a handler met input it did not expect.
    const QJsonValue success = reply.body.value(QStringLiteral("success"));
    if (!success.isBool() || success.toBool() != (reply.status >= 200 && reply.status < 300))
        fail("a reply without a matching success flag");
    if (!reply.body.value(QStringLiteral("message")).isString())
        fail("a reply without a message");
    if (reply.status >= 500)
        fail("an internal server error");

    // What the transport then does with it.
    const std::string body = QJsonDocument(reply.body).toJson(QJsonDocument::Compact).toStdString();
    if (body.size() > srv::ReplyCompression::kMinBytes)
        (void)srv::ReplyCompression::gzip(body);
    return 0;
}
