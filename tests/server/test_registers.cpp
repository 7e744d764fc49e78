// Through real HTTP: the sales and purchase registers of a period, the profit
// of each invoice and customer, one invoice's profit line by line, and the
// TCS register.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_registers {

namespace {

// A missing key or a value that isn't a JSON number comes back as -12345, a figure none of the
// tests expects, so an absent field can't pass for a real 0.0.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// An item as the invoice requests carry it: numbers travel as strings, the discount is zero, and
// the unit is "Pcs" whatever the product's own unit, so ink stocked as 'Btl' is sent as "Pcs" too.
QJsonObject line(qint64 product, const QString& qty, const QString& price, const QString& gst) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", price},
            {"discount", "0.0"},
            {"gst_rate", gst}};
}

// Ids and login that initTestCase fills in once; the tests read them and leave them unchanged.
struct Shop {
    QString token;
    // Needed where a test goes past HTTP and reads or writes the database itself; the requests
    // carry the token instead.
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 otherCustomerId = 0;
    qint64 vendorId = 0;
    qint64 pen = 0;  // bought at 60.00
    qint64 ink = 0;  // no purchase price when sold
};

}  // namespace

// The tests share one server and one database, and nothing is cleaned up between them. They stay
// apart by date: each test that sells or buys keeps to months of its own (January, February,
// March, April, May and June 2025, and May to August 2023). A new test needs a period no other
// uses, or its invoices turn up in another test's totals and counts. Qt Test runs initTestCase
// first, then the slots in the order declared.
class RegistersTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    Shop m_shop;

    // The reply holds the new record under a key equal to the type sent, "customer" or "vendor",
    // so the same string serves for the request and for finding the id.
    qint64 party(const QString& type, const QString& name, const QString& gstin = {}) {
        const HttpResult r =
            m_server.post("/parties.php?action=add",
                          {{"type", type}, {"name", name}, {"gstin", gstin}}, m_shop.token);
        return r.json.value(type).toObject().value("id").toInteger();
    }

    // Defaults to a tax invoice on credit within the state, with no round-off, flat discount or
    // TCS. A test passes in extra just what it wants different.
    QJsonObject invoiceBody(qint64 customer, const QString& date, const QJsonArray& items,
                            const QJsonObject& extra = {}) {
        QJsonObject body{{"customer_id", QString::number(customer)},
                         {"date", date},
                         {"due_date", ""},
                         {"invoice_type", "TAX_INVOICE"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"is_inter_state_manual", "0"},
                         {"round_off", "0"},
                         {"notes", ""},
                         {"flat_discount", "0.0"},
                         {"tcs_section", ""},
                         {"tcs_rate", "0.0"},
                         {"items", items}};
        // Inserting under a key already there replaces its value, so extra wins over the defaults
        // above: {"flat_discount", "118"} takes the place of "0.0".
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        return body;
    }

    qint64 invoice(const QJsonObject& body) {
        const HttpResult r = m_server.post("/sales.php?action=create_invoice", body, m_shop.token);
        // On failure QCOMPARE does a bare return, which wouldn't compile in a function that
        // returns a value; the lambda takes that return. The failure is still recorded against the
        // running test, but this function and its caller carry on.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // For replies that must succeed: a status other than 200 fails the test and shows the server's
    // message. Tests that expect a refusal call m_server.get themselves.
    QJsonObject get(const QString& query) {
        const HttpResult r = m_server.get(query, m_shop.token);
        // Wrapped in a lambda for the same reason as in invoice(): QVERIFY2 returns without a
        // value on failure.
        [&] {
            QVERIFY2(r.status == 200, qPrintable(r.json.value("message").toString()));
        }();
        return r.json;
    }

    // Gives the first row whose key holds the value, or an empty object if none does; num() then
    // yields -12345 for each field, so checks on a missing row fail. Types count in the
    // comparison: an id passed as a number doesn't match one sent as a string.
    QJsonObject rowOf(const QJsonArray& rows, const char* key, const QJsonValue& value) {
        for (const QJsonValue& v : rows)
            if (v.toObject().value(QLatin1String(key)) == value)
                return v.toObject();
        return {};
    }

private slots:
    // The account and the parties are made through HTTP, but the products and the opening stock go
    // straight into the tables, which lets the test fix the stock's cost to the paisa.
    void initTestCase() {
        m_shop.token = m_server.registerAndLogin("Reg", "reg@example.in", "secret1", "Reg Shop");
        // A second connection to the file the server itself works on. The registration above must
        // come first, since it creates the business row looked up next.
        SqliteDb db;
        db.open(m_server.dbPath());
        m_shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = 'Reg Shop'").toLongLong();
        // Money is stored in paise and quantities in millionths: the pen sells at 10000 paise
        // (₹100), was bought at 6000 (₹60), and 1000000000 micro are 1,000 pieces. The opening
        // move's cost of 6000000 paise is those 1,000 pens at ₹60.
        db.execute(
            "INSERT INTO products (business_id, name, unit, sale_price_paise, "
            "purchase_price_paise, stock_micro) VALUES (?, 'Pen', 'Pcs', 10000, 6000, "
            "1000000000)",
            {m_shop.businessId});
        // Has to be read before the next insert, which would replace it with the stock move's row
        // id.
        m_shop.pen = db.lastInsertRowId();
        // The pens came in at ₹60 long before; ink at no cost known.
        db.execute("INSERT INTO stock_moves (business_id, product_id, date, quantity_micro, "
                   "kind, cost_paise) VALUES (?, ?, '2020-01-01', 1000000000, 'opening', 6000000)",
                   {m_shop.businessId, m_shop.pen});
        // Ink gets stock on its product row but no stock move, so there is no cost to draw on when
        // it is sold.
        db.execute(
            "INSERT INTO products (business_id, name, unit, sale_price_paise, "
            "purchase_price_paise, stock_micro) VALUES (?, 'Ink', 'Btl', 5000, 0, "
            "1000000000)",
            {m_shop.businessId});
        m_shop.ink = db.lastInsertRowId();
        // The GSTIN matters to tcsRegister, which expects the PAN inside it, the ten characters
        // after the leading "27": ABCDE1234F.
        m_shop.customerId = party("customer", "Asha Stores", "27ABCDE1234F1Z5");
        // Left without a GSTIN, so that tcsRegister can check that the PAN is then empty.
        m_shop.otherCustomerId = party("customer", "Ravi Traders");
        m_shop.vendorId = party("vendor", "Mill Co");
    }

    // Figures worked by hand: a pen bought at 60 sold 2 × 100 at 18 %.
    void profitOfAnInvoice() {
        // Sale value 2 × 100 = 200, GST 36, total 236; the cost is 2 × 60 = 120 and the profit 80.
        const qint64 id = invoice(
            invoiceBody(m_shop.customerId, "2025-01-10", {line(m_shop.pen, "2", "100", "18")}));
        const QString period = "&from=2025-01-01&to=2025-01-31";
        const QJsonObject bill = get("/business_plus.php?action=bill_wise_pl" + period);
        const QJsonObject row = rowOf(bill.value("data").toArray(), "id", id);
        const QJsonObject party =
            rowOf(get("/business_plus.php?action=party_wise_pl" + period).value("data").toArray(),
                  "party_name", "Asha Stores");
        const QJsonObject sheet =
            get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(id));
        const QJsonObject item = sheet.value("items").toArray().first().toObject();
        // This is the one invoice of January 2025 and it has one line, so the invoice's row, the
        // customer's row, the sheet's head, its line and the period's totals must all show the
        // same three figures.
        for (const QJsonObject& o : {row, party, sheet.value("invoice").toObject(), item,
                                     bill.value("totals").toObject()}) {
            QCOMPARE(num(o, "sale_value"), 200.0);
            QCOMPARE(num(o, "cost"), 120.0);
            QCOMPARE(num(o, "profit"), 80.0);
        }
        // The margin is a percentage of the sale value without GST: 80 / 200 = 40, not 80 / 236.
        QCOMPARE(num(row, "margin"), 40.0);
        QCOMPARE(num(row, "total"), 236.0);
        QCOMPARE(num(party, "invoices"), 1.0);
        QCOMPARE(num(party, "margin"), 40.0);
        QCOMPARE(item.value("product_name").toString(), QStringLiteral("Pen"));
        // Sent as the string "2", the quantity is expected back as a JSON number; a string would
        // read as -12345 here.
        QCOMPARE(num(item, "quantity"), 2.0);
        QCOMPARE(item.value("unit").toString(), QStringLiteral("Pcs"));
    }

    // The flat discount comes off the sale value in proportion to the
    // subtotal (GST's share is no sale); goods cost what their stock was
    // worth when sold: ink that never came in at a cost costs nothing, and a
    // purchase price set later changes no invoice; a loss shows as such.
    void discountAndCurrentPrice() {
        // 10 × 100 at 18 %: 1,180 with GST; 118 off, of which 100 falls on the goods.
        const qint64 discounted =
            invoice(invoiceBody(m_shop.otherCustomerId, "2025-02-03",
                                {line(m_shop.pen, "10", "100", "18")}, {{"flat_discount", "118"}}));
        // Sale value 3 × 50 + 1 × 100 = 250. The ink is the first line and the pen the second,
        // which the checks on items[0] and items[1] below depend on.
        const qint64 withInk = invoice(
            invoiceBody(m_shop.otherCustomerId, "2025-02-04",
                        {line(m_shop.ink, "3", "50", "0"), line(m_shop.pen, "1", "100", "0")}));
        // Sold below cost: 2 × 50 = 100 against 120 for the pens, a loss of 20.
        const qint64 lossMaking = invoice(invoiceBody(m_shop.otherCustomerId, "2025-02-05",
                                                      {line(m_shop.pen, "2", "50", "0")}));
        SqliteDb db;
        db.open(m_server.dbPath());
        // Done after the sale on purpose: a report that used the current purchase price would add
        // 3 × 70 = 210 to the cost of the invoice with ink, making it 270 instead of 60.
        db.execute("UPDATE products SET purchase_price_paise = 7000 WHERE id = ?", {m_shop.ink});

        const QJsonObject bill =
            get("/business_plus.php?action=bill_wise_pl&from=2025-02-01&to=2025-02-28");
        const QJsonArray rows = bill.value("data").toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toObject().value("id").toInteger(), lossMaking);  // newest first
        const QJsonObject d = rowOf(rows, "id", discounted);
        // Sale value 1,000 − 100 = 900, cost 10 × 60 = 600, profit 300; the margin 300 / 900 is
        // given to two decimals, 33.33.
        QCOMPARE(num(d, "sale_value"), 900.0);
        QCOMPARE(num(d, "cost"), 600.0);
        QCOMPARE(num(d, "margin"), 33.33);
        const QJsonObject u = rowOf(rows, "id", withInk);
        QCOMPARE(num(u, "sale_value"), 250.0);
        QCOMPARE(num(u, "cost"), 60.0);  // the pen; the ink nothing
        QCOMPARE(num(u, "profit"), 190.0);
        QCOMPARE(num(u, "margin"), 76.0);
        const QJsonObject l = rowOf(rows, "id", lossMaking);
        // A loss keeps its sign in both figures: 100 − 120 = −20, and −20 / 100 is a margin of −20
        // %.
        QCOMPARE(num(l, "profit"), -20.0);
        QCOMPARE(num(l, "margin"), -20.0);
        const QJsonObject totals = bill.value("totals").toObject();
        // The three invoices together: sales 900 + 250 + 100 = 1,250, cost 600 + 60 + 120 = 780,
        // profit 470.
        QCOMPARE(num(totals, "sale_value"), 1250.0);
        QCOMPARE(num(totals, "cost"), 780.0);
        QCOMPARE(num(totals, "profit"), 470.0);

        // The lines add up to the invoice.
        const QJsonObject sheet =
            get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(withInk));
        const QJsonArray items = sheet.value("items").toArray();
        // The ink's line first: 3 × 50 = 150 at no cost. With the pen's 60 this makes up the 60
        // found on the invoice's row.
        QCOMPARE(num(items[0].toObject(), "cost"), 0.0);
        QCOMPARE(num(items[0].toObject(), "sale_value"), 150.0);
        QCOMPARE(num(items[1].toObject(), "cost"), 60.0);

        // An edit that swaps the pens for ink costs nothing, and back.
        QJsonObject edited =
            invoiceBody(m_shop.otherCustomerId, "2025-02-10", {line(m_shop.ink, "1", "100", "0")});
        // The id tells update_invoice which invoice to replace; the rest of the body is built as
        // for a new one, so this edit also moves the date to 10 February and drops the flat
        // discount.
        edited.insert("id", discounted);
        QCOMPARE(m_server.post("/sales.php?action=update_invoice", edited, m_shop.token).status,
                 200);
        const QString sheetOf =
            QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(discounted);
        QCOMPARE(num(get(sheetOf).value("invoice").toObject(), "cost"), 0.0);
        const QJsonArray edits =
            get("/business_plus.php?action=bill_wise_pl&from=2025-02-01&to=2025-02-28")
                .value("data")
                .toArray();
        // The bill-wise list must follow the edit as well as the invoice's own sheet, since the
        // two are separate reports.
        QCOMPARE(num(rowOf(edits, "id", discounted), "cost"), 0.0);
        // Items, discount and date all go back to what they were at first. The customer's totals
        // checked at the end, 1,250 and 470, hold only if this second edit undoes the first one
        // fully.
        edited.insert("items", QJsonArray{line(m_shop.pen, "10", "100", "18")});
        edited.insert("flat_discount", "118");
        edited.insert("date", "2025-02-03");
        QCOMPARE(m_server.post("/sales.php?action=update_invoice", edited, m_shop.token).status,
                 200);
        // The pens are charged again at what they cost in stock, 10 × 60, and nothing is left of
        // the ink.
        QCOMPARE(num(get(sheetOf).value("invoice").toObject(), "cost"), 600.0);

        const QJsonObject party =
            rowOf(get("/business_plus.php?action=party_wise_pl&from=2025-02-01&to=2025-02-28")
                      .value("data")
                      .toArray(),
                  "party_name", "Ravi Traders");
        // Still three invoices after two edits: an update replaces an invoice and adds none.
        QCOMPARE(num(party, "invoices"), 3.0);
        QCOMPARE(num(party, "sale_value"), 1250.0);
        QCOMPARE(num(party, "profit"), 470.0);
    }

    // The profit totals and the party-wise rows of a period come from sums
    // kept per customer by month and by day; whatever the period's ends
    // (whole months, ragged ends, days within one month), they are the sums
    // of the bill-wise rows, which are read from the invoices themselves.
    // The whole period in one reply (all=1) holds the same rows as its pages.
    void profitOfAnyPeriodAddsUpItsInvoices() {
        // Quotes and a backslash in the name must come through both reports unharmed, because the
        // rows are matched by party_name below.
        const qint64 lower = party("customer", "beta \"mart\" \\ co");
        const qint64 upper = party("customer", "Alpha Agency");
        // The quantities 1 to 9 are all different, and the dates sit on and beside the ends of
        // months and of the periods below, so an invoice wrongly left out or let in changes the
        // sums.
        const QList<std::tuple<qint64, const char*, const char*>> sales{
            {lower, "2023-05-09", "3"}, {upper, "2023-05-10", "2"}, {lower, "2023-05-31", "1"},
            {upper, "2023-06-01", "4"}, {lower, "2023-06-15", "5"}, {upper, "2023-06-30", "6"},
            {lower, "2023-07-05", "7"}, {upper, "2023-07-06", "8"}, {lower, "2023-08-31", "9"}};
        // A flat discount of 10 at 18 % takes 10 / 1.18 = 8.47 off the goods, an amount that must
        // be rounded to the paisa. The kept sums have to agree with the invoices even so.
        for (const auto& [customer, date, qty] : sales)
            invoice(invoiceBody(customer, date, {line(m_shop.pen, qty, "100", "18")},
                                {{"flat_discount", "10"}}));
        // A proforma is no sale.
        invoice(invoiceBody(upper, "2023-06-20", {line(m_shop.pen, "50", "100", "18")},
                            {{"invoice_type", "PROFORMA"}}));

        // The first period takes in six of the nine sales: the 2 and 1 of May, the 4, 5 and 6 of
        // June and the 7 of 5 July, so it needs single days of May and July around a whole June.
        const QList<std::pair<const char*, const char*>> periods{
            {"2023-05-10", "2023-07-05"},  // ragged at both ends
            {"2023-06-01", "2023-06-30"},  // one whole month
            {"2023-06-02", "2023-06-29"},  // days within one month
            {"2023-05-31", "2023-06-01"},  // across a month's end
            {"2023-01-01", "2023-12-31"},  // a whole year
            {"2023-07-07", "2023-08-30"},  // none
        };
        for (const auto& [from, to] : periods) {
            const QString period = QStringLiteral("&from=%1&to=%2").arg(from, to);
            const QString what = period;
            // Only the count and the totals are used from this reply. They are to cover the whole
            // period although the page holds two rows at most.
            const QJsonObject bill =
                get("/business_plus.php?action=bill_wise_pl&limit=2&page=1" + period);
            QJsonArray rows;
            // Five pages of two have room for ten rows, one more than the nine sales there are.
            // Pages past the last row must still answer 200, which get() checks, and add nothing.
            // With more than ten sales in a period this loop would have to go further.
            for (qint64 page = 1; page <= 5; ++page)
                for (const QJsonValue& v :
                     get(QStringLiteral("/business_plus.php?action=bill_wise_pl&limit=2&page=%1")
                             .arg(page) +
                         period)
                         .value("data")
                         .toArray())
                    rows.append(v);
            QCOMPARE(bill.value("total").toInteger(), rows.size());

            // Expected per customer, from the invoices' own rows.
            QMap<QString, std::array<double, 4>> byName;  // invoices, total, sale, cost
            std::array<double, 4> all{};
            for (const QJsonValue& v : rows) {
                const QJsonObject r = v.toObject();
                // The leading 1 counts the invoice, so that adding up the arrays gives the number
                // of invoices along with the three amounts.
                const std::array<double, 4> f{1, num(r, "total"), num(r, "sale_value"),
                                              num(r, "cost")};
                for (size_t i = 0; i < 4; ++i) {
                    // A name seen for the first time starts as an array of zeros, which QMap's
                    // operator[] puts in.
                    byName[r.value("party_name").toString()][i] += f[i];
                    all[i] += f[i];
                }
            }
            const QJsonObject totals = bill.value("totals").toObject();
            // Adding doubles leaves tiny errors, so exact equality would be too strict. Amounts
            // are whole paise (0.01), so a difference below 0.005 means they agree to the paisa.
            QVERIFY2(qAbs(num(totals, "sale_value") - all[2]) < 0.005, qPrintable(what));
            QVERIFY2(qAbs(num(totals, "cost") - all[3]) < 0.005, qPrintable(what));

            // The limit of 500 is far above the two customers who buy here, so one page holds
            // every row and can be set against the total.
            const QJsonObject parties =
                get("/business_plus.php?action=party_wise_pl&limit=500" + period);
            const QJsonArray partyRows = parties.value("data").toArray();
            QCOMPARE(parties.value("total").toInteger(), byName.size());
            // Both reports must give the very same totals object for a period, in the period
            // without sales as well.
            QCOMPARE(parties.value("totals").toObject(), totals);
            QStringList order;
            for (const QJsonValue& v : partyRows) {
                const QJsonObject r = v.toObject();
                // A customer who isn't among the bill-wise rows gets zeros here, so a party row
                // that shows invoices of its own then fails the check on the count.
                const std::array<double, 4> want = byName.value(r.value("party_name").toString());
                order << r.value("party_name").toString();
                QVERIFY2(num(r, "invoices") == want[0], qPrintable(what));
                QVERIFY2(qAbs(num(r, "total") - want[1]) < 0.005, qPrintable(what));
                QVERIFY2(qAbs(num(r, "sale_value") - want[2]) < 0.005, qPrintable(what));
                QVERIFY2(qAbs(num(r, "cost") - want[3]) < 0.005, qPrintable(what));
            }
            // By name, letters' case aside.
            QStringList sorted = order;
            // Sorts a copy by the rule the server should follow; the names as they came must
            // already be in that order.
            std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
                return a.compare(b, Qt::CaseInsensitive) < 0;
            });
            QCOMPARE(order, sorted);

            const QJsonObject whole = get("/business_plus.php?action=bill_wise_pl&all=1" + period);
            // Compares whole rows in sequence, so the reply with all=1 must match the pages in
            // each field and in order too.
            QCOMPARE(whole.value("data").toArray(), rows);
            QCOMPARE(whole.value("total").toInteger(), rows.size());
            QCOMPARE(whole.value("totals").toObject(), totals);
            QVERIFY(whole.value("success").toBool());
        }
    }

    // The totals of a month are the sums over its stored invoices, whatever
    // the page; deleted invoices and proformas are in no register or report.
    void salesRegisterOfAMonth() {
        QList<qint64> ids;
        // Five invoices from 10 to 14 March at prices 100 to 104. Those with odd i, ids[1] and
        // ids[3], are paid in cash and the others are on credit.
        for (int i = 0; i < 5; ++i)
            ids << invoice(invoiceBody(m_shop.customerId, QStringLiteral("2025-03-%1").arg(10 + i),
                                       {line(m_shop.pen, "1", QString::number(100 + i), "18")},
                                       {{"payment_mode", i % 2 ? "Cash" : "Credit"}}));
        // The price of 999 is far from the others, so a proforma counted by mistake would show in
        // the totals at once.
        invoice(invoiceBody(m_shop.customerId, "2025-03-20", {line(m_shop.pen, "1", "999", "18")},
                            {{"invoice_type", "PROFORMA"}}));
        const qint64 gone = invoice(
            invoiceBody(m_shop.customerId, "2025-03-21", {line(m_shop.pen, "1", "500", "5")}));
        // Created and then deleted through the server. The row may still be in the table with
        // deleted_at set, which is why the query below leaves such rows out.
        QCOMPARE(m_server
                     .request("DELETE",
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(gone),
                              {}, m_shop.token)
                     .status,
                 200);

        const QString period = "&from=2025-03-01&to=2025-03-31";
        const QJsonObject page2 =
            get("/accounting.php?action=sales_summary" + period + "&page=2&limit=2");
        // Counts the invoices of the whole period, not of the page: the proforma and the deleted
        // one are not among them.
        QCOMPARE(page2.value("total").toInteger(), 5);
        QCOMPARE(page2.value("page").toInteger(), 2);
        const QJsonArray rows = page2.value("invoices").toArray();
        QCOMPARE(rows.size(), 2);
        // Newest first in pages of two gives 14 and 13 March, then 12 and 11, then 10. Page 2 is
        // therefore ids[2] followed by ids[1].
        QCOMPARE(rows[0].toObject().value("id").toInteger(), ids[2]);
        QCOMPARE(rows[1].toObject().value("id").toInteger(), ids[1]);
        const QJsonObject cash = rows[1].toObject();
        QCOMPARE(cash.value("customer_name").toString(), QStringLiteral("Asha Stores"));
        QCOMPARE(cash.value("payment_mode").toString(), QStringLiteral("Cash"));
        // A cash sale is settled as it is made: nothing is due, though no payment was entered
        // separately.
        QCOMPARE(cash.value("payment_status").toString(), QStringLiteral("PAID"));
        QCOMPARE(num(cash, "due_amount"), 0.0);

        SqliteDb db;
        db.open(m_server.dbPath());
        // Adds up the stored paise without the server's help. Its conditions repeat the register's
        // rules (own business, not deleted, no proforma), so a change to those rules has to be
        // made here too.
        const QVariantMap sums =
            db.query(
                  "SELECT SUM(total_paise) AS t, SUM(paid_paise) AS p, SUM(cgst_paise) AS c, "
                  "SUM(sgst_paise) AS s, SUM(igst_paise) AS i FROM sales_invoices "
                  "WHERE business_id = ? AND deleted_at IS NULL AND invoice_type <> 'PROFORMA' "
                  "AND date LIKE '2025-03-%'",
                  {m_shop.businessId})
                .first();
        const QJsonObject totals = page2.value("totals").toObject();
        // Turns a sum in paise into rupees, the unit of the replies.
        const auto rupees = [&](const char* k) {
            return sums.value(k).toLongLong() / 100.0;
        };
        QCOMPARE(num(totals, "total"), rupees("t"));
        QCOMPARE(num(totals, "paid"), rupees("p"));
        QCOMPARE(num(totals, "due"), rupees("t") - rupees("p"));
        QCOMPARE(num(totals, "cgst"), rupees("c"));
        QCOMPARE(num(totals, "sgst"), rupees("s"));
        QCOMPARE(num(totals, "igst"), rupees("i"));
        // A check by hand beside the one against the database: 510 × 1.18 = 601.80. Each invoice
        // comes out in whole paise, so no rounding gets in. QCOMPARE allows doubles a tiny
        // relative difference, which the product needs.
        QCOMPARE(num(totals, "total"), (100 + 101 + 102 + 103 + 104) * 1.18);

        for (const char* action : {"bill_wise_pl", "tcs_register"}) {
            const QJsonArray all =
                get(QStringLiteral("/business_plus.php?action=") + action + period)
                    .value("data")
                    .toArray();
            // An empty object means that no row carries the deleted invoice's id.
            QVERIFY(rowOf(all, "id", gone).isEmpty());
        }
        QCOMPARE(get("/business_plus.php?action=bill_wise_pl" + period).value("total").toInteger(),
                 5);
    }

    void purchaseRegister() {
        // Ten pens at 60 make 600; 18 % adds 108, split evenly into 54 CGST and 54 SGST because
        // the purchase is within the state, for a total of 708.
        QJsonObject bill{{"vendor_id", QString::number(m_shop.vendorId)},
                         {"date", "2025-04-05"},
                         {"due_date", ""},
                         {"vendor_invoice", "MC-9"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"is_inter_state_manual", "0"},
                         {"round_off", "0"},
                         {"notes", ""},
                         {"items", QJsonArray{line(m_shop.pen, "10", "60", "18")}}};
        QCOMPARE(m_server.post("/purchase.php?action=create_invoice", bill, m_shop.token).status,
                 200);
        const QJsonObject reply =
            get("/accounting.php?action=purchase_summary&from=2025-04-01&to=2025-04-30");
        QCOMPARE(reply.value("total").toInteger(), 1);
        const QJsonObject row = reply.value("invoices").toArray().first().toObject();
        QCOMPARE(row.value("vendor_name").toString(), QStringLiteral("Mill Co"));
        QCOMPARE(row.value("vendor_invoice").toString(), QStringLiteral("MC-9"));
        // Bought on credit with no payment made, so the full 708 is still due.
        QCOMPARE(row.value("payment_status").toString(), QStringLiteral("UNPAID"));
        QCOMPARE(num(row, "total"), 708.0);
        QCOMPARE(num(row, "due_amount"), 708.0);
        const QJsonObject totals = reply.value("totals").toObject();
        QCOMPARE(num(totals, "total"), 708.0);
        QCOMPARE(num(totals, "due"), 708.0);
        QCOMPARE(num(totals, "cgst"), 54.0);
        QCOMPARE(num(totals, "sgst"), 54.0);
        QCOMPARE(num(totals, "igst"), 0.0);
    }

    // Each TCS invoice under its section with its stored amount; sections
    // listed as first seen.
    void tcsRegister() {
        // The tax is taken on the amount with GST: 10 × 100 plus 18 % is 1,180, and 0.1 % of that
        // is 1.18.
        invoice(invoiceBody(m_shop.customerId, "2025-05-02", {line(m_shop.pen, "10", "100", "18")},
                            {{"tcs_section", "206C(1H)"}, {"tcs_rate", "0.1"}}));
        invoice(invoiceBody(m_shop.otherCustomerId, "2025-05-03",
                            {line(m_shop.pen, "1", "1000", "0")},
                            {{"tcs_section", "206C(1)"}, {"tcs_rate", "1"}}));
        // Carries no TCS section, so it must stay out: the register has two rows, not three.
        invoice(invoiceBody(m_shop.customerId, "2025-05-04", {line(m_shop.pen, "1", "100", "0")}));
        const QJsonObject reply =
            get("/business_plus.php?action=tcs_register&from=2025-05-01&to=2025-05-31");
        const QJsonArray rows = reply.value("data").toArray();
        QCOMPARE(rows.size(), 2);
        // The register runs from the oldest invoice, so the one of 2 May comes first, unlike the
        // sales reports, which start with the newest.
        const QJsonObject first = rows[0].toObject();
        QCOMPARE(first.value("tcs_section").toString(), QStringLiteral("206C(1H)"));
        QCOMPARE(num(first, "tcs_rate"), 0.1);
        QCOMPARE(num(first, "collected_on"), 1180.0);
        QCOMPARE(num(first, "tcs_amount"), 1.18);
        QCOMPARE(first.value("customer").toString(), QStringLiteral("Asha Stores"));
        QCOMPARE(first.value("pan").toString(), QStringLiteral("ABCDE1234F"));
        QCOMPARE(rows[1].toObject().value("pan").toString(), QString());
        QCOMPARE(num(rows[1].toObject(), "tcs_amount"), 10.0);
        // 1.18 + 10.00, the sum over both sections.
        QCOMPARE(num(reply, "total"), 11.18);
        const QJsonObject bySection = reply.value("by_section").toObject();
        QCOMPARE(num(bySection, "206C(1H)"), 1.18);
        QCOMPARE(num(bySection, "206C(1)"), 10.0);
        // A JSON object doesn't keep the order of its keys, so the order stands in this array.
        // Sorting by name would put 206C(1) first, since ')' comes before 'H'; the test thus tells
        // first-seen order from sorted.
        QCOMPARE(reply.value("sections").toArray(), (QJsonArray{"206C(1H)", "206C(1)"}));
    }

    // Qt Test calls this before refusals() and then runs that once for each row. The column names
    // and types must match the QFETCH lines there.
    void refusals_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // 422 is for requests wrong in themselves, such as a month 13, a page 0 or an id left out;
        // 404 is for a well-formed id that finds no invoice.
        QTest::newRow("bad date") << "/accounting.php?action=sales_summary&from=2025-13-01" << 422;
        QTest::newRow("bad page") << "/accounting.php?action=purchase_summary&page=0" << 422;
        QTest::newRow("no invoice") << "/business_plus.php?action=invoice_profit" << 422;
        QTest::newRow("unknown invoice")
            << "/business_plus.php?action=invoice_profit&id=999999" << 404;
    }
    void refusals() {
        QFETCH(QString, path);
        QFETCH(int, status);
        // Goes to the server directly, since the get() of this class would fail the test for any
        // status but 200.
        QCOMPARE(m_server.get(path, m_shop.token).status, status);
    }

    // Another business neither finds the invoice nor sees its sales.
    void anotherBusinessSeesNone() {
        const qint64 id = invoice(
            invoiceBody(m_shop.customerId, "2025-06-01", {line(m_shop.pen, "1", "100", "0")}));
        // A second account with a business of its own. The first token is kept and used again
        // below, so both logins must be valid at the same time.
        const QString other =
            m_server.registerAndLogin("Oth", "oth@example.in", "secret1", "Other Shop");
        // The answer is 404, the same as for an id that doesn't exist, so it doesn't reveal that
        // the invoice is there.
        QCOMPARE(m_server
                     .get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(id),
                          other)
                     .status,
                 404);
        // Shows that the sale is there for its own shop; without this the 0 for the other shop
        // below would prove little.
        QCOMPARE(get("/accounting.php?action=sales_summary&from=2025-06-01&to=2025-06-30")
                     .value("total")
                     .toInteger(),
                 1);
        QCOMPARE(m_server.get("/accounting.php?action=sales_summary&from=2025-06-01", other)
                     .json.value("total")
                     .toInteger(),
                 0);
    }
};

// Qt Test finds the slots through the meta-object that moc generates. As the class is declared in
// a .cpp file, that generated code has to be included here, after the class.
QTEST_GUILESS_MAIN(RegistersTest)
}  // namespace test_registers
#include "test_registers.moc"
