// Server time of the screens that read a large history: a business with
// 100,000 sales invoices (seeded through the handlers, with their payments,
// bills and expenses; VELTRONA_BENCH_INVOICES=1000000 seeds a million), the
// invoice list's first, 1,000th and 2,000th page of 50, the dashboard for each
// period, the stock summary, the overdue list, the outstanding report, the bill list and detail,
// the expenses and debit notes, a customer's last prices (a named one and the
// walk-in customer), the profit and loss and the purchase reports
// of a financial year, the salesman commission, the payment lists and a
// party's open invoices and bills, and a party's ledger. Each
// call goes through the dispatcher (token, routing, queries, reply object),
// without HTTP. The figures to compare are medians:
//     build-rel/bench/bench_server_scale --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true   (one line)
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <cstdio>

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

// What the invoice form reads when a customer is picked: a named customer
// (one in 500 of the other invoices) and the walk-in customer (one invoice
// in ten: 100,000 at a million).
void BM_LastPrices(benchmark::State& state, const char* customer) {
    call(state, QStringLiteral("/business_tools.php?action=last_prices&customer_id=%1")
                    .arg(QLatin1String(customer)));
}

void BM_InvoiceListFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=1&limit=50"));
}

void BM_InvoiceListPage2000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=2000&limit=50"));
}

// The middle page: the most rows a page number can make the server skip.
void BM_InvoiceListPage1000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=1000&limit=50"));
}

void BM_Dashboard(benchmark::State& state, const char* period) {
    call(state, QStringLiteral("/dashboard.php?period=%1").arg(QLatin1String(period)));
}

// The stock summary's first page, each product at its moving average, and
// its tiles over the whole stock.
void BM_StockSummary(benchmark::State& state) {
    call(state, QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=50"));
}

void BM_OverdueFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=50"));
}

// As the dashboard asks for it: one row, for the reply's total.
void BM_OverdueAsDashboardAsks(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=1"));
}

// The whole list, as an export or an older client asks: no page or limit.
void BM_OverdueWholeList(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue"));
}

// The reminders screen searching a name that no overdue invoice carries: the
// search must not read every overdue invoice to find none.
void BM_OverdueSearchNoMatch(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=50&query=Nobody%20Here"));
}

void BM_OverdueSearchName(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=50&query=Customer%20123"));
}

void BM_Outstanding(benchmark::State& state, const char* type) {
    call(state, QStringLiteral("/accounting.php?action=outstanding&type=%1&page=1&limit=50")
                    .arg(QLatin1String(type)));
}

// As the export asks for it: every row, no paging keys.
void BM_OutstandingExport(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=outstanding&type=customer"));
}

void BM_ProfitLossYear(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=profit_loss&from=2025-04-01&to=2026-03-31"));
}

// The purchase reports of a financial year, as the purchase reports screen asks.
void BM_PurchaseReport(benchmark::State& state, const char* by) {
    call(state,
         QStringLiteral("/purchase.php?action=purchase_report_by_%1&from=2025-04-01&to=2026-03-31")
             .arg(QLatin1String(by)));
}

// The bill list, a bill's detail, the expenses and the debit notes, as their
// screens ask: the first page, a search that matches nothing (the whole
// history is looked at) and one bill by id.
void BM_PurchaseRead(benchmark::State& state, const char* query) {
    call(state, QStringLiteral("/purchase.php?action=") + QString::fromLatin1(query));
}

void BM_SalesmanCommissionYear(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=salesman_commission&from=2025-04-01"
                               "&to=2026-03-31&basis=collected"));
}

// The payment lists: first page without and with a search, and a deep page.
void BM_Payments(benchmark::State& state, const char* query) {
    call(state, QStringLiteral("/accounting.php?action=payments&%1&page=1&limit=50")
                    .arg(QLatin1String(query)));
}

void BM_PaymentsPage1000(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=payments&type=receipt&page=1000&limit=50"));
}

// A page of 200 (as the payment form asks) of the open invoices of the first
// customer (one in 500 of the invoices) and of the open bills of the first
// vendor.
void BM_OutstandingInvoices(benchmark::State& state, const char* party) {
    call(
        state,
        QStringLiteral("/accounting.php?action=outstanding_invoices&%1").arg(QLatin1String(party)));
}

