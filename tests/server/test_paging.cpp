// How the lists read `page` and `limit`: each keeps its own default, its
// own cap and its own refusal, all through the one page reader. Through real
// HTTP.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_paging {

// Drives a running test server through two table-driven tests. One reads each list without rows of
// its own and compares the answered limit or the refusal message. The other seeds a second
// business once and asks for pages far beyond its rows. Qt Test runs a slot once for each row of
// the function with the same name plus _data, on one object, so the members keep their values
// between rows.
class PagingTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    QString m_token;

private slots:
    void initTestCase() {
        m_token = m_server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("o@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("Shop"));
    }

    // A success row is judged by its limit and a refusal row by its message. The other column is
    // only a filler: the 0 in a 422 row is never compared.
    void eachListReadsItsPage_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // for a refusal
        QTest::addColumn<int>("limit");        // the limit answered, for a success

        const QString parties = QStringLiteral("/parties.php?action=list&type=customer");
        QTest::newRow("a list: no limit is the cap") << parties << 200 << QString() << 500;
        // A limit that is too large is lowered, not refused: 9999 is asked, 500 is answered, with
        // status 200.
        QTest::newRow("a list: a limit above the cap")
            << parties + "&limit=9999" << 200 << QString() << 500;
        // This list reads 2.0 as the whole number 2. The cash book below refuses the same text, so
        // the two readings must stay apart.
        QTest::newRow("a list: a limit as 2.0") << parties + "&limit=2.0" << 200 << QString() << 2;
        QTest::newRow("a list: page 0")
            << parties + "&page=0" << 422 << "Page must be a whole number from 1" << 0;
        QTest::newRow("a list: a limit in words")
            << parties + "&limit=ten" << 422 << "Limit must be a whole number from 1" << 0;

        const QString payments = QStringLiteral("/accounting.php?action=payments&type=receipt");
        QTest::newRow("payments: 50 by default") << payments << 200 << QString() << 50;
        QTest::newRow("payments: a page in words")
            << payments + "&page=x" << 422 << "Page must be a whole number" << 0;
        // The same list words its refusals in two ways: text that is no number gets the shorter
        // message above, a number below 1 gets this one.
        QTest::newRow("payments: limit 0")
            << payments + "&limit=0" << 422 << "Page and limit must be whole numbers from 1" << 0;

        const QString cashBook = QStringLiteral("/accounting.php?action=cash_book");
        QTest::newRow("cash book: 50 by default") << cashBook << 200 << QString() << 50;
        QTest::newRow("cash book: at most 200")
            << cashBook + "&limit=999" << 200 << QString() << 200;
        QTest::newRow("cash book: a limit as 2.0")
            << cashBook + "&limit=2.0" << 422 << "Page and limit must be whole numbers from 1" << 0;

        const QString outstanding =
            QStringLiteral("/accounting.php?action=outstanding&type=customer");
        // Asked without page or limit, this list answers 0 here, not a default such as 50. Adding
        // page=1 alone, as in the next row, brings the limit to 500.
        QTest::newRow("outstanding: every row unasked (none here)")
            << outstanding << 200 << QString() << 0;
        QTest::newRow("outstanding: a page alone takes the cap")
            << outstanding + "&page=1" << 200 << QString() << 500;
        QTest::newRow("outstanding: page 0")
            << outstanding + "&page=0" << 422 << "Page and limit must be whole numbers from 1" << 0;
    }
    void eachListReadsItsPage() {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, limit);
        const HttpResult r = m_server.get(path, m_token);
        QCOMPARE(r.status, status);
        if (status == 200)
            QCOMPARE(r.json.value(QStringLiteral("limit")).toInteger(), limit);
        else
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
    }

    // A page past the end reads no rows, however large its number: the
    // page reader never lets (page − 1) × limit wrap. Once, page 2^62 + 1 of
    // the outstanding list and the day book wrapped round to the first rows.
    void aPageFarPastTheEndReadsNoRows_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("rows");  // the key of the page's rows
        QTest::addColumn<QString>("page");  // the largest page the list takes, or beyond
        // With limit=2 this page would start at row 2^62 × 2 = 2^63, one more than a signed 64-bit
        // integer can hold.
        QTest::newRow("outstanding") << "/accounting.php?action=outstanding&type=customer"
                                     << "data"
                                     << "4611686018427387905";
        QTest::newRow("day book") << "/accounting.php?action=day_book&date=2026-04-02"
                                  << "entries"
                                  << "4611686018427387905";
        // Here the start is 999999999999998 × 2 = 1999999999999996, which still fits in 64 bits.
        QTest::newRow("a list (pages of at most 15 digits)")
            << "/parties.php?action=list&type=customer"
            << "data"
            << "999999999999999";
    }
    void aPageFarPastTheEndReadsNoRows() {
        QFETCH(QString, path);
        QFETCH(QString, rows);
        QFETCH(QString, page);
        // The first row to run seeds the business and the later rows find m_shop filled, so the
        // invoices are made once.
        if (m_shop.isEmpty()) {
            m_shop = m_server.registerAndLogin(QStringLiteral("Owner"),
                                               QStringLiteral("pages@example.in"),
                                               QStringLiteral("secret1"), QStringLiteral("Pages"));
            const qint64 soap = m_server.addProduct(m_shop, QStringLiteral("Soap"), 10, 0);
            // Three customers with a credit and a cash sale each make six invoices on the day the
            // day book row asks for. Each list then has more to show than one page of two.
            for (int i = 0; i < 3; ++i) {
                const qint64 customer = m_server.addParty(m_shop, QStringLiteral("customer"),
                                                          QStringLiteral("Customer %1").arg(i));
                for (const char* mode : {"Credit", "Cash"}) {
                    const QJsonObject line{{"product_id", soap},
                                           {"quantity", "1"},
                                           {"price", "10"},
                                           {"gst_rate", "0"}};
                    QCOMPARE(m_server
                                 .post(QStringLiteral("/sales.php?action=create_invoice"),
                                       {{"customer_id", customer},
                                        {"date", "2026-04-02"},
                                        {"payment_mode", mode},
                                        {"items", QJsonArray{line}}},
                                       m_shop)
                                 .status,
                             200);
                }
            }
        }
        const HttpResult first = m_server.get(path + "&page=1&limit=2", m_shop);
        QCOMPARE(first.status, 200);
        // A full first page shows that the list does hold rows. Without it, the empty far page
        // below would prove nothing.
        QCOMPARE(first.json.value(rows).toArray().size(), 2);
        const HttpResult far = m_server.get(path + "&page=" + page + "&limit=2", m_shop);
        QCOMPARE(far.status, 200);
        QCOMPARE(far.json.value(rows).toArray(), QJsonArray());
        // The total counts the whole list, so it must not change with the page asked for, even
        // when that page is empty.
        QCOMPARE(far.json.value("total"), first.json.value("total"));
    }

private:
    QString m_shop;
};

QTEST_GUILESS_MAIN(PagingTest)

}  // namespace test_paging

#include "test_paging.moc"
