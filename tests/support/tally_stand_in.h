#pragma once

// A stand-in for Tally's XML server on 127.0.0.1: a small HTTP listener on
// the test's own event loop that records every request body and answers
// each with the status and body the test chooses, or stays silent (takes the
// request and never answers). Connections close after one answer.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace test {

class TallyStandIn : public QObject {
public:
    struct Reply {
        int status = 200;
        QByteArray body;
        bool silent = false;  // never answer
    };
    struct Request {
        QByteArray method;
        QByteArray target;
        QByteArray contentType;
        QByteArray body;
        QString text() const { return QString::fromUtf8(body); }
    };
    using Handler = std::function<Reply(const Request&)>;

    TallyStandIn();  // listening from here on; answers 200 with an empty body
    ~TallyStandIn() override;

    int port() const;
    // Every request from now on.
    void answer(int status, QByteArray body = {});
    void silence();
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<Request>& requests() const { return m_requests; }
    QStringList bodies() const;

private:
    void onConnection();
    void onData(QTcpSocket* socket);

    QTcpServer* m_server = nullptr;
    Handler m_handler;
    QList<Request> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

}  // namespace test
