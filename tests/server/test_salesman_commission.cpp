// Through real HTTP: the commission each salesman earned over a period, on
// the taxable value of their invoices, billed or collected.

#include "core/database/sqlite_db.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_salesman_commission {

namespace {

// Checks the salesman commission report over HTTP, from invoices and payments created through the
// same server. Each test registers an account of its own; the main one adds salesmen, bills on
// chosen dates, takes a part payment, deletes an invoice and then reads the report on both bases.
// Salesmen must be added before the invoices that carry their ids, and the report comes last
// because its figures sum up everything before it. The other tests cover refused parameters and
// the role needed to read the report.
struct Shop {
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// Builds an invoice with one line of one piece, no discount and 18 % tax, so the taxable value
// equals the price and the billed total is price × 1.18: 1000 gives 1180. Figures and flags go as
// strings.
QJsonObject invoiceBody(const Shop& shop, const QString& date, const QString& price,
                        const QString& mode, std::optional<qint64> salesman) {
    const QJsonObject line{{"product_id", QString::number(shop.productId)},
                           {"quantity", "1"},
                           {"qty_display", "1"},
                           {"unit_used", "Pcs"},
                           {"price", price},
                           {"discount", "0.0"},
                           {"gst_rate", "18.0"}};
    QJsonObject body{{"customer_id", QString::number(shop.customerId)},
                     {"date", date},
                     {"due_date", ""},
                     {"invoice_type", "TAX_INVOICE"},
                     {"payment_mode", mode},
                     {"is_inter_state", "0"},
                     {"is_inter_state_manual", "0"},
                     {"round_off", "0"},
                     {"notes", ""},
                     {"flat_discount", "0.0"},
                     {"tcs_section", ""},
                     {"tcs_rate", "0.0"},
                     {"items", QJsonArray{line}}};
    // Without a salesman the key is left out altogether, not sent empty or as 0.
    if (salesman)
        body.insert("salesman_id", QString::number(*salesman));
    return body;
}

// name → the row's figures, in the order the reply gave them.
struct Row {
    // The field order matters: report() fills a Row by position from a braced list, so moving a
    // field here without moving it there would swap figures, in places without a compile error.
    QString name;
    double pct = 0;
    qint64 invoices = 0;
    // taxable is before tax and billed includes it. base is the part of taxable that earns
    // commission, so it equals taxable when invoiced and shrinks to the paid share when collected.
    double taxable = 0, billed = 0, base = 0, commission = 0;
};

}  // namespace

class SalesmanCommissionTest : public QObject {
    Q_OBJECT

    TestServer m_server;

