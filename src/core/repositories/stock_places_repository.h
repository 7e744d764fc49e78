#pragma once

#include "core/models/stock_places.h"
#include "core/repositories/repository_base.h"

#include <qcoro/qcorotask.h>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// What "/business_tools.php" says about godowns, transfers and batch expiry,
// and what "/business_plus.php" keeps of serial numbers; plus saving a
// product's barcode on "/inventory.php". Nothing is cached.
class StockPlacesRepository : public RepositoryBase {
public:
    static StockPlacesRepository& instance();

    // The reply's data rows; missing or null data is an empty list.
    QCoro::Task<QList<Godown>> getGodowns();
    QCoro::Task<QList<GodownStockRow>> getGodownStock();
    QCoro::Task<QList<StockTransfer>> getTransfers();
    // `id` only when editing, as the row had it. A reply without success
    // true raises its message, or "Could not save".
    QCoro::Task<> saveGodown(std::optional<QJsonValue> id, QString name, QString address);
    // A reply without success true raises its message, or "Could not delete".
    QCoro::Task<> deleteGodown(QJsonValue id);
    // A reply without success true raises its message, or "Transfer failed".
    QCoro::Task<> transferStock(int productId, int fromGodownId, int toGodownId, double quantity,
                                QString notes);

    QCoro::Task<ExpiryReport> getExpiryReport(int days);

    QCoro::Task<QList<SerialRow>> getSerials(SerialFilter filter);
    // The in-stock serials of one product, as the picker offers them.
    QCoro::Task<QStringList> getInStockSerials(int productId);
    struct Added {
        std::optional<QString> added;  // none: queued offline
        qint64 duplicates = 0;
    };
    QCoro::Task<Added> addSerials(int productId, QString serials);
    QCoro::Task<> deleteSerial(QJsonValue id);

    // POST /inventory.php?action=set_barcode; the reply is not read.
    QCoro::Task<> setBarcode(int productId, QString barcode);

private:
    explicit StockPlacesRepository(ApiService& api) : RepositoryBase(api) {}
};
