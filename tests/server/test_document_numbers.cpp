// One number per document, through real HTTP: the series passes over
// numbers a voucher read from Tally already took; a voucher whose number a
// document of the business has is refused with a message naming it; an
// upgrade gives the later documents of a number used twice a number of
// their own, and the database holds numbers unique from then on.

#include "core/database/sqlite_db.h"
#include "store/migrations.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_document_numbers {

namespace {

const QString kVoucher = QStringLiteral("/sales.php?action=upsert_from_tally");

QJsonObject voucher(const QString& type, const QString& party, const QString& number,
                    const QString& date = QStringLiteral("2026-04-05")) {
    return {{"type", type},
            {"party", party},
            {"date", date},
            {"voucher_no", number},
            {"narration", "From Tally"},
            {"items",
             QJsonArray{QJsonObject{{"name", "Rice"}, {"qty", 1}, {"rate", 100}, {"amount", 100}}}},
            {"total", 100}};
}

}  // namespace

class DocumentNumbersTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    int m_shops = 0;

    QString newShop() {
        const QString tag = QStringLiteral("numbers%1").arg(++m_shops);
        return m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                         QStringLiteral("secret1"), tag);
    }

    QStringList invoiceNumbers(const QString& token) {
        QStringList out;
        for (const QJsonValue& v :
             m_server.get(QStringLiteral("/sales.php?action=invoices&limit=100"), token)
                 .json.value("data")
                 .toArray())
            out << v.toObject().value("invoice_number").toString();
        out.sort();
        return out;
    }

    HttpResult invoice(const QString& token, qint64 customer, qint64 product) {
        return m_server.post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{"customer_id", QString::number(customer)},
             {"invoice_type", "TAX_INVOICE"},
             {"payment_mode", "Credit"},
             {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                              {"quantity", "1"},
                                              {"price", "100"},
                                              {"gst_rate", "0"}}}}},
            token);
    }

private slots:
    // A voucher numbered INV-0001 read into a new business, then invoices
    // made here: the series passes over the taken numbers.
    void theSeriesPassesOverTakenNumbers() {
        const QString token = newShop();
        const qint64 customer = m_server.addParty(token, QStringLiteral("customer"), "Asha");
        const qint64 product = m_server.addProduct(token, QStringLiteral("Lamp"), 100, 10);
        for (const char* number : {"INV-0001", "inv-0003"})
            QCOMPARE(m_server.post(kVoucher, voucher("Sales", "Asha", number), token).status, 200);
        QStringList made;
        for (int i = 0; i < 3; ++i)
            made << invoice(token, customer, product)
                        .json.value("invoice")
                        .toObject()
                        .value("invoice_number")
                        .toString();
        QCOMPARE(made, (QStringList{"INV-0002", "INV-0004", "INV-0005"}));
        QCOMPARE(invoiceNumbers(token),
                 (QStringList{"INV-0001", "INV-0002", "INV-0004", "INV-0005", "inv-0003"}));
    }

    // A voucher whose number a document of its kind already has is refused,
    // in words that name it; another kind's number is free.
    void aVoucherRepeatingANumberIsRefused_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        QTest::newRow("an invoice's number") << "Sales"
                                             << "INV-0001" << 409;
        QTest::newRow("in small letters") << "Sales"
                                          << "inv-0001" << 409;
        QTest::newRow("a credit note's number") << "Credit Note"
                                                << "CN-0001" << 409;
        QTest::newRow("a debit note's number") << "Debit Note"
                                               << "DN-0001" << 409;
        QTest::newRow("a bill keeps one of the series") << "Purchase"
                                                        << "PB-0001" << 200;
        QTest::newRow("the next in the series") << "Sales"
                                                << "INV-0002" << 200;
    }
    void aVoucherRepeatingANumberIsRefused() {
        QFETCH(QString, type);
        QFETCH(QString, number);
        QFETCH(int, status);
        const QString token = newShop();
        for (const char* t : {"Sales", "Credit Note", "Debit Note", "Purchase"})
            QCOMPARE(m_server.post(kVoucher, voucher(t, "Asha", QString()), token).status, 200);
        const HttpResult r =
            m_server.post(kVoucher, voucher(type, "Asha", number, "2026-05-01"), token);
        QCOMPARE(r.status, status);
        if (status == 409)
            QVERIFY2(r.json.value("message").toString().contains(number),
                     qPrintable(r.json.value("message").toString()));
    }

    // A database whose business used a number twice: the upgrade leaves it
    // on the first invoice and gives the later one its id after a dash; a
    // second document under a taken number is then refused by the database.
    void anUpgradeGivesEachDocumentANumberOfItsOwn() {
        const QString token = newShop();
        const qint64 customer = m_server.addParty(token, QStringLiteral("customer"), "Asha");
        const qint64 product = m_server.addProduct(token, QStringLiteral("Lamp"), 100, 10);
        QCOMPARE(invoice(token, customer, product).status, 200);
        const qint64 second = invoice(token, customer, product)
                                  .json.value("invoice")
                                  .toObject()
                                  .value("id")
                                  .toInteger();
        m_server.stop();
        {
            SqliteDb db;
            db.open(m_server.dbPath());
            db.exec(QStringLiteral("DROP INDEX sales_invoices_number_unique"));
            db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = 'INV-0001' "
                                      "WHERE id = ?"),
                       {second});
            // The upgrade's step, as a server of that version runs it.
            db.exec(QString::fromUtf8(srv::Migrations::all()[size_t(srv::Migrations::versionWith(
                                                                        "one number per document") -
                                                                    1)]
                                          .sql));
        }
        m_server.start();
        QCOMPARE(invoiceNumbers(token),
                 (QStringList{"INV-0001", QStringLiteral("INV-0001-%1").arg(second)}));
        SqliteDb db;
        db.open(m_server.dbPath());
        QVERIFY_THROWS_EXCEPTION(
            SqliteError, db.execute(QStringLiteral("UPDATE sales_invoices SET invoice_number = "
                                                   "'inv-0001' WHERE id = ?"),
                                    {second}));
    }
};

QTEST_GUILESS_MAIN(DocumentNumbersTest)

}  // namespace test_document_numbers

#include "test_document_numbers.moc"
