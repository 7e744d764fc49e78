/*
 * Speaks just enough HTTP/1.1 over loopback sockets to drive a server from outside. request()
 * opens a socket with connectFrom(), writes head and body with sendAll(), reads until the server
 * closes, and only then splits the bytes into status, body and JSON. post() wraps it for JSON
 * bodies, and newBusiness() chains two posts, the second carrying the token the first returned. No
 * state is kept between calls.
 */
#include "support/http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QJsonDocument>
#include <cerrno>

namespace bench {

int connectFrom(const std::string& from, int port, bool blocking) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | (blocking ? 0 : SOCK_NONBLOCK), 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The local port is left at 0, so bind() fixes only the source address and the kernel picks a
    // free port. EINPROGRESS is what a non-blocking connect reports while it is still under way,
    // so that case keeps the socket.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 &&
         errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // the peer has closed into an error return instead of a SIGPIPE that would end the
        // process.
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

HttpReply request(int port, const char* method, const QString& path, const QString& token,
                  const QByteArray& body, const std::string& from, int waitMs) {
    HttpReply out;
    const int fd = connectFrom(from, port, true);
    if (fd < 0)
        return out;
    QByteArray head = QByteArray(method) + " /erp/api" + path.toUtf8() +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    if (!body.isEmpty())
        head +=
            "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    head += "\r\n";
    QByteArray reply;
    if (sendAll(fd, head) && sendAll(fd, body)) {
        char buf[65536];
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            // The limit starts afresh for each piece, so a slow but steady reply may take longer
            // than waitMs in all. A timeout drops what has arrived, which leaves the status at 0.
            if (::poll(&pfd, 1, waitMs) <= 0) {
                reply.clear();
                break;
            }
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n < 0)
                reply.clear();
            if (n <= 0)
                break;
            reply.append(buf, n);
        }
    }
    ::close(fd);
    if (!reply.startsWith("HTTP/1.1 "))
        return out;
    // In "HTTP/1.1 200 OK" the version and its space take 9 characters, so the status is the three
    // from offset 9.
    out.status = reply.mid(9, 3).toInt();
    out.body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    // A body that is not a JSON object gives an empty object here, so a caller looking up "token"
    // gets an empty string.
    out.json = QJsonDocument::fromJson(out.body).object();
    return out;
}

HttpReply post(int port, const QString& path, const QJsonObject& body, const QString& token) {
    return request(port, "POST", path, token, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QString newBusiness(int port, const QString& tag) {
    // ordinaryUser() signs in with this same email pattern and password, so the two must change
    // together.
    const HttpReply registered =
        post(port, QStringLiteral("/auth.php?action=register"),
             {{QStringLiteral("name"), tag},
              {QStringLiteral("email"), tag + QStringLiteral("@bench.example.in")},
              {QStringLiteral("password"), QStringLiteral("secret1")}});
    const HttpReply setUp = post(port, QStringLiteral("/settings.php?action=setup_business"),
                                 {{QStringLiteral("name"), tag + QStringLiteral(" Traders")},
                                  {QStringLiteral("state"), QStringLiteral("Maharashtra")}},
                                 registered.json.value(QStringLiteral("token")).toString());
    return setUp.json.value(QStringLiteral("token")).toString();
}

}  // namespace bench
