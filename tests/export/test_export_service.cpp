// ExportService against a scripted server and the in-memory save dialog:
// page fetching, the save step, table exports as CSV bytes and as workbook
// cells, the export menu's outcomes, and the LibreOffice round trip.

#include "core/export/export_service.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/transport/api_service.h"
#include "export/xlsx_cells.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/message_bar.h"

#include <QMenu>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <limits>

namespace test_export_service {

namespace {

// The pointer is taken before the move empties the unique_ptr. A new object for each test starts
// with no questions and no queued answers.
MemoryFileDialogs* installDialogs() {
    auto dialogs = std::make_unique<MemoryFileDialogs>();
    MemoryFileDialogs* raw = dialogs.get();
    FileDialogs::install(std::move(dialogs));
    return raw;
}

// An unreadable file gives empty bytes, which then fail the caller's comparison.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages of `sizes` rows; `total` (when not negative) and `limit` in each reply.
void servePages(test::FakeHttpServer& server, QList<int> sizes, int total, int limit = 200) {
    // The lists and numbers are copied into the handler, which goes on answering after servePages
    // has returned. A request without a page parameter would make stoi throw.
    server.setHandler([sizes, total, limit](const httplib::Request& req, httplib::Response& res) {
        const int page = std::stoi(req.get_param_value("page"));
        QJsonArray rows;
        // Each n tells its page and place: the first row of page 2 is 1000, the third of page 3 is
        // 2002. This holds for pages of up to 1000 rows. Past the end of sizes, value() gives 0
        // and the page is empty.
        for (int i = 0; i < sizes.value(page - 1); ++i)
            rows.append(QJsonObject{{"n", (page - 1) * 1000 + i}});
        QJsonObject body{{"success", true}, {"data", rows}, {"page", page}, {"limit", limit}};
        if (total >= 0)
            body.insert("total", QString::number(total));  // read from its text form
        res.set_content(QJsonDocument(body).toJson().toStdString(), "application/json");
    });
}

// Empty when the program isn't on the PATH; the round trip test is then skipped.
QString soffice() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

}  // namespace

namespace {

// A table of the cells given, as a screen's model holds it.
std::unique_ptr<TableModel> tableOf(const QStringList& headers, const QList<ExportRow>& rows,
                                    const QList<bool>& numericText = {}) {
    QList<TableColumn> columns;
    for (int c = 0; c < headers.size(); ++c) {
        TableColumn column{headers[c]};
        // value() gives false past the end of the list, so without numericText no text column is
        // treated as numeric.
        column.numericText = numericText.value(c);
        columns << column;
    }
    QList<TableRow> table;
    for (const ExportRow& row : rows) {
        TableRow out;
        // The type held in each cell picks the overload, so text, whole numbers and fractions stay
        // distinct in the model. A cell with no value still adds an empty one, or the cells after
        // it would move one column to the left.
        for (const ExportCell& cell : row) {
            if (const auto* text = std::get_if<QString>(&cell))
                out.add(*text);
            else if (const auto* whole = std::get_if<qint64>(&cell))
                out.add(*whole);
            else if (const auto* number = std::get_if<double>(&cell))
                out.add(*number);
            else
                out.add(TableCell());
        }
        table << out;
    }
    auto model = std::make_unique<TableModel>();
    model->setTable(columns, table);
    return model;
}

}  // namespace

// The environment and the scripted server serve all tests, while the dialogs and the request log
// start afresh for each. A test that needs the server sets its own replies first.
class ExportServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after m_env and therefore destroyed before it.
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned, and replaced by init() before each test.
    MemoryFileDialogs* m_dialogs = nullptr;

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->connectClient(m_server->baseUrl());
        // Fixes the date in the proposed file names to 2025-04-01.
        Clock::setForTesting([] { return QDateTime(QDate(2025, 4, 1), QTime(10, 0)); });
    }
    // Qt Test calls this before each test function and again for each data row, so counts of
    // requests and questions never carry over from one row to the next.
    void init() {
        m_dialogs = installDialogs();
        m_server->clearRequests();
    }
    // Both were set through static calls and would otherwise outlive this object.
    void cleanupTestCase() {
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    void fetchAllPagesStopsWhereTheRepliesSay_data() {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("rows");
        // The third page brings the count to 437, the total, and the fetch ends there.
        QTest::newRow("437 over three pages") << QList<int>{200, 200, 37} << 437 << 200 << 3 << 437;
        // The total is reached after two full pages, so the empty third page must not be asked
        // for.
        QTest::newRow("400 in two full pages") << QList<int>{200, 200, 0} << 400 << 200 << 2 << 400;
        // A total of −1 leaves the key out of the reply. The first page is then taken as
        // everything, even though it is full.
        QTest::newRow("no total: first page only")
            << QList<int>{200, 200, 37} << -1 << 200 << 1 << 200;
        // The server gives 100 rows although 200 are asked for. Taking a page below 200 as the
        // last would end after the first; the total of 250 leads to the third.
        QTest::newRow("server's own limit") << QList<int>{100, 100, 50} << 250 << 100 << 3 << 250;
        // The total promises 900 rows, but an empty page ends the fetch. Without that rule it
        // would go on asking for rows that never come.
        QTest::newRow("empty page ends") << QList<int>{200, 0} << 900 << 200 << 2 << 200;
    }
    void fetchAllPagesStopsWhereTheRepliesSay() {
        QFETCH(QList<int>, sizes);
        QFETCH(int, total);
        QFETCH(int, limit);
        QFETCH(int, requests);
        QFETCH(int, rows);
        servePages(*m_server, sizes, total, limit);
        QUrlQuery q;
        q.addQueryItem("action", "invoices");
        q.addQueryItem("page", "9");  // replaced, not repeated
        const QList<QJsonObject> got =
            test::run(ExportService::fetchAllPages(QStringLiteral("/sales.php"), q));
        // Checked first, because the first() below needs a list that isn't empty.
        QCOMPARE(got.size(), rows);
        // In page order.
        QCOMPARE(got.first().value("n").toInt(), 0);
        // With more than one page, the row just after the first page must be the first of page 2,
        // n = 1000.
        if (rows > sizes[0])
            QCOMPARE(got.value(sizes[0]).value("n").toInt(), 1000);
        const auto sent = m_server->requests();
        QCOMPARE(int(sent.size()), requests);
        // The requests go out one page after another from 1, each with limit=200, even where the
        // server's replies name a smaller limit. The other parameters are kept in front.
        for (int i = 0; i < requests; ++i)
            QVERIFY2(
                QString::fromStdString(sent[i].target)
                    .endsWith(
                        QStringLiteral("/sales.php?action=invoices&page=%1&limit=200").arg(i + 1)),
                sent[i].target.c_str());
    }

    void fetchAllPagesFailsOnBadRowsAndStopsWhenCancelled() {
        // The rows are numbers where objects are expected. The fetch must fail as a whole, as
        // leaving them out would make a short export look complete.
        m_server->reply(200, R"({"success":true,"data":[1,2],"total":2})");
        QVERIFY(!test::errorOf(ExportService::fetchAllPages("/sales.php", {})).isEmpty());
        servePages(*m_server, {200, 200, 37}, 437);
        // Drops the request made by the first half, so that the count at the end covers the
        // cancelled fetch alone.
        m_server->clearRequests();
        ExportProgress progress;
        QList<int> seen;
        // Cancels from inside the progress signal, after the first 200 rows of 437. The connection
        // ends with progress, so the captured locals aren't used after this test.
        connect(&progress, &ExportProgress::progressed, this, [&](int done, int) {
            seen << done;
            if (done >= 200)
                progress.cancel();
        });
        // Cancelling comes out as an error with its own text, not as a shorter list of rows.
        QCOMPARE(test::errorOf(ExportService::fetchAllPages("/sales.php", {}, "data", &progress)),
                 QStringLiteral("Export cancelled"));
        QCOMPARE(seen, QList<int>{200});
        // The cancel takes effect before the next page is asked for: one request instead of three.
        QCOMPARE(int(m_server->requests().size()), 1);
    }

    // Only the wanted extension counts, in upper or lower case. Another one is kept as part of the
    // name, so "report.txt" becomes "report.txt.csv" and isn't turned into "report.csv".
    void deliverFileAddsTheExtensionOnlyWhenMissing_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        QTest::newRow("without extension") << "report"
                                           << "report.csv";
        QTest::newRow("other case") << "REPORT.CSV"
                                    << "REPORT.CSV";
        QTest::newRow("other extension") << "report.txt"
                                         << "report.txt.csv";
    }
    void deliverFileAddsTheExtensionOnlyWhenMissing() {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        const QString dir = m_env->dir() + QStringLiteral("/out");
        // The folder has to exist first: deliverFile reports a missing one as an error, as the
        // next test shows.
        QDir().mkpath(dir);
        m_dialogs->answerNext(dir + u'/' + chosen);
        const auto path = test::run(ExportService::deliverFile("a,b", "x_2025-04-01.csv"));
        // The path returned is the one written to, extension included, not the one picked in the
        // dialog. A missing result becomes an empty string and fails here, before *path is read.
        QCOMPARE(path.value_or(QString()), dir + u'/' + saved);
        // The bytes are written as given. The byte order mark of the table exports is not added at
        // this step.
        QCOMPARE(fileBytes(*path), QByteArray("a,b"));
        QCOMPARE(m_dialogs->questions().last().title, QStringLiteral("Save x_2025-04-01.csv"));
        QCOMPARE(m_dialogs->questions().last().proposedName, QStringLiteral("x_2025-04-01.csv"));
        // The dialog's filter follows the extension of the proposed name.
        QVERIFY(m_dialogs->questions().last().filter.contains(QStringLiteral("*.csv")));
    }

    void cancelledDialogWritesNothingAndUnwritablePathFails() {
        m_dialogs->answerNext(std::nullopt);
        // Cancelling is an ordinary outcome: no path and no error.
        QVERIFY(!test::run(ExportService::deliverFile("x", "a.csv")).has_value());
        QVERIFY(QDir(m_env->dir()).entryList({"a*.csv"}).isEmpty());
        // The parent folders don't exist. They aren't created; the save fails with a message for
        // the user.
        m_dialogs->answerNext(m_env->dir() + QStringLiteral("/missing/dir/a.csv"));
        QVERIFY(
            test::errorOf(ExportService::deliverFile("x", "a.csv")).startsWith("Could not save"));
    }

    void tableAsCsv() {
        const QString target = m_env->dir() + QStringLiteral("/book");
        m_dialogs->answerNext(target);
        // One cell for each rule of the CSV text: a comma, a fraction, a whole number, a text that
        // starts like a formula, a blank and a negative number.
        const QList<ExportRow> rows{{QStringLiteral("Opening, cash"), 1500.0, qint64(12)},
                                    {QStringLiteral("=HYPERLINK(\"x\")"), ExportCell(), -2.5}};
        const auto table = tableOf({"Item", "Amount", "Qty"}, rows);
        const auto path = test::run(ExportService::saveTable(*table, "Cash and Bank Book", false));
        // Spaces in the title become underscores, and the client's date is added.
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("Cash_and_Bank_Book_2025-04-01.csv"));
        QCOMPARE(path.value_or(QString()), target + QStringLiteral(".csv"));
        // The fraction keeps its ".0" and the whole number has none. The formula text gets an
        // apostrophe in front, so a spreadsheet shows it instead of running it, and its quotes are
        // doubled. The number −2.5 gets no apostrophe although it starts with a minus. The blank
        // leaves two commas in a row, and no line break follows the last row.
        QCOMPARE(fileBytes(*path), QByteArray("\xEF\xBB\xBF"
                                              "Item,Amount,Qty\r\n"
                                              "\"Opening, cash\",1500.0,12\r\n"
                                              "\"'=HYPERLINK(\"\"x\"\")\",,-2.5"));
    }

    void tableAsWorkbook() {
        // Excel allows at most 31 characters in a sheet name and none of [ ] : / in it. Each of
        // these becomes a space, so "]: " turns into three, and the cut falls just after "26 ".
        const QString title = QStringLiteral("Bill-wise Profit [Q1]: 2025/26 and a long tail");
        // The second row is shorter than the headers, and its first two numbers have no numeric
        // form in a workbook.
        const QList<ExportRow> rows{
            {QStringLiteral("INV-0001"), 1500.0, qint64(12), ExportCell(), QStringLiteral("0012")},
            {std::nan(""), std::numeric_limits<double>::infinity(), -2.5}};
        const QByteArray bytes = test::run(
            ExportService::workbook(*tableOf({"Invoice", "Amount", "Qty", "Blank", "Code"}, rows),
                                    ExportFormat::sheetName(title)));
        QVERIFY(!bytes.isEmpty());
        const test::XlsxRead book = test::readXlsx(bytes);
        // The reader collects what it finds wrong with the file; an empty list is needed before
        // the cell checks below mean much.
        QCOMPARE(book.problems, QStringList());
        QCOMPARE(book.sheetName, QStringLiteral("Bill-wise Profit  Q1   2025 26 "));
        QCOMPARE(book.cells.value("A1").text, QStringLiteral("Invoice"));
        QCOMPARE(book.cells.value("B2").kind, QStringLiteral("n"));
        QCOMPARE(book.cells.value("B2").text.toDouble(), 1500.0);
        QCOMPARE(book.cells.value("C2").text, QStringLiteral("12"));
        // A blank gets no cell at all, and the ones after it keep their own references: the code
        // is still in E2, not D2.
        QVERIFY(!book.cells.contains("D2"));
        // Text that looks like a number stays text, or "0012" would turn into 12.
        QCOMPARE(book.cells.value("E2").kind, QStringLiteral("s"));
        QCOMPARE(book.cells.value("E2").text, QStringLiteral("0012"));
        // A workbook has no NaN or infinity: they stay readable as text.
        QCOMPARE(book.cells.value("A3").kind, QStringLiteral("s"));
        QCOMPARE(book.cells.value("A3").text, QStringLiteral("NaN"));
        QCOMPARE(book.cells.value("B3").text, QStringLiteral("Infinity"));
        QCOMPARE(book.cells.value("C3").text.toDouble(), -2.5);
        QVERIFY(book.raw.contains(QStringLiteral("width=\"32.7")));
        QVERIFY(book.raw.contains(QStringLiteral("width=\"18.7")));
        // The style sheet must define a bold font.
        QVERIFY(book.styles.contains(QStringLiteral("<b/>")));
    }

    // Whatever a party or item name holds, the sheet stays readable XML and
    // the text comes back as typed, less what XML cannot carry.
    void workbookTextSurvives() {
        // This character lies outside the 16-bit range and takes two QChars. Both halves have to
        // stay together on the way through the file.
        const QString emoji = QString::fromUtf16(u"Chai \U0001F375");
        // Half of such a pair, with no partner. It can't be written in XML, so it is dropped and
        // only the "x" after it stays.
        const QString lone = QString(QChar(0xD800)) + QStringLiteral("x");
        // Longer than the 32767 characters Excel allows in a cell; the text is cut there rather
        // than failing the export.
        const QString longText(40000, QLatin1Char('a'));
        ExportRow wide;
        // The values run from 0 to 27 and equal the column's index, so Z holds 25 and AB holds 27.
        for (int c = 0; c < 28; ++c) wide << qint64(c);
        const QList<ExportRow> rows{
            {QStringLiteral("A & B <Traders> \"Ltd\""), QStringLiteral("  padded "),
             QStringLiteral("bell\x07tab\tend"), emoji, lone, longText},
            wide};
        // 28 columns: references past Z (AA, AB) come out right.
        QStringList headers{"Name", "Pad", "Ctl", "Emoji", "Lone", "Long"};
        while (headers.size() < 28) headers << QStringLiteral("C%1").arg(headers.size());
        const QByteArray bytes =
            test::run(ExportService::workbook(*tableOf(headers, rows), "Sheet & <1>"));
        const test::XlsxRead book = test::readXlsx(bytes);
        QCOMPARE(book.problems, QStringList());
        QCOMPARE(book.sheetName, QStringLiteral("Sheet & <1>"));
        QCOMPARE(book.cells.value("A2").text, QStringLiteral("A & B <Traders> \"Ltd\""));
        // Spaces at either end must survive, although programs reading a sheet may trim them
        // unless the file says to keep them.
        QCOMPARE(book.cells.value("B2").text, QStringLiteral("  padded "));
        // XML 1.0 has no place for the bell character, so it goes. The tab is allowed and stays.
        QCOMPARE(book.cells.value("C2").text, QStringLiteral("belltab\tend"));
        QCOMPARE(book.cells.value("D2").text, emoji);
        QCOMPARE(book.cells.value("E2").text, QStringLiteral("x"));
        QCOMPARE(book.cells.value("F2").text.size(), 32767);
        QCOMPARE(book.cells.value("Z3").text, QStringLiteral("25"));
        QCOMPARE(book.cells.value("AB3").text, QStringLiteral("27"));
    }

    // All the values here are text. Whether one becomes a number depends on its column: the last
    // two are marked as numeric text, the first two are not.
    void reportWorkbookKeepsCodesAsText() {
        const auto table = tableOf({"Invoice No", "Phone", "Total", "Paid"},
                                   {{QStringLiteral("00042"), QStringLiteral("09820012345"),
                                     QStringLiteral("1500.00"), ExportCell()},
                                    {QStringLiteral("7"), QStringLiteral("+91 98"),
                                     QStringLiteral("NaN"), QStringLiteral("-12")}},
                                   {false, false, true, true});
        const QByteArray bytes = test::run(
            ExportService::workbook(*table, "Sales Invoices", ExportService::Look::Report));
        const test::XlsxRead book = test::readXlsx(bytes);
        QCOMPARE(book.sheetName, QStringLiteral("Sales Invoices"));
        QCOMPARE(book.cells.value("A2").kind, QStringLiteral("s"));
        QCOMPARE(book.cells.value("A2").text, QStringLiteral("00042"));
        QCOMPARE(book.cells.value("B2").text, QStringLiteral("09820012345"));
        // The text "1500.00" in a marked column becomes a numeric cell that can be added up.
        QCOMPARE(book.cells.value("C2").kind, QStringLiteral("n"));
        QCOMPARE(book.cells.value("C2").text.toDouble(), 1500.0);
        // A blank in a marked column stays blank and doesn't turn into 0.
        QVERIFY(!book.cells.contains("D2"));
        // "7" would pass for a number, but its column isn't marked, so invoice numbers all have
        // the same kind of cell.
        QCOMPARE(book.cells.value("A3").kind, QStringLiteral("s"));
        // A marked column takes only texts that a workbook can hold as numbers. "NaN" isn't one
        // and stays text.
        QCOMPARE(book.cells.value("C3").kind, QStringLiteral("s"));
        QCOMPARE(book.cells.value("D3").text.toDouble(), -12.0);
        QVERIFY(book.styles.contains(QStringLiteral("FF1565C0")));
    }

    // The workbook as another spreadsheet program reads it, against the CSV.
    void libreOfficeReadsTheSameCells() {
        // The one test that needs a program from outside, so it is skipped where LibreOffice isn't
        // installed.
        if (soffice().isEmpty())
            QSKIP("LibreOffice (soffice) is not installed");
        // The fractions have a digit after the point that isn't zero. Our CSV writes 1500.0 for a
        // whole amount where LibreOffice writes 1500, and the comparison would fail on that alone.
        const QList<ExportRow> rows{{QStringLiteral("Asha, Sons"), 1500.5, qint64(3)},
                                    {QStringLiteral("Ravi"), -2.5, qint64(0)}};
        const QByteArray bytes =
            test::run(ExportService::workbook(*tableOf({"Name", "Amount", "Qty"}, rows), "Check"));
        const QString dir = m_env->dir() + QStringLiteral("/lo");
        QDir().mkpath(dir);
        QFile xlsx(dir + QStringLiteral("/check.xlsx"));
        QVERIFY(xlsx.open(QIODevice::WriteOnly));
        xlsx.write(bytes);
        // Closing writes out what is still buffered, so the other process reads the complete file.
        xlsx.close();
        QProcess p;
        // A profile folder of its own keeps the run apart from the user's settings and from a
        // LibreOffice that is already open.
        p.start(soffice(), {"-env:UserInstallation=file://" + dir + "/profile", "--headless",
                            "--convert-to", "csv", "--outdir", dir, xlsx.fileName()});
        // Waits up to four minutes, as a first start with an empty profile can be slow. It also
        // returns false if the program couldn't be started.
        QVERIFY(p.waitForFinished(240000));
        const QString converted = QString::fromUtf8(fileBytes(dir + "/check.csv")).trimmed();
        // The header and both rows, built from the same cells that went into the workbook.
        const QString ours =
            ExportFormat::buildCsv({{"Name", "Amount", "Qty"}, rows.value(0), rows.value(1)});
        // The converted file may end its lines with or without a carriage return; ours uses both
        // characters. Comparing line by line also makes a difference easy to find.
        QCOMPARE(converted.split(QRegularExpression("\r?\n")), ours.split("\r\n"));
    }

    void menuOutcomes_data() {
        QTest::addColumn<int>("loader");  // 0 rows, 1 empty, 2 fails, 3 cancelled dialog
        // %1 stands for the path picked in the dialog, which carries no extension. An empty
        // message means that the bar shows nothing.
        QTest::addColumn<QString>("message");
        QTest::newRow("saved") << 0 << "Saved %1.csv";
        QTest::newRow("nothing") << 1 << "Nothing to export yet.";
        QTest::newRow("loader fails") << 2 << "Export failed: Server down";
        QTest::newRow("dialog cancelled") << 3 << "";
    }
    void menuOutcomes() {
        QFETCH(int, loader);
        QFETCH(QString, message);
        QWidget window;
        window.resize(600, 400);
        int calls = 0;
        TableModel data({{"A"}});
        // The window is the button's parent and deletes it. The loader refers to calls and data in
        // this function, which is sound because test::run waits for the export to end.
        auto* button = new ExportMenuButton(
            "Day Book",
            [&calls, &data,
             loader](QPointer<ExportProgress>) -> QCoro::Task<QPointer<const TableModel>> {
                ++calls;
                // Thrown inside the coroutine, the error surfaces where the button awaits the
                // loader, and it must end up in the message bar.
                if (loader == 2)
                    throw AppError(QStringLiteral("Server down"));
                // Cases 0 and 3 get one row. In case 1 the table keeps its header only, which
                // counts as nothing to export.
                if (loader != 1)
                    data.setTableRows({TableRow{QStringLiteral("x")}});
                co_return QPointer<const TableModel>(&data);
            },
            &window);
        window.show();
        QCOMPARE(button->menu()->actions().size(), 3);
        QCOMPARE(button->menu()->actions().at(0)->text(), QStringLiteral("Excel (.xlsx)"));
        QCOMPARE(button->menu()->actions().at(1)->text(), QStringLiteral("CSV"));
        QCOMPARE(button->menu()->actions().at(2)->text(), QStringLiteral("PDF"));
        QCOMPARE(button->button()->toolTip(), QStringLiteral("Export"));
        const QString target = m_env->dir() + QStringLiteral("/menu%1").arg(loader);
        // In cases 1 and 2 the answer is queued but never used, as no dialog opens. init()
        // installs new dialogs before the next row, so it can't answer a later question.
        m_dialogs->answerNext(loader == 3 ? std::nullopt : std::optional<QString>(target));
        // Starts with no message showing, so the empty text expected after a cancelled dialog
        // comes from this export.
        MessageBar::dismiss(&window);
        // false asks for CSV, hence the ".csv" in the expected message.
        test::run(button->exportAs(false));
        QCOMPARE(calls, 1);
        // The button must be ready again after each outcome, the failed and the cancelled one
        // included.
        QVERIFY(!button->isBusy());
        QVERIFY(button->button()->isVisibleTo(&window));
        QCOMPARE(MessageBar::currentText(&window),
                 message.contains("%1") ? message.arg(target) : message);
        // Nothing to export opens no dialog.
        QCOMPARE(m_dialogs->questions().size(), loader == 0 || loader == 3 ? 1 : 0);
    }
};

QTEST_MAIN(ExportServiceTest)

}  // namespace test_export_service

#include "test_export_service.moc"
