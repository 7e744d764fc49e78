// Reading one page reply of 10,000 sales invoices, three lines each, from
// the bytes of the reply to typed records.
#include "core/models/invoice.h"
#include "core/models/json_fields.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Measures turning a JSON reply into Invoice records, once with the decoding of the bytes included
// and once without. Both benchmarks take the same generated reply, built once and kept for the
// life of the program, and pass the decoded object through readPage, so the gap between their
// times is roughly the cost of decoding. Everything happens in memory on one thread.
constexpr int kInvoices = 10'000;

QByteArray makeReply() {
    QJsonArray rows;
    for (int i = 1; i <= kInvoices; ++i) {
        QJsonArray items;
        for (int j = 0; j < 3; ++j) {
            items.append(QJsonObject{
                {"id", i * 10 + j},
                {"product_id", j + 1},
                {"product_name", QStringLiteral("Product %1").arg(j)},
                {"hsn_code", "1006"},
                {"unit", "Pcs"},
                {"quantity", "2.5"},  // the server sends some figures as text
                {"rate", 33.33},
                {"price", 33.33},
                {"gst_rate", 18},
                {"taxable_amount", 83.325},
                {"gst_amount", 15},
                {"cgst", 7.5},
                {"sgst", 7.5},
                {"igst", 0},
                {"total_amount", 98.33},
                {"total", 98.33},
                {"custom_fields", j == 0 ? QJsonValue(R"({"Colour":"Red"})") : QJsonValue()},
            });
        }
        // Three lines add up to the totals here: 3 x 83.325 = 249.975 and 3 x 7.5 = 22.5 for each
        // of the two taxes, 294.975 in all, brought to 295. Numbers are padded to six digits, as
        // in INV-000001. Odd invoices are fully paid and even ones unpaid, and i % 300 spreads
        // them over 300 parties, with ids 0 to 299.
        rows.append(QJsonObject{
            {"id", i},
            {"invoice_number", QStringLiteral("INV-%1").arg(i, 6, 10, QLatin1Char('0'))},
            {"date", "2024-03-31"},
            {"due_date", "2024-04-30"},
            {"party_id", i % 300},
            {"customer_id", i % 300},
            {"party_name", QStringLiteral("Customer %1").arg(i % 300)},
            {"party_phone", "9876543210"},
            {"party_gstin", "27AAPFU0939F1ZV"},
            {"party_state", "Maharashtra"},
            {"is_inter_state", "0"},
            {"subtotal", 249.975},
            {"total_discount", 0},
            {"total_cgst", 22.5},
            {"cgst", 22.5},
            {"total_sgst", 22.5},
            {"sgst", 22.5},
            {"total_igst", 0},
            {"igst", 0},
            {"total_amount", "295"},
            {"total", "295"},
            {"paid_amount", i % 2 ? 295 : 0},
            {"payment_status", i % 2 ? "PAID" : "UNPAID"},
            {"payment_mode", "UPI"},
            {"notes", ""},
            {"round_off", 0.03},
            {"salesman_id", QJsonValue()},
            {"items", items},
        });
    }
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", rows},
                                     {"total", kInvoices},
                                     {"page", 1},
                                     {"limit", kInvoices}})
        .toJson(QJsonDocument::Compact);
}

const QByteArray& reply() {
    // Built on the first call only, and the reference stays valid afterwards. The benchmarks call
    // reply() ahead of their loops, so building it is never timed.
    static const QByteArray bytes = makeReply();
    return bytes;
}

InvoicePage readPage(const QJsonObject& body) {
    InvoicePage page;
    // A missing or mistyped "data" gives an empty array, and so a page without rows rather than an
    // error.
    const QJsonArray data = body.value(QLatin1String("data")).toArray();
    page.data.reserve(data.size());
    // A row that is not an object is read as an empty one, so the page keeps one record for each
    // element of the array.
    for (const QJsonValue& row : data) page.data.append(Invoice::fromJson(row.toObject()));
    page.total = parseInt(body.value(QLatin1String("total")));
    page.page = parseInt(body.value(QLatin1String("page")));
    page.limit = parseInt(body.value(QLatin1String("limit")));
    return page;
}

// From the reply's bytes: JSON decoding plus record reading.
void BM_ReadInvoicePageFromBytes(benchmark::State& state) {
    const QByteArray& bytes = reply();
    for (auto _ : state) {
        // Bytes that fail to parse give an empty object and then a page of 0 rows, which the size
        // check below reports. The decoded body is also freed within each pass, so its release is
        // part of the time.
        const QJsonObject body = QJsonDocument::fromJson(bytes).object();
        InvoicePage page = readPage(body);
        // Keeps the compiler from dropping the work because its result is otherwise little used.
        benchmark::DoNotOptimize(page);
        if (page.data.size() != kInvoices)
            state.SkipWithError("wrong row count");
    }
    state.counters["bytes"] = double(bytes.size());
    state.SetItemsProcessed(state.iterations() * kInvoices);
}

// Record reading alone, from an already decoded reply.
void BM_ReadInvoiceRecords(benchmark::State& state) {
    // Decoded once ahead of the loop and only read inside it, so each pass starts from the same
    // object.
    const QJsonObject body = QJsonDocument::fromJson(reply()).object();
    for (auto _ : state) {
        InvoicePage page = readPage(body);
        benchmark::DoNotOptimize(page);
    }
    state.SetItemsProcessed(state.iterations() * kInvoices);
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    // The default CPU time fits here, as all the work is done on the calling thread.
    benchmark::RegisterBenchmark("BM_ReadInvoicePageFromBytes", BM_ReadInvoicePageFromBytes)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ReadInvoiceRecords", BM_ReadInvoiceRecords)->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Initialize() removes the flags it knows from argv. Anything left over, such as a misspelt
    // flag, is reported and ends the page with 1 before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
