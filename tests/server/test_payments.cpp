// /accounting.php payments through real HTTP: a customer's open invoices, a
// payment with allocations, TDS and advance, what it moves (paid, due,
// status, balance, day book, dashboard cash) and the refusals that change
// nothing; the payment lists with their totals, search and paging.

#include "support/test_server.h"

#include <QDateTime>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_payments {

namespace {

// A missing or non-numeric field comes back as -12345, a figure no check here expects, so an
// absent field fails a comparison with 0.0 instead of passing as zero.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

}  // namespace

// One server serves the whole run, and each test, or each row of a data-driven one, starts with
// newShop(). That gives it books of its own, which is why the checks can compare totals with plain
// figures such as 1900 or 170.
class PaymentsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Counts the shops made so far. newShop() builds the login, the address and the shop tag from
    // it, so no two registrations in a run collide.
    int m_shops = 0;

    // What newShop() hands to a test: the login token that the request helpers send, and the ids
    // of the records made under it. Ids stay 0 and the list stays empty when the shop isn't set up
    // for an owner.
    struct Shop {
        QString token;
        qint64 product = 0;
        qint64 customer = 0;
        qint64 other = 0;  // a second customer
        qint64 vendor = 0;
        QList<qint64> invoices;  // the customer's: 600, 700, 1000
    };

    // The local date as yyyy-MM-dd. Payments are posted and the day book is asked with this same
    // value, so the two agree on the day.
    QString today() const { return QDateTime::currentDateTime().date().toString(Qt::ISODate); }

    // The reply is handed back whatever its status, because the refusal tests need to see the 422
    // themselves.
    HttpResult post(const Shop& shop, const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, shop.token);
    }
    // A status other than 200 is only logged. The test fails later, when the caller compares a
    // field that the error reply lacks.
    QJsonObject get(const Shop& shop, const QString& path) {
        const HttpResult r = m_server.get(path, shop.token);
        if (r.status != 200)
            qWarning() << path << r.status << r.body;
        return r.json;
    }

    // Returns the new party's id, or 0 if the reply holds no party, since a missing JSON value
    // falls through the chain as an empty object.
    qint64 party(const Shop& shop, const QString& type, const QString& name) {
        return post(shop, QStringLiteral("/parties.php?action=add"),
                    {{"type", type}, {"name", name}})
            .json.value("party")
            .toObject()
            .value("id")
            .toInteger();
    }

    // A single line of quantity 1 at 0% GST makes the invoice total equal to `amount`. Credit
    // leaves all of it due, while "Cash" gives an invoice already paid, which the "paid_invoice"
    // row relies on.
    qint64 invoice(const Shop& shop, qint64 customer, int amount,
                   const QString& mode = QStringLiteral("Credit")) {
        return post(shop, QStringLiteral("/sales.php?action=create_invoice"),
                    {{"customer_id", QString::number(customer)},
                     {"date", today()},
                     {"payment_mode", mode},
                     {"items", QJsonArray{QJsonObject{{"product_id", QString::number(shop.product)},
                                                      {"quantity", "1"},
                                                      {"price", QString::number(amount)},
                                                      {"gst_rate", "0"}}}}})
            .json.value("invoice")
            .toObject()
            .value("id")
            .toInteger();
    }

    // The order matters: the invoices need the product's and the customer's ids. When it returns,
    // the customer owes 600 + 700 + 1000 = 2300, the figure the balance checks start from.
    Shop newShop(const QString& role = QStringLiteral("owner")) {
        Shop shop;
        const QString tag = QStringLiteral("pay%1").arg(++m_shops);
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), tag, role);
        // Any other role gets a token and nothing else, so tests that use the parties or invoices
        // must keep the default.
        if (role != QLatin1String("owner"))
            return shop;
        // Each invoice made here takes one unit, so a stock of 1000 doesn't run out. The sale
        // price of 100 plays no part in the totals, as invoice() sends its own price.
        post(shop, QStringLiteral("/inventory.php?action=add"),
             {{"name", "Bolt"}, {"sale_price", "100"}, {"opening_stock", "1000"}});
        // The id is read back from the product list. The shop has just one product, so the first
        // row is the right one, but first() needs a row to be there: the add above must have
        // worked.
        shop.product = get(shop, "/inventory.php?action=products&page=1&limit=50")
                           .value("data")
                           .toArray()
                           .first()
                           .toObject()
                           .value("id")
                           .toInteger();
        shop.customer = party(shop, "customer", "Asha Traders");
        shop.other = party(shop, "customer", "Bharat Stores");
        shop.vendor = party(shop, "vendor", "Vijay Supplies");
        // Tests pick invoices by position, so this order is fixed: index 0 is 600, 1 is 700 and 2
        // is 1000.
        for (int amount : {600, 700, 1000}) shop.invoices << invoice(shop, shop.customer, amount);
        return shop;
    }

    // Keyed by invoice id, so checks don't depend on the order of the reply. An id that isn't open
    // yields an empty object, which num() turns into -12345. The query is for customers only;
    // vendor bills need a query of their own.
    QHash<qint64, QJsonObject> open(const Shop& shop, qint64 customer) {
        QHash<qint64, QJsonObject> byId;
        const QJsonObject reply =
            get(shop, QStringLiteral("/accounting.php?action=outstanding_invoices&party_id=%1"
                                     "&party_type=customer")
                          .arg(customer));
        for (const QJsonValue& v : reply.value("data").toArray())
            byId.insert(v.toObject().value("id").toInteger(), v.toObject());
        return byId;
    }

    QJsonObject invoiceDetail(const Shop& shop, qint64 id) {
        return get(shop, QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id))
            .value("invoice")
            .toObject();
    }

    // Any id other than the shop's vendor is asked for as a customer. For a customer a positive
    // balance is what they owe; for the vendor it is what the shop owes, so money paid ahead of
    // any bill shows as negative.
    double balance(const Shop& shop, qint64 id) {
        const QString type =
            id == shop.vendor ? QStringLiteral("vendor") : QStringLiteral("customer");
        return num(
            get(shop, QStringLiteral("/parties.php?action=get&type=%1&id=%2").arg(type).arg(id))
                .value("party")
                .toObject(),
            "balance");
    }

    // Builds a receipt from the first customer. `amount` is the money received and `tds` comes on
    // top of it: 900 with TDS 100 can settle 1000. Callers that need another party or date change
    // the returned object.
    QJsonObject receipt(const Shop& shop, double amount, const QJsonArray& invoices,
                        double tds = 0) {
        QJsonObject body{{"type", "receipt"},
                         {"party_name", "Asha Traders"},
                         {"party_id", shop.customer},
                         {"party_type", "customer"},
                         {"amount", amount},
                         {"payment_mode", "Cash"},
                         {"date", today()},
                         {"reference", ""},
                         {"notes", ""}};
        // Without TDS the three fields are left out altogether rather than sent as 0. The rate
        // stays at 10 whatever `tds` is; for 900 with 100 it fits, as 100 is 10% of the gross
        // 1000.
        if (tds > 0) {
            body.insert("tds_section", "194J");
            body.insert("tds_rate", 10.0);
            body.insert("tds_amount", tds);
        }
        // An empty list means the whole payment is an advance, so a body carries either is_advance
        // or invoices, not both.
        if (invoices.isEmpty())
            body.insert("is_advance", 1);
        else
            body.insert("invoices", invoices);
        return body;
    }

    // For sales invoices only; purchase bills are written out by hand where they are needed. An
    // amount of 0 is kept, so the invoice is still named in the request.
    static QJsonObject allocation(qint64 id, double amount) {
        return {{"id", id}, {"type", "sales"}, {"amount", amount}};
    }

