// /accounting.php ledger through real HTTP: a business with opening balances,
// cash and credit invoices, a proforma, receipts with TDS, advances, credit
// and debit notes and a purchase return. Every party's ledger closes at its
// balance (and its outstanding amount), any period's opening plus its
// movements gives its closing, pages carry the running balance of the whole
// list, and a party id that is not this business's integer is refused.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>
#include <cmath>

using test::HttpResult;
using test::TestServer;

namespace test_ledger {

namespace {

// A missing or non-numeric field reads as -12345, so it can't pass for a real 0 in checks such as
// the empty debit or credit column.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// Sums are kept in whole paise so that running balances compare exactly: 2500.5 becomes 250050.
// Rounding rather than truncating absorbs the small error a double may carry, for negative
// balances too.
qint64 paise(double rupees) {
    return std::llround(rupees * 100);
}

}  // namespace

// The books are filled once in initTestCase, and the tests after it only read them, so they don't
// depend on each other. They do depend on that one set of documents: another posting there changes
// the balances, row counts, document numbers and ids expected further down.
class LedgerTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Login of the business under test, sent by post() and get(). Requests made before it is set
    // in initTestCase would go out without a login.
    QString m_token;
    qint64 m_product = 0;
    QHash<QString, qint64> m_parties;  // name → id
    QHash<QString, QString> m_types;   // name → type
    qint64 m_theirs = 0;               // a customer of another business

