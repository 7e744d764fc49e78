/*
 * Builds the requests for the recurring templates and turns the replies into values. `list` puts
 * its whole query string into the path and calls the service directly, without the base class's
 * page cache, so a failed read reaches the caller. `toggle`, `generateNow` and `remove` share
 * `action`, whose `postWrite` raises a refusal, while `create` posts by itself and hands a refusal
 * back in its `CreateReply`.
 */
#include "core/repositories/recurring_repository.h"

namespace {
const QString kModule = QStringLiteral("/recurring.php");
}  // namespace

RecurringRepository& RecurringRepository::instance() {
    static RecurringRepository _instance(ApiService::instance());
    return _instance;
}

QString RecurringRepository::formEncoded(const QString& text) {
    static const char* kHex = "0123456789ABCDEF";
    QString out;
    for (const char byte : text.toUtf8()) {
        // The unsigned cast keeps bytes from 0x80 up positive where char is signed; kHex would
        // otherwise be indexed below zero. "é" is the bytes C3 A9: C3 splits into 12 and 3, so the
        // output is "%C3%A9".
        const auto c = static_cast<unsigned char>(byte);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += QLatin1Char(char(c));
        } else if (c == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(kHex[c >> 4]);
            out += QLatin1Char(kHex[c & 0xF]);
        }
    }
    return out;
}

QString RecurringRepository::listPath(int page, const QString& query) {
    // The encoded query has to be the last arg: the "%26" it holds for an ampersand would read as
    // a place marker to a later arg call.
    return QStringLiteral("%1?action=list&page=%2&limit=%3&query=%4")
        .arg(kModule)
        .arg(page)
        .arg(kPageSize)
        .arg(formEncoded(query));
}

QCoro::Task<PaginatedResult<RecurringTemplate>> RecurringRepository::list(int page, QString query) {
    const QString path = listPath(page, query);
    const QUrlQuery none;
    const QJsonObject reply = co_await api().get(path, none);
    const RawPage raw = readPage(reply, page, kPageSize);
    PaginatedResult<RecurringTemplate> result;
    for (const QJsonObject& row : raw.rows) result.data.append(RecurringTemplate::fromJson(row));
    result.total = raw.total;  // without one, the rows of this page
    result.page = raw.page;
    result.limit = raw.limit;
    co_return result;
}

QCoro::Task<RecurringRepository::CreateReply> RecurringRepository::create(RecurringDraft draft) {
    const QJsonObject body = draft.createBody();
    const QString path = actionPath(kModule, QStringLiteral("create"));
    const QJsonObject reply = co_await api().post(path, body);
    CreateReply out;
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // The text "true" or the number 1 counts as false.
    out.success = success.isBool() && success.toBool();
    const QJsonValue message = reply.value(QStringLiteral("message"));
    out.message = message.isString() ? message.toString() : QString();
    co_return out;
}

QCoro::Task<QJsonObject> RecurringRepository::action(QString action, QJsonValue id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const QString path = actionPath(kModule, action);
    // `list` stores no snapshot, so there is none to drop.
    const QStringList noSnapshots;
    co_return co_await postWrite(path, body, noSnapshots);
}

QCoro::Task<> RecurringRepository::toggle(QJsonValue id) {
    const QString name = QStringLiteral("toggle");
    co_await action(name, id);
}

QCoro::Task<QString> RecurringRepository::generateNow(QJsonValue id) {
    const QString name = QStringLiteral("generate_now");
    const QJsonObject reply = co_await action(name, id);
    // A missing invoice reads as an empty object and its number as undefined, so the answer is
    // empty; a number that is not a JSON string also ends there.
    const QJsonValue number =
        reply.value(QStringLiteral("invoice")).toObject().value(QStringLiteral("invoice_number"));
    co_return number.isString() ? number.toString() : QString();
}

QCoro::Task<> RecurringRepository::remove(QJsonValue id) {
    const QString name = QStringLiteral("delete");
    co_await action(name, id);
}
