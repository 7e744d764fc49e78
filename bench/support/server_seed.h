#pragma once

// A veltrona-server database seeded with many documents through the server's
// own action handlers, in-process (no HTTP), for benchmarks. Requests are
// answered by the server's dispatcher, so a measured call costs what the
// server spends on it (token check, routing, queries, reply), without the
// network.

#include "app/dispatcher.h"
#include "base/server_config.h"
#include "modules/action_context.h"
#include "store/server_store.h"

#include <QDate>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

class SqliteDb;

namespace bench {

struct SeedPlan {
    int customers = 500;
    int vendors = 50;
    int products = 200;
    int invoices = 100'000;
    // Invoices are dated evenly over this many days up to `today`.
    int days = 730;
    QDate today = QDate(2026, 3, 15);
};

// Takes the number of invoices from VELTRONA_BENCH_INVOICES when it is set
// above 0, in place of plan.invoices.
void takeInvoicesFromEnvironment(SeedPlan& plan);

class SeededServer {
public:
    explicit SeededServer(const SeedPlan& plan = {});
    ~SeededServer();

    // Seeds plan.customers customers (every fifth registered, with a GSTIN of
    // its own), plan.vendors vendors, a walk-in customer, plan.products
    // products and plan.invoices invoices (one to three lines, every third on
    // credit with a due date, the rest paid in cash; one in ten to the walk-in
    // customer, the others to the named customers in turn) in one transaction,
    // for a registered business.
    // Beside the invoices, as a shop's books have them: every other credit
    // invoice is part paid, every thousandth is credited in full by a credit
    // note; one purchase bill per ten invoices (every other one on credit,
    // every fifth with TDS withheld) and one expense per twenty. Returns
    // seconds taken.
    //
    // Seeding 100,000 invoices through the handlers takes two to five
    // minutes (120 s at load 3 to 5, 302 s at load 30, nearly all of it in
    // SQLite; a million, 3,129 s at load 20 to 30), so the seeded file is kept in the
    // temporary folder, named by schema version, a fingerprint of the steps that made that schema,
    // a fingerprint of the running figures' definitions (store/running) and plan; later runs start
    // from a copy of it (a second or two). Two builds whose step N differs (branches that each
    // added one) never share a file. A file seeded under an older schema whose steps this build
    // shares, or under other definitions of the running figures, is upgraded by the server's start
    // (migrations, then the rebuild of the running figures whose definitions changed) and kept
    // under this build's name (upgradedFrom() names the version). VELTRONA_BENCH_RESEED=1 seeds
    // afresh (after changing what a handler stores without changing the schema).
    double seed();
    bool fromCache() const { return m_fromCache; }
    // The schema version of the cached file that was upgraded (the latest when
    // only the running figures' definitions differed); 0 when none was.
    int upgradedFrom() const { return m_upgradedFrom; }

    // A request as the client would send it, answered by the dispatcher.
    // `pathAndQuery` is relative to the base path ("/sales.php?action=invoices").
    srv::Reply get(const QString& pathAndQuery);
    srv::Reply post(const QString& pathAndQuery, const QJsonObject& body);
    // A DELETE, as the client sends one ("/sales.php?action=delete_invoice&id=7").
    srv::Reply remove(const QString& pathAndQuery);
    // The JSON a client reads of a reply: its body, or the text it was made
    // as or writes (a list, whose rows are read as they are written).
    static QJsonObject json(const srv::Reply& reply);

    // Runs an action handler straight on the locked connection, as the
    // dispatcher does inside a write; the caller owns the transaction.
    srv::Reply runHandler(const QString& module, const QString& action, const QJsonObject& body);

    const SeedPlan& plan() const { return m_plan; }
    // A live token of the bench owner, scoped to the seeded business.
    QString token() const { return m_token; }
    // A token of the bench owner last used now by the system clock, for the
    // server program (which keeps that clock) run on this database.
    QString liveToken();
    QString dbPath() const { return m_config.dbPath; }
    srv::ServerStore& store() { return m_store; }

private:
    // The bench owner, their business and a fresh token (created when missing).
    void signIn();
    // `running`: the running figures' fingerprint, or a wildcard.
    QString cachePath(int schemaVersion, const QString& running) const;
    // Copies a cached file in, opens it (migrating it) and signs in.
    void startFrom(const QString& cache);
    // Writes the database as it stands to `cache`.
    void keepAsCache(const QString& cache);

    SeedPlan m_plan;
    bool m_fromCache = false;
    int m_upgradedFrom = 0;
    QTemporaryDir m_dir;
    srv::ServerConfig m_config;
    srv::ServerStore m_store;
    srv::ActionRegistry m_registry;
    std::unique_ptr<srv::Dispatcher> m_dispatcher;
    srv::Caller m_caller;
    SqliteDb* m_seedDb = nullptr;  // the write connection while seeding
    QString m_token;
};

// Seeds `server` (SeededServer::seed) and says so on stderr: "seeded 100000
// invoices in 180.2 s", "copied the seeded …" when it started from the kept
// file, with "over 730 days" before "in" when `withDays`. Returns the seconds.
double seedAndTell(SeededServer& server, bool withDays = false);

}  // namespace bench
