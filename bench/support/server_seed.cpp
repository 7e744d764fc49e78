#include "support/server_seed.h"

#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "store/accounts.h"
#include "store/migrations.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>
#include <stdexcept>

namespace bench {

namespace {

srv::IncomingRequest request(const QString& method, const QString& basePath,
                             const QString& pathAndQuery, const QString& token,
                             const QByteArray& body = {}) {
    srv::IncomingRequest in;
    in.method = method;
    const qsizetype q = pathAndQuery.indexOf(QLatin1Char('?'));
    in.path = basePath + pathAndQuery.left(q < 0 ? pathAndQuery.size() : q);
    if (q >= 0) {
        const QUrlQuery query(pathAndQuery.mid(q + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            if (!in.query.contains(key))
                in.query.insert(key, value);
    }
    in.body = body;
    in.authorization = QStringLiteral("Bearer ") + token;
    return in;
}

void check(const srv::Reply& reply, const char* what) {
    if (reply.status != 200)
        throw std::runtime_error(std::string(what) + ": " +
                                 QJsonDocument(reply.body).toJson().toStdString());
}

}  // namespace

SeededServer::SeededServer(const SeedPlan& plan) : m_plan(plan) {
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    m_config.dbPath = m_dir.filePath(QStringLiteral("bench.db"));
    m_config.port = 0;
    m_config.pbkdf2Iterations = 1000;
    // Noon on plan.today, local time: the server's "today".
    const qint64 now =
        QDateTime(plan.today, QTime(12, 0), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
    m_config.clock = [now] {
        return now;
    };
    m_store.open(m_config.dbPath);
    srv::registerAllModules(m_registry);
    m_dispatcher = std::make_unique<srv::Dispatcher>(m_registry, m_store, m_config);
    signIn();
}

void SeededServer::signIn() {
    const QString email = QStringLiteral("owner@bench.test");
    m_store.locked([&](SqliteDb& db) {
        db.transaction([&] {
            auto user = srv::Accounts::findUserByEmail(db, email);
            const qint64 userId = user
                                      ? user->id
                                      : srv::Accounts::createUser(db, QStringLiteral("Bench Owner"),
                                                                  email, QStringLiteral("unused"))
                                            .value_or(0);
            if (userId == 0)
                throw std::runtime_error("cannot create the bench user");
            qint64 business = srv::Accounts::businessForLogin(db, userId);
            if (business == 0)
                business = srv::Accounts::createBusiness(
                    db, userId, QStringLiteral("Bench Traders"), srv::Role::owner);
            m_caller.userId = userId;
            m_caller.businessId = business;
            m_caller.role = srv::Role::owner;
            m_token = srv::Accounts::issueToken(db, userId, business);
            if (const auto session = srv::Accounts::findToken(db, m_token, m_config.now()))
                m_caller.tokenId = session->tokenId;
            return 0;
        });
    });
}

QString SeededServer::cachePath() const {
    return QDir::temp().filePath(QStringLiteral("veltrona-bench-schema%1-%2c-%3p-%4i-%5d-%6.db")
                                     .arg(srv::Migrations::latestVersion())
                                     .arg(m_plan.customers)
                                     .arg(m_plan.products)
                                     .arg(m_plan.invoices)
                                     .arg(m_plan.days)
                                     .arg(m_plan.today.toString(QStringLiteral("yyyyMMdd"))));
}

SeededServer::~SeededServer() {
    m_store.close();
}

srv::Reply SeededServer::get(const QString& pathAndQuery) {
    return m_dispatcher->handle(
        request(QStringLiteral("GET"), m_config.basePath, pathAndQuery, m_token));
}

srv::Reply SeededServer::post(const QString& pathAndQuery, const QJsonObject& body) {
    return m_dispatcher->handle(request(QStringLiteral("POST"), m_config.basePath, pathAndQuery,
                                        m_token,
                                        QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

srv::Reply SeededServer::runHandler(const QString& module, const QString& action,
                                    const QJsonObject& body) {
    const srv::Action* a = m_registry.find(module, action);
    if (!a)
        throw std::runtime_error("unknown action " + action.toStdString());
    srv::ActionContext ctx(m_store, m_config, a->method, {}, body, m_caller, m_seedDb);
    return a->handler(ctx);
}

double SeededServer::seed() {
    QElapsedTimer timer;
    timer.start();
    const QString cache = cachePath();
    if (QFile::exists(cache) && qEnvironmentVariableIntValue("VELTRONA_BENCH_RESEED") == 0) {
        m_store.close();
        QFile::remove(m_config.dbPath);
        if (!QFile::copy(cache, m_config.dbPath))
            throw std::runtime_error("cannot copy the seeded database");
        m_store.open(m_config.dbPath);
        signIn();
        m_fromCache = true;
        return double(timer.elapsed()) / 1000.0;
    }
    const SeedPlan& p = m_plan;
    m_store.locked([&](SqliteDb& db) {
        m_seedDb = &db;
        db.transaction([&] {
            QList<qint64> customers;
            for (int i = 0; i < p.customers; ++i) {
                const srv::Reply r = runHandler(
                    QStringLiteral("parties"), QStringLiteral("add"),
                    {{QStringLiteral("type"), QStringLiteral("customer")},
                     {QStringLiteral("name"), QStringLiteral("Customer %1").arg(i + 1)},
                     {QStringLiteral("phone"), QStringLiteral("98220%1").arg(i, 5, 10, QChar('0'))},
                     {QStringLiteral("state"), QStringLiteral("Maharashtra")}});
                check(r, "add customer");
                customers << r.body.value(QStringLiteral("party"))
                                 .toObject()
                                 .value(QStringLiteral("id"))
                                 .toInteger();
            }
            QList<qint64> products;
            for (int i = 0; i < p.products; ++i) {
                const srv::Reply r =
                    runHandler(QStringLiteral("inventory"), QStringLiteral("add"),
                               {{QStringLiteral("name"), QStringLiteral("Product %1").arg(i + 1)},
                                {QStringLiteral("unit"), QStringLiteral("pcs")},
                                {QStringLiteral("selling_price"), QString::number(50 + i)},
                                {QStringLiteral("gst_rate"), QStringLiteral("18")}});
                check(r, "add product");
                products << r.body.value(QStringLiteral("product"))
                                .toObject()
                                .value(QStringLiteral("id"))
                                .toInteger();
            }
            static const char* kRates[] = {"0", "5", "12", "18", "28"};
            for (int i = 0; i < p.invoices; ++i) {
                const QDate date =
                    p.today.addDays(-qint64(p.days - 1) + qint64(i) * p.days / p.invoices);
                const bool credit = i % 3 == 0;
                QJsonArray items;
                for (int l = 0; l <= i % 3; ++l) {
                    items.append(QJsonObject{
                        {QStringLiteral("product_id"), products[(i * 7 + l) % products.size()]},
                        {QStringLiteral("quantity"), QString::number(1 + (i + l) % 5)},
                        {QStringLiteral("price"), QStringLiteral("%1.%2")
                                                      .arg(10 + i % 990)
                                                      .arg((i * 37 + l) % 100, 2, 10, QChar('0'))},
                        {QStringLiteral("gst_rate"), QLatin1String(kRates[(i + l) % 5])},
                    });
                }
                QJsonObject body{
                    {QStringLiteral("customer_id"), customers[i % customers.size()]},
                    {QStringLiteral("date"), date.toString(Qt::ISODate)},
                    {QStringLiteral("payment_mode"),
                     credit ? QStringLiteral("Credit") : QStringLiteral("Cash")},
                    {QStringLiteral("items"), items},
                };
                if (credit)
                    body.insert(QStringLiteral("due_date"), date.addDays(30).toString(Qt::ISODate));
                check(runHandler(QStringLiteral("sales"), QStringLiteral("create_invoice"), body),
                      "create invoice");
            }
            return 0;
        });
        m_seedDb = nullptr;
        // Written beside the cache and renamed, so a run stopped half-way
        // leaves no half-written cache.
        const QString partial = cache + QStringLiteral(".partial");
        QFile::remove(partial);
        db.execute(QStringLiteral("VACUUM INTO ?"), {partial});
        QFile::remove(cache);
        QFile::rename(partial, cache);
    });
    return double(timer.elapsed()) / 1000.0;
}

}  // namespace bench
