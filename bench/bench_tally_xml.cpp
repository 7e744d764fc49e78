// Reading a Tally XML export picked on the Tally page: decoding and the one
// pass of the readers over 10 MB and 100 MB of parties, stock items, sales
// vouchers and receipts, as Tally writes them ("&#4;" references included).
// Goal: at least 40 MB/s, and a peak memory that grows with the bytes, the
// decoded text and the records only: peak_growth_kb less text_kb (the text
// and its parse) stays a small multiple of records_kb at either size.
//
// BM_ManyAttributes: one party with as many attributes as an element may
// carry, and with 2,000,000 (a 35 MB file, refused). Goal: 2,000,000 read or
// refused in under 5 s.

#include "core/services/tally_xml.h"
#include "core/utils/app_error.h"
#include "support/program_pages.h"
#include "support/tally_export_sample.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>
#include <QJsonDocument>

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pages touched for the first time. On a loaded virtual machine each costs
// tens of microseconds, so the records' memory can outweigh the reading.
long minorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// One message of each kind, numbered n.
QByteArray messages(int n) {
    const QByteArray i = QByteArray::number(n);
    return "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><LEDGER NAME=\"Party " + i +
           "\" RESERVEDNAME=\"\"><PARENT>&#4; Sundry Debtors</PARENT>"
           "<PARTYGSTIN>27AAPFR1234K1Z5</PARTYGSTIN><LEDGERPHONE>9820012345</LEDGERPHONE>"
           "<ADDRESS.LIST TYPE=\"String\"><ADDRESS>12, Market Road, Pune</ADDRESS></ADDRESS.LIST>"
           "<OPENINGBALANCE>-1250.00</OPENINGBALANCE></LEDGER></TALLYMESSAGE>\n"
           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><STOCKITEM NAME=\"Item " +
           i +
           "\"><PARENT>Grains</PARENT><BASEUNITS>Bag</BASEUNITS><GSTDETAILS.LIST>"
           "<HSNCODE>1006</HSNCODE><GSTTAXDETAILS.LIST><TAXTYPE>Central Tax</TAXTYPE>"
           "<TAXVALUE>2.5</TAXVALUE></GSTTAXDETAILS.LIST><GSTTAXDETAILS.LIST><TAXTYPE>State Tax"
           "</TAXTYPE><TAXVALUE>2.5</TAXVALUE></GSTTAXDETAILS.LIST></GSTDETAILS.LIST>"
           "<OPENINGBALANCE>40 Bag</OPENINGBALANCE><OPENINGRATE>480.00/Bag</OPENINGRATE>"
           "</STOCKITEM></TALLYMESSAGE>\n"
           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER VCHTYPE=\"Sales\" ACTION=\"Create\">"
           "<DATE>20240405</DATE><VOUCHERTYPENAME>Sales</VOUCHERTYPENAME><VOUCHERNUMBER>S-" +
           i + "</VOUCHERNUMBER><PARTYLEDGERNAME>Party " + i +
           "</PARTYLEDGERNAME><NARRATION>April"
           "</NARRATION><INVENTORYENTRIES.LIST><STOCKITEMNAME>Item " +
           i +
           "</STOCKITEMNAME>"
           "<RATE>525.00/Bag</RATE><ACTUALQTY> 4 Bag</ACTUALQTY><AMOUNT>2100.00</AMOUNT>"
           "</INVENTORYENTRIES.LIST><ALLLEDGERENTRIES.LIST><LEDGERNAME>Party " +
           i +
           "</LEDGERNAME><AMOUNT>-2100.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER>"
           "</TALLYMESSAGE>\n"
           "<TALLYMESSAGE xmlns:UDF=\"TallyUDF\"><VOUCHER VCHTYPE=\"Receipt\"><DATE>20240410"
           "</DATE><VOUCHERTYPENAME>Receipt</VOUCHERTYPENAME><VOUCHERNUMBER>R-" +
           i + "</VOUCHERNUMBER><PARTYLEDGERNAME>Party " + i +
           "</PARTYLEDGERNAME>"
           "<ALLLEDGERENTRIES.LIST><LEDGERNAME>Party " +
           i +
           "</LEDGERNAME><AMOUNT>1000.00"
           "</AMOUNT></ALLLEDGERENTRIES.LIST><ALLLEDGERENTRIES.LIST><LEDGERNAME>HDFC Bank"
           "</LEDGERNAME><AMOUNT>-1000.00</AMOUNT></ALLLEDGERENTRIES.LIST></VOUCHER>"
           "</TALLYMESSAGE>\n";
}

QByteArray exportOf(qint64 megabytes) {
    QByteArray out =
        "<ENVELOPE><HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>"
        "<BODY><IMPORTDATA><REQUESTDATA>\n";
    out.reserve(megabytes * 1024 * 1024 + 4096);
    for (int n = 1; out.size() < megabytes * 1024 * 1024; ++n) out += messages(n);
    out += "</REQUESTDATA></IMPORTDATA></BODY></ENVELOPE>\n";
    return out;
}

// The records' size as the JSON they are posted as.
template <typename Record>
qint64 recordBytes(const QList<Record>& list) {
    qint64 total = 0;
    for (const Record& r : list)
        total += QJsonDocument(r.toJson()).toJson(QJsonDocument::Compact).size();
    return total;
}

void BM_ReadTallyExport(benchmark::State& state) {
    const QByteArray file = exportOf(state.range(0));
    const long before = peakKilobytes();
    const long faultsBefore = minorFaults();
    tally_xml::Records r;
    for (auto _ : state) {
        r = tally_xml::readFile(file);
        benchmark::DoNotOptimize(r);
    }
    const long peak = peakKilobytes();
    const long faults = minorFaults() - faultsBefore;
    const qint64 records =
        r.ledgers.size() + r.stockItems.size() + r.vouchers.size() + r.payments.size();
    const qint64 recordsKb = (recordBytes(r.ledgers) + recordBytes(r.stockItems) +
                              recordBytes(r.vouchers) + recordBytes(r.payments)) /
                             1024;
    state.SetBytesProcessed(qint64(state.iterations()) * file.size());
    state.counters["records"] = double(records);
    state.counters["file_kb"] = double(file.size()) / 1024;
    state.counters["text_kb"] = double(file.size()) * 2 / 1024;
    state.counters["records_json_kb"] = double(recordsKb);
    state.counters["peak_growth_kb"] = double(peak - before);
    state.counters["page_faults"] = double(faults);
}

void BM_ManyAttributes(benchmark::State& state) {
    const QByteArray file = test::tallyLedgerWithAttributes(state.range(0));
    bool refused = false;
    for (auto _ : state) {
        try {
            const tally_xml::Records r = tally_xml::readFile(file);
            benchmark::DoNotOptimize(r);
        } catch (const AppError&) {
            refused = true;
        }
    }
    state.counters["file_mb"] = double(file.size()) / (1024 * 1024);
    state.counters["refused"] = refused ? 1 : 0;
}

void registerBenchmarks() {
    // The most an element may carry with its name, and far past that.
    benchmark::RegisterBenchmark("BM_ManyAttributes", BM_ManyAttributes)
        ->Arg(tally_xml::kMaxAttributes - 1)
        ->Arg(2'000'000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BM_ReadTallyExport", BM_ReadTallyExport)
        ->Arg(10)
        ->Arg(100)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
