/*
 * Runs a real server inside the test process and talks to it over HTTP, so the helpers for
 * accounts, parties and products take the same route as a client. The constructor builds the
 * configuration, lets the caller change it and keeps the port the server was given; requests and
 * restarts both use that port. The clock state sits in shared atomics that the configuration's
 * clock function also holds, so it outlives a single server object. Adding parties and products
 * takes a token, such as the one registerAndLogin() returns.
 */
#include "support/test_server.h"

#include "app/veltrona_server.h"
#include "store/mail_outbox.h"

#include <httplib.h>

#include <QDateTime>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <stdexcept>

namespace test {

namespace {
constexpr int kTestIterations = 1000;
}

TestServer::TestServer(const std::function<void(srv::ServerConfig&)>& tweak) {
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    srv::ServerConfig config;
    config.dbPath = m_dir.filePath(QStringLiteral("server.db"));
    config.host = QStringLiteral("127.0.0.1");
    config.port = 0;
    config.pbkdf2Iterations = kTestIterations;
    // One reply a connection, as every test server: stop() then never waits for
    // an idle keep-alive connection.
    config.keepAliveMaxRequests = 1;
    // Shared with the clock function below. start() copies the configuration, so a restarted
    // server keeps the same offset and hold.
    m_clockOffset = std::make_shared<std::atomic<qint64>>(0);
    m_heldAt = std::make_shared<std::atomic<qint64>>(0);
    config.clock = [offset = m_clockOffset, held = m_heldAt] {
        // With a hold at 1000 and an advance of 60 the server sees 1060; with no hold the 60 is
        // added to the running wall time.
        const qint64 at = held->load();
        return (at ? at : QDateTime::currentSecsSinceEpoch()) + offset->load();
    };
    // Runs after the settings above, so the caller's values win over them, the clock included.
    if (tweak)
        tweak(config);
    m_server = std::make_unique<srv::VeltronaServer>(config);
    m_port = m_server->start();
}

TestServer::~TestServer() = default;

int TestServer::port() const {
    return m_port;
}

QString TestServer::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_port);
}

QString TestServer::dbPath() const {
    return m_server->config().dbPath;
}

void TestServer::stop() {
    m_server->stop();
}

void TestServer::start() {
    if (m_server->isRunning())
        return;
    // A copy, taken before m_server is replaced. Its port is then set to the one first given,
    // since 0 would ask for another and addresses already taken from baseUrl() would no longer
    // match.
    srv::ServerConfig config = m_server->config();
    config.port = m_port;
    m_server = std::make_unique<srv::VeltronaServer>(config);
    m_server->start();
}

bool TestServer::isRunning() const {
    return m_server->isRunning();
}

srv::VeltronaServer& TestServer::server() {
    return *m_server;
}

// An offset built up by advanceClock() stays in force on top of the held second. Calling this
// again holds the clock at the second that is current by then.
void TestServer::holdClock() {
    m_heldAt->store(QDateTime::currentSecsSinceEpoch());
}

void TestServer::advanceClock(qint64 seconds) {
    m_clockOffset->fetch_add(seconds);
}

QList<srv::OutgoingMail> TestServer::outbox() const {
    return srv::MailOutbox::read(srv::MailOutbox::pathFor(dbPath()));
}

