// Reading a products workbook for import: a 10,000-row sheet as spreadsheet
// programs write it (shared strings, numbers, a date column), read through
// the spreadsheet module into the rows of texts the import screen keeps.
// Also at 100,000 rows: the peak memory must not follow the file's size.

#include "core/export/zip_writer.h"
#include "core/import/spreadsheet_reader.h"
#include "core/platform/app_modules.h"
#include "support/coro.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QCoreApplication>

namespace {

// A workbook of `rows` products after a header row.
QByteArray productsBook(int rows) {
    // The parts are tied together by relationship files: _rels/.rels points at xl/workbook.xml,
    // whose sheet carries r:id rId1, and xl/_rels/workbook.xml.rels resolves rId1 to
    // worksheets/sheet1.xml. Renaming a part means changing its target here as well.
    ZipWriter zip;
    zip.add("_rels/.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.add("xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    zip.add("xl/_rels/workbook.xml.rels",
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
            "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/sharedStrings\" Target=\"sharedStrings.xml\"/>"
            "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
            "2006/relationships/styles\" Target=\"styles.xml\"/></Relationships>");
    zip.add(
        "xl/styles.xml",
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>");

    // Shared strings: the header labels, the product names, units, categories.
    const QStringList header{"Name *",        "Sale Price (₹)", "Purchase Price (₹)",
                             "Opening Stock", "Unit",           "HSN Code",
                             "GST %",         "Category",       "Added On"};
    // The sizes of the header (9), units (4) and categories (5) are repeated as plain numbers in
    // the row loop below, so a change to one of these lists must be carried over there.
    const QStringList units{"Pcs", "Kg", "L", "Box"};
    const QStringList categories{"General", "Grocery", "Dairy", "Stationery", "Hardware"};
    QByteArray sst = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
    // Appends one shared string. Cells refer to it by its zero-based place in the table, so the
    // order of the calls below fixes the indexes. The text goes in unescaped and must hold no & or
    // <.
    auto si = [&](const QString& s) {
        sst += "<si><t>" + s.toUtf8() + "</t></si>";
    };
    for (const QString& h : header) si(h);
    for (const QString& u : units) si(u);
    for (const QString& c : categories) si(c);
    // Header labels take indexes 0 to 8, units 9 to 12 and categories 13 to 17, so firstName is 18
    // and the product of row r is string 18 + r.
    const int firstName = int(header.size() + units.size() + categories.size());
    for (int r = 0; r < rows; ++r) si(QStringLiteral("Product %1 Assorted").arg(r + 1));
    zip.add("xl/sharedStrings.xml", sst + "</sst>");

    // The sheet is written in pieces between begin and end, unlike the smaller parts added whole,
    // so its full XML is never held in one buffer here.
    zip.begin("xl/worksheets/sheet1.xml");
    QByteArray xml =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"1\">";
    const char* cols[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    // The column number doubles as the string index because the header labels were put into the
    // table first.
    for (int c = 0; c < 9; ++c)
        xml += QByteArray("<c r=\"") + cols[c] + "1\" t=\"s\"><v>" + QByteArray::number(c) +
               "</v></c>";
    xml += "</row>";
    for (int r = 0; r < rows; ++r) {
        // Sheet rows count from 1 and the header is row 1, so r = 0 becomes row 2.
        const QByteArray n = QByteArray::number(r + 2);
        // The body starts inside the opening tag: it brings any further attributes and the closing
        // bracket, then the value. That is why plain numbers begin with ">" and shared strings
        // with t="s".
        auto cell = [&](const char* col, const QByteArray& body) {
            xml += QByteArray("<c r=\"") + col + n + "\"" + body + "</c>";
        };
        xml += "<row r=\"" + n + "\">";
        cell("A", " t=\"s\"><v>" + QByteArray::number(firstName + r) + "</v>");
        // The fraction is joined on as text: r = 0 gives 100.5 and r = 899 gives 999.5, after
        // which the prices repeat.
        cell("B", "><v>" + QByteArray::number(100 + r % 900) + ".5</v>");
        cell("C", "><v>" + QByteArray::number(80 + r % 700) + "</v>");
        cell("D", "><v>" + QByteArray::number(r % 250) + "</v>");
        // Index 9 is the first unit and 13, used for column H, the first category; r = 5 gives 10
        // (Kg) and 13 (General).
        cell("E", " t=\"s\"><v>" + QByteArray::number(9 + r % 4) + "</v>");
        cell("F", "><v>" + QByteArray::number(1000 + r % 9000) + "</v>");
        cell("G", "><v>" + QByteArray::number((r % 4) * 6) + "</v>");
        cell("H", " t=\"s\"><v>" + QByteArray::number(13 + r % 5) + "</v>");
        // A date is stored as a day number, and only style 1 marks it as a date for the reader.
        cell("I", " s=\"1\"><v>" + QByteArray::number(45383 + r % 365) + "</v>");
        xml += "</row>";
        // Hands the text on once it passes 64 KB, which bounds the buffer whatever the row count.
        if (xml.size() > 1 << 16) {
            zip.write(xml);
            xml.clear();
        }
    }
    zip.write(xml + "</sheetData></worksheet>");
    zip.end();
    return zip.finish();
}

// The process's highest resident memory so far, in kilobytes on Linux. It never falls, so a
// difference between two calls shows only growth beyond every earlier peak, not the memory in use.
long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_ReadProductsWorkbook(benchmark::State& state) {
    const int rows = int(state.range(0));
    // Loading the module and building the workbook stay outside the loop and are not timed.
    SpreadsheetReader* reader =
        test::run(AppModules::load<SpreadsheetReader>(QStringLiteral("spreadsheet")));
    const QByteArray book = productsBook(rows);
    // Taken after the workbook is built, so the memory that building needed already counts in the
    // starting peak.
    const long before = peakKilobytes();
    qsizetype kept = 0;
    for (auto _ : state) {
        // The screen keeps the header and the data rows as texts.
        QList<QStringList> table;
        const QString error = reader->readFirstSheet(book, [&](const QStringList& row) {
            table.append(row);
            return true;
        });
        // One more than the data rows, for the header: 10,001 for 10,000 products.
        if (!error.isEmpty() || table.size() != rows + 1)
            state.SkipWithError("the workbook was not read");
        kept = table.size();
    }
    state.counters["rows"] = double(kept);
    state.counters["file_kb"] = double(book.size()) / 1024;
    state.counters["peak_growth_kb"] = double(peakKilobytes() - before);
}

// The reader alone, rows dropped as they come: what memory the reading
// itself holds at ten times the rows.
void BM_StreamProductsWorkbook(benchmark::State& state) {
    const int rows = int(state.range(0));
    SpreadsheetReader* reader =
        test::run(AppModules::load<SpreadsheetReader>(QStringLiteral("spreadsheet")));
    const QByteArray book = productsBook(rows);
    const long before = peakKilobytes();
    for (auto _ : state) {
        // Counting the cells uses each row without keeping it, and DoNotOptimize keeps the count
        // from being dropped as unused.
        qint64 cells = 0;
        reader->readFirstSheet(book, [&](const QStringList& row) {
            cells += row.size();
            return true;
        });
        benchmark::DoNotOptimize(cells);
    }
    state.counters["file_kb"] = double(book.size()) / 1024;
    state.counters["peak_growth_kb"] = double(peakKilobytes() - before);
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_ReadProductsWorkbook", BM_ReadProductsWorkbook)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
    // The two sizes run the same code, so their peak_growth_kb can be set against their file_kb.
    benchmark::RegisterBenchmark("BM_StreamProductsWorkbook", BM_StreamProductsWorkbook)
        ->Arg(10000)
        ->Arg(100000)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

// The application object comes first, as the module is loaded and awaited through Qt. Benchmarks
// must be registered before RunSpecifiedBenchmarks, which runs just those it knows by then.
static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
