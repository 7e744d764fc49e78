// The stock's days worked after the writes (store/stock_chain.h,
// store/stock_rework.h): a product's days worked a day at a time, a turn
// after another, come out as worked whole; and a read of the stock's
// figures never answers with days still waiting.

#include "core/database/sqlite_db.h"
#include "store/stock_chain.h"
#include "store/stock_moves.h"
#include "support/running_figures_check.h"
#include "support/test_server.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_stock_rework {

class StockReworkTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    QString m_token;
    qint64 m_business = 0, m_product = 0;

    static QString iso(const QDate& d) { return d.toString(Qt::ISODate); }

private slots:
    // Thirty days of goods bought and sold, stock on hand throughout.
    void initTestCase() {
        m_token =
            m_server.registerAndLogin(QStringLiteral("Rework"), QStringLiteral("rework@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Rework"));
        const qint64 vendor =
            m_server.addParty(m_token, QStringLiteral("vendor"), QStringLiteral("Vikram"));
        const qint64 customer =
            m_server.addParty(m_token, QStringLiteral("customer"), QStringLiteral("Asha"));
        m_product = m_server.addProduct(m_token, {{"name", "Bolt"},
                                                  {"purchase_price", "40"},
                                                  {"sale_price", "90"},
                                                  {"opening_stock", "0"}});
        const QDate first = QDate::currentDate().addDays(-40);
        const auto item = [&](const char* quantity, int price) {
            return QJsonArray{QJsonObject{{"product_id", QString::number(m_product)},
                                          {"quantity", quantity},
                                          {"price", QString::number(price)},
                                          {"gst_rate", "0"}}};
        };
        for (int d = 0; d < 30; ++d) {
            QCOMPARE(m_server
                         .post(QStringLiteral("/purchase.php?action=create_invoice"),
                               {{"vendor_id", QString::number(vendor)},
                                {"date", iso(first.addDays(d))},
                                {"payment_mode", "Credit"},
                                {"items", item("7", 40 + d)}},
                               m_token)
                         .status,
                     200);
            QCOMPARE(m_server
                         .post(QStringLiteral("/sales.php?action=create_invoice"),
                               {{"customer_id", QString::number(customer)},
                                {"date", iso(first.addDays(d))},
                                {"invoice_type", "TAX_INVOICE"},
                                {"payment_mode", "Credit"},
                                {"items", item("3.5", 90)}},
                               m_token)
                         .status,
                     200);
        }
        SqliteDb db;
        db.open(m_server.dbPath());
        m_business =
            db.scalar(QStringLiteral("SELECT business_id FROM products WHERE id = ?"), {m_product})
                .toLongLong();
    }

    // A bill dated before every day, then the days worked one a turn (each
    // turn past its time after its first day): the figures are the ones a
    // rebuild works whole, and they waited until the last turn.
    void daysWorkedATurnAtATimeAreAsWorkedWhole() {
        SqliteDb db;
        db.open(m_server.dbPath());
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.exec(QStringLiteral("BEGIN IMMEDIATE"));
        srv::StockMoves::move(db, m_business, m_product, 5'000'000, QStringLiteral("purchase"),
                              srv::StockMoves::Source::Document, 0,
                              iso(QDate::currentDate().addDays(-45)), {}, 600'00);
        int turns = 0;
        while (!srv::StockChain::rework(db, m_business, QDeadlineTimer(0))) {
            QVERIFY(!srv::StockChain::current(db, m_business));
            ++turns;
        }
        QVERIFY2(turns >= 29, qPrintable(QString::number(turns)));
        QVERIFY(srv::StockChain::current(db, m_business));
        const QStringList drift = test::runningFiguresDrift(db, m_business);
        db.exec(QStringLiteral("ROLLBACK"));
        QVERIFY2(drift.isEmpty(), qPrintable(drift.join(QLatin1Char('\n'))));
    }

    // Days left waiting (here a product's days made wrong and put back to
    // be worked, as a write that answered before its work would leave them)
    // are worked before the stock summary answers.
    void aReadWaitsForTheDaysWaiting() {
        const auto summaryValue = [&] {
            return m_server
                .get(QStringLiteral("/inventory.php?action=stock_summary&page=1&limit=50"), m_token)
                .json.value("summary")
                .toObject()
                .value("total_value")
                .toVariant()
                .toString();
        };
        const QString right = summaryValue();
        {
            SqliteDb db;
            db.open(m_server.dbPath());
            db.transaction([&] {
                db.execute(QStringLiteral("UPDATE stock_chain_days SET change_paise = "
                                          "change_paise + 100000 WHERE business_id = ?"),
                           {m_business});
                db.execute(QStringLiteral("INSERT INTO stock_rework (business_id, product_id, "
                                          "from_date) VALUES (?, ?, '') ON CONFLICT "
                                          "(business_id, product_id) DO UPDATE SET from_date = ''"),
                           {m_business, m_product});
            });
        }
        QCOMPARE(summaryValue(), right);
    }
};

QTEST_GUILESS_MAIN(StockReworkTest)

}  // namespace test_stock_rework

#include "test_stock_rework.moc"
