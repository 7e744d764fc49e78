#pragma once

// What a product's stock is worth, day by day: the one rule of stock at cost.
// No database here: store/stock_chain.h feeds it each product's moves, a day
// at a time, and keeps what it answers (stock_chain_days, stock_move_values).
//
// Stock is held at a moving average cost, in date order. A day's moves are
// taken together, in six steps, so nothing depends on the order in which
// they were typed, only on the documents that stand and their dates:
//
//   1. goods in at a cost of their own (bills, goods received, opening
//      stock) come in as one receipt;
//   2. a cost with no goods (a debit note by value naming a bill) changes
//      what the stock held is worth, while any is held;
//   3. goods in without a cost (an adjustment up) come in at the average
//      held after 1 and 2;
//   4. goods out at a cost of their own (a purchase return, at what the
//      vendor takes them back at) leave at that cost;
//   5. goods out at the average (sales, adjustments down) each take their
//      share of the value held after 1 to 4: value × quantity ÷ stock, so a
//      sale typed first and a bill typed after it on the same day still
//      meet, the bill's goods pooled before the sale;
//   6. goods a customer brings back (a credit note) come in at what their
//      sale took them out at, as one receipt.
//
// Shortfalls (more taken out than held, which the stock allows): goods that
// leave with none held leave at the last average held, or at the product's
// purchase price as it was when the move was written if none was ever
// held. A receipt that meets a shortfall brings the units it fills at its
// own price: the shortfall is gone, what is left over is worth what it
// cost, and the difference from what the shortfall was valued at is cost of
// goods on the receipt's day (the day's `difference`).
//
// Bounds: no stock is worth nothing, a shortfall is never worth more than
// nothing, and the unit cost of stock held stays within the prices its
// units came in at (the cheapest and dearest since the stock was last none;
// a debit note by value lowers the cheapest with the goods it cheapens).
// What keeping to them changes (the paise that rounding leaves when the last
// of the stock goes, a cost beyond the value held) is the day's difference
// too, never a document's cost. Each share is rounded to the paisa, halves
// away from zero.

#include <QList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace srv::stock {

// So many paise for so many micro-units (Money's scale: 1,000,000 a unit):
// a unit price kept exactly, or a stock and its value. Nothing when
// `micro` is 0.
struct Worth {
    qint64 paise = 0;
    qint64 micro = 0;
    bool known() const { return micro != 0; }
    bool operator==(const Worth&) const = default;
};

// A product's stock after a day.
struct State {
    qint64 held = 0;   // micro-units; below 0 a shortfall
    qint64 value = 0;  // paise
    Worth last;        // the last stock other than none and its value: its average
    Worth cheapest;    // the unit prices of the units held, since it was last none
    Worth dearest;
    bool operator==(const State&) const = default;
};

// How a move enters the day (the steps above).
enum class Step {
    InAtCost = 1,
    CostOnly = 2,
    InAtAverage = 3,
    OutAtCost = 4,
    OutAtAverage = 5,
    BroughtBack = 6,
};

struct Move {
    qint64 id = 0;
    Step step = Step::InAtAverage;
    qint64 quantity = 0;  // micro-units, signed: in above 0, out below
    qint64 cost = 0;  // its own cost in paise, signed as the move (InAtCost, OutAtCost, CostOnly)
    // The product's purchase price a unit when the move was written: what
    // goods leave at when no average was ever held.
    qint64 pricePaise = 0;
    // The invoice a sale's goods leave on (OutAtAverage), or whose sale
    // goods come back from (BroughtBack); 0 for none.
    qint64 invoice = 0;
};

// A move's step from what it is: a credit note's goods are brought back;
// otherwise goods with a cost of their own move at it, and the rest at the
// average.
Step stepOf(qint64 quantity, bool hasCost, bool broughtBack);

// What a sale of an earlier day took out of the product: its value and
// quantity, both above 0 (none when not known).
using SaleOf = std::function<std::optional<Worth>(qint64 invoice)>;

struct Day {
    State after;
    qint64 change = 0;      // after.value less the value before
    qint64 difference = 0;  // change less what the moves carried
    // Each move's id and what it changed the value by: a receipt its cost, a
    // sale less its share.
    QList<QPair<qint64, qint64>> values;
};

// One day of one product: its moves (any order) from the state the day
// before left.
Day workDay(const State& before, const QList<Move>& moves, const SaleOf& saleOf);

// n ÷ d to the paisa, halves away from zero (d ≠ 0).
qint64 share(__int128 n, __int128 d);

}  // namespace srv::stock
