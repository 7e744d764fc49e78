#pragma once

// Plain TCP to a server under test, for what an HTTP client library would not
// send, and the pieces of a raw HTTP exchange.

#include <QByteArray>
#include <QList>
#include <QString>

namespace test {

// One plain TCP connection to the server, for what an HTTP client library
// would not send: a head that never ends, a body that never comes. `from`
// picks the client's own loopback address (another client on this machine).
class RawConnection {
public:
    explicit RawConnection(int port, const char* from = nullptr);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool send(const QByteArray& bytes);
    // Everything the server sends until it closes the connection (or 60 s of
    // silence, which fails the test that expected an answer).
    QByteArray readToEnd();
    // Up to `bytes` more bytes as they come (at least one unless the server
    // has closed the connection or stayed silent for 60 s).
    QByteArray readSome(qsizetype bytes);
    // One whole reply with a Content-Length, leaving the connection open.
    QByteArray readReply();
    // Whether the server has closed the connection (waiting at most 60 s).
    bool closedByServer();

private:
    int m_fd = -1;
};

// The status of a raw reply; 0 when it is none.
int statusOf(const QByteArray& reply);
// A header of a raw reply (case-insensitive name); empty when missing.
QByteArray headerOf(const QByteArray& reply, const QByteArray& name);
QByteArray bodyOf(const QByteArray& reply);
// A request head: the request line ("POST /path") and the header lines.
QByteArray head(const QByteArray& requestLine, const QList<QByteArray>& headers);
QByteArray bearer(const QString& token);

}  // namespace test
