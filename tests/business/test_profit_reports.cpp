// The period profit reports, the TCS register and the invoice profit sheet
// against a scripted server: the texts of percentages, rates, PANs and
// quantities, the tiles and tints, an export after a failed refresh, and the
// sheet's way on to the bill-wise report.

#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "core/utils/currency_utils.h"
#include "features/business_plus/bill_wise_pl_screen.h"
#include "features/business_plus/invoice_profit_sheet.h"
#include "features/business_plus/party_wise_pl_screen.h"
#include "features/business_plus/tcs_register_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace test_profit_reports {

namespace {

// The day the clock is held at. It lies in the financial year that began on 1 April 2025, so the
// expected periods can be written out as fixed dates.
const QDate kToday(2025, 6, 15);

// Gives the waits in these cases one common limit. It returns false when the condition never came
// true, so it belongs inside a QVERIFY.
template <typename Pred>
bool waitFor(Pred pred) {
    return test::waitUntil(pred, 60000);
}

// Returns a std::string because that is what the HTTP library takes as a response body.
std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// A report row whose profit is chosen by the case and not worked out from 200 less 120. An
// undefined value leaves the key out, while a default QJsonValue() is null and is sent as null.
// The margin has three decimals so that rounding on screen can be told from the raw number in a
// file.
QJsonObject billRow(const QString& number, const QJsonValue& profit) {
    QJsonObject o{{"date", "2025-05-02"}, {"invoice_number", number}, {"party_name", "Asha Stores"},
                  {"total", 236},         {"sale_value", 200},        {"cost", 120},
                  {"margin", 12.345}};
    if (!profit.isUndefined())
        o.insert("profit", profit);
    return o;
}

}  // namespace

