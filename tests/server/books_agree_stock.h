#pragma once

// The stock across time: each product's value worked by the walk itself at a
// moving average cost, in date order, from the stock moves its documents
// made, and the figures that must agree with it (the closing stock, each
// product's row of the stock summary, the cost of goods of any period, a
// period with only goods bought costing nothing).

#include "server/books_agree_model.h"

#include "core/database/sqlite_db.h"

#include <QHash>
#include <iterator>
#include <map>

namespace test_books_agree {

namespace {

// n ÷ d to the paisa, halves away from zero.
qint64 shareOf(__int128 n, __int128 d) {
    if (d == 0)
        return 0;
    const bool negative = (n < 0) != (d < 0);
    const __int128 a = n < 0 ? -n : n, b = d < 0 ? -d : d;
    const qint64 q = qint64((2 * a + b) / (2 * b));
    return negative ? -q : q;
}

// Every product's value held after each of its moves, by day: what the walk
// works out for itself from the moves (their quantity, the cost of their
// own the documents gave them, the invoice a sale names), in date order and
// in the order they were made within a day:
// - in or out at a cost of its own: the value moves by that cost;
// - a cost with no quantity (a debit note by value): the value held moves
//   by it while any stock is held;
// - out at the average: its share of the value held (the last of the
//   stock, all of it);
// - goods of a sale brought back: in at what that sale took them out at;
//   other goods in without a cost, at the average;
// - no stock is worth nothing, stock never below nothing, a shortfall never
//   above; an average with no stock held is the last one held.
class StockWalk {
public:
    StockWalk(SqliteDb& db, qint64 businessId) {
        struct State {
            qint64 q = 0, v = 0, bq = 0, bv = 0;
            QHash<qint64, std::pair<qint64, qint64>> sold;  // invoice → value, quantity out
        };
        QHash<qint64, State> states;
        for (const QVariantMap& m :
             db.query(QStringLiteral("SELECT product_id, date, quantity_micro, kind, ref_id, "
                                     "cost_paise FROM stock_moves WHERE business_id = ? "
                                     "ORDER BY product_id, date, id"),
                      {businessId})) {
            const qint64 product = m.value("product_id").toLongLong();
            State& s = states[product];
            const qint64 x = m.value("quantity_micro").toLongLong();
            const QVariant own = m.value("cost_paise");
            const bool sale = m.value("kind").toString() == QLatin1String("sale");
            const qint64 invoice = sale ? m.value("ref_id").toLongLong() : 0;
            const qint64 bq = s.q != 0 ? s.q : s.bq, bv = s.q != 0 ? s.v : s.bv;
            const auto atAverage = [&](qint64 units) {
                return shareOf(__int128(bv) * units, bq);
            };
            qint64 moved = 0;
            if (x == 0)
                moved = s.q > 0 ? own.toLongLong() : 0;
            else if (!own.isNull())
                moved = own.toLongLong();
            else if (x < 0 && s.q + x == 0)
                moved = -s.v;
            else if (x > 0 && invoice > 0 && s.sold.contains(invoice)) {
                const auto [value, units] = s.sold.value(invoice);
                moved = units == x ? value : shareOf(__int128(value) * x, units);
            } else
                moved = atAverage(x);
            const qint64 q = s.q + x;
            const qint64 v = q == 0  ? 0
                             : q > 0 ? std::max<qint64>(0, s.v + moved)
                                     : std::min<qint64>(0, s.v + moved);
            if (x < 0 && invoice > 0)
                s.sold.insert(invoice, {s.v - v, -x});
            s.bq = q != 0 ? q : bq;
            s.bv = q != 0 ? v : bv;
            s.q = q;
            s.v = v;
            m_days[product][m.value("date").toString()] = {q, v};
        }
    }

    // The product's stock and value at the end of `day` (ISO).
    std::pair<qint64, qint64> held(qint64 product, const QString& day) const {
        const auto days = m_days.constFind(product);
        if (days == m_days.cend())
            return {0, 0};
        auto after = days->upper_bound(day);
        return after == days->cbegin() ? std::pair<qint64, qint64>{0, 0} : std::prev(after)->second;
    }
    qint64 value(qint64 product, const QString& day) const { return held(product, day).second; }
    // Whether some product's stock is below none at the end of `day`.
    bool anyShort(const QString& day) const {
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it)
            if (held(it.key(), day).first < 0)
                return true;
        return false;
    }
    // Every product's, added up.
    qint64 value(const QString& day) const {
        qint64 sum = 0;
        for (auto it = m_days.cbegin(); it != m_days.cend(); ++it) sum += value(it.key(), day);
        return sum;
    }
    qint64 value() const { return value(QStringLiteral("9999-12-31")); }

private:
    // product → day → stock and value held after it
    QHash<qint64, std::map<QString, std::pair<qint64, qint64>>> m_days;
};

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

const QList<Invariant> kStockInvariants = {
    {"closing stock = Σ each product's moving average, worked in date order", kOften,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         const StockWalk walk(db, c.businessId);
         QStringList wrong;
         if (const QString d = differ({"balance sheet", "the walk's moving average"},
                                      {closingStock(c.books), walk.value()});
             !d.isEmpty())
             wrong << d;
         for (const QJsonValue& r :
              c.books.all(QStringLiteral("/inventory.php?action=stock_summary&filter=all"))) {
             const QJsonObject row = r.toObject();
             if (const QString d = differ(
                     {row.value("name").toString() + QStringLiteral(" in the stock summary"),
                      "the walk's"},
                     {paiseOf(row.value("stock_value")),
                      walk.value(row.value("id").toInteger(), QStringLiteral("9999-12-31"))});
                 !d.isEmpty())
                 wrong << d;
         }
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"each period's cost of goods = stock at its start + purchases − stock at its end", kSeldom,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         const StockWalk walk(db, c.businessId);
         QStringList wrong;
         for (const auto& [from, to] : periodsChecked(c.today)) {
             // What the books bought (Purchases, direct expenses) and the
             // opening stock brought in, in the period.
             const qint64 bought =
                 db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.debit_paise - d.credit_paise), "
                                          "0) FROM ledger_account_days d JOIN ledger_accounts a "
                                          "ON a.id = d.account_id WHERE a.business_id = ? "
                                          "AND (a.system_key = 'purchases' "
                                          "OR a.parent_group = 'Direct Expenses') "
                                          "AND d.date BETWEEN ? AND ?"),
                           {c.businessId, iso(from), iso(to)})
                     .toLongLong() +
                 db.scalar(QStringLiteral("SELECT COALESCE(SUM(cost_paise), 0) FROM stock_moves "
                                          "WHERE business_id = ? AND kind = 'opening' "
                                          "AND date BETWEEN ? AND ?"),
                           {c.businessId, iso(from), iso(to)})
                     .toLongLong();
             const qint64 byWalk = walk.value(iso(from.addDays(-1))) + bought - walk.value(iso(to));
             if (const QString d =
                     differ({QStringLiteral("P&L %1..%2").arg(iso(from), iso(to)), "the walk's"},
                            {costOfGoods(c.books, from, to), byWalk});
                 !d.isEmpty())
                 wrong << d;
         }
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"a period with only goods bought costs nothing", kOften,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         const StockWalk walk(db, c.businessId);
         QStringList wrong;
         for (const auto& [from, to] : periodsOnlyBuying(c.today)) {
             // Only while nothing but goods bought (and bills undone) is dated
             // in it, and no stock was short at its start: goods sold before
             // they were bought cost what they did once they come.
             if (walk.anyShort(iso(from.addDays(-1))))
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
