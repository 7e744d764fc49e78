/*
 * Exchanges raw bytes over one blocking IPv4 socket, and builds or takes apart the HTTP text
 * around it. A usual exchange passes head() to send(), reads with readReply() and hands the bytes
 * to statusOf(), headerOf() and bodyOf(). A failed connection shows only through isOpen(), so ask
 * it before sending or reading. The 60 s limit starts anew with each wait in poll().
 */
#include "support/raw_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test {

RawConnection::RawConnection(int port, const char* from) {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Binding has to come before connect(), which would otherwise pick the source address itself;
    // the zero port lets the system choose a free one.
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RawConnection::~RawConnection() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool RawConnection::send(const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // One call may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL, writing
        // to a connection the server has closed could raise SIGPIPE and end the program instead of
        // answering false.
        const ssize_t n =
            ::send(m_fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

QByteArray RawConnection::readToEnd() {
    QByteArray out;
    char buf[65536];
    for (;;) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, 60000) <= 0)
            return out;
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return out;
        out.append(buf, n);
    }
}

QByteArray RawConnection::readSome(qsizetype bytes) {
    QByteArray out(bytes, '\0');
    pollfd pfd{m_fd, POLLIN, 0};
    if (::poll(&pfd, 1, 60000) <= 0)
        return {};
    const ssize_t n = ::recv(m_fd, out.data(), size_t(out.size()), 0);
    out.resize(n > 0 ? n : 0);
    return out;
}

QByteArray RawConnection::readReply() {
    QByteArray out;
    qsizetype end = -1;
    // Searching the whole buffer again finds a blank line split between two reads.
    while ((end = out.indexOf("\r\n\r\n")) < 0) {
        const QByteArray more = readSome(65536);
        if (more.isEmpty())
            return out;
        out += more;
    }
    // A missing Content-Length reads as 0, so the reply then ends with its head. With the blank
    // line at offset 76 and a length of 20, reading goes on until 100 bytes are there.
    const qsizetype length = headerOf(out, "Content-Length").toLongLong();
    while (out.size() < end + 4 + length) {
        const QByteArray more = readSome(65536);
        if (more.isEmpty())
            break;
        out += more;
    }
    return out;
}

// Discards what still arrives, so read a wanted reply first; an error from recv() counts as closed
// too.
bool RawConnection::closedByServer() {
    char buf[4096];
    for (;;) {
        pollfd pfd{m_fd, POLLIN, 0};
        if (::poll(&pfd, 1, 60000) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, buf, sizeof(buf), 0);
        if (n <= 0)
            return true;
    }
}

int statusOf(const QByteArray& reply) {
    if (!reply.startsWith("HTTP/1.1 "))
        return 0;
    return reply.mid(9, 3).toInt();
}

QByteArray headerOf(const QByteArray& reply, const QByteArray& name) {
    const qsizetype end = reply.indexOf("\r\n\r\n");
    for (const QByteArray& line : reply.left(end).split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

QByteArray bodyOf(const QByteArray& reply) {
    return reply.mid(reply.indexOf("\r\n\r\n") + 4);
}

QByteArray head(const QByteArray& requestLine, const QList<QByteArray>& headers) {
    QByteArray out = requestLine + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (const QByteArray& h : headers) out += h + "\r\n";
    return out + "\r\n";
}

QByteArray bearer(const QString& token) {
    // Carries no line end, since head() adds one to each header.
    return "Authorization: Bearer " + token.toLatin1();
}

}  // namespace test