// Searches from the newest mail backwards and passes over mails to that address that have no code
// in them.
QString TestServer::lastResetCode(const QString& email) const {
    // The word boundaries demand exactly six digits: 482913 matches, while 4829137 gives nothing.
    static const QRegularExpression code(QStringLiteral("\\b([0-9]{6})\\b"));
    const auto mails = outbox();
    for (auto it = mails.crbegin(); it != mails.crend(); ++it) {
        if (it->to.compare(email.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const auto match = code.match(it->body);
        if (match.hasMatch())
            return match.captured(1);
    }
    return {};
}

qint64 TestServer::seedBusiness(const QString& email, const QString& businessName,
                                const QString& role) {
    return m_server->seedBusiness(email, businessName, role);
}

QString TestServer::registerAndLogin(const QString& name, const QString& email,
                                     const QString& password, const QString& businessName,
                                     const QString& role) {
    const HttpResult reg =
        post(QStringLiteral("/auth.php?action=register"), {{QStringLiteral("name"), name},
                                                           {QStringLiteral("email"), email},
                                                           {QStringLiteral("password"), password}});
    // 409 is let through for an account that already exists; the password given must then be that
    // account's, or the login below throws.
    if (reg.status != 200 && reg.status != 409)
        throw std::runtime_error("register failed: " + reg.body.toStdString());
    // Has to happen before the login, because the token is scoped to the business at sign-in.
    if (!businessName.isEmpty())
        seedBusiness(email, businessName, role);
    const HttpResult login =
        post(QStringLiteral("/auth.php?action=login"),
             {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    const QString token = login.json.value(QStringLiteral("token")).toString();
    if (login.status != 200 || token.isEmpty())
        throw std::runtime_error("login failed: " + login.body.toStdString());
    return token;
}

// Blocks until the reply or a time-out, with a new client for each call. A failed connection gives
// status 0 and no exception, so callers have to check the status.
HttpResult TestServer::request(const QString& method, const QString& path, const QByteArray& body,
                               const QString& token, const Headers& headers) const {
    httplib::Client client("127.0.0.1", m_port);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    client.set_url_encode(false);  // paths are sent exactly as the test wrote them
    httplib::Headers h;
    if (!token.isEmpty())
        h.emplace("Authorization", ("Bearer " + token).toStdString());
    for (const auto& [key, value] : headers) h.emplace(key.toStdString(), value.toStdString());

    httplib::Request req;
    req.method = method.toStdString();
    req.path = (QStringLiteral("/erp/api") + path).toStdString();
    req.headers = h;
    req.body = body.toStdString();
    // A Content-Type from the caller wins; JSON is filled in only when there is a body and no type
    // for it.
    if (!body.isEmpty() && !req.has_header("Content-Type"))
        req.set_header("Content-Type", "application/json");
    const httplib::Result res = client.send(req);

    HttpResult out;
    if (!res)
        return out;
    out.status = res->status;
    out.body = QByteArray::fromStdString(res->body);
    out.contentType = QString::fromStdString(res->get_header_value("Content-Type"));
    const QJsonDocument doc = QJsonDocument::fromJson(out.body);
    // An array or invalid JSON leaves json empty; the raw text is still in body.
    if (doc.isObject())
        out.json = doc.object();
    return out;
}

HttpResult TestServer::get(const QString& path, const QString& token) const {
    return request(QStringLiteral("GET"), path, {}, token);
}

HttpResult TestServer::post(const QString& path, const QJsonObject& body, const QString& token,
                            const Headers& headers) const {
    return request(QStringLiteral("POST"), path, QJsonDocument(body).toJson(QJsonDocument::Compact),
                   token, headers);
}

// Only the exact type "vendor" opens as to_pay; anything else is sent as to_receive. The opening
// balance travels as a string, so 500 goes out as "500".
qint64 TestServer::addParty(const QString& token, const QString& type, const QString& name,
                            int opening) const {
    const bool vendor = type == QLatin1String("vendor");
    const HttpResult r = post(QStringLiteral("/parties.php?action=add"),
                              {{"type", type},
                               {"name", name},
                               {"opening_balance", QString::number(opening)},
                               {"balance_type", vendor ? "to_pay" : "to_receive"}},
                              token);
    // A missing party or id comes out as 0, which the check below treats as a refusal even with
    // status 200.
    const qint64 id = r.json.value("party").toObject().value("id").toInteger();
    if (r.status != 200 || id == 0)
        qWarning() << "adding the party" << name << "was refused:" << r.status << r.body;
    return id;
}

qint64 TestServer::addProduct(const QString& token, const QString& name, int salePrice,
                              int openingStock) const {
    return addProduct(token, {{"name", name},
                              {"sale_price", QString::number(salePrice)},
                              {"opening_stock", QString::number(openingStock)}});
}

// A reply without an items array gives an empty list and no warning.
QList<qint64> TestServer::orderLines(const QString& token, qint64 orderId) const {
    QList<qint64> out;
    for (const QJsonValue& l :
         get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(orderId), token)
             .json.value("items")
             .toArray())
        out << l.toObject().value("id").toInteger();
    return out;
}

qint64 TestServer::addProduct(const QString& token, const QJsonObject& fields) const {
    const QString name = fields.value(QStringLiteral("name")).toString();
    const HttpResult r = post(QStringLiteral("/inventory.php?action=add"), fields, token);
    if (r.status != 200)
        qWarning() << "adding the product" << name << "was refused:" << r.status << r.body;
    // The id is looked up by name in the product list, in one page of up to 500. The first match
    // is returned, so a test should give each product a name of its own.
    const QJsonArray products =
        get(QStringLiteral("/inventory.php?action=products&page=1&limit=500"), token)
            .json.value("data")
            .toArray();
    for (const QJsonValue& p : products) {
        if (p.toObject().value("name").toString() == name)
            return p.toObject().value("id").toInteger();
    }
    return 0;
}

}  // namespace test
