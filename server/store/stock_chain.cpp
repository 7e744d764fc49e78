/*
 * Brings the stock figures of a business up to date by working its queued products again, day by
 * day, from the date each queue row names. rework takes a product from stock_rework and hands it
 * to ProductWork, which loads the state left by the last day before that date, then passes it
 * through the later days, each starting from what the one before left. Results go to
 * stock_chain_days and stock_move_values, and are written only where they differ from what is
 * kept. A deadline can stop the work between two days, and the queue row then remembers where to
 * go on. requireCurrent is the entry for readers: it works the queue on the spot, or throws when
 * the connection cannot write.
 */
#include "store/stock_chain.h"

#include "core/database/sqlite_db.h"
#include "store/sql_rows.h"
#include "store/stock_rule.h"

#include <sqlite3.h>

#include <QHash>
#include <QList>
#include <map>

namespace srv {

namespace {

using stock::State;
using stock::Worth;

// Moves read at once: a slice of the lock reads little beyond what it works.
constexpr int kMovesAtOnce = 256;

// A move as the chain reads it, with what its row holds now.
struct MoveRow {
    stock::Move move;
    QString date;
    qint64 value = 0;    // what its row of stock_move_values holds
    qint64 invoice = 0;  // the invoice its value goes into (0: none)
};

// A day's row of stock_chain_days.
struct DayRow {
    State state;
    qint64 change = 0, difference = 0;
    // Compares the state, the change and the difference together, so workDay can leave a row alone
    // when working it again gave the same figures.
    bool operator==(const DayRow&) const = default;
};

// `at` is the column where the day's ten figures start: 0 in stateBefore, 1 in daysKept, where the
// date comes first. Worth takes paise before micro, but last_micro is selected before last_paise,
// so that pair is read crosswise.
DayRow dayFrom(const SqlRows& r, int at) {
    DayRow d;
    d.state.held = r.integer(at);
    d.state.value = r.integer(at + 1);
    d.state.last = {r.integer(at + 3), r.integer(at + 2)};
    d.state.cheapest = {r.integer(at + 4), r.integer(at + 5)};
    d.state.dearest = {r.integer(at + 6), r.integer(at + 7)};
    d.change = r.integer(at + 8);
    d.difference = r.integer(at + 9);
    return d;
}

// The order is a contract: dayFrom reads these columns by position and writeDay binds its values
// in the same order, so a change here must be made in both.
const char* const kDayColumns =
    "held_micro, held_paise, last_micro, last_paise, cheapest_paise, cheapest_micro, "
    "dearest_paise, dearest_micro, change_paise, difference_paise";

// One product of one business, worked again from a date on.
class ProductWork {
public:
    ProductWork(SqliteDb& db, qint64 business, qint64 product)
        : m_db(db), m_business(business), m_product(product) {}

    // From `from` ('' for the first day) on, until done (true) or the
    // deadline passes after a day (false, with `from` the next day to work).
    bool run(QString& from, const QDeadlineTimer& deadline) {
        // Strays go before any day is worked, because saleOf and nextDate read stock_move_values
        // without looking at stock_moves and would still count them.
        if (from.isEmpty())
            dropStrays();
        // An empty `from` sorts before every date, so no earlier day is found and the work starts
        // from an empty state.
        m_state = stateBefore(from);
        for (;;) {
            const QList<MoveRow> moves = movesFrom(from);
            const QString last = moves.isEmpty() ? QString() : moves.last().date;
            // The days kept from `from` up to the last day read (all of them
            // when no move is left): a day that lost all its moves goes.
            const std::map<QString, DayRow> kept = daysKept(from, last);
            // Merges two lists sorted by date, the moves and the days kept. With moves on 1 and 3
            // March and days kept for 1 and 2 March, the 1st is worked against its old row, the
            // 2nd has no moves and its row is deleted, and the 3rd is worked with no old row.
            auto day = kept.cbegin();
            qsizetype i = 0;
            while (i < moves.size() || day != kept.cend()) {
                const QString date =
                    i < moves.size() && (day == kept.cend() || moves[i].date <= day->first)
                        ? moves[i].date
                        : day->first;
                QList<MoveRow> ofDay;
                while (i < moves.size() && moves[i].date == date) ofDay << moves[i++];
                const DayRow* was =
                    day != kept.cend() && day->first == date ? &day->second : nullptr;
                // Stepping on leaves `was` valid: it points into the map, which does not change
                // during the pass.
                if (was)
                    ++day;
                workDay(date, ofDay, was);
                // Checked after the day's work, not before, so even a deadline already past moves
                // the product on by one day and repeated calls come to an end.
                if (deadline.hasExpired()) {
                    const QString next = nextDate(date);
                    if (next.isEmpty())
                        return true;
                    from = next;
                    return false;
                }
            }
            // With no moves left, daysKept was read without an end date, so the loop above has
            // already removed the remaining days.
            if (last.isEmpty())
                return true;
            from = nextDate(last);
            if (from.isEmpty())
                return true;
        }
    }

private:
    // Values of moves no longer there, when the product is worked whole (a
    // database whose values were not kept move by move): their cost comes
    // off their invoice.
    void dropStrays() {
        // The subquery lists the moves of this product, so a value whose move now belongs to
        // another product goes too.
        m_db.execute(QStringLiteral("DELETE FROM stock_move_values WHERE business_id = ? "
                                    "AND product_id = ? AND move_id NOT IN (SELECT id FROM "
                                    "stock_moves WHERE product_id = ?)"),
                     {m_business, m_product, m_product});
    }

