// The cash and bank book and the day book against a scripted server: the
// requests (period, mode form-encoded, pages), paging by the reply's total
// and page, a failed further page asked again, a new period that fails, a
// late page of an earlier period, the row texts, the tiles, the empty book
// and day, and the exports of every row.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/cash_book/cash_book_screen.h"
#include "features/accounting/day_book/day_book_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/widgets/message_bar.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QRegularExpression>
#include <QTabWidget>
#include <QUrlQuery>
#include <QtTest>
#include <condition_variable>
#include <mutex>

namespace test_cash_book_screens {

namespace {

// The fixed day on which most of these tests run. The default period reaches from the 1st of its
// month to this day, so the expected requests carry from=2026-04-01 and to=2026-04-15, and the row
// date 2026-04-05 falls inside it.
const QDate kToday(2026, 4, 15);

// Gives up with false after 60000 ms. The tests wrap the call in QVERIFY, so a screen that does
// not settle fails the test there, before its rows are read.
template <typename Pred>
bool waitFor(Pred pred) {
    return test::waitUntil(pred, 60000);
}

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Splits what follows the "?" into keys and values. Without a "?", indexOf gives -1 and mid(0)
// takes the whole text, so a missing query does not crash. QUrlQuery leaves a "+" as it is and
// does not turn it into a space.
QUrlQuery queryOf(const std::string& target) {
    const QString t = QString::fromStdString(target);
    return QUrlQuery(t.mid(t.indexOf(u'?') + 1));
}

// Looks in the raw target because the form encoding itself is part of what is tested: a mode
// written as "Bank%20Transfer" would not match and would be answered as the cash book.
bool isBank(const httplib::Request& req) {
    return req.target.find("mode=Bank+Transfer") != std::string::npos;
}

// `count` movements numbered from `first`, every third one out.
QJsonArray entries(int first, int count, const QString& tag) {
    // Numbers 3, 6, 9 and so on are "debit", the rest "credit". The balance is 1000 plus the
    // number, so a row's balance tells which movement it is: the 80th carries 1080. The amount is
    // sent as text and the balance as a number, which makes the reader cope with both.
    QJsonArray rows;
    for (int i = first; i < first + count; ++i)
        rows.append(QJsonObject{{"type", i % 3 == 0 ? "debit" : "credit"},
                                {"customer_name", QStringLiteral("%1-%2").arg(tag).arg(i)},
                                {"date", "2026-04-05"},
                                {"reference_type", "sales_invoice"},
                                {"description", "Payment"},
                                {"amount", "100.50"},
                                {"balance", 1000 + i}});
    return rows;
}

void reply(httplib::Response& res, const QJsonObject& body) {
    res.set_content(json(body), "application/json");
}
// Answers with an HTTP error and a JSON message together, so that a test can look for the server's
// own words in the screen's error text.
void refuse(httplib::Response& res) {
    res.status = 500;
    reply(res, {{"success", false}, {"message", "Database is busy"}});
}

// Books of `cash` and `bank` movements, paged by the asked limit.
test::FakeHttpServer::Handler books(int cash, int bank, std::function<bool(bool, int)> fails = {}) {
    // Captures by value because the handler outlives this call. A test that wants to change the
    // outcome between requests therefore keeps its flag outside and refers to it from within
    // `fails`.
    return [=](const httplib::Request& req, httplib::Response& res) {
        const QUrlQuery q = queryOf(req.target);
        const bool inBank = isBank(req);
        const int page = q.queryItemValue("page").toInt();
        const int limit = q.queryItemValue("limit").toInt();
        // An empty `fails` tests as false, so books without that argument refuse no request.
        if (fails && fails(inBank, page))
            return refuse(res);
        // With 80 movements, page 2 and a limit of 50, `first` is 51 and `count` is 30. A page
        // past the end gives a negative difference, which the clamp turns into 0, so the reply has
        // an empty entries array and not an error.
        const int total = inBank ? bank : cash;
        const int first = (page - 1) * limit + 1;
        const int count = std::clamp(total - first + 1, 0, limit);
        reply(res, {{"success", true},
                    {"entries", entries(first, count, inBank ? "BANK" : "CASH")},
                    {"page", page},
                    {"total", total},
                    {"total_in", inBank ? "0.00" : "1180.00"},
                    {"total_out", inBank ? "500" : "200"},
                    {"closing_balance", inBank ? "9500.00" : "980.00"}});
    };
}

// A file that cannot be opened gives an empty list, so the line count check fails first. Empty
// pieces are skipped, which drops the one after the final line break: the size is then the header
// plus the rows.
QStringList readCsv(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll())
        .split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

}  // namespace

// One server and one client connection serve the whole run. Each test that talks to the server
// sets its own handler before it builds a screen, since the screen sends its first requests
// without being asked to.
class CashBookScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned: the object belongs to FileDialogs once installed, and this pointer is kept only
    // to script the answers. It must not be used after cleanupTestCase installs nullptr.
    MemoryFileDialogs* m_dialogs = nullptr;

