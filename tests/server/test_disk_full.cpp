// A write that finds the server's disk full is refused in words (507), by
// whichever path it writes, keeps nothing, and leaves the reads answering;
// once there is room again the same write goes through. An import, written in
// turns, keeps the turns it finished and says how many rows that was. The disk is made
// "full" by capping the database's pages where it stands (the engine then
// answers as a full disk does).

#include "app/veltrona_server.h"
#include "base/reply.h"
#include "core/database/sqlite_db.h"
#include "store/server_store.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_disk_full {

class DiskFullTest : public QObject {
    Q_OBJECT

    TestServer m_server;
    QString m_token;
    qint64 m_customer = 0;
    qint64 m_product = 0;

    // The database may not grow past the pages it has (or, again, it may).
    void capPages(bool capped) {
        m_server.server().store().locked([&](SqliteDb& db) {
            if (capped) {
                db.exec(QStringLiteral("VACUUM"));  // no free page left to reuse
                db.exec(QStringLiteral("PRAGMA max_page_count = %1")
                            .arg(db.scalar(QStringLiteral("PRAGMA page_count")).toLongLong()));
            } else {
                db.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            }
        });
    }

    QJsonObject invoice() const {
        QJsonArray lines;
        for (int i = 0; i < 300; ++i)
            lines.append(QJsonObject{{"product_id", m_product},
                                     {"quantity", "1"},
                                     {"price", "10"},
                                     {"gst_rate", "0"},
                                     {"description", QString(200, QLatin1Char('d'))}});
        return {{"customer_id", m_customer},
                {"date", "2026-04-02"},
                {"payment_mode", "Credit"},
                {"items", lines}};
    }
    QJsonObject partiesToImport() const {
        QJsonArray rows;
        for (int i = 0; i < 1000; ++i)
            rows.append(QJsonObject{{"name", QStringLiteral("Imported %1").arg(i)},
                                    {"address", QString(300, QLatin1Char('a'))}});
        return {{"type", "customer"}, {"rows", rows}};
    }

private slots:
    void initTestCase() {
        m_token = m_server.registerAndLogin(QStringLiteral("Owner"), QStringLiteral("o@example.in"),
                                            QStringLiteral("secret1"), QStringLiteral("Shop"));
        m_customer = m_server.addParty(m_token, QStringLiteral("customer"), QStringLiteral("Asha"));
        m_product = m_server.addProduct(m_token, QStringLiteral("Soap"), 10, 0);
    }

    // Once a 500 "Something went wrong on the server".
    void aWriteOnAFullDiskIsRefusedInWords_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("import");
        QTest::newRow("a document (the dispatcher's transaction)")
            << "/sales.php?action=create_invoice" << false;
        QTest::newRow("an import (its own turns)") << "/parties.php?action=import_parties" << true;
    }
    void aWriteOnAFullDiskIsRefusedInWords() {
        QFETCH(QString, path);
        QFETCH(bool, import);
        const QJsonObject body = import ? partiesToImport() : invoice();
        const QString customers = QStringLiteral("/parties.php?action=list&type=customer");
        const qint64 before = m_server.get(customers, m_token).json.value("total").toInteger();

        capPages(true);
        const HttpResult full = m_server.post(path, body, m_token);
        QCOMPARE(full.status, 507);
        const HttpResult read = m_server.get(customers, m_token);
        QCOMPARE(read.status, 200);
        // An import keeps the turns it finished before the disk filled; how
        // many depends on how fast the machine wrote them, so the answer must
        // say what is in, whatever it is.
        const qint64 kept = read.json.value("total").toInteger() - before;
        if (kept == 0)
            QCOMPARE(full.json.value("message").toString(), srv::texts::diskFull());
        else
            QVERIFY2(
                import && full.json.value("message").toString().contains(
                              QStringLiteral("the first %1 of 1000 rows were saved").arg(kept)),
                qPrintable(full.json.value("message").toString()));

        capPages(false);
        QCOMPARE(m_server.post(path, body, m_token).status, 200);
        if (import)  // sent again, the saved rows are matched by name
            QCOMPARE(m_server.get(customers, m_token).json.value("total").toInteger(),
                     before + 1000);
    }
};

QTEST_GUILESS_MAIN(DiskFullTest)

}  // namespace test_disk_full

#include "test_disk_full.moc"
