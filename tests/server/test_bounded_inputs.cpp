// What any write refuses, whatever the action: texts with control
// characters (a line break only where several lines are typed) and figures
// beyond what the books hold. Through real HTTP.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_bounded_inputs {

class BoundedInputsTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    QString m_token;

    qint64 idOf(const HttpResult& r, const char* object) {
        return qint64(
            r.json.value(QLatin1String(object)).toObject().value(QStringLiteral("id")).toDouble());
    }

private slots:
    void initTestCase() {
        m_token = m_server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("o@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("Shop"));
    }

    void textsHoldNoControlCharacters_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal");  // empty: stored as sent
        QTest::newRow("a plain name") << "name"
                                      << "Mehta Stores"
                                      << "";
        QTest::newRow("a tab is kept") << "name"
                                       << "Mehta\tStores"
                                       << "";
        QTest::newRow("a bell") << "name"
                                << "Mehta\aStores"
                                << "Name holds a control character.";
        QTest::newRow("an escape") << "city"
                                   << "Pune\x1b[2J"
                                   << "City holds a control character.";
        QTest::newRow("a C1 control") << "phone" << QString::fromUtf16(u"98220\u009b12345")
                                      << "Phone holds a control character.";
        QTest::newRow("a line break in a one-line field") << "name"
                                                          << "Mehta\nStores"
                                                          << "Name must be one line.";
        QTest::newRow("line breaks in an address") << "address"
                                                   << "12 MG Road\r\nPune"
                                                   << "";
        QTest::newRow("a NUL in an address") << "address" << QStringLiteral("12 MG Road") + QChar(0)
                                             << "Address holds a control character.";
    }
    void textsHoldNoControlCharacters() {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        QJsonObject body{
            {QStringLiteral("type"), QStringLiteral("customer")},
            {QStringLiteral("name"), QStringLiteral("Customer %1").arg(QTest::currentDataTag())}};
        body.insert(key, value);
        const HttpResult r =
            m_server.post(QStringLiteral("/parties.php?action=add"), body, m_token);
        if (refusal.isEmpty()) {
            QCOMPARE(r.status, 200);
            QCOMPARE(r.json.value(QStringLiteral("customer")).toObject().value(key).toString(),
                     value.trimmed());
        } else {
            QCOMPARE(r.status, 422);
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), refusal);
        }
    }

    void figuresStayWithinWhatTheBooksHold_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<int>("status");
        QTest::newRow("₹10,000 crore") << "100000000000" << 200;
        QTest::newRow("a rupee more") << "100000000001" << 422;
        QTest::newRow("9 × 10^12") << "9000000000000" << 422;
        QTest::newRow("below minus ₹10,000 crore") << "-100000000001" << 422;
    }
    void figuresStayWithinWhatTheBooksHold() {
        QFETCH(QString, price);
        QFETCH(int, status);
        const HttpResult r = m_server.post(
            QStringLiteral("/inventory.php?action=add"),
            {{QStringLiteral("name"), QStringLiteral("Item %1").arg(QTest::currentDataTag())},
             {QStringLiteral("sale_price"), price},
             {QStringLiteral("unit"), QStringLiteral("Pcs")}},
            m_token);
        QCOMPARE(r.status, status);
        if (status == 422)
            QVERIFY2(r.json.value(QStringLiteral("message"))
                         .toString()
                         .contains(QLatin1String("at most 100,000,000,000")),
                     qPrintable(r.json.value(QStringLiteral("message")).toString()));
    }

    // Two sales of 9 × 10^12 units once took the stock to −1.8 × 10^19 and
    // every stock page of the business answered 422 from then on.
    void aHugeQuantityIsRefusedAndTheStockPagesStillAnswer() {
        const HttpResult customer =
            m_server.post(QStringLiteral("/parties.php?action=add"),
                          {{QStringLiteral("type"), QStringLiteral("customer")},
                           {QStringLiteral("name"), QStringLiteral("Bulk Buyer")}},
                          m_token);
        const HttpResult product =
            m_server.post(QStringLiteral("/inventory.php?action=add"),
                          {{QStringLiteral("name"), QStringLiteral("Rice")},
                           {QStringLiteral("sale_price"), QStringLiteral("50")},
                           {QStringLiteral("unit"), QStringLiteral("Kg")}},
                          m_token);
        QCOMPARE(product.status, 200);
        const QJsonObject line{
            {QStringLiteral("product_id"), QString::number(idOf(product, "product"))},
            {QStringLiteral("quantity"), QStringLiteral("9000000000000")},
            {QStringLiteral("price"), QStringLiteral("1")},
            {QStringLiteral("gst_rate"), QStringLiteral("0")}};
        const QJsonObject invoice{
            {QStringLiteral("customer_id"), QString::number(idOf(customer, "customer"))},
            {QStringLiteral("date"), QStringLiteral("2026-12-16")},
            {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("items"), QJsonArray{line}}};
        for (int i = 0; i < 2; ++i)
            QCOMPARE(
                m_server.post(QStringLiteral("/sales.php?action=create_invoice"), invoice, m_token)
                    .status,
                422);
        QCOMPARE(m_server.get(QStringLiteral("/inventory.php?action=products"), m_token).status,
                 200);
    }
};

QTEST_GUILESS_MAIN(BoundedInputsTest)

}  // namespace test_bounded_inputs

#include "test_bounded_inputs.moc"
