// /dashboard.php through real HTTP: the period figures against invoices on
// both sides of each period boundary, the balances and lists, and the scope
// of one business.

#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_dashboard {

namespace {

// What a test needs to act as one business. The token goes with HTTP requests, while businessId,
// customerId and productId go into request bodies and the rows written straight to the tables. The
// ids start at 0, so a step of newShop() that yields nothing leaves a 0 behind.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// A missing or non-numeric field comes back as -12345, so a check against 0.0 fails when the
// server leaves the field out instead of passing by accident.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// Sales invoices of the first seeding, one amount per date: powers of two,
// so every sum names the invoices in it.
const QList<QPair<const char*, int>> kSeededSales = {
    {"2026-03-31", 1},   {"2026-04-01", 2},   {"2027-03-26", 4},  {"2027-03-27", 8},
    {"2027-03-31", 16},  {"2027-04-01", 32},  {"2027-04-02", 64}, {"2027-04-03", 128},
    {"2027-06-01", 256}, {"2027-06-15", 512},
};

}  // namespace

// One server and one database serve all tests, and Qt Test runs the slots in the order they are
// declared. initTestCase() fills m_main once; after that the tests only read its figures, because
// periodFigures() compares exact sums. A test that adds invoices, bills or notes opens a shop of
// its own with newShop(). The clock is shared too and stays where the last setToday() put it, so a
// test that depends on the date sets it first and creates its shop afterwards: setToday() renews
// the token of m_main alone.
class DashboardTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Seconds by which the server's clock is currently ahead of the real one, kept so that
    // setToday() can work out the next step.
    qint64 m_clockOffset = 0;
    Shop m_main;

    // Runs `fn` on a connection of its own to the server's database file, for data the tests don't
    // send over HTTP. lastInsertRowId() belongs to the connection in SQLite, so it has to be read
    // inside the same callback as the insert.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    // The server's "today" becomes `day` (at noon, local time).
    void setToday(const QDate& day) {
        // Noon keeps the running time of a test well away from a change of date.
        const qint64 target = QDateTime(day, QTime(12, 0)).toSecsSinceEpoch();
        const qint64 wanted = target - QDateTime::currentSecsSinceEpoch();
        // advanceClock() takes a step, not a position, so only the difference from the offset
        // already applied is sent. Going from the 2 April rows to the 31 March rows gives a step
        // of about minus two days.
        m_server.advanceClock(wanted - m_clockOffset);
        m_clockOffset = wanted;
        // A jump of months would leave the main shop's token unused for too
        // long: it signs in again, as its user would.
        if (!m_main.token.isEmpty()) {
            // Only the token is replaced; the business, customer and product ids of m_main stay
            // valid. The token is empty only until initTestCase() has created the shop, and then
            // there is nothing to renew.
            m_main.token =
                m_server.registerAndLogin(QStringLiteral("main"), QStringLiteral("main@example.in"),
                                          QStringLiteral("secret1"), QString());
        }
    }

    // Registers a user with a business over HTTP, then adds one product through the database and
    // one customer over HTTP. The tag forms the user name, the e-mail address and the business
    // name, so each shop needs a tag of its own.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        withDb([&](SqliteDb& db) {
            // The id is looked up by name in the table; should the name exist twice, the newest
            // row wins.
            shop.businessId = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? "
                                                       "ORDER BY id DESC LIMIT 1"),
                                        {business})
                                  .toLongLong();
            // The product has no purchase price and track_stock 0, so selling it adds no cost.
            // That is why the expected profits of these shops are sales less bills and expenses.
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro,"
                                      " track_stock) VALUES (?, 'Service', 'Nos', 0, 0)"),
                       {shop.businessId});
            shop.productId = db.lastInsertRowId();
        });
        // The customer is added through the server with the shop's token, so the server itself
        // assigns it to the business.
        shop.customerId = addCustomer(shop, QStringLiteral("Asha Traders"));
        return shop;
    }

    // Returns the new customer's id, or 0 when the answer holds no customer.
    qint64 addCustomer(const Shop& shop, const QString& name) {
        const HttpResult added = m_server.post(
            QStringLiteral("/parties.php?action=add"),
            {{QStringLiteral("type"), QStringLiteral("customer")}, {QStringLiteral("name"), name}},
            shop.token);
        return added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }

    // One line at 0 % GST, so the invoice total is the amount itself.
    QJsonObject sell(const Shop& shop, qint64 customer, const QString& date, int amount,
                     const QString& mode = QStringLiteral("Cash")) {
        const QJsonObject item{{QStringLiteral("product_id"), QString::number(shop.productId)},
                               {QStringLiteral("quantity"), QStringLiteral("1")},
                               {QStringLiteral("qty_display"), QStringLiteral("1")},
                               {QStringLiteral("price"), QString::number(amount)},
                               {QStringLiteral("discount"), QStringLiteral("0")},
                               {QStringLiteral("gst_rate"), QStringLiteral("0")}};
        // With mode "Cash" the invoice is paid at once and counts as cash in hand; with "Credit"
        // the whole amount stays on the customer's balance. Round-off is switched off so that the
        // total remains exactly `amount`.
        const HttpResult r =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{QStringLiteral("customer_id"), QString::number(customer)},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("payment_mode"), mode},
                           {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                           {QStringLiteral("round_off"), QStringLiteral("0")},
                           {QStringLiteral("items"), QJsonArray{item}}},
                          shop.token);
        // QCOMPARE can't be used in a helper that returns a value, because on failure it executes
        // a bare return. The failure is logged instead, and the caller gets an empty object whose
        // id reads as 0.
        if (r.status != 200)
            qWarning() << "create_invoice failed:" << r.body;
        return r.json.value(QStringLiteral("invoice")).toObject();
    }

    // Purchase bills, their payments and expenses go straight into the tables,
    // as the server stores them: a bill at 0 % GST (subtotal = total) whose
    // due is on its vendor's balance.
    qint64 addVendor(SqliteDb& db, const Shop& shop) {
        // The vendor starts without a balance of its own; addBill() adds to it what each bill
        // leaves unpaid.
        db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name) "
                                  "VALUES (?, 'vendor', 'Kiran Supplies')"),
                   {shop.businessId});
        return db.lastInsertRowId();
    }
    // Amounts are given in whole rupees and stored in paise, hence the factor 100; the cast to
    // qint64 comes first so the product is not computed in int. The bill number is the count of
    // all bills plus one, which stays unique because a deleted bill is only marked with deleted_at
    // and keeps its row.
    qint64 addBill(SqliteDb& db, const Shop& shop, qint64 vendor, const QString& date, int total,
                   int tds = 0, int paid = 0, bool deleted = false) {
        db.execute(
            QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, vendor_id,"
                           " date, subtotal_paise, total_paise, tds_amount_paise, paid_paise,"
                           " deleted_at) VALUES (?, 'PB-' || (SELECT COUNT(*) + 1 FROM"
                           " purchase_bills), ?, ?, ?, ?, ?, ?, ?)"),
            {shop.businessId, vendor, date, qint64(total) * 100, qint64(total) * 100,
             qint64(tds) * 100, qint64(paid) * 100, deleted ? QVariant(date) : QVariant()});
        const qint64 id = db.lastInsertRowId();
        // The vendor is owed the total less the tax withheld and less what was paid: 700 - 100 -
        // 300 = 300. A deleted bill must leave the balance alone, or the payable would still
        // contain it.
        if (!deleted)
            db.execute(QStringLiteral("UPDATE parties SET balance_paise = balance_paise + ? "
                                      "WHERE id = ?"),
                       {qint64(total - tds - paid) * 100, vendor});
        return id;
    }
    // Writes the payment row only and leaves both the bill and the vendor's balance as they are. A
    // payment against a bill must therefore also be passed to addBill() as `paid`. A bill id of 0
    // is stored as NULL, which is how an advance without a bill is recorded.
    void addVendorPayment(SqliteDb& db, const Shop& shop, qint64 vendor, qint64 bill,
                          const QString& kind, const QString& date, int amount,
                          const QString& mode) {
        db.execute(QStringLiteral("INSERT INTO vendor_payments (business_id, vendor_id, bill_id,"
                                  " kind, date, amount_paise, mode) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {shop.businessId, vendor, bill > 0 ? QVariant(bill) : QVariant(), kind, date,
                    qint64(amount) * 100, mode});
    }
    // A deleted expense keeps its row and gets its own date as deleted_at; the figures have to
    // leave it out by that column.
    void addExpense(SqliteDb& db, const Shop& shop, const QString& date, int amount,
                    const QString& mode = QStringLiteral("Cash"), bool deleted = false) {
        db.execute(QStringLiteral("INSERT INTO expenses (business_id, date, payment_mode,"
                                  " amount_paise, deleted_at) VALUES (?, ?, ?, ?, ?)"),
                   {shop.businessId, date, mode, qint64(amount) * 100,
                    deleted ? QVariant(date) : QVariant()});
    }

    // Returns the `data` object of the answer. If the request fails the object is empty, and num()
    // then turns each figure into -12345, so the checks that follow fail.
    QJsonObject dashboard(const Shop& shop, const QString& period) {
        const HttpResult r =
            m_server.get(QStringLiteral("/dashboard.php?period=") + period, shop.token);
        if (r.status != 200)
            qWarning() << "dashboard failed:" << r.status << r.body;
        return r.json.value(QStringLiteral("data")).toObject();
    }

