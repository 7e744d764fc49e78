/*
 * Reads and changes a register of fixed assets through a single server module, with the action
 * naming the operation. getRegister sends a date and parses the reply, while the four writes each
 * build a small JSON body and hand it to postWrite. Disposing and undoing a disposal share one
 * action and differ only in their bodies.
 */
#include "core/repositories/fixed_assets_repository.h"

#include "core/utils/date_utils.h"

#include <QUrlQuery>

namespace {

const QString kModule = QStringLiteral("/business_plus.php");

}  // namespace

FixedAssetsRepository& FixedAssetsRepository::instance() {
    static FixedAssetsRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<FixedAssetRegister> FixedAssetsRepository::getRegister(QDate asOf) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("fixed_assets"));
    q.addQueryItem(QStringLiteral("as_of"), isoDate(asOf));
    const QJsonObject reply = co_await api().get(kModule, q);
    // The whole reply goes to the parser, not just its data member, so fromReply decides which
    // parts it needs.
    co_return FixedAssetRegister::fromReply(reply);
}

QCoro::Task<> FixedAssetsRepository::save(FixedAssetInput input) {
    const QJsonObject body = input.body();
    const auto path = actionPath(kModule, QStringLiteral("save_fixed_asset"));
    // The list of cache keys to drop stays empty in every write here, because no register is kept
    // locally.
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<> FixedAssetsRepository::dispose(QJsonValue id, QDate date, double amount) {
    const QJsonObject body{{QStringLiteral("id"), id},
                           {QStringLiteral("disposed_date"), isoDate(date)},
                           {QStringLiteral("disposal_amount"), amount}};
    const auto path = actionPath(kModule, QStringLiteral("dispose_fixed_asset"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<> FixedAssetsRepository::undoDispose(QJsonValue id) {
    // The null QString still becomes a JSON string, so the key is sent as "" and not as null. No
    // disposal_amount goes along.
    const QJsonObject body{{QStringLiteral("id"), id},
                           {QStringLiteral("disposed_date"), QString()}};
    const auto path = actionPath(kModule, QStringLiteral("dispose_fixed_asset"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<> FixedAssetsRepository::remove(QJsonValue id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = actionPath(kModule, QStringLiteral("delete_fixed_asset"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}
