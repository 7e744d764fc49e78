// The invoice screens under load:
// - the first page of the invoice list shown, with 100,000 invoices on the
//   server (the server's own page query, the reply read, the rows painted);
// - one keystroke in a line's quantity on an invoice of 200 lines, until the
//   totals, the footer and the live preview have followed it.
//
//   QT_QPA_PLATFORM=offscreen ./bench_invoice_screens

#include "core/models/invoice_list_model.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/utils/currency_utils.h"
#include "features/invoices/add_invoice_screen.h"
#include "features/invoices/invoices_screen.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "support/server_seed.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QListView>
#include <QTest>

namespace {

bench::SeededServer& seeded() {
    static bench::SeededServer* server = [] {
        auto* s = new bench::SeededServer;
        s->seed();
        return s;
    }();
    return *server;
}

InvoicesSource seededSource() {
    InvoicesSource s;
    s.page = [](int limit, int page) -> QCoro::Task<InvoicePage> {
        const QJsonObject reply = bench::SeededServer::json(seeded().get(
            QStringLiteral("/sales.php?action=invoices&page=%1&limit=%2").arg(page).arg(limit)));
        InvoicePage p;
        for (const QJsonValue& row : reply.value(QStringLiteral("data")).toArray())
            p.data.append(Invoice::fromJson(row.toObject()));
        p.total = reply.value(QStringLiteral("total")).toInt();
        p.page = page;
        p.limit = limit;
        co_return p;
    };
    return s;
}

void BM_InvoiceListFirstPage(benchmark::State& state) {
    seeded();
    for (auto _ : state) {
        InvoicesProvider store(seededSource());
        InvoicesScreen screen(&store);
        screen.resize(1366, 768);
        screen.show();
        test::waitUntil([&] { return screen.model()->rowCount() > 0; });
        screen.listView()->viewport()->repaint();
        benchmark::DoNotOptimize(screen.model()->rowCount());
    }
    state.counters["total_invoices"] = seeded().plan().invoices;
}

void BM_TypeQuantityWith200Lines(benchmark::State& state) {
    const bool preview = state.range(0) != 0;
    Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), preview);
    InvoiceEntryController::Deps deps;
    AddInvoiceScreen screen({}, deps);
    screen.resize(1366, 768);
    screen.show();
    InvoiceEntry& e = screen.controller().entry();
    e.items.clear();
    for (int i = 0; i < 200; ++i) {
        Product p;
        p.id = i + 1;
        p.name = QStringLiteral("Product %1").arg(i + 1);
        p.salePrice = 10 + i;
        e.items.append(InvoiceEntryLine());
        e.applyProduct(i, p);
    }
    screen.setLiteMode(false);
    auto* qty = qobject_cast<QLineEdit*>(screen.lineEditor(100, QStringLiteral("qty")));
    qty->setFocus();
    int redraws = 0;
    QObject::connect(&screen, &AddInvoiceScreen::redrawn, [&redraws] { ++redraws; });
    // The first layout of the 200 lines is not a keystroke's cost.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    int n = 0;
    for (auto _ : state) {
        // One keystroke and the redraw it brings, whether the screen draws at
        // once or on the next turn of the event loop.
        const int before = redraws;
        qty->selectAll();
        QTest::keyClick(qty, Qt::Key(Qt::Key_1 + (n++ % 9)));
        while (redraws == before) QCoreApplication::processEvents();
        // The layout and paint that follow.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen.footerText(QStringLiteral("Total")));
    }
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_InvoiceListFirstPage", BM_InvoiceListFirstPage)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_TypeQuantityWith200Lines", BM_TypeQuantityWith200Lines)
        ->Arg(1)
        ->Arg(0)
        ->ArgName("preview")
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TestEnv env;
    AppStores stores;
    CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"), QStringLiteral("₹"));
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
