// The rules that keep the books one truth, through real HTTP: a payment is
// money that moved (never "Credit") and names its party; Sundry Debtors and
// Creditors take no voucher without a party; a deleted invoice keeps what
// was paid on it on the customer's account; a credit note keeps the date it
// was sent with; a bill takes its GST type from the states and is stored at
// the total and TDS its form showed; a goods receipt's bill follows the
// round-off setting; a credit note settles the invoice it names everywhere
// an invoice's due shows; cash and bank are the ledger's, vouchers included;
// one profit, with the stock held, on every statement.

#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_books_rules {

namespace {

double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toVariant().toDouble();
}

// The date as yyyy-MM-dd, the form in which the tests send dates and compare those that come back.
// It is worked out anew at each call, also where it stands as a default argument.
QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace

// Each private slot is a test, and Qt Test calls the slot of the same name ending in _data first
// to fill its table, then the test once for each row. One server serves them all, so the tests
// stay apart only because each one opens its own shop and sends that shop's token.
class BooksRulesTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Numbers the shops opened on the shared server. It is raised before use, so the first shop is
    // rules1 and no two tests register the same user name or e-mail.
    int m_shops = 0;

    // What a test needs to act for one business: its login token and the ids the server gave to
    // its records. An id stays 0 when the reply held none.
    struct Shop {
        QString token;
        qint64 product = 0;  // Dal, without a purchase price
        qint64 rice = 0;     // bought at ₹40
        qint64 customer = 0;
        qint64 vendor = 0;
    };

    // A business in Maharashtra with a customer, a vendor (in `vendorState`)
    // and a product bought at ₹40.
    Shop newShop(const QString& vendorState = QStringLiteral("Maharashtra")) {
        Shop s;
        // The tag serves as user name, as the local part of the e-mail and as business name, so
        // that one counter keeps all of them unique.
        const QString tag = QStringLiteral("rules%1").arg(++m_shops);
        s.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                            QStringLiteral("secret1"), tag);
        // The state matters to the GST tests: a vendor in Maharashtra makes a bill CGST and SGST,
        // one in Karnataka makes it IGST. A change here turns the expected values of those rows
        // round.
        m_server.post(QStringLiteral("/settings.php?action=setup_business"),
                      {{"name", tag}, {"state", "Maharashtra"}, {"type", "Retail"}}, s.token);
        s.customer = m_server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Asha"));
        // Posted directly, unlike the customer, because the vendor must carry a state. The names
        // Asha and Vikram are relied on later by the tests that record a payment by name alone.
        s.vendor =
            m_server
                .post(QStringLiteral("/parties.php?action=add"),
                      {{"type", "vendor"}, {"name", "Vikram"}, {"state", vendorState}}, s.token)
                .json.value("party")
                .toObject()
                .value("id")
                .toInteger();
        // These numbers come back in the profit test: 100 kg at 40 is the 4,000 it expects as
        // opening stock, and 40 is the cost of each kg sold there.
        s.rice = m_server
                     .post(QStringLiteral("/inventory.php?action=add"),
                           {{"name", "Rice"}, {"purchase_price", "40"}, {"opening_stock", "100"}},
                           s.token)
                     .json.value("product")
                     .toObject()
                     .value("id")
                     .toInteger();
        s.product = m_server.addProduct(s.token, QStringLiteral("Dal"), 100, 100);
        return s;
    }

    // Hands back the whole result, since many tests expect a refusal and need the status and the
    // message as well as the JSON.
    HttpResult post(const Shop& s, const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, s.token);
    }
    // Gives the JSON only and drops the status, so a failed read shows up as empty objects and
    // zeros in the checks that follow.
    QJsonObject get(const Shop& s, const QString& path) { return m_server.get(path, s.token).json; }

    // Cash in hand and the bank, as the books of the dashboard show them.
    QPair<double, double> cashAndBank(const Shop& s) {
        // Read afresh from the server at each call. The pair holds cash first and bank second,
        // which lets a test compare both at once before and after a request.
        const QJsonObject d =
            get(s, QStringLiteral("/dashboard.php?period=today")).value("data").toObject();
        return {num(d, "cash_balance"), num(d, "bank_balance")};
    }

    // Looks the party up in the list of its type. A customer's balance is positive when he owes
    // the business, a vendor's when the business owes him; an advance therefore shows as a
    // negative number.
    double balanceOf(const Shop& s, const QString& type, qint64 id) {
        for (const QJsonValue& p :
             get(s, QStringLiteral("/parties.php?type=") + type).value("data").toArray())
            if (p.toObject().value("id").toInteger() == id)
                return num(p.toObject(), "balance");
        // The party is not in the list. The odd value keeps that apart from a balance of 0, so a
        // test that expects 0 fails when the party has gone missing.
        return -12345;
    }

    // The chart of accounts by account code.
    QHash<QString, QJsonObject> accounts(const Shop& s) {
        // A snapshot taken at the time of the call: read it again after posting to see new
        // balances. Tests find an account's id through its code, and a code that is not in the
        // chart gives an empty object, whose balance reads as 0.
        QHash<QString, QJsonObject> out;
        for (const QJsonValue& a :
             get(s, QStringLiteral("/accounting.php?action=chart_of_accounts"))
                 .value("accounts")
                 .toArray())
            out.insert(a.toObject().value("account_code").toString(), a.toObject());
        return out;
    }

    // One Dal at 0 % GST, so the invoice total is the price itself and all of it stays due: a
    // price of "500" leaves Asha owing 500. Returns 0 when the server refuses the invoice, because
    // the status is not looked at here.
    qint64 creditInvoice(const Shop& s, const QString& price, const QString& date = today()) {
        return post(s, QStringLiteral("/sales.php?action=create_invoice"),
                    {{"customer_id", QString::number(s.customer)},
                     {"date", date},
                     {"payment_mode", "Credit"},
                     {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                      {"quantity", "1"},
                                                      {"price", price},
                                                      {"gst_rate", "0"}}}}})
            .json.value("invoice")
            .toObject()
            .value("id")
            .toInteger();
    }

    // An order of one Dal at ₹192 at 18 %, received whole in `mode` with
    // `paid` paid now.
    HttpResult receiveOneAt192(const Shop& s, const QString& mode, double paid) {
        // 192 at 18 % adds 34.56 of GST, so the bill comes to 226.56, an amount with paise that
        // shows whether the round-off setting was followed.
        const qint64 order =
            post(s, QStringLiteral("/purchase.php?action=create_purchase_order"),
                 {{"vendor_id", QString::number(s.vendor)},
                  {"date", today()},
                  {"delivery_date", ""},
                  {"notes", ""},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                   {"description", ""},
                                                   {"quantity", "1"},
                                                   {"price", "192"},
                                                   {"gst_rate", "18"}}}}})
                .json.value("order")
                .toObject()
                .value("id")
                .toInteger();
        // A receipt names the order's lines by their own ids, not by product, and only the order
        // number was kept above. The detail is therefore read back to find the id of its single
        // line.
        const qint64 line =
            get(s, QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(order))
                .value("items")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // The amount is sent even when it is 0, which the tests of the payment modes count as no
        // amount given. The result is returned unchecked, because one of their rows expects a
        // refusal.
        return post(s, QStringLiteral("/purchase.php?action=receive_goods"),
                    {{"order_id", order},
                     {"date", today()},
                     {"payment_mode", mode},
                     {"amount_paid", paid},
                     {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", 1}}}}});
    }

    // Reads the bill back from the server, so the tests compare what was stored and not what the
    // create request answered.
    QJsonObject billDetail(const Shop& s, qint64 id) {
        return get(s, QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id))
            .value("invoice")
            .toObject();
    }

    // Takes the body by value, so the caller's object keeps its content, and sets vendor, date and
    // mode over whatever it holds. On Credit the bill stays unpaid and its amount due is the
    // vendor's balance.
    qint64 bill(const Shop& s, QJsonObject body) {
        body.insert("vendor_id", QString::number(s.vendor));
        body.insert("date", today());
        body.insert("payment_mode", "Credit");
        const HttpResult r = post(s, QStringLiteral("/purchase.php?action=create_invoice"), body);
        // The caller gets only an id, which is 0 after a refusal, so the server's answer is
        // printed to show why the later checks fail.
        if (r.status != 200)
            qWarning() << r.body;
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

private slots:
    // Every way of recording money refuses "Credit" and books nothing.
    void paymentsOnCreditAreRefused_data() {
        // The rows are built before any shop exists, so ids cannot be written here. The words
        // INVOICE, BILL, VENDOR and CUSTOMER hold their places until the test swaps in the ids of
        // its own shop.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("invoice payment")
            << "/sales.php?action=record_payment"
            << QJsonObject{{"invoice_id", "INVOICE"}, {"amount", 100}, {"mode", "Credit"}};
        // Lower case on purpose: the refusal must not depend on how the word is written.
        QTest::newRow("bill payment")
            << "/purchase.php?action=record_payment"
            << QJsonObject{{"invoice_id", "BILL"}, {"amount", 100}, {"mode", "credit"}};
        QTest::newRow("vendor advance")
            << "/purchase.php?action=record_vendor_advance"
            << QJsonObject{{"vendor_id", "VENDOR"}, {"amount", 100}, {"mode", "Credit"}};
        QTest::newRow("payment in") << "/accounting.php?action=add_payment"
                                    << QJsonObject{{"type", "receipt"},
                                                   {"party_id", "CUSTOMER"},
                                                   {"amount", 100},
                                                   {"payment_mode", "Credit"},
                                                   {"is_advance", 1}};
        QTest::newRow("expense") << "/purchase.php?action=add_expense"
                                 << QJsonObject{{"amount", "100"},
                                                {"category", "Rent"},
                                                {"payment_mode", "Credit"}};
        // An imported payment names its party by name instead of id, so the name has to be that of
        // the customer each new shop gets.
        QTest::newRow("Tally payment") << "/accounting.php?action=import_payment_from_tally"
                                       << QJsonObject{{"type", "receipt"},
                                                      {"party_name", "Asha"},
                                                      {"amount", "100"},
                                                      {"date", today()},
                                                      {"payment_mode", "Credit"}};
    }
    void paymentsOnCreditAreRefused() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        // Asha owes 500 and the shop owes Vikram 300 before the request, so a payment booked by
        // mistake would show on a balance as well as in cash or bank.
        const Shop s = newShop();
        const qint64 invoice = creditInvoice(s, QStringLiteral("500"));
        const qint64 billId =
            bill(s, {{"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                      {"quantity", "1"},
                                                      {"price", "300"},
                                                      {"gst_rate", "0"}}}}});
        // Puts the shop's ids in place of the words. keys() returns a list of its own, so
        // inserting into the body does not disturb the loop; a number such as the amount gives an
        // empty string here and is left as it is.
        for (const QString& key : body.keys()) {
            const QString v = body.value(key).toString();
            if (v == QLatin1String("INVOICE"))
                body.insert(key, invoice);
            else if (v == QLatin1String("BILL"))
                body.insert(key, billId);
            else if (v == QLatin1String("VENDOR"))
                body.insert(key, s.vendor);
            else if (v == QLatin1String("CUSTOMER"))
                body.insert(key, s.customer);
        }
        const auto before = cashAndBank(s);
        const HttpResult r = post(s, path, body);
        QCOMPARE(r.status, 422);
        // The message must name Credit, which shows that the payment mode was the reason and not,
        // say, an id that was not found.
        QVERIFY2(r.json.value("message").toString().contains(QLatin1String("Credit")),
                 r.body.constData());
        // A refusal must leave no half of an entry behind: cash, bank, the customer and the vendor
        // all stand where they stood before.
        QCOMPARE(cashAndBank(s), before);
        QCOMPARE(balanceOf(s, "customer", s.customer), 500.0);
        QCOMPARE(balanceOf(s, "vendor", s.vendor), 300.0);
    }

    // A payment saved by name alone lands on the one party of that name, or
    // is refused with what to do.
    void aNameAlonePaysTheNamedParty_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("balance");  // Asha's, who owes ₹500
        // Asha owes 500 and 200 comes in, so 300 is left. In the refused rows she still owes the
        // full 500.
        QTest::newRow("the name") << "Asha" << 200 << 300.0;
        QTest::newRow("in another case, with blanks") << "  ASHA " << 200 << 300.0;
        QTest::newRow("nobody of that name") << "Asha Stores" << 422 << 500.0;
        QTest::newRow("no name") << "" << 422 << 500.0;
        QTest::newRow("two of that name") << "Twin" << 422 << 500.0;
    }
    void aNameAlonePaysTheNamedParty() {
        QFETCH(QString, name);
        QFETCH(int, status);
        QFETCH(double, balance);
        const Shop s = newShop();
        // Gives Asha something to owe, so that a payment credited to her changes a balance other
        // than 0.
        creditInvoice(s, QStringLiteral("500"));
        // The two names differ only in case. Since a name is matched without regard to case,
        // "Twin" fits both customers, and the payment must be refused rather than land on one of
        // them.
        m_server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Twin"));
        m_server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("twin"));
        const HttpResult r = post(s, QStringLiteral("/accounting.php?action=add_payment"),
                                  {{"type", "receipt"},
                                   {"party_name", name},
                                   {"party_type", "customer"},
                                   {"amount", 200},
                                   {"payment_mode", "Cash"},
                                   {"is_advance", 1}});
        QCOMPARE(r.status, status);
        if (status != 200)
            QVERIFY(!r.json.value("message").toString().isEmpty());
        QCOMPARE(balanceOf(s, "customer", s.customer), balance);
        // Cash starts at 0 in a new shop, so 200 means that the payment was booked once, and 0
        // that the refused one never reached the cash book.
        QCOMPARE(cashAndBank(s).first, status == 200 ? 200.0 : 0.0);
    }

    // Sundry Debtors and Creditors move only with a party, which moves with
    // them: the account stays the sum of its parties' balances.
    void aVoucherOnAControlAccountNamesItsParty_data() {
        QTest::addColumn<QString>("code");   // the account debited, against Capital
        QTest::addColumn<QString>("party");  // "", "customer" or "vendor"
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("customer");  // Asha's balance after
        QTest::addColumn<double>("vendor");    // Vikram's balance after
        QTest::newRow("Sundry Debtors without a customer") << "1003"
                                                           << "" << 422 << 0.0 << 0.0;
        QTest::newRow("Sundry Creditors without a vendor") << "2001"
                                                           << "" << 422 << 0.0 << 0.0;
        // A party of the wrong kind is refused as well: a vendor on Sundry Debtors would leave
        // that account apart from the sum of its customers.
        QTest::newRow("Sundry Debtors with a vendor") << "1003"
                                                      << "vendor" << 422 << 0.0 << 0.0;
        // Cash keeps no balances by party, so a party sent with a line on it is refused instead of
        // being dropped in silence.
        QTest::newRow("a party on Cash") << "1001"
                                         << "customer" << 422 << 0.0 << 0.0;
        QTest::newRow("Sundry Debtors with the customer") << "1003"
                                                          << "customer" << 200 << 634.99 << 0.0;
        // A debit on Creditors: the business owes the vendor less.
        QTest::newRow("Sundry Creditors with the vendor") << "2001"
                                                          << "vendor" << 200 << 0.0 << -634.99;
    }
    void aVoucherOnAControlAccountNamesItsParty() {
        QFETCH(QString, code);
        QFETCH(QString, party);
        QFETCH(int, status);
        const Shop s = newShop();
        const QHash<QString, QJsonObject> chart = accounts(s);
        // The account is looked up by code in this shop's own chart. The line starts without a
        // party, and the id is added only when the row names one.
        QJsonObject debit{{"account_id", chart.value(code).value("id")},
                          {"entry_type", "DEBIT"},
                          {"amount", 634.99}};
        if (!party.isEmpty())
            debit.insert("party_id", party == QLatin1String("vendor") ? s.vendor : s.customer);
        const HttpResult r =
            post(s, QStringLiteral("/accounting.php?action=create_journal_entry"),
                 {{"date", today()},
                  {"lines",
                   QJsonArray{debit, QJsonObject{{"account_id", chart.value("3001").value("id")},
                                                 {"entry_type", "CREDIT"},
                                                 {"amount", 634.99}}}}});
        QCOMPARE(r.status, status);
        // QTEST compares with the column of that name in the current row, which is why these two
        // columns are not fetched above.
        QTEST(balanceOf(s, "customer", s.customer), "customer");
        QTEST(balanceOf(s, "vendor", s.vendor), "vendor");
        // The chart is read again, as the first one was taken before the voucher. Asha is the only
        // customer and Vikram the only vendor, so each control account must equal that one party's
        // balance, after a refusal too.
        const QHash<QString, QJsonObject> after = accounts(s);
        QCOMPARE(num(after.value("1003"), "balance"), balanceOf(s, "customer", s.customer));
        QCOMPARE(num(after.value("2001"), "balance"), balanceOf(s, "vendor", s.vendor));
        if (status == 200) {
            // The party's ledger shows the voucher.
            const qint64 id = party == QLatin1String("vendor") ? s.vendor : s.customer;
            const QJsonObject ledger =
                get(s, QStringLiteral("/accounting.php?action=ledger&party_id=%1&party_type=%2")
                           .arg(id)
                           .arg(party));
            // The ledger must close with the same sign as the party list: 634.99 for the customer,
            // and -634.99 for the vendor, whom the debit leaves in advance.
            QCOMPARE(num(ledger.value("summary").toObject(), "closing"), balanceOf(s, party, id));
            // Its row names the voucher (one without a narration by its number).
            const QJsonObject row = ledger.value("entries").toArray().last().toObject();
            const QString number = row.value("reference").toString();
            QCOMPARE(row.value("reference_type").toString(), QStringLiteral("journal"));
            QVERIFY(number.startsWith(QStringLiteral("JV-")));
            QCOMPARE(row.value("description").toString(),
                     QStringLiteral("Journal entry ") + number);
            QVERIFY(row.value("reference_id").toInteger() > 0);
        }
    }

    // What the dashboard and the reports hub say is owed to vendors is what
    // the vendors' accounts and Sundry Creditors hold: Vikram is owed ₹650 on
    // a bill, and a voucher or a payment by name alone moves all three or
    // none.
    void payablesAreTheVendorsAndSundryCreditors_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<double>("payable");
        // Builds a voucher that debits 5101 and credits Sundry Creditors. The account ids here are
        // codes and the party is a placeholder; the test turns both into real ids once it has a
        // shop and its chart.
        const auto voucher = [](bool named) {
            QJsonObject credit{
                {"account_id", "2001"}, {"entry_type", "CREDIT"}, {"amount", 1234.56}};
            if (named)
                credit.insert("party_id", "VENDOR");
            return QJsonObject{{"date", today()},
                               {"lines", QJsonArray{QJsonObject{{"account_id", "5101"},
                                                                {"entry_type", "DEBIT"},
                                                                {"amount", 1234.56}},
                                                    credit}}};
        };
        // A payment of 600 that carries a name and no party id, so the server has to find the
        // vendor by himself from the name.
        const auto byName = [](const char* name) {
            return QJsonObject{{"type", "payment"},      {"party_name", name},
                               {"party_type", "vendor"}, {"amount", 600},
                               {"payment_mode", "Cash"}, {"is_advance", 1}};
        };
        const QString journal = QStringLiteral("/accounting.php?action=create_journal_entry");
        const QString payment = QStringLiteral("/accounting.php?action=add_payment");
        QTest::newRow("rent owed, on Sundry Creditors alone")
            << journal << voucher(false) << 422 << 650.0;
        // 650 on the bill and 1,234.56 on the voucher make 1,884.56 owed.
        QTest::newRow("rent owed to the vendor") << journal << voucher(true) << 200 << 1884.56;
        // 650 less 600 leaves 50. The small v shows that the case of the name does not matter.
        QTest::newRow("paid by the vendor's name alone")
            << payment << byName("vikram") << 200 << 50.0;
        QTest::newRow("paid to a name nobody has") << payment << byName("Vikas") << 422 << 650.0;
    }
    void payablesAreTheVendorsAndSundryCreditors() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(double, payable);
        const Shop s = newShop();
        bill(s, {{"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                  {"quantity", "1"},
                                                  {"price", "650"},
                                                  {"gst_rate", "0"}}}}});
        const QHash<QString, QJsonObject> chart = accounts(s);
        QJsonArray lines;
        // Replaces each code with the account's id in this shop, and the placeholder with the
        // vendor's id where the line has a party. A payment has no lines, so the loop does nothing
        // for it.
        for (const QJsonValue& v : body.value("lines").toArray()) {
            QJsonObject line = v.toObject();
            line.insert("account_id",
                        chart.value(line.value("account_id").toString()).value("id").toInteger());
            if (line.contains("party_id"))
                line.insert("party_id", s.vendor);
            lines.append(line);
        }
        // Only for a voucher: a payment must go out without a "lines" key that it never had.
        if (!lines.isEmpty())
            body.insert("lines", lines);
        const HttpResult r = post(s, path, body);
        QCOMPARE(r.status, status);
        if (status != 200)
            QVERIFY2(!r.json.value("message").toString().isEmpty(), r.body.constData());
        // The same figure is read in four places: the dashboard, the reports hub, the vendor's own
        // balance and account 2001. A posting that reached only some of them would fail at the
        // first that differs, and a refused one must leave 650 in all four.
        QCOMPARE(num(get(s, QStringLiteral("/dashboard.php?period=today")).value("data").toObject(),
                     "payable"),
                 payable);
        QCOMPARE(
            num(get(s, QStringLiteral("/accounting.php?action=summary")).value("data").toObject(),
                "payable"),
            payable);
        QCOMPARE(balanceOf(s, "vendor", s.vendor), payable);
        QCOMPARE(num(accounts(s).value("2001"), "balance"), payable);
    }

    // What was paid on a deleted invoice stays the customer's: in the cash
    // book and on the account, and it settles the invoice again on restore.
    void aDeletedInvoiceKeepsWhatWasPaid() {
        const Shop s = newShop();
        // 2,240 billed and 1,000 paid in cash leave 1,240 due, the figure that has to come back
        // after the invoice is restored.
        const qint64 id = creditInvoice(s, QStringLiteral("2240"));
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=record_payment"),
                      {{"invoice_id", id}, {"amount", 1000}, {"mode", "Cash"}})
                     .status,
                 200);
        QCOMPARE(m_server
                     .request(QStringLiteral("DELETE"),
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {},
                              s.token)
                     .status,
                 200);
        // The 2,240 owed went with the invoice but the 1,000 was really received, so the customer
        // is now 1,000 in advance. The cash stays as it was, for deleting an invoice returns no
        // money.
        QCOMPARE(balanceOf(s, "customer", s.customer), -1000.0);
        QCOMPARE(cashAndBank(s).first, 1000.0);
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=restore_invoice"),
                      {{"id", QString::number(id)}})
                     .status,
                 200);
        // Restoring brings back the 2,240 and sets the 1,000 against it again: 1,240 due on the
        // account and on the invoice alike, and the status is PARTIAL, not UNPAID.
        QCOMPARE(balanceOf(s, "customer", s.customer), 1240.0);
        const QJsonObject inv =
            get(s, QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id))
                .value("invoice")
                .toObject();
        QCOMPARE(num(inv, "due_amount"), 1240.0);
        QCOMPARE(inv.value("payment_status").toString(), QStringLiteral("PARTIAL"));
        // Still 1,000: the payment is linked to the invoice again and not booked a second time.
        QCOMPARE(cashAndBank(s).first, 1000.0);
    }

    // A credit note for an invoice is dated as sent, today when no date comes.
    void aCreditNoteKeepsItsDate_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("dated");
        // The test dates its invoice five days back. Three days back therefore falls after the
        // invoice and is accepted, while nine days back falls before it and is refused.
        const QDate day = QDate::currentDate();
        QTest::newRow("sent") << day.addDays(-3).toString(Qt::ISODate) << 200
                              << day.addDays(-3).toString(Qt::ISODate);
        QTest::newRow("none sent") << "" << 200 << day.toString(Qt::ISODate);
        QTest::newRow("before its invoice")
            << day.addDays(-9).toString(Qt::ISODate) << 422 << QString();
    }
    void aCreditNoteKeepsItsDate() {
        QFETCH(QString, sent);
        QFETCH(int, status);
        QFETCH(QString, dated);
        const Shop s = newShop();
        const qint64 id = creditInvoice(s, QStringLiteral("2240"),
                                        QDate::currentDate().addDays(-5).toString(Qt::ISODate));
        QJsonObject body{{"invoice_id", id}, {"reason", "Sales Return"}};
        // For the row without a date the key is left out altogether, so the server's own default
        // is tested and not its reading of an empty text.
        if (!sent.isEmpty())
            body.insert("date", sent);
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"), body).status,
                 status);
        const QJsonArray notes =
            get(s, QStringLiteral("/sales.php?action=credit_notes&page=1&limit=50"))
                .value("data")
                .toArray();
        // The shop is new, so the list holds just the note made here, or nothing at all after a
        // refusal; that also makes it right to look at the first row for the date.
        QCOMPARE(notes.size(), status == 200 ? 1 : 0);
        if (status == 200)
            QCOMPARE(notes.first().toObject().value("date").toString(), dated);
    }

    // Without a GST type set by hand, a bill takes it from the two states.
    void aBillTakesItsGstTypeFromTheStates_data() {
        QTest::addColumn<QString>("vendorState");
        QTest::addColumn<QJsonObject>("flags");
        QTest::addColumn<double>("igst");
        QTest::addColumn<double>("cgst");
        // 18 % on 100 is 18 of IGST when the states differ, or 9 of CGST and 9 of SGST when they
        // are the same.
        QTest::newRow("another state, no flag") << "Karnataka" << QJsonObject{} << 18.0 << 0.0;
        QTest::newRow("another state, flag sent wrong")
            << "Karnataka" << QJsonObject{{"is_inter_state", "0"}} << 18.0 << 0.0;
        QTest::newRow("the same state, flag sent wrong")
            << "Maharashtra" << QJsonObject{{"is_inter_state", "1"}} << 0.0 << 9.0;
        // With the manual flag the sent GST type wins over the states: Vikram is in Karnataka, yet
        // the bill carries 9 of CGST and no IGST.
        QTest::newRow("set by hand")
            << "Karnataka" << QJsonObject{{"is_inter_state", "0"}, {"is_inter_state_manual", "1"}}
            << 0.0 << 9.0;
    }
    void aBillTakesItsGstTypeFromTheStates() {
        QFETCH(QString, vendorState);
        QFETCH(QJsonObject, flags);
        const Shop s = newShop(vendorState);
        // The row's flags serve as the body of the bill and the item is added to them, so a row
        // without flags sends neither key.
        flags.insert("items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                     {"quantity", "1"},
                                                     {"price", "100"},
                                                     {"gst_rate", "18"}}});
        const QJsonObject b = billDetail(s, bill(s, flags));
        QTEST(num(b, "igst"), "igst");
        QTEST(num(b, "cgst"), "cgst");
        // The tax is split in another way but its sum is the same, so the total is 118 in every
        // row. In the rows with 9 of CGST this also accounts for the other 9, which is not checked
        // by itself.
        QCOMPARE(num(b, "total"), 118.0);
    }

    // A bill is stored at the total and TDS the form showed.
    void aBillIsStoredAsTheFormShowedIt_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<double>("tdsRate");  // 0: none
        QTest::addColumn<double>("total");
        QTest::addColumn<double>("tds");
        // 10.01315 and two halves of 0.9011835, each 0.90 to the paisa: 11.81.
        QTest::newRow("2.345 kg × 4.27 at 18 %") << "2.345"
                                                 << "4.27"
                                                 << "18" << 0.0 << 11.81 << 0.0;
        // Half a paisa goes up, so 100.045 is stored as 100.05. The TDS is 10 % of 100.045, that
        // is 10.0045 and so 10.00; taken on the rounded 100.05 it would be 10.005, on the very
        // edge of 10.01.
        QTest::newRow("TDS 10 % on 100.045") << "1"
                                             << "100.045"
                                             << "0" << 10.0 << 100.05 << 10.0;
    }
    void aBillIsStoredAsTheFormShowedIt() {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, gst);
        QFETCH(double, tdsRate);
        const Shop s = newShop();
        // Round-off is switched off for this bill, as whole rupees would hide the paise under
        // test. Adding the unrounded parts of the first row would give 11.8155, or 11.82, instead
        // of the 11.81 the form showed.
        QJsonObject body{
            {"round_off", "0"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                             {"quantity", quantity},
                                             {"price", price},
                                             {"gst_rate", gst}}}}};
        // A bill without TDS sends neither the section nor the rate, instead of a rate of 0.
        if (tdsRate > 0) {
            body.insert("tds_section", "194J");
            body.insert("tds_rate", tdsRate);
        }
        const QJsonObject b = billDetail(s, bill(s, body));
        QTEST(num(b, "total"), "total");
        QTEST(num(b, "tds_amount"), "tds");
        // The business holds the TDS back from the vendor, so it is not part of what he is still
        // owed: 100.05 less 10.00 leaves 90.05.
        QCOMPARE(num(b, "due_amount"), num(b, "total") - num(b, "tds_amount"));
    }

    // A bill made by a goods receipt follows the round-off setting.
    void aGoodsReceiptBillFollowsTheRoundOffSetting_data() {
        QTest::addColumn<QString>("roundOff");
        QTest::addColumn<double>("total");
        // 226.56 goes to the nearest whole rupee, 227, when the setting is on, and keeps its paise
        // when it is off.
        QTest::newRow("on") << "1" << 227.0;
        QTest::newRow("off") << "0" << 226.56;
    }
    void aGoodsReceiptBillFollowsTheRoundOffSetting() {
        QFETCH(QString, roundOff);
        const Shop s = newShop();
        // The setting has to be saved before the goods are received, because the bill is made by
        // the receipt and its total is fixed there. The status is checked so that a setting that
        // was not saved is not taken for a wrong total.
        QCOMPARE(post(s, QStringLiteral("/settings.php?action=save_general_settings"),
                      {{"round_off_enabled", roundOff}})
                     .status,
                 200);
        const HttpResult r = receiveOneAt192(s, "Credit", 0);
        QCOMPARE(r.status, 200);
        QTEST(
            num(billDetail(s, r.json.value("invoice").toObject().value("id").toInteger()), "total"),
            "total");
    }

    // A goods receipt follows the bill's rules for the payment mode: on
    // Credit nothing is paid now (an amount with it is refused in words); in
    // any other mode the amount paid now, or the whole bill when none is
    // given. The bill is ₹226.56 (192 at 18 %, no rounding).
    void aGoodsReceiptFollowsTheBillsPaymentModes_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("paid");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("billStatus");
        QTest::addColumn<double>("due");
        QTest::newRow("Credit, nothing paid") << "Credit" << 0.0 << 200 << "UNPAID" << 226.56;
        // The last two columns are not read in this row: the test stops after the refusal, as
        // there is no bill to look at.
        QTest::newRow("Credit with an amount") << "Credit" << 100.0 << 422 << "" << 0.0;
        QTest::newRow("Cash, no amount: all of it") << "Cash" << 0.0 << 200 << "PAID" << 0.0;
        // 226.56 less the 100 paid now leaves 126.56 due.
        QTest::newRow("UPI, a part") << "UPI" << 100.0 << 200 << "PARTIAL" << 126.56;
        QTest::newRow("Cheque, all of it") << "Cheque" << 226.56 << 200 << "PAID" << 0.0;
    }
    void aGoodsReceiptFollowsTheBillsPaymentModes() {
        QFETCH(QString, mode);
        QFETCH(double, paid);
        const Shop s = newShop();
        // Switches rounding off, since the amounts in the table belong to a bill of 226.56 and not
        // of 227.
        post(s, QStringLiteral("/settings.php?action=save_general_settings"),
             {{"round_off_enabled", "0"}});
        const HttpResult r = receiveOneAt192(s, mode, paid);
        QTEST(r.status, "status");
        // The message must speak of Credit, and the list of bills must be empty: a refused receipt
        // may not leave a bill behind for goods that were not taken in.
        if (r.status != 200) {
            QVERIFY2(r.json.value("message").toString().contains("Credit"), r.body.constData());
            // Nothing was received.
            QCOMPARE(get(s, QStringLiteral("/purchase.php?action=invoices"))
                         .value("data")
                         .toArray()
                         .size(),
                     0);
            return;
        }
        const QJsonObject bill =
            billDetail(s, r.json.value("invoice").toObject().value("id").toInteger());
        QTEST(bill.value("payment_status").toString(), "billStatus");
        QTEST(num(bill, "due_amount"), "due");
    }

    // Before any bank account is added, the bank list shows one row standing
    // for the money on Bank Accounts, which cannot be edited or deleted; the
    // first account added then carries it.
    void theBankListStandsForTheLedgerBeforeAnyAccount() {
        const Shop s = newShop();
        // A sale paid by UPI, so its 2,461 goes to the bank side although the shop has no bank
        // account of its own yet.
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_invoice"),
                      {{"customer_id", QString::number(s.customer)},
                       {"date", today()},
                       {"invoice_type", "TAX_INVOICE"},
                       {"payment_mode", "UPI"},
                       {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                        {"quantity", "1"},
                                                        {"price", "2461"},
                                                        {"gst_rate", "0"}}}}})
                     .status,
                 200);
        // Reads the list anew at each call, as it is needed both before and after an account is
        // added.
        const auto banks = [&] {
            return get(s, QStringLiteral("/accounting.php?action=banks")).value("data").toArray();
        };
        QJsonArray rows = banks();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toObject().value("name").toString(), QStringLiteral("Bank Accounts"));
        QCOMPARE(num(rows[0].toObject(), "balance"), 2461.0);
        // Id 0 stands for the row that no stored account backs. Both an edit and a deletion are
        // refused with 422, and the edit's message must name Bank Accounts so that the user knows
        // which row is meant.
        const HttpResult edit =
            post(s, QStringLiteral("/accounting.php?action=update_bank&id=0"), {{"name", "HDFC"}});
        QCOMPARE(edit.status, 422);
        QVERIFY(edit.json.value("message").toString().contains("Bank Accounts"));
        QCOMPARE(post(s, QStringLiteral("/accounting.php?action=delete_bank"), {{"id", 0}}).status,
                 422);
        QCOMPARE(
            post(s, QStringLiteral("/accounting.php?action=add_bank"), {{"name", "HDFC"}}).status,
            200);
        rows = banks();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].toObject().value("name").toString(), QStringLiteral("HDFC"));
        QCOMPARE(num(rows[0].toObject(), "balance"), 2461.0);
    }

    // A credit note gives back on the invoice it names (a note for the whole
    // invoice, or a note whose reference is its number): what it still owes,
    // its status, the register's pending, the overdue list and reminders,
    // and the profit reports all net it. INV-0001 of ₹5,585 stays unpaid.
    void aCreditNoteSettlesTheInvoiceItNames_data() {
        QTest::addColumn<QString>("note");  // "whole", "part" (₹240 naming it), "other's"
        QTest::addColumn<double>("due");
        QTest::addColumn<QString>("status");
        QTest::addColumn<double>("pending");
        QTest::addColumn<double>("profit");  // INV-0002's: sale value 2,000 less 600 of goods
        // With all of it given back, INV-0002 owes nothing and earns nothing, since both its sale
        // value and the cost of its goods are reversed. Only the 5,585 of INV-0001 is pending.
        QTest::newRow("the whole invoice") << "whole" << 0.0 << "PAID" << 5585.0 << 0.0;
        // ₹240 naming it takes back 240 ÷ 2,240 of its GST too (12.86 a half):
        // 214.28 leaves the sale value.
        QTest::newRow("a note naming it") << "part" << 2000.0 << "PARTIAL" << 7585.0 << 1185.72;
        // Another customer's note cannot name it: refused, it changes nothing.
        QTest::newRow("another customer's note naming it")
            << "other's" << 2240.0 << "UNPAID" << 7825.0 << 1400.0;
    }
    void aCreditNoteSettlesTheInvoiceItNames() {
        QFETCH(QString, note);
        const Shop s = newShop();
        // Used as both the date and the due date, so the two invoices are already overdue and the
        // overdue list has a reason to show them.
        const QString past = QDate::currentDate().addDays(-10).toString(Qt::ISODate);
        const auto invoice = [&](qint64 product, const char* price, const char* gst) {
            return post(s, QStringLiteral("/sales.php?action=create_invoice"),
                        {{"customer_id", QString::number(s.customer)},
                         {"date", past},
                         {"due_date", past},
                         {"payment_mode", "Credit"},
                         {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                          {"quantity", "1"},
                                                          {"price", price},
                                                          {"gst_rate", gst}}}}})
                .json.value("invoice")
                .toObject();
        };
        // Has to be made before the rice invoice, which gets the number INV-0002 only by coming
        // second; the notes below refer to that number.
        const qint64 first = invoice(s.product, "5585", "0").value("id").toInteger();
        // The rice sold came in the day before at ₹600 (the opening stock is today's).
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                      {{"vendor_id", QString::number(s.vendor)},
                       {"date", QDate::currentDate().addDays(-11).toString(Qt::ISODate)},
                       {"payment_mode", "Credit"},
                       {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.rice)},
                                                        {"quantity", "1"},
                                                        {"price", "600"},
                                                        {"gst_rate", "0"}}}}})
                     .status,
                 200);
        // 2,000 at 12 % is 2,240. The number is checked right away, since a different one would
        // leave the notes naming some other invoice or none.
        const QJsonObject second = invoice(s.rice, "2000", "12");  // ₹2,240
        QCOMPARE(second.value("invoice_number").toString(), QStringLiteral("INV-0002"));
        const qint64 id = second.value("id").toInteger();
        const qint64 other = m_server.addParty(s.token, QStringLiteral("customer"), "Bala");
        // The whole note names the invoice by id, the others only by their reference. That is sent
        // in small letters with a blank at the end, so the match must ignore both. For Bala the
        // reference fits an invoice that is not his, and the server answers 422.
        if (note == QLatin1String("whole"))
            QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"invoice_id", id}, {"reason", "Returned"}})
                         .json.value("credit_number")
                         .toString(),
                     QStringLiteral("CN-0001"));
        else
            QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"customer_id",
                            QString::number(note == QLatin1String("part") ? s.customer : other)},
                           {"date", today()},
                           {"amount", "240"},
                           {"reason", "Rate difference"},
                           {"invoice_ref", "inv-0002 "}})
                         .status,
                     note == QLatin1String("part") ? 200 : 422);

        const QJsonObject detail =
            get(s, QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id))
                .value("invoice")
                .toObject();
        QTEST(num(detail, "due_amount"), "due");
        QTEST(detail.value("payment_status").toString(), "status");
        // The register must show the same due amount and status as the detail, so the row of this
        // invoice is picked out by its id.
        for (const QJsonValue& row :
             get(s, "/sales.php?action=invoices&page=1&limit=50").value("data").toArray())
            if (row.toObject().value("id").toInteger() == id) {
                QTEST(num(row.toObject(), "due_amount"), "due");
                QTEST(row.toObject().value("payment_status").toString(), "status");
            }
        // The total over both invoices: the 5,585 that stays unpaid and whatever INV-0002 still
        // owes after the note.
        QTEST(num(get(s, QStringLiteral("/accounting.php?action=sales_summary&page=1&limit=50"))
                      .value("totals")
                      .toObject(),
                  "due"),
              "pending");
        // Overdue and the reminders (a search) hold it only while it owes.
        QFETCH(double, due);
        // The plain list and the paged search are both asked, so that a settled invoice cannot
        // vanish from one and linger in the other.
        for (const QString& path : {QStringLiteral("/sales.php?action=overdue"),
                                    QStringLiteral("/sales.php?action=overdue&page=1&limit=50"
                                                   "&query=INV-0002")}) {
            bool listed = false;
            for (const QJsonValue& row : get(s, path).value("data").toArray())
                if (row.toObject().value("id").toInteger() == id) {
                    listed = true;
                    QCOMPARE(num(row.toObject(), "due_amount"), due);
                }
            // Checked after the loop so that both directions count: an invoice that still owes
            // must be found, and a settled one must not be.
            QCOMPARE(listed, due > 0);
        }
        // The payment form offers only what is still owed.
        bool open = false;
        for (const QJsonValue& row :
             get(s, QStringLiteral("/accounting.php?action=outstanding_invoices&party_id=%1"
                                   "&party_type=customer")
                        .arg(s.customer))
                 .value("data")
                 .toArray())
            open = open || row.toObject().value("id").toInteger() == id;
        QCOMPARE(open, due > 0);

        // The profit of one invoice as its own page gives it. It is needed for both invoices, as
        // the party report adds them up.
        const auto profitOf = [&](qint64 invoiceId) {
            return num(
                get(s,
                    QStringLiteral("/business_plus.php?action=invoice_profit&id=%1").arg(invoiceId))
                    .value("invoice")
                    .toObject(),
                "profit");
        };
        QTEST(profitOf(id), "profit");
        QFETCH(double, profit);
        // Asha's row covers both invoices, so it must equal the profit of INV-0001, read from the
        // server, plus the expected one of INV-0002. The local profit is then set to -1 as a mark
        // that the row was seen; a second row for her would be compared with that mark and fail.
        for (const QJsonValue& row :
             get(s, "/business_plus.php?action=party_wise_pl&page=1&limit=50")
                 .value("data")
                 .toArray())
            if (row.toObject().value("party_id").toInteger() == s.customer) {
                QCOMPARE(num(row.toObject(), "profit"), profitOf(first) + profit);
                profit = -1;  // seen
            }
        // Fails when the report has no row for Asha, in which case the loop above would have
        // compared nothing.
        QCOMPARE(profit, -1.0);
        // QTEST takes the expected value from the table and not from the local variable, which
        // holds only the mark by now.
        for (const QJsonValue& row :
             get(s, "/business_plus.php?action=bill_wise_pl&page=1&limit=50")
                 .value("data")
                 .toArray())
            if (row.toObject().value("id").toInteger() == id)
                QTEST(num(row.toObject(), "profit"), "profit");
    }

    // Cash and bank are what the ledger holds in Cash in Hand and Bank
    // Accounts, vouchers included, on every screen that shows them.
    void cashAndBankAreTheLedgers() {
        const Shop s = newShop();
        // The opening balance of 146,100 must count as money on Bank Accounts, to which the
        // voucher below adds 100,000.
        QCOMPARE(post(s, QStringLiteral("/accounting.php?action=add_bank"),
                      {{"name", "Current"}, {"opening_balance", "146100"}})
                     .status,
                 200);
        // Nothing was in hand before, so cash goes to -804. It is shown as a negative balance and
        // not held at 0.
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=add_expense"),
                      {{"amount", "804"}, {"category", "Rent"}, {"payment_mode", "Cash"}})
                     .status,
                 200);
        const QHash<QString, QJsonObject> chart = accounts(s);
        // Moves money straight between two ledger accounts, with no payment, sale or purchase
        // behind it. A screen that added up only those documents would miss these 100,000.
        QCOMPARE(
            post(s, QStringLiteral("/accounting.php?action=create_journal_entry"),
                 {{"date", today()},
                  {"narration", "Capital brought in"},
                  {"lines", QJsonArray{QJsonObject{{"account_id", chart.value("1002").value("id")},
                                                   {"entry_type", "DEBIT"},
                                                   {"amount", 100000}},
                                       QJsonObject{{"account_id", chart.value("3001").value("id")},
                                                   {"entry_type", "CREDIT"},
                                                   {"amount", 100000}}}}})
                .status,
            200);

        const QJsonObject hub =
            get(s, QStringLiteral("/accounting.php?action=summary")).value("data").toObject();
        // 146,100 and 100,000 make 246,100 in the bank; with the -804 in cash, both together are
        // 245,296.
        QCOMPARE(num(hub, "bank_balance"), 246100.0);
        QCOMPARE(num(hub, "cash_balance") + num(hub, "bank_balance"), 245296.0);
        QCOMPARE(cashAndBank(s), (QPair<double, double>{-804.0, 246100.0}));
        // The plus sign is a blank in the query, so the mode is "Bank Transfer". The book closes
        // at 246,100 although it has a single entry: the opening balance is carried in the total
        // and is not listed as a row.
        const QJsonObject bankBook = get(
            s,
            QStringLiteral("/accounting.php?action=cash_book&mode=Bank+Transfer&page=1&limit=50"));
        QCOMPARE(num(bankBook, "closing_balance"), 246100.0);
        const QJsonArray rows = bankBook.value("entries").toArray();
        QCOMPARE(rows.size(), 1);
        // The first voucher of the shop, so neither the expense nor the bank account used up a
        // number of the JV series. Its narration is shown as sent, unlike that of a voucher
        // without one.
        QCOMPARE(rows.first().toObject().value("reference").toString(), QStringLiteral("JV-0001"));
        QCOMPARE(rows.first().toObject().value("description").toString(),
                 QStringLiteral("Capital brought in"));
        QCOMPARE(num(get(s, QStringLiteral("/accounting.php?action=banks"))
                         .value("data")
                         .toArray()
                         .first()
                         .toObject(),
                     "balance"),
                 246100.0);
        // The day book counts what moved today: 100,000 in by the voucher and 804 out for the
        // rent. The opening balance of the bank is not money that came in.
        const QJsonObject day = get(s, QStringLiteral("/accounting.php?action=day_book"));
        QCOMPARE(num(day, "total_in"), 100000.0);
        QCOMPARE(num(day, "total_out"), 804.0);
        QCOMPARE(num(accounts(s).value("1002"), "balance"), 246100.0);
    }

    // One profit: a day that buys stock for later earns what its sales
    // earned over the goods sold, on the dashboard, the reports hub, the
    // profit and loss and the balance sheet alike; the balance sheet holds
    // the stock, valued as the stock summary values it, and balances.
    void oneProfitWithTheStockHeld() {
        const Shop s = newShop();
        // 50 kg more at 40, of which 30 kg are sold at 55 by the end of the day.
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                      {{"vendor_id", QString::number(s.vendor)},
                       {"date", today()},
                       {"payment_mode", "Cash"},
                       {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.rice)},
                                                        {"quantity", "50"},
                                                        {"price", "40"},
                                                        {"gst_rate", "5"}}}}})
                     .status,
                 200);
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_invoice"),
                      {{"customer_id", QString::number(s.customer)},
                       {"date", today()},
                       {"payment_mode", "Cash"},
                       {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.rice)},
                                                        {"quantity", "30"},
                                                        {"price", "55"},
                                                        {"gst_rate", "5"}}}}})
                     .status,
                 200);
        // Paid in cash and without stock behind it, so it lowers the profit by its full 150.
        post(s, QStringLiteral("/purchase.php?action=add_expense"),
             {{"amount", "150"}, {"category", "Tea"}, {"payment_mode", "Cash"}});

        // Sales 1,650; goods sold 30 × 40; tea 150.
        const double profit = 1650.0 - 1200.0 - 150.0;
        // Both ends of the period are the same marker, so a single arg fills them with today.
        const QJsonObject pl =
            get(s, QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%1").arg(today()))
                .value("data")
                .toObject();
        // The 30 kg sold cost 1,200, and that is the purchase figure here, not the 2,000 paid for
        // 50 kg. With the whole purchase counted, the day would show a loss of 500.
        QCOMPARE(num(pl, "purchase"), 1200.0);
        QCOMPARE(num(pl, "net_profit"), profit);
        QCOMPARE(num(get(s, QStringLiteral("/dashboard.php?period=today")).value("data").toObject(),
                     "period_profit"),
                 profit);
        const QJsonObject hub =
            get(s, QStringLiteral("/accounting.php?action=summary")).value("data").toObject();
        // The hub gives no profit of its own to compare, so it is worked out from its three
        // totals. They cover this day alone, because the shop has just been opened.
        QCOMPARE(num(hub, "total_sales") - num(hub, "total_purchase") - num(hub, "total_expenses"),
                 profit);
        const QJsonObject sheet = get(s, QStringLiteral("/accounting.php?action=balance_sheet"));
        // Gathers the rows of both sides by name. Assets carry their amount under "debit" and
        // equity under "credit", so the key read depends on the side; liabilities enter only
        // through their total below.
        QHash<QString, double> rows;
        for (const char* side : {"assets", "equity"})
            for (const QJsonValue& r : sheet.value(QLatin1String(side)).toArray())
                rows.insert(
                    r.toObject().value("name").toString(),
                    num(r.toObject(), side == QLatin1String("assets") ? "debit" : "credit"));
        QCOMPARE(rows.value("Current Year Profit"), profit);
        // 120 kg at 40; the 100 kg the shop opened with is its capital.
        QCOMPARE(rows.value("Closing Stock"), 4800.0);
        QCOMPARE(rows.value("Opening Stock"), 4000.0);
        // The same 4,800 as Closing Stock, so the two screens value the goods alike. The Dal adds
        // nothing to either, as it has no purchase price.
        QCOMPARE(num(get(s, QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=10"))
                         .value("summary")
                         .toObject(),
                     "total_value"),
                 4800.0);
        // The figures behind it: cash is -2,100 for the rice, 1,732.50 from the sale and -150 for
        // tea, so -517.50. With 4,800 of stock and 17.50 more GST paid than collected, that gives
        // 4,300, which is the 4,000 of opening stock and the 300 of profit.
        QCOMPARE(num(sheet, "asset_total"),
                 num(sheet, "liability_total") + num(sheet, "equity_total"));
    }
};

// Runs the tests under a QCoreApplication, so they have an event loop but need no display.
QTEST_GUILESS_MAIN(BooksRulesTest)

}  // namespace test_books_rules

#include "test_books_rules.moc"