    State stateBefore(const QString& from) {
        SqlRows r(m_db,
                  QStringLiteral("SELECT %1 FROM stock_chain_days WHERE business_id = ? "
                                 "AND product_id = ? AND date < ? ORDER BY date DESC LIMIT 1")
                      .arg(QLatin1String(kDayColumns)),
                  {m_business, m_product, from});
        // Only the latest earlier day is needed, since its row holds the whole state carried
        // forward. The figures are right only if the days before `from` are themselves up to date.
        return r.next() ? dayFrom(r, 0).state : State{};
    }

    // The moves from `from` on, a batch of whole days, in the product's order
    // (its rows of values: date, then the move).
    QList<MoveRow> movesFrom(const QString& from) {
        // The first arg() fills %1 with the price and leaves %2 for the comparison, which is
        // filled below: >= for a batch, = for a single day.
        const QString sql =
            QStringLiteral(
                "SELECT v.move_id, v.date, m.quantity_micro, m.cost_paise, m.kind = 'return', "
                "%1, v.value_paise, COALESCE(v.invoice_id, 0) FROM stock_move_values v "
                "JOIN stock_moves m ON m.id = v.move_id WHERE v.business_id = ? "
                "AND v.product_id = ? AND v.date %2 ? ORDER BY v.date, v.move_id")
                .arg(StockChain::priceOfSql(QStringLiteral("m")));
        QList<MoveRow> out;
        {
            SqlRows r(m_db,
                      sql.arg(QStringLiteral(">=")) + QStringLiteral(" LIMIT %1").arg(kMovesAtOnce),
                      {m_business, m_product, from});
            while (r.next()) out << rowOf(r);
        }
        // Fewer rows than the limit means the moves ran out, so the last day is whole. A full
        // batch may have been cut in the middle of a day.
        if (out.size() < kMovesAtOnce)
            return out;
        // The last day may go on beyond the batch: it is read whole, or left
        // to the next batch when the batch holds an earlier day.
        const QString last = out.last().date;
        // If 250 of 256 moves fall on earlier days and 6 on the last one, the 6 are dropped and
        // run finds their date again through nextDate.
        if (out.first().date != last) {
            while (!out.isEmpty() && out.last().date == last) out.removeLast();
            return out;
        }
        // The whole batch is one day, so dropping it would leave nothing and the work would not
        // advance. The day is read again without a limit, from an empty list so that no move
        // counts twice.
        out.clear();
        SqlRows r(m_db, sql.arg(QStringLiteral("=")), {m_business, m_product, last});
        while (r.next()) out << rowOf(r);
        return out;
    }

    MoveRow rowOf(const SqlRows& r) {
        MoveRow m;
        m.move.id = r.integer(0);
        m.date = r.text(1);
        m.move.quantity = r.integer(2);
        m.move.cost = r.integer(3);
        // A NULL cost reads as 0 through integer(), so whether the move has a cost is passed
        // separately from the amount.
        m.move.step = stock::stepOf(m.move.quantity, !r.isNull(3), r.integer(4) != 0);
        m.move.pricePaise = r.integer(5);
        m.value = r.integer(6);
        m.invoice = r.integer(7);
        m.move.invoice = m.invoice;
        return m;
    }

