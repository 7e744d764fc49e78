/*
 * Changes products' stock_micro and the stock_moves rows that account for it, together with what
 * the godowns hold. Lines come in through move or moveMany, which add them up per product, let
 * shift update the stock and insert rows just for the products shift reports as moved. Going back,
 * movesOf finds a document's move ids and takeOut returns their sum through the same shift before
 * deleting them. Stock and rows change in separate statements, so a call needs the caller's
 * transaction around it for the two to stay in step.
 */
#include "store/stock_moves.h"

#include "core/database/sqlite_db.h"
#include "store/document_write.h"
#include "store/sql_rows.h"
#include "store/stock_chain.h"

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
    // Runs after products.stock_micro was lowered, so a main share below zero shows here as a
    // positive shortfall. With 3 units left in all and 5 recorded in other godowns, the main share
    // is -2 and 2 units must come out of them.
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
        // No godown gives more than it holds. If the product's whole stock is negative, the
        // shortfall exceeds all that is held: the other godowns are emptied and the remainder
        // stays as a negative main share.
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

// Goes through moveMany as a list of one, so the rules on tracking, business and godowns stay in
// one place. A deltaMicro of 0 moves nothing and answers false.
bool StockMoves::move(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
                      const QString& kind, Source source, qint64 refId, const QString& date,
                      const QString& reason, std::optional<qint64> costPaise) {
    return moveMany(db, businessId, {{productId, deltaMicro, costPaise}}, kind, source, refId, date,
                    reason)
        .contains(productId);
}

