// Stock at what it cost, through real HTTP: the closing stock of the balance
// sheet, the cost of goods sold of the profit and loss and the stock
// summary's value all take the weighted average cost of what came in
// (opening stock at its opening price, goods bought at their taxable value),
// never the product's purchase price as it stands, so goods held are no loss,
// goods bought cheap give no cost below zero, and no edit of that price
// changes any period's figures.

#include "core/database/sqlite_db.h"
#include "store/migrations.h"
#include "store/running/running_figures.h"
#include "store/stock_moves.h"
#include "support/test_server.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_stock_at_cost {

namespace {

// Going through a QVariant reads amounts sent as numbers and as text alike; an absent value gives
// 0. The rounding turns 60.5 into exactly 6050, so the tests can compare whole paise.
qint64 paise(const QJsonValue& v) {
    return qRound64(v.toVariant().toDouble() * 100);
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The financial year (April to March) `day` falls in: its first day.
QDate yearOf(const QDate& day) {
    // 31 March 2025 gives 1 April 2024, and 1 April 2025 gives itself. January to March belong to
    // the year that began in the calendar year before.
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

}  // namespace

// The slots and their data rows share one server, and each makes a shop of its own, so stock,
// bills and reports never mix. The counters and ids below do carry over from row to row, which the
// steps naming "the n-th bill" have to allow for.
class StockAtCostTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Counts shops and products together. It is raised before each use, so a shop's tag or an
    // item's name made with it does not come up twice on this server.
    int m_shops = 0;
    QList<qint64> m_bills;  // the ids of the bills made, in order
    // Overwritten by each call of sale(). A credit step or a question about an invoice's cost
    // therefore refers to the sale made last, whatever its date.
    qint64 m_lastSale = 0;

    // One business with a vendor to buy from and a customer to sell to. The token decides whose
    // books a request reads or changes.
    struct Shop {
        QString token;
        qint64 vendor = 0, customer = 0;
    };

    Shop newShop() {
        Shop s;
        const QString tag = QStringLiteral("cost%1").arg(++m_shops);
        s.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                            QStringLiteral("secret1"), tag);
        s.vendor = m_server.addParty(s.token, QStringLiteral("vendor"), QStringLiteral("Vikram"));
        s.customer = m_server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Asha"));
        return s;
    }

    // The opening stock comes in at the purchase price given here: 10 at 40 starts with ₹400 of
    // stock. The sale price of 1,000 is a mere default, since sale() sends its own price with the
    // line.
    qint64 product(const Shop& s, const QString& price, const QString& opening = "0") {
        return m_server.addProduct(s.token, {{"name", QStringLiteral("Item %1").arg(++m_shops)},
                                             {"purchase_price", price},
                                             {"sale_price", "1000"},
                                             {"opening_stock", opening}});
    }