// Each case scripts the server's answer first and opens its screen afterwards, since the screens
// here load by themselves. The client, the clock, the currency and the file dialogs are set once
// for the run and shared by the cases.
class ProfitReportsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned: FileDialogs holds the object from install() on. The pointer is good until
    // cleanupTestCase() takes the dialogs out again.
    MemoryFileDialogs* m_dialogs = nullptr;

    // Answers every request with the same body, whatever its address, until the next call replaces
    // it. Body and status are captured by value because the handler runs long after this function
    // has returned.
    void replyWith(const QJsonObject& body, int status = 200) {
        m_server->setHandler([body, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(json(body), "application/json");
        });
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_env->connectClient(m_server->baseUrl());
        // The screens take their default period from the clock, so it is fixed before the first of
        // them is built.
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // The pointer is taken before the move, as the unique_ptr is empty afterwards.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
    }
    // Undoes what was set for the whole process: an empty handler, an empty clock function and no
    // installed dialogs.
    void cleanupTestCase() {
        m_server->setHandler({});
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }
    // Runs before each case. Checks that count requests or read the first one depend on starting
    // from an empty list.
    void init() { m_server->clearRequests(); }

    // The texts are made here, while the table is being filled, so each row already holds the
    // finished result and texts() only compares.
    void texts_data() {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        QTest::newRow("pct 12.345") << ProfitDisplay::pct(12.345) << "12.3%";
        // A value that is no number, or is not there, counts as 0 and still gives a percentage,
        // never an empty cell.
        QTest::newRow("pct text") << ProfitDisplay::pct(QJsonValue("abc")) << "0.0%";
        QTest::newRow("pct missing") << ProfitDisplay::pct(QJsonValue()) << "0.0%";
        // A margin is a share of the sale value: over none it is no number.
        QTest::newRow("margin over no sale value")
            << ProfitDisplay::marginText({0, 50, -50, 0}) << "—";
        // Amounts may arrive as text, so "0.00" has to be recognised as zero just like the number
        // 0.
        QTest::newRow("margin over a sale value of 0.00")
            << ProfitDisplay::marginText({"0.00", 0, 0, 0}) << "—";
        // A missing sale value is not the same as one of zero: the dash is kept for a known zero,
        // and here the margin is shown as usual.
        QTest::newRow("margin, sale value missing")
            << ProfitDisplay::marginText({QJsonValue(), 0, 0, 0}) << "0.0%";
        // The four values are sale value, cost, profit and margin: 200 less 120 is 80, and 80 of
        // 200 is 40%.
        QTest::newRow("margin over a sale value")
            << ProfitDisplay::marginText({200, 120, 80, 40}) << "40.0%";
        QTest::newRow("section 0.1")
            << ProfitDisplay::sectionText("206C(1H)", 0.1) << "206C(1H) @ 0.1%";
        // A whole rate still gets its decimal, so 1 becomes 1.0%.
        QTest::newRow("section 1")
            << ProfitDisplay::sectionText("206C(1H)", 1) << "206C(1H) @ 1.0%";
        // The space before the unit stays when there is no unit, so the expected text ends in a
        // blank.
        QTest::newRow("quantity without unit")
            << ProfitDisplay::quantityText(2, QJsonValue()) << "2.0 ";
        // A quantity sent as text is read like a number.
        QTest::newRow("quantity with unit") << ProfitDisplay::quantityText("2.5", "Kg") << "2.5 Kg";
    }
    void texts() {
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }

    // The bill-wise report for this financial year: one request for the
    // period, the tiles, a loss tinted (zero and missing not), and a failed
    // refresh still exporting the last rows.
    void billWiseReport() {
        // Three rows for the three profit cases: a loss of 5, exactly 0, and null. The totals
        // carry a profit of 0, to see how the tile treats the border between gain and loss.
        replyWith(
            {{"data", QJsonArray{billRow("INV-1", -5), billRow("INV-2", 0),
                                 billRow("INV-3", QJsonValue())}},
             {"totals",
              QJsonObject{{"sale_value", 600}, {"cost", 600}, {"profit", 0}, {"margin", 0}}}});
        BillWisePlScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        // The whole period in one request, however many rows it holds.
        QCOMPARE(m_server->requests().size(), 1);
        // The period runs from the start of the financial year to the fixed today, and all=1 is
        // part of the same request.
        QVERIFY(m_server->requests().front().targetText().contains(
            "action=bill_wise_pl&from=2025-04-01&to=2025-06-15&all=1"));
        QCOMPARE(screen.tileValue("Profit"), CurrencyUtils::format(0));
        // Zero is not a loss: the tile turns red only below it, as partyWiseReport() shows with
        // -20.
        QCOMPARE(screen.tiles()[2]->colour(), ui::toneColor(StatusTone::Success));
        QCOMPARE(screen.tileValue("Margin"), QStringLiteral("0.0%"));
        const TableModel* model = screen.model();
        QCOMPARE(model->rowCount(), 3);
        // Row tones follow the profit: -5 is marked as danger, while 0 and null get no tone at
        // all, not a success tone.
        QCOMPARE(model->rowTone(0), std::optional<StatusTone>(StatusTone::Danger));
        QCOMPARE(model->rowTone(1), std::nullopt);
        QCOMPARE(model->rowTone(2), std::nullopt);
        // The date arrives as 2025-05-02 and is turned round to day first for the screen; the
        // export below keeps it as received.
        QCOMPARE(model->text(0, 0), QStringLiteral("02-05-2025"));
        QCOMPARE(model->text(0, 7), QStringLiteral("12.3%"));

        // From here on the server refuses, while the screen still holds the three rows of the
        // first load.
        replyWith({{"success", false}, {"message", "Database is busy"}}, 500);
        test::run(screen.reload());
        // Makes sure the refresh really failed; otherwise the export below would prove nothing
        // about keeping the old rows.
        QCOMPARE(screen.state(), ReportScreen::State::Failed);
        const QString path = m_env->dir() + QStringLiteral("/bill.csv");
        // The answer is laid ready before the export starts, because the export asks for a path
        // and no user is there to choose one.
        m_dialogs->answerNext(path);
        test::run(screen.exportButton()->exportAs(false));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString csv = QString::fromUtf8(file.readAll());
        // The file's text is passed along as the failure message, so a mismatch shows what was
        // written.
        QVERIFY2(csv.contains("Date,Invoice,Party,Invoice total,Sale value,Cost,Profit,Margin %"),
                 qPrintable(csv));
        // Files get the values and not the display texts: the margin is 12.345 where the screen
        // shows 12.3%, and the loss is a plain -5.0.
        QVERIFY2(csv.contains("2025-05-02,INV-1,Asha Stores,236.0,200.0,120.0,-5.0,12.345"),
                 qPrintable(csv));
    }

    // An invoice its notes took back whole: a sale value of 0.00, its goods'
    // cost a loss, and a margin of nothing shown as a dash in the row, the
    // tile and the invoice's profit sheet; the files keep the number sent.
    void aMarginOverNoSaleValueIsADash() {
        // With nothing left of the sale, the profit is 0 less 2400. The sale value is text in the
        // row and a number in the totals, so both forms of zero must lead to the dash.
        const QJsonObject credited{{"date", "2025-05-02"},
                                   {"invoice_number", "INV-1"},
                                   {"party_name", "Asha Stores"},
                                   {"total", 4638},
                                   {"sale_value", "0.00"},
                                   {"cost", 2400},
                                   {"profit", -2400},
                                   {"margin", 0}};
        replyWith(
            {{"data", QJsonArray{credited}},
             {"totals",
              QJsonObject{{"sale_value", 0}, {"cost", 2400}, {"profit", -2400}, {"margin", 0}}}});
        BillWisePlScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        QCOMPARE(screen.tileValue("Margin"), QStringLiteral("—"));
        QCOMPARE(screen.model()->text(0, 7), QStringLiteral("—"));
        // The export value of the same cell is still the number 0, so a file never has a dash in a
        // column of numbers.
        QCOMPARE(
            screen.model()->data(screen.model()->index(0, 7), TableModel::ExportRole).toDouble(),
            0.0);

        // The sheet reads a reply of another shape, so the script is changed before it loads.
        replyWith({{"invoice", credited}, {"items", QJsonArray{}}});
        // The host is declared before the sheet, so the sheet is destroyed first and takes itself
        // off its parent. The other way round, the host would delete an object that lives on the
        // stack.
        QWidget host;
        InvoiceProfitSheet sheet(42, &host);
        test::run(sheet.load());
        QCOMPARE(sheet.tileLabel(2), QStringLiteral("Profit (—)"));
    }

    // A loss in the totals paints the profit tile red; the party count is
    // shown as received.
    void partyWiseReport() {
        // The bill row serves for a party too: its invoice number is left blank and the number of
        // invoices added.
        QJsonObject row = billRow("", -20);
        row.insert("invoices", 4);
        replyWith({{"data", QJsonArray{row}},
                   {"totals", QJsonObject{{"sale_value", 200}, {"profit", -20}}}});
        // The screen is not shown here and loads all the same, so loading does not wait for it to
        // appear.
        PartyWisePlScreen screen;
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        QCOMPARE(screen.tiles()[2]->colour(), ui::toneColor(StatusTone::Danger));
        // A count stays "4"; it does not get the decimal that quantities do.
        QCOMPARE(screen.model()->text(0, 1), QStringLiteral("4"));
        QCOMPARE(screen.model()->rowTone(0), std::optional<StatusTone>(StatusTone::Danger));
    }

    // The TCS register: sections in the server's order, the PAN dash on
    // screen only, and no section tiles without `by_section`.
    void tcsRegister() {
        // The figures agree with each other: 0.1% of 1180 is 1.18. The PAN is empty on purpose.
        const QJsonArray rows{QJsonObject{{"date", "2025-05-02"},
                                          {"invoice_number", "INV-9"},
                                          {"customer", "Asha Stores"},
                                          {"pan", ""},
                                          {"tcs_section", "206C(1H)"},
                                          {"tcs_rate", 0.1},
                                          {"collected_on", 1180},
                                          {"tcs_amount", 1.18}}};
        // A QJsonObject sorts its keys, so 206C(1) comes before 206C(1H) in by_section. The
        // separate sections list carries the order wanted, which is the reverse, and one amount is
        // text. The total is 1.18 plus 10.
        replyWith({{"data", rows},
                   {"total", 11.18},
                   {"by_section", QJsonObject{{"206C(1H)", 1.18}, {"206C(1)", "10"}}},
                   {"sections", QJsonArray{"206C(1H)", "206C(1)"}}});
        TcsRegisterScreen screen;
        screen.resize(1366, 768);
        screen.show();
        QVERIFY(waitFor([&] { return screen.state() == ReportScreen::State::Loaded; }));
        QCOMPARE(screen.tileValue("Total TCS collected"), CurrencyUtils::format(11.18));
        // Each entry joins a tile's label and value with a bar, so one comparison covers texts,
        // amounts and order.
        QCOMPARE(screen.sectionTiles(),
                 (QStringList{"Section 206C(1H)|" + CurrencyUtils::format(1.18),
                              "Section 206C(1)|" + CurrencyUtils::format(10)}));
        const TableModel* model = screen.model();
        QCOMPARE(model->text(0, 3), QStringLiteral("—"));
        QCOMPARE(model->text(0, 4), QStringLiteral("206C(1H) @ 0.1%"));
        // The dash is for the eye only: the exported cell stays empty, so nobody reads it as a
        // PAN.
        QCOMPARE(model->data(model->index(0, 3), TableModel::ExportRole).toString(), QString());
        QCOMPARE(model->data(model->index(0, 5), TableModel::ExportRole).toDouble(), 0.1);
        // On screen the rate is part of the section text in column 4. Column 5 holds it as a
        // number for the files and is kept off the screen.
        QCOMPARE(model->columns()[5].onScreen, false);

        // The second answer leaves out both by_section and sections. The reload must take the old
        // section tiles away, leaving just the one with the total.
        replyWith({{"data", rows}, {"total", 1.18}});
        test::run(screen.reload());
        QCOMPARE(screen.sectionTiles(), QStringList());
        QCOMPARE(screen.tiles().size(), 1);
    }

    // The sheet's figures, and its button: the sheet closes and the
    // bill-wise report opens above the page that opened it.
    void invoiceProfitSheet() {
        // The margin of 12.345 does not match 80 of 200, which would be 40%. That shows whether
        // the sheet displays the margin it was sent or works out its own.
        replyWith(
            {{"invoice",
              QJsonObject{{"sale_value", 200}, {"cost", 120}, {"profit", 80}, {"margin", 12.345}}},
             {"items", QJsonArray{QJsonObject{{"product_name", "Pen"},
                                              {"quantity", 2},
                                              {"sale_value", 200},
                                              {"cost", 120},
                                              {"profit", 80}}}}});
        QStackedWidget stack;
        stack.resize(1366, 768);
        stack.show();
        // The only route leads to an empty page with a name, so the case tests the way to the
        // report without loading the report itself.
        Navigator nav(&stack, {{QStringLiteral("/bill-wise-pl"), [](const RouteSettings&) {
                                    auto* page = new QWidget;
                                    page->setObjectName(QStringLiteral("billWisePage"));
                                    return page;
                                }}});
        auto* detail = new QWidget;
        detail->setObjectName(QStringLiteral("invoiceDetail"));
        nav.pushPage(detail);
        QVERIFY(waitFor([&] { return stack.currentWidget() == detail; }));

        // The task is kept and not run to its end, because the sheet has to be used while it is
        // still open.
        QCoro::Task<> shown = showInvoiceProfitSheet(detail, 42);
        InvoiceProfitSheet* sheet = nullptr;
        // The sheet is found as a child of the page that opened it. Being there is not enough: its
        // figures are read only once loading is over.
        QVERIFY(waitFor([&] {
            sheet = detail->findChild<InvoiceProfitSheet*>();
            return sheet && !sheet->isLoading();
        }));
        QVERIFY(m_server->requests().front().targetText().endsWith("action=invoice_profit&id=42"));
        // The margin as sent, rounded to one decimal, and not the 40% that the other figures would
        // give.
        QCOMPARE(sheet->tileLabel(2), QStringLiteral("Profit (12.3%)"));
        QCOMPARE(sheet->tileValue(2), CurrencyUtils::format(80));
        QCOMPARE(sheet->model()->text(0, 1), QStringLiteral("2.0 "));
        // Closing may delete the sheet, which would leave the plain pointer dangling. A QPointer
        // turns null by itself, so the wait below can accept a sheet that is gone as well as one
        // that is only hidden.
        QPointer<InvoiceProfitSheet> open(sheet);
        sheet->reportButton()->click();
        QVERIFY(waitFor([&] {
            return stack.currentWidget() &&
                   stack.currentWidget()->objectName() == QLatin1String("billWisePage");
        }));
        QVERIFY(waitFor([&] { return !open || !open->isVisible(); }));
        // The last index is the report, so the one before it must be the invoice page: still there
        // to go back to, with nothing in between.
        QCOMPARE(stack.indexOf(detail), stack.count() - 2);  // the report sits above the invoice

        // A failure shows only its sentence.
        replyWith({{"success", false}, {"message", "Invoice not found (id=42)"}}, 404);
        // Built after the stack that holds its parent, so it is destroyed before that parent is.
        InvoiceProfitSheet failing(42, detail);
        test::run(failing.load());
        // The text is the server's message alone, without the status 404 or any lead-in.
        QCOMPARE(failing.failureText(), QStringLiteral("Invoice not found (id=42)"));
    }
};

QTEST_MAIN(ProfitReportsTest)
}  // namespace test_profit_reports
#include "test_profit_reports.moc"