private slots:
    // Runs once before the tests. The invoices carry explicit dates, so the clock need not be
    // moved to seed them.
    void initTestCase() {
        m_main = newShop(QStringLiteral("main"));
        for (const auto& [date, amount] : kSeededSales)
            sell(m_main, m_main.customerId, QString::fromLatin1(date), amount);
        withDb([&](SqliteDb& db) {
            const qint64 vendor = addVendor(db, m_main);
            // The two live bills lie on different sides of the period boundaries, so 1000, 2000
            // and 3000 each tell which bills were counted. The deleted bill of 9000 and the
            // deleted expense of 5000 are dated 2 April, inside all the periods tested for that
            // day, so counting them would show at once.
            addBill(db, m_main, vendor, QStringLiteral("2027-04-02"), 1000);
            addBill(db, m_main, vendor, QStringLiteral("2027-03-27"), 2000);
            addBill(db, m_main, vendor, QStringLiteral("2027-04-02"), 9000, 0, 0, true);
            addExpense(db, m_main, QStringLiteral("2027-04-01"), 300);
            addExpense(db, m_main, QStringLiteral("2027-03-31"), 700);
            addExpense(db, m_main, QStringLiteral("2027-04-02"), 5000, QStringLiteral("Cash"),
                       true);
        });
    }

    // Each row moves the clock to `today`, asks for `period` and gives the date range and sums
    // expected. The column names must match the QFETCH names in periodFigures().
    void periodFigures_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("sales");
        QTest::addColumn<double>("purchase");
        QTest::addColumn<double>("expenses");

        const QDate apr2(2027, 4, 2);
        // The 7-day window takes today − 6 (03-27) and leaves 03-26; the
        // invoice of tomorrow (04-03) counts nowhere; the financial year
        // began yesterday.
        QTest::newRow("today") << apr2 << "today"
                               << "2027-04-02"
                               << "2027-04-02" << 64.0 << 1000.0 << 0.0;
        // Sales are 8 + 16 + 32 + 64 = 120, from 27 March to 2 April. A window one day longer
        // would add the 4 of 26 March and give 124.
        QTest::newRow("week") << apr2 << "week"
                              << "2027-03-27"
                              << "2027-04-02" << 120.0 << 3000.0 << 1000.0;
        // Only 1 and 2 April lie in the month so far: 32 + 64 = 96. The expense of 300 on the 1st
        // counts, the 700 of 31 March does not.
        QTest::newRow("month") << apr2 << "month"
                               << "2027-04-01"
                               << "2027-04-02" << 96.0 << 1000.0 << 300.0;
        QTest::newRow("year from 1 April") << apr2 << "year"
                                           << "2027-04-01"
                                           << "2027-04-02" << 96.0 << 1000.0 << 300.0;
        // On 31 March the financial year still runs from last 1 April.
        const QDate mar31(2027, 3, 31);
        // Six days back from 31 March is 25 March, so the window holds 4 + 8 + 16 = 28. What is
        // dated in April is still in the future here.
        QTest::newRow("31 March, week") << mar31 << "week"
                                        << "2027-03-25"
                                        << "2027-03-31" << 28.0 << 2000.0 << 700.0;
        // The sums equal those of the week because nothing was seeded in March 2027 before the
        // 26th; the two rows differ only in date_from.
        QTest::newRow("31 March, month") << mar31 << "month"
                                         << "2027-03-01"
                                         << "2027-03-31" << 28.0 << 2000.0 << 700.0;
        // The year holds 2 + 4 + 8 + 16 = 30. The invoice of 1 on 31 March 2026 belongs to the
        // year before, and a start one day too early would give 31.
        QTest::newRow("31 March, year") << mar31 << "year"
                                        << "2026-04-01"
                                        << "2027-03-31" << 30.0 << 2000.0 << 700.0;
        const QDate jun15(2027, 6, 15);
        // Both June invoices count, 256 + 512 = 768, the one on the first day of the month and the
        // one of today.
        QTest::newRow("mid June, month") << jun15 << "month"
                                         << "2027-06-01"
                                         << "2027-06-15" << 768.0 << 0.0 << 0.0;
        // From 1 April the sum is 32 + 64 + 128 + 256 + 512 = 992. The invoice of 3 April, still
        // to come in the 2 April rows, is now in the past and counts.
        QTest::newRow("mid June, year") << jun15 << "year"
                                        << "2027-04-01"
                                        << "2027-06-15" << 992.0 << 1000.0 << 300.0;
        // An empty period makes periodFigures() leave the parameter out of the address altogether.
        QTest::newRow("no period is today") << jun15 << ""
                                            << "2027-06-15"
                                            << "2027-06-15" << 512.0 << 0.0 << 0.0;
    }
    void periodFigures() {
        QFETCH(QDate, today);
        QFETCH(QString, period);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, sales);
        QFETCH(double, purchase);
        QFETCH(double, expenses);

        // Runs for each row, also when the day goes backwards, and renews the token of m_main
        // before the request below uses it.
        setToday(today);
        const HttpResult r =
            m_server.get(period.isEmpty() ? QStringLiteral("/dashboard.php")
                                          : QStringLiteral("/dashboard.php?period=") + period,
                         m_main.token);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(true));
        const QJsonObject d = r.json.value(QStringLiteral("data")).toObject();
        // The range is checked apart from the sums, since two different ranges can hold the same
        // invoices, as the week and the month of 31 March do.
        QCOMPARE(d.value(QStringLiteral("date_from")).toString(), from);
        QCOMPARE(d.value(QStringLiteral("date_to")).toString(), to);
        QCOMPARE(num(d, "period_sales"), sales);
        QCOMPARE(num(d, "period_purchase"), purchase);
        QCOMPARE(num(d, "period_expenses"), expenses);
        // The profit is the profit and loss's for the same days. The bills
        // brought in no stock (the product has no purchase price either), so
        // what they bought is all cost.
        QCOMPARE(num(d, "period_profit"), sales - purchase - expenses);
        // The report is asked for the expected dates, not those the dashboard returned, so the
        // profit is checked both against the seeded amounts and against the server's other way of
        // reporting it.
        const QJsonObject pl =
            m_server
                .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                         .arg(from, to),
                     m_main.token)
                .json.value(QStringLiteral("data"))
                .toObject();
        QCOMPARE(num(d, "period_profit"), num(pl, "net_profit"));

        // The trend is the last 7 days whatever the period, oldest first.
        const QJsonArray trend = d.value(QStringLiteral("revenue_trend")).toArray();
        QCOMPARE(trend.size(), 7);
        QCOMPARE(trend.first().toObject().value("date").toString(),
                 today.addDays(-6).toString(Qt::ISODate));
        QCOMPARE(trend.last().toObject().value("date").toString(), today.toString(Qt::ISODate));
        double trendSum = 0;
        // Only for the week do the trend and the period cover the same seven days, so only there
        // must the trend add up to the period's sales, such as 120 on 2 April.
        for (const auto& row : trend) trendSum += row.toObject().value("total").toDouble();
        if (period == QLatin1String("week"))
            QCOMPARE(trendSum, sales);

        // The top customers of the period hold its invoices (no GST, no notes).
        double topSum = 0;
        // All seeded invoices belong to one customer, so this customer's total has to equal the
        // period's sales.
        for (const auto& row : d.value(QStringLiteral("top_customers")).toArray())
            topSum += row.toObject().value("total").toDouble();
        QCOMPARE(topSum, sales);
    }

    // Builds one day of mixed business in a fresh shop, with entries that must be left out placed
    // beside those that count, then checks the balances, the lists and that a second shop sees
    // nothing of it.
    void balancesAndLists() {
        const QDate today(2027, 4, 2);
        setToday(today);
        const QString day = today.toString(Qt::ISODate);
        Shop shop = newShop(QStringLiteral("lists"));
        const qint64 ravi = addCustomer(shop, QStringLiteral("Ravi Stores"));

        sell(shop, shop.customerId, day, 1000);  // cash: paid in full
        // 500 on credit, of which 200 is then paid by UPI: 300 stays receivable, 200 goes to the
        // bank and the invoice becomes PARTIAL.
        const QJsonObject onCredit = sell(shop, shop.customerId, day, 500, "Credit");
        const HttpResult paid =
            m_server.post(QStringLiteral("/sales.php?action=record_payment"),
                          {{QStringLiteral("invoice_id"), onCredit.value("id").toInteger()},
                           {QStringLiteral("amount"), QStringLiteral("200")},
                           {QStringLiteral("mode"), QStringLiteral("UPI")},
                           {QStringLiteral("payment_date"), day}},
                          shop.token);
        QCOMPARE(paid.status, 200);
        const QJsonObject biggest = sell(shop, ravi, day, 2000, "Credit");
        // A deleted invoice counts nowhere.
        const QJsonObject gone = sell(shop, ravi, day, 7000, "Credit");
        // This was the newest invoice and Ravi's largest, so if it still counted it would head the
        // recent invoices and raise his total from 2000 to 9000.
        QCOMPARE(m_server
                     .request(QStringLiteral("DELETE"),
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1")
                                  .arg(gone.value("id").toInteger()),
                              {}, shop.token)
                     .status,
                 200);

        withDb([&](SqliteDb& db) {
            const qint64 vendor = addVendor(db, shop);
            // 700 with 100 of TDS withheld and 300 paid in cash: 300 left to pay.
            const qint64 bill = addBill(db, shop, vendor, day, 700, 100, 300);
            // The row for the 300 already passed to addBill() as paid: the bill lowers the
            // vendor's balance, while this row takes the money out of cash.
            addVendorPayment(db, shop, vendor, bill, "bill", day, 300, "Cash");
            // An advance paid by bank, later applied to a bill: the money moved once.
            addVendorPayment(db, shop, vendor, 0, "advance", day, 40, "NEFT");
            // The same 40 appears twice. Counting this row as well would put the bank balance at
            // 70 instead of 110.
            addVendorPayment(db, shop, vendor, bill, "advance_applied", day, 40, "NEFT");
            addExpense(db, shop, day, 50, "Bank Transfer");
            addExpense(db, shop, day, 9999, "Cash", true);
            // A payment dated tomorrow is not in hand yet.
            addExpense(db, shop, today.addDays(1).toString(Qt::ISODate), 25, "Cash");

            // One order in each of four statuses; the dashboard is expected to count two of them
            // as pending.
            for (const char* status : {"PENDING", "CONFIRMED", "DELIVERED", "CANCELLED"}) {
                db.execute(QStringLiteral("INSERT INTO sales_orders (business_id, order_number,"
                                          " status, customer_id, date) VALUES (?, 'SO-' || ?, ?,"
                                          " ?, ?)"),
                           {shop.businessId, QString::fromLatin1(status),
                            QString::fromLatin1(status), shop.customerId, day});
            }
            // Stock and alert level are given in whole units and stored in millionths, so both are
            // multiplied by Money::kScale.
            const auto product = [&](const char* name, int stock, int alert) {
                db.execute(
                    QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro,"
                                   " low_stock_alert_micro) VALUES (?, ?, 'Kg', ?, ?)"),
                    {shop.businessId, QString::fromLatin1(name), qint64(stock) * Money::kScale,
                     qint64(alert) * Money::kScale});
            };
            product("Rice", 3, 10);
            product("Sugar", 5, 5);  // at the level: low
            product("Salt", 6, 5);   // above it
            product("Tea", 0, 0);    // no level set
            product("Dal", -2, 1);   // oversold
        });

        const QJsonObject d = dashboard(shop, QStringLiteral("today"));
        // 1000 + 500 + 2000 = 3500. A credit sale counts in full on its date, whether or not it
        // has been paid.
        QCOMPARE(num(d, "period_sales"), 3500.0);
        QCOMPARE(num(d, "period_purchase"), 700.0);
        QCOMPARE(num(d, "period_expenses"), 50.0);
        // The bill names no goods: what it bought is all cost.
        QCOMPARE(num(d, "period_profit"), 3500.0 - 700.0 - 50.0);
        // The cash sale of 1000 less the 300 paid to the vendor. The deleted expense of 9999 and
        // the 25 dated tomorrow were both entered as cash and must not show here.
        QCOMPARE(num(d, "cash_balance"), 1000.0 - 300.0);
        // UPI, NEFT and bank transfer all move the bank balance: 200 came in, the advance of 40
        // and the expense of 50 went out, which leaves 110.
        QCOMPARE(num(d, "bank_balance"), 200.0 - 40.0 - 50.0);
        // 300 is left of the invoice of 500 after the UPI payment, and Ravi's 2000 is wholly
        // unpaid.
        QCOMPARE(num(d, "receivable"), 300.0 + 2000.0);
        QCOMPARE(num(d, "payable"), 300.0);
        // The default of -1 makes a missing field fail; the same holds for the check against 0
        // further down.
        QCOMPARE(d.value(QStringLiteral("pending_orders")).toInt(-1), 2);

        QStringList low;
        for (const auto& row : d.value(QStringLiteral("low_stock")).toArray()) {
            const QJsonObject o = row.toObject();
            low << QStringLiteral("%1 %2 %3")
                       .arg(o.value("name").toString())
                       .arg(o.value("stock").toDouble())
                       .arg(o.value("unit").toString());
        }
        // Salt is above its level and Tea has none, so neither is listed, and neither is the
        // Service product that newShop() added with stock 0. The order of the list is checked too.
        // arg() prints a whole double without decimals, so 3.0 reads as "3".
        QCOMPARE(low, (QStringList{"Dal -2 Kg", "Rice 3 Kg", "Sugar 5 Kg"}));

        const QJsonArray trend = d.value(QStringLiteral("revenue_trend")).toArray();
        QCOMPARE(trend.size(), 7);
        QCOMPARE(trend.last().toObject().value("total").toDouble(), 3500.0);
        // The first entry is six days ago, when this shop sold nothing; such a day is still
        // listed, with a total of 0.
        QCOMPARE(trend.first().toObject().value("total").toDouble(), 0.0);

        const QJsonArray top = d.value(QStringLiteral("top_customers")).toArray();
        // The largest total comes first: Ravi's single invoice of 2000, then Asha's 1000 + 500 =
        // 1500.
        QCOMPARE(top.size(), 2);
        QCOMPARE(top[0].toObject().value("name").toString(), QStringLiteral("Ravi Stores"));
        QCOMPARE(top[0].toObject().value("total").toDouble(), 2000.0);
        QCOMPARE(top[1].toObject().value("name").toString(), QStringLiteral("Asha Traders"));
        QCOMPARE(top[1].toObject().value("total").toDouble(), 1500.0);

        const QJsonArray recent = d.value(QStringLiteral("recent_invoices")).toArray();
        // The three invoices left after the deletion share one date, so the newest first means the
        // last one created: 2000 unpaid, then 500 partly paid, then 1000 paid in cash.
        QCOMPARE(recent.size(), 3);
        const QJsonObject newest = recent[0].toObject();
        QCOMPARE(newest.value("id").toInteger(), biggest.value("id").toInteger());
        QCOMPARE(newest.value("invoice_number"), biggest.value("invoice_number"));
        QCOMPARE(newest.value("party_name").toString(), QStringLiteral("Ravi Stores"));
        QCOMPARE(newest.value("date").toString(), day);
        QCOMPARE(newest.value("total").toDouble(), 2000.0);
        QCOMPARE(newest.value("payment_status").toString(), QStringLiteral("UNPAID"));
        QCOMPARE(recent[1].toObject().value("payment_status").toString(),
                 QStringLiteral("PARTIAL"));
        QCOMPARE(recent[2].toObject().value("payment_status").toString(), QStringLiteral("PAID"));

        // Another business sees none of it, nor of the first seeding.
        const Shop other = newShop(QStringLiteral("other"));
        // The year is the widest period, so entries leaking in from the other shops would have the
        // best chance of showing.
        const QJsonObject empty = dashboard(other, QStringLiteral("year"));
        for (const char* key :
             {"period_sales", "period_purchase", "period_expenses", "period_profit", "cash_balance",
              "bank_balance", "receivable", "payable"})
            QVERIFY2(num(empty, key) == 0.0, key);
        QCOMPARE(empty.value(QStringLiteral("pending_orders")).toInt(-1), 0);
        QVERIFY(empty.value(QStringLiteral("low_stock")).toArray().isEmpty());
        QVERIFY(empty.value(QStringLiteral("top_customers")).toArray().isEmpty());
        QVERIFY(empty.value(QStringLiteral("recent_invoices")).toArray().isEmpty());
        // Even without a single invoice the trend has seven entries.
        QCOMPARE(empty.value(QStringLiteral("revenue_trend")).toArray().size(), 7);
    }

    // A credit note takes its amount off the period's sales and, through the
    // customer's balance, off the receivable; the receivable is the sum of
    // what customers owe.
    void creditNotesCountAgainstSalesAndReceivable() {
        const QDate today(2027, 5, 10);
        setToday(today);
        const QString day = today.toString(Qt::ISODate);
        Shop shop = newShop(QStringLiteral("notes"));
        const qint64 ravi = addCustomer(shop, QStringLiteral("Ravi Stores"));
        // This invoice is credited in full below, which brings the balance of its customer back to
        // 0.
        const QJsonObject returned = sell(shop, shop.customerId, day, 1000, "Credit");
        sell(shop, ravi, day, 400, "Credit");
        // Twenty days back is 20 April: outside the day, week and month of 10 May but inside the
        // financial year. Paid in cash, it adds nothing to the receivable.
        sell(shop, ravi, today.addDays(-20).toString(Qt::ISODate), 100);  // cash, last month

        // A note made from an invoice needs no amount here: it credits the whole 1000. It names no
        // date either, so the day it counts on comes from the server.
        const HttpResult whole =
            m_server.post(QStringLiteral("/sales.php?action=create_credit_note"),
                          {{QStringLiteral("invoice_id"), returned.value("id").toInteger()},
                           {QStringLiteral("reason"), QStringLiteral("Returned")}},
                          shop.token);
        QCOMPARE(whole.status, 200);
        // A note tied to a customer and not to an invoice has to bring its own amount; it lowers
        // Ravi's balance from 400 to 250.
        const HttpResult part =
            m_server.post(QStringLiteral("/sales.php?action=create_credit_note"),
                          {{QStringLiteral("customer_id"), QString::number(ravi)},
                           {QStringLiteral("date"), day},
                           {QStringLiteral("amount"), QStringLiteral("150")}},
                          shop.token);
        QCOMPARE(part.status, 200);

        // Adds up the customers' balances as the party list shows them, to hold the dashboard's
        // receivable against the same 250.
        double balances = 0;
        for (const QJsonValue& row :
             m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token)
                 .json.value(QStringLiteral("data"))
                 .toArray()) {
            const QJsonObject o = row.toObject();
            if (o.value("id").toInteger() == shop.customerId)
                QCOMPARE(num(o, "balance"), 0.0);
            balances += num(o, "balance");
        }
        QCOMPARE(balances, 250.0);

        for (const char* period : {"today", "week", "month", "year"}) {
            // Receivable is a balance and not a sum over days, so it must be 250 for each period,
            // while sales and profit change with the range.
            const QJsonObject d = dashboard(shop, QLatin1String(period));
            QVERIFY2(num(d, "receivable") == 250.0, period);
            // 1000 + 400 sold, 1000 + 150 credited; the year also has last month's 100.
            const double expected = QLatin1String(period) == QLatin1String("year") ? 350.0 : 250.0;
            QVERIFY2(num(d, "period_sales") == expected, period);
            QVERIFY2(num(d, "period_profit") == expected, period);
        }
    }

    // The profit is the profit and loss's: what sales earned over the cost
    // of the goods sold (the stock at the day's start less the stock at its
    // end, valued at what it cost as the stock summary values it), less the
    // expenses: a bill that buys stock is no loss, GST is no income, and the
    // product's purchase price as it stands changes nothing. Each step
    // changes the day's profit through the server's own handlers.
    void profitFromTheCostOfEachLine() {
        const QDate today(2027, 7, 5);
        setToday(today);
        const QString day = today.toString(Qt::ISODate);
        Shop shop = newShop(QStringLiteral("margin"));
        // 100 in stock at 60 a piece, sold by the piece or by the box of 10.
        const qint64 bolt = m_server.addProduct(shop.token, {{"name", "Bolt"},
                                                             {"unit", "Pcs"},
                                                             {"alt_unit", "Box"},
                                                             {"alt_unit_conversion", "10"},
                                                             {"purchase_price", "60"},
                                                             {"opening_stock", "100"}});
        QVERIFY(bolt > 0);
        // `quantity` is in pieces, while `qty_display` is in the unit sold and the price applies
        // to that unit. A box is therefore quantity 10, shown as 1, at 100 for the whole box.
        const auto line = [&](const char* quantity, const char* shown, const char* unit) {
            return QJsonObject{{"product_id", QString::number(bolt)},
                               {"quantity", QLatin1String(quantity)},
                               {"qty_display", QLatin1String(shown)},
                               {"unit_used", QLatin1String(unit)},
                               {"price", "100"},
                               {"gst_rate", "18"}};
        };
        const auto invoiceBody = [&](const QJsonObject& item, const char* flatDiscount) {
            return QJsonObject{{"customer_id", QString::number(shop.customerId)},
                               {"date", day},
                               {"payment_mode", "Credit"},
                               {"flat_discount", QLatin1String(flatDiscount)},
                               {"items", QJsonArray{item}}};
        };
        // Returns the id of the new invoice, or 0 on failure, which the QVERIFY after each use
        // catches.
        const auto create = [&](const QJsonObject& body) {
            const HttpResult r =
                m_server.post(QStringLiteral("/sales.php?action=create_invoice"), body, shop.token);
            if (r.status != 200)
                qWarning() << "create_invoice failed:" << r.body;
            return r.json.value("invoice").toObject().value("id").toInteger();
        };
        const auto profit = [&] {
            return num(dashboard(shop, QStringLiteral("today")), "period_profit");
        };

        // 2 × 100 less 2 × 60; the 36 of GST is not profit.
        const qint64 first = create(invoiceBody(line("2", "2", "Pcs"), "0"));
        QVERIFY(first > 0);
        QCOMPARE(profit(), 80.0);

        // Edited to 3 pieces: 300 − 180.
        QJsonObject edited = invoiceBody(line("3", "3", "Pcs"), "0");
        edited.insert("id", first);
        QCOMPARE(
            m_server.post(QStringLiteral("/sales.php?action=update_invoice"), edited, shop.token)
                .status,
            200);
        QCOMPARE(profit(), 120.0);

        // A box at 100 holds 10 pieces at 60: a loss of 500. The books take
        // the flat discount of 11.80 off the sales.
        const qint64 box = create(invoiceBody(line("10", "1", "Box"), "11.80"));
        QVERIFY(box > 0);
        // The box earns 100 - 11.80 - 600 = -511.80 on top of the 120 of the first invoice, so the
        // day stands at -391.80.
        QCOMPARE(profit(), 120.0 + (100.0 - 11.80 - 600.0));

        // The stock is valued at what it cost: a purchase price of 90 as it
        // stands changes no profit.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=update"),
                           {{"id", bolt}, {"purchase_price", "90"}}, shop.token)
                     .status,
                 200);
        QCOMPARE(profit(), 120.0 + (100.0 - 11.80 - 600.0));

        // Deleted, the box's loss goes with it.
        const auto remove = [&](const QString& path) {
            // On failure QCOMPARE returns from this lambda only: the test is marked as failed but
            // its next steps still run.
            QCOMPARE(m_server.request(QStringLiteral("DELETE"), path, {}, shop.token).status, 200);
        };
        remove(QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(box));
        QCOMPARE(profit(), 120.0);

        // The goods of the first invoice come back: its margin goes, its cost
        // with it. A standalone note returns no goods: its whole amount goes.
        const HttpResult returned =
            m_server.post(QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"invoice_id", first}}, shop.token);
        QCOMPARE(returned.status, 200);
        // QCOMPARE compares doubles with a relative tolerance, which is no help next to zero, so
        // the profit has to come out as exactly 0.
        QCOMPARE(profit(), 0.0);
        QCOMPARE(m_server
                     .post(QStringLiteral("/sales.php?action=create_credit_note"),
                           {{"customer_id", QString::number(shop.customerId)},
                            {"date", day},
                            {"amount", "15"}},
                           shop.token)
                     .status,
                 200);
        QCOMPARE(profit(), -15.0);

        // Deleting the return sells the goods again; an expense is spent.
        const QJsonArray notes =
            m_server.get(QStringLiteral("/sales.php?action=credit_notes"), shop.token)
                .json.value("data")
                .toArray();
        // Only the note of the first invoice is removed. The standalone note of 15 has no invoice,
        // so its invoice_id does not match `first`, and it must stay for the sums below.
        for (const QJsonValue& n : notes) {
            if (n.toObject().value("invoice_id").toInteger() == first)
                remove(QStringLiteral("/sales.php?action=delete_credit_note&id=%1")
                           .arg(n.toObject().value("id").toInteger()));
        }
        withDb([&](SqliteDb& db) { addExpense(db, shop, day, 25); });
        const QJsonObject d = dashboard(shop, QStringLiteral("today"));
        // The first invoice earns its 300 - 180 = 120 again, less the standalone note of 15 and
        // the expense of 25, which makes 80.
        QCOMPARE(num(d, "period_profit"), 120.0 - 15.0 - 25.0);
        // The sales tile is unchanged by costs: 300 less the 15 credited.
        QCOMPARE(num(d, "period_sales"), 285.0);
    }

    // The books (profit, cash and bank, what parties owe) go only to a role
    // that may read the reports; a staff member gets the sales side alone.
    // An invoice of 99.60 rounded to 100: the 0.40 is income beside the
    // sales, not an expense below zero. The Expenses tile reads the expense
    // accounts alone (here none, ₹0, never -₹0), while the profit still
    // takes the round-off in, as the profit and loss does.
    void roundOffIsNoExpense() {
        setToday(QDate(2027, 7, 1));
        const Shop shop = newShop(QStringLiteral("round"));
        const QString today = QStringLiteral("2027-07-01");
        const QJsonObject item{{QStringLiteral("product_id"), QString::number(shop.productId)},
                               {QStringLiteral("quantity"), QStringLiteral("1")},
                               {QStringLiteral("price"), QStringLiteral("99.60")},
                               {QStringLiteral("discount"), QStringLiteral("0")},
                               {QStringLiteral("gst_rate"), QStringLiteral("0")}};
        const HttpResult sold =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{QStringLiteral("customer_id"), QString::number(shop.customerId)},
                           {QStringLiteral("date"), today},
                           {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
                           {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                           {QStringLiteral("round_off"), QStringLiteral("1")},
                           {QStringLiteral("items"), QJsonArray{item}}},
                          shop.token);
        QCOMPARE(sold.status, 200);
        QCOMPARE(num(sold.json.value(QStringLiteral("invoice")).toObject(), "total_amount"), 100.0);
        const QJsonObject d = dashboard(shop, QStringLiteral("today"));
        QCOMPARE(num(d, "period_sales"), 99.6);
        QCOMPARE(num(d, "period_expenses"), 0.0);
        // arg() replaces each occurrence of %1, so this one date serves as both `from` and `to`.
        const QJsonObject pl =
            m_server
                .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%1").arg(today),
                     shop.token)
                .json.value(QStringLiteral("data"))
                .toObject();
        QCOMPARE(num(d, "period_profit"), num(pl, "net_profit"));
        // 99.60 of sales and 0.40 of round-off make 100, as the product adds no cost.
        QCOMPARE(num(pl, "net_profit"), 100.0);
    }

    void aStaffMemberGetsNoBooksFigures() {
        const QString clerk = m_server.registerAndLogin(
            QStringLiteral("clerk"), QStringLiteral("clerk@example.in"), QStringLiteral("secret1"),
            QStringLiteral("Clerk Business"), QStringLiteral("staff"));
        // A staff member is not refused the dashboard: the request succeeds, and the difference
        // lies in which fields come back.
        const HttpResult r = m_server.get(QStringLiteral("/dashboard.php?period=today"), clerk);
        QCOMPARE(r.status, 200);
        const QJsonObject staff = r.json.value(QStringLiteral("data")).toObject();
        const QJsonObject owner = dashboard(m_main, QStringLiteral("today"));
        for (const char* books :
             {"period_profit", "cash_balance", "bank_balance", "receivable", "payable"}) {
            QVERIFY2(!staff.contains(QLatin1String(books)), books);
            // The same names are looked up in the owner's answer, so a renamed or misspelt field
            // can't pass as one withheld from staff. Only the presence of the fields counts here,
            // so the day left by the test before does not matter.
            QVERIFY2(owner.contains(QLatin1String(books)), books);
        }
        for (const char* sales : {"period_sales", "period_purchase", "period_expenses",
                                  "pending_orders", "recent_invoices"})
            QVERIFY2(staff.contains(QLatin1String(sales)), sales);
    }

    void refusals() {
        // Without a token the answer is 401. With a valid token an unknown period gives 422 and a
        // message, and does not fall back to today as a missing period does.
        QCOMPARE(m_server.get(QStringLiteral("/dashboard.php?period=today")).status, 401);
        const HttpResult bad =
            m_server.get(QStringLiteral("/dashboard.php?period=decade"), m_main.token);
        QCOMPARE(bad.status, 422);
        QCOMPARE(bad.json.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!bad.json.value(QStringLiteral("message")).toString().isEmpty());
    }
};

QTEST_GUILESS_MAIN(DashboardTest)

}  // namespace test_dashboard

#include "test_dashboard.moc"