// Changes the stock only: the caller must write, change or delete the matching stock_moves rows.
// `products` must not be empty, because the closing bracket overwrites the last comma of the JSON,
// as in [[7,-2000],[9,500]]. It must also name each product once, since UPDATE with FROM applies a
// single matching row per product.
QSet<qint64> StockMoves::shift(SqliteDb& db, qint64 businessId, const QList<qint64>& products,
                               const QHash<qint64, qint64>& sums, bool onlyTracked,
                               QHash<qint64, qint64>* prices) {
    QByteArray stockJson = "[";
    for (const qint64 product : products)
        stockJson += '[' + QByteArray::number(product) + ',' +
                     QByteArray::number(sums.value(product)) + "],";
    stockJson.back() = ']';
    QSet<qint64> moved;
    // RETURNING names just the rows updated, which is how callers learn which products were passed
    // over; a delta of 0 still returns its product. The unary plus keeps SQLite from using an
    // index on business_id, leaving the lookup to the product id.
    for (const QVariantMap& row :
         db.query(QStringLiteral("UPDATE products SET stock_micro = stock_micro + m.delta, "
                                 "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                 "FROM (SELECT value ->> 0 AS id, value ->> 1 AS delta "
                                 "FROM json_each(?)) AS m "
                                 "WHERE products.id = m.id AND +products.business_id = ?") +
                      (onlyTracked ? QStringLiteral(" AND products.track_stock = 1") : QString()) +
                      QStringLiteral(" RETURNING products.id, products.purchase_price_paise"),
                  {QString::fromLatin1(stockJson), businessId})) {
        const qint64 id = row.value(QStringLiteral("id")).toLongLong();
        moved.insert(id);
        if (prices)
            prices->insert(id, row.value(QStringLiteral("purchase_price_paise")).toLongLong());
    }
    // Decreases of products some other godown holds.
    QByteArray fallingJson = "[";
    for (const qint64 product : products) {
        if (sums.value(product) < 0 && moved.contains(product))
            fallingJson += QByteArray::number(product) + ',';
    }
    if (fallingJson.size() > 1) {
        fallingJson.back() = ']';
        // One read picks out the products held in another godown, so the queries of
        // drawFromOtherGodowns run just for those. It must follow the update, as the shortfall is
        // worked from the new stock.
        const auto held = db.query(
            QStringLiteral("SELECT DISTINCT product_id FROM godown_stock WHERE product_id IN "
                           "(SELECT value FROM json_each(?)) AND quantity_micro > 0"),
            {QString::fromLatin1(fallingJson)});
        for (const QVariantMap& row : held)
            drawFromOtherGodowns(db, row.value(QStringLiteral("product_id")).toLongLong());
    }
    return moved;
}

QSet<qint64> StockMoves::moveMany(SqliteDb& db, qint64 businessId, const QList<Move>& moves,
                                  const QString& kind, Source source, qint64 refId,
                                  const QString& date, const QString& reason) {
    // Each product's sum, in the order the moves name them.
    QList<qint64> products;
    QHash<qint64, qint64> sums;
    for (const Move& m : moves) {
        // A line of no quantity gets no row here even if it has a cost; a change of cost alone
        // goes through cost().
        if (m.deltaMicro == 0)
            continue;
        const auto it = sums.find(m.productId);
        if (it == sums.end()) {
            // Listed once, at its first mention, as shift requires. Moves of +5 and -5 sum to 0
            // but keep the product listed, so both rows are still written.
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
    QHash<qint64, qint64> prices;
    // The stock goes first because `moved` decides which moves get a row. The purchase prices come
    // back from the same update, which saves a second read of the products.
    const QSet<qint64> moved =
        shift(db, businessId, products, sums, source == Source::Document, &prices);
    if (moved.isEmpty())
        return moved;

    // A row a move, dated once.
    QList<const Move*> rows;
    rows.reserve(moves.size());
    for (const Move& m : moves) {
        if (m.deltaMicro != 0 && moved.contains(m.productId))
            rows << &m;
    }
    const QString day =
        date.isEmpty() ? db.scalar(QStringLiteral("SELECT date('now')")).toString() : date;
    // No document is stored as NULL, not 0: takeFromDay finds such moves by ref_id IS NULL.
    const QVariant ref = refId > 0 ? QVariant(refId) : QVariant();
    // The 9 must match both the column list and the values the lambda appends, in the same order.
    // A missing cost is written as NULL, which is not the same as 0: takeFromDay takes just moves
    // whose cost is NULL.
    DocumentWrite::insertRows(
        db,
        QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                       "quantity_micro, kind, ref_id, reason, cost_paise, price_paise) VALUES "),
        9, rows.size(), [&](qsizetype i, QVariantList& params) {
            const Move& m = *rows[i];
            params << businessId << m.productId << day << m.deltaMicro << kind << ref << reason
                   << (m.costPaise ? QVariant(*m.costPaise) : QVariant())
                   << prices.value(m.productId);
        });
    return moved;
}

QList<qint64> StockMoves::movesOf(SqliteDb& db, qint64 businessId, const QString& kind,
                                  qint64 refId, const QString& date,
                                  const QList<qint64>& products) {
    QByteArray json = "[";
    for (const qint64 product : products) json += QByteArray::number(product) + ',';
    if (json.size() == 1)
        return {};
    json.back() = ']';
    // By the day's moves of each product (the chain's own order), not by
    // reading every move of the kind.
    QList<qint64> out;
    // A move is found through its stock_move_values row under product and day, so `date` must be
    // the day the moves stand on, not a date the document has since been edited to.
    SqlRows r(db,
              QStringLiteral("SELECT m.id FROM stock_move_values v JOIN stock_moves m "
                             "ON m.id = v.move_id WHERE v.business_id = ? AND v.product_id IN "
                             "(SELECT value FROM json_each(?)) AND v.date = ? AND m.kind = ? "
                             "AND m.ref_id = ? ORDER BY m.id"),
              {businessId, QString::fromLatin1(json), date, kind, refId});
    while (r.next()) out << r.integer(0);
    return out;
}

QSet<qint64> StockMoves::takeOut(SqliteDb& db, qint64 businessId, const QList<qint64>& moves) {
    if (moves.isEmpty())
        return {};
    QByteArray json = "[";
    for (const qint64 id : moves) json += QByteArray::number(id) + ',';
    json.back() = ']';
    const QString ids = QString::fromLatin1(json);
    QList<qint64> products;
    QHash<qint64, qint64> sums;
    {
        // Negated, the sums are what goes back: sale moves of -3 and -2 return +5. The business
        // filter must match the DELETE's, or stock would go back for rows that stay.
        SqlRows r(db,
                  QStringLiteral("SELECT product_id, -SUM(quantity_micro) FROM stock_moves "
                                 "WHERE id IN (SELECT value FROM json_each(?)) "
                                 "AND business_id = ? GROUP BY product_id ORDER BY MIN(id)"),
                  {ids, businessId});
        while (r.next()) {
            products << r.integer(0);
            sums.insert(r.integer(0), r.integer(1));
        }
    }
    // Taken before the zero sums are removed, so a product whose moves cancel out, or that had
    // cost moves alone, is still reported although its stock does not change.
    const QSet<qint64> out(products.cbegin(), products.cend());
    // What the moves did to the stock comes off, whether or not the product
    // keeps stock now.
    products.removeIf([&](qint64 p) { return sums.value(p) == 0; });
    // Taking out a purchase lowers the stock, so shift may draw on the other godowns here too. The
    // rows are deleted afterwards because the sums are read from them.
    if (!products.isEmpty())
        shift(db, businessId, products, sums, false);
    db.execute(QStringLiteral("DELETE FROM stock_moves WHERE id IN (SELECT value FROM "
                              "json_each(?)) AND business_id = ?"),
               {ids, businessId});
    return out;
}

// Walks the day's matching moves by id, taking whole ones and cutting the last. To take -5 out of
// -3 and -4, the first goes whole and leaves -2; the second is cut to -2, putting 2 units back in
// stock, and takeOut returns the other 3, which makes 5 in all.
void StockMoves::takeFromDay(SqliteDb& db, qint64 businessId, const QString& kind, qint64 productId,
                             const QString& date, qint64 deltaMicro) {
    if (deltaMicro == 0)
        return;
    qint64 left = deltaMicro;  // what is still to come out, signed as the moves
    QList<qint64> whole;
    for (const QVariantMap& m :
         db.query(QStringLiteral("SELECT m.id, m.quantity_micro FROM stock_move_values v "
                                 "JOIN stock_moves m ON m.id = v.move_id WHERE v.business_id = ? "
                                 "AND v.product_id = ? AND v.date = ? AND m.kind = ? "
                                 "AND m.ref_id IS NULL AND m.cost_paise IS NULL ORDER BY m.id"),
                  {businessId, productId, date, kind})) {
        const qint64 quantity = m.value(QStringLiteral("quantity_micro")).toLongLong();
        // Moves the other way are passed over: subtracting one would push `left` further from
        // zero.
        if (left == 0 || (quantity < 0) != (left < 0))
            continue;
        const qint64 id = m.value(QStringLiteral("id")).toLongLong();
        if (std::abs(quantity) <= std::abs(left)) {
            whole << id;
            left -= quantity;
        } else {
            db.execute(QStringLiteral("UPDATE stock_moves SET quantity_micro = ? WHERE id = ?"),
                       {quantity - left, id});
            // The row has just changed by -left, so the stock changes by the same amount to keep
            // the two equal. `left` is cleared only after both have used it.
            shift(db, businessId, {productId}, {{productId, -left}}, false);
            left = 0;
        }
    }
    takeOut(db, businessId, whole);
    // If the day held just -3 of the -5, `left` is -2 and a move of +2 is written. Manual makes it
    // apply even to a product that does not track stock, as takeOut does.
    if (left != 0)
        move(db, businessId, productId, -left, kind, Source::Manual, 0, date);
}

// Returns the SQL text and runs nothing. For one business the caller binds its id as ?1; otherwise
// the condition becomes the constant 1. The temp tables are dropped at the end, so a later run on
// the same connection can create them again.
QString StockMoves::standingMovesSql(bool oneBusiness) {
    // One read of every move: the few that may have been undone or name no
    // document. A document's other moves are found by what indexes it (an
    // invoice's values, a return's note, a bill's days); one business's, by
    // reading its moves.
    const QString business = oneBusiness ? QStringLiteral("business_id = ?1") : QStringLiteral("1");
    const QString columns = QStringLiteral(
        "m.id, m.business_id, m.product_id, m.date, m.quantity_micro, m.kind, m.ref_id, "
        "m.cost_paise");
    // The original moves are needed as well as the reversing ones, since the sums run over both.
    // Purchases are looked up on the days of their negative moves and on the bill's own date, and
    // UNION drops the doubles. INDEXED BY makes SQLite refuse a statement whose named index is
    // missing, so dropping or renaming one of these indexes breaks the script.
    const QString documentMoves =
        oneBusiness
            ? QStringLiteral(
                  "SELECT %1 FROM stock_moves m WHERE m.business_id = ?1 "
                  "AND (m.kind, m.ref_id) IN (SELECT kind, ref_id FROM undone_documents)")
                  .arg(columns)
            : QStringLiteral(
                  "SELECT %1 FROM stock_move_values v INDEXED BY stock_move_values_invoices "
                  "JOIN stock_moves m ON m.id = v.move_id WHERE v.invoice_id IS NOT NULL "
                  "AND v.invoice_id IN (SELECT ref_id "
                  "FROM undone_documents WHERE kind = 'sale') AND m.kind = 'sale'\n"
                  "    UNION SELECT %1 FROM stock_moves m INDEXED BY stock_moves_returns "
                  "WHERE m.kind = 'purchase_return' AND m.ref_id IN (SELECT ref_id FROM "
                  "undone_documents WHERE kind = 'purchase_return')\n"
                  "    UNION SELECT %1 FROM (SELECT business_id, product_id, date, ref_id "
                  "FROM odd_moves WHERE kind = 'purchase' UNION SELECT b.business_id, "
                  "i.product_id, b.date, b.id FROM purchase_bills b JOIN purchase_bill_items i "
                  "ON i.bill_id = b.id WHERE b.id IN (SELECT ref_id FROM undone_documents "
                  "WHERE kind = 'purchase')) AS c JOIN stock_move_values v ON v.business_id = "
                  "c.business_id AND v.product_id = c.product_id AND v.date = c.date "
                  "JOIN stock_moves m ON m.id = v.move_id WHERE m.kind = 'purchase' "
                  "AND m.ref_id = c.ref_id")
                  .arg(columns);
    // Invoice moves of -5, +5, -3 and a credit note's +1 add up to -2; less the 1 brought back,
    // one sale move of -3 stands, and the note gets its own return move of +1. A sum of 0 gets no
    // row, so a wholly undone document leaves none. The cost stays NULL unless some move carried
    // one. The sums must be stored before the DELETEs, which remove the moves they come from. One
    // arg call fills all three places, so a %1 inside an inserted text is not replaced again.
    return QStringLiteral(R"SQL(
CREATE TEMP TABLE odd_moves AS
    SELECT id, business_id, product_id, date, quantity_micro, kind, ref_id, cost_paise
      FROM stock_moves
     WHERE %1 AND ((kind = 'sale' AND (quantity_micro > 0 OR ref_id IS NULL))
           OR (kind = 'purchase' AND quantity_micro < 0)
           OR kind IN ('purchase_return', 'adjustment'));
UPDATE stock_moves SET price_paise = (SELECT p.purchase_price_paise FROM products p
                                       WHERE p.id = stock_moves.product_id)
 WHERE id IN (SELECT id FROM odd_moves WHERE kind IN ('adjustment', 'purchase_return'))
   AND price_paise IS NULL;
CREATE TEMP TABLE undone_documents AS
    SELECT DISTINCT kind, ref_id FROM odd_moves
     WHERE ref_id IS NOT NULL
       AND ((kind = 'sale' AND quantity_micro > 0) OR (kind = 'purchase' AND quantity_micro < 0)
            OR (kind = 'purchase_return' AND quantity_micro > 0));
CREATE TEMP TABLE undone_moves AS
    %2;
CREATE TEMP TABLE brought_back AS
    SELECT c.business_id, c.id AS note, c.invoice_id, i.product_id, c.date,
           SUM(i.quantity_micro) AS quantity
      FROM credit_notes c JOIN credit_note_items i ON i.credit_note_id = c.id
     WHERE c.invoice_id IN (SELECT ref_id FROM undone_documents WHERE kind = 'sale')
       AND EXISTS (SELECT 1 FROM undone_moves u WHERE u.kind = 'sale'
                    AND u.ref_id = c.invoice_id AND u.product_id = i.product_id
                    AND u.quantity_micro > 0)
     GROUP BY c.id, i.product_id;
CREATE TEMP TABLE standing_moves AS
    SELECT u.business_id, u.kind, u.ref_id, u.product_id,
           SUM(u.quantity_micro) - (CASE WHEN u.kind = 'sale' THEN COALESCE((SELECT SUM(b.quantity)
               FROM brought_back b WHERE b.invoice_id = u.ref_id AND b.product_id = u.product_id), 0)
               ELSE 0 END) AS quantity,
           CASE WHEN COUNT(u.cost_paise) > 0 THEN SUM(u.cost_paise) END AS cost,
           COALESCE(CASE u.kind WHEN 'sale' THEN (SELECT date FROM sales_invoices WHERE id = u.ref_id)
                    WHEN 'purchase' THEN (SELECT date FROM purchase_bills WHERE id = u.ref_id)
                    ELSE (SELECT date FROM debit_notes WHERE id = u.ref_id) END,
                    MAX(u.date)) AS date
      FROM undone_moves u GROUP BY u.kind, u.ref_id, u.product_id;
CREATE TEMP TABLE unnamed_days AS
    SELECT business_id, product_id, date, SUM(quantity_micro) AS quantity
      FROM odd_moves WHERE kind = 'sale' AND ref_id IS NULL
     GROUP BY business_id, product_id, date HAVING COUNT(*) > 1;
CREATE TEMP TABLE replaced_moves AS
    SELECT id, business_id, product_id, date FROM undone_moves
    UNION ALL SELECT m.id, m.business_id, m.product_id, m.date FROM odd_moves m
      JOIN unnamed_days d ON d.business_id = m.business_id AND d.product_id = m.product_id
       AND d.date = m.date
     WHERE m.kind = 'sale' AND m.ref_id IS NULL;
CREATE TEMP TABLE first_new_move AS SELECT COALESCE(MAX(id), 0) + 1 AS id FROM stock_moves;
DELETE FROM stock_move_values WHERE (business_id, product_id, date, move_id) IN
    (SELECT business_id, product_id, date, id FROM replaced_moves);
DELETE FROM stock_moves WHERE id IN (SELECT id FROM replaced_moves);
INSERT INTO stock_moves (business_id, product_id, date, quantity_micro, kind, ref_id, cost_paise)
    SELECT business_id, product_id, date, quantity, kind, ref_id, cost FROM standing_moves
     WHERE quantity <> 0 ORDER BY date, ref_id, product_id;
INSERT INTO stock_moves (business_id, product_id, date, quantity_micro, kind, ref_id)
    SELECT business_id, product_id, date, quantity, 'return', note FROM brought_back
     ORDER BY date, note, product_id;
INSERT INTO stock_moves (business_id, product_id, date, quantity_micro, kind)
    SELECT business_id, product_id, date, quantity, 'sale' FROM unnamed_days
     WHERE quantity <> 0 ORDER BY date, product_id;
INSERT INTO stock_move_values (business_id, product_id, date, move_id, invoice_id, quantity_micro,
                               cost_paise)
    SELECT m.business_id, m.product_id, m.date, m.id, %3, m.quantity_micro, m.cost_paise
      FROM stock_moves m WHERE m.id >= (SELECT id FROM first_new_move);
DROP TABLE odd_moves;
DROP TABLE undone_documents;
DROP TABLE undone_moves;
DROP TABLE brought_back;
DROP TABLE standing_moves;
DROP TABLE unnamed_days;
DROP TABLE replaced_moves;
DROP TABLE first_new_move;
)SQL")
        .arg(business, documentMoves, StockChain::invoiceOfSql(QStringLiteral("m")));
}

void StockMoves::cost(SqliteDb& db, qint64 businessId, qint64 productId, qint64 costPaise,
                      const QString& kind, qint64 refId, const QString& date) {
    if (costPaise == 0)
        return;
    // Selecting from products makes the insert conditional: a product of another business, or one
    // that keeps no stock, yields no row. As the quantity is 0, stock_micro stays right without a
    // call to shift.
    db.execute(QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                              "quantity_micro, kind, ref_id, cost_paise) "
                              "SELECT ?1, id, COALESCE(NULLIF(?2, ''), date('now')), 0, ?3, ?4, ?5 "
                              "FROM products WHERE id = ?6 AND business_id = ?1 "
                              "AND track_stock = 1"),
               {businessId, date, kind, refId, costPaise, productId});
}

void StockMoves::dropCosts(SqliteDb& db, qint64 businessId, const QString& kind, qint64 refId) {
    // Quantity 0 sets the cost moves apart from moves of goods under the same kind and document,
    // which stay. Having moved nothing, they can be deleted without changing any stock.
    db.execute(QStringLiteral("DELETE FROM stock_moves INDEXED BY stock_moves_costs "
                              "WHERE ref_id = ? AND kind = ? AND quantity_micro = 0 "
                              "AND business_id = ?"),
               {refId, kind, businessId});
}

}  // namespace srv