    // Registers and adds the customer over HTTP, but writes the product straight into the server's
    // database file. The tag goes into user, email and business name, so callers pass a different
    // one each time.
    Shop newShop(const QString& tag) {
        Shop shop;
        const QString business = tag + QStringLiteral(" Business");
        shop.token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                               QStringLiteral("secret1"), business);
        SqliteDb db;
        db.open(m_server.dbPath());
        // The registration helper hands back only a token here, so the business id is looked up by
        // name; the newest row wins if a name occurs twice.
        shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1",
                      {business})
                .toLongLong();
        db.execute(
            "INSERT INTO products (business_id, name, unit, sale_price_paise, stock_micro) "
            "VALUES (?, 'Pen', 'Pcs', 1000, 1000000000)",
            {shop.businessId});
        // Must be read right after the insert and on the same connection, before another insert
        // changes it.
        shop.productId = db.lastInsertRowId();
        const HttpResult c =
            m_server.post("/parties.php?action=add",
                          {{"type", "customer"}, {"name", tag + " Stores"}}, shop.token);
        shop.customerId = c.json.value("customer").toObject().value("id").toInteger();
        return shop;
    }

    qint64 addSalesman(const Shop& shop, const QString& name, double pct) {
        const HttpResult r =
            m_server.post("/business_tools.php?action=save_salesman",
                          {{"name", name}, {"phone", ""}, {"commission_pct", pct}}, shop.token);
        // QCOMPARE returns without a value when it fails, which won't compile in a function
        // returning an id, so it sits in a lambda. A failure is recorded, but only the lambda
        // ends: the helper goes on and returns 0 if the reply has no id.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("salesman").toObject().value("id").toInteger();
    }

    qint64 invoice(const Shop& shop, const QString& date, const QString& price, const QString& mode,
                   std::optional<qint64> salesman) {
        const HttpResult r =
            m_server.post("/sales.php?action=create_invoice",
                          invoiceBody(shop, date, price, mode, salesman), shop.token);
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // Returns the rows in the order of the reply and, if asked, the grand total. The query holds
    // the period and, optionally, the basis; a status other than 200 fails the test, so refused
    // queries are tested without this helper.
    QList<Row> report(const Shop& shop, const QString& query, double* total = nullptr) {
        const HttpResult r = m_server.get(
            QStringLiteral("/business_tools.php?action=salesman_commission&") + query, shop.token);
        [&] {
            QCOMPARE(r.status, 200);
        }();
        QList<Row> rows;
        for (const QJsonValue& v : r.json.value("data").toArray()) {
            const QJsonObject o = v.toObject();
            rows.append({o.value("name").toString(), o.value("commission_pct").toDouble(),
                         o.value("invoices").toInteger(), o.value("taxable").toDouble(),
                         o.value("billed").toDouble(), o.value("commission_base").toDouble(),
                         o.value("commission").toDouble()});
        }
        // The fallback of -1 keeps a missing total from passing as a real 0.
        if (total)
            *total = r.json.value("total_commission").toDouble(-1);
        return rows;
    }

private slots:
    // Asha has one paid and one part-paid invoice in May, Ravi one unpaid, Zoya none. The invoices
    // dated June, without a salesman or deleted must not show in any figure.
    void billedAndCollectedCommission() {
        const Shop shop = newShop(QStringLiteral("comm"));
        const qint64 asha = addSalesman(shop, QStringLiteral("Asha"), 2.5);
        const qint64 ravi = addSalesman(shop, QStringLiteral("Ravi"), 10);
        addSalesman(shop, QStringLiteral("Zoya"), 5);  // no invoices: a row of zeros

        invoice(shop, "2025-05-03", "1000", "Cash", asha);  // paid in full
        const qint64 partly = invoice(shop, "2025-05-20", "2000", "Credit", asha);
        // 590 of 2360 is a quarter. The payment is dated June, after the period, yet it counts
        // below: the invoice's date decides what belongs to the report, not the payment's.
        QCOMPARE(m_server
                     .post("/sales.php?action=record_payment",
                           {{"invoice_id", partly},
                            {"amount", 590},
                            {"mode", "Cash"},
                            {"payment_date", "2025-06-02"}},
                           shop.token)
                     .status,
                 200);                                             // a quarter of 2360
        invoice(shop, "2025-06-01", "4000", "Cash", asha);         // after the period
        invoice(shop, "2025-05-10", "1000", "Credit", ravi);       // unpaid
        invoice(shop, "2025-05-11", "700", "Cash", std::nullopt);  // nobody's
        // Deleted again at once; Ravi's count of 1 and commission of 100 below show that it left
        // the report.
        const qint64 gone = invoice(shop, "2025-05-12", "900", "Credit", ravi);
        QCOMPARE(m_server
                     .request("DELETE",
                              QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(gone),
                              {}, shop.token)
                     .status,
                 200);

        const QString period = QStringLiteral("from=2025-05-01&to=2025-05-31");
        double total = 0;
        QList<Row> rows = report(shop, period + QStringLiteral("&basis=invoiced"), &total);
        // One row per salesman, even without invoices, and none for the invoice that names nobody.
        // Checked first because the lines below index into the list.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].name, QStringLiteral("Asha"));
        QCOMPARE(rows[0].pct, 2.5);
        QCOMPARE(rows[0].invoices, 2);
        // 1000 + 2000; the 4000 invoice of June stays out.
        QCOMPARE(rows[0].taxable, 3000.0);
        QCOMPARE(rows[0].billed, 3540.0);
        QCOMPARE(rows[0].base, 3000.0);
        // 2.5 % of 3000. Tax earns no commission: 2.5 % of the billed 3540 would be 88.50.
        QCOMPARE(rows[0].commission, 75.0);
        QCOMPARE(rows[1].name, QStringLiteral("Ravi"));
        QCOMPARE(rows[1].invoices, 1);
        QCOMPARE(rows[1].commission, 100.0);
        QCOMPARE(rows[2].name, QStringLiteral("Zoya"));
        QCOMPARE(rows[2].invoices, 0);
        QCOMPARE(rows[2].commission, 0.0);
        // 75 + 100 + 0.
        QCOMPARE(total, 175.0);

        // Collected: the paid share of each invoice's taxable value only.
        rows = report(shop, period + QStringLiteral("&basis=collected"), &total);
        QCOMPARE(rows[0].taxable, 3000.0);
        // All of the paid 1000 plus a quarter of 2000: 1000 + 500. At 2.5 % that gives 37.5.
        QCOMPARE(rows[0].base, 1500.0);
        QCOMPARE(rows[0].commission, 37.5);
        // Nothing was paid on Ravi's invoice, so his 10 % applies to 0, though the invoice lies in
        // the period.
        QCOMPARE(rows[1].base, 0.0);
        QCOMPARE(rows[1].commission, 0.0);
        QCOMPARE(total, 37.5);

        // Another business sees none of it.
        const Shop other = newShop(QStringLiteral("commother"));
        // No basis is given here and report() still insists on 200, so the parameter may be left
        // out.
        QVERIFY(report(other, period, &total).isEmpty());
        QCOMPARE(total, 0.0);
    }

    // Each row spoils a single parameter and keeps the others valid, so a 422 points to that one:
    // an unknown basis, a day-first date, a word for a date.
    void refusesBadInput_data() {
        QTest::addColumn<QString>("query");
        QTest::newRow("basis") << "from=2025-05-01&to=2025-05-31&basis=paid";
        QTest::newRow("from") << "from=01-05-2025&to=2025-05-31&basis=invoiced";
        QTest::newRow("to") << "from=2025-05-01&to=tomorrow&basis=invoiced";
    }
    void refusesBadInput() {
        QFETCH(QString, query);
        // The slot runs once per data row; adding the row's tag gives every run its own account.
        const Shop shop = newShop(QStringLiteral("commbad") + QTest::currentDataTag());
        const HttpResult r = m_server.get(
            QStringLiteral("/business_tools.php?action=salesman_commission&") + query, shop.token);
        QCOMPARE(r.status, 422);
        // The default of true makes a reply without the success field fail, instead of passing as
        // false.
        QCOMPARE(r.json.value("success").toBool(true), false);
    }

    // A report: from the accountant up, while keeping the list is a manager's.
    void accountantsReadTheReport_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::newRow("staff") << "staff" << 403;
        QTest::newRow("accountant") << "accountant" << 200;
    }
    // The query is valid in both runs, so the role passed at registration is the only thing that
    // can decide between 403 and 200.
    void accountantsReadTheReport() {
        QFETCH(QString, role);
        QFETCH(int, status);
        const QString tag = QStringLiteral("commrole") + role;
        const QString token =
            m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                      QStringLiteral("secret1"), tag + QStringLiteral(" Co"), role);
        QCOMPARE(m_server
                     .get(QStringLiteral("/business_tools.php?action=salesman_commission&"
                                         "from=2025-05-01&to=2025-05-31&basis=collected"),
                          token)
                     .status,
                 status);
    }
};

QTEST_GUILESS_MAIN(SalesmanCommissionTest)

}  // namespace test_salesman_commission

#include "test_salesman_commission.moc"