// A party's ledger: the first and the last page of its whole history (the
// running balance of the last counts every row before it), a financial year,
// and a page of 500 as the statement of account reads it.
void BM_Ledger(benchmark::State& state, const char* query) {
    call(state, QStringLiteral("/accounting.php?action=ledger&%1").arg(QLatin1String(query)));
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_InvoiceListFirstPage", BM_InvoiceListFirstPage)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InvoiceListPage2000", BM_InvoiceListPage2000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InvoiceListPage1000", BM_InvoiceListPage1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/today", BM_Dashboard, "today")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/week", BM_Dashboard, "week")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/month", BM_Dashboard, "month")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/year", BM_Dashboard, "year")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_StockSummary", BM_StockSummary)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueFirstPage", BM_OverdueFirstPage)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueAsDashboardAsks", BM_OverdueAsDashboardAsks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueWholeList", BM_OverdueWholeList)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueSearchNoMatch", BM_OverdueSearchNoMatch)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueSearchName", BM_OverdueSearchName)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Outstanding/customer", BM_Outstanding, "customer")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Outstanding/vendor", BM_Outstanding, "vendor")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OutstandingExport", BM_OutstandingExport)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ProfitLossYear", BM_ProfitLossYear)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PurchaseReport/vendor", BM_PurchaseReport, "vendor")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PurchaseReport/product", BM_PurchaseReport, "product")
        ->Unit(benchmark::kMillisecond);
    const std::pair<const char*, const char*> purchaseReads[] = {
        {"BM_BillListFirstPage", "invoices&page=1&limit=50"},
        {"BM_BillListSearchNoMatch", "invoices&page=1&limit=50&query=zzqx"},
        {"BM_BillDetail", "invoice_detail&id=1"},
        {"BM_ExpensesFirstPage", "expenses&page=1&limit=50"},
        {"BM_ExpensesSearchNoMatch", "expenses&page=1&limit=50&query=zzqx"},
        {"BM_DebitNotesFirstPage", "debit_notes&page=1&limit=50"},
    };
    for (const auto& [name, query] : purchaseReads)
        benchmark::RegisterBenchmark(name, BM_PurchaseRead, query)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_SalesmanCommissionYear", BM_SalesmanCommissionYear)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Payments/receipt", BM_Payments, "type=receipt")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Payments/payment", BM_Payments, "type=payment")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Payments/searchName", BM_Payments,
                                 "type=receipt&query=Customer%2042")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Payments/searchNoMatch", BM_Payments,
                                 "type=receipt&query=Nobody")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PaymentsPage1000", BM_PaymentsPage1000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OutstandingInvoices/customer", BM_OutstandingInvoices,
                                 "party_id=1&party_type=customer&page=1&limit=200")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OutstandingInvoices/vendor", BM_OutstandingInvoices,
                                 "party_id=501&party_type=vendor&page=1&limit=200")
        ->Unit(benchmark::kMillisecond);
    // Party ids: the customers first, then the vendors, then the walk-in customer.
    benchmark::RegisterBenchmark("BM_LastPrices/named", BM_LastPrices, "1")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_LastPrices/walk_in", BM_LastPrices, "551")
        ->Unit(benchmark::kMillisecond);
    for (const auto& [name, query] : {
             std::pair{"BM_Ledger/customer_first", "party_id=1&type=customer&page=1&limit=50"},
             std::pair{"BM_Ledger/customer_last", "party_id=1&type=customer&page=75&limit=50"},
             std::pair{"BM_Ledger/customer_year",
                       "party_id=1&type=customer&page=1&limit=50&from=2025-04-01&to=2026-03-31"},
             std::pair{"BM_Ledger/customer_statement",
                       "party_id=1&type=customer&page=1&limit=500&from=2025-04-01"},
             std::pair{"BM_Ledger/vendor_first", "party_id=501&type=vendor&page=1&limit=50"},
             std::pair{"BM_Ledger/vendor_last", "party_id=501&type=vendor&page=60&limit=50"},
         })
        benchmark::RegisterBenchmark(name, BM_Ledger, query)->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    const double seconds = server.seed();
    if (server.upgradedFrom() > 0)
        std::fprintf(stderr, "upgraded the %d invoices seeded under schema %d in %.1f s\n",
                     server.plan().invoices, server.upgradedFrom(), seconds);
    else
        std::fprintf(stderr, "%s %d invoices in %.1f s\n",
                     server.fromCache() ? "copied the seeded" : "seeded", server.plan().invoices,
                     seconds);
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
