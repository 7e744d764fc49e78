/*
 * Builds a shop's trading history in a temporary SQLite database and answers requests against it
 * in-process. The constructor opens an empty store, wires the dispatcher and signs in an owner;
 * seed() then either swaps in a cached database file or runs the action handlers one by one and
 * keeps the result for later runs. Requests from get, post and remove go through the dispatcher
 * with m_token, while seeding calls handlers directly with m_caller. Both belong to the open
 * database, so replacing its file has to be followed by a new sign-in.
 */
#include "support/server_seed.h"

#include "app/heap_tuning.h"
#include "app/module_registry.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "store/accounts.h"
#include "store/migrations.h"
#include "store/running/running_figures.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>
#include <cstdio>
#include <stdexcept>

namespace bench {

namespace {

// Splits the address at the first '?': "/sales.php?action=invoices" gives the base path plus
// "/sales.php" as the path, and action=invoices as a query entry.
srv::IncomingRequest request(const QString& method, const QString& basePath,
                             const QString& pathAndQuery, const QString& token,
                             const QByteArray& body = {}) {
    srv::IncomingRequest in;
    in.method = method;
    const qsizetype q = pathAndQuery.indexOf(QLatin1Char('?'));
    in.path = basePath + pathAndQuery.left(q < 0 ? pathAndQuery.size() : q);
    if (q >= 0) {
        const QUrlQuery query(pathAndQuery.mid(q + 1));
        // The first value of a repeated key stays: "a=1&a=2" gives 1.
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded))
            if (!in.query.contains(key))
                in.query.insert(key, value);
    }
    in.body = body;
    in.authorization = QStringLiteral("Bearer ") + token;
    return in;
}

// A valid GSTIN in Maharashtra, one per n.
QString gstinNumber(int n) {
    // The stem is the first 14 of the 15 characters, n = 5 giving 27AAPFU0005F1Z; the loop tries
    // the 36 possible last ones until the validator accepts. n wraps at 10,000, so 5 and 10005
    // share a number.
    const QString stem = QStringLiteral("27AAPFU%1F1Z").arg(n % 10000, 4, 10, QChar('0'));
    for (const QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"))
        if (GstUtils::isValidGstin(stem + c))
            return stem + c;
    throw std::runtime_error("no check character");
}

// Turns a refused step into an exception, so the seeding stops at the first one with the reply's
// JSON in the message instead of going on with a hole in the history.
void check(const srv::Reply& reply, const char* what) {
    if (reply.status != 200)
        throw std::runtime_error(std::string(what) + ": " +
                                 QJsonDocument(reply.body).toJson().toStdString());
}

}  // namespace

SeededServer::SeededServer(const SeedPlan& plan) : m_plan(plan) {
    // The server's heap, as its program sets it: the seeding and every
    // in-process figure cost what they cost in the server. Glibc's own
    // settings give back freed memory at 128 KiB and fault it in again,
    // which cost the seeding a third of its time in the kernel.
    static const bool tuned = [] {
        // Runs once per process, however many servers are built, because it initialises a static.
        srv::tuneHeap();
        return true;
    }();
    Q_UNUSED(tuned);
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary directory");
    m_config.dbPath = m_dir.filePath(QStringLiteral("bench.db"));
    m_config.port = 0;
    m_config.pbkdf2Iterations = 1000;
    // Noon on plan.today, local time: the server's "today".
    const qint64 now =
        QDateTime(plan.today, QTime(12, 0), QTimeZone::systemTimeZone()).toSecsSinceEpoch();
    // The clock stands still at this moment on whatever day the benchmark runs; liveToken() serves
    // programs that go by the system clock.
    m_config.clock = [now] {
        return now;
    };
    m_store.open(m_config.dbPath);
    srv::registerAllModules(m_registry);
    // Comes after the lines above because it is given the filled registry, the opened store and
    // the finished configuration.
    m_dispatcher = std::make_unique<srv::Dispatcher>(m_registry, m_store, m_config);
    signIn();
}

