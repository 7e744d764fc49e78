// The purchase order list's search through real HTTP: a vendor's name (any
// part of it), the start of an order number, an order number's counter from
// its digits, nothing found, and the search together with a status filter.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_purchase_order_search {

// One server, one business and one set of twelve orders serve the whole class: initTestCase builds
// them and the later tests only read. The expected numbers are therefore fixed, and a test that
// added an order would shift what the others find.
class PurchaseOrderSearchTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    // Set by initTestCase before the first vendor is added; the requests made afterwards all carry
    // it.
    QString m_token;

    qint64 vendor(const QString& name) {
        const HttpResult r = m_server.post(QStringLiteral("/parties.php?action=add"),
                                           {{"type", "vendor"}, {"name", name}}, m_token);
        return r.json.value("vendor").toObject().value("id").toInteger();
    }

    // The server hands out the order numbers, so the sequence of these calls decides which vendor
    // owns which number.
    void order(qint64 vendorId) {
        const HttpResult r =
            m_server.post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                          {{"vendor_id", QString::number(vendorId)},
                           {"date", "2026-03-01"},
                           {"delivery_date", ""},
                           {"notes", ""},
                           {"items", QJsonArray{QJsonObject{{"product_id", "0"},
                                                            {"description", "Glue"},
                                                            {"quantity", "1.0"},
                                                            {"price", "10.0"},
                                                            {"gst_rate", "0.0"}}}}},
                          m_token);
        QCOMPARE(r.status, 200);
    }

    // The query is percent-encoded, so "100%" travels as "100%25" and reaches the server as typed.
    // A page of 50 holds all twelve orders, and sorting makes the result independent of the list's
    // own order; the zero-padded numbers sort as text just as they do by value.
    QStringList found(const QString& query) {
        const HttpResult r = m_server.get(
            QStringLiteral("/purchase.php?action=purchase_orders&page=1&limit=50&query=") +
                QString::fromLatin1(QUrl::toPercentEncoding(query)),
            m_token);
        QStringList numbers;
        for (const QJsonValue& row : r.json.value("data").toArray())
            numbers << row.toObject().value("order_number").toString();
        numbers.sort();
        return numbers;
    }

private slots:
    void initTestCase() {
        m_token = m_server.registerAndLogin(
            QStringLiteral("Search"), QStringLiteral("search.po@example.in"),
            QStringLiteral("secret1"), QStringLiteral("Search Traders"));
        const qint64 ganesh = vendor(QStringLiteral("Shree Ganesh Traders"));
        const qint64 pune = vendor(QStringLiteral("Pune Office 100% Supplies"));
        // i = 0, 3, 6 and 9 go to the Ganesh vendor, giving it PO-0001, 0004, 0007 and 0010; the
        // other eight belong to Pune.
        for (int i = 0; i < 12; ++i) order(i % 3 == 0 ? ganesh : pune);  // PO-0001 … PO-0012
    }

    void matches_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("part of a vendor's name, any case")
            << "ganesh" << QStringList{"PO-0001", "PO-0004", "PO-0007", "PO-0010"};
        QTest::newRow("a wildcard typed is a character")
            << "100%" << QStringList{"PO-0002", "PO-0003", "PO-0005", "PO-0006",
                                     "PO-0008", "PO-0009", "PO-0011", "PO-0012"};
        // PO-0001 is not among them: it has a 0 where the query has its 1. The lower case also
        // shows that letter case is ignored for numbers.
        QTest::newRow("start of a number")
            << "po-001" << QStringList{"PO-0010", "PO-0011", "PO-0012"};
        QTest::newRow("the counter's digits") << "7" << QStringList{"PO-0007"};
        QTest::newRow("the counter with its zeros") << "0012" << QStringList{"PO-0012"};
        QTest::newRow("nothing") << "Nobody Here" << QStringList{};
        // In SQL LIKE a bare underscore matches any one character and would return all twelve
        // orders; no name or number here contains one.
        QTest::newRow("an underscore is no wildcard") << "_" << QStringList{};
    }
    void matches() {
        QFETCH(QString, query);
        QFETCH(QStringList, numbers);
        QCOMPARE(found(query), numbers);
    }

    // The page limit of 2 is below the four matches on purpose: total has to count all matches
    // while data carries one page.
    void searchTogetherWithAStatus() {
        const HttpResult r = m_server.get(
            QStringLiteral("/purchase.php?action=purchase_orders&page=1&limit=2&query=ganesh"
                           "&status=PENDING"),
            m_token);
        QCOMPARE(r.json.value("total").toInt(), 4);
        const QJsonArray rows = r.json.value("data").toArray();
        // The size is checked before at(0), which needs an existing element; a failed QCOMPARE
        // leaves the test here.
        QCOMPARE(rows.size(), 2);
        // Newest first, as the list without a search.
        QCOMPARE(rows.at(0).toObject().value("order_number").toString(), QStringLiteral("PO-0010"));
        // The same query gave four orders above, and no order was ever received, so a total of 0
        // shows that both conditions must hold.
        const HttpResult none = m_server.get(
            QStringLiteral("/purchase.php?action=purchase_orders&page=1&limit=50&query=ganesh"
                           "&status=RECEIVED"),
            m_token);
        QCOMPARE(none.json.value("total").toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(PurchaseOrderSearchTest)
}  // namespace test_purchase_order_search
#include "test_purchase_order_search.moc"
