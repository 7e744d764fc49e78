// What veltrona-server's transport does when the system fails it, through
// real sockets: the thread that reads waiting requests outlives a failed
// wait, keeps every request's deadline meanwhile and reads again once the
// system lets it.

#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "support/raw_connection.h"
#include "support/test_server.h"

#include <sys/resource.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <chrono>
#include <memory>
#include <vector>

using test::bearer;
using test::head;
using test::RawConnection;
using test::statusOf;
using test::TestServer;

namespace test_transport_faults {

namespace {

QByteArray addPartyHead(const QString& token, qsizetype length) {
    return head("POST /erp/api/parties.php?action=add",
                {bearer(token), "Content-Type: application/json",
                 "Content-Length: " + QByteArray::number(length)});
}

// Lowers the number of descriptors this process may hold below what it
// holds, so that a poll of more descriptors than that fails (EINVAL), and
// puts the limit back when it goes.
class FewDescriptors {
public:
    explicit FewDescriptors(rlim_t most) {
        m_ok = getrlimit(RLIMIT_NOFILE, &m_saved) == 0;
        rlimit low = m_saved;
        low.rlim_cur = most;
        m_ok = m_ok && setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~FewDescriptors() { restore(); }
    bool ok() const { return m_ok; }
    void restore() {
        if (m_ok)
            setrlimit(RLIMIT_NOFILE, &m_saved);
        m_ok = false;
    }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

}  // namespace

class TransportFaultsTest : public QObject {
    Q_OBJECT
private slots:
    // Bodies on their way while every poll of them fails: each is still
    // answered 408 when its time is up, and once the system lets the room
    // poll again a new write is read and stored.
    void aFailedPollIsSurvived() {
        constexpr int kHeld = 16;
        TestServer server([](srv::ServerConfig& c) {
            c.bodyGraceSeconds = 5;
            c.minBodyBytesPerSecond = 1000 * 1000;
            c.maxConnectionsPerAddress = 0;
            c.maxBodiesPerUser = 0;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Isha"), QStringLiteral("isha@example.in"), QStringLiteral("secret1"));
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < kHeld; ++i) {
            held.push_back(std::make_unique<RawConnection>(server.port()));
            QVERIFY(held.back()->send(addPartyHead(token, 2000) + "{"));
        }
        QVERIFY(QTest::qWaitFor([&] { return server.server().bodiesArriving() == kHeld; }, 30000));
        {
            // The room watches kHeld connections and its wake-up descriptor.
            FewDescriptors few(kHeld / 2);
            QVERIFY(few.ok());
            // A byte more wakes the room, whose next poll fails.
            QVERIFY(held.front()->send(" "));
            for (auto& c : held) QCOMPARE(statusOf(c->readToEnd()), 408);
            held.clear();
        }
        const QByteArray body = QJsonDocument(QJsonObject{{"type", "customer"}, {"name", "After"}})
                                    .toJson(QJsonDocument::Compact);
        RawConnection write(server.port());
        QVERIFY(write.send(addPartyHead(token, body.size()) + body));
        QCOMPARE(statusOf(write.readReply()), 200);
    }
};

QTEST_GUILESS_MAIN(TransportFaultsTest)

}  // namespace test_transport_faults

#include "test_transport_faults.moc"
