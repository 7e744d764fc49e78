// Server time of the registers and profit reports of a month, on a business
// with 100,000 sales invoices over two years (VELTRONA_BENCH_INVOICES=1000000
// seeds a million): page 1 (50 rows) of the sales and purchase registers with
// the month's totals, page 1 (500 rows) of the bill-wise and party-wise
// profit with the month's totals, the TCS register and one invoice's profit;
// then the financial year: page 1 of the bill-wise and party-wise profit,
// and the whole bill-wise report read page by page (500 rows a request) or
// in one streamed reply (all=1, written to nowhere). Each call goes through
// the dispatcher, without HTTP.
//     build/bench/bench_server_registers --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;

const QString kMonth = QStringLiteral("&from=2026-02-01&to=2026-02-28");
const QString kYear = QStringLiteral("&from=2025-04-01&to=2026-03-15");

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

void BM_SalesRegisterPage1(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=sales_summary&page=1&limit=50") + kMonth);
}

void BM_PurchaseRegisterPage1(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=purchase_summary&page=1&limit=50") + kMonth);
}

void BM_BillWiseProfitPage1(benchmark::State& state) {
    call(state, QStringLiteral("/business_plus.php?action=bill_wise_pl&page=1&limit=500") + kMonth);
}

void BM_PartyWiseProfitPage1(benchmark::State& state) {
    call(state,
         QStringLiteral("/business_plus.php?action=party_wise_pl&page=1&limit=500") + kMonth);
}

void BM_TcsRegister(benchmark::State& state) {
    call(state, QStringLiteral("/business_plus.php?action=tcs_register") + kMonth);
}

void BM_InvoiceProfit(benchmark::State& state) {
    call(state, QStringLiteral("/business_plus.php?action=invoice_profit&id=50000"));
}

void BM_BillWiseProfitYearPage1(benchmark::State& state) {
    call(state, QStringLiteral("/business_plus.php?action=bill_wise_pl&page=1&limit=500") + kYear);
}

void BM_PartyWiseProfitYear(benchmark::State& state) {
    call(state, QStringLiteral("/business_plus.php?action=party_wise_pl&page=1&limit=500") + kYear);
}

void BM_BillWiseYearByPages(benchmark::State& state) {
    for (auto _ : state) {
        qint64 rows = 0;
        for (int page = 1;; ++page) {
            const srv::Reply reply = seeded->get(
                QStringLiteral("/business_plus.php?action=bill_wise_pl&limit=500&page=%1")
                    .arg(page) +
                kYear);
            if (reply.status != 200) {
                state.SkipWithError("request refused");
                return;
            }
            const QJsonObject json = bench::SeededServer::json(reply);
            const qint64 got = json.value(QStringLiteral("data")).toArray().size();
            rows += got;
            if (got == 0 || rows >= json.value(QStringLiteral("total")).toInteger())
                break;
        }
        state.counters["rows"] = double(rows);
    }
}

void BM_BillWiseYearStreamed(benchmark::State& state) {
    for (auto _ : state) {
        const srv::Reply reply =
            seeded->get(QStringLiteral("/business_plus.php?action=bill_wise_pl&all=1") + kYear);
        size_t bytes = 0;
        if (reply.status != 200 || !reply.stream || !reply.stream([&](std::string_view piece) {
                bytes += piece.size();
                return true;
            })) {
            state.SkipWithError("request refused");
            break;
        }
        state.counters["bytes"] = double(bytes);
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer history(plan);
    bench::seedAndTell(history, true);
    seeded = &history;
    bench::runAll({
        {"BM_SalesRegisterPage1", BM_SalesRegisterPage1},
        {"BM_PurchaseRegisterPage1", BM_PurchaseRegisterPage1},
        {"BM_BillWiseProfitPage1", BM_BillWiseProfitPage1},
        {"BM_PartyWiseProfitPage1", BM_PartyWiseProfitPage1},
        {"BM_TcsRegister", BM_TcsRegister},
        {"BM_InvoiceProfit", BM_InvoiceProfit},
        {"BM_BillWiseProfitYearPage1", BM_BillWiseProfitYearPage1},
        {"BM_PartyWiseProfitYear", BM_PartyWiseProfitYear},
        {"BM_BillWiseYearByPages", BM_BillWiseYearByPages},
        {"BM_BillWiseYearStreamed", BM_BillWiseYearStreamed},
    });
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
