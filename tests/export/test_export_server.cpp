// The report reads of veltrona-server through real HTTP (outstanding, day
// book, profit and loss), and the fixed report files built from them and
// from the sales, purchase and stock lists, saved through the save dialog.

#include "base/server_config.h"
#include "core/export/export_service.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "export/xlsx_cells.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;

namespace test_export_server {

namespace {

// Noon leaves about twelve hours on either side before a time zone conversion could move the
// server onto another date.
const QDateTime kServerNow(QDate(2025, 6, 15), QTime(12, 0));
// Must stay the same day as kServerNow, because dayBookOfToday compares both the reply's date and
// each row's date with it.
const QString kToday = QStringLiteral("2025-06-15");

// A reply without a data array gives an empty array, so a size of 0 alone doesn't show that the
// request succeeded.
QJsonArray dataOf(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// Numbers travel as strings. At the default 18 % GST, a quantity of 10 at a price of 100 makes
// 1000 + 180 = 1180, the sum that the expected figures below are built on.
QJsonObject line(qint64 product, const char* qty, const char* price, const char* gst = "18") {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", price},
            {"discount", "0"},
            {"gst_rate", gst}};
}

// A file that can't be opened reads as empty bytes, so an export saved under an unexpected name
// fails in the caller's comparison.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// All tests share one server, one shop and one set of entries, made once in initTestCase. The
// expected figures depend on the whole set, so another sale, bill or expense there changes the
// outstanding, day book, profit and file checks together.
class ExportServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after m_env and therefore destroyed before it.
    std::unique_ptr<test::TestServer> m_server;
    // Its token goes with the direct requests, and its businessId ties the expense rows, inserted
    // by SQL, to the same shop.
    test::Shop m_shop;
    // Not owned here: initTestCase moves the object into FileDialogs and keeps this pointer to
    // queue answers and read the questions asked.
    MemoryFileDialogs* m_dialogs = nullptr;
    // Filled while initTestCase runs. sale() and bill() read them, so the parties and the product
    // must exist before the first invoice.
    qint64 m_customer = 0, m_vendor = 0, m_product = 0;

    // The query starts with the action's name, and further parameters are appended as they stand,
    // without percent-encoding.
    HttpResult get(const QString& query) {
        return m_server->get(QStringLiteral("/accounting.php?action=") + query, m_shop.token);
    }
    // A refused request is only logged with its reply. QCOMPARE can't stand here, since it leaves
    // the function by a plain return and this one has a value to give back. A failed setup step
    // therefore shows up later as wrong figures, with the warning as the clue.
    HttpResult post(const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server->post(path, body, m_shop.token);
        if (r.status != 200)
            qWarning() << path << r.json;
        return r;
    }
    // The type is used twice: as a field of the request and as the key under which the reply holds
    // the new party. For "vendor" the id is read from vendor.id, and it comes back as 0 if that is
    // missing.
    qint64 party(const char* type, const char* name, const char* phone) {
        const HttpResult r =
            post("/parties.php?action=add",
                 {{"type", type}, {"name", name}, {"phone", phone}, {"gstin", "27AAPFU0939F1ZV"}});
        return r.json.value(type).toObject().value("id").toInteger();
    }
    // One line of the shared product at 100 each. With is_inter_state at 0 the GST is split in two
    // halves: a quantity of 10 gives 1000 + 90 + 90 = 1180. The mode decides what is due: the
    // reports expect "Cash" to be paid in full and "Credit" to be open in full.
    void sale(qint64 customer, const char* mode, const char* qty, const char* date) {
        post("/sales.php?action=create_invoice",
             {{"customer_id", QString::number(customer)},
              {"date", date},
              {"due_date", ""},
              {"invoice_type", "TAX_INVOICE"},
              {"payment_mode", mode},
              {"is_inter_state", "0"},
              {"is_inter_state_manual", "0"},
              {"round_off", "0"},
              {"notes", ""},
              {"flat_discount", "0"},
              {"tcs_section", ""},
              {"tcs_rate", "0"},
              {"items", QJsonArray{line(m_product, qty, "100")}}});
    }
    // The quantity is fixed at 10, so a price of 100 makes a bill of 1180 and a price of 50 one of
    // 590, GST included. The id returned is what a later payment refers to.
    qint64 bill(const char* price, const char* date) {
        const HttpResult r = post("/purchase.php?action=create_invoice",
                                  {{"vendor_id", QString::number(m_vendor)},
                                   {"date", date},
                                   {"due_date", ""},
                                   {"vendor_invoice", "V-1"},
                                   {"payment_mode", "Credit"},
                                   {"is_inter_state", "0"},
                                   {"is_inter_state_manual", "0"},
                                   {"round_off", "0"},
                                   {"notes", ""},
                                   {"items", QJsonArray{line(m_product, "10", price)}}});
        return r.json.value("invoice").toObject().value("id").toInteger();
    }
    // Call it before the export starts, as the dialog's answer has to be waiting by then. The path
    // carries no extension; the export adds its own, which is why the tests read path + ".csv",
    // ".xlsx" or ".xml".
    QString saveTo(const QString& name) {
        const QString path = m_env->dir() + u'/' + name;
        m_dialogs->answerNext(path);
        return path;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // The clock is set while the server is being configured, so requests without a date fall
        // on 15 June 2025: the plain day_book and the end of the default profit_loss period.
        m_server = std::make_unique<test::TestServer>([](srv::ServerConfig& c) {
            c.clock = [] {
                return kServerNow.toSecsSinceEpoch();
            };
        });
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("exports"));
        // ExportService sends its requests through the client, not through get() and post(), so
        // the client needs a session for the same shop.
        test::signInTo(*m_env, m_shop);
        // The client stands on another day than the server. Proposed file names carry 2025-04-01
        // while the day book holds rows of 2025-06-15, so a mix-up of the two clocks shows in the
        // results.
        Clock::setForTesting([] { return QDateTime(QDate(2025, 4, 1), QTime(9, 0)); });
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // Taken before the move, which leaves the unique_ptr null.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));

