// Notes that name a document, through real HTTP: a debit note naming a bill
// settles it as a credit note settles an invoice, on every screen that shows
// a bill's due (detail, list, purchase register, purchase report by vendor,
// the payment form's open bills, the vendor's balance and the dashboard);
// goods sent back through a purchase order take their value off the bill
// that brought them in; the notes naming one document are capped together
// at what it holds, on both sides; a note naming a document takes back that
// document's own mix (taxable value, GST by head, TCS, round-off, discount)
// in proportion, never more of a head than the document charged, so notes
// for its whole amount leave the books as crediting it whole does; the TCS
// register is net of the notes and equals the TCS Payable account.

#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_notes_on_documents {

namespace {

qint64 paise(const QJsonValue& v) {
    return qRound64(v.toVariant().toDouble() * 100);
}

QString today() {
    return QDate::currentDate().toString(Qt::ISODate);
}

QJsonObject line(qint64 product, const QString& quantity, const QString& price,
                 const QString& rate) {
    return {{"product_id", QString::number(product)},
            {"quantity", quantity},
            {"price", price},
            {"gst_rate", rate}};
}

}  // namespace

class NotesOnDocumentsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    int m_shops = 0;

    struct Shop {
        QString token;
        qint64 vendor = 0;
        qint64 customer = 0;
        qint64 product = 0;
        qint64 other = 0;
    };

    // A purchase order of `items`, its goods all received on credit: the
    // order's id, its lines (a return names them) and the bill made (empty
    // when the receipt was refused).
    struct Received {
        qint64 order = 0;
        QJsonArray lines;
        QJsonObject bill;
    };
    Received receivedWhole(const Shop& s, const QJsonArray& items, const QString& date = today()) {
        Received r;
        r.order =
            post(s, QStringLiteral("/purchase.php?action=create_purchase_order"),
                 {{"vendor_id", QString::number(s.vendor)}, {"date", today()}, {"items", items}})
                .json.value("order")
                .toObject()
                .value("id")
                .toInteger();
        r.lines =
            get(s, QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(r.order))
                .value("items")
                .toArray();
        [&] {
            QCOMPARE(r.lines.size(), items.size());
        }();
        QJsonArray received;
        for (qsizetype i = 0; i < r.lines.size(); ++i)
            received.append(
                QJsonObject{{"order_item_id", r.lines[i].toObject()["id"]},
                            {"quantity", items[i].toObject()["quantity"].toString().toDouble()}});
        const HttpResult bill = post(s, QStringLiteral("/purchase.php?action=receive_goods"),
                                     {{"order_id", r.order},
                                      {"date", date},
                                      {"payment_mode", "Credit"},
                                      {"items", received}});
        [&] {
            QCOMPARE(bill.status, 200);
        }();
        if (bill.status == 200)
            r.bill = bill.json.value("invoice").toObject();
        return r;
    }

    // A business in Maharashtra with a vendor and a customer there, and two
    // products.
    Shop newShop() {
        Shop s;
        const QString tag = QStringLiteral("notes%1").arg(++m_shops);
        s.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                            QStringLiteral("secret1"), tag);
        post(s, QStringLiteral("/settings.php?action=setup_business"),
             {{"name", tag}, {"state", "Maharashtra"}, {"type", "Retail"}});
        for (const char* type : {"vendor", "customer"}) {
            const qint64 id = post(s, QStringLiteral("/parties.php?action=add"),
                                   {{"type", type}, {"name", type}, {"state", "Maharashtra"}})
                                  .json.value("party")
                                  .toObject()
                                  .value("id")
                                  .toInteger();
            (qstrcmp(type, "vendor") == 0 ? s.vendor : s.customer) = id;
        }
        s.product = m_server.addProduct(s.token, QStringLiteral("Lamp"), 100, 0);
        s.other = m_server.addProduct(s.token, QStringLiteral("Shade"), 100, 0);
        return s;
    }

    HttpResult post(const Shop& s, const QString& path, const QJsonObject& body) {
        return m_server.post(path, body, s.token);
    }
    QJsonObject get(const Shop& s, const QString& path) {
        const HttpResult r = m_server.get(path, s.token);
        if (r.status != 200)
            qWarning("%s: %d %s", qPrintable(path), r.status, r.body.constData());
        return r.json;
    }

    QJsonObject bill(const Shop& s, const QJsonArray& items, const QString& roundOff = "0") {
        return post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                    {{"vendor_id", QString::number(s.vendor)},
                     {"date", today()},
                     {"payment_mode", "Credit"},
                     {"is_inter_state", "0"},
                     {"round_off", roundOff},
                     {"items", items}})
            .json.value("invoice")
            .toObject();
    }

    HttpResult debitNote(const Shop& s, const QString& reference, const QString& amount) {
        return post(s, QStringLiteral("/purchase.php?action=create_debit_note"),
                    {{"vendor_id", QString::number(s.vendor)},
                     {"date", today()},
                     {"amount", amount},
                     {"reason", "Returned"},
                     {"invoice_ref", reference}});
    }

    // The bill's due as each screen shows it: detail, list, purchase
    // register, the report by vendor, the payment form's open bills; and its
    // status on the detail.
    struct Due {
        qint64 detail = 0, list = 0, register_ = 0, byVendor = 0, open = 0;
        QString status;
    };
    Due dueOf(const Shop& s, qint64 billId) {
        Due d;
        const QJsonObject detail =
            get(s, QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(billId))
                .value("invoice")
                .toObject();
        d.detail = paise(detail.value("due_amount"));
        d.status = detail.value("payment_status").toString();
        for (const QJsonValue& b :
             get(s, QStringLiteral("/purchase.php?action=invoices")).value("data").toArray())
            if (b.toObject().value("id").toInteger() == billId)
                d.list = paise(b.toObject().value("due_amount"));
        d.register_ = paise(get(s, QStringLiteral("/accounting.php?action=purchase_summary"))
                                .value("totals")
                                .toObject()
                                .value("due"));
        for (const QJsonValue& v :
             get(s, QStringLiteral("/purchase.php?action=purchase_report_by_vendor"
                                   "&from=2000-01-01&to=2100-01-01"))
                 .value("data")
                 .toArray())
            d.byVendor += paise(v.toObject().value("due_amount"));
        for (const QJsonValue& b :
             get(s, QStringLiteral("/accounting.php?action=outstanding_invoices&party_id=%1"
                                   "&party_type=vendor")
                        .arg(s.vendor))
                 .value("data")
                 .toArray())
            d.open += paise(b.toObject().value("due_amount"));
        return d;
    }

    qint64 vendorBalance(const Shop& s) {
        for (const QJsonValue& p :
             get(s, QStringLiteral("/parties.php?type=vendor")).value("data").toArray())
            if (p.toObject().value("id").toInteger() == s.vendor)
                return paise(p.toObject().value("balance"));
        return 0;
    }

    // An account of the chart by its code, on its own side.
    qint64 account(const Shop& s, const QString& code) {
        for (const QJsonValue& a :
             get(s, QStringLiteral("/accounting.php?action=chart_of_accounts"))
                 .value("accounts")
                 .toArray())
            if (a.toObject().value("account_code").toString() == code)
                return paise(a.toObject().value("balance"));
        return 0;
    }

    QJsonObject invoice(const Shop& s, const QJsonObject& extra, const QJsonArray& items) {
        QJsonObject body{{"customer_id", QString::number(s.customer)},
                         {"date", today()},
                         {"invoice_type", "TAX_INVOICE"},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"round_off", "0"},
                         {"items", items}};
        for (auto it = extra.begin(); it != extra.end(); ++it) body.insert(it.key(), it.value());
        const HttpResult r = post(s, QStringLiteral("/sales.php?action=create_invoice"), body);
        if (r.status != 200)
            qWarning("invoice: %s", r.body.constData());
        return r.json.value("invoice").toObject();
    }

