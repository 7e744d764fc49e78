#pragma once

#include "core/utils/app_error.h"
#include "core/utils/error_utils.h"

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>
#include <functional>
#include <memory>
#include <optional>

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

// A failed request of get/post/del: the text for the user, plus the failure
// kind and the HTTP status of the reply when one arrived, so that callers
// can tell "the server could not be asked" from "the server said no".
class ApiError : public AppError {
public:
    ApiError(QString text, HttpFailureKind kind, std::optional<int> status)
        : AppError(std::move(text)), m_kind(kind), m_status(status) {}
    HttpFailureKind kind() const noexcept { return m_kind; }
    std::optional<int> status() const noexcept { return m_status; }
    // No reply arrived: connection error, time-out, cancelled and the like.
    bool noReply() const noexcept { return !m_status.has_value(); }

private:
    HttpFailureKind m_kind;
    std::optional<int> m_status;
};

// A decoded reply with the bytes it was decoded from, for a reply whose text
// matters beyond its values (member order, numbers as written).
struct ApiReply {
    QJsonObject object;
    QByteArray body;
};

// The one client of the business server. get/post/del hand back the decoded
// reply object; failures raise ApiError (an AppError) with a text ready for
// the user.
// Writes that cannot reach the server are queued offline where allowed.
class ApiService {
public:
    static ApiService& instance();

    QCoro::Task<> init();
    bool isInitialised() const;

    QCoro::Task<QJsonObject> get(QString path, QUrlQuery params = {});
    // The same request and failures as get, answering the reply's bytes too.
    QCoro::Task<ApiReply> getWithBody(QString path, QUrlQuery params = {});
    // A GET whose answer is too large to hold (a backup): its body goes into
    // `file` as it arrives, `received` telling how much has come. Raises as
    // get does; nothing is decoded here.
    QCoro::Task<> getToFile(QString path, QString file,
                            std::function<void(qint64 received)> received = {});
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
