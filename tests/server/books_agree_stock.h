#pragma once

// The stock across time: the walk's closing stock, stock summary, cost of
// goods of its periods and every invoice's cost are those of the documents
// that stand typed afresh into a new business (books_agree_replay.h); no
// unit held is worth less or more than the prices its units came in at; a
// period with only goods bought costs nothing.

#include "server/books_agree_model.h"
#include "server/books_agree_replay.h"

#include "core/database/sqlite_db.h"

#include <QHash>

namespace test_books_agree {

namespace {

qint64 closingStock(Books& books) {
    for (const QJsonValue& a : books.get(QStringLiteral("/accounting.php?action=balance_sheet"))
                                   .value("assets")
                                   .toArray())
        if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
            return paiseOf(a.toObject().value("debit"));
    return 0;
}

qint64 costOfGoods(Books& books, const QDate& from, const QDate& to) {
    return paiseOf(books
                       .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                                .arg(iso(from), iso(to)))
                       .value("data")
                       .toObject()
                       .value("purchase"));
}

// The periods the walk checks the cost of goods of: this financial year, the
// two before it (where the year-end steps buy and sell), this month, and
// the months of those steps.
QList<std::pair<QDate, QDate>> periodsChecked(const QDate& today) {
    const QDate year = fyStart(today);
    QList<std::pair<QDate, QDate>> out{
        {year, today},
        {year.addYears(-1), year.addDays(-1)},
        {year.addYears(-2), year.addYears(-1).addDays(-1)},
        {QDate(today.year(), today.month(), 1), today},
    };
    for (const QDate& month : {year.addYears(-2).addMonths(7), year.addYears(-2).addMonths(8),
                               year.addYears(-1).addMonths(-1), year.addYears(-1).addMonths(8)})
        out.append({month, month.addMonths(1).addDays(-1)});
    return out;
}

// Periods in which the year-end steps only buy: a month after goods bought
// in the month before were sold out, and the year after a year's end.
QList<std::pair<QDate, QDate>> periodsOnlyBuying(const QDate& today) {
    const QDate year = fyStart(today);
    const QDate december = year.addYears(-2).addMonths(8);
    return {{december, december.addMonths(1).addDays(-1)}, {year.addYears(-1), year.addDays(-1)}};
}

// Whether some product was short (held below none) at the end of `day`.
bool anyShort(SqliteDb& db, qint64 businessId, const QString& day) {
    return db
        .scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM stock_chain_days d WHERE "
                               "d.business_id = ?1 AND d.held_micro < 0 AND d.date = (SELECT "
                               "MAX(e.date) FROM stock_chain_days e WHERE e.business_id = ?1 "
                               "AND e.product_id = d.product_id AND e.date <= ?2))"),
                {businessId, day})
        .toBool();
}

int g_replays = 0;
// Every this many steps (and at the end) the walk's documents are typed
// afresh: a replay types them all, so it is the walk's dearest check.
constexpr int kReplayEvery = 100;

const QList<Invariant> kStockInvariants = {
    {"closing stock = Σ the stock summary's rows", kOften,
     [](Context& c) {
         qint64 rows = 0;
         for (const QJsonValue& r :
              c.books.all(QStringLiteral("/inventory.php?action=stock_summary&filter=all")))
             rows += paiseOf(r.toObject().value("stock_value"));
         return differ({"balance sheet", "the summary's rows"}, {closingStock(c.books), rows});
     }},
    {"the units held are worth what their units cost, never outside the prices paid", kOften,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         // Each product's cheapest and dearest unit price of the goods that
         // came in (a debit note by value cheapens them: down to nothing),
         // against what each of its days left held.
         const auto rows = db.query(
             QStringLiteral(
                 "WITH prices AS (SELECT v.product_id, MIN(1.0 * v.value_paise / v.quantity_micro) "
                 "AS cheapest, MAX(1.0 * v.value_paise / v.quantity_micro) AS dearest "
                 "FROM stock_move_values v WHERE v.business_id = ?1 AND v.quantity_micro > 0 "
                 "GROUP BY v.product_id), noted AS (SELECT DISTINCT product_id FROM stock_moves "
                 "WHERE business_id = ?1 AND kind = 'debit_note') "
                 "SELECT p.name, d.date, d.held_micro, d.held_paise, x.cheapest, x.dearest "
                 "FROM stock_chain_days d JOIN prices x ON x.product_id = d.product_id "
                 "JOIN products p ON p.id = d.product_id WHERE d.business_id = ?1 "
                 "AND d.held_micro > 0 AND (d.held_paise > d.held_micro * x.dearest + 1 "
                 "OR (d.held_paise < d.held_micro * x.cheapest - 1 AND d.product_id NOT IN "
                 "(SELECT product_id FROM noted))) LIMIT 3"),
             {c.businessId});
         QStringList wrong;
         for (const QVariantMap& r : rows)
             wrong << QStringLiteral("%1 on %2: %3 units worth %4, bought at %5 to %6 a unit")
                          .arg(r.value("name").toString(), r.value("date").toString())
                          .arg(r.value("held_micro").toDouble() / 1e6)
                          .arg(rupeesText(r.value("held_paise").toLongLong()))
                          .arg(r.value("cheapest").toDouble() * 1e4, 0, 'f', 2)
                          .arg(r.value("dearest").toDouble() * 1e4, 0, 'f', 2);
         return wrong.join(QStringLiteral("; "));
     }},
    {"the stock and its cost are those of the documents that stand, typed afresh", kReplayEvery,
     [](Context& c) {
         Replay replay(*c.server, c.token, c.dbPath, c.businessId, ++g_replays);
         return replay.differences(periodsChecked(c.today));
     }},
    {"a period with only goods bought costs nothing", kOften,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         QStringList wrong;
         for (const auto& [from, to] : periodsOnlyBuying(c.today)) {
             // Only while nothing but goods bought (and bills undone) is dated
             // in it, and no stock was short at its start: goods sold before
             // they were bought cost what they did once they come.
             if (anyShort(db, c.businessId, iso(from.addDays(-1))))
                 continue;
             const bool onlyBought =
                 db.scalar(QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM stock_moves "
                                          "WHERE business_id = ?1 AND date BETWEEN ?2 AND ?3 "
                                          "AND kind <> 'purchase') AND NOT EXISTS (SELECT 1 "
                                          "FROM sales_invoices WHERE business_id = ?1 "
                                          "AND deleted_at IS NULL AND date BETWEEN ?2 AND ?3) "
                                          "AND NOT EXISTS (SELECT 1 FROM debit_notes "
                                          "WHERE business_id = ?1 AND date BETWEEN ?2 AND ?3)"),
                           {c.businessId, iso(from), iso(to)})
                     .toBool();
             if (!onlyBought)
                 continue;
             if (const qint64 cost = costOfGoods(c.books, from, to); cost != 0)
                 wrong << QStringLiteral("%1..%2 costs %3 with no sale")
                              .arg(iso(from), iso(to), rupeesText(cost));
         }
         return wrong.join(QStringLiteral("; "));
     }},
};

}  // namespace

}  // namespace test_books_agree
