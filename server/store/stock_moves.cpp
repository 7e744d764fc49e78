#include "store/stock_moves.h"

#include "core/database/sqlite_db.h"
#include "store/document_write.h"

#include <QHash>
#include <algorithm>
#include <utility>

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
    return moveMany(db, businessId, {{productId, deltaMicro, costPaise}}, kind, source, refId, date,
                    reason)
        .contains(productId);
}

QSet<qint64> StockMoves::moveMany(SqliteDb& db, qint64 businessId, const QList<Move>& moves,
                                  const QString& kind, Source source, qint64 refId,
                                  const QString& date, const QString& reason) {
    // Each product's sum, in the order the moves name them.
    QList<qint64> products;
    QHash<qint64, qint64> sums;
    for (const Move& m : moves) {
        if (m.deltaMicro == 0)
            continue;
        const auto it = sums.find(m.productId);
        if (it == sums.end()) {
            products << m.productId;
            sums.insert(m.productId, m.deltaMicro);
        } else {
            *it += m.deltaMicro;
        }
    }
    if (products.isEmpty())
        return {};

    // The stock of each product once; a product of another business, or one
    // that keeps no stock while a document moves it, stays as it is.
    QByteArray stockJson = "[";
    for (const qint64 product : std::as_const(products))
        stockJson += '[' + QByteArray::number(product) + ',' +
                     QByteArray::number(sums.value(product)) + "],";
    stockJson.back() = ']';
    const QString onlyTracked =
        source == Source::Document ? QStringLiteral(" AND products.track_stock = 1") : QString();
    QSet<qint64> moved;
    for (const QVariantMap& row :
         db.query(QStringLiteral("UPDATE products SET stock_micro = stock_micro + m.delta, "
                                 "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                 "FROM (SELECT value ->> 0 AS id, value ->> 1 AS delta "
                                 "FROM json_each(?)) AS m "
                                 "WHERE products.id = m.id AND +products.business_id = ?") +
                      onlyTracked + QStringLiteral(" RETURNING products.id"),
                  {QString::fromLatin1(stockJson), businessId}))
        moved.insert(row.value(QStringLiteral("id")).toLongLong());
    if (moved.isEmpty())
        return moved;

    // Decreases of products some other godown holds.
    QByteArray fallingJson = "[";
    for (const qint64 product : std::as_const(products)) {
        if (sums.value(product) < 0 && moved.contains(product))
            fallingJson += QByteArray::number(product) + ',';
    }
    if (fallingJson.size() > 1) {
        fallingJson.back() = ']';
        const auto held = db.query(
            QStringLiteral("SELECT DISTINCT product_id FROM godown_stock WHERE product_id IN "
                           "(SELECT value FROM json_each(?)) AND quantity_micro > 0"),
            {QString::fromLatin1(fallingJson)});
        for (const QVariantMap& row : held)
            drawFromOtherGodowns(db, row.value(QStringLiteral("product_id")).toLongLong());
    }

    // A row a move, dated once.
    QList<const Move*> rows;
    rows.reserve(moves.size());
    for (const Move& m : moves) {
        if (m.deltaMicro != 0 && moved.contains(m.productId))
            rows << &m;
    }
    const QString day =
        date.isEmpty() ? db.scalar(QStringLiteral("SELECT date('now')")).toString() : date;
    const QVariant ref = refId > 0 ? QVariant(refId) : QVariant();
    const auto insert = [&] {
        DocumentWrite::insertRows(
            db,
            QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                           "quantity_micro, kind, ref_id, reason, cost_paise) VALUES "),
            8, rows.size(), [&](qsizetype i, QVariantList& params) {
                const Move& m = *rows[i];
                params << businessId << m.productId << day << m.deltaMicro << kind << ref << reason
                       << (m.costPaise ? QVariant(*m.costPaise) : QVariant());
            });
    };
    if (rows.size() == 1) {
        insert();
        return moved;
    }
    // Many rows: their stock values are worked out once a product when all
    // are written (store/running/stock_values.cpp), not once a row; the rows
    // from the next id on hold back their own triggers.
    const qint64 first =
        db.scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM stock_moves")).toLongLong();
    DocumentWrite::lines(db, DocumentWrite::kStockMoves, first, insert);
    return moved;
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
