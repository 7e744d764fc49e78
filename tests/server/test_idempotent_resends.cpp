// Writes that take the store lock themselves (they hash a password or write
// in turns) honour X-Idempotency-Key as every other write does: a resend of
// one that succeeded gets the first answer and changes nothing more, where
// running it again would refuse it or answer otherwise; a refusal is not
// kept, so a resend after one runs the write.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_idempotent_resends {

class IdempotentResendsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        m_owner = m_server.registerAndLogin(
            QStringLiteral("Ravi"), QStringLiteral("ravi@example.in"), QStringLiteral("secret1"));
    }

    void aResendGetsTheFirstAnswer_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body");
        QTest::newRow("invite a user")
            << QStringLiteral("/settings.php?action=invite_user")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("Gita")},
                           {QStringLiteral("email"), QStringLiteral("gita@example.in")},
                           {QStringLiteral("password"), QStringLiteral("secret2")},
                           {QStringLiteral("role"), QStringLiteral("staff")}};
        QTest::newRow("change the password")
            << QStringLiteral("/settings.php?action=change_password")
            << QJsonObject{{QStringLiteral("current_password"), QStringLiteral("secret1")},
                           {QStringLiteral("new_password"), QStringLiteral("secret9")}};
        QTest::newRow("import parties")
            << QStringLiteral("/parties.php?action=import_parties")
            << QJsonObject{
                   {QStringLiteral("type"), QStringLiteral("customer")},
                   {QStringLiteral("rows"),
                    QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Imported")}}}}};
    }
    void aResendGetsTheFirstAnswer() {
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        const TestServer::Headers key{
            {"X-Idempotency-Key", "resend-" + QByteArray(QTest::currentDataTag()).toHex()}};
        const HttpResult first = m_server.post(path, body, m_owner, key);
        QCOMPARE(first.status, 200);
        const HttpResult resent = m_server.post(path, body, m_owner, key);
        QCOMPARE(resent.status, 200);
        QCOMPARE(resent.json, first.json);
        // Run again, the same write is refused or answered otherwise.
        QVERIFY(m_server.post(path, body, m_owner).json != first.json);
    }

    // A first try refused (a wrong current password) keeps nothing: the
    // corrected resend with the same key changes the password.
    void aRefusalIsNotKept() {
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Sita"), QStringLiteral("sita@example.in"), QStringLiteral("secret1"));
        const TestServer::Headers key{{"X-Idempotency-Key", "op-change-1"}};
        const QString path = QStringLiteral("/settings.php?action=change_password");
        QJsonObject body{{QStringLiteral("current_password"), QStringLiteral("wrong1")},
                         {QStringLiteral("new_password"), QStringLiteral("secret5")}};
        QCOMPARE(m_server.post(path, body, token, key).status, 400);
        body.insert(QStringLiteral("current_password"), QStringLiteral("secret1"));
        QCOMPARE(m_server.post(path, body, token, key).status, 200);
        const HttpResult login =
            m_server.post(QStringLiteral("/auth.php?action=login"),
                          {{QStringLiteral("email"), QStringLiteral("sita@example.in")},
                           {QStringLiteral("password"), QStringLiteral("secret5")}});
        QCOMPARE(login.status, 200);
    }

    // A restore resent with its key (its answer lost) gets the first
    // answer; run again, it would put the backup back over what was written
    // since (it once did: the party added in between was gone).
    void aRestoreResentIsNotRunAgain() {
        const QString token =
            m_server.registerAndLogin(QStringLiteral("Mala"), QStringLiteral("mala@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Mala Traders"));
        m_server.addParty(token, QStringLiteral("customer"), QStringLiteral("Before"));
        const QJsonObject backup =
            m_server.get(QStringLiteral("/settings.php?action=backup"), token)
                .json.value(QStringLiteral("backup"))
                .toObject();
        const TestServer::Headers key{{"X-Idempotency-Key", "restore-once"}};
        const QString restore = QStringLiteral("/settings.php?action=restore");
        const HttpResult first = m_server.post(restore, {{"backup", backup}}, token, key);
        QCOMPARE(first.status, 200);
        m_server.addParty(token, QStringLiteral("customer"), QStringLiteral("After"));
        const HttpResult resent = m_server.post(restore, {{"backup", backup}}, token, key);
        QCOMPARE(resent.status, 200);
        QCOMPARE(resent.json, first.json);
        QStringList names;
        const QJsonArray parties =
            m_server.get(QStringLiteral("/parties.php?action=list&type=customer"), token)
                .json.value(QStringLiteral("data"))
                .toArray();
        for (const QJsonValue& p : parties)
            names << p.toObject().value(QStringLiteral("name")).toString();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("After"), QStringLiteral("Before")}));
    }

private:
    TestServer m_server;
    QString m_owner;
};

QTEST_GUILESS_MAIN(IdempotentResendsTest)

}  // namespace test_idempotent_resends

#include "test_idempotent_resends.moc"
