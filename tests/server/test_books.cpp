// /accounting.php cash_book through real HTTP: what each book takes (mode,
// direction, TDS), the balance brought forward (bank openings, earlier
// movements), running balances across pages read from either end, the day
// book and the dashboard agreeing with it, and the requests refused.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_books {

namespace {

// A missing key or a value that is not a number reads as -12345, a figure no test expects. With
// the usual default of 0, checks such as a total_out of 0.0 would pass even if the server left the
// field out.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

}  // namespace

// All tests talk to one server whose clock is set once at the start. Each test that checks figures
// opens a shop of its own, so the money of one does not show up in the books of another.
class BooksTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    int m_shops = 0;

    // One signed-up business with the ids that its bills and payments refer to. An id stays 0 when
    // the request that should have made the record failed.
    struct Shop {
        QString token;
        qint64 product = 0;
        qint64 customer = 0;
        qint64 vendor = 0;
    };
    // Made by the first refusals row and kept for the rest. The rows can share it because they
    // only send reads that are refused.
    Shop m_refusalShop;

    // Logs an answer other than 200 but does not stop the test, so a failed setup step shows up as
    // a warning before the comparison it spoils. Callers that depend on the result have to check
    // it themselves.
    HttpResult post(const Shop& shop, const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, shop.token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }
    // Returns only the body. A test that needs the status, as refusals does, goes to m_server
    // directly.
    QJsonObject get(const Shop& shop, const QString& path) {
        const HttpResult r = m_server.get(path, shop.token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r.json;
    }
    // The query is appended as it stands, so the caller must already have encoded it, blanks
    // included.
    QJsonObject book(const Shop& shop, const QString& query) {
        return get(shop, QStringLiteral("/accounting.php?action=cash_book&") + query);
    }

    // The counter makes the name, e-mail address and business of each shop unique: "books1",
    // "books2" and so on. The account comes first because the later requests need its token.
    Shop newShop() {
        Shop shop;
        const QString tag = QStringLiteral("books%1").arg(++m_shops);
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), tag);
        post(shop, QStringLiteral("/inventory.php?action=add"),
             {{"name", "Bolt"}, {"sale_price", "100"}, {"opening_stock", "1000"}});
        // The id is read back from the product list. Taking the first entry is enough, since the
        // shop has just this one product at this point.
        shop.product = get(shop, "/inventory.php?action=products&page=1&limit=50")
                           .value("data")
                           .toArray()
                           .first()
                           .toObject()
                           .value("id")
                           .toInteger();
        // Adds a customer or a vendor and returns its id, or 0 if the reply holds no party.
        auto party = [&](const char* type, const char* name) {
            return post(shop, QStringLiteral("/parties.php?action=add"),
                        {{"type", type}, {"name", name}})
                .json.value("party")
                .toObject()
                .value("id")
                .toInteger();
        };
        shop.customer = party("customer", "Asha Traders");
        shop.vendor = party("vendor", "Vijay Supplies");
        return shop;
    }

    // A single line with quantity 1, so the bill comes to the price plus its tax: a price of 1000
    // at 18 gives 1180, and at 0 it stays 1000.
    QJsonArray items(const Shop& shop, const QString& price, const QString& gst) {
        return QJsonArray{QJsonObject{{"product_id", QString::number(shop.product)},
                                      {"quantity", "1"},
                                      {"price", price},
                                      {"gst_rate", gst}}};
    }
    // Returns the id of the new invoice. The mode decides whether the books see the sale: with
    // "Cash" it counts as paid on its date, with "Credit" nothing moves until a payment is
    // recorded.
    qint64 sale(const Shop& shop, const QString& date, const QString& price, const QString& gst,
                const QString& mode) {
        return post(shop, QStringLiteral("/sales.php?action=create_invoice"),
                    {{"customer_id", QString::number(shop.customer)},
                     {"date", date},
                     {"payment_mode", mode},
                     {"items", items(shop, price, gst)}})
            .json.value("invoice")
            .toObject()
            .value("id")
            .toInteger();
    }
    void expense(const Shop& shop, const QString& date, int amount, const QString& mode) {
        post(shop, QStringLiteral("/purchase.php?action=add_expense"),
             {{"amount", QString::number(amount)},
              {"category", "Rent"},
              {"description", ""},
              {"payment_mode", mode},
              {"date", date}});
    }

    // The running balances in the order the entries were sent. As text with two decimals they can
    // be compared as whole lists, without rounding noise, and a failure prints readable figures.
    static QStringList balances(const QJsonObject& reply) {
        QStringList out;
        for (const QJsonValue& v : reply.value("entries").toArray())
            out << QString::number(v.toObject().value("balance").toDouble(), 'f', 2);
        return out;
    }

