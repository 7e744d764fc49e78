// The rules that keep the books one truth, through real HTTP: a payment is
// money that moved (never "Credit") and names its party; Sundry Debtors and
// Creditors take no voucher without a party; a deleted invoice keeps what
// was paid on it on the customer's account; a credit note keeps the date it
// was sent with; a bill takes its GST type from the states and is stored at
// the total and TDS its form showed; a goods receipt's bill follows the
// round-off setting.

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

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

}  // namespace

class BooksRulesTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    int m_shops = 0;

    struct Shop {
        QString token;
        qint64 product = 0;
        qint64 customer = 0;
        qint64 vendor = 0;
    };

    // A business in Maharashtra with a customer, a vendor (in `vendorState`)
    // and a product bought at ₹40.
    Shop newShop(const QString& vendorState = QStringLiteral("Maharashtra")) {
        Shop s;
        const QString tag = QStringLiteral("rules%1").arg(++m_shops);
        s.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                            QStringLiteral("secret1"), tag);
        m_server.post(QStringLiteral("/settings.php?action=setup_business"),
                      {{"name", tag}, {"state", "Maharashtra"}, {"type", "Retail"}}, s.token);
        s.customer = m_server.addParty(s.token, QStringLiteral("customer"), QStringLiteral("Asha"));
        s.vendor =
            m_server
                .post(QStringLiteral("/parties.php?action=add"),
                      {{"type", "vendor"}, {"name", "Vikram"}, {"state", vendorState}}, s.token)
                .json.value("party")
                .toObject()
                .value("id")
                .toInteger();
        m_server.post(QStringLiteral("/inventory.php?action=add"),
                      {{"name", "Rice"}, {"purchase_price", "40"}, {"opening_stock", "100"}},
                      s.token);
        s.product = m_server.addProduct(s.token, QStringLiteral("Dal"), 100, 100);
        return s;
    }

    HttpResult post(const Shop& s, const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, s.token);
    }
    QJsonObject get(const Shop& s, const QString& path) { return m_server.get(path, s.token).json; }

    // Cash in hand and the bank, as the books of the dashboard show them.
    QPair<double, double> cashAndBank(const Shop& s) {
        const QJsonObject d =
            get(s, QStringLiteral("/dashboard.php?period=today")).value("data").toObject();
        return {num(d, "cash_balance"), num(d, "bank_balance")};
    }

    double balanceOf(const Shop& s, const QString& type, qint64 id) {
        for (const QJsonValue& p :
             get(s, QStringLiteral("/parties.php?type=") + type).value("data").toArray())
            if (p.toObject().value("id").toInteger() == id)
                return num(p.toObject(), "balance");
        return -12345;
    }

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

    QJsonObject billDetail(const Shop& s, qint64 id) {
        return get(s, QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id))
            .value("invoice")
            .toObject();
    }

    qint64 bill(const Shop& s, QJsonObject body) {
        body.insert("vendor_id", QString::number(s.vendor));
        body.insert("date", today());
        body.insert("payment_mode", "Credit");
        const HttpResult r = post(s, QStringLiteral("/purchase.php?action=create_invoice"), body);
        if (r.status != 200)
            qWarning() << r.body;
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

private slots:
    // Every way of recording money refuses "Credit" and books nothing.
    void paymentsOnCreditAreRefused_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("invoice payment")
            << "/sales.php?action=record_payment"
            << QJsonObject{{"invoice_id", "INVOICE"}, {"amount", 100}, {"mode", "Credit"}};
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
        const Shop s = newShop();
        const qint64 invoice = creditInvoice(s, QStringLiteral("500"));
        const qint64 billId =
            bill(s, {{"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                      {"quantity", "1"},
                                                      {"price", "300"},
                                                      {"gst_rate", "0"}}}}});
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
        QVERIFY2(r.json.value("message").toString().contains(QLatin1String("Credit")),
                 r.body.constData());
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
        creditInvoice(s, QStringLiteral("500"));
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
        QCOMPARE(cashAndBank(s).first, status == 200 ? 200.0 : 0.0);
    }

    // Sundry Debtors and Creditors move only with a party.
    void controlAccountsTakeNoVoucherWithoutAParty_data() {
        QTest::addColumn<QString>("code");
        QTest::newRow("Sundry Debtors") << "1003";
        QTest::newRow("Sundry Creditors") << "2001";
    }
    void controlAccountsTakeNoVoucherWithoutAParty() {
        QFETCH(QString, code);
        const Shop s = newShop();
        QHash<QString, qint64> ids;
        for (const QJsonValue& a :
             get(s, QStringLiteral("/accounting.php?action=chart_of_accounts"))
                 .value("accounts")
                 .toArray())
            ids.insert(a.toObject().value("account_code").toString(),
                       a.toObject().value("id").toInteger());
        const HttpResult r =
            post(s, QStringLiteral("/accounting.php?action=create_journal_entry"),
                 {{"date", today()},
                  {"lines", QJsonArray{QJsonObject{{"account_id", ids.value(code)},
                                                   {"entry_type", "DEBIT"},
                                                   {"amount", 634.99}},
                                       QJsonObject{{"account_id", ids.value("3001")},
                                                   {"entry_type", "CREDIT"},
                                                   {"amount", 634.99}}}}});
        QCOMPARE(r.status, 422);
        QVERIFY(get(s, QStringLiteral("/accounting.php?action=journal_entries&page=1&limit=50"))
                    .value("data")
                    .toArray()
                    .isEmpty());
    }

    // What was paid on a deleted invoice stays the customer's: in the cash
    // book and on the account, and it settles the invoice again on restore.
    void aDeletedInvoiceKeepsWhatWasPaid() {
        const Shop s = newShop();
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
        QCOMPARE(balanceOf(s, "customer", s.customer), -1000.0);
        QCOMPARE(cashAndBank(s).first, 1000.0);
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=restore_invoice"),
                      {{"id", QString::number(id)}})
                     .status,
                 200);
        QCOMPARE(balanceOf(s, "customer", s.customer), 1240.0);
        const QJsonObject inv =
            get(s, QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id))
                .value("invoice")
                .toObject();
        QCOMPARE(num(inv, "due_amount"), 1240.0);
        QCOMPARE(inv.value("payment_status").toString(), QStringLiteral("PARTIAL"));
        QCOMPARE(cashAndBank(s).first, 1000.0);
    }

    // A credit note for an invoice is dated as sent, today when no date comes.
    void aCreditNoteKeepsItsDate_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("dated");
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
        if (!sent.isEmpty())
            body.insert("date", sent);
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"), body).status,
                 status);
        const QJsonArray notes =
            get(s, QStringLiteral("/sales.php?action=credit_notes&page=1&limit=50"))
                .value("data")
                .toArray();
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
        QTest::newRow("another state, no flag") << "Karnataka" << QJsonObject{} << 18.0 << 0.0;
        QTest::newRow("another state, flag sent wrong")
            << "Karnataka" << QJsonObject{{"is_inter_state", "0"}} << 18.0 << 0.0;
        QTest::newRow("the same state, flag sent wrong")
            << "Maharashtra" << QJsonObject{{"is_inter_state", "1"}} << 0.0 << 9.0;
        QTest::newRow("set by hand")
            << "Karnataka" << QJsonObject{{"is_inter_state", "0"}, {"is_inter_state_manual", "1"}}
            << 0.0 << 9.0;
    }
    void aBillTakesItsGstTypeFromTheStates() {
        QFETCH(QString, vendorState);
        QFETCH(QJsonObject, flags);
        const Shop s = newShop(vendorState);
        flags.insert("items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                                     {"quantity", "1"},
                                                     {"price", "100"},
                                                     {"gst_rate", "18"}}});
        const QJsonObject b = billDetail(s, bill(s, flags));
        QTEST(num(b, "igst"), "igst");
        QTEST(num(b, "cgst"), "cgst");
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
        QTest::newRow("2.345 kg × 4.27 at 18 %") << "2.345"
                                                 << "4.27"
                                                 << "18" << 0.0 << 11.82 << 0.0;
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
        QJsonObject body{
            {"round_off", "0"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(s.product)},
                                             {"quantity", quantity},
                                             {"price", price},
                                             {"gst_rate", gst}}}}};
        if (tdsRate > 0) {
            body.insert("tds_section", "194J");
            body.insert("tds_rate", tdsRate);
        }
        const QJsonObject b = billDetail(s, bill(s, body));
        QTEST(num(b, "total"), "total");
        QTEST(num(b, "tds_amount"), "tds");
        QCOMPARE(num(b, "due_amount"), num(b, "total") - num(b, "tds_amount"));
    }

    // A bill made by a goods receipt follows the round-off setting.
    void aGoodsReceiptBillFollowsTheRoundOffSetting_data() {
        QTest::addColumn<QString>("roundOff");
        QTest::addColumn<double>("total");
        QTest::newRow("on") << "1" << 227.0;
        QTest::newRow("off") << "0" << 226.56;
    }
    void aGoodsReceiptBillFollowsTheRoundOffSetting() {
        QFETCH(QString, roundOff);
        const Shop s = newShop();
        QCOMPARE(post(s, QStringLiteral("/settings.php?action=save_general_settings"),
                      {{"round_off_enabled", roundOff}})
                     .status,
                 200);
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
        const qint64 line =
            get(s, QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(order))
                .value("items")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        const HttpResult r =
            post(s, QStringLiteral("/purchase.php?action=receive_goods"),
                 {{"order_id", order},
                  {"date", today()},
                  {"payment_mode", "Credit"},
                  {"amount_paid", 0},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", 1}}}}});
        QCOMPARE(r.status, 200);
        QTEST(
            num(billDetail(s, r.json.value("invoice").toObject().value("id").toInteger()), "total"),
            "total");
    }
};

QTEST_GUILESS_MAIN(BooksRulesTest)

}  // namespace test_books_rules

#include "test_books_rules.moc"