    // The days kept from `from` to `to` (to the end when `to` is empty).
    std::map<QString, DayRow> daysKept(const QString& from, const QString& to) {
        std::map<QString, DayRow> out;
        SqlRows r(m_db,
                  QStringLiteral("SELECT date, %1 FROM stock_chain_days WHERE business_id = ? "
                                 "AND product_id = ? AND date >= ? AND date <= ? ORDER BY date")
                      .arg(QLatin1String(kDayColumns)),
                  {m_business, m_product, from, to.isEmpty() ? QStringLiteral("9999-12-31") : to});
        while (r.next()) out.emplace(r.text(0), dayFrom(r, 1));
        return out;
    }

    // The first day after `date` with a move or a day kept.
    QString nextDate(const QString& date) {
        // MIN over no rows is NULL and the outer MIN skips it, so either table alone can give the
        // date. When both have none, the result is an empty string, which callers take as the end.
        return m_db
            .scalar(QStringLiteral("SELECT MIN(d) FROM (SELECT MIN(date) AS d FROM "
                                   "stock_move_values WHERE business_id = ?3 AND product_id = ?1 "
                                   "AND date > ?2 UNION ALL SELECT MIN(date) FROM "
                                   "stock_chain_days WHERE business_id = ?3 AND product_id = ?1 "
                                   "AND date > ?2)"),
                    {m_product, date, m_business})
            .toString();
    }

    // What the product's sale on `invoice` took out, from what its moves
    // carry now (the days before this one are worked already).
    std::optional<Worth> saleOf(qint64 invoice) {
        // Quantities going out are negative, so the sums are negated: rows of -3000000 and
        // -1000000 micro valued at -4500 and -1500 paise give 6000 paise for 4000000 micro.
        // INDEXED BY makes SQLite refuse the query if that index is missing, so the index cannot
        // be dropped or renamed alone.
        SqlRows r(m_db,
                  QStringLiteral("SELECT -SUM(value_paise), -SUM(quantity_micro) FROM "
                                 "stock_move_values INDEXED BY stock_move_values_invoices "
                                 "WHERE invoice_id = ? AND product_id = ? AND quantity_micro < 0"),
                  {invoice, m_product});
        // A SUM without GROUP BY returns a row even when nothing matched, with NULL in it, so
        // next() alone does not tell that there was no sale.
        if (!r.next() || r.isNull(1))
            return std::nullopt;
        return Worth{r.integer(0), r.integer(1)};
    }

    void workDay(const QString& date, const QList<MoveRow>& moves, const DayRow* was) {
        // m_state is left as it is, so the next day starts from the last day that had moves.
        if (moves.isEmpty()) {
            m_db.execute(QStringLiteral("DELETE FROM stock_chain_days WHERE business_id = ? "
                                        "AND product_id = ? AND date = ?"),
                         {m_business, m_product, date});
            return;
        }
        QList<stock::Move> input;
        for (const MoveRow& m : moves) input << m.move;
        // The sale lookup runs before this day's new values are written back below.
        const stock::Day day =
            stock::workDay(m_state, input, [&](qint64 invoice) { return saleOf(invoice); });
        m_state = day.after;
        const DayRow now{day.after, day.change, day.difference};
        if (!was || !(*was == now))
            writeDay(date, now);
        QHash<qint64, qint64> values;
        for (const auto& [id, value] : day.values) values.insert(id, value);
        for (const MoveRow& m : moves) {
            // A move the day's result gives no value for gets 0, which replaces any older value in
            // its row.
            const qint64 value = values.value(m.move.id);
            if (m.value != value)
                m_db.execute(QStringLiteral("UPDATE stock_move_values SET value_paise = ? "
                                            "WHERE business_id = ? AND product_id = ? "
                                            "AND date = ? AND move_id = ?"),
                             {value, m_business, m_product, date, m.move.id});
        }
    }