    // A refused request is only logged, because QVERIFY returns without a value and so can't be
    // used in a function that returns one. The test carries on, and the failure shows later as an
    // id of 0 or a balance that doesn't match.
    HttpResult post(const QString& path, const QJsonObject& body) {
        const HttpResult r = m_server.post(path, body, m_token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r;
    }
    // Hands back the body alone, for requests that should succeed. A test that needs the status
    // code, as refusals() does, calls m_server.get itself.
    QJsonObject get(const QString& path) {
        const HttpResult r = m_server.get(path, m_token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r.json;
    }

    // `opening` is an amount without sign; `ours` picks the side. When true, the opening lies on
    // the party's usual side: to_receive for a customer, to_pay for a vendor. When false it is
    // turned round: Bharat's 200 is sent as to_pay and so counts as −200.
    qint64 party(const QString& type, const QString& name, int opening, bool ours = true) {
        const HttpResult r =
            post(QStringLiteral("/parties.php?action=add"),
                 {{"type", type},
                  {"name", name},
                  {"opening_balance", QString::number(opening)},
                  {"balance_type",
                   (type == QLatin1String("vendor")) == ours ? "to_pay" : "to_receive"}});
        const qint64 id = r.json.value("party").toObject().value("id").toInteger();
        // Later helpers find the party by name alone, so each name must be used once; a second
        // party of the same name would replace the first in both maps.
        m_parties.insert(name, id);
        m_types.insert(name, type);
        return id;
    }

    // One line of quantity 1 and, by default, no GST, so the document's total is exactly `price`.
    // QString::number writes a double with six significant digits: 10000 goes out as "10000", but
    // 1000000 would go out as "1e+06".
    QJsonArray items(double price, const char* gst = "0") {
        return {QJsonObject{{"product_id", QString::number(m_product)},
                            {"quantity", "1"},
                            {"price", QString::number(price)},
                            {"gst_rate", gst}}};
    }

    // Returns the new invoice's id, or 0 when the reply has none. The mode decides how many ledger
    // rows follow: "Credit" gives the invoice alone, while "Cash" also gives a receipt of the same
    // amount on the same date, leaving the balance where it was.
    qint64 invoice(qint64 customer, const char* date, double amount, const char* mode,
                   const char* type = "TAX_INVOICE") {
        return post(QStringLiteral("/sales.php?action=create_invoice"),
                    {{"customer_id", QString::number(customer)},
                     {"date", date},
                     {"invoice_type", type},
                     {"payment_mode", mode},
                     {"items", items(amount)}})
            .json.value("invoice")
            .toObject()
            .value("id")
            .toInteger();
    }

    // Asks for 500 rows, the largest page the endpoint gives, so the whole history of these small
    // parties arrives at once. `extra` is appended to the query as it stands and must start with
    // "&", as in "&from=2026-02-01".
    QJsonObject ledger(const QString& name, const QString& extra = {}) {
        return get(QStringLiteral("/accounting.php?action=ledger&party_id=%1&type=%2&page=1"
                                  "&limit=500%3")
                       .arg(m_parties.value(name))
                       .arg(m_types.value(name), extra));
    }

    // The balance as the parties endpoint gives it, which lets a test hold the ledger's closing
    // against a figure from another request.
    double listBalance(const QString& name) {
        return num(get(QStringLiteral("/parties.php?action=get&type=%1&id=%2")
                           .arg(m_types.value(name))
                           .arg(m_parties.value(name)))
                       .value("party")
                       .toObject(),
                   "balance");
    }

private slots:
    // QtTest runs this once, before the tests. The order of the posts matters: invoices, bills and
    // notes are numbered as they come, so Vijay's debit note must be posted before Wadia's return
    // for them to be DN-0001 and DN-0002.
    void initTestCase() {
        m_token =
            m_server.registerAndLogin(QStringLiteral("Ledger"), QStringLiteral("ledger@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Books"));
        post(QStringLiteral("/inventory.php?action=add"),
             {{"name", "Bolt"}, {"sale_price", "100"}, {"opening_stock", "1000"}});
        // Bolt is the only product of this business, so the first row of the list is the one just
        // added. Its id goes on every document line below.
        m_product = get(QStringLiteral("/inventory.php?action=products&page=1&limit=50"))
                        .value("data")
                        .toArray()
                        .first()
                        .toObject()
                        .value("id")
                        .toInteger();

        // A second business with its own login. Its customer is posted with that token and kept
        // out of m_parties, since the helpers work for the first business only; refusals() later
        // asks for this id with the wrong login.
        const QString other = m_server.registerAndLogin(
            QStringLiteral("Other"), QStringLiteral("other-ledger@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Other Books"));
        m_theirs = m_server
                       .post(QStringLiteral("/parties.php?action=add"),
                             {{"type", "customer"}, {"name", "Theirs"}}, other)
                       .json.value("party")
                       .toObject()
                       .value("id")
                       .toInteger();

        // Asha: opening 1,000; a credit invoice of 2,000 paid 900 + TDS 100
        // and later 400; a cash invoice of 500; a proforma; an advance of 250;
        // a credit note of 150.
        const qint64 asha = party(QStringLiteral("customer"), QStringLiteral("Asha"), 1000);
        // The id is kept because two later receipts settle this invoice: 1,000 with the TDS and
        // then 400, which leaves 600 of it open.
        const qint64 big = invoice(asha, "2026-01-10", 2000, "Credit");
        invoice(asha, "2026-01-12", 500, "Cash");
        // Must leave no trace: Asha's expected list goes from 12 January straight to 1 February,
        // and 300 appears nowhere in the balance.
        invoice(asha, "2026-01-13", 300, "Credit", "PROFORMA");
        // `amount` is the money received, without the tax held back. The invoice is settled by
        // both together, 900 + 100 = 1000, and 100 is the 10% of that 1000. The ledger shows them
        // as two credit rows with the same reference, UTR-9.
        post(QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "receipt"},
              {"party_id", asha},
              {"party_type", "customer"},
              {"party_name", "Asha"},
              {"amount", 900},
              {"payment_mode", "UPI"},
              {"date", "2026-02-01"},
              {"reference", "UTR-9"},
              {"tds_section", "194J"},
              {"tds_rate", 10.0},
              {"tds_amount", 100},
              {"invoices",
               QJsonArray{QJsonObject{{"id", big}, {"type", "sales"}, {"amount", 1000}}}}});
        // Tied to no invoice and sent without a reference, so its row has an empty reference; it
        // lowers the balance by 250 all the same.
        post(QStringLiteral("/accounting.php?action=add_payment"), {{"type", "receipt"},
                                                                    {"party_id", asha},
                                                                    {"party_type", "customer"},
                                                                    {"party_name", "Asha"},
                                                                    {"amount", 250},
                                                                    {"payment_mode", "Cash"},
                                                                    {"date", "2026-02-05"},
                                                                    {"is_advance", 1}});
        post(QStringLiteral("/sales.php?action=create_credit_note"),
             {{"customer_id", QString::number(asha)}, {"date", "2026-02-10"}, {"amount", "150"}});
        // The same invoice settled through the sales endpoint instead of the payment form. The row
        // comes out as "receipt" and names INV-0001, where the form's receipt above is a
        // "payment_in" that names its own UTR-9.
        post(QStringLiteral("/sales.php?action=record_payment"), {{"invoice_id", big},
                                                                  {"amount", "400"},
                                                                  {"mode", "UPI"},
                                                                  {"payment_date", "2026-02-15"}});

        // Bharat: in credit from the start (−200), one cash invoice.
        const qint64 bharat =
            party(QStringLiteral("customer"), QStringLiteral("Bharat"), 200, false);
        // The invoice adds 700 and its cash receipt takes 700 away, so Bharat has two rows and
        // still stands at −200.
        invoice(bharat, "2026-01-20", 700, "Cash");

        // Vijay: opening 500; a credit bill of 10,000 with 1% TDS; 3,000 paid
        // on it, an advance of 1,000, a debit note of 200 and a payment of 500
        // from the payment form.
        const qint64 vijay = party(QStringLiteral("vendor"), QStringLiteral("Vijay"), 500);
        // TDS of 1% on 10,000 is 100, withheld from the vendor. The bill stays on the ledger at
        // its full 10,000 and the 100 follows as a debit row, so the balance goes 500, 10,500,
        // 10,400.
        QJsonObject bill{{"vendor_id", QString::number(vijay)},
                         {"date", "2026-01-15"},
                         {"payment_mode", "Credit"},
                         {"tds_section", "194C"},
                         {"tds_rate", "1"},
                         {"items", items(10000)}};
        const qint64 billId = post(QStringLiteral("/purchase.php?action=create_invoice"), bill)
                                  .json.value("invoice")
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        // Paid on the bill itself, so the row is a "bill_payment" that names PB-0001. It takes the
        // balance from 10,400 to 7,400.
        post(QStringLiteral("/purchase.php?action=record_payment"),
             {{"invoice_id", billId},
              {"amount", "3000"},
              {"mode", "Bank"},
              {"payment_date", "2026-01-20"}});
        post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
             {{"vendor_id", QString::number(vijay)},
              {"date", "2026-01-25"},
              {"amount", "1000"},
              {"mode", "Cash"}});
        post(QStringLiteral("/purchase.php?action=create_debit_note"),
             {{"vendor_id", QString::number(vijay)}, {"date", "2026-02-01"}, {"amount", "200"}});
        // Although it settles the same bill, a payment made through this form is listed as
        // "payment_out" with an empty reference and id 3, not with the bill's number and id. It is
        // the last step, from 6,200 to 5,700.
        post(QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "payment"},
              {"party_id", vijay},
              {"party_type", "vendor"},
              {"amount", 500},
              {"payment_mode", "Bank Transfer"},
              {"date", "2026-02-03"},
              {"invoices",
               QJsonArray{QJsonObject{{"id", billId}, {"type", "purchase"}, {"amount", 500}}}}});

        // Wadia: an advance of 2,500.50, goods received on an order (a bill
        // of 472 paid 100 in cash, 372 drawn from the advance), then 3
        // returned (a debit note of 354).
        const qint64 wadia = party(QStringLiteral("vendor"), QStringLiteral("Wadia"), 0);
        // The half rupee carries paise through every later balance of this vendor, so a ledger
        // that dropped them would not close at −2,482.50.
        post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
             {{"vendor_id", QString::number(wadia)},
              {"date", "2026-03-01"},
              {"amount", 2500.5},
              {"mode", "Cash"}});
        const HttpResult order =
            post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                 {{"vendor_id", QString::number(wadia)},
                  {"date", "2026-03-01"},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_product)},
                                                   {"quantity", "10"},
                                                   {"price", "100"},
                                                   {"gst_rate", "18"}}}}});
        const qint64 orderId = order.json.value("order").toObject().value("id").toInteger();
        // Goods are received and returned against a line of the order, not against the product, so
        // the line's id is read from the order's detail first.
        const qint64 lineId =
            get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(orderId))
                .value("items")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // 4 of the 10 ordered: 4 × 100 plus 18% is 472. After 100 in cash, the other 372 comes out
        // of the advance and gets no row of its own: the advance already stands on the ledger in
        // full, and a second row would count that money twice.
        post(QStringLiteral("/purchase.php?action=receive_goods"),
             {{"order_id", orderId},
              {"date", "2026-03-03"},
              {"payment_mode", "Cash"},
              {"payment_date", "2026-03-03"},
              {"amount_paid", 100},
              {"items", QJsonArray{QJsonObject{{"order_item_id", lineId}, {"quantity", 4}}}}});
        // 3 of the 4 received go back: 3 × 118 = 354. The return is what creates the debit note;
        // none is posted for it here.
        post(QStringLiteral("/purchase.php?action=create_purchase_return"),
             {{"order_id", orderId},
              {"date", "2026-03-05"},
              {"items", QJsonArray{QJsonObject{{"order_item_id", lineId}, {"quantity", 3}}}}});
    }

    // The whole history closes at the party's balance, which the outstanding
    // report shows when it is above 0; each row's balance is the one before
    // it moved by the row, on the party's side.
    void everyLedgerClosesAtThePartysBalance_data() {
        // Balances are signed on the party's own side: above 0 a customer owes the business, or
        // the business owes a vendor; below 0 it is the other way round.
        QTest::addColumn<QString>("name");
        QTest::addColumn<double>("balance");
        QTest::addColumn<int>("rows");
        // 1000 + 2000 + 500 − 500 − 900 − 100 − 250 − 150 − 400
        QTest::newRow("customer") << "Asha" << 1200.0 << 8;
        // −200 + 700 − 700
        QTest::newRow("customer in credit") << "Bharat" << -200.0 << 2;
        // 500 + 10000 − 100 − 3000 − 1000 − 200 − 500
        QTest::newRow("vendor") << "Vijay" << 5700.0 << 6;
        // −2500.50 + 472 − 100 − 354
        QTest::newRow("vendor with a return") << "Wadia" << -2482.5 << 4;
    }
    // Walks the rows from the opening figure and works out each balance anew, so a wrong row is
    // caught where it stands and not only in the closing figure.
    void everyLedgerClosesAtThePartysBalance() {
        QFETCH(QString, name);
        QFETCH(double, balance);
        QFETCH(int, rows);
        const QJsonObject reply = ledger(name);
        QVERIFY(reply.value("success").toBool());
        const QJsonArray entries = reply.value("entries").toArray();
        // The reply carries the same rows under two keys, and the closing figure too; both must
        // agree.
        QCOMPARE(reply.value("data").toArray(), entries);
        QCOMPARE(entries.size(), rows);
        QCOMPARE(reply.value("total").toInteger(), rows);
        const QJsonObject summary = reply.value("summary").toObject();
        QCOMPARE(num(summary, "closing"), balance);
        QCOMPARE(num(summary, "closing_balance"), balance);
        QCOMPARE(listBalance(name), balance);

        const bool vendor = m_types.value(name) == QLatin1String("vendor");
        qint64 running = paise(num(summary, "opening"));
        QString lastDate;
        for (const QJsonValue& v : entries) {
            const QJsonObject e = v.toObject();
            // ISO dates sort as text in calendar order. Equal dates are allowed, as an invoice and
            // its cash receipt share one.
            QVERIFY(e.value("date").toString() >= lastDate);
            lastDate = e.value("date").toString();
            const bool debit = e.value("type").toString() == QLatin1String("debit");
            // A row fills only the column of its own type. The other must be there and hold 0,
            // since a missing one would read as −12345.
            QCOMPARE(num(e, debit ? "debit" : "credit"), num(e, "amount"));
            QCOMPARE(num(e, debit ? "credit" : "debit"), 0.0);
            // A debit raises a customer's balance and lowers a vendor's; a credit does the
            // opposite. For Vijay, in paise: 50,000, then the bill as a credit gives 1,050,000,
            // then the TDS as a debit gives 1,040,000.
            running += (debit != vendor ? 1 : -1) * paise(num(e, "amount"));
            QCOMPARE(paise(num(e, "balance")), running);
        }
        QCOMPARE(running, paise(balance));

        const QString type = m_types.value(name);
        const QJsonArray owed =
            get(QStringLiteral("/accounting.php?action=outstanding&type=%1").arg(type))
                .value("data")
                .toArray();
        // Looked up by id; the end iterator means the party is not in the report.
        const auto row = std::find_if(owed.begin(), owed.end(), [&](const QJsonValue& o) {
            return o.toObject().value("id").toInteger() == m_parties.value(name);
        });
        // Checks both ways: Asha and Vijay must be listed, Bharat and Wadia, who stand below 0,
        // must not. A failed QCOMPARE leaves the test here, so `row` is only dereferenced below
        // when it points at an entry.
        QCOMPARE(row != owed.end(), balance > 0);
        if (balance > 0)
            QCOMPARE(num(row->toObject(), "outstanding"), balance);
    }

    // What each document puts on the ledger: proformas and advances drawn
    // onto a bill nothing, TDS its own row on the side that settles.
    void documentsReachTheLedgerOnTheirSide() {
        // Each row is flattened to "date kind side amount", so one comparison covers content,
        // order and count, and a failure shows the first row that differs.
        QStringList asha;
        for (const QJsonValue& v : ledger(QStringLiteral("Asha")).value("entries").toArray()) {
            const QJsonObject e = v.toObject();
            asha << QStringLiteral("%1 %2 %3 %4")
                        .arg(e.value("date").toString(), e.value("reference_type").toString(),
                             e.value("type").toString())
                        .arg(num(e, "amount"));
        }
        QCOMPARE(asha,
                 QStringList(
                     {"2026-01-10 sales_invoice debit 2000", "2026-01-12 sales_invoice debit 500",
                      "2026-01-12 receipt credit 500", "2026-02-01 payment_in credit 900",
                      "2026-02-01 tds credit 100", "2026-02-05 payment_in credit 250",
                      "2026-02-10 credit_note credit 150", "2026-02-15 receipt credit 400"}));
        // Four rows and no fifth: the 372 drawn from the advance onto the bill must not appear.
        QStringList wadia;
        for (const QJsonValue& v : ledger(QStringLiteral("Wadia")).value("entries").toArray()) {
            const QJsonObject e = v.toObject();
            wadia << e.value("reference_type").toString() + QLatin1Char(' ') +
                         e.value("type").toString();
        }
        QCOMPARE(wadia, QStringList({"vendor_advance debit", "purchase_bill credit",
                                     "bill_payment debit", "debit_note debit"}));
        // The second row, right after the bill of the same date: 500 + 10,000 − 100 = 10,400.
        const QJsonObject vijay =
            ledger(QStringLiteral("Vijay")).value("entries").toArray()[1].toObject();
        QCOMPARE(vijay.value("reference_type").toString(), QStringLiteral("tds"));
        QCOMPARE(num(vijay, "debit"), 100.0);
        QCOMPARE(num(vijay, "balance"), 10400.0);
    }

    // Each row names its document: its number, what it is and the document
    // it leads to (the invoice a receipt settled, the bill a payment paid).
    void rowsNameTheirDocuments_data() {
        // The id in the last field belongs to the row's own kind of document, so the same number
        // can recur for different things: for Asha, 1 stands on an invoice row and on the credit
        // note's row.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("rows");  // kind|reference|description|reference_id
        QTest::newRow("customer") << "Asha"
                                  << QStringList{
                                         "sales_invoice|INV-0001|Sales Invoice INV-0001|1",
                                         "sales_invoice|INV-0002|Sales Invoice INV-0002|2",
                                         "receipt|INV-0002|Payment received for INV-0002|2",
                                         "payment_in|UTR-9|Payment received|1",
                                         "tds|UTR-9|TDS deducted (194J)|1",
                                         "payment_in||Payment received|2",
                                         "credit_note|CN-0001|Credit Note CN-0001|1",
                                         "receipt|INV-0001|Payment received for INV-0001|1"};
        QTest::newRow("vendor") << "Vijay"
                                << QStringList{"purchase_bill|PB-0001|Purchase Bill PB-0001|1",
                                               "tds|PB-0001|TDS withheld on PB-0001|1",
                                               "bill_payment|PB-0001|Payment made for PB-0001|1",
                                               "vendor_advance||Advance paid|2",
                                               "debit_note|DN-0001|Debit Note DN-0001|1",
                                               "payment_out||Payment made|3"};
        // Numbers go on from Vijay's, as they run through the business and not through each
        // vendor. The return keeps the kind "debit_note" and differs only in its description.
        QTest::newRow("vendor with a return")
            << "Wadia"
            << QStringList{"vendor_advance||Advance paid|3",
                           "purchase_bill|PB-0002|Purchase Bill PB-0002|2",
                           "bill_payment|PB-0002|Payment made for PB-0002|2",
                           "debit_note|DN-0002|Purchase Return DN-0002|2"};
    }
    void rowsNameTheirDocuments() {
        QFETCH(QString, name);
        QFETCH(QStringList, rows);
        QStringList seen;
        for (const QJsonValue& v : ledger(name).value("entries").toArray()) {
            const QJsonObject e = v.toObject();
            // Empty fields stay visible: an advance without a reference gives "payment_in||Payment
            // received|2".
            seen << QStringLiteral("%1|%2|%3|%4")
                        .arg(e.value("reference_type").toString(), e.value("reference").toString(),
                             e.value("description").toString())
                        .arg(e.value("reference_id").toInteger());
        }
        QCOMPARE(seen, rows);
    }

    // Any period: its opening is the balance before it, and opening plus its
    // movements on the party's side is its closing, which is the balance
    // after its last row.
    void aPeriodOpensWhereTheHistoryStood_data() {
        // An empty `from` or `to` means that the bound is left out of the request. Both bounds
        // include their own day.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // Opens at 1000 + 2000 + 500 − 500 = 3000 and closes at 3000 − 900 − 100 − 250 − 150 =
        // 1600. The credit note on the last day counts; the receipt of 15 February doesn't.
        QTest::newRow("customer, February") << "Asha"
                                            << "2026-02-01"
                                            << "2026-02-10";
        QTest::newRow("customer, from only") << "Asha"
                                             << "2026-01-12"
                                             << "";
        QTest::newRow("customer, to only") << "Asha"
                                           << ""
                                           << "2026-01-31";
        // Starts the day after the bill, so it opens at 10,400 with the TDS already taken off, and
        // closes at 10,400 − 3,000 − 1,000 = 6,400.
        QTest::newRow("vendor, late January") << "Vijay"
                                              << "2026-01-16"
                                              << "2026-01-31";
        // Nothing moves after 5 March, so opening and closing are both −2,482.50 and the list is
        // empty.
        QTest::newRow("vendor, an empty period") << "Wadia"
                                                 << "2026-04-01"
                                                 << "2026-04-30";
    }
    // The expected period is cut out of the whole ledger here and then compared with what the
    // endpoint returns for the same dates.
    void aPeriodOpensWhereTheHistoryStood() {
        QFETCH(QString, name);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QJsonObject whole = ledger(name);
        QString dates;
        if (!from.isEmpty())
            dates += QStringLiteral("&from=") + from;
        if (!to.isEmpty())
            dates += QStringLiteral("&to=") + to;
        const QJsonObject period = ledger(name, dates);
        const QJsonObject s = period.value("summary").toObject();
        const bool vendor = m_types.value(name) == QLatin1String("vendor");

        // Starts from the party's opening balance, which stands if no row comes before `from`.
        // Otherwise each earlier row overwrites it, and as rows come in date order the last one
        // left is the balance just before the period.
        qint64 before = paise(num(whole.value("summary").toObject(), "opening"));
        QJsonArray inside;
        for (const QJsonValue& v : whole.value("entries").toArray()) {
            const QString date = v.toObject().value("date").toString();
            if (!from.isEmpty() && date < from)
                before = paise(num(v.toObject(), "balance"));
            else if (to.isEmpty() || date <= to)
                inside.append(v);
        }
        QCOMPARE(paise(num(s, "opening")), before);
        // Compares whole rows, balances included: inside a period a row must keep the running
        // balance it has in the full history, not one that starts again from 0.
        QCOMPARE(period.value("entries").toArray(), inside);
        QCOMPARE(period.value("total").toInteger(), inside.size());
        const qint64 debit = paise(num(s, "debit")), credit = paise(num(s, "credit"));
        // For Asha's February: 3000 + 0 − 1400 = 1600. A vendor's movements count with the
        // opposite sign.
        QCOMPARE(paise(num(s, "closing")), before + (vendor ? credit - debit : debit - credit));
        QCOMPARE(paise(num(s, "total_debit")), debit);
        QCOMPARE(paise(num(s, "opening_balance")), before);
        // An empty list has no last row to read.
        if (!inside.isEmpty())
            QCOMPARE(paise(num(inside.last().toObject(), "balance")), paise(num(s, "closing")));
    }

    // A page carries the running balance of the whole list; `limit` stops
    // at 500.
    void pagesCarryTheRunningBalance() {
        const QJsonArray all = ledger(QStringLiteral("Asha")).value("entries").toArray();
        // Built by hand because ledger() fixes page 1 and limit 500. Page 2 of three rows must be
        // the fourth to sixth rows of the full list, running balances included.
        const QJsonObject page = get(
            QStringLiteral("/accounting.php?action=ledger&party_id=%1&type=customer&page=2&limit=3")
                .arg(m_parties.value(QStringLiteral("Asha"))));
        QCOMPARE(page.value("page").toInteger(), 2);
        QCOMPARE(page.value("total").toInteger(), all.size());
        QCOMPARE(page.value("entries").toArray(), (QJsonArray{all[3], all[4], all[5]}));
        // Page 9 would start at row 25 of 8. That is an empty page and not an error, and the total
        // still counts the whole list.
        const QJsonObject beyond = get(
            QStringLiteral("/accounting.php?action=ledger&party_id=%1&type=customer&page=9&limit=3")
                .arg(m_parties.value(QStringLiteral("Asha"))));
        QVERIFY(beyond.value("entries").toArray().isEmpty());
        QCOMPARE(beyond.value("total").toInteger(), all.size());
        // A larger limit is cut to 500 and reported back as such, rather than refused.
        QCOMPARE(get(QStringLiteral("/accounting.php?action=ledger&party_id=%1&limit=100000")
                         .arg(m_parties.value(QStringLiteral("Asha"))))
                     .value("limit")
                     .toInteger(),
                 500);
    }

    // OTHER and ASHA are placeholders that refusals() replaces with real ids. The date and page
    // rows use a valid party, so that only the date or page can be the reason for the refusal.
    void refusals_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("no party") << "";
        QTest::newRow("not a number") << "&party_id=abc";
        QTest::newRow("not a whole number") << "&party_id=1.5";
        QTest::newRow("unknown party") << "&party_id=999999";
        QTest::newRow("another business's party") << "&party_id=OTHER";
        QTest::newRow("a date that is not one") << "&party_id=ASHA&from=01-02-2026";
        QTest::newRow("a period that ends first") << "&party_id=ASHA&from=2026-02-02&to=2026-02-01";
        QTest::newRow("page 0") << "&party_id=ASHA&page=0";
    }
    void refusals() {
        QFETCH(QString, query);
        query.replace(QStringLiteral("OTHER"), QString::number(m_theirs));
        query.replace(QStringLiteral("ASHA"), QString::number(m_parties.value("Asha")));
        // Sent past get(), which would log the expected 422 as a warning and drop the status.
        const HttpResult r = m_server.get(
            QStringLiteral("/accounting.php?action=ledger&type=customer") + query, m_token);
        QCOMPARE(r.status, 422);
        // The default of true makes a reply without a `success` field fail as well.
        QVERIFY(!r.json.value("success").toBool(true));
        QVERIFY(!r.json.value("message").toString().isEmpty());
    }

    // Every page of the outstanding report carries the total of the side.
    void outstandingCarriesItsTotalOnEveryPage() {
        // Asha is the only customer who owes, so a page size of 1 leaves page 2 empty while the
        // totals still stand. The sum is 1200 and not 1000: Bharat's −200 is not set off against
        // it.
        const QJsonObject second =
            get(QStringLiteral("/accounting.php?action=outstanding&type=customer&page=2&limit=1"));
        QCOMPARE(num(second, "summary_total"), 1200.0);
        QVERIFY(second.value("data").toArray().isEmpty());
        QCOMPARE(second.value("total").toInteger(), 1);
    }
};

QTEST_GUILESS_MAIN(LedgerTest)
}  // namespace test_ledger

#include "test_ledger.moc"
