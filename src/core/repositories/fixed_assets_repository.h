#pragma once

#include "core/models/fixed_asset.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QJsonValue>

// The fixed asset register of "/business_plus.php". Nothing is cached: the
// figures depend on the date asked. Writes may be queued offline like any
// other write of this module; their replies are not read.
class FixedAssetsRepository : public RepositoryBase {
public:
    static FixedAssetsRepository& instance();

    // GET /business_plus.php?action=fixed_assets&as_of=yyyy-MM-dd.
    QCoro::Task<FixedAssetRegister> getRegister(QDate asOf);
    // POST save_fixed_asset with the input's body.
    QCoro::Task<> save(FixedAssetInput input);
    // POST dispose_fixed_asset {id, disposed_date, disposal_amount}.
    QCoro::Task<> dispose(QJsonValue id, QDate date, double amount);
    // POST dispose_fixed_asset {id, disposed_date ""}: the asset is held again.
    QCoro::Task<> undoDispose(QJsonValue id);
    // POST delete_fixed_asset {id}.
    QCoro::Task<> remove(QJsonValue id);

private:
    explicit FixedAssetsRepository(ApiService& api) : RepositoryBase(api) {}
};
