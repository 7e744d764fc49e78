/*
 * Maps a failure to one sentence by its dynamic type. The exception_ptr overload rethrows to
 * recover the object and passes it to the std::exception overload, which picks a fixed sentence,
 * goes through httpText for HTTP failures, or hands an AppError's text to the QString overload.
 * That last overload trims lead-ins and replaces empty text, while the what() texts are not
 * consulted.
 */
#include "core/utils/error_utils.h"

#include "core/utils/app_error.h"

#include <QJsonObject>
#include <QStringList>

namespace {

const QString kGeneral = QStringLiteral("Something went wrong. Please try again.");
const QString kCannotConnect =
    QStringLiteral("Cannot connect to server. Check your internet connection.");
const QString kNetwork = QStringLiteral("Network error. Please try again.");

// A non-empty string under "message" in an object body wins over the status, so a 404 with its own
// message shows that message. Any other body falls through to the status sentences.
QString badResponseText(const HttpClientError& e) {
    const QJsonValue body = e.body();
    if (body.isObject()) {
        const QJsonValue message = body.toObject().value(QLatin1String("message"));
        if (message.isString() && !message.toString().isEmpty())
            return message.toString();
    }
    const std::optional<int> status = e.statusCode();
    // An empty optional never equals a number, so a missing status passes these comparisons and
    // ends at the last return.
    if (status == 401)
        return QStringLiteral("Your session has expired. Please log in again.");
    if (status == 403)
        return QStringLiteral("You do not have permission to do this.");
    if (status == 404)
        return QStringLiteral("The requested record was not found.");
    // The optional must be tested before it is dereferenced. Any status from 500 up lands here,
    // such as 503, while 422 goes on to the next return.
    if (status && *status >= 500) {
        return QStringLiteral("Server error (%1). Please try again shortly.").arg(*status);
    }
    if (status)
        return QStringLiteral("Request failed (%1).").arg(*status);
    return QStringLiteral("Request failed.");
}

QString httpText(const HttpClientError& e) {
    // There is no default case, so a compiler can warn when a new kind is added without a
    // sentence. Unknown leaves the switch for the network sentence.
    switch (e.kind()) {
        case HttpFailureKind::ConnectTimeout:
        case HttpFailureKind::SendTimeout:
        case HttpFailureKind::ReceiveTimeout:
            return QStringLiteral("The server took too long to respond. Please try again.");
        case HttpFailureKind::BadCertificate:
            return kNetwork;
        case HttpFailureKind::BadResponse:
            return badResponseText(e);
        case HttpFailureKind::Cancelled:
            return QStringLiteral("Request was cancelled.");
        case HttpFailureKind::ConnectionError:
            return kCannotConnect;
        case HttpFailureKind::Unknown:
            break;
    }
    return kNetwork;
}

const char* kindName(HttpFailureKind kind) {
    switch (kind) {
        case HttpFailureKind::ConnectTimeout:
            return "connect time-out";
        case HttpFailureKind::SendTimeout:
            return "send time-out";
        case HttpFailureKind::ReceiveTimeout:
            return "receive time-out";
        case HttpFailureKind::BadCertificate:
            return "bad certificate";
        case HttpFailureKind::BadResponse:
            return "bad response";
        case HttpFailureKind::Cancelled:
            return "cancelled";
        case HttpFailureKind::ConnectionError:
            return "connection error";
        case HttpFailureKind::Unknown:
            break;
    }
    return "unknown";
}

}  // namespace

HttpClientError::HttpClientError(HttpFailureKind kind, std::optional<int> statusCode,
                                 QJsonValue body)
    : m_kind(kind), m_status(statusCode), m_body(std::move(body)) {
    // Built once here because what() is noexcept and returns a pointer into this member, which
    // must live as long as the exception. A bad response with status 404 reads "HTTP client
    // failure: bad response (status 404)".
    m_what = QByteArray("HTTP client failure: ") + kindName(kind);
    if (m_status)
        m_what += " (status " + QByteArray::number(*m_status) + ')';
}

QString friendlyError(const QString& text) {
    static const QString leadIns[] = {
        QStringLiteral("Exception: "),
        QStringLiteral("Error: "),
        QStringLiteral("StateError: "),
        QStringLiteral("Bad state: "),
    };
    QStringView rest(text);
    // One pass in array order, so "Exception: Bad state: x" becomes "x", but "Bad state:
    // Exception: x" keeps "Exception: x".
    for (const QString& leadIn : leadIns) {
        if (rest.startsWith(leadIn))
            rest = rest.mid(leadIn.size());
    }
    // Text that was empty, or nothing but lead-ins, gets the general sentence.
    return rest.isEmpty() ? kGeneral : rest.toString();
}

QString friendlyError(const std::exception& error) {
    if (const auto* http = dynamic_cast<const HttpClientError*>(&error))
        return httpText(*http);
    if (dynamic_cast<const SocketError*>(&error))
        return kCannotConnect;
    if (dynamic_cast<const TimeoutError*>(&error)) {
        return QStringLiteral("The operation timed out. Please try again.");
    }
    if (dynamic_cast<const ParseError*>(&error)) {
        return QStringLiteral("Received an unexpected response from the server.");
    }
    // The cast also matches classes derived from AppError. Its text takes the QString overload, so
    // an empty one still yields a sentence.
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        return friendlyError(app->text());
    // Library and runtime exceptions speak to programmers, not to users.
    return kGeneral;
}

QString friendlyError(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined behaviour, so it is answered before the try.
    if (!error)
        return kGeneral;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Caught by reference, so the object keeps its real type for the casts in the overload
        // called here.
        return friendlyError(e);
    } catch (const QString& text) {
        return friendlyError(text);
    } catch (...) {
    }
    return kGeneral;
}