// Works on a new database and on a copied one alike: the user and business are looked up first and
// created only when missing, so a cached history keeps its owner. The token is issued anew on each
// call and replaces m_token.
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
            // An id of 0 means that createUser gave none; the exception leaves before m_caller is
            // changed.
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
            // issueToken gives only the token's text, so the id that m_caller carries is looked up
            // from it, by the fixed clock.
            if (const auto session = srv::Accounts::findToken(db, m_token, m_config.now()))
                m_caller.tokenId = session->tokenId;
            return 0;
        });
    });
}

// Leaves m_token alone, so requests made through this object go on with their own token. The last
// use is set explicitly because the system clock may be far from plan.today.
QString SeededServer::liveToken() {
    return m_store.locked([&](SqliteDb& db) {
        const QString token = srv::Accounts::issueToken(db, m_caller.userId, m_caller.businessId);
        srv::Accounts::touchToken(db, token, QDateTime::currentSecsSinceEpoch());
        return token;
    });
}

namespace {

// The first `version` schema steps, names and statements, as a short digest.
QString stepsFingerprint(int version) {
    // The line break after each name and statement keeps their boundaries in the digest: without
    // it "ab" then "c" would hash like "a" then "bc".
    QCryptographicHash digest(QCryptographicHash::Sha1);
    const std::vector<srv::Migration>& steps = srv::Migrations::all();
    // Only steps up to `version` count, so adding a later step to the list does not change the
    // names under which older files are found.
    for (int i = 0; i < version && i < int(steps.size()); ++i) {
        digest.addData(QByteArrayView(steps[size_t(i)].name));
        digest.addData(QByteArrayView("\n", 1));
        digest.addData(QByteArrayView(steps[size_t(i)].sql));
        digest.addData(QByteArrayView("\n", 1));
    }
    return QString::fromLatin1(digest.result().toHex().left(12));
}

}  // namespace

// Each arg() fills the lowest marker left, so the calls follow the marker numbers and not their
// places in the name. The default plan gives "500c50v-200p-100000i-730d-20260315" in the middle.
// Every field of SeedPlan takes part; a new one has to be added here too, or plans that differ
// only in it would share a file.
QString SeededServer::cachePath(int schemaVersion, const QString& running) const {
    return QDir::temp().filePath(
        // "w2": the shape of the seeded history (a registered fifth of the
        // customers, a walk-in customer, products with HSN codes); raised
        // when that shape changes.
        QStringLiteral("veltrona-bench-schema%1-%8-%2c%7v-%3p-%4i-%5d-%6-r%9-w2.db")
            .arg(schemaVersion)
            .arg(m_plan.customers)
            .arg(m_plan.products)
            .arg(m_plan.invoices)
            .arg(m_plan.days)
            .arg(m_plan.today.toString(QStringLiteral("yyyyMMdd")))
            .arg(m_plan.vendors)
            .arg(stepsFingerprint(schemaVersion), running));
}

// Works on a copy, so what a benchmark writes never reaches the cached file.
void SeededServer::startFrom(const QString& cache) {
    // The store lets go of its file before the file is removed, and it has to be removed because
    // QFile::copy does not overwrite.
    m_store.close();
    QFile::remove(m_config.dbPath);
    if (!QFile::copy(cache, m_config.dbPath))
        throw std::runtime_error("cannot copy the seeded database");
    // The copy is on disk before anything is timed: otherwise the kernel writes its
    // pages back during the benchmarks, and every commit's flush waits behind them.
    {
        // ReadWrite keeps the contents, where WriteOnly alone would truncate them. The block
        // closes this handle before the store opens the file: closing any descriptor of a file
        // drops the process's POSIX locks on it, which SQLite may be holding.
        QFile copy(m_config.dbPath);
        if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0)
            throw std::runtime_error("cannot flush the copied database");
    }
    m_store.open(m_config.dbPath);
    // Figures an upgrade left to be worked are worked before anything is timed.
    m_store.workStockDays();
    // The token and the ids in m_caller came from the database just removed, so they are taken
    // again from the copy.
    signIn();
    m_fromCache = true;
}

