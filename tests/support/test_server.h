#pragma once

#include "store/mail_outbox.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <memory>

namespace srv {
class VeltronaServer;
struct ServerConfig;
}  // namespace srv

namespace test {

// One HTTP answer as the test sees it.
struct HttpResult {
    int status = 0;  // 0: no answer (connection failed)
    QByteArray body;
    QString contentType;
    QJsonObject json;  // the body when it is a JSON object, else empty
};

// A veltrona-server in this process: temporary database, 127.0.0.1, a free
// port, started at construction, with few PBKDF2 iterations so tests are quick.
// `tweak` may change the configuration before the server starts.
class TestServer {
public:
    explicit TestServer(const std::function<void(srv::ServerConfig&)>& tweak = {});
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>/erp/api"
    QString dbPath() const;

    // Takes the server down; start() brings it back on the same port and
    // database (a server that goes away and comes back).
    void stop();
    void start();
    bool isRunning() const;

    // Registers the user (or keeps the existing account with that e-mail),
    // seeds a business named businessName with the user in `role`, and signs
    // in: the returned token is scoped to that business. An empty businessName
    // seeds nothing, so the token has no business (as right after registering).
    QString registerAndLogin(const QString& name, const QString& email, const QString& password,
                             const QString& businessName = QStringLiteral("Test Business"),
                             const QString& role = QStringLiteral("owner"));
    // See srv::VeltronaServer::seedBusiness.
    qint64 seedBusiness(const QString& email, const QString& businessName,
                        const QString& role = QStringLiteral("owner"));

    // Synchronous requests straight to the server. `path` is appended to
    // baseUrl() ("/parties.php?action=list&type=customer"). A non-empty token is
    // sent as "Authorization: Bearer <token>".
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    HttpResult request(const QString& method, const QString& path, const QByteArray& body = {},
                       const QString& token = {}, const Headers& headers = {}) const;
    HttpResult get(const QString& path, const QString& token = {}) const;
    HttpResult post(const QString& path, const QJsonObject& body, const QString& token = {},
                    const Headers& headers = {}) const;

    // Seeding through the server as the app does, each returning the new id
    // (0, with a warning, when the server refuses): a party ("customer" or
    // "vendor"; its opening balance owed the usual way for that kind), and a
    // product with a sale price and an opening stock.
    qint64 addParty(const QString& token, const QString& type, const QString& name,
                    int opening = 0) const;
    qint64 addProduct(const QString& token, const QString& name, int salePrice,
                      int openingStock) const;
    // The same with every field of the add request given ("name" among them).
    qint64 addProduct(const QString& token, const QJsonObject& fields) const;
    // The ids of a purchase order's lines, in its order.
    QList<qint64> orderLines(const QString& token, qint64 orderId) const;

    srv::VeltronaServer& server();

    // The server's clock runs this many seconds ahead from now on (expiry
    // times, rate limits).
    void advanceClock(qint64 seconds);
    // Stops the server's clock at the current second: from now on only
    // advanceClock moves it, so a test that counts seconds to a limit is not
    // pushed over it by the wall clock ticking meanwhile.
    void holdClock();

    // The mail the server has written to its outbox (it has no mail
    // transport), oldest first; read from the file as the operator would.
    QList<srv::OutgoingMail> outbox() const;
    // The six-digit code of the latest reset mail to that address (compared
    // case-insensitively); empty when there is none.
    QString lastResetCode(const QString& email) const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<srv::VeltronaServer> m_server;
    int m_port = 0;
    std::shared_ptr<std::atomic<qint64>> m_clockOffset;
    std::shared_ptr<std::atomic<qint64>> m_heldAt;  // 0: the clock follows the wall
};

}  // namespace test
