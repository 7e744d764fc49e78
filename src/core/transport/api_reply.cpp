/*
 * Turns the result of a finished HTTP request into a decoded JSON object or an exception.
 * readReply and readReplayReply both take an HttpResult: the first raises ApiError with the text
 * from errorText and the kind from kindOf, the second raises ReplayException, whose flag separates
 * a network failure from a refusal. No state is kept between calls.
 */
#include "core/transport/api_reply.h"

#include "core/transport/api_service.h"
#include "core/utils/app_error.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace api_reply {

namespace {

// The text of a JSON member, or none when it is missing or null. Objects and
// lists are not a message.
std::optional<QString> textOf(const QJsonValue& v) {
    switch (v.type()) {
        case QJsonValue::String:
            return v.toString();
        case QJsonValue::Double:
            // A number is turned into text through QVariant, so a `message` of 42 reads "42".
            return v.toVariant().toString();
        case QJsonValue::Bool:
            return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        default:
            return std::nullopt;
    }
}

HttpFailureKind kindOf(Outcome o) {
    switch (o) {
        case Outcome::ConnectionError:
            return HttpFailureKind::ConnectionError;
        case Outcome::ConnectTimeout:
            return HttpFailureKind::ConnectTimeout;
        case Outcome::SendTimeout:
            return HttpFailureKind::SendTimeout;
        case Outcome::ReceiveTimeout:
            return HttpFailureKind::ReceiveTimeout;
        case Outcome::BadResponse:
            return HttpFailureKind::BadResponse;
        // Outcomes without a case of their own, Ok among them, count as Unknown.
        default:
            return HttpFailureKind::Unknown;
    }
}

[[noreturn]] void raise(const HttpResult& r) {
    throw ApiError(errorText(r), kindOf(r.outcome), r.status);
}

QJsonObject decodeObject(const QByteArray& body) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Valid JSON is not enough: a list such as [] is refused as well.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        throw AppError(QStringLiteral("Invalid response from server."));
    }
    return doc.object();
}

}  // namespace

bool isUnreachable(Outcome o) {
    return o == Outcome::ConnectionError || o == Outcome::ConnectTimeout;
}

bool isTransportFailure(Outcome o) {
    return isUnreachable(o) || o == Outcome::SendTimeout || o == Outcome::ReceiveTimeout;
}

QString errorText(const HttpResult& r) {
    // Without a status the body is not looked at; send and receive time-outs share the general
    // sentence.
    if (!r.status) {
        switch (r.outcome) {
            case Outcome::ConnectTimeout:
                return QStringLiteral("Connection timeout. Check your internet.");
            case Outcome::ConnectionError:
                return QStringLiteral("Cannot connect to server.");
            default:
                return QStringLiteral("An unexpected error occurred.");
        }
    }
    // A body that is not an object, or has no usable `message`, falls through to the status: 503
    // gives "Server error: 503".
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    if (doc.isObject()) {
        if (auto message = textOf(doc.object().value(QStringLiteral("message"))))
            return *message;
    }
    return QStringLiteral("Server error: ") + QString::number(*r.status);
}

QJsonObject readReply(const HttpResult& r) {
    if (r.outcome != Outcome::Ok)
        raise(r);
    // A reply with `success` false is returned like any other; the caller has to look at the
    // member.
    return decodeObject(r.body);
}

QJsonObject readReplayReply(const HttpResult& r) {
    if (r.outcome == Outcome::Ok) {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        // Counts as accepted, where readReply would raise AppError for the same body.
        if (!doc.isObject())
            return QJsonObject();
        const QJsonObject reply = doc.object();
        const QJsonValue success = reply.value(QStringLiteral("success"));
        // The member must be a JSON boolean: `success` 0, or none at all, passes as accepted.
        if (success.isBool() && !success.toBool()) {
            throw ReplayException(r.status,
                                  textOf(reply.value(QStringLiteral("message")))
                                      .value_or(QStringLiteral("Rejected by server.")),
                                  false);
        }
        return reply;
    }
    // BadResponse is not among these, so it reaches the last throw and keeps its status.
    if (isTransportFailure(r.outcome)) {
        throw ReplayException(std::nullopt, QStringLiteral("Server not reachable."), true);
    }
    throw ReplayException(r.status, errorText(r), false);
}

}  // namespace api_reply
