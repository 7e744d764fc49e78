#include "store/stock_moves.h"

#include "core/database/sqlite_db.h"

#include <algorithm>

namespace srv {

namespace {

// The main godown holds a product's stock less what the other godowns hold,
// and a decrease names no godown, so it lands there. Once the main godown's
// share would fall below zero, the rest comes out of the other godowns, in
// the order they were made, as long as they hold any.
void drawFromOtherGodowns(SqliteDb& db, qint64 productId) {
    qint64 shortMicro =
        -db.scalar(QStringLiteral("SELECT p.stock_micro - COALESCE((SELECT SUM(quantity_micro) "
                                  "FROM godown_stock WHERE product_id = p.id), 0) "
                                  "FROM products p WHERE p.id = ?"),
                   {productId})
             .toLongLong();
    if (shortMicro <= 0)
        return;
    const auto held = db.query(QStringLiteral("SELECT godown_id, quantity_micro FROM godown_stock "
                                              "WHERE product_id = ? AND quantity_micro > 0 "
                                              "ORDER BY godown_id"),
                               {productId});
    for (const QVariantMap& g : held) {
        const qint64 take =
            std::min(shortMicro, g.value(QStringLiteral("quantity_micro")).toLongLong());
        db.execute(QStringLiteral("UPDATE godown_stock SET quantity_micro = quantity_micro - ? "
                                  "WHERE godown_id = ? AND product_id = ?"),
                   {take, g.value(QStringLiteral("godown_id")), productId});
        shortMicro -= take;
        if (shortMicro <= 0)
            break;
    }
    db.execute(QStringLiteral("DELETE FROM godown_stock WHERE product_id = ? AND "
                              "quantity_micro = 0"),
               {productId});
}

}  // namespace

bool StockMoves::move(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
                      const QString& kind, Source source, qint64 refId, const QString& date,
                      const QString& reason, std::optional<qint64> costPaise) {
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
    if (deltaMicro < 0)
        drawFromOtherGodowns(db, productId);
    db.execute(
        QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                       "quantity_micro, kind, ref_id, reason, cost_paise) "
                       "VALUES (?, ?, COALESCE(NULLIF(?, ''), date('now')), ?, ?, ?, "
                       "?, ?)"),
        {businessId, productId, date, deltaMicro, kind, refId > 0 ? QVariant(refId) : QVariant(),
         reason, costPaise ? QVariant(*costPaise) : QVariant()});
    return true;
}

void StockMoves::cost(SqliteDb& db, qint64 businessId, qint64 productId, qint64 costPaise,
                      const QString& kind, qint64 refId, const QString& date) {
    if (costPaise == 0)
        return;
    db.execute(QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                              "quantity_micro, kind, ref_id, cost_paise) "
                              "SELECT ?1, id, COALESCE(NULLIF(?2, ''), date('now')), 0, ?3, ?4, ?5 "
                              "FROM products WHERE id = ?6 AND business_id = ?1 "
                              "AND track_stock = 1"),
               {businessId, date, kind, refId, costPaise, productId});
}

void StockMoves::dropCosts(SqliteDb& db, qint64 businessId, const QString& kind, qint64 refId) {
    db.execute(QStringLiteral("DELETE FROM stock_moves INDEXED BY stock_moves_costs "
                              "WHERE ref_id = ? AND kind = ? AND quantity_micro = 0 "
                              "AND business_id = ?"),
               {refId, kind, businessId});
}

}  // namespace srv
