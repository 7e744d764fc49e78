// /sales.php through real HTTP: stored invoice totals against the shared
// arithmetic, numbering, payments, stock and balances, credit notes,
// quotations, orders and challans, business scope, roles and replays.

#include "core/database/sqlite_db.h"
#include "core/utils/invoice_math.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_sales {

namespace {

const QString kCreate = QStringLiteral("/sales.php?action=create_invoice");
const QString kPay = QStringLiteral("/sales.php?action=record_payment");

QString decimalText(const Money& m) {
    QString t = m.toString();
    return t.contains(QLatin1Char('.')) ? t : t + QStringLiteral(".0");
}

double paise(const Money& m) {
    return m.round(2).toDouble();
}

double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

QJsonObject obj(const HttpResult& r, const char* key) {
    return r.json.value(QLatin1String(key)).toObject();
}

QJsonArray rows(const HttpResult& r) {
    return r.json.value(QStringLiteral("data")).toArray();
}

// A business of its own for one test: owner token, id, a customer.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
};

}  // namespace

class SalesTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_shop = newShop(QStringLiteral("main"));
        m_widget = addProduct(m_shop, QStringLiteral("Widget"), 1000);
    }

    void storedTotalsEqualTheArithmetic_data() {
        QTest::addColumn<QString>("lineText");  // qty*price-discount%@gst; …
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcsSection");
        QTest::addColumn<QString>("tcsRate");
        QTest::addColumn<bool>("roundOff");
        QTest::newRow("within the state") << "2*100-10@18" << false << "0"
                                          << ""
                                          << "0" << false;
        QTest::newRow("between states") << "2*100-10@18;3*50@5;1*999@28" << true << "0"
                                        << ""
                                        << "0" << false;
        QTest::newRow("line and flat discounts")
            << "3*33.333-12.5@5;1*999-2.5@28" << false << "12.40"
            << ""
            << "0" << false;
        QTest::newRow("round-off of a sub-paisa total") << "1*100.456@0" << false << "0"
                                                        << ""
                                                        << "0" << true;
        QTest::newRow("half paisa line") << "1*1.005@18;7*0.07@12" << false << "0"
                                         << ""
                                         << "0" << true;
        QTest::newRow("TCS with round-off") << "2*100-10@18" << false << "12.40"
                                            << "206C(1H)"
                                            << "0.1" << true;
        QTest::newRow("TCS half paisa") << "1*1005@0" << true << "0"
                                        << "206C(1H)"
                                        << "0.1" << false;
        QTest::newRow("1.00 at 5 %") << "1*1@5" << false << "0"
                                     << ""
                                     << "0" << false;
        QTest::newRow("1.00 at 5 % between states") << "1*1@5" << true << "0"
                                                    << ""
                                                    << "0" << false;
        QTest::newRow("half paise over three lines") << "1*0.1@5;1*0.1@5;1*0.1@5" << false << "0"
                                                     << ""
                                                     << "0" << false;
        QTest::newRow("odd paise on two lines") << "1*1@5;1*3@5" << false << "0"
                                                << ""
                                                << "0" << false;
        QTest::newRow("rate without a section is no TCS") << "1*1000@18" << false << "0"
                                                          << ""
                                                          << "1.0" << false;
    }
    void storedTotalsEqualTheArithmetic() {
        QFETCH(QString, lineText);
        QFETCH(bool, inter);
        QFETCH(QString, flat);
        QFETCH(QString, tcsSection);
        QFETCH(QString, tcsRate);
        QFETCH(bool, roundOff);

        InvoiceTotalsInput in;
        QJsonArray items;
        static const QRegularExpression re(
            QStringLiteral("^([\\d.]+)\\*([\\d.]+)(?:-([\\d.]+))?@([\\d.]+)$"));
        for (const QString& part : lineText.split(QLatin1Char(';'))) {
            const auto m = re.match(part);
            QVERIFY2(m.hasMatch(), qPrintable(part));
            InvoiceLineInput line;
            line.quantity = Money::fromString(m.captured(1));
            line.price = Money::fromString(m.captured(2));
            line.discountPercent =
                m.captured(3).isEmpty() ? Money() : Money::fromString(m.captured(3));
            line.gstRate = Money::fromString(m.captured(4));
            in.lines << line;
            items.append(QJsonObject{
                {QStringLiteral("product_id"), QString::number(m_widget)},
                {QStringLiteral("quantity"), decimalText(line.quantity)},
                {QStringLiteral("qty_display"), decimalText(line.quantity)},
                {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
                {QStringLiteral("price"), decimalText(line.price)},
                {QStringLiteral("discount"), decimalText(line.discountPercent)},
                {QStringLiteral("gst_rate"), decimalText(line.gstRate)},
            });
        }
        in.interState = inter;
        in.flatDiscount = Money::fromString(flat);
        in.tcsRate = tcsSection.isEmpty() ? Money() : Money::fromString(tcsRate);
        in.roundOff = roundOff;
        const InvoiceTotals t = InvoiceMath::storedInvoice(in);

        QJsonObject body = invoiceBody(m_shop.customerId, items);
        body.insert(QStringLiteral("is_inter_state"), inter ? "1" : "0");
        body.insert(QStringLiteral("flat_discount"), flat);
        body.insert(QStringLiteral("tcs_section"), tcsSection);
        body.insert(QStringLiteral("tcs_rate"), tcsRate);
        body.insert(QStringLiteral("round_off"), roundOff ? "1" : "0");
        const HttpResult created = m_server.post(kCreate, body, m_shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QVERIFY(obj(created, "invoice").value(QStringLiteral("id")).isDouble());

        const HttpResult detail = this->detail(id);
        QCOMPARE(detail.status, 200);
        const QJsonObject inv = obj(detail, "invoice");
        for (const QJsonObject& o : {inv, obj(created, "invoice")}) {
            QCOMPARE(num(o, "subtotal"), paise(t.subtotal));
            QCOMPARE(num(o, "total"), paise(t.grandTotal));
            QCOMPARE(num(o, "cgst"), paise(t.cgst));
            QCOMPARE(num(o, "sgst"), paise(t.sgst));
            QCOMPARE(num(o, "igst"), paise(t.igst));
        }
        // Both names of each total.
        for (const auto& [shortKey, longKey] : {std::pair{"total", "total_amount"},
                                                {"cgst", "total_cgst"},
                                                {"sgst", "total_sgst"},
                                                {"igst", "total_igst"},
                                                {"discount", "total_discount"}})
            QCOMPARE(num(inv, longKey), num(inv, shortKey));
        QCOMPARE(num(inv, "total_discount"), paise(t.totalDiscount));
        QCOMPARE(num(inv, "total_tax"), paise(t.totalGst));
        QCOMPARE(num(inv, "flat_discount"), paise(t.flatDiscount));
        QCOMPARE(num(inv, "tcs_amount"), paise(t.tcsAmount));
        QCOMPARE(num(inv, "round_off"), paise(t.roundOff));
        QCOMPARE(inv.value(QStringLiteral("is_inter_state")).toString(),
                 QString(inter ? "1" : "0"));
        QCOMPARE(inv.value(QStringLiteral("tcs_section")).toString(), tcsSection);
        // Cash sale: paid in full.
        QCOMPARE(inv.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
        QCOMPARE(num(inv, "due_amount"), 0.0);

        const QJsonArray lines = detail.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(lines.size(), t.lines.size());
        // Stored figures reconcile: CGST + SGST (or IGST) = tax on the invoice
        // and on each line, and the lines add up to the invoice, in paise.
        const auto p = [](const QJsonObject& o, const char* key) {
            return qRound64(num(o, key) * 100);
        };
        QCOMPARE(p(inv, "cgst") + p(inv, "sgst") + p(inv, "igst"), p(inv, "total_tax"));
        qint64 taxable = 0, tax = 0, cgst = 0, sgst = 0, igst = 0;
        for (const QJsonValue& v : lines) {
            const QJsonObject l = v.toObject();
            QCOMPARE(p(l, "cgst") + p(l, "sgst") + p(l, "igst"), p(l, "gst_amount"));
            QCOMPARE(p(l, "taxable_amount") + p(l, "gst_amount"), p(l, "total"));
            taxable += p(l, "taxable_amount");
            tax += p(l, "gst_amount");
            cgst += p(l, "cgst");
            sgst += p(l, "sgst");
            igst += p(l, "igst");
        }
        QCOMPARE(taxable, p(inv, "subtotal"));
        QCOMPARE(tax, p(inv, "total_tax"));
        QCOMPARE(cgst, p(inv, "cgst"));
        QCOMPARE(sgst, p(inv, "sgst"));
        QCOMPARE(igst, p(inv, "igst"));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines[i].toObject();
            const InvoiceLineAmounts& a = t.lines[i];
            QCOMPARE(num(l, "taxable_amount"), paise(a.taxable));
            QCOMPARE(num(l, "gst_amount"), paise(a.gst));
            QCOMPARE(num(l, "cgst"), paise(a.cgst));
            QCOMPARE(num(l, "sgst"), paise(a.sgst));
            QCOMPARE(num(l, "igst"), paise(a.igst));
            QCOMPARE(num(l, "total"), paise(a.total));
            QCOMPARE(num(l, "total_amount"), paise(a.total));
            QCOMPARE(num(l, "rate"), in.lines[i].price.toDouble());
            QCOMPARE(num(l, "price"), in.lines[i].price.toDouble());
            QCOMPARE(l.value(QStringLiteral("product_name")).toString(), QStringLiteral("Widget"));
            QCOMPARE(l.value(QStringLiteral("hsn_code")), QJsonValue(QStringLiteral("8471")));
        }
    }

    void numbersPerKindAreNeverReused() {
        const Shop shop = newShop(QStringLiteral("numbers"));
        const qint64 product = addProduct(shop, QStringLiteral("Pen"));
        auto invoiceNumber = [&] {
            const HttpResult r = m_server.post(
                kCreate, invoiceBody(shop.customerId, {item(product, "1", "10")}), shop.token);
            return obj(r, "invoice").value(QStringLiteral("invoice_number")).toString();
        };
        QCOMPARE(invoiceNumber(), QStringLiteral("INV-0001"));
        const HttpResult second = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            shop.token);
        QCOMPARE(obj(second, "invoice").value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0002"));
        const qint64 secondId = obj(second, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(del(QStringLiteral("delete_invoice"), secondId, shop.token).status, 200);
        QCOMPARE(invoiceNumber(), QStringLiteral("INV-0003"));

        // Each kind counts on its own; the prefix comes from the invoice settings.
        const QJsonObject quote = quoteBody(shop.customerId, product);
        QJsonObject proforma = quote;
        proforma.insert(QStringLiteral("is_proforma"), QStringLiteral("1"));
        QCOMPARE(obj(postSales("create_quotation", quote, shop.token), "quotation")
                     .value(QStringLiteral("quotation_number"))
                     .toString(),
                 QStringLiteral("QUO-0001"));
        QCOMPARE(obj(postSales("create_quotation", proforma, shop.token), "quotation")
                     .value(QStringLiteral("quotation_number"))
                     .toString(),
                 QStringLiteral("PRO-0001"));
        QCOMPARE(obj(postSales("create_order", quote, shop.token), "order")
                     .value(QStringLiteral("order_number"))
                     .toString(),
                 QStringLiteral("SO-0001"));
        QCOMPARE(postSales("create_delivery_challan", challanBody(shop.customerId), shop.token)
                     .json.value(QStringLiteral("challan_number"))
                     .toString(),
                 QStringLiteral("DC-0001"));
        QCOMPARE(postSales("create_credit_note", noteBody(shop.customerId, "10"), shop.token)
                     .json.value(QStringLiteral("credit_number"))
                     .toString(),
                 QStringLiteral("CN-0001"));
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("INSERT INTO business_settings (business_id, key, value) "
                                      "VALUES (?, 'invoice_prefix', '[\"BILL/\"]')"),
                       {shop.businessId});
        });
        QCOMPARE(invoiceNumber(), QStringLiteral("BILL/0004"));

        // Another business starts from 1.
        const Shop other = newShop(QStringLiteral("numbers-other"));
        const qint64 otherProduct = addProduct(other, QStringLiteral("Pen"));
        const HttpResult first = m_server.post(
            kCreate, invoiceBody(other.customerId, {item(otherProduct, "1", "10")}), other.token);
        QCOMPARE(obj(first, "invoice").value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0001"));
    }

    void paymentsMovePaidDueStatusAndBalance() {
        const Shop shop = newShop(QStringLiteral("payments"));
        const qint64 product = addProduct(shop, QStringLiteral("Chair"));
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "1000")}, QStringLiteral("Credit")),
            shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        auto state = [&] {
            const QJsonObject inv = obj(detail(id, shop.token), "invoice");
            return QStringList{inv.value(QStringLiteral("payment_status")).toString(),
                               QString::number(num(inv, "paid_amount")),
                               QString::number(num(inv, "due_amount")),
                               QString::number(balance(shop))}
                .join(QLatin1Char(' '));
        };
        QCOMPARE(state(), QStringLiteral("UNPAID 0 1180 1180"));
        QCOMPARE(pay(id, 500.0, shop.token).status, 200);
        QCOMPARE(state(), QStringLiteral("PARTIAL 500 680 680"));
        QVERIFY(obj(detail(id, shop.token), "invoice")
                    .value(QStringLiteral("edit_blocked_reason"))
                    .isString());

        // Refused: above the due, not a number, not above 0.
        const HttpResult over = pay(id, 680.01, shop.token);
        QCOMPARE(over.status, 422);
        QCOMPARE(over.json.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(over.json.value(QStringLiteral("message")).toString().contains("680.00"));
        QCOMPARE(pay(id, QStringLiteral("abc"), shop.token).status, 422);
        QCOMPARE(pay(id, 0.0, shop.token).status, 422);
        QCOMPARE(pay(id + 1000, 1.0, shop.token).status, 404);
        QCOMPARE(state(), QStringLiteral("PARTIAL 500 680 680"));

        QCOMPARE(pay(id, QStringLiteral("680"), shop.token).status, 200);
        QCOMPARE(state(), QStringLiteral("PAID 1180 0 0"));
        QCOMPARE(pay(id, 1.0, shop.token).status, 409);

        // A paid invoice cannot be deleted or edited.
        const HttpResult refused = del(QStringLiteral("delete_invoice"), id, shop.token);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value(QStringLiteral("success")), QJsonValue(false));
        QJsonObject update =
            invoiceBody(shop.customerId, {item(product, "2", "1000")}, QStringLiteral("Credit"));
        update.insert(QStringLiteral("id"), id);
        QCOMPARE(postSales("update_invoice", update, shop.token).status, 409);
        QCOMPARE(state(), QStringLiteral("PAID 1180 0 0"));
    }

    void stockAndBalanceFollowCreateUpdateDelete() {
        const Shop shop = newShop(QStringLiteral("stock"));
        const qint64 tracked = addProduct(shop, QStringLiteral("Box"), 100);
        const qint64 untracked = addProduct(shop, QStringLiteral("Service"), 0, false);
        // Two boxes of 12 at 120 a box: 24 pieces leave stock.
        QJsonObject line = item(tracked, "2", "120");
        line.insert(QStringLiteral("quantity"), QStringLiteral("24.0"));
        line.insert(QStringLiteral("unit_used"), QStringLiteral("Box12"));
        const HttpResult created =
            m_server.post(kCreate,
                          invoiceBody(shop.customerId, {line, item(untracked, "3", "50")},
                                      QStringLiteral("Credit")),
                          shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(stock(tracked), 76.0);
        QCOMPARE(stock(untracked), 0.0);
        const QJsonObject first =
            detail(id, shop.token).json.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(num(first, "quantity"), 24.0);
        QCOMPARE(num(first, "qty_display"), 2.0);
        QCOMPARE(first.value(QStringLiteral("unit_used")).toString(), QStringLiteral("Box12"));
        QCOMPARE(num(first, "total"), 283.2);  // 240 + 18 %
        QCOMPARE(balance(shop), 460.2);

        // An update puts the old quantities back before taking the new ones.
        QJsonObject update =
            invoiceBody(shop.customerId, {item(tracked, "5", "10")}, QStringLiteral("Credit"));
        update.insert(QStringLiteral("id"), id);
        QCOMPARE(postSales("update_invoice", update, shop.token).status, 200);
        QCOMPARE(stock(tracked), 95.0);
        QCOMPARE(balance(shop), 59.0);
        QCOMPARE(obj(detail(id, shop.token), "invoice").value(QStringLiteral("invoice_number")),
                 QJsonValue(QStringLiteral("INV-0001")));

        // A partly paid invoice can be deleted: stock back, and what was paid
        // stays on the customer's account as an advance.
        QCOMPARE(pay(id, 9.0, shop.token).status, 200);
        QCOMPARE(balance(shop), 50.0);
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 200);
        QCOMPARE(stock(tracked), 100.0);
        QCOMPARE(balance(shop), -9.0);
        QCOMPARE(detail(id, shop.token).status, 404);
        QCOMPARE(list(QStringLiteral("invoices"), shop.token).json.value("total").toInteger(), 0);
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 404);
    }

    void creditNotesInBothShapes() {
        const Shop shop = newShop(QStringLiteral("credit"));
        const qint64 product = addProduct(shop, QStringLiteral("Lamp"), 10);
        const HttpResult created = m_server.post(
            kCreate, invoiceBody(shop.customerId, {item(product, "4", "250")}), shop.token);
        const QJsonObject inv = obj(created, "invoice");
        const qint64 id = inv.value(QStringLiteral("id")).toInteger();
        QCOMPARE(stock(product), 6.0);
        QCOMPARE(balance(shop), 0.0);  // cash sale

        // Against the invoice: its total, its stock back, one note only.
        const HttpResult note = postSales("create_credit_note",
                                          {{QStringLiteral("invoice_id"), id},
                                           {QStringLiteral("reason"), QStringLiteral(" Damaged ")}},
                                          shop.token);
        QCOMPARE(note.status, 200);
        QCOMPARE(note.json.value(QStringLiteral("credit_number")).toString(),
                 QStringLiteral("CN-0001"));
        QCOMPARE(stock(product), 10.0);
        QCOMPARE(balance(shop), -1180.0);
        QCOMPARE(postSales("create_credit_note", {{QStringLiteral("invoice_id"), id}}, shop.token)
                     .status,
                 409);
        QVERIFY(obj(detail(id, shop.token), "invoice")
                    .value(QStringLiteral("edit_blocked_reason"))
                    .isString());

        // Standalone: the amount as typed, trimmed; refused when not a number above 0.
        QCOMPARE(postSales("create_credit_note", noteBody(shop.customerId, " 1500.75 "), shop.token)
                     .json.value(QStringLiteral("credit_number"))
                     .toString(),
                 QStringLiteral("CN-0002"));
        QCOMPARE(balance(shop), -2680.75);
        for (const char* bad : {"abc", "0", "-5", ""})
            QCOMPARE(
                postSales("create_credit_note", noteBody(shop.customerId, bad), shop.token).status,
                422);

        const HttpResult notes = list(QStringLiteral("credit_notes&page=1&limit=50"), shop.token);
        QCOMPARE(notes.json.value(QStringLiteral("total")).toInteger(), 2);
        QJsonObject standalone, againstInvoice;
        for (const QJsonValue& v : rows(notes)) {
            const QJsonObject o = v.toObject();
            (o.value(QStringLiteral("credit_number")).toString() == QLatin1String("CN-0001")
                 ? againstInvoice
                 : standalone) = o;
        }
        QVERIFY(standalone.value(QStringLiteral("id")).isDouble());
        QCOMPARE(num(standalone, "amount"), 1500.75);
        QCOMPARE(standalone.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Asha Traders"));
        QCOMPARE(standalone.value(QStringLiteral("reason")).toString(), QStringLiteral("Goodwill"));
        QCOMPARE(num(againstInvoice, "amount"), 1180.0);
        QCOMPARE(againstInvoice.value(QStringLiteral("reason")).toString(),
                 QStringLiteral("Damaged"));
        QCOMPARE(againstInvoice.value(QStringLiteral("invoice_ref")),
                 inv.value(QStringLiteral("invoice_number")));

        // Deleting the invoice's note takes its stock out again and the credit back.
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 409);
        const qint64 noteId = againstInvoice.value(QStringLiteral("id")).toInteger();
        QCOMPARE(del(QStringLiteral("delete_credit_note"), noteId, shop.token).status, 200);
        QCOMPARE(stock(product), 6.0);
        QCOMPARE(balance(shop), -1500.75);
        QCOMPARE(del(QStringLiteral("delete_credit_note"), noteId, shop.token).status, 404);
        QCOMPARE(list(QStringLiteral("credit_notes"), shop.token).json.value("total").toInteger(),
                 1);
    }

    void quotationsAndProformas() {
        const Shop shop = newShop(QStringLiteral("quotes"));
        const qint64 product = addProduct(shop, QStringLiteral("Desk"));
        QJsonObject body = quoteBody(shop.customerId, product);
        body.insert(QStringLiteral("valid_until"), QStringLiteral("2024-05-01"));
        const HttpResult created = postSales("create_quotation", body, shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "quotation").value(QStringLiteral("id")).toInteger();
        QJsonObject proforma = quoteBody(shop.customerId, product);
        proforma.insert(QStringLiteral("is_proforma"), QStringLiteral("1"));
        QCOMPARE(postSales("create_quotation", proforma, shop.token).status, 200);

        // One kind per list, each row saying which it is.
        const HttpResult quotes =
            list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0"), shop.token);
        QCOMPARE(quotes.json.value(QStringLiteral("total")).toInteger(), 1);
        const QJsonObject row = rows(quotes).first().toObject();
        QCOMPARE(row.value(QStringLiteral("is_proforma")), QJsonValue(QStringLiteral("0")));
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));
        QCOMPARE(row.value(QStringLiteral("party_name")).toString(),
                 QStringLiteral("Asha Traders"));
        QCOMPARE(num(row, "total"), 118.0);
        const HttpResult proformas =
            list(QStringLiteral("quotations&page=1&limit=50&is_proforma=1"), shop.token);
        QCOMPARE(rows(proformas).first().toObject().value(QStringLiteral("is_proforma")),
                 QJsonValue(QStringLiteral("1")));
        QCOMPARE(list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0&query=quo-0001"),
                      shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 1);
        QCOMPARE(list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0&query=nobody"),
                      shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);

        // The update keeps the number and recomputes: 3 × 99.99 at 18 % between states, rounded.
        QJsonObject update = quoteBody(shop.customerId, product, "3.0", "99.99");
        update.insert(QStringLiteral("id"), id);
        update.insert(QStringLiteral("is_inter_state"), QStringLiteral("1"));
        update.insert(QStringLiteral("round_off"), QStringLiteral("1"));
        QCOMPARE(postSales("update_quotation", update, shop.token).status, 200);
        const HttpResult detail = m_server.get(
            QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), shop.token);
        QCOMPARE(detail.status, 200);
        const QJsonObject q = obj(detail, "quotation");
        QCOMPARE(q.value(QStringLiteral("quotation_number")).toString(),
                 QStringLiteral("QUO-0001"));
        QCOMPARE(num(q, "subtotal"), 299.97);
        QCOMPARE(num(q, "igst"), 53.99);
        QCOMPARE(num(q, "cgst"), 0.0);
        QCOMPARE(num(q, "round_off"), 0.04);  // 353.9646 → 353.96 → 354
        QCOMPARE(num(q, "total"), 354.0);
        QCOMPARE(q.value(QStringLiteral("is_inter_state")), QJsonValue(QStringLiteral("1")));
        QCOMPARE(q.value(QStringLiteral("valid_until")).toString(), QString());
        const QJsonObject line = detail.json.value(QStringLiteral("items")).toArray()[0].toObject();
        QCOMPARE(line.value(QStringLiteral("product_name")).toString(), QStringLiteral("Desk"));
        QCOMPARE(num(line, "quantity"), 3.0);
        QCOMPARE(num(line, "price"), 99.99);
        QCOMPARE(num(line, "total"), 353.96);

        QCOMPARE(del(QStringLiteral("delete_quotation"), id, shop.token).status, 200);
        QCOMPARE(
            m_server
                .get(QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), shop.token)
                .status,
            404);
    }

    void ordersAndChallansBilledByAnInvoice() {
        const Shop shop = newShop(QStringLiteral("orders"));
        const qint64 product = addProduct(shop, QStringLiteral("Fan"), 10);
        QJsonObject body = quoteBody(shop.customerId, product);
        body.insert(QStringLiteral("delivery_date"), QStringLiteral("2024-04-20"));
        const HttpResult created = postSales("create_order", body, shop.token);
        QCOMPARE(created.status, 200);
        const QJsonObject order = obj(created, "order");
        const qint64 orderId = order.value(QStringLiteral("id")).toInteger();
        QCOMPARE(order.value(QStringLiteral("delivery_date")).toString(),
                 QStringLiteral("2024-04-20"));
        QCOMPARE(stock(product), 10.0);  // orders do not move stock

        QJsonObject update = quoteBody(shop.customerId, product, "2.0", "50");
        update.insert(QStringLiteral("id"), QString::number(orderId));
        QCOMPARE(postSales("update_order", update, shop.token).status, 200);
        const HttpResult orders = list(QStringLiteral("orders&page=1&limit=50"), shop.token);
        QCOMPARE(num(rows(orders).first().toObject(), "total"), 118.0);
        const HttpResult detail = m_server.get(
            QStringLiteral("/sales.php?action=order_detail&id=%1").arg(orderId), shop.token);
        QCOMPARE(detail.json.value(QStringLiteral("items")).toArray().size(), 1);

        const HttpResult challan =
            postSales("create_delivery_challan", challanBody(shop.customerId), shop.token);
        QCOMPARE(challan.status, 200);
        const HttpResult challans =
            list(QStringLiteral("delivery_challans&page=1&limit=50"), shop.token);
        const QJsonObject c = rows(challans).first().toObject();
        QCOMPARE(c.value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));
        QCOMPARE(c.value(QStringLiteral("invoice_ref")).toString(), QStringLiteral("PO 17"));
        QCOMPARE(c.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Asha Traders"));
        const qint64 challanId = c.value(QStringLiteral("id")).toInteger();

        // Billing both: the order is delivered and can no longer change.
        QJsonObject invoice = invoiceBody(shop.customerId, {item(product, "2", "50")});
        invoice.insert(QStringLiteral("source_order_ids"), QJsonArray{orderId});
        invoice.insert(QStringLiteral("source_challan_ids"), QJsonArray{challanId});
        QCOMPARE(m_server.post(kCreate, invoice, shop.token).status, 200);
        QCOMPARE(rows(list(QStringLiteral("orders"), shop.token))
                     .first()
                     .toObject()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("DELIVERED"));
        QCOMPARE(postSales("update_order", update, shop.token).status, 409);
        QCOMPARE(del(QStringLiteral("delete_order"), orderId, shop.token).status, 409);
        QCOMPARE(m_server.post(kCreate, invoice, shop.token).status, 409);  // no double billing

        const HttpResult status =
            postSales("update_challan_status",
                      {{QStringLiteral("id"), QString::number(challanId)},
                       {QStringLiteral("status"), QStringLiteral("CANCELLED")}},
                      shop.token);
        QCOMPARE(status.status, 200);
        QCOMPARE(postSales("update_challan_status",
                           {{QStringLiteral("id"), challanId}, {QStringLiteral("status"), "LOST"}},
                           shop.token)
                     .status,
                 422);
        QCOMPARE(del(QStringLiteral("delete_delivery_challan"), challanId, shop.token).status, 200);
        QCOMPARE(list(QStringLiteral("delivery_challans"), shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);
    }

    void badInputIsRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("onLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity not a number") << "quantity" << QJsonValue("2x") << true << "";
        QTest::newRow("price not a number") << "price" << QJsonValue("12abc") << true << "";
        QTest::newRow("negative quantity") << "quantity" << QJsonValue(-1) << true << "";
        QTest::newRow("discount above 100") << "discount" << QJsonValue("101") << true << "";
        QTest::newRow("unknown product") << "product_id" << QJsonValue("999999") << true << "";
        QTest::newRow("no customer")
            << "customer_id" << QJsonValue("") << false << "Please select a customer";
        QTest::newRow("no items") << "items" << QJsonValue(QJsonArray()) << false << "";
        QTest::newRow("bad date") << "date" << QJsonValue("01/04/2024") << false << "";
        QTest::newRow("flat discount not a number")
            << "flat_discount" << QJsonValue("ten") << false << "";
        QTest::newRow("notes of 1 MB")
            << "notes" << QJsonValue(QString(1024 * 1024, QLatin1Char('x'))) << false
            << "Note is too long (max 2000 characters).";
        QTest::newRow("line description too long")
            << "description" << QJsonValue(QString(1001, QLatin1Char('x'))) << true
            << "Description is too long (max 1000 characters).";
        QTest::newRow("payment mode too long")
            << "payment_mode" << QJsonValue(QString(51, QLatin1Char('x'))) << false
            << "Payment mode is too long (max 50 characters).";
        // Reads, but the line amount leaves the range of Money: bad input, not a fault.
        QTest::newRow("amount beyond range")
            << "price" << QJsonValue("9000000000000") << true << "";
    }
    void badInputIsRefused() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, onLine);
        QFETCH(QString, message);
        QJsonObject line = item(m_widget, "1", "10");
        QJsonObject body = invoiceBody(m_shop.customerId, QJsonArray());
        if (onLine)
            line.insert(key, value);
        else
            body.insert(key, value);
        if (key != QLatin1String("items"))
            body.insert(QStringLiteral("items"), QJsonArray{line});
        const qint64 before = invoiceCount(m_shop);
        const HttpResult r = m_server.post(kCreate, body, m_shop.token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        QCOMPARE(invoiceCount(m_shop), before);
    }

    void creditLimitNeedsAManagerToOverride() {
        const Shop shop = newShop(QStringLiteral("limit"));
        const qint64 product = addProduct(shop, QStringLiteral("Tyre"));
        withDb([&](SqliteDb& db) {
            db.execute(
                QStringLiteral("UPDATE parties SET credit_limit_paise = 100000 WHERE id = ?"),
                {shop.customerId});
        });
        const QJsonObject body =
            invoiceBody(shop.customerId, {item(product, "1", "1000")}, QStringLiteral("Credit"));
        const HttpResult refused = m_server.post(kCreate, body, shop.token);
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.json.value(QStringLiteral("message")).toString().contains("credit limit"));
        // Paid at once, nothing is added to the balance: no limit in the way.
        QCOMPARE(m_server
                     .post(kCreate, invoiceBody(shop.customerId, {item(product, "1", "1000")}),
                           shop.token)
                     .status,
                 200);

        QJsonObject overridden = body;
        overridden.insert(QStringLiteral("override_credit_limit"), QStringLiteral("1"));
        const QString staff = member(shop, QStringLiteral("limit-staff"), QStringLiteral("staff"));
        QCOMPARE(m_server.post(kCreate, overridden, staff).status, 403);
        QCOMPARE(m_server.post(kCreate, overridden, shop.token).status, 200);
        QCOMPARE(balance(shop), 1180.0);
    }

    void staffCreatesButCannotDelete() {
        const Shop shop = newShop(QStringLiteral("roles"));
        const qint64 product = addProduct(shop, QStringLiteral("Bag"));
        const QString staff = member(shop, QStringLiteral("roles-staff"), QStringLiteral("staff"));
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            staff);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(pay(id, 1.0, staff).status, 200);
        const HttpResult note =
            postSales("create_credit_note", noteBody(shop.customerId, "5"), staff);
        QCOMPARE(note.status, 200);
        const HttpResult quote =
            postSales("create_quotation", quoteBody(shop.customerId, product), staff);
        QCOMPARE(quote.status, 200);

        const qint64 noteId = rows(list(QStringLiteral("credit_notes"), staff))
                                  .first()
                                  .toObject()
                                  .value(QStringLiteral("id"))
                                  .toInteger();
        const qint64 quoteId = obj(quote, "quotation").value(QStringLiteral("id")).toInteger();
        for (const auto& [action, target] : {std::pair{"delete_invoice", id},
                                             {"delete_credit_note", noteId},
                                             {"delete_quotation", quoteId}}) {
            const HttpResult r = del(QLatin1String(action), target, staff);
            QCOMPARE(r.status, 403);
            QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        }
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 200);
    }

    void anotherBusinessSeesNothing() {
        const Shop a = newShop(QStringLiteral("scope-a"));
        const Shop b = newShop(QStringLiteral("scope-b"));
        const qint64 product = addProduct(a, QStringLiteral("Cup"), 5);
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(a.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            a.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(postSales("create_quotation", quoteBody(a.customerId, product), a.token).status,
                 200);
        QCOMPARE(postSales("create_credit_note", noteBody(a.customerId, "5"), a.token).status, 200);

        for (const char* action :
             {"invoices", "quotations", "orders", "delivery_challans", "credit_notes"})
            QCOMPARE(list(QLatin1String(action), b.token).json.value("total").toInteger(-1), 0);
        QCOMPARE(detail(id, b.token).status, 404);
        QCOMPARE(pay(id, 1.0, b.token).status, 404);
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, b.token).status, 404);
        QCOMPARE(
            postSales("create_credit_note", {{QStringLiteral("invoice_id"), id}}, b.token).status,
            404);
        // A's customer and product are unknown to B.
        QCOMPARE(
            m_server.post(kCreate, invoiceBody(a.customerId, {item(product, "1", "1")}), b.token)
                .status,
            422);
        QCOMPARE(
            m_server.post(kCreate, invoiceBody(b.customerId, {item(product, "1", "1")}), b.token)
                .status,
            422);
        QCOMPARE(stock(product), 4.0);
    }

    void replayedWritesApplyOnce() {
        const Shop shop = newShop(QStringLiteral("replay"));
        const qint64 product = addProduct(shop, QStringLiteral("Mug"), 10);
        const QJsonObject body =
            invoiceBody(shop.customerId, {item(product, "2", "100")}, QStringLiteral("Credit"));
        const TestServer::Headers key{{"X-Idempotency-Key", "op-1700000000000001"}};
        const HttpResult first = m_server.post(kCreate, body, shop.token, key);
        const HttpResult again = m_server.post(kCreate, body, shop.token, key);
        QCOMPARE(first.status, 200);
        QCOMPARE(again.status, 200);
        QCOMPARE(obj(again, "invoice"), obj(first, "invoice"));
        QCOMPARE(invoiceCount(shop), 1);
        QCOMPARE(stock(product), 8.0);
        QCOMPARE(balance(shop), 236.0);

        const qint64 id = obj(first, "invoice").value(QStringLiteral("id")).toInteger();
        const TestServer::Headers payKey{{"X-Idempotency-Key", "op-1700000000000002"}};
        const QJsonObject payment{{QStringLiteral("invoice_id"), id},
                                  {QStringLiteral("amount"), 100},
                                  {QStringLiteral("mode"), QStringLiteral("UPI")},
                                  {QStringLiteral("payment_date"), QStringLiteral("2024-04-02")}};
        QCOMPARE(m_server.post(kPay, payment, shop.token, payKey).status, 200);
        QCOMPARE(m_server.post(kPay, payment, shop.token, payKey).status, 200);
        QCOMPARE(balance(shop), 136.0);
    }

    void invoicePagesNewestFirst() {
        const Shop shop = newShop(QStringLiteral("pages"));
        const qint64 product = addProduct(shop, QStringLiteral("Tea"));
        const QStringList dates = {QStringLiteral("2024-04-03"), QStringLiteral("2024-04-01"),
                                   QStringLiteral("2024-04-03"), QStringLiteral("2024-04-02")};
        for (const QString& date : dates) {
            QJsonObject body = invoiceBody(shop.customerId, {item(product, "1", "10")});
            body.insert(QStringLiteral("date"), date);
            QCOMPARE(m_server.post(kCreate, body, shop.token).status, 200);
        }
        const HttpResult page1 = list(QStringLiteral("invoices&page=1&limit=3"), shop.token);
        const HttpResult page2 = list(QStringLiteral("invoices&page=2&limit=3"), shop.token);
        QCOMPARE(page1.json.value(QStringLiteral("total")).toInteger(), 4);
        QCOMPARE(page1.json.value(QStringLiteral("limit")).toInteger(), 3);
        QCOMPARE(page2.json.value(QStringLiteral("page")).toInteger(), 2);
        QStringList numbers;
        for (const HttpResult* page : {&page1, &page2})
            for (const QJsonValue& row : rows(*page))
                numbers << row.toObject().value(QStringLiteral("invoice_number")).toString();
        QCOMPARE(numbers, (QStringList{"INV-0003", "INV-0001", "INV-0004", "INV-0002"}));
        const QJsonObject row = rows(page1).first().toObject();
        for (const char* key : {"invoice_number", "party_name", "party_phone", "party_gstin",
                                "payment_status", "payment_mode", "notes"})
            QVERIFY2(row.value(QLatin1String(key)).isString(), key);
        QCOMPARE(row.value(QStringLiteral("party_phone")),
                 QJsonValue(QStringLiteral("9876543210")));
        QCOMPARE(list(QStringLiteral("invoices&page=3&limit=3"), shop.token)
                     .json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 0);
    }

    // No list call returns a whole table: a missing or larger limit is
    // capped at 500 rows, `total` still counts every row, and the pages
    // (read from either end) follow one order with none left out.
    void listsAreCappedAndPagesAgree() {
        const Shop shop = newShop(QStringLiteral("caps"));
        const int count = 1203;
        withDb([&](SqliteDb& db) {
            db.transaction([&] {
                for (int i = 0; i < count; ++i)
                    db.execute(QStringLiteral("INSERT INTO sales_invoices (business_id, "
                                              "invoice_number, customer_id, date, total_paise) "
                                              "VALUES (?, ?, ?, ?, 100)"),
                               {shop.businessId, QStringLiteral("N%1").arg(i), shop.customerId,
                                QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QChar('0'))});
                // A deleted one counts nowhere.
                db.execute(QStringLiteral("UPDATE sales_invoices SET deleted_at = 'x' "
                                          "WHERE invoice_number = 'N7' AND business_id = ?"),
                           {shop.businessId});
                return 0;
            });
        });
        for (const QString& query :
             {QStringLiteral("invoices"), QStringLiteral("invoices&limit=100000")}) {
            const HttpResult r = list(query, shop.token);
            QCOMPARE(r.status, 200);
            QCOMPARE(rows(r).size(), 500);
            QCOMPARE(r.json.value(QStringLiteral("limit")).toInteger(), 500);
            QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), count - 1);
        }
        QStringList paged;
        for (int page = 1; page <= 3; ++page)
            for (const QJsonValue& row :
                 rows(list(QStringLiteral("invoices&page=%1&limit=500").arg(page), shop.token)))
                paged << row.toObject().value(QStringLiteral("invoice_number")).toString();
        QStringList expected;
        withDb([&](SqliteDb& db) {
            for (const QVariantMap& r :
                 db.query(QStringLiteral("SELECT invoice_number FROM sales_invoices "
                                         "WHERE business_id = ? AND deleted_at IS NULL "
                                         "ORDER BY date DESC, id DESC"),
                          {shop.businessId}))
                expected << r.value(QStringLiteral("invoice_number")).toString();
        });
        QCOMPARE(paged.size(), count - 1);
        QCOMPARE(paged, expected);
        // A page of 7 in the second half, read from the oldest end.
        QStringList page150;
        for (const QJsonValue& row :
             rows(list(QStringLiteral("invoices&page=150&limit=7"), shop.token)))
            page150 << row.toObject().value(QStringLiteral("invoice_number")).toString();
        QCOMPARE(page150, expected.mid(149 * 7, 7));
        // The overdue list is capped the same way.
        const HttpResult overdue = list(QStringLiteral("overdue"), shop.token);
        QCOMPARE(rows(overdue).size(), 500);
        QCOMPARE(overdue.json.value(QStringLiteral("total")).toInteger(), count - 1);
    }

