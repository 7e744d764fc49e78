#pragma once

#include <QString>

class SqliteDb;

namespace srv::running {

// Adds stock moves written many at once (StockMoves::moveMany), whose rows'
// own triggers held back, to the stock's running figures as those triggers
// add each move, each row of each table once: `sums` is a JSON array of
// [product id, quantity, cost or null], the moves of one product that carry a
// cost summed apart from those that carry none, all of the business, date
// and kind given.
void addStockMoves(SqliteDb& db, qint64 businessId, const QString& date, const QString& kind,
                   const QString& sums);

}  // namespace srv::running
