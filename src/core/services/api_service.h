#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <memory>
#include <optional>

class QNetworkAccessManager;

// The rejection of one replayed queued write.
struct ReplayException : std::exception {
    std::optional<int> statusCode;  // none when no reply arrived
    QString message;
    bool networkFailure = false;
    QByteArray utf8;
    ReplayException(std::optional<int> status, QString msg, bool network)
        : statusCode(status),
          message(std::move(msg)),
          networkFailure(network),
          utf8(message.toUtf8()) {}
    const char* what() const noexcept override { return utf8.constData(); }
};

// The one client of the business server. get/post/del hand back the decoded
// reply object; failures raise AppError with a text ready for the user.
// Writes that cannot reach the server are queued offline where allowed.
class ApiService {
public:
    static ApiService& instance();

    QCoro::Task<> init();
    bool isInitialised() const;

    QCoro::Task<QJsonObject> get(QString path, QUrlQuery params = {});
    QCoro::Task<QJsonObject> post(QString path, QJsonObject body);
    QCoro::Task<QJsonObject> del(QString path);
    // Resends one queued write with "X-Idempotency-Key"; raises ReplayException.
    QCoro::Task<QJsonObject> replayRequest(QString method, QString path, QJsonObject body,
                                           QString idempotencyKey);

    void updateBaseUrl(const QString& url);
    QString baseUrl() const;

    static bool canQueueOffline(const QString& method, const QString& path);

    // Tests: shorter time-outs than the real 30 s connect / 30 s receive.
    void setTimeoutsForTesting(int connectMs, int receiveMs);

private:
    ApiService();
    ~ApiService();
    struct Impl;
    std::unique_ptr<Impl> d;
};
