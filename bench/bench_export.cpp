// A 10,000-row sales register written as a workbook (through the
// workbook writer, typed cells) and as CSV text, in memory: the part of
// an export between the loaded rows and the save dialog.

#include "core/export/export_service.h"
#include "core/export/report_tables.h"
#include "core/models/table_model.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonObject>

namespace {

constexpr int kRows = 10000;

// Rows as the sales list sends them.
const QList<QJsonObject>& register10k() {
    static const QList<QJsonObject> rows = [] {
        QList<QJsonObject> out;
        for (int i = 0; i < kRows; ++i) {
            const double subtotal = 1000 + (i % 977) * 1.25;
            const double tax = std::round(subtotal * 9) / 100;
            out.append(QJsonObject{
                {"invoice_number", QStringLiteral("INV-%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                {"date", "2025-04-01"},
                {"due_date", i % 3 ? "2025-05-01" : ""},
                {"party_name", i % 7 ? QStringLiteral("Customer %1").arg(i % 500)
                                     : QStringLiteral("Asha, Sons & Co")},
                {"party_phone", "09820012345"},
                {"party_gstin", "27AAPFU0939F1ZV"},
                {"subtotal", subtotal},
                {"cgst", tax},
                {"sgst", tax},
                {"igst", 0},
                {"total", subtotal + 2 * tax},
                {"paid_amount", i % 2 ? subtotal + 2 * tax : 0.0},
                {"due_amount", i % 2 ? 0.0 : subtotal + 2 * tax},
                {"payment_status", i % 2 ? "PAID" : "UNPAID"},
                {"payment_mode", i % 2 ? "Cash" : "Credit"},
            });
        }
        return out;
    }();
    return rows;
}

void BM_SalesRegisterToXlsx(benchmark::State& state) {
    TableModel table;
    ReportTables::fill(table, ReportTables::salesInvoices(), register10k());
    TableModel warmUp;
    ReportTables::fill(warmUp, ReportTables::salesInvoices(), register10k().mid(0, 1));
    test::run(ExportService::workbook(warmUp, "warm-up"));
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray book = test::run(ExportService::workbook(table, "Sales Register"));
        if (book.isEmpty())
            state.SkipWithError("no workbook");
        bytes = book.size();
    }
    state.counters["bytes"] = double(bytes);
}

// From the reply rows to the workbook bytes, as the reports hub saves it.
void BM_SalesInvoicesReportXlsx(benchmark::State& state) {
    for (auto _ : state) {
        TableModel table;
        ReportTables::fill(table, ReportTables::salesInvoices(), register10k());
        const QByteArray book = test::run(
            ExportService::workbook(table, "Sales Invoices", ExportService::Look::Report));
        if (book.isEmpty())
            state.SkipWithError("no workbook");
    }
}

void BM_SalesRegisterToCsv(benchmark::State& state) {
    for (auto _ : state) {
        TableModel table;
        ReportTables::fill(table, ReportTables::salesInvoices(), register10k());
        const QByteArray bytes =
            ExportFormat::csvBytes(ExportFormat::buildCsv(ExportSheet::of(table).records()));
        benchmark::DoNotOptimize(bytes.size());
    }
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_SalesRegisterToXlsx", BM_SalesRegisterToXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SalesInvoicesReportXlsx", BM_SalesInvoicesReportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_SalesRegisterToCsv", BM_SalesRegisterToCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestEnv env;  // the workbook's working files go to a temporary folder
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
