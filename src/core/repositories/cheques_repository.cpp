/*
 * Pages through a cheque register, adds and deletes cheques, changes their status and finds
 * parties for the cheque form. Reads are lenient: list entries that are not objects are skipped.
 * Writes are strict: each reply goes through checkAccepted, so a refusal reaches the caller as an
 * exception. Clearing and bouncing share updateStatus and differ in the body they pass to it.
 */
#include "core/repositories/cheques_repository.h"

#include "core/models/json_fields.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

const QString kModule = QStringLiteral("/cheques.php");

}  // namespace

ChequesRepository& ChequesRepository::instance() {
    static ChequesRepository repository(ApiService::instance());
    return repository;
}

QCoro::Task<ChequePage> ChequesRepository::page(ChequeRegister kind, int page, QString status,
                                                QString query) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("list"));
    params.addQueryItem(QStringLiteral("type"), cheques::typeText(kind));
    params.addQueryItem(QStringLiteral("page"), QString::number(page));
    params.addQueryItem(QStringLiteral("limit"), QString::number(kPerPage));
    // An empty status means no filter, so the parameter is omitted.
    if (!status.isEmpty())
        params.addQueryItem(QStringLiteral("status"), status);
    // A search of blanks alone trims to nothing and lists the register unfiltered.
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty())
        params.addQueryItem(QStringLiteral("query"), trimmed);
    const QJsonObject reply = co_await api().get(kModule, params);
    ChequePage result;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray())
        if (v.isObject())
            result.rows.append(ChequeRow::fromJson(v.toObject()));
    // The amount and the due-today count are the server's figures, not worked out from this page's
    // rows.
    result.totalAmount = parseMoney(reply.value(QStringLiteral("total_amount")));
    result.dueToday = parseInt(reply.value(QStringLiteral("due_today")));
    // A full page is the sign that more may follow: 50 rows give true, 49 give false. If the last
    // page holds exactly 50, the next request simply brings no rows.
    result.mayHaveMore = result.rows.size() >= kPerPage;
    co_return result;
}

QCoro::Task<> ChequesRepository::add(ChequeForm form) {
    const QJsonObject body = form.body();
    const auto path = actionPath(kModule, QStringLiteral("add"));
    const QJsonObject reply = co_await api().post(path, body);
    // Without this check a reply with success false would end the task normally and look like a
    // saved cheque.
    checkAccepted(reply);
}

QCoro::Task<> ChequesRepository::updateStatus(qint64 id, QJsonObject body) {
    // The id goes into the URL and the body holds just the new status and its date; deletion, in
    // contrast, sends the id in the body.
    const QString path = actionPath(kModule, QStringLiteral("update_status")) +
                         QStringLiteral("&id=") + QString::number(id);
    const QJsonObject reply = co_await api().post(path, body);
    checkAccepted(reply);
}

QCoro::Task<> ChequesRepository::markCleared(qint64 id, QDate clearance) {
    const QJsonObject body{{QStringLiteral("status"), QStringLiteral("cleared")},
                           {QStringLiteral("clearance_date"), cheques::sentDate(clearance)}};
    co_await updateStatus(id, body);
}

QCoro::Task<> ChequesRepository::markBounced(qint64 id) {
    const QJsonObject body{{QStringLiteral("status"), QStringLiteral("bounced")}};
    co_await updateStatus(id, body);
}

QCoro::Task<> ChequesRepository::remove(qint64 id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = actionPath(kModule, QStringLiteral("delete"));
    const QJsonObject reply = co_await api().post(path, body);
    checkAccepted(reply);
}

QCoro::Task<QList<PaymentParty>> ChequesRepository::searchParties(ChequeRegister kind,
                                                                  QString text) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("list"));
    params.addQueryItem(QStringLiteral("type"), cheques::partyType(kind));
    params.addQueryItem(QStringLiteral("query"), text);
    // One page of ten is requested and no more are read, so a broad search text shows the first
    // ten matches.
    params.addQueryItem(QStringLiteral("limit"), QStringLiteral("10"));
    params.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    const QJsonObject reply = co_await api().get(QStringLiteral("/parties.php"), params);
    QList<PaymentParty> parties;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        PaymentParty p;
        p.name = jsonfields::text(o, QLatin1String("name"));
        p.phone = jsonfields::text(o, QLatin1String("phone"));
        // The id is read through its text form and then parsed, so it need not arrive as a JSON
        // number.
        if (const std::optional<QString> id =
                jsonfields::optionalTextForm(o, QLatin1String("id"))) {
            bool ok = false;
            // " 42 " gives 42, while "42a" or an empty text fails the conversion and leaves p.id
            // at its default.
            const qint64 n = id->trimmed().toLongLong(&ok);
            if (ok)
                p.id = n;
        }
        // A party without a usable id is still listed, with its name and phone, so callers must
        // not assume that an id is set.
        parties.append(p);
    }
    co_return parties;
}
