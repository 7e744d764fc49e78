// Server time of the GST tools: on a business with 100,000 sales invoices
// over two years (VELTRONA_BENCH_INVOICES=1000000 seeds a million), the
// GSTR-9 summary of the last financial year and both TDS registers of it
// (the purchase register with the 10,000 bills with TDS a year that a
// million invoices bring: its first and its last page of 500); then the
// GSTR-2B match of a portal file of 20,000 supplier invoices against 20,000
// bills of its month (about half agree, a quarter differ, a quarter are in
// no bill), which should stay under a second. Each call goes through the
// dispatcher, without HTTP.
//     build-rel/bench/bench_server_gst_tools --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
//
// Measured on the shared 8-core machine (load average 26-29), Check build,
// two runs each of before and after, alternated; mean wall / CPU:
//                             before (one reply of the      after (paged,
//                             year, map per row)            column by column)
//   TDS register, page 1      296-314 ms / 248-278 ms       6.2-8.8 ms / 4.9-8.0 ms
//   TDS register, last page   (the same whole year)         6.7-9.9 ms / 5.3-8.8 ms
//   GSTR-2B match, 20,000     1,747-2,217 ms /              569-711 ms /
//                             1,391-1,829 ms                484-538 ms
//   (2B medians: 1,532-2,045 / 1,213-1,658 ms before, 463-670 / 395-452 ms
//   after; the first call of a process is the slowest, its heap still cold.)
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>

namespace {

constexpr int kPortalInvoices = 20'000;
const QString kSupplierGstin = QStringLiteral("27AAPFU0939F1ZV");

bench::SeededServer* seeded = nullptr;
QJsonObject* portalBody = nullptr;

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

void BM_Gstr9Year(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=gstr9&fy=2024"));
}

// The first page of the year (with the year's figures), and its last page.
void BM_TdsRegisterYear(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=tds_register&from=2024-04-01"
                               "&to=2025-03-31&page=1&limit=500"));
}

void BM_TdsRegisterYearLastPage(benchmark::State& state) {
    const srv::Reply first =
        seeded->get(QStringLiteral("/business_tools.php?action=tds_register&from=2024-04-01"
                                   "&to=2025-03-31&page=1&limit=500"));
    const qint64 pages =
        std::max<qint64>(1, (first.body.value(QStringLiteral("count")).toInteger() + 499) / 500);
    call(state, QStringLiteral("/business_tools.php?action=tds_register&from=2024-04-01"
                               "&to=2025-03-31&page=%1&limit=500")
                    .arg(pages));
}

void BM_TdsReceivableYear(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=tds_receivable&from=2024-04-01"
                               "&to=2025-03-31"));
}

