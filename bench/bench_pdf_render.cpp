// A sales invoice rendered to PDF bytes with the classic layout: one page
// (8 lines) and a long one (200 lines), each with and without the UPI QR
// code. Fonts are loaded once, as in the app.
#include "core/pdf/classic_template.h"
#include "core/pdf/qr_encoder.h"
#include "core/platform/app_modules.h"
#include "core/utils/app_fonts.h"
#include "support/coro.h"
#include "support/sample_documents.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>

namespace {

const QrEncoder* g_qr = nullptr;

DocumentInput invoice(int lines, bool withQr) {
    DocumentInput in;
    in.business = test::sampleBusiness();
    in.document = test::sampleInvoice(lines);
    in.items = test::sampleItems(lines);
    in.layout = InvoiceTemplate::classic;
    in.title = QStringLiteral("TAX INVOICE");
    in.upiId = withQr ? QStringLiteral("shreeganesh@okaxis") : QString();
    in.qr = g_qr;
    return in;
}

void BM_RenderInvoice(benchmark::State& state) {
    const DocumentInput in = invoice(int(state.range(0)), state.range(1) != 0);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = ClassicTemplate::render(in);
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    state.counters["pdf_kb"] = double(bytes) / 1024;
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_RenderInvoice", BM_RenderInvoice)
        ->ArgNames({"lines", "qr"})
        ->Args({8, 0})
        ->Args({8, 1})
        ->Args({200, 0})
        ->Args({200, 1})
        ->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    AppFonts::load();
    g_qr = test::run(AppModules::load<QrEncoder>(QString::fromLatin1(QrEncoder::kModule)));
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