    // Lists the page numbers one book was asked for, in the order recorded and with repeats kept,
    // so "1", "2", "2" shows a retry. Both books are asked side by side, hence the filter by mode.
    QStringList asked(bool bank) const {
        QStringList pages;
        for (const auto& r : m_server->requests())
            if ((r.target.find("mode=Bank+Transfer") != std::string::npos) == bank)
                pages << queryOf(r.target).queryItemValue("page");
        return pages;
    }
    // Tile 0 is the money in, 1 the money out and 2 the closing balance. `at` requires an index
    // within the list.
    static QString tile(const CashBookScreen& s, MoneyBook b, int i) {
        return s.book(b).tiles.at(i)->value();
    }
    // Both conditions are needed: the state speaks for the first pages, while a further page is
    // reported by its own flag.
    static bool loaded(const ReportScreen& s) {
        return s.state() == ReportScreen::State::Loaded && !s.isLoadingMore();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->connectClient(m_server->baseUrl());
        // Fixing the clock makes the default period, and with it the expected request texts,
        // independent of the day the test is run.
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        // The expected texts are written with the rupee sign and Indian grouping, so the format is
        // set here and not left to the environment.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move, because the unique_ptr is null afterwards.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
    }
    // The clock and the dialogs are set through static calls and do not go away with this object,
    // so they are put back by hand.
    void cleanupTestCase() {
        m_server->setHandler({});
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }
    // Qt Test runs this before each test function. Without it, asked() and requests().front()
    // would still see the requests of the test before.
    void init() { m_server->clearRequests(); }

    // The two first pages: the period from the 1st to today, the bank
    // book's mode form-encoded; the tiles and the period strip.
    void firstPagesAndTiles() {
        // 70 cash movements are more than one page of 50 and 3 bank movements less, so one load
        // covers a cut-off book and a complete one.
        m_server->setHandler(books(70, 3));
        CashBookScreen screen;
        QVERIFY(waitFor([&] { return loaded(screen); }));
        QStringList targets;
        for (const auto& r : m_server->requests()) targets << r.targetText();
        // The two books' requests may arrive in either order. They differ first at the mode, and
        // "Bank" sorts before "Cash", so the bank request is then at index 0.
        targets.sort();
        QVERIFY2(targets[0].endsWith("action=cash_book&from=2026-04-01&to=2026-04-15&mode=Bank+"
                                     "Transfer&page=1&limit=50"),
                 qPrintable(targets[0]));
        QVERIFY2(targets[1].endsWith(
                     "action=cash_book&from=2026-04-01&to=2026-04-15&mode=Cash&page=1&limit=50"),
                 qPrintable(targets[1]));
        QCOMPARE(screen.periodStrip()->text(), QStringLiteral("1/4/2026 - 15/4/2026"));
        QCOMPARE(tile(screen, MoneyBook::Cash, 0), CurrencyUtils::format(1180));
        QCOMPARE(tile(screen, MoneyBook::Cash, 2), CurrencyUtils::format(980));
        QCOMPARE(tile(screen, MoneyBook::Bank, 1), CurrencyUtils::format(500));
        QCOMPARE(tile(screen, MoneyBook::Bank, 2), CurrencyUtils::format(9500));
        // The closing balance has a different colour in each book although both amounts are
        // positive, so the colour depends on the book as well.
        QCOMPARE(screen.book(MoneyBook::Bank).tiles[2]->colour(),
                 AppTheme::tone(AppTheme::Tone::Brand));
        QCOMPARE(screen.book(MoneyBook::Cash).tiles[2]->colour(),
                 AppTheme::tone(AppTheme::Tone::Success));
        QCOMPARE(screen.book(MoneyBook::Cash).rows.size(), 50);
        QCOMPARE(screen.book(MoneyBook::Bank).model->rowCount(), 3);
    }

