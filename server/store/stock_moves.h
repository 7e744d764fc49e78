#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv {

// The single way stock changes: each change of a product's stock_micro writes
// one stock_moves row with the signed quantity, so the moves of a product
// always add up to its stock.
class StockMoves {
public:
    enum class Source {
        Document,  // sales, purchases, returns: skipped for products that do not track stock
        Manual,    // opening stock and adjustments: always applied
    };

    // Moves the product's stock by deltaMicro (Money units, primary unit).
    // A decrease is taken from the main godown first, then from the other
    // godowns in the order they were made, so none goes below zero while
    // another still holds the product.
    // `kind` names the cause ("sale", "purchase", "adjustment", …); refId the
    // document (0: none; a sale's or its return's, the invoice); an empty
    // date means today (UTC). `costPaise` is what goods that move at a cost
    // of their own cost (opening stock at its opening price, goods bought at
    // their taxable value, goods sent back to the vendor at theirs), signed
    // as the move; none for goods that leave or come back at the moving
    // average (Figures::stockValue). Returns whether the stock moved.
    static bool move(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
                     const QString& kind, Source source, qint64 refId = 0, const QString& date = {},
                     const QString& reason = {}, std::optional<qint64> costPaise = std::nullopt);

    struct Move {
        qint64 productId = 0;
        qint64 deltaMicro = 0;
        std::optional<qint64> costPaise;  // as `move`'s
    };
    // The moves of one document (its lines), all of one kind, cause and
    // date, as `move` makes each: still a stock_moves row a move, with its
    // cost, but each product's stock (and godown stock) changed once by the
    // moves' sum, the rows written many to a statement and the stock's
    // running figures added once for them all. The moves of one product go
    // one way (a document's lines all come in or all go out), so its sum
    // draws on the other godowns as the moves one by one would. Returns the
    // products whose stock moved.
    static QSet<qint64> moveMany(SqliteDb& db, qint64 businessId, const QList<Move>& moves,
                                 const QString& kind, Source source, qint64 refId = 0,
                                 const QString& date = {}, const QString& reason = {});

    // What goods in stock are worth changes by `costPaise` (signed), none of
    // them moving: a debit note by value lowering what a bill's goods cost
    // (Figures::debitNoteCosts). A move of no quantity, so the moving average
    // carries the cost from its date. Products that keep no stock carry none.
    static void cost(SqliteDb& db, qint64 businessId, qint64 productId, qint64 costPaise,
                     const QString& kind, qint64 refId, const QString& date);
    // Takes back the cost moves of `kind` a document (refId) made.
    static void dropCosts(SqliteDb& db, qint64 businessId, const QString& kind, qint64 refId);
};

}  // namespace srv