private slots:
    // Bill PB-0001 of ₹1,180 (₹1,000 + 9 % + 9 %) and debit notes naming it,
    // each accepted or refused, then its due on every screen, its status and
    // what the vendor is owed. The ₹93,333.52 bill: two notes of ₹60,000.
    void debitNotesNamingABillSettleItTogether_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QStringList>("notes");  // "amount status"
        QTest::addColumn<qint64>("due");
        QTest::addColumn<QString>("status");
        QTest::newRow("one note for the whole bill")
            << "1000" << QStringList{"1180 200"} << qint64(0) << "PAID";
        QTest::newRow("a second note for the whole bill is refused")
            << "1000" << QStringList{"1180 200", "1180 422"} << qint64(0) << "PAID";
        QTest::newRow("notes in parts up to the bill")
            << "1000" << QStringList{"500 200", "680 200", "0.01 422"} << qint64(0) << "PAID";
        QTest::newRow("a part leaves the rest due")
            << "1000" << QStringList{"180 200"} << qint64(1000'00) << "PARTIAL";
        QTest::newRow("two of ₹60,000 on ₹93,333.52")
            << "79096.20" << QStringList{"60000 200", "60000 422"} << qint64(33333'52) << "PARTIAL";
    }
    void debitNotesNamingABillSettleItTogether() {
        QFETCH(QString, price);
        QFETCH(QStringList, notes);
        QFETCH(qint64, due);
        QFETCH(QString, status);
        const Shop s = newShop();
        const QJsonObject b = bill(s, {line(s.product, "1", price, "18")});
        const QString number = b.value("invoice_number").toString();
        const qint64 id = b.value("id").toInteger();
        for (const QString& n : std::as_const(notes)) {
            const QStringList parts = n.split(QLatin1Char(' '));
            const HttpResult r = debitNote(s, number, parts.at(0));
            QVERIFY2(r.status == parts.at(1).toInt(),
                     qPrintable(n + QStringLiteral(": ") + r.json.value("message").toString()));
            if (r.status == 422)
                QVERIFY2(r.json.value("message").toString().startsWith(
                             QStringLiteral("Bill %1 has ₹").arg(number)),
                         qPrintable(r.json.value("message").toString()));
        }
        const Due d = dueOf(s, id);
        QCOMPARE(d.detail, due);
        QCOMPARE(d.list, due);
        QCOMPARE(d.register_, due);
        QCOMPARE(d.byVendor, due);
        QCOMPARE(d.open, due);
        QCOMPARE(d.status, status);
        QCOMPARE(vendorBalance(s), due);
        QCOMPARE(paise(get(s, QStringLiteral("/dashboard.php?period=year"))
                           .value("data")
                           .toObject()
                           .value("payable")),
                 due);
        // Paying more than is left is refused, so the vendor never ends up owing.
        const HttpResult pay = post(s, QStringLiteral("/purchase.php?action=record_payment"),
                                    {{"invoice_id", id},
                                     {"amount", QString::number((due + 100) / 100.0, 'f', 2)},
                                     {"mode", "Cash"}});
        QVERIFY2(pay.status == 409 || pay.status == 422, pay.body.constData());
        // A bill a note names stays as the note took it.
        QCOMPARE(m_server
                     .request(QStringLiteral("DELETE"),
                              QStringLiteral("/purchase.php?action=delete_invoice&id=%1").arg(id),
                              {}, s.token)
                     .status,
                 409);
    }

    // An order of 2 × ₹147.16 at 12 % and 1 × ₹1,069.80 at 18 %, received
    // whole into a bill of ₹1,592.00 (rounded); the first line sent back is
    // ₹329.64, which comes off that bill on every screen; deleting the return
    // puts it back.
    void goodsSentBackComeOffTheBillThatBroughtThemIn() {
        const Shop s = newShop();
        const Received r = receivedWhole(s, QJsonArray{line(s.product, "2", "147.16", "12"),
                                                       line(s.other, "1", "1069.80", "18")});
        QCOMPARE(r.lines.size(), 2);
        QVERIFY(!r.bill.isEmpty());
        const qint64 orderId = r.order;
        const QJsonArray& lines = r.lines;
        const qint64 billId = r.bill.value("id").toInteger();
        QCOMPARE(dueOf(s, billId).detail, 1592'00);
        const HttpResult returned =
            post(s, QStringLiteral("/purchase.php?action=create_purchase_return"),
                 {{"order_id", orderId},
                  {"date", today()},
                  {"reason", "Damaged"},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", lines[0].toObject()["id"]},
                                                   {"quantity", 2}}}}});
        QCOMPARE(returned.status, 200);
        const Due d = dueOf(s, billId);
        for (qint64 due : {d.detail, d.list, d.register_, d.byVendor, d.open, vendorBalance(s)})
            QCOMPARE(due, 1262'36);
        QCOMPARE(d.status, QStringLiteral("PARTIAL"));
        // Paying what is left settles it.
        QCOMPARE(post(s, QStringLiteral("/purchase.php?action=record_payment"),
                      {{"invoice_id", billId}, {"amount", "1262.36"}, {"mode", "Cash"}})
                     .status,
                 200);
        QCOMPARE(dueOf(s, billId).status, QStringLiteral("PAID"));
        QCOMPARE(vendorBalance(s), 0);
    }

    // Goods sent back count among what the bill gave back head by head: a
    // bill of ₹1,000 at 0 % and ₹1,000 at 28 % (₹2,280) whose 28 % goods
    // went back (₹1,280) has only the 0 % goods' ₹1,000 left, so a note of
    // ₹1,000 naming it takes back no GST and leaves the month's ITC at
    // nothing, not below it.
    void aNoteAfterAReturnTakesBackNoHeadTwice() {
        const Shop s = newShop();
        const Received r = receivedWhole(
            s, QJsonArray{line(s.product, "1", "1000", "0"), line(s.other, "1", "1000", "28")});
        QCOMPARE(r.lines.size(), 2);
        QVERIFY(!r.bill.isEmpty());
        const qint64 orderId = r.order;
        const QJsonArray& lines = r.lines;
        const QString bill = r.bill.value("invoice_number").toString();
        QCOMPARE(
            post(s, QStringLiteral("/purchase.php?action=create_purchase_return"),
                 {{"order_id", orderId},
                  {"date", today()},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", lines[1].toObject()["id"]},
                                                   {"quantity", 1}}}}})
                .status,
            200);
        QCOMPARE(debitNote(s, bill, "1000").status, 200);
        const QDate day = QDate::currentDate();
        const QJsonObject g3b =
            get(s, QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                       .arg(day.month())
                       .arg(day.year()))
                .value("gstr3b")
                .toObject();
        QCOMPARE((QList<qint64>{paise(g3b.value("inward_taxable")), paise(g3b.value("itc_cgst")),
                                paise(g3b.value("itc_sgst"))}),
                 (QList<qint64>{0, 0, 0}));
    }

    // What notes naming a bill have left to take back covers the returns:
    // a note for the whole of a received bill leaves none for its goods.
    void aReturnAfterANoteForTheWholeBillIsRefused() {
        const Shop s = newShop();
        const HttpResult order =
            post(s, QStringLiteral("/purchase.php?action=create_purchase_order"),
                 {{"vendor_id", QString::number(s.vendor)},
                  {"date", today()},
                  {"items", QJsonArray{line(s.product, "1", "100", "0")}}});
        const qint64 orderId = order.json.value("order").toObject().value("id").toInteger();
        const QJsonValue lineId =
            get(s, QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(orderId))
                .value("items")
                .toArray()
                .first()
                .toObject()
                .value("id");
        const QJsonObject billRow =
            post(s, QStringLiteral("/purchase.php?action=receive_goods"),
                 {{"order_id", orderId},
                  {"date", today()},
                  {"payment_mode", "Credit"},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", lineId}, {"quantity", 1}}}}})
                .json.value("invoice")
                .toObject();
        QCOMPARE(debitNote(s, billRow.value("invoice_number").toString(), "100").status, 200);
        const HttpResult r =
            post(s, QStringLiteral("/purchase.php?action=create_purchase_return"),
                 {{"order_id", orderId},
                  {"date", today()},
                  {"items", QJsonArray{QJsonObject{{"order_item_id", lineId}, {"quantity", 1}}}}});
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value("message").toString(),
                 QStringLiteral("Bill %1 has ₹0.00 left to debit.")
                     .arg(billRow.value("invoice_number").toString()));
    }

    // An invoice and credit notes naming it by amount; what is left on the
    // Sales account, the output tax heads, TCS Payable and Round Off, and
    // in the month's GSTR-3B. The invoices: ₹1,00,000 + 9 % + 9 % +
    // TCS 1 % = ₹1,19,180; ₹55 at 12 % = ₹61.60 rounded to ₹62; ₹1,000 at
    // 18 % less a flat discount of ₹180 = ₹1,000.
    void aNoteNamingAnInvoiceTakesBackItsOwnMix_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QStringList>("notes");
        // Left after the notes: sales, CGST, SGST, TCS, round-off (paise).
        QTest::addColumn<QList<qint64>>("left");
        const QJsonObject tcs{{"tcs_section", "206C(1H)"}, {"tcs_rate", "1"}};
        const QJsonObject rounded{{"round_off", "1"}};
        const QJsonObject discount{{"flat_discount", "180"}};
        QTest::newRow("TCS, the whole amount")
            << "100000"
            << "18" << tcs << QStringList{"119180"} << QList<qint64>{0, 0, 0, 0, 0};
        QTest::newRow("TCS, half") << "100000"
                                   << "18" << tcs << QStringList{"59590"}
                                   << QList<qint64>{50000'00, 4500'00, 4500'00, 590'00, 0};
        QTest::newRow("TCS, in three parts")
            << "100000"
            << "18" << tcs << QStringList{"33333.33", "33333.33", "52513.34"}
            << QList<qint64>{0, 0, 0, 0, 0};
        QTest::newRow("rounded, two halves")
            << "55"
            << "12" << rounded << QStringList{"31", "31"} << QList<qint64>{0, 0, 0, 0, 0};
        QTest::newRow("rounded, one half")
            << "55"
            << "12" << rounded << QStringList{"31"} << QList<qint64>{27'50, 1'65, 1'65, 0, 20};
        QTest::newRow("a flat discount, the whole amount")
            << "1000"
            << "18" << discount << QStringList{"1000"} << QList<qint64>{0, 0, 0, 0, 0};
    }
    void aNoteNamingAnInvoiceTakesBackItsOwnMix() {
        QFETCH(QString, price);
        QFETCH(QString, rate);
        QFETCH(QJsonObject, extra);
        QFETCH(QStringList, notes);
        QFETCH(QList<qint64>, left);
        const Shop s = newShop();
        const QString number = invoice(s, extra, {line(s.product, "1", price, rate)})
                                   .value("invoice_number")
                                   .toString();
        QVERIFY(!number.isEmpty());
        for (const QString& amount : std::as_const(notes))
            QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"customer_id", QString::number(s.customer)},
                           {"date", today()},
                           {"amount", amount},
                           {"reason", "Rate difference"},
                           {"invoice_ref", number}})
                         .status,
                     200);
        const QList<qint64> books{account(s, "4001"), account(s, "2003"), account(s, "2004"),
                                  account(s, "2006"), account(s, "4002")};
        QCOMPARE(books, left);
        // The month's return reads the same: outward supplies net of the notes.
        const QDate day = QDate::currentDate();
        const QJsonObject g3b =
            get(s, QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                       .arg(day.month())
                       .arg(day.year()))
                .value("gstr3b")
                .toObject();
        QCOMPARE(paise(g3b.value("outward_cgst")), left.at(1));
        QCOMPARE(paise(g3b.value("outward_sgst")), left.at(2));
        // Without a discount the taxable value left is the sales left.
        if (!extra.contains("flat_discount"))
            QCOMPARE(paise(g3b.value("outward_taxable")), left.at(0));
        QCOMPARE(paise(get(s, QStringLiteral("/accounting.php?action=profit_loss"))
                           .value("data")
                           .toObject()
                           .value("sales")),
                 left.at(0));
    }

    // Two invoices with TCS of ₹1,180 each and a note for the whole of one:
    // the register shows ₹1,180 in all, as the TCS Payable account does, the
    // note a row of its own below zero.
    void theTcsRegisterIsNetOfTheNotes() {
        const Shop s = newShop();
        const QJsonObject tcs{{"tcs_section", "206C(1H)"}, {"tcs_rate", "1"}};
        const QJsonObject first = invoice(s, tcs, {line(s.product, "1", "100000", "18")});
        invoice(s, tcs, {line(s.product, "1", "100000", "18")});
        QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                      {{"invoice_id", first.value("id")}, {"reason", "Returned"}})
                     .status,
                 200);
        const QJsonObject reg = get(
            s, QStringLiteral("/business_plus.php?action=tcs_register&from=%1&to=%1").arg(today()));
        QCOMPARE(paise(reg.value("total")), 1180'00);
        QCOMPARE(paise(reg.value("total")), account(s, "2006"));
        QCOMPARE(paise(reg.value("by_section").toObject().value("206C(1H)")), 1180'00);
        const QJsonArray rows = reg.value("data").toArray();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(paise(rows.last().toObject().value("tcs_amount")), -1180'00);
        QCOMPARE(paise(rows.last().toObject().value("collected_on")), -118000'00);
    }

    // A note by amount naming a document dated after it is refused as a
    // note for the whole document is, on both sides, and books nothing in
    // the month before: a bill of 10 Dec (₹200 + 18 % = ₹236) and a debit
    // note of ₹236 dated 15 Nov; an invoice of 12 Dec (₹500 + 18 % = ₹590)
    // and a credit note of ₹590 dated 15 Nov. On the document's own day the
    // note stands.
    void aNoteIsNeverDatedBeforeWhatItNames_data() {
        QTest::addColumn<bool>("sale");
        QTest::addColumn<QString>("noteDate");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("debit note before its bill")
            << false << "2026-11-15" << 422
            << "A debit note cannot be dated before its bill PB-0001.";
        QTest::newRow("debit note on its bill's day") << false << "2026-12-10" << 200 << "";
        QTest::newRow("credit note before its invoice")
            << true << "2026-11-15" << 422
            << "A credit note cannot be dated before its invoice INV-0001.";
        QTest::newRow("credit note on its invoice's day") << true << "2026-12-12" << 200 << "";
    }
    void aNoteIsNeverDatedBeforeWhatItNames() {
        QFETCH(bool, sale);
        QFETCH(QString, noteDate);
        QFETCH(int, status);
        QFETCH(QString, message);
        const Shop s = newShop();
        HttpResult r;
        if (sale) {
            QCOMPARE(invoice(s, {{"date", "2026-12-12"}}, {line(s.product, "1", "500", "18")})
                         .value("invoice_number")
                         .toString(),
                     QStringLiteral("INV-0001"));
            r = post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                     {{"customer_id", QString::number(s.customer)},
                      {"date", noteDate},
                      {"amount", "590"},
                      {"reason", "Rate difference"},
                      {"invoice_ref", "INV-0001"}});
        } else {
            QCOMPARE(post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                          {{"vendor_id", QString::number(s.vendor)},
                           {"date", "2026-12-10"},
                           {"payment_mode", "Credit"},
                           {"is_inter_state", "0"},
                           {"items", QJsonArray{line(s.product, "1", "200", "18")}}})
                         .json.value("invoice")
                         .toObject()
                         .value("invoice_number")
                         .toString(),
                     QStringLiteral("PB-0001"));
            r = post(s, QStringLiteral("/purchase.php?action=create_debit_note"),
                     {{"vendor_id", QString::number(s.vendor)},
                      {"date", noteDate},
                      {"amount", "236"},
                      {"reason", "Short supply"},
                      {"invoice_ref", "PB-0001"}});
        }
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value("message").toString(),
                 message.isEmpty() ? r.json.value("message").toString() : message);
        // November books nothing: no sales or purchases taken back, no tax.
        const QJsonObject november =
            get(s, QStringLiteral("/accounting.php?action=profit_loss&from=2026-11-01"
                                  "&to=2026-11-30"))
                .value("data")
                .toObject();
        QCOMPARE(paise(november.value("sales")), 0);
        QCOMPARE(paise(november.value("purchases")), 0);
        const QJsonObject g3b =
            get(s, QStringLiteral("/accounting.php?action=gst_reports&month=11&year=2026"))
                .value("gstr3b")
                .toObject();
        for (const char* key : {"outward_taxable", "outward_cgst", "inward_taxable", "itc_cgst"})
            QVERIFY2(paise(g3b.value(QLatin1String(key))) == 0, key);
    }

    // Goods received on a bill of 10 Dec cannot go back on 15 Nov: the
    // return is refused in the same words as a note by amount, and stands
    // on the bill's own day.
    void aReturnIsNeverDatedBeforeTheBillThatBroughtItsGoods() {
        const Shop s = newShop();
        const Received r = receivedWhole(s, {line(s.product, "2", "100", "18")}, "2026-12-10");
        QCOMPARE(r.bill.value("invoice_number").toString(), QStringLiteral("PB-0001"));
        const auto sendBack = [&](const char* date) {
            return post(
                s, QStringLiteral("/purchase.php?action=create_purchase_return"),
                {{"order_id", r.order},
                 {"date", QLatin1String(date)},
                 {"reason", "Damaged"},
                 {"items", QJsonArray{QJsonObject{{"order_item_id", r.lines[0].toObject()["id"]},
                                                  {"quantity", 1}}}}});
        };
        const HttpResult early = sendBack("2026-11-15");
        QCOMPARE(early.status, 422);
        QCOMPARE(early.json.value("message").toString(),
                 QStringLiteral("A debit note cannot be dated before its bill PB-0001."));
        QCOMPARE(dueOf(s, r.bill.value("id").toInteger()).detail, 236'00);
        QCOMPARE(sendBack("2026-12-10").status, 200);
        QCOMPARE(dueOf(s, r.bill.value("id").toInteger()).detail, 118'00);
    }

    // Which bill a debit note's reference names, of the vendor's bills
    // PB-0001 (₹1,180) that the vendor numbered "PB-0002", our PB-0002
    // (₹590), PB-0003 and PB-0004 (₹118 each) that the vendor numbered both
    // "V-7", PB-0005 of another vendor and PB-0006 (₹118) the vendor numbered
    // "V-9": our number first, the vendor's only when one of the vendor's
    // bills carries it, another vendor's bill refused in words, and a
    // reference naming no bill a note of no bill.
    void aReferenceNamesOneBillOfThatVendor_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Due on PB-0001, -0002, -0003, -0004 and -0006 after the note.
        QTest::addColumn<QList<qint64>>("due");
        QTest::newRow("our number before the vendor's")
            << "PB-0002"
            << "590" << 200 << "" << QList<qint64>{1180'00, 0, 118'00, 118'00, 118'00};
        QTest::newRow("our number, any case")
            << "pb-0001"
            << "590" << 200 << "" << QList<qint64>{590'00, 590'00, 118'00, 118'00, 118'00};
        QTest::newRow("the vendor's number of one bill")
            << "V-9"
            << "18" << 200 << "" << QList<qint64>{1180'00, 590'00, 118'00, 118'00, 100'00};
        QTest::newRow("the vendor's number of two bills")
            << "V-7"
            << "18" << 422
            << "vendor's bill number V-7 is on more than one of our bills (PB-0003, PB-0004); "
               "name the bill by our number."
            << QList<qint64>{1180'00, 590'00, 118'00, 118'00, 118'00};
        QTest::newRow("another vendor's bill")
            << "PB-0005"
            << "18" << 422 << "Bill PB-0005 is not a bill of vendor."
            << QList<qint64>{1180'00, 590'00, 118'00, 118'00, 118'00};
        QTest::newRow("no bill at all")
            << "Rate difference"
            << "18" << 200 << "" << QList<qint64>{1180'00, 590'00, 118'00, 118'00, 118'00};
    }
    void aReferenceNamesOneBillOfThatVendor() {
        QFETCH(QString, reference);
        QFETCH(QString, amount);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QList<qint64>, due);
        const Shop s = newShop();
        const qint64 other = post(s, QStringLiteral("/parties.php?action=add"),
                                  {{"type", "vendor"}, {"name", "Other Vendor"}})
                                 .json.value("party")
                                 .toObject()
                                 .value("id")
                                 .toInteger();
        const struct {
            qint64 vendor;
            const char* theirs;
            const char* price;
        } bills[] = {
            {s.vendor, "PB-0002", "1000"}, {s.vendor, "", "500"}, {s.vendor, "V-7", "100"},
            {s.vendor, "V-7", "100"},      {other, "", "100"},    {s.vendor, "V-9", "100"}};
        QList<qint64> ours;
        for (const auto& b : bills) {
            const qint64 id = post(s, QStringLiteral("/purchase.php?action=create_invoice"),
                                   {{"vendor_id", QString::number(b.vendor)},
                                    {"date", today()},
                                    {"vendor_invoice", QLatin1String(b.theirs)},
                                    {"payment_mode", "Credit"},
                                    {"is_inter_state", "0"},
                                    {"items", QJsonArray{line(s.product, "1", b.price, "18")}}})
                                  .json.value("invoice")
                                  .toObject()
                                  .value("id")
                                  .toInteger();
            QVERIFY(id > 0);
            if (b.vendor == s.vendor)
                ours << id;
        }
        const HttpResult r = debitNote(s, reference, amount);
        QCOMPARE(r.status, status);
        if (!message.isEmpty())
            QCOMPARE(r.json.value("message").toString(), message);
        QList<qint64> left;
        for (const qint64 id : std::as_const(ours)) left << dueOf(s, id).detail;
        QCOMPARE(left, due);
    }

    // An invoice of ₹1,000 at 5 % and ₹3,086.50 at 18 %, a flat discount of
    // ₹100, TCS 1 % and round-off (₹4,638.00), and three notes of ₹1,546
    // naming it: every figure it had is taken back to the paisa, its sale
    // value too, so the bill-wise and party-wise reports and its profit
    // sheet show a sale value of 0.00 (and its cost: the goods stay sold).
    void notesForAllOfAnInvoiceLeaveNoSaleValue() {
        const Shop s = newShop();
        const QJsonObject inv =
            invoice(s,
                    {{"flat_discount", "100"},
                     {"tcs_section", "206C(1H)"},
                     {"tcs_rate", "1"},
                     {"round_off", "1"}},
                    {line(s.product, "1", "1000", "5"), line(s.other, "1", "3086.50", "18")});
        QCOMPARE(paise(inv.value("total")), 4638'00);
        for (int n = 0; n < 3; ++n)
            QCOMPARE(post(s, QStringLiteral("/sales.php?action=create_credit_note"),
                          {{"customer_id", QString::number(s.customer)},
                           {"date", today()},
                           {"amount", "1546"},
                           {"reason", "Rate difference"},
                           {"invoice_ref", inv.value("invoice_number")}})
                         .status,
                     200);
        const QString period = QStringLiteral("&from=%1&to=%1").arg(today());
        const QJsonObject billWise =
            get(s, QStringLiteral("/business_plus.php?action=bill_wise_pl") + period);
        QCOMPARE(paise(billWise.value("data").toArray().first().toObject().value("sale_value")), 0);
        QCOMPARE(paise(billWise.value("totals").toObject().value("sale_value")), 0);
        const QJsonObject partyWise =
            get(s, QStringLiteral("/business_plus.php?action=party_wise_pl") + period);
        QCOMPARE(paise(partyWise.value("data").toArray().first().toObject().value("sale_value")),
                 0);
        const QJsonObject sheet =
            get(s, QStringLiteral("/business_plus.php?action=invoice_profit&id=%1")
                       .arg(inv.value("id").toInteger()));
        QCOMPARE(paise(sheet.value("invoice").toObject().value("sale_value")), 0);
        qint64 lines = 0;
        for (const QJsonValue& item : sheet.value("items").toArray())
            lines += paise(item.toObject().value("sale_value"));
        QCOMPARE(lines, 0);
        // The books were at nothing already: sales, tax, TCS.
        QCOMPARE(account(s, "4001"), 0);
        QCOMPARE(account(s, "2006"), 0);
    }
};

QTEST_GUILESS_MAIN(NotesOnDocumentsTest)

}  // namespace test_notes_on_documents

#include "test_notes_on_documents.moc"