    // Opened on the 1st, the period is that one day.
    void onTheFirstThePeriodIsOneDay() {
        Clock::setForTesting([] { return QDateTime(QDate(2026, 5, 1), QTime(9, 0)); });
        m_server->setHandler(books(1, 1));
        CashBookScreen screen;
        QVERIFY(waitFor([&] { return loaded(screen); }));
        // Put back as soon as the screen has loaded, because the later tests expect the April day.
        // The request and the strip were settled while May was in force.
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        QVERIFY(
            m_server->requests().front().targetText().contains("from=2026-05-01&to=2026-05-01"));
        QCOMPARE(screen.periodStrip()->text(), QStringLiteral("1/5/2026 - 1/5/2026"));
    }

    // A reply without `total` asks no further page; one without `page`
    // keeps the page asked.
    void replyKeysDecideThePaging() {
        // The bank reply is a full page of 50 without a total, which could be mistaken for a sign
        // that more follows. The cash reply has a total but no page number.
        m_server->setHandler([](const httplib::Request& req, httplib::Response& res) {
            const int page = queryOf(req.target).queryItemValue("page").toInt();
            if (isBank(req))
                return reply(res, {{"entries", entries(1, 50, "B")}});
            // Page 1 starts at movement 1 and page 2 at 51. The total of 120 leaves rows to fetch
            // after the first page, so the cash book does ask again.
            reply(res, {{"entries", entries(page * 50 - 49, 50, "C")}, {"total", 120}});
        });
        CashBookScreen screen;
        QVERIFY(waitFor([&] { return loaded(screen); }));
        QCOMPARE(screen.book(MoneyBook::Bank).total, 50);
        // The total was taken from the 50 rows received, so nothing is left to fetch and this call
        // sends no request, as the list of asked bank pages shows below.
        test::run(screen.loadMoreOf(MoneyBook::Bank));
        test::run(screen.loadMoreOf(MoneyBook::Cash));
        QCOMPARE(screen.book(MoneyBook::Cash).page, 2);
        QCOMPARE(screen.book(MoneyBook::Cash).rows.size(), 100);
        QCOMPARE(asked(true), QStringList{"1"});
        QCOMPARE(asked(false), (QStringList{"1", "2"}));
    }

