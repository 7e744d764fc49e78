// The workbook reader, through the spreadsheet module as the app opens it:
// our own workbooks read back, the forms other spreadsheet programs write
// (shared and rich text, dates, formulas, booleans, sparse rows), and
// damaged files that must end in a message.

#include "core/export/export_service.h"
#include "core/import/spreadsheet_import.h"
#include "core/import/spreadsheet_reader.h"
#include "core/models/table_model.h"
#include "core/platform/app_modules.h"
#include "support/coro.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QtTest>

namespace test_xlsx_reader {

namespace {

using Rows = QList<QStringList>;
using Parts = QList<QPair<QString, QByteArray>>;

SpreadsheetReader* reader() {
    return test::run(AppModules::load<SpreadsheetReader>(QStringLiteral("spreadsheet")));
}

// An empty error means the reader had no complaint. Rows handed over before an error are kept, so
// rows alone do not show success.
struct ReadResult {
    Rows rows;
    QString error;
};

ReadResult readAll(const QByteArray& bytes) {
    ReadResult out;
    out.error = reader()->readFirstSheet(bytes, [&](const QStringList& row) {
        out.rows << row;
        return true;
    });
    return out;
}

// A zip package of the given parts, as another program would write it.
QByteArray package(const Parts& parts) {
    // libzip writes to a path here, so the package goes through a temporary file. The directory is
    // declared first and therefore removed last, after the file read below is closed.
    QTemporaryDir dir;
    const QByteArray path = (dir.path() + QStringLiteral("/book.xlsx")).toLocal8Bit();
    int error = 0;
    zip_t* zip = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        // The last argument 0 leaves the buffer with the caller: libzip keeps a pointer to it and
        // reads it when the archive is closed. The loop must therefore bind to the parts by
        // reference, since a copy would die at the end of each turn.
        zip_source_t* src = zip_source_buffer(zip, data.constData(), zip_uint64_t(data.size()), 0);
        zip_file_add(zip, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    }
    zip_close(zip);  // copies the buffers before `parts` goes
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

const QByteArray kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
    "Target=\"xl/workbook.xml\"/></Relationships>";

// A workbook whose first sheet is `sheetData`, with shared strings and styles.
QByteArray book(const QByteArray& sheetData, const QByteArray& shared = {},
                const QByteArray& workbookPr = {}) {
    // The first sheet has to be found through the relationships. Items is listed first but has
    // sheetId 3 and leads through rId7 to items.xml, while sheet1.xml belongs to the second sheet.
    // Going by sheetId, relationship order or file name would return the text "wrong sheet".
    const QByteArray workbook =
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
        workbookPr +
        "<sheets><sheet name=\"Items\" sheetId=\"3\" r:id=\"rId7\"/>"
        "<sheet name=\"Other\" sheetId=\"1\" r:id=\"rId8\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId8\" Type=\"http://x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
        "<Relationship Id=\"rId7\" Type=\"http://x/worksheet\" "
        "Target=\"/xl/worksheets/items.xml\"/>"
        "<Relationship Id=\"rId9\" Type=\"http://x/sharedStrings\" Target=\"strings.xml\"/>"
        "<Relationship Id=\"rId10\" Type=\"http://x/styles\" Target=\"styles.xml\"/>"
        "</Relationships>";
    // Formats: 0 plain, 1 built-in date, 2 custom date and time, 3 a currency
    // format whose bracket must not read as a date.
    const QByteArray styles =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"dd/mm/yyyy\\ hh:mm\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"[$&#8377;-4009]\\ #,##0.00\"/></numFmts>"
        "<cellXfs count=\"4\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/>"
        "<xf numFmtId=\"165\"/></cellXfs></styleSheet>";
    // The dimension claims the largest possible grid although few cells may follow. Space set
    // aside by it would be out of all proportion to the content.
    const QByteArray sheet =
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<dimension ref=\"A1:XFD1048576\"/><sheetData>" +
        sheetData + "</sheetData></worksheet>";
    const QByteArray strings =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" + shared +
        "</sst>";
    return package({{"_rels/.rels", kRels},
                    {"xl/workbook.xml", workbook},
                    {"xl/_rels/workbook.xml.rels", workbookRels},
                    {"xl/strings.xml", strings},
                    {"xl/styles.xml", styles},
                    {"xl/worksheets/sheet1.xml",
                     "<worksheet><sheetData><row><c t=\"inlineStr\">"
                     "<is><t>wrong sheet</t></is></c></row>"
                     "</sheetData></worksheet>"},
                    {"xl/worksheets/items.xml", sheet}});
}

// exited is true only when the child ended by itself with status 0, so a crash, a kill or a failed
// pipe leaves it false. peakKiB relies on Linux, which gives ru_maxrss in KiB.
struct Measured {
    QString error;
    bool exited = false;
    long peakKiB = 0;
};

// Reads `bytes` in a child process, whose peak memory is then the reading's
// (plus the small test process it was forked from); rows are counted, not kept.
Measured readInChild(const QByteArray& bytes, bool intoImport = false) {
    SpreadsheetReader* const r = reader();
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Into an import's sheet (which keeps the rows), or only counted.
        spreadsheet_import::Sheet sheet;
        QString text = r->readFirstSheet(
            bytes, [&](const QStringList& cells) { return !intoImport || sheet.addRow(cells); });
        // A stop asked for by the callback is no error to the reader, so the reason for an
        // import's limit is taken from the sheet.
        if (text.isEmpty())
            text = sheet.overLimit;
        const QByteArray error = text.toUtf8();
        const ssize_t written = write(fds[1], error.constData(), size_t(error.size()));
        // _exit skips the destructors, exit handlers and buffered output inherited from the test
        // process; a return here would run the rest of the tests a second time. Status 0 also
        // tells the parent that the whole message was written.
        _exit(written == error.size() ? 0 : 1);
    }
    // The parent has to close its own copy of the writing end, or the read loop would never see
    // the end of the pipe.
    close(fds[1]);
    QByteArray out;
    char buffer[512];
    // The pipe is emptied before the wait, so a child with a long message cannot hang on a full
    // pipe while the parent waits for it to end.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. getrusage for children would give the largest
    // peak of those waited for so far, and a heavy early case would spoil the later ones.
    wait4(pid, &status, 0, &usage);
    return {QString::fromUtf8(out), WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

}  // namespace

class XlsxReaderTest : public QObject {
    Q_OBJECT

private slots:
    void readsBackOurOwnWorkbooks() {
        QList<TableColumn> columns;
        for (const char* h : {"Name", "Sale Price", "GST %", "Unit", "HSN Code"})
            columns << TableColumn{QString::fromUtf8(h)};
        TableModel table(columns);
        // The first row has a gap in the middle, which reads back as a blank; the second has three
        // values for five columns and ends after them. 500.0 comes back without decimals and 0012
        // stays text. The emoji lies outside the basic plane and takes two UTF-16 units.
        table.setTableRows(QList<TableRow>{{QStringLiteral("A & B <Traders>"), 500.0, qint64(18),
                                            TableCell(), QStringLiteral("0012")},
                                           {QString::fromUtf16(u"Chai \U0001F375"), 12.5, -3.25}});
        const QByteArray bytes = test::run(ExportService::workbook(table, "Products"));
        const ReadResult read = readAll(bytes);
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows, (Rows{{"Name", "Sale Price", "GST %", "Unit", "HSN Code"},
                                  {"A & B <Traders>", "500", "18", "", "0012"},
                                  {QString::fromUtf16(u"Chai \U0001F375"), "12.5", "-3.25"}}));
    }

    void readsWhatOtherProgramsWrite() {
        // The text runs of one entry are joined and the phonetic run is left out. _x000D_ is the
        // escape for a carriage return, and the spaces around the third text are kept.
        const QByteArray shared =
            "<si><t>Name</t></si>"
            "<si><r><t>Basmati </t></r><r><rPr><b/></rPr><t>Rice</t></r>"
            "<rPh sb=\"0\" eb=\"1\"><t>phonetic</t></rPh></si>"
            "<si><t xml:space=\"preserve\"> Line_x000D_break </t></si>"
            "<si><t>Price</t></si>";
        // A gap between cells comes out blank, and the empty cell at the end of row 5 is dropped.
        // Row 3 is not in the XML and leaves no row, while the self-closed row 6 gives an empty
        // one. Day 45383 is 2024-04-01, and .75 is three quarters of a day, 18:00. Formulas give
        // their stored result, and 1.5E3 is written out as 1500.
        const QByteArray data =
            "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"C1\" t=\"s\"><v>3</v></c></row>"
            // no references: cells follow one another
            "<row r=\"2\"><c t=\"s\"><v>1</v></c><c><v>1.5E3</v></c><c><v>0.1</v></c></row>"
            "<row r=\"4\"><c r=\"B4\" s=\"1\"><v>45383</v></c>"
            "<c r=\"C4\" s=\"2\"><v>45383.75</v></c><c r=\"D4\" s=\"3\"><v>1234.5</v></c></row>"
            "<row r=\"5\"><c r=\"A5\"><f>SUM(B1:B4)</f><v>42</v></c>"
            "<c r=\"B5\" t=\"str\"><f>A1&amp;\"x\"</f><v>Namex</v></c>"
            "<c r=\"C5\" t=\"b\"><v>1</v></c><c r=\"D5\" t=\"e\"><v>#N/A</v></c>"
            "<c r=\"E5\" t=\"s\"><v>2</v></c><c r=\"F5\"/></row>"
            "<row r=\"6\"/>"
            // a reference beyond the widest sheet is left out, the rest kept
            "<row r=\"7\"><c r=\"ZZZZ7\"><v>9</v></c><c r=\"B7\"><v>9876543210</v></c></row>";
        const ReadResult read = readAll(book(data, shared));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows, (Rows{{"Name", "", "Price"},
                                  {"Basmati Rice", "1500", "0.1"},
                                  {"", "2024-04-01", "2024-04-01 18:00:00", "1234.5"},
                                  {"42", "Namex", "TRUE", "#N/A", " Line\rbreak "},
                                  {},
                                  {"", "9876543210"}}));
    }

    // The row scanner reads the sheet's bytes itself: the XML forms a writer
    // may choose for the same cells must all read the same.
    void rowsInEveryXmlFormAWriterMayChoose() {
        // Hexadecimal 20B9 is decimal 8377, so both references give the rupee sign. CDATA is taken
        // as it stands, and the line ends CR LF and CR both become LF, as XML asks. 0012 has no
        // text type here, so it is a number and reads 12.
        const QByteArray data =
            "<!-- a comment --><?pi x?>"
            "<row r=\"1\" spans=\"1:4\">"
            "<c r=\"A1\" t=\"inlineStr\"><is><t>Tom &amp; Jerry "
            "&lt;&#x20B9;&#8377;&gt;</t></is></c>"
            "<c r=\"B1\" t='inlineStr'><is><r><t xml:space=\"preserve\">Basmati </t></r>"
            "<r><rPr><b/></rPr><t>Rice</t></r><rPh sb=\"0\" eb=\"1\"><t>ph</t></rPh></is></c>"
            "<c r=\"C1\" t=\"str\"><v><![CDATA[a<b&c]]></v></c>"
            "<c r=\"D1\" t=\"inlineStr\"><is><t>line1\r\nline2\rend &quot;q&apos;</t></is></c>"
            "</row>\n"
            // self-closing cells hold places; cells without a reference follow on
            "<row><c r=\"B2\"/><c><v>7</v></c><c/><c><v> 0012 </v></c></row>"
            // prefixed names, attributes in any order and spacing
            "<x:row xmlns:x=\"urn:x\"><x:c  t = \"s\"  r=\"C3\" ><x:v>0</x:v></x:c></x:row>"
            "<row><c r=\"A4\" t=\"n\"><f>1+1</f><v>-2.50</v></c>"
            "<c r=\"B4\" t=\"b\"><v> 0 </v></c><c r=\"C4\" t=\"e\"><v>#DIV/0!</v></c></row>";
        const ReadResult read = readAll(book(data, "<si><t>Shared</t></si>"));
        QCOMPARE(read.error, QString());
        // In the second row the self-closed B2 takes index 1, so 7 follows at 2, the empty cell
        // holds 3 and 12 lands at 4.
        QCOMPARE(read.rows, (Rows{{QString::fromUtf16(u"Tom & Jerry <\u20B9\u20B9>"),
                                   "Basmati Rice", "a<b&c", "line1\nline2\nend \"q'"},
                                  {"", "", "7", "", "12"},
                                  {"", "", "Shared"},
                                  {"-2.5", "FALSE", "#DIV/0!"}}));
    }

    // Rows, tags and texts longer than one chunk of the decompressed part.
    void cellsAndTagsAcrossChunks() {
        const QString longText = QString(70'000, QLatin1Char('x')) + QStringLiteral("&<");
        QByteArray data = "<row><c t=\"inlineStr\"><is><t>" + QByteArray(70'000, 'x') +
                          "&amp;&lt;</t></is></c><c r=\"B1\" " + QByteArray(100'000, ' ') +
                          "><v>5</v></c></row>";
        for (int r = 0; r < 20'000; ++r)
            data += "<row><c t=\"inlineStr\"><is><t>Caf&#233; " + QByteArray::number(r) +
                    "</t></is></c></row>";
        const ReadResult read = readAll(book(data));
        QCOMPARE(read.error, QString());
        QCOMPARE(read.rows.size(), 20'001);
        QCOMPARE(read.rows.first(), (QStringList{longText, "5"}));
        QCOMPARE(read.rows.last(), QStringList{QString::fromUtf16(u"Caf\u00E9 19999")});
    }

    void datesOfThe1904Calendar() {
        // Style 1 is the built-in date format, and day 0 of this calendar is 1904-01-01.
        const ReadResult read =
            readAll(book("<row><c s=\"1\"><v>0</v></c></row>", {}, "<workbookPr date1904=\"1\"/>"));
        QCOMPARE(read.rows, (Rows{{"1904-01-01"}}));
    }

    void stopsWhenTheCallerHasEnoughAndReportsProgress() {
        const QByteArray bytes =
            book("<row><c><v>1</v></c></row><row><c><v>2</v></c></row><row><c><v>3</v></c></row>");
        int seen = 0;
        // ++seen < 2 is true after the first row and false after the second, so the third is not
        // handed over. Stopping early is not an error, hence the empty result.
        QCOMPARE(reader()->readFirstSheet(bytes, [&](const QStringList&) { return ++seen < 2; }),
                 QString());
        QCOMPARE(seen, 2);

        double lastShare = -1;
        QCOMPARE(reader()->readFirstSheet(
                     bytes, [](const QStringList&) { return true; },
                     [&](double share) { lastShare = share; }),
                 QString());
        QCOMPARE(lastShare, 1.0);
    }

    void damagedFilesEndInAMessage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("not a zip")
            << QByteArray("Name,Phone\r\nAsha,98") << "not an Excel workbook";
        QTest::newRow("empty") << QByteArray() << "not an Excel workbook";
        QTest::newRow("zip without a workbook")
            << package({{"word/document.xml", "<w/>"}}) << "not an Excel workbook";
        // The table has one text, so 0 is the only valid index. 5 lies past the end, and the -1 of
        // the next case before the start; neither may be used to look up a text.
        QTest::newRow("text index out of range")
            << book("<row><c t=\"s\"><v>5</v></c></row>", "<si><t>a</t></si>")
            << "points at a text that is not there";
        QTest::newRow("negative text index")
            << book("<row><c t=\"s\"><v>-1</v></c></row>", "<si><t>a</t></si>")
            << "points at a text that is not there";
        // book() still adds its closing tags, so the damage is not a missing end of file but an
        // open v, c and row met by the end of sheetData.
        QTest::newRow("sheet cut short")
            << book("<row><c><v>1</v></c></row><row><c><v>2") << "damaged";
        // The rows are whole and the damage comes after them, so the reading has to go on past
        // sheetData to find it.
        QTest::newRow("not XML") << book("<row><c><v>1</v></c></row></sheetData>&bad;")
                                 << "damaged";
        // XML itself defines just amp, lt, gt, quot and apos; nbsp comes from HTML.
        QTest::newRow("unknown entity in a cell")
            << book("<row><c t=\"inlineStr\"><is><t>a &nbsp; b</t></is></c></row>") << "damaged";
        QTest::newRow("entity never closed") << book("<row><c><v>1&amp</v></c></row>") << "damaged";
        QTest::newRow("tags crossed") << book("<row><c><v>1</c></v></row>") << "damaged";
        QTest::newRow("row never closed") << book("<row><c><v>1</v></c>") << "damaged";
        QTest::newRow("tag never closed") << book("<row><c r=\"A1\"") << "damaged";
        QTest::newRow("attribute without quotes")
            << book("<row><c r=A1><v>1</v></c></row>") << "damaged";
        QTest::newRow("declaration inside the rows")
            << book("<!DOCTYPE x [<!ENTITY e \"boom\">]><row/>") << "damaged";
        // Ten thousand open tags must end in a message and not use up the stack, as one nested
        // call per tag could.
        QTest::newRow("deeply nested")
            << book("<row><c>" + QByteArray("<a>").repeated(10'000) + "</c></row>") << "damaged";
        QTest::newRow("damaged after the rows")
            << book(
                   "<row/></sheetData><mergeCells><mergeCell ref=\"A1:B1\"></mergeCells>"
                   "<sheetData>")
            << "damaged";
        // A zip file keeps its directory at the end, so cutting off the last third removes the
        // list of parts.
        QByteArray truncated = book("<row><c><v>1</v></c></row>");
        truncated.chop(truncated.size() / 3);
        QTest::newRow("package cut short") << truncated << "";
    }

    // Small files that expand to far more than they hold: each must end in a
    // message, with memory well under what a laptop can spare.
    void craftedFilesStayWithinMemory_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Four million entries of five bytes are 20 MB of XML that packs down to very little,
        // while one string object for each would take far more.
        QTest::newRow("millions of empty texts")
            << book("<row/>", QByteArray("<si/>").repeated(4'000'000))
            << "text table is larger than a workbook can be";
        // 8 << 20 is 8,388,608 characters. The text of 1,000,000 in importsStopAtTheirLimits gets
        // past this check, so the limit for one text lies between the two.
        QTest::newRow("one text longer than any cell")
            << book("<row><c t=\"s\"><v>0</v></c></row>",
                    "<si><t>" + QByteArray(8 << 20, 'a') + "</t></si>")
            << "longer than a workbook holds";
        // 300 texts of 30,000 make 9,000,000 characters in one row. No single text is too long, so
        // the sum over the row has to be watched.
        QTest::newRow("a row of long texts")
            << book("<row>" +
                    ("<c t=\"inlineStr\"><is><t>" + QByteArray(30'000, 'w') + "</t></is></c>")
                        .repeated(300) +
                    "</row>")
            << "a row holds more text than a sheet can";
        QTest::newRow("more rows than a sheet holds")
            << book(QByteArray("<row><c><v>1</v></c></row>").repeated(1'048'577))
            << "more than 1,048,576 rows";
    }

    void craftedFilesStayWithinMemory() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const Measured read = readInChild(bytes);
        QVERIFY2(read.exited, "the reading process did not end by itself");
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        qInfo("peak memory %ld MiB", read.peakKiB / 1024);
        // The peak is in KiB, so 256 * 1024 stands for 256 MiB.
        QVERIFY2(read.peakKiB < 256 * 1024, qPrintable(QString::number(read.peakKiB / 1024)));
    }

    // What an import keeps of a sheet is bounded too: every cell pointing at
    // one long shared text (a trimmed copy each), or more rows than the
    // server takes at once.
    void importsStopAtTheirLimits_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // The first row is the header and points at text 1, Name. The 100 rows after it share text
        // 0, and a copy each would be 100 * 1,000,000 characters, about 200 MB in UTF-16.
        QByteArray everyCell = "<row><c t=\"s\"><v>1</v></c></row>";
        for (int r = 0; r < 100; ++r)
            everyCell += "<row>" + QByteArray("<c t=\"s\"><v>0</v></c>") + "</row>";
        QTest::newRow("every cell one long shared text")
            << book(everyCell, "<si><t xml:space=\"preserve\"> " + QByteArray(1'000'000, 'x') +
                                   "</t></si><si><t>Name</t></si>")
            << "more text than one import can take";
        // 60,000 rows are far below what a sheet can hold, so the reader has no complaint; the
        // stop comes from the import's own limit of 50,000.
        QTest::newRow("more rows than one import takes")
            << book("<row><c t=\"inlineStr\"><is><t>Name</t></is></c></row>" +
                    QByteArray("<row><c><v>1</v></c></row>").repeated(60'000))
            << "more than 50,000 rows";
    }

    void importsStopAtTheirLimits() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        const Measured read = readInChild(bytes, true);
        QVERIFY2(read.exited, "the reading process did not end by itself");
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
        qInfo("peak memory %ld MiB", read.peakKiB / 1024);
        QVERIFY2(read.peakKiB < 256 * 1024, qPrintable(QString::number(read.peakKiB / 1024)));
    }

    void damagedFilesEndInAMessage() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // Rows before the damage may already have been handed over, so the error is checked and
        // the rows are not.
        const ReadResult read = readAll(bytes);
        QVERIFY2(!read.error.isEmpty(), "a damaged file was read without complaint");
        QVERIFY2(read.error.contains(message), qPrintable(read.error));
    }
};

QTEST_GUILESS_MAIN(XlsxReaderTest)

}  // namespace test_xlsx_reader

#include "test_xlsx_reader.moc"
