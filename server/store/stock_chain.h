#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

class SqliteDb;

namespace srv {

// A read of a business's stock or cost figures met days of its stock still
// waiting to be worked (StockChain::requireCurrent): the read waits for them
// and reads again (ServerStore::readingCurrent).
struct StockFiguresWaiting {
    qint64 businessId = 0;
};

// Each product's stock at cost, kept day by day by the rule of
// store/stock_rule.h:
// - stock_chain_days: a row a product and day with moves, what the day left
//   (stock, value, the average to fall back on, the prices of the units
//   held) and what it changed the value by (`change_paise`) beyond what the
//   moves carried (`difference_paise`); stock_value_days adds them up a day
//   at a time for every product (store/running/stock_values.cpp);
// - stock_move_values: what each move carried (a sale's share, a receipt's
//   cost), from which an invoice's cost is summed (invoice_costs.cpp);
// - stock_rework: the products whose days from `from_date` on wait to be
//   worked again. A stock move written, deleted or changed puts its product
//   there from its date (a trigger, in the write's transaction); nothing
//   before that date changes.
//
// A document edited or deleted takes its own moves out and puts the edited
// ones in, so the days from the earliest date it touched are worked again
// once, as if it had been typed right (or never) the first time.
class StockChain {
public:
    // Works the days waiting of the business's products, a day at a time
    // (never half a day), in the caller's transaction, until none waits or
    // `deadline` has passed; answers whether none waits.
    static bool rework(SqliteDb& db, qint64 businessId,
                       QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    // Whether the business's stock figures are up to date (none waits).
    static bool current(SqliteDb& db, qint64 businessId);
    // Before a read of the business's stock or cost figures: on a read
    // connection, throws StockFiguresWaiting while days wait; on the write
    // connection (a write that reads them, a database in memory, a tool)
    // works them first.
    static void requireCurrent(SqliteDb& db, qint64 businessId);

    // The invoice whose cost a stock move's value goes into, in SQL over
    // stock_moves' row `m`: a sale's invoice, or the invoice a credit note's
    // goods come back from, when its lines of the product carry no cost of
    // their own (lines saved before sales took their cost from the stock
    // keep theirs).
    static QString invoiceOfSql(const QString& m);
    // The purchase price a unit a move falls back on (when no average was
    // ever held): the one it was written with, or for a sale written
    // before moves kept theirs, its line's saved price.
    static QString priceOfSql(const QString& m);
};

}  // namespace srv