    // Inserts the day or overwrites all ten figures of the row already there, so a new column must
    // be added to the update list as well as to kDayColumns and the bound values.
    void writeDay(const QString& date, const DayRow& d) {
        m_db.execute(
            QStringLiteral("INSERT INTO stock_chain_days (business_id, product_id, date, %1) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                           "ON CONFLICT (business_id, product_id, date) DO UPDATE SET "
                           "held_micro = excluded.held_micro, held_paise = excluded.held_paise, "
                           "last_micro = excluded.last_micro, last_paise = excluded.last_paise, "
                           "cheapest_paise = excluded.cheapest_paise, "
                           "cheapest_micro = excluded.cheapest_micro, "
                           "dearest_paise = excluded.dearest_paise, "
                           "dearest_micro = excluded.dearest_micro, "
                           "change_paise = excluded.change_paise, "
                           "difference_paise = excluded.difference_paise")
                .arg(QLatin1String(kDayColumns)),
            {m_business, m_product, date, d.state.held, d.state.value, d.state.last.micro,
             d.state.last.paise, d.state.cheapest.paise, d.state.cheapest.micro,
             d.state.dearest.paise, d.state.dearest.micro, d.change, d.difference});
    }

    SqliteDb& m_db;
    const qint64 m_business, m_product;
    State m_state;
};

}  // namespace

// `m` is the table name or alias of the move, put into the SQL as text. The result is NULL for
// kinds other than sale and return, and also when the invoice has no line of this product with its
// cost_paise still NULL.
QString StockChain::invoiceOfSql(const QString& m) {
    return QStringLiteral(
               "(SELECT i.invoice_id FROM sales_invoice_items i WHERE i.invoice_id = "
               "(CASE %1.kind WHEN 'sale' THEN %1.ref_id WHEN 'return' THEN (SELECT c.invoice_id "
               "FROM credit_notes c WHERE c.id = %1.ref_id) END) "
               "AND i.product_id = %1.product_id AND i.cost_paise IS NULL LIMIT 1)")
        .arg(m);
}

// Takes the move's own price first, then, for a sale only, the purchase price on a line of its
// invoice, then 0. A return without a price of its own therefore gets 0.
QString StockChain::priceOfSql(const QString& m) {
    return QStringLiteral(
               "COALESCE(%1.price_paise, CASE WHEN %1.kind = 'sale' THEN (SELECT "
               "i.purchase_price_paise FROM sales_invoice_items i WHERE i.invoice_id = "
               "%1.ref_id AND i.product_id = %1.product_id LIMIT 1) END, 0)")
        .arg(m);
}

// Returns true when nothing is left in the business's queue, and false when the deadline stopped
// it with work remaining.
bool StockChain::rework(SqliteDb& db, qint64 businessId, QDeadlineTimer deadline) {
    for (;;) {
        qint64 product = 0;
        QString from;
        {
            SqlRows r(db,
                      QStringLiteral("SELECT product_id, from_date FROM stock_rework "
                                     "WHERE business_id = ? LIMIT 1"),
                      {businessId});
            if (!r.next())
                return true;
            product = r.integer(0);
            from = r.text(1);
        }
        ProductWork work(db, businessId, product);
        if (!work.run(from, deadline)) {
            // If the deadline passes after 5 March and the next day with a move or a kept row is 9
            // March, from_date becomes 9 March. This must commit together with the days worked, or
            // the queue and the figures would disagree about how far the work got.
            db.execute(QStringLiteral("UPDATE stock_rework SET from_date = ? "
                                      "WHERE business_id = ? AND product_id = ?"),
                       {from, businessId, product});
            return false;
        }
        db.execute(QStringLiteral("DELETE FROM stock_rework WHERE business_id = ? "
                                  "AND product_id = ?"),
                   {businessId, product});
        // Starting another product would work at least one more day, so once time is up this only
        // reports whether any product is still queued.
        if (deadline.hasExpired())
            return current(db, businessId);
    }
}

void StockChain::requireCurrent(SqliteDb& db, qint64 businessId) {
    if (current(db, businessId))
        return;
    // A connection set to query_only cannot store the figures. ServerStore::current catches this,
    // waits for the business's re-work and runs the read again.
    if (db.scalar(QStringLiteral("PRAGMA query_only")).toLongLong() != 0)
        throw StockFiguresWaiting{businessId};
    // Non-zero means no transaction is open, so one is begun to keep the figures and the queue in
    // step. Inside an open one the work joins it, since SQLite does not nest BEGIN, and it then
    // commits or rolls back with the caller's writes.
    if (sqlite3_get_autocommit(db.handle()) != 0)
        db.transaction([&] { rework(db, businessId); });
    else
        rework(db, businessId);
}

// The query gives a row only while a product is queued, so a null result means the figures are up
// to date.
bool StockChain::current(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT 1 FROM stock_rework WHERE business_id = ? LIMIT 1"),
                {businessId})
        .isNull();
}

}  // namespace srv