        // Asha: 1180 paid in cash today and 2360 on credit; Ravi: nothing due.
        // Supplier: bills of 1180 and 590, 500 paid today. Expenses: rent and
        // an uncategorised one.
        m_customer = party("customer", "Asha, Sons", "09820012345");
        // Has no invoices, so the outstanding list must leave this party out. The id isn't needed
        // and is dropped.
        party("customer", "Ravi", "9000000000");
        m_vendor = party("vendor", "Supplier & Co", "022 555");
        // The HSN code starts with zeros, which the stock file has to keep. The opening stock is
        // worth 100 × 50 = 5000, the amount that enters the cost of goods sold below.
        post("/inventory.php?action=add", {{"name", "Bolt"},
                                           {"hsn_code", "0073"},
                                           {"sale_price", "100"},
                                           {"purchase_price", "50"},
                                           {"opening_stock", "100"}});
        // The id is looked up in the product list; first() is the right one because Bolt is the
        // shop's only product.
        m_product =
            dataOf(m_server->get("/inventory.php?action=products&page=1&limit=50", m_shop.token))
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // The later sale is entered first, so the "newest first" check on the sales file tells
        // sorting by date from sorting by latest entry.
        sale(m_customer, "Cash", "10", "2025-06-15");
        sale(m_customer, "Credit", "20", "2025-06-14");
        // The two bills come to 1180 + 590 = 1770. Only the first one's id is kept, for the
        // payment.
        const qint64 first = bill("100", "2025-06-10");
        bill("50", "2025-06-11");
        // A part payment dated on the server's today: it leaves 1770 − 500 = 1270 due to the
        // vendor and appears as money out in the day book.
        post("/purchase.php?action=record_payment", {{"invoice_id", first},
                                                     {"amount", 500.0},
                                                     {"mode", "UPI"},
                                                     {"payment_date", "2025-06-15"}});
        // The expenses go straight into the server's database file, through a connection of their
        // own that closes with this function.
        SqliteDb db;
        db.open(m_server->dbPath());
        // Amounts are in paise: 30000 is 300.00 and 4550 is 45.50, together the 345.5 of the
        // profit figures. The comma in "Rent, shop" makes the CSV quote that field.
        for (const auto& [category, amount] : {std::pair{"Rent, shop", 30000}, std::pair{"", 4550}})
            db.execute(
                "INSERT INTO expenses (business_id, date, category, description, "
                "payment_mode, amount_paise) VALUES (?, '2025-06-15', ?, 'June', 'Cash', ?)",
                {m_shop.businessId, QString::fromLatin1(category), amount});
    }
    // Clock and FileDialogs are set through static calls and outlive this object, so both are
    // reset. m_dialogs must not be used after this.
    void cleanupTestCase() {
        Clock::setForTesting({});
        FileDialogs::install(nullptr);
    }