private:
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        withDb([&](SqliteDb& db) {
            shop.businessId =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ? ORDER BY id "
                                         "DESC LIMIT 1"),
                          {business})
                    .toLongLong();
        });
        const HttpResult added =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Asha Traders")},
                           {QStringLiteral("phone"), QStringLiteral("9876543210")},
                           {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                          shop.token);
        shop.customerId =
            added.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
        return shop;
    }

    // A signed-in member of the shop's business with the given role.
    QString member(const Shop& shop, const QString& tag, const QString& role) {
        const QString email = tag + QStringLiteral("@example.in");
        m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                    .toLongLong();
            db.execute(QStringLiteral("INSERT INTO memberships (user_id, business_id, role) "
                                      "VALUES (?, ?, ?)"),
                       {user, shop.businessId, role});
            db.execute(QStringLiteral("UPDATE users SET default_business_id = ? WHERE id = ?"),
                       {shop.businessId, user});
        });
        return m_server.registerAndLogin(tag, email, QStringLiteral("secret1"), QString());
    }

    // Products are seeded in the database; the inventory actions come later.
    qint64 addProduct(const Shop& shop, const QString& name, int stock = 0, bool track = true) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, hsn_code, unit, "
                                      "purchase_price_paise, stock_micro, track_stock) "
                                      "VALUES (?, ?, '8471', 'Pcs', 5000, ?, ?)"),
                       {shop.businessId, name, qint64(stock) * Money::kScale, int(track)});
            id = db.lastInsertRowId();
        });
        return id;
    }

    double stock(qint64 product) {
        double value = 0;
        withDb([&](SqliteDb& db) {
            value = Money::fromUnits(
                        db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"),
                                  {product})
                            .toLongLong())
                        .toDouble();
        });
        return value;
    }

    double balance(const Shop& shop) {
        const HttpResult r = m_server.get(QStringLiteral("/parties.php?type=customer"), shop.token);
        for (const QJsonValue& row : rows(r))
            if (row.toObject().value(QStringLiteral("id")).toInteger() == shop.customerId)
                return num(row.toObject(), "balance");
        return -1;
    }

    qint64 invoiceCount(const Shop& shop) {
        return list(QStringLiteral("invoices"), shop.token)
            .json.value(QStringLiteral("total"))
            .toInteger(-1);
    }

    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server.dbPath());
        fn(db);
    }

    static QJsonObject item(qint64 product, const char* qty, const char* price) {
        return {{QStringLiteral("product_id"), QString::number(product)},
                {QStringLiteral("quantity"), QLatin1String(qty)},
                {QStringLiteral("qty_display"), QLatin1String(qty)},
                {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
                {QStringLiteral("price"), QLatin1String(price)},
                {QStringLiteral("discount"), QStringLiteral("0.0")},
                {QStringLiteral("gst_rate"), QStringLiteral("18.0")}};
    }

    // The create body as the invoice form writes it.
    static QJsonObject invoiceBody(qint64 customer, const QJsonArray& items,
                                   const QString& mode = QStringLiteral("Cash")) {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-01")},
                {QStringLiteral("due_date"), QString()},
                {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
                {QStringLiteral("payment_mode"), mode},
                {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
                {QStringLiteral("round_off"), QStringLiteral("0")},
                {QStringLiteral("notes"), QString()},
                {QStringLiteral("flat_discount"), QStringLiteral("0.0")},
                {QStringLiteral("tcs_section"), QString()},
                {QStringLiteral("tcs_rate"), QStringLiteral("0.0")},
                {QStringLiteral("items"), items}};
    }
    static QJsonObject invoiceBody(qint64 customer, std::initializer_list<QJsonObject> lines,
                                   const QString& mode = QStringLiteral("Cash")) {
        QJsonArray items;
        for (const QJsonObject& l : lines) items.append(l);
        return invoiceBody(customer, items, mode);
    }

    // Quotation and order bodies: texts, one line at 18 %.
    static QJsonObject quoteBody(qint64 customer, qint64 product, const char* qty = "1.0",
                                 const char* price = "100.0") {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-01")},
                {QStringLiteral("valid_until"), QString()},
                {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                {QStringLiteral("is_inter_state_manual"), QStringLiteral("0")},
                {QStringLiteral("round_off"), QStringLiteral("0")},
                {QStringLiteral("is_proforma"), QStringLiteral("0")},
                {QStringLiteral("notes"), QStringLiteral("Thanks")},
                {QStringLiteral("items"),
                 QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(product)},
                                        {QStringLiteral("quantity"), QLatin1String(qty)},
                                        {QStringLiteral("price"), QLatin1String(price)},
                                        {QStringLiteral("gst_rate"), QStringLiteral("18.0")}}}}};
    }

    static QJsonObject challanBody(qint64 customer) {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-05")},
                {QStringLiteral("invoice_ref"), QStringLiteral(" PO 17 ")},
                {QStringLiteral("notes"), QStringLiteral("10 cartons")}};
    }

    static QJsonObject noteBody(qint64 customer, const char* amount) {
        return {{QStringLiteral("customer_id"), QString::number(customer)},
                {QStringLiteral("date"), QStringLiteral("2024-04-06")},
                {QStringLiteral("amount"), QLatin1String(amount)},
                {QStringLiteral("reason"), QStringLiteral("Goodwill")},
                {QStringLiteral("invoice_ref"), QString()}};
    }

    HttpResult postSales(const char* action, const QJsonObject& body, const QString& token) {
        return m_server.post(QStringLiteral("/sales.php?action=%1").arg(QLatin1String(action)),
                             body, token);
    }
    HttpResult list(const QString& actionAndQuery, const QString& token) {
        return m_server.get(QStringLiteral("/sales.php?action=") + actionAndQuery, token);
    }
    HttpResult detail(qint64 id, const QString& token = {}) {
        return m_server.get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id),
                            token.isEmpty() ? m_shop.token : token);
    }
    HttpResult del(const QString& action, qint64 id, const QString& token) {
        return m_server.request(QStringLiteral("DELETE"),
                                QStringLiteral("/sales.php?action=%1&id=%2").arg(action).arg(id),
                                {}, token);
    }
    HttpResult pay(qint64 id, const QJsonValue& amount, const QString& token) {
        return m_server.post(kPay,
                             {{QStringLiteral("invoice_id"), id},
                              {QStringLiteral("amount"), amount},
                              {QStringLiteral("mode"), QStringLiteral("Cash")},
                              {QStringLiteral("payment_date"), QStringLiteral("2024-04-02")}},
                             token);
    }

    TestServer m_server;
    Shop m_shop;
    qint64 m_widget = 0;
};

QTEST_GUILESS_MAIN(SalesTest)

}  // namespace test_sales

#include "test_sales.moc"