    // A failed further page says so for its book, keeps the rows and the
    // first page's tiles, and is asked again with the same number.
    void failedFurtherPageIsAskedAgain() {
        bool failing = true;
        // `failing` is captured by reference so that clearing it below changes the handler already
        // installed. Only page 2 of the bank is refused, and the first load succeeds.
        m_server->setHandler(books(
            10, 80, [&failing](bool bank, int page) { return bank && page == 2 && failing; }));
        CashBookScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return loaded(screen); }));
        // The second tab is the bank book, brought to the front before its further page is asked
        // for.
        screen.tabs()->setCurrentIndex(1);
        test::run(screen.loadMoreOf(MoneyBook::Bank));
        QVERIFY(MessageBar::currentText(&screen).startsWith(
            QStringLiteral("Failed to load more bank entries: ")));
        QCOMPARE(screen.book(MoneyBook::Bank).rows.size(), 50);
        // The page number moves on only after a success. Had it become 2 here, the next call would
        // ask for page 3 and movements 51 to 80 would be missing.
        QCOMPARE(screen.book(MoneyBook::Bank).page, 1);
        failing = false;
        test::run(screen.loadMoreOf(MoneyBook::Bank));
        QCOMPARE(screen.book(MoneyBook::Bank).rows.size(), 80);
        QCOMPARE(asked(true), (QStringList{"1", "2", "2"}));
        QCOMPARE(tile(screen, MoneyBook::Bank, 2), CurrencyUtils::format(9500));
        // Movement 80 has the balance 1000 + 80, so the retried page was added at the end of the
        // rows already there.
        QCOMPARE(screen.book(MoneyBook::Bank).rows.last().balance.toDouble(), 1080.0);
    }

    // A new period that fails shows the error, not the old period's rows;
    // a further page of the old period that arrives late is dropped.
    void newPeriodFailureAndLatePage() {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        bool mayFail = false;
        // Holds back page 2 of April until the test releases it, which lets the new period load
        // first and makes the late arrival certain rather than a matter of timing.
        m_server->setHandler([&](const httplib::Request& req, httplib::Response& res) {
            const QUrlQuery q = queryOf(req.target);
            const bool april = q.queryItemValue("from") == "2026-04-01";
            if (april && q.queryItemValue("page") == "2") {
                std::unique_lock lock(mutex);
                // The condition is checked under the lock, so a release that comes before the wait
                // is not missed. The time limit keeps the handler from waiting forever if no
                // release comes.
                wake.wait_for(lock, std::chrono::seconds(60), [&] { return released; });
            }
            if (!april && mayFail)
                return refuse(res);
            // April has 90 movements per book, enough for a second page. Any other month has 2,
            // which makes the two periods easy to tell apart by their row count.
            books(april ? 90 : 2, april ? 90 : 2)(req, res);
        });
        CashBookScreen screen;
        QVERIFY(waitFor([&] { return loaded(screen); }));
        // Started but not waited for: its reply is held, so running it to the end here would block
        // the test.
        screen.loadMoreOf(MoneyBook::Cash);
        // Two first pages and this further one make three. The period may change only once the
        // held request has reached the server, or there would be no late reply to drop.
        QVERIFY(waitFor([&] { return m_server->requests().size() == 3; }));
        screen.setPeriod({QDate(2026, 3, 1), QDate(2026, 3, 31)});
        QVERIFY(waitFor([&] { return loaded(screen); }));
        {
            std::lock_guard lock(mutex);
            released = true;
            wake.notify_all();
        }
        // Dropping a reply leaves no sign to wait for, so the test gives it time to arrive and
        // then checks that nothing changed. Taken in by mistake, the 40 late rows would make 42.
        QTest::qWait(200);
        QCOMPARE(screen.book(MoneyBook::Cash).rows.size(), 2);
        QCOMPARE(screen.periodStrip()->text(), QStringLiteral("1/3/2026 - 31/3/2026"));

        // Set only after March has loaded, so the refusal meets a screen that already has rows to
        // show.
        mayFail = true;
        screen.setPeriod({QDate(2026, 2, 1), QDate(2026, 2, 28)});
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Failed; }));
        QVERIFY(screen.errorText().contains(QStringLiteral("Database is busy")));
        // The handler refers to this function's local variables, so it is removed before they go
        // out of scope.
        m_server->setHandler({});
    }

    // One book empty: its tiles and its empty text, while the other shows rows.
    void emptyBookBesideAFullOne() {
        m_server->setHandler(books(4, 0));
        CashBookScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return loaded(screen); }));
        screen.tabs()->setCurrentIndex(1);
        const CashBookScreen::Book& bank = screen.book(MoneyBook::Bank);
        QVERIFY(bank.table->showsEmptyText());
        bool said = false;
        // The empty text is looked for among all labels inside the table, so the check holds
        // wherever the table places it.
        for (const QLabel* label : bank.table->findChildren<QLabel*>())
            said = said || label->text() == "No transactions in this period";
        QVERIFY(said);
        QCOMPARE(bank.tiles[0]->value(), CurrencyUtils::format(0));
        QVERIFY(!screen.book(MoneyBook::Cash).table->showsEmptyText());
    }

    // What a row shows and exports: "-" without a party (an empty Party
    // cell in files), whole rupees on screen and the decimals in files.
    void rowTexts() {
        // Has no party and gives the amount as text but the balance as a number. 1234.56 and
        // 5000.4 are chosen to show rounding in both directions.
        const BookRow in = BookRow::fromJson(QJsonObject{{"type", "credit"},
                                                         {"amount", "1234.56"},
                                                         {"balance", 5000.4},
                                                         {"date", "2026-04-05"},
                                                         {"reference_type", "expense"}});
        const BookRow out = BookRow::fromJson(
            QJsonObject{{"type", "CREDIT"}, {"vendor_name", "Mill"}, {"amount", "abc"}});
        TableModel model;
        // Cash rows are put before bank rows, so `in` becomes row 0 and `out` row 1 in the checks
        // below.
        BookDisplay::fillBooks(model, {in}, {out});
        const QList<TableColumn> columns = model.columns();
        // Finds a column by its header, so a moved column does not break the checks. An unknown
        // header gives -1, which makes no valid index.
        const auto column = [&](const QString& header) {
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i].header == header)
                    return i;
            return -1;
        };
        QCOMPARE(model.text(0, column("Party")), QStringLiteral("-"));
        QCOMPARE(model.data(model.index(0, column("Party")), TableModel::ExportRole).toString(),
                 QString());
        QCOMPARE(model.text(0, column("Amount")), CurrencyUtils::formatNoDecimal(1234.56));
        // 1234.56 is rounded up to 1,235 on screen, while the export below still gives the exact
        // amount.
        QCOMPARE(model.text(0, column("Amount")), QStringLiteral("₹1,235"));
        QCOMPARE(model.text(0, column("Balance")), QStringLiteral("Bal: ₹5,000"));
        QCOMPARE(model.text(0, column("Details")), QStringLiteral("2026-04-05 • expense"));
        QCOMPARE(model.text(0, 0), QStringLiteral("+"));
        QCOMPARE(int(*model.cellTone(0, 0)), int(StatusTone::Success));
        QCOMPARE(model.data(model.index(0, column("In")), TableModel::ExportRole)
                     .value<Money>()
                     .toDouble(),
                 1234.56);
        // The unused side of a movement is null and not zero, which leaves the cell empty in a
        // file.
        QVERIFY(model.data(model.index(0, column("Out")), TableModel::ExportRole).isNull());
        // Only "credit" is money in; a text amount that is no number is 0.
        QCOMPARE(model.text(1, 0), QStringLiteral("−"));
        QCOMPARE(model.text(1, column("Party")), QStringLiteral("Mill"));
        QCOMPARE(model.text(1, column("Book")), QStringLiteral("Bank"));
        QCOMPARE(model.data(model.index(1, column("Out")), TableModel::ExportRole)
                     .value<Money>()
                     .toDouble(),
                 0.0);
    }

    // Both books of the period, 600 rows in pages of 200 each, cash first;
    // a failed fetch says so.
    void exportOfBothBooks() {
        m_server->setHandler(books(600, 600));
        CashBookScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return loaded(screen); }));
        const QString path = m_env->dir() + QStringLiteral("/books.csv");
        m_dialogs->answerNext(path);
        // Cleared after the first pages have loaded, so that asked() lists the pages of the export
        // alone.
        m_server->clearRequests();
        test::run(screen.exportButton()->exportAs(false));
        const QStringList lines = readCsv(path);
        // One header, 600 cash rows and 600 bank rows. The screen itself had only 50 of each, so
        // the export fetches the rest on its own.
        QCOMPARE(lines.size(), 1201);
        QVERIFY2(lines[0].endsWith("Book,Date,Party,Reference,Description,In,Out"),
                 qPrintable(lines[0]));
        // Movement 1 is money in: "100.50" is written as 100.5, and the comma at the end closes
        // the empty Out cell. Movement 3 below has it the other way round.
        QCOMPARE(lines[1], QStringLiteral("Cash,2026-04-05,CASH-1,sales_invoice,Payment,100.5,"));
        QCOMPARE(lines[3], QStringLiteral("Cash,2026-04-05,CASH-3,sales_invoice,Payment,,100.5"));
        QVERIFY(lines[601].startsWith(QStringLiteral("Bank,2026-04-05,BANK-1,")));
        QCOMPARE(asked(false), (QStringList{"1", "2", "3"}));
        QVERIFY(m_server->requests().front().targetText().contains(
            "from=2026-04-01&to=2026-04-15&mode=Cash&page=1&limit=200"));

        // The failure comes in the middle of the bank book, when many rows have already been
        // fetched. The last check shows that no partial file is left behind.
        m_server->setHandler(
            books(600, 600, [](bool bank, int page) { return bank && page == 2; }));
        m_dialogs->answerNext(m_env->dir() + QStringLiteral("/failed.csv"));
        test::run(screen.exportButton()->exportAs(false));
        QVERIFY2(MessageBar::currentText(&screen).startsWith(QStringLiteral("Export failed: ")),
                 qPrintable(MessageBar::currentText(&screen)));
        QVERIFY(!QFile::exists(m_env->dir() + QStringLiteral("/failed.csv")));
    }

    // The day book: today's request, the tiles (net red below zero), an
    // empty day, and the export of the whole day.
    void dayBook() {
        m_server->setHandler([](const httplib::Request& req, httplib::Response& res) {
            const QUrlQuery q = queryOf(req.target);
            // This day's reply carries no total_in and no total_out, which tests that missing sums
            // are shown as zero.
            if (q.queryItemValue("date") == "2026-04-14")
                return reply(res, {{"success", true}, {"entries", QJsonArray{}}, {"total", 0}});
            const int page = q.queryItemValue("page").toInt();
            const int limit = q.queryItemValue("limit").toInt();
            // With the export's limit of 200, page 2 gives 260 - 200 = 60 rows. Beyond the end the
            // clamp gives 0.
            const int count = std::clamp(260 - (page - 1) * limit, 0, limit);
            QJsonArray rows = entries((page - 1) * limit + 1, count, "D");
            // toObject returns a copy, so the changed object has to be written back into the
            // array.
            for (qsizetype i = 0; i < rows.size(); ++i) {
                QJsonObject o = rows[i].toObject();
                o.insert("payment_mode", "UPI");
                rows[i] = o;
            }
            reply(res, {{"entries", rows},
                        {"page", page},
                        {"total", 260},
                        {"total_in", "500"},
                        {"total_out", 800}});
        });
        DayBookScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return loaded(screen); }));
        QVERIFY(m_server->requests().front().targetText().endsWith(
            "action=day_book&date=2026-04-15&page=1&limit=50"));
        QCOMPARE(screen.dateLabel()->text(), QStringLiteral("15/4/2026"));
        // The reply has no net amount: the screen works it out as 500 - 800 = -300, from one sum
        // sent as text and one sent as a number.
        QCOMPARE(screen.tile(2)->value(), CurrencyUtils::format(-300));
        QCOMPARE(screen.tile(2)->colour(), AppTheme::tone(AppTheme::Tone::Danger));
        QCOMPARE(screen.model()->text(0, 3), QStringLiteral("sales_invoice • UPI"));
        // Unlike the cash and bank book, the day book shows the decimals on screen.
        QCOMPARE(screen.model()->text(0, 7), CurrencyUtils::format(100.5));
        test::run(screen.loadMore());
        QCOMPARE(screen.rows().size(), 100);

        const QString path = m_env->dir() + QStringLiteral("/day.csv");
        m_dialogs->answerNext(path);
        test::run(screen.exportButton()->exportAs(false));
        const QStringList lines = readCsv(path);
        // A header and all 260 movements, although only 100 were loaded on screen.
        QCOMPARE(lines.size(), 261);
        QVERIFY2(lines[0].endsWith("Date,Party,Reference,Mode,Description,In,Out"),
                 qPrintable(lines[0]));
        QCOMPARE(lines[1], QStringLiteral("2026-04-05,D-1,sales_invoice,UPI,Payment,100.5,"));

        screen.setDay(QDate(2026, 4, 14));
        // Waiting for empty rows as well matters: just after setDay the old day's rows may still
        // count as loaded.
        QVERIFY(waitFor([&] { return loaded(screen) && screen.rows().isEmpty(); }));
        for (int i = 0; i < 3; ++i) QCOMPARE(screen.tile(i)->value(), CurrencyUtils::format(0));
        // A net of exactly zero is not shown in red; only an amount below zero is.
        QCOMPARE(screen.tile(2)->colour(), AppTheme::tone(AppTheme::Tone::Success));
        QVERIFY(screen.table()->showsEmptyText());
        bool said = false;
        for (const QLabel* label : screen.table()->findChildren<QLabel*>())
            said = said || label->text() == "No transactions on this date";
        QVERIFY(said);
        QCOMPARE(screen.dateLabel()->text(), QStringLiteral("14/4/2026"));
    }
};

QTEST_MAIN(CashBookScreensTest)
}  // namespace test_cash_book_screens
#include "test_cash_book_screens.moc"
