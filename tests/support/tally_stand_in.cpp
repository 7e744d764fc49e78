/*
 * Gathers the bytes of each socket in its own buffer until a whole request is there, then records
 * it, passes it to the current handler and writes the reply. Accepting, reading and closing are
 * driven by Qt signals, so a test has to let its event loop run before a request shows up in
 * requests() or gets an answer. The handler may be swapped at any time; the one set when a request
 * is complete answers it.
 */
#include "support/tally_stand_in.h"

#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <stdexcept>

namespace test {

namespace {

QByteArray reasonOf(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 204:
            return "No Content";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

// The default handler is set before listening starts, since calling an empty std::function would
// throw. Port 0 lets the system pick a free port, which port() then reports.
TallyStandIn::TallyStandIn() : m_server(new QTcpServer(this)) {
    answer(200);
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the Tally stand-in could not listen");
    connect(m_server, &QTcpServer::newConnection, this, &TallyStandIn::onConnection);
}

TallyStandIn::~TallyStandIn() {
    m_server->close();
    // keys() returns a copy, so the disconnected handler can remove entries from m_pending while
    // this loop runs.
    for (QTcpSocket* socket : m_pending.keys()) socket->abort();
}

int TallyStandIn::port() const {
    return m_server->serverPort();
}

void TallyStandIn::answer(int status, QByteArray body) {
    m_handler = [status, body](const Request&) {
        return Reply{status, body, false};
    };
}

void TallyStandIn::silence() {
    m_handler = [](const Request&) {
        return Reply{0, {}, true};
    };
}

QStringList TallyStandIn::bodies() const {
    QStringList out;
    for (const Request& r : m_requests) out.append(r.text());
    return out;
}

void TallyStandIn::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_pending.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_pending.remove(socket);
            socket->deleteLater();
        });
    }
}

void TallyStandIn::onData(QTcpSocket* socket) {
    if (!m_pending.contains(socket))
        return;
    QByteArray& buffer = m_pending[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request request;
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    qsizetype length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        const QByteArray value = lines[i].mid(colon + 1).trimmed();
        if (name == "content-length")
            length = value.toLongLong();
        else if (name == "content-type")
            request.contentType = value;
    }
    // With the head ending at 120 and a length of 30, 154 bytes are needed, 4 of them the blank
    // line. Until then the buffer is kept and parsed again from its start on the next readyRead.
    if (buffer.size() < headEnd + 4 + length)
        return;  // the rest of the body is on its way
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    // Recorded ahead of the handler call, so the handler finds this request in requests(), and one
    // left unanswered is kept too.
    m_requests.append(request);

    const Reply reply = m_handler(request);
    if (reply.silent)
        return;
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonOf(reply.status) + "\r\n";
    if (reply.status != 204) {
        out += "Content-Type: text/xml; charset=utf-8\r\nContent-Length: " +
               QByteArray::number(reply.body.size()) + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    if (reply.status != 204)
        out += reply.body;
    socket->write(out);
    // Closes once the queued bytes are sent; abort() would throw them away.
    socket->disconnectFromHost();
}

}  // namespace test