void BM_Gstr2bMatch20k(benchmark::State& state) {
    for (auto _ : state) {
        const srv::Reply reply = seeded->post(
            QStringLiteral("/business_tools.php?action=gstr2b_reconcile"), *portalBody);
        if (reply.status != 200) {
            state.SkipWithError("match refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

// 20,000 bills of one supplier dated in February 2026, and the portal's file
// for that month: bill n is invoice "V-n" of 1,000 + 180; the file reports
// the first half as billed, the next quarter ₹5 short and the last quarter
// under numbers no bill has.
QJsonObject addBillsAndPortalFile(bench::SeededServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM businesses")).toLongLong();
    const qint64 vendor =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM parties WHERE business_id = ? AND "
                                 "type = 'vendor'"),
                  {business})
            .toLongLong();
    db.exec(QStringLiteral("BEGIN"));
    for (int n = 0; n < kPortalInvoices; ++n)
        db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                                  "vendor_invoice, vendor_id, party_name, party_gstin, date, "
                                  "subtotal_paise, total_tax_paise, cgst_paise, sgst_paise, "
                                  "total_paise) VALUES (?, ?, ?, ?, 'Bench Supplier', ?, ?, "
                                  "100000, 18000, 9000, 9000, 118000)"),
                   {business, QStringLiteral("GB-%1").arg(n), QStringLiteral("V-%1").arg(n), vendor,
                    kSupplierGstin,
                    QStringLiteral("2026-02-%1").arg(1 + n % 28, 2, 10, QLatin1Char('0'))});
    db.exec(QStringLiteral("COMMIT"));

    QJsonArray invoices;
    for (int n = 0; n < kPortalInvoices; ++n) {
        const bool unknown = n >= kPortalInvoices * 3 / 4;
        const double cgst = n >= kPortalInvoices / 2 && !unknown ? 87.5 : 90;
        invoices.append(QJsonObject{
            {QStringLiteral("inum"),
             unknown ? QStringLiteral("W/%1").arg(n) : QStringLiteral("v%1").arg(n)},
            {QStringLiteral("dt"), QStringLiteral("10-02-2026")},
            {QStringLiteral("val"), 1000 + 2 * cgst},
            {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("rt"), 18},
                                                             {QStringLiteral("txval"), 1000},
                                                             {QStringLiteral("cgst"), cgst},
                                                             {QStringLiteral("sgst"), cgst},
                                                             {QStringLiteral("cess"), 0}}}}});
    }
    const QJsonObject file{
        {QStringLiteral("chksum"), QStringLiteral("bench")},
        {QStringLiteral("data"),
         QJsonObject{{QStringLiteral("gstin"), kSupplierGstin},
                     {QStringLiteral("rtnprd"), QStringLiteral("022026")},
                     {QStringLiteral("docdata"),
                      QJsonObject{{QStringLiteral("b2b"),
                                   QJsonArray{QJsonObject{
                                       {QStringLiteral("ctin"), kSupplierGstin},
                                       {QStringLiteral("trdnm"), QStringLiteral("Bench Supplier")},
                                       {QStringLiteral("inv"), invoices}}}}}}}}};
    return {{QStringLiteral("data"), file}};
}

// A million invoices bring 10,000 bills with TDS a year (one bill with TDS
// per fifty invoices, over two years): the register's year gets what it
// lacks of them, dated over the year under four sections, so its pages and
// sums read what they would at that scale.
void addTdsBillsOfAMillionInvoices(bench::SeededServer& server) {
    constexpr int kTdsBillsAYear = 10'000;
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM businesses")).toLongLong();
    const qint64 vendor =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM parties WHERE business_id = ? AND "
                                 "type = 'vendor'"),
                  {business})
            .toLongLong();
    const qint64 have =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM purchase_bills WHERE business_id = ? "
                                 "AND deleted_at IS NULL AND tds_section <> '' "
                                 "AND date BETWEEN '2024-04-01' AND '2025-03-31'"),
                  {business})
            .toLongLong();
    const char* const sections[] = {"194C", "194J", "194Q", "194H"};
    db.exec(QStringLiteral("BEGIN"));
    for (qint64 n = have; n < kTdsBillsAYear; ++n)
        db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                                  "vendor_invoice, vendor_id, party_name, party_gstin, date, "
                                  "subtotal_paise, total_paise, tds_section, tds_rate_micro, "
                                  "tds_amount_paise) VALUES (?, ?, ?, ?, 'Bench Contractor', "
                                  "'29AAGCB7383J1Z4', ?, 5000000, 5000000, ?, 1000000, 50000)"),
                   {business, QStringLiteral("TB-%1").arg(n), QStringLiteral("C-%1").arg(n), vendor,
                    QDate(2024, 4, 1).addDays(n % 365).toString(Qt::ISODate),
                    QString::fromLatin1(sections[n % 4])});
    db.exec(QStringLiteral("COMMIT"));
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer history(plan);
    bench::seedAndTell(history, true);
    addTdsBillsOfAMillionInvoices(history);
    QJsonObject body = addBillsAndPortalFile(history);
    seeded = &history;
    portalBody = &body;
    bench::runAll({
        {"BM_Gstr9Year", BM_Gstr9Year},
        {"BM_TdsRegisterYear", BM_TdsRegisterYear},
        {"BM_TdsRegisterYearLastPage", BM_TdsRegisterYearLastPage},
        {"BM_TdsReceivableYear", BM_TdsReceivableYear},
        {"BM_Gstr2bMatch20k", BM_Gstr2bMatch20k},
    });
    seeded = nullptr;
    portalBody = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
