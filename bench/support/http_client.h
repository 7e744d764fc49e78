#pragma once

// Plain HTTP/1.1 over a fresh connection per request, for benchmarks that
// measure a server program through real sockets.

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <string>

namespace bench {

struct HttpReply {
    int status = 0;  // 0: no reply (refused, reset, timed out)
    QByteArray body;
    QJsonObject json;  // the body when it is a JSON object
};

// A socket from the local address `from` (one of 127.0.0.0/8) connecting to
// 127.0.0.1:port; the connect may still be under way unless `blocking`.
// -1 when it failed at once.
int connectFrom(const std::string& from, int port, bool blocking);
bool sendAll(int fd, const QByteArray& bytes);

// One request ("Connection: close") from `from`, its reply read to the end
// (waiting at most `waitMs` for each piece). `path` is under the server's
// base path ("/parties.php?action=list"); a non-empty token is sent as a
// bearer token, a non-empty body as JSON.
HttpReply request(int port, const char* method, const QString& path, const QString& token = {},
                  const QByteArray& body = {}, const std::string& from = "127.0.0.1",
                  int waitMs = 600000);
HttpReply post(int port, const QString& path, const QJsonObject& body, const QString& token = {});

// A new user and business (registered, then set up) and its owner's token.
QString newBusiness(int port, const QString& tag);

}  // namespace bench