SeededServer::~SeededServer() {
    // The database is closed while all members still exist. m_dir is declared before m_store and
    // so is destroyed after it, taking the folder with bench.db along.
    m_store.close();
}

// Hands the reply back unchecked; a benchmark that relies on success has to test the status
// itself.
srv::Reply SeededServer::get(const QString& pathAndQuery) {
    return m_dispatcher->handle(
        request(QStringLiteral("GET"), m_config.basePath, pathAndQuery, m_token));
}

QJsonObject SeededServer::json(const srv::Reply& reply) {
    // A streamed reply is run here and its pieces are joined before parsing, since a single piece
    // need not be whole JSON.
    if (reply.stream) {
        QByteArray text;
        reply.stream([&](std::string_view piece) {
            text.append(piece.data(), qsizetype(piece.size()));
            return true;
        });
        return QJsonDocument::fromJson(text).object();
    }
    // Null text, not merely empty text, selects the body. Text that does not parse, or whose top
    // level is not an object, gives an empty object.
    return reply.text.isNull() ? reply.body : QJsonDocument::fromJson(reply.text).object();
}

srv::Reply SeededServer::post(const QString& pathAndQuery, const QJsonObject& body) {
    return m_dispatcher->handle(request(QStringLiteral("POST"), m_config.basePath, pathAndQuery,
                                        m_token,
                                        QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

srv::Reply SeededServer::remove(const QString& pathAndQuery) {
    return m_dispatcher->handle(
        request(QStringLiteral("DELETE"), m_config.basePath, pathAndQuery, m_token));
}

srv::Reply SeededServer::runHandler(const QString& module, const QString& action,
                                    const QJsonObject& body) {
    // Throws for an unknown name, since that is a mistake in the calling code and not a reply to
    // measure.
    const srv::Action* a = m_registry.find(module, action);
    if (!a)
        throw std::runtime_error("unknown action " + action.toStdString());
    // Outside seeding, the write connection the caller has locked.
    SqliteDb* db = m_seedDb ? m_seedDb : &m_store.connection();
    // No routing or token check happens on this way: the handler gets m_caller as signIn() left
    // it. Testing the reply's status is left to the caller, as seed() does with check().
    srv::ActionContext ctx(m_store, m_config, a->method, {}, body, m_caller, db);
    return a->handler(ctx);
}

// Tries the cheapest way first: a copy of the exact cached file, then a related file upgraded,
// then the full seeding. The last two also leave a file under this build's name. The time returned
// covers whichever way was taken.
double SeededServer::seed() {
    QElapsedTimer timer;
    timer.start();
    const QString cache =
        cachePath(srv::Migrations::latestVersion(), srv::RunningFigures::digest().left(12));
    // Unset, or set to something that is not a whole number, reads as 0, and the cache is used.
    if (qEnvironmentVariableIntValue("VELTRONA_BENCH_RESEED") == 0) {
        if (QFile::exists(cache)) {
            startFrom(cache);
            return double(timer.elapsed()) / 1000.0;
        }
        // The same history seeded under other definitions of the running
        // figures, or under an older schema this build's steps continue.
        for (int version = srv::Migrations::latestVersion(); version > 0; --version) {
            // The wildcard stands for the running figures' digest. The filter matches whole names,
            // so an unfinished ".partial" file is not picked up. Counting down from the latest
            // version finds the file with the fewest migrations to run.
            const QFileInfo pattern(cachePath(version, QStringLiteral("*")));
            const QStringList found = pattern.dir().entryList({pattern.fileName()}, QDir::Files);
            if (found.isEmpty())
                continue;
            // Opening it runs the migrations and rebuilds the running figures
            // whose definitions changed.
            startFrom(pattern.dir().filePath(found.first()));
            m_upgradedFrom = version;
            // Saved under the exact name, so the next run takes the plain copy above.
            keepAsCache(cache);
            return double(timer.elapsed()) / 1000.0;
        }
    }
    const SeedPlan& p = m_plan;
    // The lock is held for the whole seeding, and m_seedDb leads runHandler() to the locked
    // connection until it is cleared below.
    m_store.locked([&](SqliteDb& db) {
        m_seedDb = &db;
        // The seeding is one transaction: with the default page cache (2 MB)
        // its changed pages spill to the log again and again as it grows.
        const qint64 cacheSize = db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong();
        // A negative size counts KiB, so this allows 1 GiB on this connection.
        db.exec(QStringLiteral("PRAGMA cache_size = -1048576"));
        db.transaction([&] {
            // Gives 0 when the key or its id is missing, so check() has to come before it.
            const auto idOf = [](const srv::Reply& r, const char* key) {
                return r.body.value(QLatin1String(key))
                    .toObject()
                    .value(QStringLiteral("id"))
                    .toInteger();
            };
            // A registered business, as a shop filing GSTR-1 is.
            db.execute(QStringLiteral("UPDATE businesses SET gstin = '27AAPFU0939F1ZV', "
                                      "state = 'Maharashtra' WHERE id = ?"),
                       {m_caller.businessId});
            // `i` fills the end of the phone number and has to differ for each party: with the
            // default plan customers take 0 to 499, vendors 500 to 549 and the walk-in customer
            // 550.
            const auto party = [&](const QString& type, const QString& name, int i,
                                   const QString& gstin) {
                const srv::Reply r = runHandler(
                    QStringLiteral("parties"), QStringLiteral("add"),
                    {{QStringLiteral("type"), type},
                     {QStringLiteral("name"), name},
                     {QStringLiteral("phone"), QStringLiteral("98220%1").arg(i, 5, 10, QChar('0'))},
                     {QStringLiteral("gstin"), gstin},
                     {QStringLiteral("state"), QStringLiteral("Maharashtra")}});
                check(r, "add party");
                return idOf(r, "party");
            };
            // Every fifth customer is registered (a valid GSTIN of its own).
            QList<qint64> customers;
            // Only multiples of 5 reach gstinNumber(), so none of these customers gets the 0939 of
            // the business's own GSTIN. Past 10,000 customers the numbers would repeat.
            for (int i = 0; i < p.customers; ++i)
                customers << party(QStringLiteral("customer"),
                                   QStringLiteral("Customer %1").arg(i + 1), i,
                                   i % 5 == 0 ? gstinNumber(i) : QString());
            QList<qint64> vendors;
            for (int i = 0; i < p.vendors; ++i)
                vendors << party(QStringLiteral("vendor"), QStringLiteral("Vendor %1").arg(i + 1),
                                 p.customers + i, QString());
            // The counter sale: one invoice in ten, as a shop's walk-in trade.
            const qint64 walkIn =
                party(QStringLiteral("customer"), QStringLiteral("Walk-in Customer"),
                      p.customers + p.vendors, QString());
            // Each product with its HSN code, as a registered shop's are: the
            // month's return then warns of nothing on a counter sale.
            static const char* kHsnCodes[] = {"8471", "847130", "85171290", "3004", "6109"};
            QList<qint64> products;
            for (int i = 0; i < p.products; ++i) {
                const srv::Reply r =
                    runHandler(QStringLiteral("inventory"), QStringLiteral("add"),
                               {{QStringLiteral("name"), QStringLiteral("Product %1").arg(i + 1)},
                                {QStringLiteral("hsn_code"), QLatin1String(kHsnCodes[i % 5])},
                                {QStringLiteral("unit"), QStringLiteral("pcs")},
                                {QStringLiteral("selling_price"), QString::number(50 + i)},
                                {QStringLiteral("gst_rate"), QStringLiteral("18")}});
                check(r, "add product");
                products << idOf(r, "product");
            }
            static const char* kRates[] = {"0", "5", "12", "18", "28"};
            static const char* kCategories[] = {"Rent", "Electricity", "Salaries", "Transport",
                                                "Office"};
            // With invoices to make, the plan needs at least one customer and one product, as both
            // list sizes are divisors below; vendors may be empty. i / 10 is the number of walk-in
            // sales before i, and subtracting it keeps the round of named customers without gaps:
            // i = 8, 10 and 11 take indexes 8, 9 and 10, while 9 is a walk-in sale.
            for (int i = 0; i < p.invoices; ++i) {
                // With the defaults, i = 0 falls 729 days before today, on 2024-03-16, and i =
                // 99,999 adds 99,999 * 730 / 100,000 = 729 and falls on today. The 64-bit product
                // matters from about three million invoices over 730 days, where an int would
                // overflow.
                const QDate date =
                    p.today.addDays(-qint64(p.days - 1) + qint64(i) * p.days / p.invoices);
                const QString day = date.toString(Qt::ISODate);
                const bool credit = i % 3 == 0;
                QJsonArray items;
                // The line count and `credit` both come from i % 3, so a credit invoice has one
                // line and a cash invoice two or three.
                for (int l = 0; l <= i % 3; ++l) {
                    // For i = 5 the three lines take product indexes 35, 36 and 37 (of 200),
                    // quantities 1, 2 and 3, prices 15.85, 15.86 and 15.87, and rates 0, 5 and 12.
                    // The paise are padded to two digits: i = 73 starts at 83.01, not 83.1.
                    items.append(QJsonObject{
                        {QStringLiteral("product_id"), products[(i * 7 + l) % products.size()]},
                        {QStringLiteral("quantity"), QString::number(1 + (i + l) % 5)},
                        {QStringLiteral("price"), QStringLiteral("%1.%2")
                                                      .arg(10 + i % 990)
                                                      .arg((i * 37 + l) % 100, 2, 10, QChar('0'))},
                        {QStringLiteral("gst_rate"), QLatin1String(kRates[(i + l) % 5])},
                    });
                }
                // The others go round the named customers in turn.
                const qint64 customer =
                    i % 10 == 9 ? walkIn : customers[(i - i / 10) % customers.size()];
                QJsonObject body{
                    {QStringLiteral("customer_id"), customer},
                    {QStringLiteral("date"), day},
                    {QStringLiteral("payment_mode"),
                     credit ? QStringLiteral("Credit") : QStringLiteral("Cash")},
                    {QStringLiteral("items"), items},
                };
                if (credit)
                    body.insert(QStringLiteral("due_date"), date.addDays(30).toString(Qt::ISODate));
                const srv::Reply invoice =
                    runHandler(QStringLiteral("sales"), QStringLiteral("create_invoice"), body);
                check(invoice, "create invoice");
                const qint64 invoiceId = idOf(invoice, "invoice");
                // Picks i = 3, 1003, 2003 and so on, which mixes credit sales (3) with cash sales
                // (1003, 2003).
                if (i % 1000 == 3) {
                    // Returned the day it was sold: a note takes back GST only
                    // within the time the law gives, which today may be past.
                    check(runHandler(QStringLiteral("sales"), QStringLiteral("create_credit_note"),
                                     {{QStringLiteral("invoice_id"), invoiceId},
                                      {QStringLiteral("date"), day},
                                      {QStringLiteral("reason"), QStringLiteral("Returned")}}),
                          "credit note");
                } else if (credit && i % 2 == 0) {
                    // Reached when i is a multiple of 6. The cheapest line is one piece at 10.00,
                    // so a payment of 5 leaves part of the invoice open.
                    check(runHandler(QStringLiteral("sales"), QStringLiteral("record_payment"),
                                     {{QStringLiteral("invoice_id"), invoiceId},
                                      {QStringLiteral("amount"), QStringLiteral("5")},
                                      {QStringLiteral("mode"), QStringLiteral("UPI")},
                                      {QStringLiteral("payment_date"), day}}),
                          "record payment");
                }
                // i / 10 numbers the bills from 0, so they go round the vendors: i = 5 takes the
                // first and i = 15 the second. Credit falls on i = 5, 25, 45 and Bank on 15, 35,
                // 55.
                if (i % 10 == 5 && !vendors.isEmpty()) {
                    QJsonObject bill{
                        {QStringLiteral("vendor_id"), vendors[(i / 10) % vendors.size()]},
                        {QStringLiteral("date"), day},
                        {QStringLiteral("payment_mode"),
                         i % 20 == 5 ? QStringLiteral("Credit") : QStringLiteral("Bank")},
                        {QStringLiteral("items"),
                         QJsonArray{QJsonObject{
                             {QStringLiteral("product_id"), products[i % products.size()]},
                             {QStringLiteral("quantity"), QString::number(5 + i % 20)},
                             {QStringLiteral("price"), QString::number(20 + i % 400)},
                             {QStringLiteral("gst_rate"), QLatin1String(kRates[i % 5])}}}},
                    };
                    // Takes i = 5, 55, 105, which alternate between Credit and Bank, so tax is
                    // withheld on both kinds of bill.
                    if (i % 50 == 5) {
                        bill.insert(QStringLiteral("tds_section"), QStringLiteral("194C"));
                        bill.insert(QStringLiteral("tds_rate"), QStringLiteral("1"));
                    }
                    check(runHandler(QStringLiteral("purchase"), QStringLiteral("create_invoice"),
                                     bill),
                          "create bill");
                }
                if (i % 20 == 7) {
                    // i / 20 numbers the expenses, so i = 7 is Rent, 27 Electricity, and 107 Rent
                    // again.
                    check(runHandler(QStringLiteral("purchase"), QStringLiteral("add_expense"),
                                     {{QStringLiteral("date"), day},
                                      {QStringLiteral("category"),
                                       QLatin1String(kCategories[(i / 20) % 5])},
                                      {QStringLiteral("amount"), QString::number(100 + i % 900)},
                                      {QStringLiteral("payment_mode"), QStringLiteral("Cash")}}),
                          "add expense");
                }
            }
            return 0;
        });
        // Benchmarks that use this connection afterwards run with its usual cache, not the
        // seeding's.
        db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(cacheSize));
        m_seedDb = nullptr;
    });
    // Done before the file is kept, so that copies of it start with these figures already worked.
    m_store.workStockDays();
    keepAsCache(cache);
    return double(timer.elapsed()) / 1000.0;
}

void SeededServer::keepAsCache(const QString& cache) {
    m_store.locked([&](SqliteDb& db) {
        // Written beside the cache and renamed, so a run stopped half-way
        // leaves no half-written cache.
        const QString partial = cache + QStringLiteral(".partial");
        // VACUUM INTO refuses a target that already has contents, such as one left by a stopped
        // run. It also cannot run inside a transaction, so this method takes the lock but opens
        // none.
        QFile::remove(partial);
        db.execute(QStringLiteral("VACUUM INTO ?"), {partial});
        // QFile::rename does not replace an existing file, so the old cache goes first. Both names
        // are in one folder, so the rename moves no data.
        QFile::remove(cache);
        QFile::rename(partial, cache);
    });
}

// Has to be called before the server is built, because SeededServer keeps its own copy of the
// plan.
void takeInvoicesFromEnvironment(SeedPlan& plan) {
    if (const int invoices = qEnvironmentVariableIntValue("VELTRONA_BENCH_INVOICES"); invoices > 0)
        plan.invoices = invoices;
}

double seedAndTell(SeededServer& server, bool withDays) {
    const double seconds = server.seed();
    // fromCache() is also true for an upgraded file, so that case is reported as copied too.
    const char* done = server.fromCache() ? "copied the seeded" : "seeded";
    if (withDays)
        std::fprintf(stderr, "%s %d invoices over %d days in %.1f s\n", done,
                     server.plan().invoices, server.plan().days, seconds);
    else
        std::fprintf(stderr, "%s %d invoices in %.1f s\n", done, server.plan().invoices, seconds);
    return seconds;
}

}  // namespace bench
