/*
 * Posts Tally records one at a time and reports what became of each. A postTallyRecord overload
 * pairs its record type with a TallyKind, and postTallyJson finds the path for that kind, posts
 * the body and reads the reply into an outcome and a reason. Posting leaves the cached lists
 * alone, so dropTallySnapshots has to be called separately once the records are sent.
 */
#include "core/config/preference_keys.h"
#include "core/models/json_fields.h"
#include "core/repositories/import_repository.h"

QString ImportRepository::tallyPath(TallyKind kind) {
    switch (kind) {
        case TallyKind::Party:
            return actionPath(QStringLiteral("/parties.php"), QStringLiteral("upsert_from_tally"));
        case TallyKind::Product:
            return actionPath(QStringLiteral("/inventory.php"),
                              QStringLiteral("upsert_from_tally"));
        case TallyKind::Voucher:
            return actionPath(QStringLiteral("/sales.php"), QStringLiteral("upsert_from_tally"));
        case TallyKind::Payment:
            return actionPath(QStringLiteral("/accounting.php"),
                              QStringLiteral("import_payment_from_tally"));
    }
    // Reached only for a value outside the four enumerators. The switch has no default, so
    // compilers that check enum switches can warn when a new kind is left out.
    return {};
}

// The queued flag is tested first, so a reply with both queued and skipped set counts as Queued. A
// reply with neither counts as Imported.
ImportRepository::TallyOutcome ImportRepository::readTallyOutcome(const QJsonObject& reply) {
    if (jsonfields::flagOn(reply.value(QStringLiteral("queued"))))
        return TallyOutcome::Queued;
    // Only the boolean true: 1 or "true" from a lenient server are not a skip.
    const QJsonValue skipped = reply.value(QStringLiteral("skipped"));
    return skipped.isBool() && skipped.toBool() ? TallyOutcome::Skipped : TallyOutcome::Imported;
}

ImportRepository::TallyReply ImportRepository::readTallyReply(const QJsonObject& reply) {
    const QJsonValue reason = reply.value(QStringLiteral("reason"));
    // The reason is passed on whatever the outcome is. One that is not a string is left out, not
    // converted.
    return {readTallyOutcome(reply), reason.isString() ? reason.toString() : QString()};
}

// The body is taken by value, so the coroutine holds its own copy while it waits for the reply.
QCoro::Task<ImportRepository::TallyReply> ImportRepository::postTallyJson(TallyKind kind,
                                                                          QJsonObject body) {
    const auto path = tallyPath(kind);
    const QJsonObject reply = co_await api().post(path, body);
    co_return readTallyReply(reply);
}

// Not coroutines: the body is built before the first suspension, so the
// record need not outlive the call.
QCoro::Task<ImportRepository::TallyReply> ImportRepository::postTallyRecord(
    const TallyPartyRecord& record) {
    return postTallyJson(TallyKind::Party, record.toJson());
}

QCoro::Task<ImportRepository::TallyReply> ImportRepository::postTallyRecord(
    const TallyProductRecord& record) {
    return postTallyJson(TallyKind::Product, record.toJson());
}

// Invoice records travel as the Voucher kind and so reach the sales module.
QCoro::Task<ImportRepository::TallyReply> ImportRepository::postTallyRecord(
    const TallyInvoiceRecord& record) {
    return postTallyJson(TallyKind::Voucher, record.toJson());
}

QCoro::Task<ImportRepository::TallyReply> ImportRepository::postTallyRecord(
    const TallyPaymentRecord& record) {
    return postTallyJson(TallyKind::Payment, record.toJson());
}

QCoro::Task<> ImportRepository::dropTallySnapshots() {
    // The list does not depend on which kinds were posted, so it spans parties, products,
    // categories and the sales and purchase documents together. One call after a batch is enough.
    const QStringList keys{
        QString(PreferenceKeys::cacheCustomers),        QString(PreferenceKeys::cacheVendors),
        QString(PreferenceKeys::cacheProducts),         QString(PreferenceKeys::cacheCategories),
        QString(PreferenceKeys::cacheSalesInvoices),    QString(PreferenceKeys::cacheCreditNotes),
        QString(PreferenceKeys::cachePurchaseInvoices), QString(PreferenceKeys::cacheDebitNotes)};
    co_await dropSnapshots(keys);
}