    // The price is before the 18 % GST, and that tax is no part of what the goods cost: 10 at 650
    // put 6,500 into stock, not 7,670. The bill is on credit, so no money moves.
    void bill(const Shop& s, qint64 item, const QString& quantity, const QString& price,
              const QString& date) {
        const HttpResult r =
            m_server.post(QStringLiteral("/purchase.php?action=create_invoice"),
                          {{"vendor_id", QString::number(s.vendor)},
                           {"date", date},
                           {"payment_mode", "Credit"},
                           {"items", QJsonArray{QJsonObject{{"product_id", QString::number(item)},
                                                            {"quantity", quantity},
                                                            {"price", price},
                                                            {"gst_rate", "18"}}}}},
                          s.token);
        QCOMPARE(r.status, 200);
        // Reached only if the bill was accepted, because a failed check above leaves this
        // function. The order in the list is the order in which bills were made, not that of their
        // dates.
        m_bills << r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Sold without GST, so that quantity times price is exactly the sales figure, and the profit
    // can be worked out by hand as that figure less the cost of goods.
    void sale(const Shop& s, qint64 item, const QString& quantity, const QString& price,
              const QString& date) {
        const HttpResult r =
            m_server.post(QStringLiteral("/sales.php?action=create_invoice"),
                          {{"customer_id", QString::number(s.customer)},
                           {"date", date},
                           {"invoice_type", "TAX_INVOICE"},
                           {"payment_mode", "Cash"},
                           {"items", QJsonArray{QJsonObject{{"product_id", QString::number(item)},
                                                            {"quantity", quantity},
                                                            {"price", price},
                                                            {"gst_rate", "0"}}}}},
                          s.token);
        QCOMPARE(r.status, 200);
        m_lastSale = r.json.value("invoice").toObject().value("id").toInteger();
    }

    // All in paise. Closing comes from the balance sheet and summary from the stock summary, two
    // reports the tests expect to agree; cost and profit come from the profit and loss.
    struct Figures {
        qint64 closing = 0, summary = 0, cost = 0, profit = 0;
    };
    // The dates bear on cost and profit alone. The balance sheet and the stock summary are asked
    // for without a period and show the stock as it stands now, even when the period lies in a
    // past year.
    Figures figures(const Shop& s, const QString& from, const QString& to) {
        Figures f;
        for (const QJsonValue& a :
             m_server.get(QStringLiteral("/accounting.php?action=balance_sheet"), s.token)
                 .json.value("assets")
                 .toArray())
            if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
                f.closing = paise(a.toObject().value("debit"));
        f.summary = paise(
            m_server
                .get(QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=50"), s.token)
                .json.value("summary")
                .toObject()
                .value("total_value"));
        const QJsonObject pl =
            m_server
                .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                         .arg(from, to),
                     s.token)
                .json.value("data")
                .toObject();
        // The report's "purchase" field is the cost of the goods sold, not the sum of the bills: a
        // period that bought 10 at 650 and sold none shows 0 here.
        f.cost = paise(pl.value("purchase"));
        f.profit = paise(pl.value("net_profit"));
        return f;
    }

private slots:
    // A product (master price, opening stock), goods bought and sold: the
    // closing stock (balance sheet and stock summary alike), the cost of
    // goods sold and the profit.
    void theStockIsValuedAtWhatItCost_data() {
        // The expected amounts are in paise, with the digit separator standing where the decimal
        // point of the rupees would: 544'50 is ₹544.50.
        QTest::addColumn<QString>("master");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QStringList>("bought");      // "quantity price"
        QTest::addColumn<QString>("sold");            // quantity at ₹1,000
        QTest::addColumn<QList<qint64>>("expected");  // closing, cost, profit
        // Ten at 650 are worth 6,500, although the master price of 600 would make them 6,000. With
        // nothing sold, the purchase is neither a cost nor a loss.
        QTest::newRow("₹600 master, 10 bought at ₹650, none sold")
            << "600"
            << "0" << QStringList{"10 650"} << "0" << QList<qint64>{6500'00, 0, 0};
        // 605 was paid for ten. One leaves at 60.50, nine stay at 544.50, and 1,000 - 60.50 leaves
        // a profit of 939.50. Valued at the master price, the stock would exceed what was paid,
        // and the cost would fall below zero.
        QTest::newRow("bought below the master price, one sold")
            << "600"
            << "0" << QStringList{"10 60.50"} << "1" << QList<qint64>{544'50, 60'50, 939'50};
        // 10 at 40, 10 at 50 and 20 at 65 cost 2,200 for 40 units, 55 each. Eight sold take out
        // 440, 32 stay at 1,760, and sales of 8,000 leave 7,560.
        QTest::newRow("opening stock and two prices averaged")
            << "40"
            << "10" << QStringList{"10 50", "20 65"} << "8"
            << QList<qint64>{1760'00, 440'00, 7560'00};
        // 5 at 40 and 5 at 48 cost 440. Once all ten are sold, the whole 440 is cost and no paisa
        // of rounding may stay behind as stock.
        QTest::newRow("nothing held after all is sold")
            << "40"
            << "5" << QStringList{"5 48"} << "10" << QList<qint64>{0, 440'00, 9560'00};
    }
    void theStockIsValuedAtWhatItCost() {
        QFETCH(QString, master);
        QFETCH(QString, opening);
        QFETCH(QStringList, bought);
        QFETCH(QString, sold);
        QFETCH(QList<qint64>, expected);
        const Shop s = newShop();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const qint64 item = product(s, master, opening);
        // Each entry is one bill, "quantity price", dated today like the sale. The bills are
        // entered first, so the sale draws on the average of them all.
        for (const QString& b : std::as_const(bought)) {
            const QStringList parts = b.split(QLatin1Char(' '));
            bill(s, item, parts.at(0), parts.at(1), today);
        }
        // A sold quantity of "0" stands for no invoice at all, not for an invoice over nothing.
        if (sold != QLatin1String("0"))
            sale(s, item, sold, "1000", today);
        const Figures f = figures(s, today, today);
        QCOMPARE(f.closing, expected.at(0));
        QCOMPARE(f.summary, expected.at(0));
        QCOMPARE(f.cost, expected.at(1));
        // Follows from the figures expected above, and is spelled out because it is a rule of its
        // own: cheap purchases must not turn the cost of goods into a gain.
        QVERIFY(f.cost >= 0);
        QCOMPARE(f.profit, expected.at(2));
        // The summary's row shows the average cost of a unit as its price.
        const QJsonObject row =
            m_server
                .get(QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=50"), s.token)
                .json.value("data")
                .toArray()
                .first()
                .toObject();
        // The shop has a single product, so the first row is that product, and its value has to
        // equal the total of the whole summary.
        QCOMPARE(paise(row.value("stock_value")), expected.at(0));
    }

    // A year closed with a profit of ₹600 (10 bought at ₹40, 5 sold at
    // ₹160): a master price changed from ₹40 to ₹400 afterwards, in the form
    // or in bulk, changes neither that year's figures nor today's stock.
    void aMasterPriceChangesNoPeriod() {
        // The period is the financial year that ended in March of the last calendar year: run in
        // 2026, it goes from 1 April 2024 to 31 March 2025. It is therefore over on whatever day
        // the test runs.
        const Shop s = newShop();
        const qint64 item = product(s, "40");
        const int year = QDate::currentDate().addYears(-1).year();
        const QString from = QStringLiteral("%1-04-01").arg(year - 1);
        const QString to = QStringLiteral("%1-03-31").arg(year);
        bill(s, item, "10", "40", QStringLiteral("%1-05-10").arg(year - 1));
        sale(s, item, "5", "160", QStringLiteral("%1-06-10").arg(year - 1));
        // The lock covers the year through its last day, and it is set after the bill and the sale
        // because both are dated inside it. The price changes that follow must still be accepted,
        // as a product's price is no document of that year.
        QCOMPARE(m_server
                     .post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                           {{"locked_until", to}}, s.token)
                     .status,
                 200);
        const Figures before = figures(s, from, to);
        // Five sold at 160 bring 800. They cost 5 × 40 = 200, which leaves 600, and the five still
        // held are worth the other 200.
        QCOMPARE(before.profit, 600'00);
        QCOMPARE(before.closing, 200'00);
        // The request carries the id and the one field to change. At the new price the five held
        // would be worth 2,000 and the five sold would have cost as much; neither figure may
        // appear afterwards.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=update"),
                           {{"id", item}, {"purchase_price", "400"}}, s.token)
                     .status,
                 200);
        // The same price once more through the bulk route, which is a request of its own and so
        // must leave the past alone just as the form does.
        QCOMPARE(
            m_server
                .post(QStringLiteral("/inventory.php?action=bulk_update"),
                      {{"items", QJsonArray{QJsonObject{{"id", item}, {"purchase_price", "400"}}}}},
                      s.token)
                .status,
            200);
        const Figures after = figures(s, from, to);
        QCOMPARE(after.profit, before.profit);
        QCOMPARE(after.cost, before.cost);
        QCOMPARE(after.closing, before.closing);
        // The stock summary is held against the balance sheet's figure from before the change, so
        // the two reports cannot drift together to a new value unnoticed.
        QCOMPARE(after.summary, before.closing);
    }

    // A debit note by value naming a bill (a rate difference, no goods back):
    // 10 bought at ₹650 + 18 %, a note of ₹1,180 (₹1,000 and its GST) takes
    // ₹100 off what each cost, so the goods held are worth ₹550 each and
    // the cost of those sold falls with them; the cost of goods never dips
    // by the whole note. Deleting the note puts the cost back.
    void aDebitNoteByValueLowersWhatTheGoodsCost_data() {
        QTest::addColumn<QString>("sold");            // quantity at ₹1,000
        QTest::addColumn<bool>("deleted");            // the note deleted again
        QTest::addColumn<QList<qint64>>("expected");  // closing, cost, profit
        // The note of 1,180 holds 1,000 before 18 % GST. Taken off the 6,500 paid, it leaves 5,500
        // for ten, 550 each. With none sold, the whole reduction stays in the stock and the cost
        // of goods is 0.
        QTest::newRow("none sold") << "0" << false << QList<qint64>{5500'00, 0, 0};
        // Four sold at 550 cost 2,200 and six stay at 3,300. Sales of 4,000 leave 1,800. Had the
        // whole 1,000 gone against the cost of goods, the cost would have been 1,600.
        QTest::newRow("four sold") << "4" << false << QList<qint64>{3300'00, 2200'00, 1800'00};
        // With the note gone, the unit cost is 650 again: four cost 2,600, six are worth 3,900 and
        // the profit is 1,400. The sale was made while the note stood, so its cost has to be
        // worked out anew.
        QTest::newRow("four sold, the note deleted")
            << "4" << true << QList<qint64>{3900'00, 2600'00, 1400'00};
    }
    void aDebitNoteByValueLowersWhatTheGoodsCost() {
        QFETCH(QString, sold);
        QFETCH(bool, deleted);
        QFETCH(QList<qint64>, expected);
        const Shop s = newShop();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const qint64 item = product(s, "600");
        bill(s, item, "10", "650", today);
        // A debit note refers to its bill by number, whereas bill() keeps the id, so the number is
        // read back from the list. The shop has one bill, hence the first row.
        const QString number =
            m_server.get(QStringLiteral("/purchase.php?action=invoices&page=1&limit=5"), s.token)
                .json.value("data")
                .toArray()
                .first()
                .toObject()
                .value("invoice_number")
                .toString();
        // Without a number the note would name no bill, and the figures below would test something
        // else.
        QVERIFY(!number.isEmpty());
        // The note gives an amount and no items: goods do not go back, so the quantity held stays
        // ten and just its cost changes.
        const HttpResult note =
            m_server.post(QStringLiteral("/purchase.php?action=create_debit_note"),
                          {{"vendor_id", QString::number(s.vendor)},
                           {"date", today},
                           {"amount", "1180"},
                           {"reason", "Rate difference"},
                           {"invoice_ref", number}},
                          s.token);
        QCOMPARE(note.status, 200);
        if (sold != QLatin1String("0"))
            sale(s, item, sold, "1000", today);
        if (deleted) {
            // The deletion comes after the sale on purpose, so that the note is already part of
            // what the sold goods cost when it is taken away.
            const qint64 id =
                m_server.get(QStringLiteral("/purchase.php?action=debit_notes"), s.token)
                    .json.value("data")
                    .toArray()
                    .first()
                    .toObject()
                    .value("id")
                    .toInteger();
            QCOMPARE(
                m_server
                    .request(QStringLiteral("DELETE"),
                             QStringLiteral("/purchase.php?action=delete_debit_note&id=%1").arg(id),
                             {}, s.token)
                    .status,
                200);
        }
        const Figures f = figures(s, today, today);
        // The extra parentheses keep the commas inside the braces from being read as separate
        // arguments of the macro.
        QCOMPARE((QList<qint64>{f.closing, f.cost, f.profit}), expected);
        QCOMPARE(f.summary, expected.at(0));
    }

    // Stock at a moving average, in date order: goods long sold lend the
    // goods held no value, a period that only bought costs nothing, goods
    // sent back leave at what the vendor takes them back at, goods a
    // customer returns come back at what their sale took out, and a bill
    // dated before a sale, made or deleted after it, changes what the sale
    // cost. A product with no opening stock; steps "what day quantity
    // price", all at 0 % GST.
    void stockAtAMovingAverageAcrossTime_data() {
        // bill, sale, receive (an order), return (of it), credit (the last
        // sale, whole), delete (the bill made n-th)
        QTest::addColumn<QStringList>("steps");
        // The P&L's and the dashboard's: year or month; lastYear: the P&L
        // of the year before this one (the dashboard shows no such period).
        QTest::addColumn<QString>("period");
        QTest::addColumn<QList<qint64>>("expected");  // closing stock, cost of goods, profit
        // The first ten came and went in March, before this year's first day. What is held is the
        // later ten at 200, worth 2,000; an average over both purchases would value them at 150
        // each, 1,500 in all.
        QTest::newRow("sold out before the year's end, bought again after")
            << QStringList{"bill mar5 10 100", "sale mar10 10 150", "bill dec5 10 200"} << "year"
            << QList<qint64>{2000'00, 0, 0};
        // The same case across a month's end, where the period asked for starts on the very day of
        // the second bill.
        QTest::newRow("sold out in a month, bought again the next")
            << QStringList{"bill lastMonth5 10 100", "sale lastMonth10 10 150",
                           "bill monthStart 10 200"}
            << "month" << QList<qint64>{2000'00, 0, 0};
        // 10 at 100 and 10 at 200 are worth 3,000, on average 150. The one sent back leaves at the
        // 100 the vendor credits, so 2,900 stays; at the average it would be 2,850.
        QTest::newRow("one of the goods received sent back at its price")
            << QStringList{"receive today 10 100", "bill today 10 200", "return today 1 100"}
            << "year" << QList<qint64>{2900'00, 0, 0};
        // The sale takes out 5 × 100 = 500, and the second bill lifts the stock to 2,500 for 15.
        // The five come back at 500, giving 3,000 and a cost of 0 for the year. At the average of
        // that day they would bring in about 833.
        QTest::newRow("goods returned by a customer come back at what their sale took out")
            << QStringList{"bill ly1 10 100", "sale ly2 5 150", "bill ly3 10 200", "credit ly4"}
            << "lastYear" << QList<qint64>{3000'00, 0, 0};
        // When the sale is entered, its goods cost 100 each. The later bill is dated before it, so
        // the average becomes 4,000 / 20 = 200: the sale costs 2,000 against 1,800 of sales, a
        // loss of 200.
        QTest::newRow("a bill dated before a sale, made after it")
            << QStringList{"bill ly1 10 100", "sale ly2 10 180", "bill ly1 10 300"} << "lastYear"
            << QList<qint64>{2000'00, 2000'00, -200'00};
        // The sale was first costed at the average of 200. Without the second bill its ten units
        // cost 100 each, 1,000 in all, and sales of 1,800 leave 800. What is held is the third
        // bill's ten at 50.
        QTest::newRow("a bill dated before a sale, deleted after it")
            << QStringList{"bill ly1 10 100", "bill ly1 10 300", "sale ly2 10 180",
                           "bill ly3 10 50", "delete 2"}
            << "lastYear" << QList<qint64>{500'00, 1000'00, 800'00};
    }
    void stockAtAMovingAverageAcrossTime() {
        QFETCH(QStringList, steps);
        QFETCH(QString, period);
        QFETCH(QList<qint64>, expected);
        const Shop s = newShop();
        // A purchase price of 0 keeps the master price out of the figures: a value in the results
        // can come from the documents of the steps alone.
        const qint64 item = product(s, "0");
        const QDate today = QDate::currentDate();
        const QDate year = yearOf(today), month(today.year(), today.month(), 1);
        // The days are counted from the first of April and of the month, so they keep their place
        // in the year. "dec5" is held back to today while December is still ahead, and the "ly"
        // days run through May of last year, a few days apart and in that order.
        const QHash<QString, QDate> days{
            {"mar5", year.addDays(-27)},
            {"mar10", year.addDays(-22)},
            {"dec5", std::min(today, year.addMonths(8).addDays(4))},
            {"lastMonth5", month.addMonths(-1).addDays(4)},
            {"lastMonth10", month.addMonths(-1).addDays(9)},
            {"monthStart", month},
            {"today", today},
            {"ly1", year.addYears(-1).addMonths(1)},
            {"ly2", year.addYears(-1).addMonths(1).addDays(10)},
            {"ly3", year.addYears(-1).addMonths(1).addDays(20)},
            {"ly4", year.addYears(-1).addMonths(1).addDays(30)},
        };
        // Set by a "receive" step and read by a later "return", which sends goods back against the
        // same order line. A return therefore has to come after a receive in its row.
        qint64 order = 0, line = 0;
        // The list of bills goes on growing from row to row, so the n-th bill of this row stands n
        // - 1 places after the length noted here.
        const qsizetype billsBefore = m_bills.size();
        for (const QString& step : std::as_const(steps)) {
            const QStringList p = step.split(QLatin1Char(' '));
            // For "delete 2" the second word is a number and not a day. It is found in no table,
            // which gives an empty date that the delete branch does not use.
            const QString day = iso(days.value(p.at(1)));
            if (p.at(0) == QLatin1String("bill")) {
                bill(s, item, p.at(2), p.at(3), day);
            } else if (p.at(0) == QLatin1String("sale")) {
                sale(s, item, p.at(2), p.at(3), day);
            } else if (p.at(0) == QLatin1String("credit")) {
                // The request names the invoice and no items, so the sale is credited as a whole.
                QCOMPARE(
                    m_server
                        .post(
                            QStringLiteral("/sales.php?action=create_credit_note"),
                            {{"invoice_id", m_lastSale}, {"date", day}, {"reason", "Sales Return"}},
                            s.token)
                        .status,
                    200);
            } else if (p.at(0) == QLatin1String("delete")) {
                QCOMPARE(m_server
                             .request(QStringLiteral("DELETE"),
                                      QStringLiteral("/purchase.php?action=delete_invoice&id=%1")
                                          .arg(m_bills.value(billsBefore + p.at(1).toInt() - 1)),
                                      {}, s.token)
                             .status,
                         200);
            } else if (p.at(0) == QLatin1String("receive")) {
                // The price is given with the order; the receipt below sends the order line and a
                // quantity alone. The goods thus come into stock at the order's price, 100 in the
                // row that uses this.
                const QJsonObject ordered =
                    m_server
                        .post(
                            QStringLiteral("/purchase.php?action=create_purchase_order"),
                            {{"vendor_id", QString::number(s.vendor)},
                             {"date", day},
                             {"items", QJsonArray{QJsonObject{{"product_id", QString::number(item)},
                                                              {"quantity", p.at(2)},
                                                              {"price", p.at(3)},
                                                              {"gst_rate", "0"}}}}},
                            s.token)
                        .json.value("order")
                        .toObject();
                order = ordered.value("id").toInteger();
                // Receipts and returns name the line of the order, not the product, so the id of
                // its one line is read once the order exists. If the order has no lines, value(0)
                // gives 0.
                line = m_server.orderLines(s.token, order).value(0);
                QCOMPARE(m_server
                             .post(QStringLiteral("/purchase.php?action=receive_goods"),
                                   {{"order_id", order},
                                    {"date", day},
                                    {"payment_mode", "Credit"},
                                    {"items", QJsonArray{QJsonObject{{"order_item_id", line},
                                                                     {"quantity", p.at(2)}}}}},
                                   s.token)
                             .status,
                         200);
            } else {
                // The last branch is "return". It sends the line and the quantity; the price
                // written in the step is not sent and just tells the reader what the vendor
                // credits.
                QCOMPARE(m_server
                             .post(QStringLiteral("/purchase.php?action=create_purchase_return"),
                                   {{"order_id", order},
                                    {"date", day},
                                    {"items", QJsonArray{QJsonObject{{"order_item_id", line},
                                                                     {"quantity", p.at(2)}}}}},
                                   s.token)
                             .status,
                         200);
            }
        }
        // "lastYear" runs up to the day before this financial year begins. The other two periods
        // start with the year or the month and end today.
        const bool lastYear = period == QLatin1String("lastYear");
        const QDate from = lastYear                          ? year.addYears(-1)
                           : period == QLatin1String("year") ? year
                                                             : month;
        const Figures f = figures(s, iso(from), iso(lastYear ? year.addDays(-1) : today));
        // The closing stock is today's, also in the rows about last year. They hold because no
        // document of theirs is dated later.
        QCOMPARE(f.closing, expected.at(0));
        QCOMPARE(f.summary, expected.at(0));
        QCOMPARE(f.cost, expected.at(1));
        QCOMPARE(f.profit, expected.at(2));
        if (lastYear)
            return;
        // The dashboard takes the period as a word, the same one the row carries, and works out
        // its own dates. Its profit has to match the report that was given them.
        QCOMPARE(paise(m_server.get(QStringLiteral("/dashboard.php?period=") + period, s.token)
                           .json.value("data")
                           .toObject()
                           .value("period_profit")),
                 expected.at(2));
    }

    // A document edited or deleted is as if typed right, or never, the first
    // time; goods sold before they are bought cost what their units cost.
    // Last year's days d1 < d2 < d3 < d4; steps "bill day quantity price",
    // "sale day quantity price", "edit n quantity price" (the n-th bill),
    // "delete n", "credit day" (the last sale, whole), "uncredit" (that note
    // deleted). At 0 % GST.
    void aDocumentIsAsIfTypedRightTheFirstTime_data() {
        QTest::addColumn<QString>("master");  // the product's purchase price
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("period");  // "from to": the cost of goods of it
        // closing stock, what the last sale cost, the period's cost of goods
        QTest::addColumn<QList<qint64>>("expected");
        // Left as it is, the slip costs the sale too much: 1,000 and 3,000 for 20 units make 200
        // each, so the five sold would cost 1,000. The two rows that use it mend this in different
        // ways.
        const QStringList slip{"bill d1 10 100", "bill d2 10 300", "sale d2 5 150"};
        // Without the second bill, ten at 100 remain: five sold cost 500 and five stay at 500. The
        // period is the one day on which both the deleted bill and the sale stand.
        QTest::newRow("a bill deleted after a sale of its day")
            << "100" << slip + QStringList{"delete 2"} << "d2 d2"
            << QList<qint64>{500'00, 500'00, 500'00};
        // Now 20 units cost 2,000, 100 each. The sale falls to 500, and the 15 held are worth
        // 1,500.
        QTest::newRow("a bill's slip corrected after a sale of its day")
            << "100" << slip + QStringList{"edit 2 10 100"} << "d2 d2"
            << QList<qint64>{1500'00, 500'00, 500'00};
        // With the bill gone, the shop sells goods it never bought. They leave at the product's
        // purchase price, here 0, and not at the 300 that the deleted bill would suggest. The
        // quantity is below zero, but no value goes with it.
        QTest::newRow("a deleted bill's price is no average")
            << "0" << QStringList{"bill d1 10 300", "delete 1", "sale d2 5 150"} << "d1 d2"
            << QList<qint64>{0, 0, 0};
        // 9.75 sold with no stock cost 975 at the purchase price. The first bill fills that gap
        // and leaves 0.25, worth 25. The next ten cost 1,000 and run 9.75 short again, and the
        // last bill leaves 10.25, worth 1,025. The period's cost is 975 + 1,000.
        QTest::newRow("sold before bought, bought, sold, bought")
            << "100"
            << QStringList{"sale d1 9.75 150", "bill d2 10 100", "sale d3 10 150", "bill d4 20 100"}
            << "d1 d4" << QList<qint64>{1025'00, 1000'00, 1975'00};
        // The stock stands at 500 + 4,000 = 4,500 before the credit note, which brings five back
        // at 500. Deleting it takes out that same 500. At the average of 250 it would take out
        // 1,250 and leave 3,750.
        QTest::newRow("a sales return deleted takes out what it brought in")
            << "100"
            << QStringList{"bill d1 10 100", "sale d2 5 150", "bill d3 10 400", "credit d4",
                           "uncredit"}
            << "d4 d4" << QList<qint64>{4500'00, 500'00, 0};
    }
    void aDocumentIsAsIfTypedRightTheFirstTime() {
        QFETCH(QString, master);
        QFETCH(QStringList, steps);
        QFETCH(QString, period);
        QFETCH(QList<qint64>, expected);
        const Shop s = newShop();
        const qint64 item = product(s, master);
        // Seven months into last year is 1 November, and the other days follow within the same
        // month. The dates lie in one finished financial year, so the day of the run does not
        // shift them across a boundary.
        const QDate start = yearOf(QDate::currentDate()).addYears(-1).addMonths(7);
        const QHash<QString, QString> days{{"d1", iso(start)},
                                           {"d2", iso(start.addDays(3))},
                                           {"d3", iso(start.addDays(10))},
                                           {"d4", iso(start.addDays(20))}};
        const qsizetype billsBefore = m_bills.size();
        // The id of the credit note, kept from a "credit" step for the "uncredit" that follows it.
        qint64 note = 0;
        for (const QString& step : std::as_const(steps)) {
            const QStringList p = step.split(QLatin1Char(' '));
            const QString what = p.at(0);
            if (what == QLatin1String("bill")) {
                bill(s, item, p.at(2), p.at(3), days.value(p.at(1)));
            } else if (what == QLatin1String("sale")) {
                sale(s, item, p.at(2), p.at(3), days.value(p.at(1)));
            } else if (what == QLatin1String("edit") || what == QLatin1String("delete")) {
                // Here the second word counts the bills of this row from one. The id is found from
                // the place at which the row's bills begin in the shared list.
                const qint64 id = m_bills.value(billsBefore + p.at(1).toInt() - 1);
                // An edit sends the whole document anew with the step's quantity and price. The
                // step gives no date, so the bill's own is read back first; another date could
                // move the bill past the sale and change what is being tested.
                const HttpResult r =
                    what == QLatin1String("delete")
                        ? m_server.request(
                              QStringLiteral("DELETE"),
                              QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(id),
                              {}, s.token)
                        : m_server.post(
                              QStringLiteral("/purchase.php?action=update_invoice"),
                              {{"id", id},
                               {"vendor_id", QString::number(s.vendor)},
                               {"date", m_server
                                            .get(QStringLiteral("/purchase.php?action=invoice_"
                                                                "detail&id=%1")
                                                     .arg(id),
                                                 s.token)
                                            .json.value("invoice")
                                            .toObject()
                                            .value("date")
                                            .toString()},
                               {"payment_mode", "Credit"},
                               {"items",
                                QJsonArray{QJsonObject{{"product_id", QString::number(item)},
                                                       {"quantity", p.at(2)},
                                                       {"price", p.at(3)},
                                                       {"gst_rate", "18"}}}}},
                              s.token);
                QCOMPARE(r.status, 200);
            } else if (what == QLatin1String("credit")) {
                QCOMPARE(m_server
                             .post(QStringLiteral("/sales.php?action=create_credit_note"),
                                   {{"invoice_id", m_lastSale},
                                    {"date", days.value(p.at(1))},
                                    {"reason", "Sales Return"}},
                                   s.token)
                             .status,
                         200);
                // The note's id is taken from the list of notes. The shop has made one, so it is
                // the first row.
                note = m_server.get(QStringLiteral("/sales.php?action=credit_notes"), s.token)
                           .json.value("data")
                           .toArray()
                           .first()
                           .toObject()
                           .value("id")
                           .toInteger();
            } else {
                // The last branch is "uncredit", which deletes the note remembered above.
                QCOMPARE(
                    m_server
                        .request(
                            QStringLiteral("DELETE"),
                            QStringLiteral("/sales.php?action=delete_credit_note&id=%1").arg(note),
                            {}, s.token)
                        .status,
                    200);
            }
        }
        const QStringList range = period.split(QLatin1Char(' '));
        const Figures f = figures(s, days.value(range.at(0)), days.value(range.at(1)));
        // Asked for after all steps have run, so this is the sale's cost as later edits and
        // deletions left it, not the cost at the time it was entered.
        const qint64 saleCost =
            paise(m_server
                      .get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1")
                               .arg(m_lastSale),
                           s.token)
                      .json.value("invoice")
                      .toObject()
                      .value("cost"));
        // Three different views are compared at once: the balance sheet's stock, the cost shown on
        // the single invoice, and the cost of goods in the period's profit and loss.
        QCOMPARE((QList<qint64>{f.closing, saleCost, f.cost}), expected);
        QCOMPARE(f.summary, expected.at(0));
    }

    // Goods sold before they are bought leave at the purchase price (4 at
    // ₹100); the bill that fills the shortfall brings them at its own price
    // (₹150): the ₹200 difference is a cost of the bill's day, on no
    // invoice, and the profit reports show it beside their totals, where
    // their cost and the profit and loss's cost of goods part.
    void aShortfallsDifferenceStandsBesideTheInvoices() {
        const Shop s = newShop();
        const qint64 item = product(s, "100");
        const QDate start = yearOf(QDate::currentDate()).addYears(-1).addMonths(7);
        // Entered and dated before the bill, so nothing is in stock and the four units leave at
        // the master price: 4 × 100 = 400.
        sale(s, item, "4", "200", iso(start));
        bill(s, item, "10", "150", iso(start.addDays(2)));
        const QString period =
            QStringLiteral("&from=%1&to=%2").arg(iso(start), iso(start.addDays(2)));
        const QJsonObject totals =
            m_server.get(QStringLiteral("/business_plus.php?action=bill_wise_pl") + period, s.token)
                .json.value("totals")
                .toObject();
        // The reports by invoice keep the 400 at which the sale went out. The 4 × (150 - 100) =
        // 200 that came to light with the bill is given beside it, since it belongs to no single
        // invoice.
        QCOMPARE(paise(totals.value("cost")), 400'00);
        QCOMPARE(paise(totals.value("stock_differences")), 200'00);
        const Figures f = figures(s, iso(start), iso(start.addDays(2)));
        // The profit and loss has no such split: its cost of goods is the 400 and the 200
        // together. The bill's 1,500 is thereby used up, 4 × 150 as cost and 6 × 150 still in
        // stock.
        QCOMPARE(f.cost, 600'00);
        QCOMPARE(f.closing, 6 * 150'00);
    }

    // An item's opening stock read from Tally stands at the start of the
    // books it comes from: a voucher of Tally dated before the import sells
    // it at its opening price (50 at ₹120), whichever year it falls in.
    void tallyOpeningStockStandsBeforeItsVouchers_data() {
        QTest::addColumn<int>("daysBack");
        QTest::newRow("a voucher of this year") << 0;
        QTest::newRow("a voucher of last year") << 400;
    }
    // The import happens today, while the voucher is dated in the past. If the opening stock
    // counted from the import, the voucher would find nothing in stock on its own date.
    void tallyOpeningStockStandsBeforeItsVouchers() {
        QFETCH(int, daysBack);
        const Shop s = newShop();
        const QDate today = QDate::currentDate();
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=upsert_from_tally"),
                           {{"name", "Tally Bolt"},
                            {"unit", "Nos"},
                            {"opening_stock", 50},
                            {"purchase_price", 120},
                            {"sale_price", 150}},
                           s.token)
                     .status,
                 200);
        // Three days ago, but not before this financial year began: on 2 April it is 1 April.
        // Going back 400 days more is longer than a year, so the second row lands before this
        // year's start.
        const QDate day = std::max(yearOf(today), today.addDays(-3)).addDays(-daysBack);
        // A Tally voucher names its party and its item by name, not by id. The item's name has to
        // be the one imported above for the sale to draw on that stock.
        const HttpResult voucher = m_server.post(
            QStringLiteral("/sales.php?action=upsert_from_tally"),
            {{"type", "Sales"},
             {"party", "Asha"},
             {"date", iso(day)},
             {"voucher_no", "T-1"},
             {"narration", ""},
             {"items",
              QJsonArray{QJsonObject{
                  {"name", "Tally Bolt"}, {"qty", "4"}, {"rate", "150"}, {"amount", "600"}}}},
             {"subtotal", "600"},
             {"cgst", "0"},
             {"sgst", "0"},
             {"igst", "0"},
             {"total", "600"}},
            s.token);
        QCOMPARE(voucher.status, 200);
        const QJsonObject sheet =
            m_server
                .get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1")
                         .arg(voucher.json.value("id").toInteger()),
                     s.token)
                .json.value("invoice")
                .toObject();
        // Four units at the opening price of 120, while the voucher sells them at 150. The stock
        // keeps the other 46 at 120, which is 5,520.
        QCOMPARE(paise(sheet.value("cost")), 480'00);
        const Figures f = figures(s, iso(day), iso(today));
        QCOMPARE(f.closing, 46 * 120'00);
    }

    // Last year's INV-0001: 8 of an item bought at ₹300 and 5 of a service
    // saved with no purchase price (it cost nothing), ₹6,500 of sales. The
    // service's price set to ₹350 in the form, then ₹380 by an import,
    // changes no profit report of that year.
    void aClosedYearsProfitStaysWhatItWas() {
        // Both lines of the invoice are needed: the tracked item takes its cost from stock, while
        // the service has no stock to take one from and could fall back on the product's present
        // price.
        const Shop s = newShop();
        const QDate year = yearOf(QDate::currentDate());
        const qint64 item = product(s, "300");
        const qint64 service = m_server.addProduct(
            s.token, {{"name", "Delivery"}, {"purchase_price", "0"}, {"track_stock", "0"}});
        // Dated a month before the sale, so the eight units are there to be sold, and all of them
        // go: 8 × 300 = 2,400 of cost.
        bill(s, item, "8", "300", iso(year.addDays(-60)));
        const auto line = [](qint64 id, const char* quantity) {
            return QJsonObject{{"product_id", QString::number(id)},
                               {"quantity", quantity},
                               {"price", "500"},
                               {"gst_rate", "0"}};
        };
        // Thirteen units at 500 bring 6,500. The service adds nothing to the cost, so the profit
        // is 6,500 - 2,400 = 4,100.
        const QJsonObject invoice =
            m_server
                .post(QStringLiteral("/sales.php?action=create_invoice"),
                      {{"customer_id", QString::number(s.customer)},
                       {"date", iso(year.addDays(-30))},
                       {"invoice_type", "TAX_INVOICE"},
                       {"payment_mode", "Cash"},
                       {"items", QJsonArray{line(item, "8"), line(service, "5")}}},
                      s.token)
                .json.value("invoice")
                .toObject();
        // The invoice is the first of its shop. The check also makes sure that it was accepted
        // before the reports are read.
        QCOMPARE(invoice.value("invoice_number").toString(), QStringLiteral("INV-0001"));
        const QString lastYear =
            QStringLiteral("&from=%1&to=%2").arg(iso(year.addYears(-1)), iso(year.addDays(-1)));
        // Collects ten figures in a fixed order: cost and profit from the bill's row, the totals,
        // the customer's row and the invoice's own sheet, and then the cost of each of the two
        // lines. It reads the reports afresh on each call.
        const auto profits = [&] {
            QList<qint64> out;
            const QJsonObject bills =
                m_server
                    .get(QStringLiteral("/business_plus.php?action=bill_wise_pl") + lastYear,
                         s.token)
                    .json;
            const QJsonObject parties =
                m_server
                    .get(QStringLiteral("/business_plus.php?action=party_wise_pl") + lastYear,
                         s.token)
                    .json;
            const QJsonObject sheet =
                m_server
                    .get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1")
                             .arg(invoice.value("id").toInteger()),
                         s.token)
                    .json;
            for (const QJsonObject& o : {bills.value("data").toArray().first().toObject(),
                                         bills.value("totals").toObject(),
                                         parties.value("data").toArray().first().toObject(),
                                         sheet.value("invoice").toObject()})
                out << paise(o.value("cost")) << paise(o.value("profit"));
            for (const QJsonValue& i : sheet.value("items").toArray())
                out << paise(i.toObject().value("cost"));
            return out;
        };
        // Four times 2,400 and 4,100, one pair for each report, then 2,400 for the item and 0 for
        // the service.
        const QList<qint64> expected{2400'00, 4100'00, 2400'00, 4100'00, 2400'00,
                                     4100'00, 2400'00, 4100'00, 2400'00, 0};
        QCOMPARE(profits(), expected);
        // Taken at the new price, the five units of service would cost 1,750, and the profit would
        // drop from 4,100 to 2,350.
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=update"),
                           {{"id", service}, {"purchase_price", "350"}}, s.token)
                     .status,
                 200);
        QCOMPARE(profits(), expected);
        QJsonObject row;
        // The import row holds all of these columns, but just the name and the purchase price are
        // filled in afterwards. The name ties it to the service made above.
        for (const char* key : {"name", "sale_price", "purchase_price", "stock", "unit", "hsn_code",
                                "gst_rate", "category"})
            row.insert(QLatin1String(key), QString());
        row.insert("name", "Delivery");
        row.insert("purchase_price", "380");
        QCOMPARE(m_server
                     .post(QStringLiteral("/inventory.php?action=import_products"),
                           {{"rows", QJsonArray{row}}}, s.token)
                     .status,
                 200);
        // The same ten figures a third time, now after the import. At 380 the service would have
        // cost 1,900.
        QCOMPARE(profits(), expected);
    }

    // A database made before documents took their moves out holds, for a
    // bill deleted after a sale of its day, its moves and the move that
    // undid it, and a credit note's goods brought back naming the invoice:
    // the upgrade leaves the moves that stand, and the figures are as if the
    // bill had never been (10 at ₹100, 5 sold on the bill's day at ₹500, 2
    // sold and brought back).
    void theUpgradeLeavesTheMovesThatStand() {
        const Shop s = newShop();
        const qint64 item = product(s, "100");
        const QDate start = yearOf(QDate::currentDate()).addYears(-1).addMonths(7);
        // The two bills and the first sale set up the case: bought at 100 and at 300, then five
        // sold on the second bill's day. The average of 200 is what the sale must not keep once
        // that bill counts as deleted.
        bill(s, item, "10", "100", iso(start));
        bill(s, item, "10", "300", iso(start.addDays(3)));
        const qint64 undone = m_bills.last();
        sale(s, item, "5", "150", iso(start.addDays(3)));
        // Kept aside because the next sale overwrites m_lastSale; the cost of this first sale is
        // checked at the very end.
        const qint64 sold = m_lastSale;
        sale(s, item, "2", "150", iso(start.addDays(5)));
        QCOMPARE(m_server
                     .post(QStringLiteral("/sales.php?action=create_credit_note"),
                           {{"invoice_id", m_lastSale},
                            {"date", iso(start.addDays(6))},
                            {"reason", "Sales Return"}},
                           s.token)
                     .status,
                 200);
        SqliteDb db;
        // A second connection to the file the running server uses. It lets the test write rows as
        // an older database held them, which no request would produce.
        db.open(m_server.dbPath());
        // SQLite keeps this setting per connection and ignores a change to it inside a
        // transaction, so it is set before the transaction begins.
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        const srv::RunningArea* area = nullptr;
        for (const srv::RunningArea& a : srv::RunningFigures::areas())
            if (a.name == QLatin1String("stock values"))
                area = &a;
        QVERIFY(area);
        // Taken from the program's own list, with name and SQL, so the triggers can be dropped and
        // made again below exactly as the program defines them.
        const QList<srv::RunningFigures::Trigger> triggers = srv::RunningFigures::triggersOf(*area);
        // One transaction around the whole change, so the server's connection cannot see the rows
        // half rewritten or the triggers gone.
        db.transaction([&] {
            // The history as the writes made it before.
            db.execute(QStringLiteral("UPDATE purchase_bills SET deleted_at = "
                                      "strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
                       {undone});
            // The older way of undoing a bill: its moves stay, and a copy with quantity and cost
            // negated is added under the same kind and id. Both lines add up to nothing, yet each
            // would still count when an average is worked out in order.
            db.execute(QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                                      "quantity_micro, kind, ref_id, cost_paise) SELECT "
                                      "business_id, product_id, date, -quantity_micro, kind, "
                                      "ref_id, -cost_paise FROM stock_moves WHERE ref_id = ? "
                                      "AND kind = 'purchase'"),
                       {undone});
            // Quantities are kept in millionths, so 10000000 is the ten units of the deleted bill.
            // The stock on hand has to agree with the moves rewritten around it.
            db.execute(QStringLiteral("UPDATE products SET stock_micro = stock_micro - 10000000 "
                                      "WHERE id = ?"),
                       {item});
            // The goods brought back stood as a move of kind 'sale' under the invoice's id. The
            // upgrade has to tell it from the sale itself and give it back its own kind.
            db.execute(QStringLiteral("UPDATE stock_moves SET kind = 'sale', ref_id = ? "
                                      "WHERE kind = 'return' AND product_id = ?"),
                       {m_lastSale, item});
            // The upgrade, its triggers not yet made.
            for (const auto& t : triggers) db.exec(QStringLiteral("DROP TRIGGER %1").arg(t.name));
            // Runs with the triggers dropped, so the figures they keep do not follow this clean-up
            // of the moves. The rework entry below has to make up for that.
            db.exec(srv::StockMoves::standingMovesSql(false));
            for (const auto& t : triggers) db.exec(t.sql);
            // Marks the product for its values to be worked out again. An empty from_date sorts
            // before any ISO date, so nothing is left out at the start, and a mark already present
            // is widened to the same range.
            db.execute(QStringLiteral("INSERT INTO stock_rework (business_id, product_id, "
                                      "from_date) SELECT business_id, id, '' FROM products "
                                      "WHERE id = ?1 ON CONFLICT (business_id, product_id) "
                                      "DO UPDATE SET from_date = ''"),
                       {item});
        });
        const QList<QVariantMap> moves = db.query(
            QStringLiteral("SELECT kind, quantity_micro FROM stock_moves WHERE product_id = ? "
                           "ORDER BY date, kind"),
            {item});
        QStringList left;
        for (const QVariantMap& m : moves)
            left << QStringLiteral("%1 %2")
                        .arg(m.value("kind").toString())
                        .arg(m.value("quantity_micro").toLongLong() / 1'000'000);
        // The bill of 300 and its counter-move are both gone, and the goods brought back are a
        // return again. The rows are sorted by date and then by kind, which puts the first bill at
        // the front.
        QCOMPARE(left, (QStringList{"purchase 10", "sale -5", "sale -2", "return 2"}));
        const QString today = iso(QDate::currentDate());
        // 10 - 5 - 2 + 2 leaves five units at 100. The dates given matter for cost and profit,
        // which are not looked at here.
        QCOMPARE(figures(s, today, today).closing, 500'00);
        // The first sale costs 5 × 100. Had the deleted bill still counted, it would be 5 × 200 =
        // 1,000.
        QCOMPARE(
            paise(
                m_server
                    .get(QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(sold),
                         s.token)
                    .json.value("invoice")
                    .toObject()
                    .value("cost")),
            500'00);
    }

    // The upgrade gives the notes made before it the cost moves the note's
    // write now makes, to the paisa: a bill of three lines (two products
    // that keep stock, one service) and a note whose shares round.
    void theUpgradeSharesOlderNotesAsTheWriteDoes() {
        const Shop s = newShop();
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // Two tracked products at different prices and a service between them on the bill, so that
        // the note has to be divided and part of it falls on a line that keeps no stock.
        const qint64 a = product(s, "100"), b = product(s, "40");
        const qint64 service = m_server.addProduct(
            s.token, {{"name", "Fitting"}, {"purchase_price", "0"}, {"track_stock", "0"}});
        const auto line = [](qint64 id, const char* quantity, const char* price) {
            return QJsonObject{{"product_id", QString::number(id)},
                               {"quantity", quantity},
                               {"price", price},
                               {"gst_rate", "18"}};
        };
        // Before tax the lines come to 300.99, 99.99 and 329.70, together 730.68. These amounts do
        // not divide the note evenly, so both ways of sharing it have to round alike.
        const HttpResult bill =
            m_server.post(QStringLiteral("/purchase.php?action=create_invoice"),
                          {{"vendor_id", QString::number(s.vendor)},
                           {"date", today},
                           {"payment_mode", "Credit"},
                           {"items", QJsonArray{line(a, "3", "100.33"), line(service, "1", "99.99"),
                                                line(b, "7", "47.10")}}},
                          s.token);
        QCOMPARE(bill.status, 200);
        QCOMPARE(m_server
                     .post(QStringLiteral("/purchase.php?action=create_debit_note"),
                           {{"vendor_id", QString::number(s.vendor)},
                            {"date", today},
                            {"amount", "100"},
                            {"invoice_ref",
                             bill.json.value("invoice").toObject().value("invoice_number")}},
                           s.token)
                     .status,
                 200);
        SqliteDb db;
        db.open(m_server.dbPath());
        // The query leaves out the moves' own ids, which may differ once the rows are written
        // again. It fixes the order by product, so that two results can be compared as lists.
        const QString moves =
            QStringLiteral(
                "SELECT m.product_id, m.date, m.ref_id, m.cost_paise FROM stock_moves m "
                "JOIN products p ON p.id = m.product_id WHERE m.kind = 'debit_note' "
                "AND p.id IN (%1, %2, %3) ORDER BY m.product_id")
                .arg(a)
                .arg(b)
                .arg(service);
        const QList<QVariantMap> written = db.query(moves);
        // One move for each of the two tracked products. The service is in the query as well, to
        // show that it gets none.
        QCOMPARE(written.size(), 2);
        qint64 taken = 0;
        // A note lowers the cost, so its moves carry amounts below zero; subtracting them gives
        // what was taken off as a positive sum. 100 with 18 % GST is 84.75 before tax, and the
        // service's part keeps the sum below that.
        for (const QVariantMap& m : written) taken -= m.value("cost_paise").toLongLong();
        // ₹100 less its GST, less the service's share.
        QVERIFY(taken > 0 && taken < 84'75);
        // Puts the database back to the state in which the note exists but its cost moves do not,
        // as for a note made before the upgrade.
        db.execute(QStringLiteral("DELETE FROM stock_moves WHERE kind = 'debit_note'"));
        // Versions count from one and the list from zero, hence the - 1. Just this step's SQL is
        // run, looked up by name, on a database that is otherwise up to date.
        db.exec(QString::fromUtf8(
            srv::Migrations::all()
                .at(srv::Migrations::versionWith("what debit notes take off the stock's cost") - 1)
                .sql));
        // Product, date, note and amount have to be the same, to the paisa. If the rounding is
        // changed in the note's write but not in the step, or the other way round, this comparison
        // fails.
        QCOMPARE(db.query(moves), written);
    }
};

QTEST_GUILESS_MAIN(StockAtCostTest)

}  // namespace test_stock_at_cost

#include "test_stock_at_cost.moc"
