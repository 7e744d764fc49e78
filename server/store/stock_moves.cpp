#include "store/stock_moves.h"

#include "core/database/sqlite_db.h"

namespace srv {

bool StockMoves::move(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
                      const QString& kind, Source source, qint64 refId, const QString& date,
                      const QString& reason) {
    if (deltaMicro == 0)
        return false;
    const QString onlyTracked =
        source == Source::Document ? QStringLiteral(" AND track_stock = 1") : QString();
    db.execute(QStringLiteral("UPDATE products SET stock_micro = stock_micro + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                              "WHERE id = ? AND business_id = ?") +
                   onlyTracked,
               {deltaMicro, productId, businessId});
    if (db.changes() == 0)
        return false;
    db.execute(QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                              "quantity_micro, kind, ref_id, reason) "
                              "VALUES (?, ?, COALESCE(NULLIF(?, ''), date('now')), ?, ?, ?, "
                              "?)"),
               {businessId, productId, date, deltaMicro, kind,
                refId > 0 ? QVariant(refId) : QVariant(), reason});
    return true;
}

}  // namespace srv
