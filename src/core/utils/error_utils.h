#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <exception>
#include <optional>

// Failure kinds of the HTTP client.
enum class HttpFailureKind {
    ConnectTimeout,
    SendTimeout,
    ReceiveTimeout,
    BadCertificate,
    BadResponse,  // a reply arrived with an HTTP status outside the accepted range
    Cancelled,
    ConnectionError,
    Unknown,
};

// A failure of the HTTP client: its kind and, for a bad response, the reply's
// HTTP status and decoded body (either may be missing; a body that was not
// JSON is Undefined or its text).
class HttpClientError : public std::exception {
public:
    explicit HttpClientError(HttpFailureKind kind, std::optional<int> statusCode = std::nullopt,
                             QJsonValue body = QJsonValue(QJsonValue::Undefined));
    HttpFailureKind kind() const noexcept { return m_kind; }
    std::optional<int> statusCode() const noexcept { return m_status; }
    const QJsonValue& body() const noexcept { return m_body; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    HttpFailureKind m_kind;
    std::optional<int> m_status;
    QJsonValue m_body;
    QByteArray m_what;
};

// Base of the three technical failures below: a detail for logs, never shown.
class DetailedError : public std::exception {
public:
    explicit DetailedError(QString detail)
        : m_detail(std::move(detail)), m_utf8(m_detail.toUtf8()) {}
    const QString& detail() const noexcept { return m_detail; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_detail;
    QByteArray m_utf8;
};

// An operating-system socket failure: the connection could not be opened or broke.
class SocketError : public DetailedError {
public:
    using DetailedError::DetailedError;
};

// A time limit set by the caller of an asynchronous operation ran out.
class TimeoutError : public DetailedError {
public:
    using DetailedError::DetailedError;
};

// Received data (JSON, XML, a number, a date) was not well formed or not of
// the expected shape.
class ParseError : public DetailedError {
public:
    using DetailedError::DetailedError;
};

// One sentence for the user, never empty, for any failure:
// - HttpClientError by its kind (a bad response by the server's "message",
//   else by its status);
// - SocketError, TimeoutError, ParseError by their fixed sentences;
// - AppError (and MoneyError) by its text;
// - other exceptions, and anything else thrown, by the general sentence.
// The lead-ins "Exception: ", "Error: ", "StateError: ", "Bad state: " are
// cut from a text in that order, each once.
QString friendlyError(std::exception_ptr error);
QString friendlyError(const std::exception& error);
// A sentence given in place of a caught failure; comes back unchanged but
// for the lead-ins.
QString friendlyError(const QString& text);
