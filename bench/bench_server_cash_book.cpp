// Server time of the cash and bank book and the day book on a large history:
// the seeded business of bench_server_scale (100,000 sales invoices, two
// thirds paid in cash, a bill per ten paid by bank, an expense per twenty;
// or VELTRONA_BENCH_INVOICES=1000000) with a bank account's opening balance.
// Measured: a month of the cash book (its first and last page of 50), the
// bank book's month, a financial year of the cash book in pages of 200 (the
// export's: first, middle and last page), the whole history's first page and
// one day of the day book. Each call goes through the dispatcher, without HTTP:
//     build/bench/bench_server_cash_book --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bench::SeededServer* seeded = nullptr;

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

QString book(const QString& from, const QString& to, const char* mode, qint64 page, int limit) {
    return QStringLiteral("/accounting.php?action=cash_book&from=%1&to=%2&mode=%3&page=%4&limit=%5")
        .arg(from, to, QLatin1String(mode))
        .arg(page)
        .arg(limit);
}

// The number of rows of a book's period, as its first page says.
qint64 rowsOf(const QString& from, const QString& to, const char* mode) {
    return seeded->get(book(from, to, mode, 1, 1)).body.value(QStringLiteral("total")).toInteger();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    server.post(QStringLiteral("/accounting.php?action=add_bank"),
                {{"name", "Current account"},
                 {"bank_name", "State Bank of India"},
                 {"opening_balance", "125000"}});
    seeded = &server;

    const QDate today = plan.today;
    const QString to = today.toString(Qt::ISODate);
    const QString month = QDate(today.year(), today.month(), 1).toString(Qt::ISODate);
    const QString year =
        QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1).toString(Qt::ISODate);
    const QString history = today.addDays(-plan.days).toString(Qt::ISODate);
    const qint64 monthRows = rowsOf(month, to, "Cash");
    const qint64 yearRows = rowsOf(year, to, "Cash");
    std::fprintf(stderr, "cash rows: %lld this month, %lld this year, %lld in all\n",
                 static_cast<long long>(monthRows), static_cast<long long>(yearRows),
                 static_cast<long long>(rowsOf(history, to, "Cash")));

    const std::vector<std::pair<std::string, QString>> reads{
        {"BM_CashBook/month_first", book(month, to, "Cash", 1, 50)},
        {"BM_CashBook/month_last",
         book(month, to, "Cash", std::max<qint64>(1, (monthRows + 49) / 50), 50)},
        {"BM_CashBook/bank_month", book(month, to, "Bank%20Transfer", 1, 50)},
        {"BM_CashBook/month_first_200", book(month, to, "Cash", 1, 200)},
        {"BM_CashBook/year_first_50", book(year, to, "Cash", 1, 50)},
        {"BM_CashBook/year_first", book(year, to, "Cash", 1, 200)},
        {"BM_CashBook/year_middle",
         book(year, to, "Cash", std::max<qint64>(1, yearRows / 400), 200)},
        {"BM_CashBook/year_last",
         book(year, to, "Cash", std::max<qint64>(1, (yearRows + 199) / 200), 200)},
        {"BM_CashBook/history_first", book(history, to, "Cash", 1, 50)},
        {"BM_DayBook/day", QStringLiteral("/accounting.php?action=day_book&date=%1&page=1&limit=50")
                               .arg(today.addDays(-1).toString(Qt::ISODate))},
    };
    for (const auto& [name, query] : reads)
        benchmark::RegisterBenchmark(name.c_str(), [query = query](benchmark::State& state) {
            call(state, query);
        })->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
