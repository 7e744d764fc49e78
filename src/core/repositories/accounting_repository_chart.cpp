// The chart of accounts, journal vouchers and bank accounts of
// "/accounting.php". Nothing is cached: each screen reads fresh figures.

#include "core/models/json_fields.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/app_error.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

const QString kModule = QStringLiteral("/accounting.php");

// The key differs by action: "accounts" for the chart, "data" for journal entries and banks. A
// missing key or a value that is not a list gives no rows, and elements that are not objects are
// skipped.
QList<QJsonObject> objectsUnder(const QJsonObject& reply, const char* key) {
    QList<QJsonObject> rows;
    for (const QJsonValue& v : reply.value(QLatin1String(key)).toArray())
        if (v.isObject())
            rows.append(v.toObject());
    return rows;
}

// Shared by every write in this part of the class. Success needs a JSON true, so a reply without
// the key reads as a refusal; a missing `queued` reads as false.
AccountingRepository::Saved savedOf(const QJsonObject& reply) {
    AccountingRepository::Saved saved;
    saved.success = reply.value(QStringLiteral("success")) == QJsonValue(true);
    saved.queued = reply.value(QStringLiteral("queued")).toBool();
    saved.message = jsonfields::textForm(reply, QLatin1String("message"));
    return saved;
}

}  // namespace

QCoro::Task<QList<LedgerAccount>> AccountingRepository::chartOfAccounts() {
    const QJsonObject reply =
        co_await api().get(kModule + QStringLiteral("?action=chart_of_accounts"));
    QList<LedgerAccount> accounts;
    for (const QJsonObject& o : objectsUnder(reply, "accounts"))
        accounts.append(LedgerAccount::fromJson(o));
    co_return accounts;
}

QCoro::Task<AccountingRepository::Saved> AccountingRepository::createAccount(QString name,
                                                                             QString type) {
    // Only the name is trimmed; the type goes out exactly as given, and neither is checked here.
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                           {QStringLiteral("type"), type}};
    // Path and body are named locals of the coroutine, so they stay alive while the post is
    // suspended.
    const auto path = actionPath(kModule, QStringLiteral("create_account"));
    const QJsonObject reply = co_await api().post(path, body);
    co_return savedOf(reply);
}

QCoro::Task<AccountingRepository::JournalPage> AccountingRepository::journalEntries(int page) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("journal_entries"));
    params.addQueryItem(QStringLiteral("page"), QString::number(page));
    params.addQueryItem(QStringLiteral("limit"), QString::number(kJournalPerPage));
    const QJsonObject reply = co_await api().get(kModule, params);
    JournalPage result;
    for (const QJsonObject& o : objectsUnder(reply, "data"))
        result.rows.append(JournalEntryRow::fromJson(o));
    // Judged by the row count alone: 200 rows give true even when they are the last ones, and the
    // next page then comes back empty; 199 rows give false.
    result.mayHaveMore = result.rows.size() >= kJournalPerPage;
    co_return result;
}

QCoro::Task<AccountingRepository::JournalSaved> AccountingRepository::createJournalEntry(
    JournalDraft draft) {
    // The check comes before the body is built and before any request. As this is a coroutine, the
    // AppError reaches the caller when it awaits the task, not at the call itself.
    const JournalDraft::Check check = draft.check();
    if (check != JournalDraft::Check::Ready)
        throw AppError(JournalDraft::message(check));
    const QJsonObject body = draft.body();
    const auto path = actionPath(kModule, QStringLiteral("create_journal_entry"));
    const QJsonObject reply = co_await api().post(path, body);
    JournalSaved saved;
    // savedOf() returns the base type, so the cast assigns just the Saved part of JournalSaved;
    // the entry number, which only this reply has, is filled in separately.
    static_cast<Saved&>(saved) = savedOf(reply);
    saved.entryNumber = jsonfields::textForm(reply, QLatin1String("entry_number"));
    co_return saved;
}

QCoro::Task<QList<BankAccount>> AccountingRepository::banks() {
    const QJsonObject reply = co_await api().get(kModule + QStringLiteral("?action=banks"));
    QList<BankAccount> banks;
    for (const QJsonObject& o : objectsUnder(reply, "data")) banks.append(BankAccount::fromJson(o));
    co_return banks;
}

QCoro::Task<AccountingRepository::Saved> AccountingRepository::saveBank(std::optional<qint64> id,
                                                                        BankForm form) {
    // An id selects the update and travels in the address: id 7 appends "&id=7". That relies on
    // actionPath() returning a path that already has its query part. The body is the same for
    // adding and updating.
    const QString path = id ? actionPath(kModule, QStringLiteral("update_bank")) +
                                  QStringLiteral("&id=") + QString::number(*id)
                            : actionPath(kModule, QStringLiteral("add_bank"));
    const QJsonObject body = form.body();
    const QJsonObject reply = co_await api().post(path, body);
    co_return savedOf(reply);
}

QCoro::Task<AccountingRepository::Saved> AccountingRepository::deleteBank(qint64 id) {
    // Here the id travels in the body, unlike the update in saveBank(), which puts it in the
    // address.
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = actionPath(kModule, QStringLiteral("delete_bank"));
    const QJsonObject reply = co_await api().post(path, body);
    co_return savedOf(reply);
}
