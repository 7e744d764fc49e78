// The report screen every register copies, seen by a person: a period
// changed twice quickly shows the second period's figures even when the
// first reply comes last, and the table shown, the CSV, the workbook and the
// printed PDF carry the same rows and figures from one model. The files are
// compared with golden copies in tests/business/golden (rewritten by a run
// with VELTRONA_UPDATE_GOLDEN=1, so a change shows as a diff).

#include "core/import/spreadsheet_reader.h"
#include "core/models/stock_places.h"
#include "core/platform/app_modules.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/business/expiry_report_screen.h"
#include "features/business/salesmen_screen.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTableView>
#include <QtTest>
#include <condition_variable>
#include <mutex>

namespace test_report_screen {

namespace {

// Drives two report screens, salesmen and batch expiry, against a fake HTTP server and checks what
// they show and export. One-time setup fixes the clock, the currency and the file dialogs, which
// both tests share. Each test installs its own reply handler, shows a screen, waits for its first
// load, then changes a period or a figure and reads the result back through the helpers below. An
// export takes its path from a dialog answer queued beforehand, and the saved file is then read
// from disk.
const QDate kToday(2025, 6, 15);

// Waits on the condition, generously: the machine may be loaded.
template <typename Pred>
bool waitFor(Pred pred) {
    return test::waitUntil(pred, 60000);
}

QString goldenPath(const QString& name) {
    // Resolved beside this source file, not the build folder, so the source tree must be present
    // when the test runs.
    return QFileInfo(QString::fromUtf8(__FILE__)).dir().filePath(QStringLiteral("golden/") + name);
}

// Compares `actual` with the golden file; VELTRONA_UPDATE_GOLDEN=1 writes it.
bool matchesGolden(const QString& name, const QByteArray& actual) {
    QFile file(goldenPath(name));
    // Only the value 1 rewrites; unset or non-numeric text reads as 0 and compares. A rewriting
    // run returns true without comparing anything.
    if (qEnvironmentVariableIntValue("VELTRONA_UPDATE_GOLDEN") == 1) {
        file.open(QIODevice::WriteOnly);
        file.write(actual);
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("missing golden file %s", qPrintable(name));
        return false;
    }
    const QByteArray expected = file.readAll();
    if (expected != actual)
        qWarning("%s differs:\n--- expected\n%s\n--- actual\n%s", qPrintable(name),
                 expected.constData(), actual.constData());
    return expected == actual;
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The workbook read back through the spreadsheet reader, a line per row,
// cells between tabs.
QByteArray workbookText(const QByteArray& bytes) {
    auto* reader = test::run(AppModules::load<SpreadsheetReader>(QStringLiteral("spreadsheet")));
    QStringList lines;
    const QString error = reader->readFirstSheet(bytes, [&](const QStringList& row) {
        lines << row.join(QLatin1Char('\t'));
        return true;
    });
    // A read error becomes the last line of the text, so it shows up in the golden comparison
    // instead of passing as a short sheet.
    if (!error.isEmpty())
        lines << QStringLiteral("error: ") + error;
    // The closing newline ends the last row like the others, so a check may match a row's end with
    // "\n" wherever the row stands.
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

// What a person reads in the table: the shown columns, row by row.
QList<QStringList> shownCells(ReportTable* table) {
    QList<QStringList> rows;
    // Reads the view's own model, so rows come in the order the view has them. Hidden columns are
    // skipped, which makes an index into a row a position among the shown columns, not a model
    // column.
    const QAbstractItemModel* model = table->view()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            if (!table->view()->isColumnHidden(c))
                row << model->index(r, c).data().toString();
        rows << row;
    }
    return rows;
}

// syrupValue feeds the first row and both totals: 500 gives expired_value 500 and expiring_value
// 500 + 1234.5 = 1734.5. The days_left values match kToday: 12 June is 3 days before 15 June, 1
// August is 47 after. One mrp is text and the other a number, and the second product name holds a
// comma, which a CSV field has to quote.
QJsonObject expiryReply(double syrupValue) {
    return {{"success", true},
            {"data", QJsonArray{QJsonObject{{"product_name", "Cough Syrup"},
                                            {"batch_no", "B-OLD"},
                                            {"expiry_date", "2025-06-12"},
                                            {"days_left", -3},
                                            {"quantity", 10},
                                            {"unit", "Btl"},
                                            {"mrp", "80"},
                                            {"stock_value", syrupValue}},
                                QJsonObject{{"product_name", "Eye Drops, 10 ml"},
                                            {"batch_no", "E-7"},
                                            {"expiry_date", "2025-08-01"},
                                            {"days_left", 47},
                                            {"quantity", 2.5},
                                            {"unit", "Pcs"},
                                            {"mrp", 45.5},
                                            {"stock_value", 1234.5}}}},
            {"expired_count", 1},
            {"expired_value", syrupValue},
            {"expiring_value", syrupValue + 1234.5}};
}

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

class ReportScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after m_env, so it is destroyed before it.
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Borrowed: setup hands ownership to FileDialogs::install and keeps this pointer only to queue
    // answers.
    MemoryFileDialogs* m_dialogs = nullptr;

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->connectClient(m_server->baseUrl());
        // Must be in place before a screen is built, as must the client connection above, since
        // screens start loading once shown.
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
    }
    void cleanupTestCase() {
        // The handler, the clock and the dialogs outlive a single test, so they are reset here
        // once both have run.
        m_server->setHandler({});
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    // Holds April's reply on the server while May's is answered, then releases it and checks that
    // nothing on the screen moves.
    void aStaleReplyNeverReplacesTheLatestPeriod() {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        m_server->setHandler([&](const httplib::Request& req, httplib::Response& res) {
            const std::string& target = req.target;
            QJsonObject reply{{"success", true}};
            if (target.find("action=salesmen") != std::string::npos) {
                reply.insert("data", QJsonArray{});
                reply.insert("total", 0);
            } else {
                // A period that is neither April nor May, such as the one the screen opens with,
                // gets 0, so a total of 222 can only come from May's reply.
                double total = 0;
                if (target.find("from=2025-04-01") != std::string::npos) {
                    // April's reply is held until the test lets it go.
                    std::unique_lock lock(mutex);
                    // The predicate covers a release that comes before the wait begins. The 60
                    // second limit keeps the server's handler from blocking for good if the
                    // release never comes.
                    wake.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
                    total = 111;
                } else if (target.find("from=2025-05-01") != std::string::npos) {
                    total = 222;
                }
                reply.insert("data", QJsonArray{QJsonObject{{"name", "Asha"},
                                                            {"commission_pct", 2},
                                                            {"invoices", 1},
                                                            {"commission", total}}});
                reply.insert("total_commission", total);
            }
            res.set_content(json(reply), "application/json");
        });
        const auto release = [&] {
            std::lock_guard lock(mutex);
            released = true;
            wake.notify_all();
        };

        SalesmenScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.view() == SalesmenScreen::View::Tabs; }));
        const auto asked = [&](const char* from) {
            for (const auto& r : m_server->requests())
                if (r.target.find(from) != std::string::npos)
                    return true;
            return false;
        };

