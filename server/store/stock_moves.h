#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv {

// The single way stock changes: each change of a product's stock_micro writes
// one stock_moves row with the signed quantity, so the moves of a product
// always add up to its stock. A move belongs to what made it (`kind` and
// `ref_id`: a document, or an opening or adjustment of no document); an
// edit or delete of a document takes its moves out again (takeOut) rather
// than adding moves the other way, so the stock's value is worked as if the
// document had been typed right, or never, the first time (StockChain).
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
    // `kind` names the cause ("sale", "purchase", "return" of a credit note,
    // "adjustment", …); refId the document (0: none; a sale's, its invoice;
    // a return's, its credit note); an empty date means today (UTC).
    // `costPaise` is what goods that move at a cost of their own cost
    // (opening stock at its opening price, goods bought at their taxable
    // value, goods sent back to the vendor at theirs), signed as the move;
    // none for goods that leave or come back at the moving average
    // (store/stock_rule.h). The move keeps the product's purchase price as
    // it stands, what its goods leave at should no average ever have been
    // held. Returns whether the stock moved.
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

    // Takes the moves `moves` (their ids) out of the business's stock as if
    // they had never been written: each product's stock (and godown stock)
    // moves back by them and their days are worked again. Returns their
    // products.
    static QSet<qint64> takeOut(SqliteDb& db, qint64 businessId, const QList<qint64>& moves);
    // Takes `deltaMicro` (signed as the moves it comes out of) out of the
    // moves of `kind` that name no document of the product's `date`: what a
    // document saved before its moves named it moved. Any part not found
    // there moves the stock back in a move of its own.
    static void takeFromDay(SqliteDb& db, qint64 businessId, const QString& kind, qint64 productId,
                            const QString& date, qint64 deltaMicro);
    // The moves of `kind` a document (refId) made on `date` of `products`
    // (its lines'), for takeOut.
    static QList<qint64> movesOf(SqliteDb& db, qint64 businessId, const QString& kind, qint64 refId,
                                 const QString& date, const QList<qint64>& products);

    // The statements that turn a history written before documents took
    // their moves out into the moves that stand: each document's moves of a
    // product added up into one at its date, the goods its credit notes
    // brought back apart (kind 'return'), moves that name no document of a
    // day added up. `oneBusiness`: of business ?1, else of every business.
    // A schema step and older backups run it; never change it once shipped.
    static QString standingMovesSql(bool oneBusiness);

    // What goods in stock are worth changes by `costPaise` (signed), none of
    // them moving: a debit note by value lowering what a bill's goods cost
    // (Figures::debitNoteCosts). A move of no quantity, so the moving average
    // carries the cost from its date. Products that keep no stock carry none.
    static void cost(SqliteDb& db, qint64 businessId, qint64 productId, qint64 costPaise,
                     const QString& kind, qint64 refId, const QString& date);
    // Takes back the cost moves of `kind` a document (refId) made.
    static void dropCosts(SqliteDb& db, qint64 businessId, const QString& kind, qint64 refId);

private:
    // Each product's stock moved by its sum (product → micro-units); a
    // product of another business stays as it is, and so does one that
    // keeps no stock when `onlyTracked`. Returns the products moved.
    static QSet<qint64> shift(SqliteDb& db, qint64 businessId, const QList<qint64>& products,
                              const QHash<qint64, qint64>& sums, bool onlyTracked,
                              QHash<qint64, qint64>* prices = nullptr);
};

}  // namespace srv
