// Server time of the users and audit-log actions, and what the audit row adds
// to a write: a business seeded with 100,000 invoices
// (VELTRONA_BENCH_INVOICES=1000000 seeds a million) and an audit log of three
// events per invoice (made, changed, deleted), so the log outgrows the
// invoices (VELTRONA_BENCH_AUDIT_EVENTS=3000000 sets the number: the log's
// reads depend on its own length, not the invoices'). Reads: the audit log's first page of 200
// (what the screen asks) and its middle page, the users list and a search of it. Writes: an invoice
// made through the dispatcher (with its audit row), the same handler alone in
// a transaction (no dispatcher, no audit row), and the audit row alone (its
// read-before, description and insert), so the row's share of a write shows.
// Each call goes through the dispatcher without HTTP. The figures to compare
// are medians:
//     build-rel/bench/bench_server_users --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/audit_log.h"
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;
qint64 auditEvents = 0;
qint64 businessId = 0;
qint64 customerId = 0;
qint64 productId = 0;

void call(benchmark::State& state, const QString& pathAndQuery) {
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(pathAndQuery);
        if (reply.status != 200) {
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

QJsonObject invoiceBody() {
    return {{QStringLiteral("customer_id"), customerId},
            {QStringLiteral("date"), QStringLiteral("2026-03-15")},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("items"),
             QJsonArray{QJsonObject{{QStringLiteral("product_id"), productId},
                                    {QStringLiteral("quantity"), QStringLiteral("2")},
                                    {QStringLiteral("price"), QStringLiteral("125.50")},
                                    {QStringLiteral("gst_rate"), QStringLiteral("18")}}}}};
}

void BM_AuditLogFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=audit_log&page=1&limit=200"));
}

void BM_AuditLogMiddlePage(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=audit_log&page=%1&limit=200")
                    .arg(auditEvents / 400 + 1));
}

void BM_ListUsers(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=list_users&page=1&limit=50&query="));
}

void BM_ListUsersSearch(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=list_users&page=1&limit=50&query=Ravi%20K"));
}

void BM_CreateInvoiceWithAuditRow(benchmark::State& state) {
    const QJsonObject body = invoiceBody();
    for (auto _ : state) {
        const srv::Reply reply =
            seeded->post(QStringLiteral("/sales.php?action=create_invoice"), body);
        if (reply.status != 200) {
            state.SkipWithError("invoice refused");
            break;
        }
    }
}

void BM_CreateInvoiceHandlerOnly(benchmark::State& state) {
    const QJsonObject body = invoiceBody();
    for (auto _ : state) {
        const srv::Reply reply = seeded->store().locked([&](SqliteDb& db) {
            return db.transaction([&] {
                return seeded->runHandler(QStringLiteral("sales"), QStringLiteral("create_invoice"),
                                          body);
            });
        });
        if (reply.status != 200) {
            state.SkipWithError("invoice refused");
            break;
        }
    }
}

// The audit row of an invoice just made, as the dispatcher writes it.
void BM_AuditRowOfInvoiceCreate(benchmark::State& state) {
    const srv::Reply made =
        seeded->post(QStringLiteral("/sales.php?action=create_invoice"), invoiceBody());
    const QJsonObject reply = made.body;
    const QString sales = QStringLiteral("sales");
    const QString action = QStringLiteral("create_invoice");
    const QJsonObject body = invoiceBody();
    for (auto _ : state) {
        seeded->store().locked([&](SqliteDb& db) {
            db.transaction([&] {
                const srv::AuditTarget target =
                    srv::AuditLog::before(db, businessId, sales, action,
                                          srv::RequestValues::namedRecordId(
                                              body, {}, srv::AuditLog::targetKeys(sales, action)));
                srv::AuditLog::record(
                    db, businessId, 1,
                    srv::AuditLog::describe(db, businessId, sales, action, reply, target),
                    1'773'000'000);
            });
        });
    }
}

void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_AuditLogFirstPage", BM_AuditLogFirstPage);
    benchmark::RegisterBenchmark("BM_AuditLogMiddlePage", BM_AuditLogMiddlePage);
    benchmark::RegisterBenchmark("BM_ListUsers", BM_ListUsers);
    benchmark::RegisterBenchmark("BM_ListUsersSearch", BM_ListUsersSearch);
    benchmark::RegisterBenchmark("BM_CreateInvoiceWithAuditRow", BM_CreateInvoiceWithAuditRow);
    benchmark::RegisterBenchmark("BM_CreateInvoiceHandlerOnly", BM_CreateInvoiceHandlerOnly);
    benchmark::RegisterBenchmark("BM_AuditRowOfInvoiceCreate", BM_AuditRowOfInvoiceCreate);
}

// `events` audit events, with a few staff members among the users.
void seedAuditLog(bench::SeededServer& server, qint64 events) {
    server.store().locked([&](SqliteDb& db) {
        businessId = db.scalar(QStringLiteral("SELECT business_id FROM sales_invoices LIMIT 1"))
                         .toLongLong();
        customerId = db.scalar(QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND "
                                              "type = 'customer' LIMIT 1"),
                               {businessId})
                         .toLongLong();
        productId = db.scalar(QStringLiteral("SELECT id FROM products WHERE business_id = ? "
                                             "LIMIT 1"),
                              {businessId})
                        .toLongLong();
        const qint64 owner = db.scalar(QStringLiteral("SELECT user_id FROM memberships WHERE "
                                                      "business_id = ? AND role = 'owner'"),
                                       {businessId})
                                 .toLongLong();
        db.transaction([&] {
            for (int i = 0; i < 20; ++i) {
                db.execute(QStringLiteral("INSERT INTO users (name, email, email_key, "
                                          "password_hash) VALUES (?, ?, ?, 'x')"),
                           {QStringLiteral("Ravi Kumar %1").arg(i),
                            QStringLiteral("staff%1@example.in").arg(i),
                            QStringLiteral("staff%1@example.in").arg(i)});
                db.execute(QStringLiteral("INSERT INTO memberships (user_id, business_id, role) "
                                          "VALUES (?, ?, 'staff')"),
                           {db.lastInsertRowId(), businessId});
            }
            // Numbered on from the events already there, as record numbers them.
            const qint64 before = srv::AuditLog::count(db, businessId);
            db.execute(
                QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n "
                               "WHERE k < ?) "
                               "INSERT INTO audit_log (business_id, user_id, action_type, "
                               "entity_type, entity_id, description, created_at, seq) "
                               "SELECT ?, ?, CASE k % 3 WHEN 1 THEN 'create' WHEN 2 THEN 'update' "
                               "ELSE 'delete' END, 'invoice', k / 3 + 1, "
                               "'Invoice INV-' || (k / 3 + 1) || ' saved', '2026-03-15T10:00:00Z', "
                               "? + k FROM n"),
                {events, businessId, owner, before});
            db.execute(QStringLiteral("INSERT INTO audit_log_counts (business_id, events) "
                                      "VALUES (?, ?) ON CONFLICT (business_id) DO UPDATE SET "
                                      "events = excluded.events"),
                       {businessId, before + events});
        });
        auditEvents = srv::AuditLog::count(db, businessId);
    });
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    // Three events per invoice (made, changed, deleted) unless told.
    qint64 events = qEnvironmentVariableIntValue("VELTRONA_BENCH_AUDIT_EVENTS");
    if (events <= 0)
        events = 3 * qint64(server.plan().invoices);
    seedAuditLog(server, events);
    std::fprintf(stderr, "%lld audit events\n", static_cast<long long>(auditEvents));
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