private slots:
    // The first two payments of the form's table: 1,000 over 600 and 700 (the
    // 700 ticked first), a third invoice sent with 0; then 900 with TDS 100
    // over the 1,000 invoice.
    void paymentsSettleInvoicesAndReachTheBooks() {
        Shop shop = newShop();
        const auto& inv = shop.invoices;
        QCOMPARE(open(shop, shop.customer).size(), 3);
        const double before = balance(shop, shop.customer);
        QCOMPARE(before, 2300.0);

        // The amounts must follow the ids, not the order sent. Spread in list order, 1000 would
        // close the 700 invoice and leave 300 due on the 600 one; as allocated, the 600 is closed
        // and the 700 keeps 300 due.
        HttpResult r = post(
            shop, "/accounting.php?action=add_payment",
            receipt(shop, 1000,
                    {allocation(inv[1], 400), allocation(inv[0], 600), allocation(inv[2], 0)}));
        QCOMPARE(r.status, 200);
        QVERIFY(r.json.value("success").toBool());
        // The money alone falls 100 short of the invoice; 900 + 100 TDS covers the 1000 exactly.
        r = post(shop, "/accounting.php?action=add_payment",
                 receipt(shop, 900, {allocation(inv[2], 1000)}, 100));
        QCOMPARE(r.status, 200);

        // Both lists run parallel to the invoices: 600 - 600 = 0, 700 - 400 = 300 and 1000 - 1000
        // = 0.
        const QStringList statuses{"PAID", "PARTIAL", "PAID"};
        const QList<double> dues{0, 300, 0};
        for (int i = 0; i < 3; ++i) {
            const QJsonObject detail = invoiceDetail(shop, inv[i]);
            QCOMPARE(detail.value("payment_status").toString(), statuses[i]);
            QCOMPARE(num(detail, "due_amount"), dues[i]);
        }
        // TDS counts towards the customer's debt: 1000 + 900 + 100 = 2000, which leaves the 300
        // still due.
        QCOMPARE(balance(shop, shop.customer), before - 2000);
        // Settled invoices drop out of the open list, and the one left must show the same due and
        // status as its detail page.
        const QHash<qint64, QJsonObject> left = open(shop, shop.customer);
        QCOMPARE(left.size(), 1);
        QCOMPARE(num(left.value(inv[1]), "due_amount"), 300.0);
        QCOMPARE(left.value(inv[1]).value("payment_status").toString(), QStringLiteral("PARTIAL"));

        const QJsonObject list = get(shop,
                                     "/accounting.php?action=payments&type=receipt&page=1"
                                     "&limit=50");
        // TDS isn't money received, so the list totals 1000 + 900 = 1900 although the balance fell
        // by 2000. The day book and the dashboard below must agree with 1900.
        QCOMPARE(num(list, "total"), 1900.0);
        QCOMPARE(list.value("data").toArray().size(), 2);
        const QJsonObject dayBook =
            get(shop, QStringLiteral("/accounting.php?action=day_book&date=") + today());
        QCOMPARE(num(dayBook, "total_in"), 1900.0);
        const QJsonObject dashboard = get(shop, "/dashboard.php");
        // Takes the figures from under "data" when that object has content, otherwise from the top
        // level of the reply. The credit invoices add no cash, so only the two receipts count.
        QCOMPARE(
            num(dashboard.value("data").toObject().isEmpty() ? dashboard
                                                             : dashboard.value("data").toObject(),
                "cash_balance"),
            1900.0);
    }

    // What the allocations leave over, or a whole payment marked as advance,
    // is the party's advance; a payment by name alone is the named party's,
    // and a name that names none is refused.
    void leftOverIsTheAdvanceAndANameMustNameAParty() {
        Shop shop = newShop();
        HttpResult r = post(shop, "/accounting.php?action=add_payment",
                            receipt(shop, 1000, {allocation(shop.invoices[0], 600)}));
        QCOMPARE(r.status, 200);
        // 1000 received less 600 allocated leaves 400.
        QCOMPARE(num(r.json, "advance"), 400.0);
        // The whole 1000 comes off the balance, not just the allocated 600.
        QCOMPARE(balance(shop, shop.customer), 2300.0 - 1000);
        r = post(shop, "/accounting.php?action=add_payment", receipt(shop, 250, {}));
        QCOMPARE(r.status, 200);
        QCOMPARE(balance(shop, shop.customer), 2300.0 - 1250);

        // There is no party_id, so the name and type alone must find the party.
        QJsonObject byName{{"type", "payment"},      {"party_name", "Tea stall"},
                           {"party_type", "vendor"}, {"amount", 75},
                           {"payment_mode", "Cash"}, {"is_advance", 1}};
        r = post(shop, "/accounting.php?action=add_payment", byName);
        QCOMPARE(r.status, 422);
        // The refused payment must not have left a row behind.
        QCOMPARE(num(get(shop, "/accounting.php?action=payments&type=payment"), "total"), 0.0);
        // Differs from the stored "Vijay Supplies" in case only, and must still find it.
        byName.insert("party_name", "vijay supplies");
        r = post(shop, "/accounting.php?action=add_payment", byName);
        QCOMPARE(r.status, 200);
        // The vendor has no bills yet, so the 75 paid puts the balance below zero.
        QCOMPARE(balance(shop, shop.vendor), -75.0);
        const QJsonObject out = get(shop, "/accounting.php?action=payments&type=payment");
        QCOMPARE(num(out, "total"), 75.0);
        // The list shows the party's stored name, not the spelling that was sent.
        QCOMPARE(out.value("data").toArray().first().toObject().value("party_name").toString(),
                 QStringLiteral("Vijay Supplies"));
    }

    // A payment out settles the vendor's open bills, a page at a time.
    void paymentOutSettlesBills() {
        Shop shop = newShop();
        QList<qint64> bills;
        for (int amount : {400, 900})
            bills << post(shop, "/purchase.php?action=create_invoice",
                          {{"vendor_id", QString::number(shop.vendor)},
                           {"date", today()},
                           {"payment_mode", "Credit"},
                           {"items",
                            QJsonArray{QJsonObject{{"product_id", QString::number(shop.product)},
                                                   {"quantity", "1"},
                                                   {"price", QString::number(amount)},
                                                   {"gst_rate", "0"}}}}})
                         .json.value("invoice")
                         .toObject()
                         .value("id")
                         .toInteger();
        // This local string hides the open() helper within the test; that helper asks for
        // customers' invoices.
        const QString open =
            QStringLiteral(
                "/accounting.php?action=outstanding_invoices&party_id=%1&party_type=vendor")
                .arg(shop.vendor);
        // Two bills at one a page fill pages 1 and 2, and page 3, past the end, comes back empty.
        QCOMPARE(get(shop, open + "&page=1&limit=1").value("data").toArray().size(), 1);
        QCOMPARE(get(shop, open + "&page=2&limit=1").value("data").toArray().size(), 1);
        QCOMPARE(get(shop, open + "&page=3&limit=1").value("data").toArray().size(), 0);

        // The 1000 is split 400 + 600: the first bill is closed and the second keeps 900 - 600 =
        // 300 due.
        const HttpResult r = post(
            shop, "/accounting.php?action=add_payment",
            {{"type", "payment"},
             {"party_id", shop.vendor},
             {"party_type", "vendor"},
             {"amount", 1000},
             {"payment_mode", "Bank Transfer"},
             {"date", today()},
             {"invoices",
              QJsonArray{QJsonObject{{"id", bills[0]}, {"type", "purchase"}, {"amount", 400}},
                         QJsonObject{{"id", bills[1]}, {"type", "purchase"}, {"amount", 600}}}}});
        QCOMPARE(r.status, 200);
        const QJsonArray left = get(shop, open).value("data").toArray();
        QCOMPARE(left.size(), 1);
        QCOMPARE(num(left[0].toObject(), "due_amount"), 300.0);
        QCOMPARE(left[0].toObject().value("payment_status").toString(), QStringLiteral("PARTIAL"));
        // Bills of 400 + 900 less the 1000 paid.
        QCOMPARE(balance(shop, shop.vendor), 300.0);
        // A bank transfer counts as money out in the day book too. This total and the next are
        // read before the advance below, which would add to them.
        QCOMPARE(num(get(shop, QStringLiteral("/accounting.php?action=day_book&date=") + today()),
                     "total_out"),
                 1000.0);
        QCOMPARE(num(get(shop, "/accounting.php?action=payments&type=payment"), "total"), 1000.0);
        // An advance paid here is one the vendor's bills can take.
        QCOMPARE(post(shop, "/accounting.php?action=add_payment",
                      {{"type", "payment"},
                       {"party_id", shop.vendor},
                       {"party_type", "vendor"},
                       {"amount", 250},
                       {"is_advance", 1},
                       {"payment_mode", "Cash"},
                       {"date", today()}})
                     .status,
                 200);
        // The second bill is the one with 300 still due; its detail offers the 250 just paid in
        // advance.
        QCOMPARE(
            num(get(shop, QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(bills[1]))
                    .value("invoice")
                    .toObject(),
                "available_advance"),
            250.0);
        // A receipt never settles a bill.
        QCOMPARE(
            post(shop, "/accounting.php?action=add_payment",
                 receipt(shop, 100,
                         {QJsonObject{{"id", bills[1]}, {"type", "purchase"}, {"amount", 100}}}))
                .status,
            422);
    }

    // Each refused payment gets 422 and changes nothing.
    void refusalsChangeNothing_data() {
        // `kind` selects the request in the test. An unknown kind falls through to the zero-amount
        // request, so a new row needs a branch of its own there.
        QTest::addColumn<QString>("kind");
        // Puts 700 on the 600 invoice. The payment is 800, so the amount covers it and only the
        // invoice's due is exceeded.
        QTest::newRow("allocation above its due") << "above_due";
        QTest::newRow("TDS with is_advance") << "tds_advance";
        // 600 is exactly what the invoice has due, but 500 + 50 TDS comes to only 550.
        QTest::newRow("allocations above amount + TDS") << "above_amount";
        // The sum equals that invoice's full due, so only the party is wrong.
        QTest::newRow("another party's invoice") << "other_party";
        // Uses a 500 invoice made in cash for this row, which has nothing left to settle.
        QTest::newRow("an invoice paid in full") << "paid_invoice";
        // paymentOutSettlesBills shows a vendor advance without TDS being accepted, so the TDS is
        // what is refused here.
        QTest::newRow("TDS on a payment out") << "tds_out";
        // A zero allocation beside a real amount is accepted in
        // paymentsSettleInvoicesAndReachTheBooks; here the payment itself is 0.
        QTest::newRow("amount of 0") << "zero";
    }
    void refusalsChangeNothing() {
        QFETCH(QString, kind);
        Shop shop = newShop();
        // Made for every row but used by one. It is owed by the second customer, so the first
        // one's 2300 and three open invoices stay as they are.
        const qint64 foreign = invoice(shop, shop.other, 500);
        const auto& inv = shop.invoices;
        QJsonObject body;
        if (kind == "above_due")
            body = receipt(shop, 800, {allocation(inv[0], 700)});
        else if (kind == "tds_advance")
            body = receipt(shop, 900, {}, 100);
        else if (kind == "above_amount")
            body = receipt(shop, 500, {allocation(inv[0], 600)}, 50);
        else if (kind == "other_party")
            body = receipt(shop, 500, {allocation(foreign, 500)});
        else if (kind == "paid_invoice")
            body = receipt(shop, 500, {allocation(invoice(shop, shop.customer, 500, "Cash"), 500)});
        else if (kind == "tds_out")
            body = {{"type", "payment"}, {"party_id", shop.vendor}, {"party_type", "vendor"},
                    {"amount", 100},     {"tds_amount", 10},        {"tds_section", "194C"},
                    {"is_advance", 1},   {"payment_mode", "Cash"}};
        else
            body = receipt(shop, 0, {allocation(inv[0], 0)});
        // A cash invoice made for a row is a receipt of its own.
        const double received =
            num(get(shop, "/accounting.php?action=payments&type=receipt"), "total");
        // The receipts' total has to be read before this request to serve as the baseline: 500 in
        // the "paid_invoice" row, 0 in the others.
        const HttpResult r = post(shop, "/accounting.php?action=add_payment", body);
        QCOMPARE(r.status, 422);
        // The default of true makes a reply without a "success" field fail as well.
        QVERIFY(!r.json.value("success").toBool(true));
        // This holds in the "paid_invoice" row too: a cash invoice adds no debt, nor does it join
        // the three open ones counted below.
        QCOMPARE(balance(shop, shop.customer), 2300.0);
        QCOMPARE(balance(shop, shop.vendor), 0.0);
        QCOMPARE(open(shop, shop.customer).size(), 3);
        QCOMPARE(num(get(shop, "/accounting.php?action=payments&type=receipt"), "total"), received);
    }

    // The lists hold every payment of their direction, newest first, search
    // by party name, page by `limit`, and total the matching amounts.
    void listsGatherEveryPaymentOfTheirDirection() {
        Shop shop = newShop();
        // Recorded from the sales side, not through add_payment, yet it must appear in the same
        // list.
        post(shop, "/sales.php?action=record_payment",
             {{"invoice_id", shop.invoices[0]},
              {"amount", "100"},
              {"mode", "UPI"},
              {"payment_date", "2024-01-05"}});
        // The three receipts are entered as January, February, then the December before, so
        // neither entry order nor its reverse matches newest first.
        QJsonObject body = receipt(shop, 50, {});
        body.insert("date", "2024-02-01");
        body.insert("reference", "CHQ-7");
        post(shop, "/accounting.php?action=add_payment", body);
        body = receipt(shop, 20, {});
        // The id of the first customer has to go, so that the name alone decides whose payment
        // this is.
        body.remove("party_id");
        body.insert("party_name", "bharat stores");
        body.insert("date", "2023-12-31");
        post(shop, "/accounting.php?action=add_payment", body);
        // Money out, recorded from the purchase side: it must stay out of the receipts and be the
        // one row among the payments.
        post(shop, "/purchase.php?action=record_vendor_advance",
             {{"vendor_id", shop.vendor}, {"amount", "300"}, {"mode", "Cash"}, {"date", today()}});

        QJsonObject in = get(shop, "/accounting.php?action=payments&type=receipt&page=1&limit=50");
        // 100 + 50 + 20, without the 300 paid to the vendor.
        QCOMPARE(num(in, "total"), 170.0);
        QJsonArray rows = in.value("data").toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toObject().value("date").toString(), QStringLiteral("2024-02-01"));
        QCOMPARE(rows[0].toObject().value("reference").toString(), QStringLiteral("CHQ-7"));
        QCOMPARE(rows[1].toObject().value("payment_mode").toString(), QStringLiteral("UPI"));
        QCOMPARE(rows[2].toObject().value("party_name").toString(),
                 QStringLiteral("Bharat Stores"));

        in = get(shop, "/accounting.php?action=payments&type=receipt&page=2&limit=2");
        // Three rows at two a page leave one for page 2.
        QCOMPARE(in.value("data").toArray().size(), 1);
        in = get(shop, "/accounting.php?action=payments&type=receipt&query=asha");
        // The total follows the search: 100 + 50 are the first customer's, and the 20 is left out.
        // The lower-case query must match "Asha Traders".
        QCOMPARE(num(in, "total"), 150.0);
        QCOMPARE(in.value("data").toArray().size(), 2);
        in = get(shop, "/accounting.php?action=payments&type=receipt&query=bharat");
        QCOMPARE(num(in, "total"), 20.0);
        in = get(shop, "/accounting.php?action=payments&type=receipt&query=nobody");
        // With no match the total must still be sent as a number; left out, it would read as
        // -12345.
        QCOMPARE(num(in, "total"), 0.0);
        QVERIFY(in.value("data").toArray().isEmpty());

        const QJsonObject out = get(shop, "/accounting.php?action=payments&type=payment");
        QCOMPARE(num(out, "total"), 300.0);
        QCOMPARE(out.value("data").toArray().first().toObject().value("party_name").toString(),
                 QStringLiteral("Vijay Supplies"));
    }
};

QTEST_GUILESS_MAIN(PaymentsTest)

}  // namespace test_payments

#include "test_payments.moc"