    void outstandingPerParty_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        // The customer's 3540 is 1180 + 2360 with only the cash sale paid. The vendor's 1770 is
        // 1180 + 590, less the 500 paid.
        QTest::addColumn<QList<double>>("figures");  // invoiced, paid, outstanding
        QTest::newRow("customer") << "customer"
                                  << "Asha, Sons" << QList<double>{3540, 1180, 2360};
        QTest::newRow("vendor") << "vendor"
                                << "Supplier & Co" << QList<double>{1770, 500, 1270};
    }
    void outstandingPerParty() {
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QList<double>, figures);
        const HttpResult all = get("outstanding&type=" + type);
        QCOMPARE(all.status, 200);
        QCOMPARE(dataOf(all).size(), 1);  // a party with nothing due is left out
        const QJsonObject row = dataOf(all).first().toObject();
        QCOMPARE(row.value("name").toString(), name);
        // The phone has to be a JSON string: as a number, 09820012345 would lose its leading zero.
        QVERIFY(row.value("phone").isString());
        QCOMPARE(row.value("total_invoiced").toDouble(), figures[0]);
        QCOMPARE(row.value("paid_amount").toDouble(), figures[1]);
        QCOMPARE(row.value("outstanding").toDouble(), figures[2]);
        // Only one party of each type owes or is owed anything, so the summary equals that single
        // row.
        QCOMPARE(all.json.value("summary_total").toDouble(), figures[2]);
        // A page past the end is no error: it has no rows, yet total still counts the one party on
        // page 1.
        const HttpResult page2 = get("outstanding&type=" + type + "&page=2&limit=50");
        QCOMPARE(dataOf(page2).size(), 0);
        QCOMPARE(page2.json.value("total").toInt(), 1);
        // Pages count from 1, and page 0 is refused with 422.
        QCOMPARE(get("outstanding&type=" + type + "&page=0&limit=50").status, 422);
    }

    void dayBookOfToday() {
        const HttpResult r = get("day_book");
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value("date").toString(), kToday);
        const QJsonArray rows = dataOf(r);
        // The reply carries the same rows under two keys, data and entries, and they must agree in
        // content and order.
        QCOMPARE(r.json.value("entries").toArray(), rows);
        // The cash sale, the bill payment and two expenses.
        QCOMPARE(rows.size(), 4);
        // Only the cash sale brings money in today.
        QCOMPARE(r.json.value("total_in").toDouble(), 1180.0);
        // The bill payment, the rent and the uncategorised expense: 845.5.
        QCOMPARE(r.json.value("total_out").toDouble(), 500 + 300 + 45.5);
        int credits = 0;
        for (const QJsonValue& v : rows) {
            const QJsonObject o = v.toObject();
            QCOMPARE(o.value("date").toString(), kToday);
            // Credit here means money coming in. It is not the payment mode "Credit", whose sale
            // doesn't appear in the day book.
            if (o.value("type") == QJsonValue("credit")) {
                ++credits;
                QCOMPARE(o.value("party_name").toString(), QStringLiteral("Asha, Sons"));
                QCOMPARE(o.value("customer_name").toString(), QStringLiteral("Asha, Sons"));
            }
        }
        QCOMPARE(credits, 1);
        QCOMPARE(dataOf(get("day_book&date=2025-06-14")).size(), 0);  // credit sale: no money
        // Four rows at three to a page leave one for the second page.
        QCOMPARE(dataOf(get("day_book&page=2&limit=3")).size(), 1);
        // The date must be given year first; a day-first date is refused rather than read some
        // other way.
        QCOMPARE(get("day_book&date=15-06-2025").status, 422);
    }

    void profitLossOfAPeriod_data() {
        QTest::addColumn<QString>("query");
        // Sales are counted without GST. Gross is sales less purchase and net is gross less
        // expenses: 3000 − 2000 = 1000, then 1000 − 345.5 = 654.5.
        QTest::addColumn<QList<double>>("figures");  // sales purchase gross expenses net
        QTest::addColumn<QString>("from");
        // The purchase is the cost of the goods sold: the stock at the start
        // + the bills + the opening stock brought in (100 Bolts at 50 on the
        // 15th) − the stock at the end, stock at a moving average in date
        // order: 10 at 100 and 10 at 50 bought, all 20 sold on the 14th
        // (1,500), then the 100 at 50, of which 10 sold, so 90 held at 50,
        // 4,500. Over the year: 0 + 1500 + 5000 − 4500; on the 15th, the 10
        // Bolts sold: 0 (none held the day before) + 0 + 5000 − 4500.
        QTest::newRow("default: year to date")
            << "" << QList<double>{3000, 2000, 1000, 345.5, 654.5} << "2025-04-01";
        // Only the cash sale of 1000 falls on this day: 1000 − 500 = 500, and 500 − 345.5 = 154.5.
        QTest::newRow("one day") << "&from=2025-06-15&to=2025-06-15"
                                 << QList<double>{1000, 500, 500, 345.5, 154.5} << "2025-06-15";
        // A period before the first entry gives zeros, not an error.
        QTest::newRow("last year")
            << "&from=2024-04-01&to=2025-03-31" << QList<double>{0, 0, 0, 0, 0} << "2024-04-01";
    }
    void profitLossOfAPeriod() {
        QFETCH(QString, query);
        QFETCH(QList<double>, figures);
        QFETCH(QString, from);
        const HttpResult r = get("profit_loss" + query);
        QCOMPARE(r.status, 200);
        const QJsonObject d = r.json.value("data").toObject();
        // Without dates the period starts on 1 April 2025, not on 1 January.
        QCOMPARE(d.value("from").toString(), from);
        const char* keys[] = {"sales", "purchase", "gross_profit", "expenses", "net_profit"};
        // The keys stand in the same order as the figures of each data row; the two lists have to
        // be changed together.
        for (int i = 0; i < 5; ++i) QCOMPARE(d.value(keys[i]).toDouble(), figures[i]);
        // Rent at 300 comes before the uncategorised 45.5. The row without expenses is left out,
        // since first() needs a list that isn't empty.
        if (figures[3] > 0)
            QCOMPARE(d.value("expense_categories").toArray().first().toObject().value("category"),
                     QJsonValue("Rent, shop"));
        // A period that ends before it starts is refused, not turned round.
        QCOMPARE(get("profit_loss&from=2025-06-15&to=2025-06-01").status, 422);
    }

    // Each block queues a path, runs one export and reads the file back. mid(3) drops the three
    // bytes of the UTF-8 byte order mark, which would otherwise stick to the first header.
    void fixedReportFiles() {
        QString path = saveTo("sales");
        test::run(ExportService::exportSalesInvoices());
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("sales_invoices_2025-04-01.csv"));
        QStringList lines = QString::fromUtf8(fileBytes(path + ".csv").mid(3)).split("\r\n");
        // The header and two invoices. A line break after the last row would add an empty fourth
        // entry.
        QCOMPARE(lines.size(), 3);
        // Newest first: the cash sale of today, then yesterday's on credit.
        QVERIFY2(lines[1].endsWith(",1000,90,90,0,1180,1180,0,PAID,Cash"), qPrintable(lines[1]));
        // The name is quoted for its comma, the phone keeps its zero, and 2000 + 180 + 180 = 2360
        // is wholly unpaid.
        QVERIFY2(lines[2].endsWith(",\"Asha, Sons\",09820012345,27AAPFU0939F1ZV,2000,180,180,0,"
                                   "2360,0,2360,UNPAID,Credit"),
                 qPrintable(lines[2]));

        path = saveTo("bills");
        test::run(ExportService::exportPurchaseInvoices());
        lines = QString::fromUtf8(fileBytes(path + ".csv").mid(3)).split("\r\n");
        QCOMPARE(lines[0], QStringLiteral("Invoice No,Vendor Invoice,Date,Vendor,GSTIN,Subtotal,"
                                          "CGST,SGST,IGST,Total,Paid,Due,Status"));
        QCOMPARE(lines.size(), 3);

        path = saveTo("payables");
        test::run(ExportService::exportOutstanding("vendor"));
        // The type picks the file's name: "vendor" gives payables.
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("payables_2025-04-01.csv"));
        // The whole file is compared, so a changed header or an extra party fails here too. The
        // ampersand needs no quoting in CSV.
        QCOMPARE(QString::fromUtf8(fileBytes(path + ".csv").mid(3)),
                 QStringLiteral("Name,Phone,GSTIN,Total Invoiced,Paid,Outstanding\r\n"
                                "Supplier & Co,022 555,27AAPFU0939F1ZV,1770,500,1270"));

        path = saveTo("stock");
        test::run(ExportService::exportStockSummary());
        lines = QString::fromUtf8(fileBytes(path + ".csv").mid(3)).split("\r\n");
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[1].startsWith("Bolt,0073,"), qPrintable(lines[1]));

        path = saveTo("days");
        test::run(ExportService::exportDayBook());
        lines = QString::fromUtf8(fileBytes(path + ".csv").mid(3)).split("\r\n");
        // The header and the four entries of the server's today. The client's date, 1 April, has
        // none.
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines.contains(QStringLiteral("2025-06-15,debit,\"Rent, shop\",,June,300,0,Cash")));

        path = saveTo("pl");
        test::run(ExportService::exportProfitLoss("2025-06-15", "2025-06-15"));
        lines = QString::fromUtf8(fileBytes(path + ".csv").mid(3)).split("\r\n");
        // value() gives an empty string past the end, so a file that is too short fails the
        // comparison instead of reading out of range.
        QCOMPARE(lines.value(1), QStringLiteral("Period,2025-06-15,,2025-06-15"));
        QCOMPARE(lines.value(4), QStringLiteral("Sales Revenue,1000.00"));
        // 154.5 of 1000 is 15.45 %. The check covers the start only, so 15.4 and 15.45 both pass.
        QVERIFY2(lines.last().startsWith(QStringLiteral("Net Profit Margin,15.4")),
                 qPrintable(lines.last()));
    }

    // Row 1 holds the headers, so row 2 is the first entry, in the same order as in the CSV files.
    void fixedReportWorkbooks() {
        QString path = saveTo("sales");
        test::run(ExportService::exportSalesInvoicesXlsx());
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("sales_invoices_2025-04-01.xlsx"));
        test::XlsxRead book = test::readXlsx(fileBytes(path + ".xlsx"));
        QCOMPARE(book.sheetName, QStringLiteral("Sales Invoices"));
        QCOMPARE(book.cells.value("A1").text, QStringLiteral("Invoice No"));
        QCOMPARE(book.cells.value("E2").kind, QStringLiteral("s"));  // phone stays text
        QCOMPARE(book.cells.value("E2").text, QStringLiteral("09820012345"));
        // The total must be a numeric cell so that a spreadsheet can add it up. The reader returns
        // its content as text, hence the conversion.
        QCOMPARE(book.cells.value("K2").kind, QStringLiteral("n"));
        QCOMPARE(book.cells.value("K2").text.toDouble(), 1180.0);

        path = saveTo("receivables");
        test::run(ExportService::exportOutstandingXlsx("customer"));
        book = test::readXlsx(fileBytes(path + ".xlsx"));
        QCOMPARE(book.sheetName, QStringLiteral("Receivables"));
        // Column F is the sixth, Outstanding in the CSV header as well.
        QCOMPARE(book.cells.value("F2").text.toDouble(), 2360.0);

        path = saveTo("pl");
        test::run(ExportService::exportProfitLossXlsx());
        book = test::readXlsx(fileBytes(path + ".xlsx"));
        QCOMPARE(book.sheetName, QStringLiteral("Profit & Loss"));
        // Without dates the export covers the year to date, so both sales count: 1000 + 2000.
        QCOMPARE(book.cells.value("B2").text.toDouble(), 3000.0);
        QCOMPARE(book.cells.value("A1").text, QStringLiteral("Section"));
    }

    void tallyFileOfEveryInvoice() {
        const QString path = saveTo("tally");
        test::run(ExportService::exportTallyXml());
        QCOMPARE(m_dialogs->questions().last().proposedName,
                 QStringLiteral("tally_export_2025-04-01.xml"));
        const QString xml = QString::fromUtf8(fileBytes(path + ".xml"));
        // The attribute is counted with its quotes, once for each invoice: two sales and two
        // bills.
        QCOMPARE(xml.count("VCHTYPE=\"Sales\""), 2);
        QCOMPARE(xml.count("VCHTYPE=\"Purchase\""), 2);
        // The ampersand in the name must be escaped, or the file would not be well-formed XML.
        QVERIFY(xml.contains("<PARTYLEDGERNAME>Supplier &amp; Co</PARTYLEDGERNAME>"));
        QVERIFY(xml.contains("<DATE>20250615</DATE>"));
    }

    void failuresReachTheCaller() {
        // An empty answer stands for a user who closes the dialog.
        m_dialogs->answerNext(std::nullopt);
        QVERIFY(test::errorOf(ExportService::exportDayBook()).isEmpty());  // cancelled: no failure
        const QString token = m_shop.token;
        // Replaces the signed-in token with one the server doesn't know, so the fetch fails and
        // the error has to come out of the export call.
        test::run(AuthStorage::instance().writeToken(QStringLiteral("stale")));
        QVERIFY(!test::errorOf(ExportService::exportSalesInvoices()).isEmpty());
        // The session is shared by the whole class, so a test added after this one needs the real
        // token back.
        test::run(AuthStorage::instance().writeToken(token));
    }
};

QTEST_MAIN(ExportServerTest)

}  // namespace test_export_server

#include "test_export_server.moc"