private slots:
    void initTestCase() {
        // The server's today is 15 April 2026, at noon.
        const qint64 target = QDateTime(QDate(2026, 4, 15), QTime(12, 0)).toSecsSinceEpoch();
        // The clock is moved by a difference and not set to a time, hence the subtraction of the
        // real now. The tests use fixed dates in spring 2026, which only keep their meaning if the
        // server's today is fixed too.
        m_server.advanceClock(target - QDateTime::currentSecsSinceEpoch());
    }

    // A cash sale, a cash expense and a UPI payment of a credit bill on one
    // day: each book takes its own, the bank book opens with the accounts'
    // opening balances, and the day book and the dashboard agree.
    void booksOfAMonth() {
        const Shop shop = newShop();
        post(shop, QStringLiteral("/accounting.php?action=add_bank"),
             {{"name", "Current"}, {"bank_name", "State Bank"}, {"opening_balance", "10000"}});
        // Brings in 1180, the price with its 18 percent tax, and the expense after it takes out
        // 200, which leaves the cash book at 980.
        sale(shop, "2026-04-05", "1000", "18", "Cash");
        expense(shop, "2026-04-05", 200, "Cash");
        // The bill of 800 is on credit and so enters no book itself; only the 500 paid on it below
        // does.
        const qint64 bill = post(shop, QStringLiteral("/purchase.php?action=create_invoice"),
                                 {{"vendor_id", QString::number(shop.vendor)},
                                  {"date", "2026-04-05"},
                                  {"payment_mode", "Credit"},
                                  {"items", items(shop, "800", "0")}})
                                .json.value("invoice")
                                .toObject()
                                .value("id")
                                .toInteger();
        // Without a bill the payment below would have nothing to refer to, and the bank figures
        // would fail for a reason that is hard to see.
        QVERIFY(bill > 0);
        post(shop, QStringLiteral("/purchase.php?action=record_payment"),
             {{"invoice_id", bill},
              {"amount", "500"},
              {"mode", "UPI"},
              {"payment_date", "2026-04-05"}});
        sale(shop, "2026-04-05", "300", "0", "Credit");  // moves no money

        const QJsonObject cash =
            book(shop, "from=2026-04-01&to=2026-04-15&mode=Cash&page=1&limit=50");
        QCOMPARE(num(cash, "total_in"), 1180.0);
        QCOMPARE(num(cash, "total_out"), 200.0);
        QCOMPARE(num(cash, "closing_balance"), 980.0);
        QCOMPARE(num(cash, "total"), 2.0);
        QCOMPARE(balances(cash), (QStringList{"1180.00", "980.00"}));
        // "credit" marks money coming in and "debit" money going out, with the amount itself
        // positive in both cases.
        const QJsonObject in = cash.value("entries").toArray().first().toObject();
        QCOMPARE(in.value("type").toString(), QStringLiteral("credit"));
        QCOMPARE(in.value("customer_name").toString(), QStringLiteral("Asha Traders"));
        QCOMPARE(in.value("reference_type").toString(), QStringLiteral("Sales Invoice"));
        QCOMPARE(in.value("date").toString(), QStringLiteral("2026-04-05"));
        const QJsonObject out = cash.value("entries").toArray().last().toObject();
        QCOMPARE(out.value("type").toString(), QStringLiteral("debit"));
        QCOMPARE(out.value("reference_type").toString(), QStringLiteral("Expense"));
        QCOMPARE(num(out, "amount"), 200.0);

        // The blank of "Bank Transfer" travels as a plus sign.
        const QJsonObject bank =
            book(shop, "from=2026-04-01&to=2026-04-15&mode=Bank+Transfer&page=1&limit=50");
        // The payment was recorded as UPI and still belongs here: the bank book is not limited to
        // entries whose mode is literally "Bank Transfer". It starts from the account's 10000 and
        // ends at 9500.
        QCOMPARE(num(bank, "total_in"), 0.0);
        QCOMPARE(num(bank, "total_out"), 500.0);
        QCOMPARE(num(bank, "opening_balance"), 10000.0);
        QCOMPARE(num(bank, "closing_balance"), 9500.0);
        QCOMPARE(balances(bank), QStringList{"9500.00"});
        QCOMPARE(bank.value("entries").toArray().first().toObject().value("vendor_name").toString(),
                 QStringLiteral("Vijay Supplies"));

        // The day book covers all modes at once: 1180 in, and 200 in cash plus 500 by UPI out. It
        // has three rows, because the credit sale and the credit bill moved no money.
        const QJsonObject day = get(shop, "/accounting.php?action=day_book&date=2026-04-05");
        QCOMPARE(num(day, "total_in"), 1180.0);
        QCOMPARE(num(day, "total_out"), 700.0);
        QCOMPARE(day.value("entries").toArray().size(), 3);
        // A page of the day holds its own rows, in the whole day's order, and
        // the whole day's count and money.
        QJsonArray paged;
        // Three rows at two a page make a full page and one with a single row. Joined together
        // they must equal the unpaged list, so no row is lost, repeated or reordered at the seam.
        for (const char* page : {"1", "2"}) {
            const QJsonObject part =
                get(shop, QStringLiteral("/accounting.php?action=day_book&date=2026-04-05"
                                         "&limit=2&page=") +
                              QLatin1String(page));
            QCOMPARE(num(part, "total"), 3.0);
            QCOMPARE(num(part, "total_in"), 1180.0);
            QCOMPARE(num(part, "total_out"), 700.0);
            for (const QJsonValue& row : part.value("entries").toArray()) paged.append(row);
        }
        QCOMPARE(paged, day.value("entries").toArray());

        const QJsonObject dash =
            get(shop, "/dashboard.php?action=summary").value("data").toObject();
        // The dashboard takes no period. The figures can be compared because the books above run
        // up to the server's today and nothing was entered for a later date.
        QCOMPARE(num(dash, "cash_balance"), num(cash, "closing_balance"));
        QCOMPARE(num(dash, "bank_balance"), num(bank, "closing_balance"));

        // A later period brings the month's balance forward; an empty book
        // still answers its figures.
        const QJsonObject later = book(shop, "from=2026-04-06&to=2026-04-15&mode=Cash");
        // The 980 comes only from movements before the period. The zero total is a real check too,
        // since num would turn a missing field into -12345.
        QCOMPARE(num(later, "opening_balance"), 980.0);
        QCOMPARE(num(later, "closing_balance"), 980.0);
        QCOMPARE(num(later, "total"), 0.0);
        QVERIFY(later.value("entries").toArray().isEmpty());
    }

    // Payments recorded on their own move their cash, not the TDS withheld;
    // advances move money both ways; a payment set aside or changed in
    // storage leaves or changes the book.
    void paymentsAdvancesAndDeletes() {
        const Shop shop = newShop();
        const qint64 invoice = sale(shop, "2026-04-10", "1000", "0", "Credit");
        // The customer settles an invoice of 1000 with 900 in cash and 100 withheld as TDS. The
        // book must show the 900 that changed hands, not the 1000 taken off the invoice.
        post(shop, QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "receipt"},
              {"party_name", "Asha Traders"},
              {"party_id", shop.customer},
              {"party_type", "customer"},
              {"amount", 900},
              {"payment_mode", "Cash"},
              {"date", "2026-04-10"},
              {"tds_section", "194J"},
              {"tds_rate", 10.0},
              {"tds_amount", 100},
              {"invoices",
               QJsonArray{QJsonObject{{"id", invoice}, {"type", "sales"}, {"amount", 1000}}}}});
        // An advance names no invoice, yet the cash is received all the same and the book rises
        // from 900 to 1150.
        post(shop, QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "receipt"},
              {"party_name", "Asha Traders"},
              {"party_id", shop.customer},
              {"party_type", "customer"},
              {"amount", 250},
              {"payment_mode", "Cash"},
              {"date", "2026-04-11"},
              {"is_advance", 1}});
        post(shop, QStringLiteral("/purchase.php?action=record_vendor_advance"),
             {{"vendor_id", shop.vendor},
              {"amount", "150"},
              {"mode", "Cash"},
              {"date", "2026-04-12"}});
        const qint64 paidSale = sale(shop, "2026-04-13", "400", "0", "Cash");

        QJsonObject cash = book(shop, "from=2026-04-01&to=2026-04-30&mode=Cash");
        // In came 900, 250 and 400, out went the advance of 150. The balances follow the dates:
        // 900, 1150, 1000, 1400.
        QCOMPARE(num(cash, "total_in"), 1550.0);
        QCOMPARE(num(cash, "total_out"), 150.0);
        QCOMPARE(balances(cash), (QStringList{"900.00", "1150.00", "1000.00", "1400.00"}));
        // The receipt against an invoice and the advance carry the same kind; what sets the others
        // apart is where the money was recorded.
        QStringList kinds;
        for (const QJsonValue& v : cash.value("entries").toArray())
            kinds << v.toObject().value("reference_type").toString();
        QCOMPARE(kinds,
                 (QStringList{"Payment In", "Payment In", "Vendor Advance", "Sales Invoice"}));

        // Payments set aside with their invoice, or changed where they are
        // stored, leave or change the book.
        {
            // Writes straight to the server's database file, past its HTTP interface. The block
            // ends the life of this second connection before the server is asked again.
            SqliteDb db;
            db.open(m_server.dbPath());
            // Only the payment of the 400 sale is marked as deleted, which takes total_in from
            // 1550 down to 1150.
            db.execute(QStringLiteral("UPDATE invoice_payments SET deleted_at = '2026-04-14' "
                                      "WHERE invoice_id = ?"),
                       {paidSale});
            // Amounts are stored in paise, so 5000 is 50.00. The new mode also moves the advance
            // from the cash book to the bank book.
            db.execute(QStringLiteral("UPDATE vendor_payments SET amount_paise = 5000, "
                                      "mode = 'UPI' WHERE vendor_id = ?"),
                       {shop.vendor});
        }
        cash = book(shop, "from=2026-04-01&to=2026-04-30&mode=Cash");
        // Two rows are left, the receipts of 900 and 250. That the vendor advance has moved and
        // not vanished is seen in the last line, where the bank book shows it as 50 going out.
        QCOMPARE(num(cash, "total_in"), 1150.0);
        QCOMPARE(num(cash, "total_out"), 0.0);
        QCOMPARE(num(cash, "total"), 2.0);
        QCOMPARE(num(book(shop, "from=2026-04-01&mode=Bank"), "total_out"), 50.0);
    }

    // Pages carry the running balance on from the rows before them, a page
    // starting on a day boundary or inside a day.
    void pagesKeepTheRunningBalance() {
        const Shop shop = newShop();
        // Lies one day before the period, so it must appear in no page and only as the opening
        // balance of -1000.
        expense(shop, "2026-03-31", 1000, "Cash");  // before the period
        // Two a day, so pages of three start inside a day.
        for (int i = 1; i <= 9; ++i)
            sale(shop, QStringLiteral("2026-04-%1").arg((i + 1) / 2, 2, 10, QLatin1Char('0')),
                 QString::number(i * 10), "0", "Cash");
        // The expected balances, worked out here without the server: -990, -970, -940 and so on up
        // to -550 after the ninth sale.
        QStringList all;
        double balance = -1000;
        for (int i = 1; i <= 9; ++i) all << QString::number(balance += i * 10, 'f', 2);

        QStringList paged;
        // Page one holds sales 1 to 3, page two 4 to 6 and page three 7 to 9. Sale 7 is the first
        // of day 4, so the third page starts on a day boundary, and both kinds of start are
        // covered.
        for (int page = 1; page <= 3; ++page) {  // the second starts on day 2's second row
            const QJsonObject r =
                book(shop, QStringLiteral("from=2026-04-01&to=2026-04-15&mode=Cash&page=%1&limit=3")
                               .arg(page));
            QCOMPARE(num(r, "total"), 9.0);
            QCOMPARE(num(r, "page"), double(page));
            // The opening balance is that of the whole period and stays the same on every page.
            // The sums of earlier pages show only in the running balances.
            QCOMPARE(num(r, "opening_balance"), -1000.0);
            paged << balances(r);
        }
        QCOMPARE(paged, all);
        // Nine rows fill three pages, so the fourth has nothing to show.
        QVERIFY(book(shop, "from=2026-04-01&to=2026-04-15&mode=Cash&page=4&limit=3")
                    .value("entries")
                    .toArray()
                    .isEmpty());
        // The page number is the largest signed 64-bit integer. Multiplied by 200 rows a page it
        // no longer fits that type, and a wrapped offset could bring rows back; none may come.
        QVERIFY(book(shop, "mode=Cash&page=9223372036854775807&limit=200")
                    .value("entries")
                    .toArray()
                    .isEmpty());
        // More than 200 rows a page are never sent.
        QCOMPARE(num(book(shop, "mode=Cash&limit=1000"), "limit"), 200.0);
    }

    void refusals_data() {
        QTest::addColumn<QString>("query");
        // Each row carries a single fault and leaves out the other parameters, so the refusal can
        // only be due to the one named.
        QTest::newRow("unknown mode") << "mode=Cheque";
        QTest::newRow("bad date") << "from=01-04-2026";
        // Both dates are valid by themselves; only their order is wrong.
        QTest::newRow("period backwards") << "from=2026-04-10&to=2026-04-01";
        QTest::newRow("page zero") << "page=0";
        QTest::newRow("limit not a number") << "limit=ten";
    }
    void refusals() {
        QFETCH(QString, query);
        // This runs once for each data row, and signing up a new shop each time would add several
        // requests to every one of them.
        if (m_refusalShop.token.isEmpty())
            m_refusalShop = newShop();
        const Shop& shop = m_refusalShop;
        const HttpResult r =
            m_server.get(QStringLiteral("/accounting.php?action=cash_book&") + query, shop.token);
        // Bad parameters must be refused and not replaced by defaults, as a user would otherwise
        // read the figures of a different period or mode as the ones asked for.
        QCOMPARE(r.status, 422);
        QVERIFY(!r.json.value("success").toBool());
    }
};

QTEST_GUILESS_MAIN(BooksTest)

}  // namespace test_books

#include "test_books.moc"