        screen.setPeriod({QDate(2025, 4, 1), QDate(2025, 4, 30)});
        // April's request must have reached the server before the period changes again; otherwise
        // there might be no late reply to drop.
        QVERIFY(waitFor([&] { return asked("from=2025-04-01"); }));
        screen.setPeriod({QDate(2025, 5, 1), QDate(2025, 5, 31)});
        QVERIFY(waitFor([&] {
            return screen.view() == SalesmenScreen::View::Tabs &&
                   screen.totalTile()->value() == CurrencyUtils::format(222);
        }));
        // Taken while April is still held, so the next load to settle is April's. A dropped reply
        // counts as settled too, which gives the wait below something to see although the screen
        // does not change.
        const int settled = screen.settledLoads();
        release();
        // April's reply arrives last and is dropped.
        QVERIFY(waitFor([&] { return screen.settledLoads() == settled + 1; }));
        QCOMPARE(screen.totalTile()->value(), CurrencyUtils::format(222));
        QCOMPARE(screen.period(), (DateRange{QDate(2025, 5, 1), QDate(2025, 5, 31)}));
        // value() yields an empty text for a missing row or column, so an empty table fails the
        // comparison instead of indexing out of range.
        QCOMPARE(shownCells(screen.reportTable()).value(0).value(4), CurrencyUtils::format(222));
        QCOMPARE(screen.periodButton()->text(), QStringLiteral("01-05-2025 → 31-05-2025"));
        // The handler refers to this test's local variables, so it is removed before they go out
        // of scope.
        m_server->setHandler({});
    }

    // The view, the CSV, the workbook and the PDF of the batch expiry report
    // hold the same rows and figures; a changed figure changes all of them.
    void viewAndFilesComeFromOneModel() {
        double syrupValue = 500;
        // Captures syrupValue by reference: assigning it later changes what the next request
        // receives.
        m_server->setHandler([&syrupValue](const httplib::Request&, httplib::Response& res) {
            res.set_content(json(expiryReply(syrupValue)), "application/json");
        });
        ExpiryReportScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));

        const QString dir = m_env->dir() + QStringLiteral("/files");
        QDir().mkpath(dir);
        // The dialog's answer must be queued before the export starts, because the export asks for
        // its path while running. The file is read only after the task has finished.
        const auto save = [&](const QString& name, auto start) {
            m_dialogs->answerNext(dir + u'/' + name);
            test::run(start());
            return fileBytes(dir + u'/' + name);
        };
        const auto csv = [&](const QString& name) {
            return save(name + QStringLiteral(".csv"),
                        [&] { return screen.exportButton()->exportAs(false); });
        };
        // Compares the cells as text rather than the bytes of the .xlsx container.
        const auto xlsx = [&](const QString& name) {
            return workbookText(save(name + QStringLiteral(".xlsx"),
                                     [&] { return screen.exportButton()->exportAs(true); }));
        };

        const QList<QStringList> shown = shownCells(screen.table());
        QCOMPARE(shown.size(), 2);
        // The view formats for reading ("12-06-2025", "Expired 3d ago", "10.0 Btl"), while the
        // files below carry the plain values 2025-06-12, -3 and 10 for the same row.
        QCOMPARE(shown[0], (QStringList{"Cough Syrup", "B-OLD", "12-06-2025", "Expired 3d ago",
                                        "10.0 Btl", CurrencyUtils::format(500)}));
        QCOMPARE(shown[1][5], CurrencyUtils::format(1234.5));
        const QByteArray csvBytes = csv(QStringLiteral("first"));
        QVERIFY(matchesGolden(QStringLiteral("expiry_report.csv"), csvBytes));
        const QByteArray book = xlsx(QStringLiteral("first"));
        QVERIFY(matchesGolden(QStringLiteral("expiry_report_xlsx.txt"), book));
        // The same figures in each.
        QVERIFY(csvBytes.contains("Cough Syrup,B-OLD,2025-06-12,-3,10.0,80.0,500.0"));
        QVERIFY(book.contains("Cough Syrup\tB-OLD\t2025-06-12\t-3\t10\t80\t500"));

        std::optional<QStringList> pages;
        // Without a working pdftotext the PDF checks are skipped, here and after the reload,
        // because pages stays empty.
        if (test::pdfprobe::run(QStringLiteral("pdftotext"), {QStringLiteral("-v")})) {
            const QByteArray pdf = save(QStringLiteral("first.pdf"),
                                        [&] { return screen.exportButton()->exportPdf(); });
            pages = test::pdfprobe::pages(pdf);
            QVERIFY(pages && pages->size() == 1);
            QVERIFY(
                matchesGolden(QStringLiteral("expiry_report_pdf.txt"), pages->join("\f").toUtf8()));
            QVERIFY(pages->first().contains(CurrencyUtils::format(500)));
        }

        // A new figure for one cell reaches the view and every file.
        syrupValue = 750.25;
        // Runs the reload to its end, so the view and the exports below already work from the
        // 750.25 reply.
        test::run(screen.load());
        QCOMPARE(shownCells(screen.table())[0][5], CurrencyUtils::format(750.25));
        // The CRLF pins the figure to the last column: ",80.0,750.25" must close its row.
        QVERIFY(csv(QStringLiteral("second")).contains(",80.0,750.25\r\n"));
        QVERIFY(xlsx(QStringLiteral("second")).contains("\t80\t750.25\n"));
        if (pages) {
            const QByteArray pdf = save(QStringLiteral("second.pdf"),
                                        [&] { return screen.exportButton()->exportPdf(); });
            const auto after = test::pdfprobe::pages(pdf);
            QVERIFY(after && after->first().contains(CurrencyUtils::format(750.25)));
            // The old figure must also be gone, so a page holding both the old and the new value
            // fails.
            QVERIFY(!after->first().contains(CurrencyUtils::format(500)));
        }
        m_server->setHandler({});
    }
};

QTEST_MAIN(ReportScreenTest)

}  // namespace test_report_screen

#include "test_report_screen.moc"
