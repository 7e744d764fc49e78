/*
 * Works out the money figures of a business: what bills and invoices still owe, sales profit,
 * stock value, cash and bank balances, and monthly GST with its set-off. Several rules stand here
 * twice, as C++ on plain values and as SQL text for queries, and a change to one side needs the
 * same change to its twin. The period figures mostly read running tables that hold a row per day
 * or month, so their cost doesn't grow with the number of documents. Figures that rest on the cost
 * of stock call StockChain::requireCurrent before they read. For GST, stored month rows are
 * gathered into a GstMonth, netted into outward tax and input credit, and passed month by month
 * through setOff, which hands leftover credit to the next month.
 */
#include "store/figures.h"

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/note_gst.h"
#include "store/sale_value.h"
#include "store/sql_rows.h"
#include "store/stock_chain.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace srv {

namespace {

// An empty alias gives bare column names, and "b" gives "b.", so the SQL texts write %1total_paise
// without a dot. The builders that write "%1." themselves (netSaleValueSql, netCostSql, heldSql)
// don't go through here and need a real alias.
QString prefixed(const QString& alias) {
    return alias.isEmpty() ? QString() : alias + QLatin1Char('.');
}

}  // namespace

// Overpayment doesn't show as a negative due: a total of 10000 with 1000 of TDS and 9500 paid
// leaves -500, which is returned as 0.
qint64 Figures::billDue(qint64 totalPaise, qint64 tdsPaise, qint64 paidPaise, qint64 debitedPaise) {
    return std::max<qint64>(0, totalPaise - tdsPaise - paidPaise - debitedPaise);
}

// A column absent from the map reads as 0, so the query behind `bill` must select all four;
// leaving out paid_paise would report a paid bill as owing.
qint64 Figures::billDue(const QVariantMap& bill) {
    return billDue(bill.value(QStringLiteral("total_paise")).toLongLong(),
                   bill.value(QStringLiteral("tds_amount_paise")).toLongLong(),
                   bill.value(QStringLiteral("paid_paise")).toLongLong(),
                   bill.value(QStringLiteral("debited_paise")).toLongLong());
}

// The due is tested first, so a bill with a total of 0 is PAID without a payment.
QString Figures::billStatus(qint64 totalPaise, qint64 tdsPaise, qint64 paidPaise,
                            qint64 debitedPaise) {
    if (billDue(totalPaise, tdsPaise, paidPaise, debitedPaise) <= 0)
        return QStringLiteral("PAID");
    // TDS lowers the due but doesn't count as a payment: a total of 10000 with 1000 of TDS and
    // nothing paid is UNPAID, with 9000 due.
    return paidPaise + debitedPaise > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("UNPAID");
}

QString Figures::billStatus(const QVariantMap& bill) {
    return billStatus(bill.value(QStringLiteral("total_paise")).toLongLong(),
                      bill.value(QStringLiteral("tds_amount_paise")).toLongLong(),
                      bill.value(QStringLiteral("paid_paise")).toLongLong(),
                      bill.value(QStringLiteral("debited_paise")).toLongLong());
}

// The SQL twin of billDue. MAX with two arguments is SQLite's scalar maximum, not the aggregate,
// and it yields NULL if a column is NULL, where the map overload reads 0.
QString Figures::billDueSql(const QString& alias) {
    const QString t = prefixed(alias);
    return QStringLiteral(
               "MAX(0, %1total_paise - %1tds_amount_paise - %1paid_paise - %1debited_paise)")
        .arg(t);
}

// The unclamped difference above 0 picks the same bills as billDue above 0. The text is a bare
// chain of ANDs, so put it in parentheses before joining it to an OR.
QString Figures::openBillSql(const QString& alias) {
    return QStringLiteral(
               "%1deleted_at IS NULL AND %1total_paise - %1tds_amount_paise - %1paid_paise - "
               "%1debited_paise > 0")
        .arg(prefixed(alias));
}

qint64 Figures::leftToTakeBack(qint64 totalPaise, qint64 takenPaise) {
    return std::max<qint64>(0, totalPaise - takenPaise);
}

// The invoice's counterpart of billDue, without a TDS term; credits lower the due just as payments
// do.
qint64 Figures::invoiceDue(qint64 totalPaise, qint64 paidPaise, qint64 creditedPaise) {
    return std::max<qint64>(0, totalPaise - paidPaise - creditedPaise);
}

qint64 Figures::invoiceDue(const QVariantMap& invoice) {
    return invoiceDue(invoice.value(QStringLiteral("total_paise")).toLongLong(),
                      invoice.value(QStringLiteral("paid_paise")).toLongLong(),
                      invoice.value(QStringLiteral("credited_paise")).toLongLong());
}

// As with bills, the due decides first, so an invoice credited in full is PAID even if no money
// came in.
QString Figures::invoiceStatus(qint64 totalPaise, qint64 paidPaise, qint64 creditedPaise) {
    if (invoiceDue(totalPaise, paidPaise, creditedPaise) <= 0)
        return QStringLiteral("PAID");
    return paidPaise + creditedPaise > 0 ? QStringLiteral("PARTIAL") : QStringLiteral("UNPAID");
}

QString Figures::invoiceStatus(const QVariantMap& invoice) {
    return invoiceStatus(invoice.value(QStringLiteral("total_paise")).toLongLong(),
                         invoice.value(QStringLiteral("paid_paise")).toLongLong(),
                         invoice.value(QStringLiteral("credited_paise")).toLongLong());
}

QString Figures::invoiceCreditedSql(const QString& alias) {
    return QStringLiteral("%1credited_paise").arg(prefixed(alias));
}

QString Figures::invoiceDueSql(const QString& alias) {
    const QString t = prefixed(alias);
    return QStringLiteral("MAX(0, %1total_paise - %1paid_paise - %1credited_paise)").arg(t);
}

// Any type other than PROFORMA asks for payment, an empty one included.
bool Figures::asksPayment(const QString& invoiceType) {
    return invoiceType != QLatin1String("PROFORMA");
}

QString Figures::asksPaymentSql(const QString& alias) {
    return QStringLiteral("%1invoice_type <> 'PROFORMA'").arg(prefixed(alias));
}

// Whether taxable_paise is NULL picks the column: a note without that split counts with its whole
// amount, one with it by its sale_paise. A stored 0 isn't NULL and so still takes sale_paise.
QString Figures::noteSaleValueSql(const QString& alias) {
    const QString t = prefixed(alias);
    return QStringLiteral(
               "(CASE WHEN %1taxable_paise IS NULL THEN %1amount_paise ELSE %1sale_paise END)")
        .arg(t);
}

// Quantities are in millionths of a unit, so price times quantity can outgrow 64 bits before the
// division; hence the 128-bit product.
qint64 Figures::lineCost(qint64 purchasePricePaise, qint64 quantityMicro) {
    const __int128 n = __int128(purchasePricePaise) * quantityMicro;
    __int128 whole = n / 1000000;
    const __int128 rest = n % 1000000;
    // Division truncates toward zero and the remainder keeps the sign of n, so its size is
    // compared and the step follows that sign. 333 paise for 1.5 units is 499500000 millionths:
    // 499 with 500000 over, which rounds to 500; for -1.5 units it is -500.
    if (2 * (rest < 0 ? -rest : rest) >= 1000000)
        whole += n < 0 ? -1 : 1;
    return qint64(whole);
}

// Returns (line id, cost) pairs in the invoice's line order. A line with a saved cost keeps it;
// the others divide between them what the invoice's stock moves took out for their product. The
// stock chain must be current first, since those move values are read as they stand.
QList<QPair<qint64, qint64>> Figures::lineCosts(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    StockChain::requireCurrent(db, businessId);
    struct Line {
        qint64 id, product, quantity;
        std::optional<qint64> saved;
    };
    QList<Line> lines;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT id, product_id, quantity_micro, cost_paise "
                                 "FROM sales_invoice_items WHERE invoice_id = ? "
                                 "ORDER BY position, id"),
                  {invoiceId});
        while (r.next())
            lines.append({r.integer(0), r.integer(1), r.integer(2),
                          r.isNull(3) ? std::nullopt : std::optional<qint64>(r.integer(3))});
    }
    // What the sale moves of each product took out, net of what came back,
    // and the quantity of the lines that share it.
    QHash<qint64, qint64> tookOut, quantity;
    {
        // The sum is negated because goods leaving stock carry a negative value, and costs are
        // wanted as positive figures. INDEXED BY makes SQLite refuse the statement if that index
        // is missing or can't serve it, so the index and this query must change together.
        SqlRows r(db,
                  QStringLiteral("SELECT product_id, -SUM(value_paise) FROM stock_move_values "
                                 "INDEXED BY stock_move_values_invoices WHERE invoice_id = ? "
                                 "GROUP BY product_id"),
                  {invoiceId});
        while (r.next()) tookOut.insert(r.integer(0), r.integer(1));
    }
    // Lines with a saved cost stay out of the shared quantity, because they take no part in the
    // division below.
    for (const Line& l : std::as_const(lines))
        if (!l.saved)
            quantity[l.product] += l.quantity;
    QList<QPair<qint64, qint64>> out;
    for (const Line& l : std::as_const(lines)) {
        if (l.saved) {
            out.append({l.id, *l.saved});
            continue;
        }
        // Both are references into the hashes, so each line sees what the earlier lines of its
        // product left. A product without stock moves starts at 0, and its lines cost 0.
        qint64& left = tookOut[l.product];
        qint64& shared = quantity[l.product];
        // This line's share of what is left, by quantity, halves away from zero.
        qint64 part = left;
        // The last line of a product has the whole remaining quantity and takes the remainder
        // undivided, so the parts add up exactly to what was taken out. With 100 over three equal
        // lines the parts are 33, then 34 of the remaining 67, then 33. The test for 0 also keeps
        // the division below from dividing by zero.
        if (shared != l.quantity && shared != 0) {
            const __int128 n = __int128(left) * l.quantity;
            const __int128 a = n < 0 ? -n : n;
            const qint64 q = qint64((2 * a + shared) / (2 * __int128(shared)));
            part = n < 0 ? -q : q;
        }
        left -= part;
        shared -= l.quantity;
        out.append({l.id, part});
    }
    return out;
}

bool Figures::broughtBack(const QVariantMap& invoice) {
    return invoice.value(QStringLiteral("returned")).toLongLong() > 0;
}

// A returned invoice is worth 0 outright, and its credit isn't subtracted on top, which would push
// the value below zero. Otherwise the taxable part of its credits comes off the sale value.
qint64 Figures::netSaleValue(const QVariantMap& invoice) {
    const auto paise = [&](const char* column) {
        return invoice.value(QLatin1String(column)).toLongLong();
    };
    if (broughtBack(invoice))
        return 0;
    return SaleValue::of(paise("subtotal_paise"), paise("total_tax_paise"),
                         paise("flat_discount_paise")) -
           paise("credit_taxable_paise");
}

// Goes with netSaleValue: a returned invoice loses its cost along with its sale, so its profit is
// 0 and not a loss.
qint64 Figures::netCost(const QVariantMap& invoice, qint64 costPaise) {
    return broughtBack(invoice) ? 0 : costPaise;
}

// The SQL twin of netSaleValue. Both texts go in through one arg call, so a percent mark inside
// the inserted expression isn't taken for a placeholder.
QString Figures::netSaleValueSql(const QString& alias) {
    return QStringLiteral(
               "(CASE WHEN %1.returned > 0 THEN 0 ELSE %2 - %1.credit_taxable_paise END)")
        .arg(alias, SaleValue::sql(alias));
}

QString Figures::netCostSql(const QString& alias, const QString& costSql) {
    return QStringLiteral("(CASE WHEN %1.returned > 0 THEN 0 ELSE %2 END)").arg(alias, costSql);
}

// Splits the period into whole months, read from the month table, and the loose days at either
// end, read from the day table, so a long period reads few rows. Both dates count as inside. An
// unreadable date, or a start after the end, gives an empty result.
QHash<qint64, Figures::CustomerProfit> Figures::salesProfitByCustomer(SqliteDb& db,
                                                                      qint64 businessId,
                                                                      const QString& from,
                                                                      const QString& to) {
    StockChain::requireCurrent(db, businessId);
    QHash<qint64, CustomerProfit> out;
    const QDate first = QDate::fromString(from, Qt::ISODate);
    const QDate last = QDate::fromString(to, Qt::ISODate);
    if (!first.isValid() || !last.isValid() || first > last)
        return out;
    // The whole months of the period, and the days before and after them.
    const QDate monthsFrom =
        first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
    // Going back by the day of the month lands on the last day of the month before: 2024-03-15
    // less 15 days is 2024-02-29.
    const QDate monthsTo = last.day() == last.daysInMonth() ? last : last.addDays(-last.day());
    // ISO dates, and their first seven characters as months, sort as text in date order, which
    // BETWEEN relies on.
    const auto iso = [](const QDate& d) {
        return d.toString(Qt::ISODate);
    };
    struct Leg {
        const char* table;
        const char* column;
        QString from, to;
    };
    QList<Leg> legs;
    // The legs must not overlap, or invoices would count twice. 2024-01-15 to 2024-03-10 becomes
    // month 2024-02, days 01-15 to 01-31 and days 03-01 to 03-10.
    if (monthsFrom <= monthsTo) {
        legs.append(
            {"profit_month_customers", "month", iso(monthsFrom).left(7), iso(monthsTo).left(7)});
        if (first < monthsFrom)
            legs.append({"profit_day_customers", "day", from, iso(monthsFrom.addDays(-1))});
        if (monthsTo < last)
            legs.append({"profit_day_customers", "day", iso(monthsTo.addDays(1)), to});
    } else {
        // No whole month lies inside: for 2024-01-15 to 2024-02-10, monthsFrom is 02-01 and
        // monthsTo is 01-31, so the days alone cover the period.
        legs.append({"profit_day_customers", "day", from, to});
    }
    for (const Leg& leg : legs) {
        SqlRows r(db,
                  QStringLiteral("SELECT customer_id, invoices, total_paise, sale_paise, "
                                 "cost_paise FROM %1 WHERE business_id = ? "
                                 "AND %2 BETWEEN ? AND ?")
                      .arg(QLatin1String(leg.table), QLatin1String(leg.column)),
                  {businessId, leg.from, leg.to});
        while (r.next()) {
            // A customer may appear in several legs and on many days, so the rows are added up
            // under the customer's id.
            CustomerProfit& p = out[r.integer(0)];
            p.invoices += r.integer(1);
            p.totalPaise += r.integer(2);
            p.salePaise += r.integer(3);
            p.costPaise += r.integer(4);
        }
    }
    // Rows that add up to no invoices would otherwise leave a customer with no sales in the period
    // in the list.
    out.removeIf([](const auto& entry) { return entry.value().invoices == 0; });
    return out;
}

// Prices the quantity at the one purchase price given, whereas stockValue follows what the moves
// recorded.
qint64 Figures::stockValuePaise(qint64 stockMicro, qint64 purchasePricePaise) {
    return toPaise(Money::fromUnits(stockMicro) * fromPaise(purchasePricePaise));
}

// The rows hold changes, not balances, so the sum must run from the first day of the books; a
// lower date bound would give the change over a period instead of the value held.
Figures::StockValue Figures::stockValue(SqliteDb& db, qint64 businessId, const QString& asOf) {
    StockChain::requireCurrent(db, businessId);
    StockValue v;
    // What the moves of each day up to `asOf` changed the value held by: a
    // row a day, whatever the number of products and moves.
    v.value = db.scalar(QStringLiteral("SELECT COALESCE(SUM(value_paise), 0) FROM "
                                       "stock_value_days WHERE business_id = ? AND day <= ?"),
                        {businessId, asOf})
                  .toLongLong();
    // Opening stock is read from the moves themselves and counts from its own date, so one dated
    // after `asOf` is left out.
    v.opening = db.scalar(QStringLiteral("SELECT COALESCE(SUM(cost_paise), 0) FROM stock_moves "
                                         "INDEXED BY stock_moves_opening WHERE business_id = ? "
                                         "AND kind = 'opening' AND date <= ?"),
                          {businessId, asOf})
                    .toLongLong();
    return v;
}

// The stored sign is turned round: days that sum to -500 return 500. Both end dates are included.
qint64 Figures::stockDifferences(SqliteDb& db, qint64 businessId, const QString& from,
                                 const QString& to) {
    StockChain::requireCurrent(db, businessId);
    return -db.scalar(QStringLiteral("SELECT COALESCE(SUM(difference_paise), 0) FROM "
                                     "stock_value_days WHERE business_id = ? AND day >= ? "
                                     "AND day <= ?"),
                      {businessId, from, to})
                .toLongLong();
}

// With stock held, the cost comes from the held value and quantity; with none, from the base pair,
// so a product that has run out still has a unit cost. If both quantities are 0 there is nothing
// to divide by and the cost is 0. 3 units worth 1000 paise give 333.
qint64 Figures::Held::unitCostPaise() const {
    const qint64 q = quantity != 0 ? quantity : baseQuantity;
    const qint64 paise = quantity != 0 ? value : baseValue;
    if (q == 0)
        return 0;
    // value × one unit ÷ quantity, halves away from zero.
    const __int128 n = __int128(paise) * Money::kScale;
    __int128 whole = n / q;
    const __int128 rest = n % q;
    const __int128 d = q < 0 ? -__int128(q) : __int128(q);
    // The direction comes from the signs of n and q, not from `whole`, which is 0 for a result
    // such as -0.6 and has lost its sign. A negative quantity with a negative value gives a
    // positive cost.
    if (2 * (rest < 0 ? -rest : rest) >= d)
        whole += (n < 0) != (q < 0) ? -1 : 1;
    return qint64(whole);
}

// Packs four figures of the product's latest day into one JSON column, so a product list needs a
// single subquery for each row. The alias must name a table with business_id and the product's id.
// A product with no day on record gives NULL.
QString Figures::heldSql(const QString& alias) {
    return QStringLiteral(
               "(SELECT json_array(s.held_micro, s.held_paise, s.last_micro, s.last_paise) "
               "FROM stock_chain_days s WHERE s.business_id = %1.business_id "
               "AND s.product_id = %1.id ORDER BY s.date DESC LIMIT 1)")
        .arg(alias);
}

// Reads the array by position, so the order must stay that of heldSql's json_array. A NULL leaves
// Held at its defaults.
Figures::Held Figures::held(const QVariant& fromHeldSql) {
    Held h;
    if (fromHeldSql.isNull())
        return h;
    const QJsonArray a = QJsonDocument::fromJson(fromHeldSql.toString().toUtf8()).array();
    h.quantity = a.at(0).toInteger();
    h.value = a.at(1).toInteger();
    h.baseQuantity = a.at(2).toInteger();
    h.baseValue = a.at(3).toInteger();
    return h;
}

// Spreads a debit note's taxable amount over the bill's lines by their taxable value, then sums
// the shares by product. Lines without tracked stock carry product 0: they take their share but
// don't appear in the result. A note of 1000 on lines of 300 (tracked) and 700 (untracked) returns
// 300 for the tracked product.
QList<QPair<qint64, qint64>> Figures::debitNoteCosts(SqliteDb& db, qint64 billId,
                                                     qint64 taxablePaise) {
    // The bill's lines; those whose goods came into stock name their product.
    QList<qint64> products, weights;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT CASE WHEN p.track_stock = 1 THEN i.product_id ELSE 0 END, "
                                 "i.taxable_paise FROM purchase_bill_items i "
                                 "LEFT JOIN products p ON p.id = i.product_id "
                                 "WHERE i.bill_id = ? ORDER BY i.position, i.id"),
                  {billId});
        while (r.next()) {
            products << r.integer(0);
            weights << r.integer(1);
        }
    }
    QList<QPair<qint64, qint64>> out;
    if (products.isEmpty() || taxablePaise == 0)
        return out;
    __int128 whole = 0;
    for (qint64 w : weights) whole += w;
    QList<qint64> shares(weights.size(), 0);
    qint64 given = 0;
    // If the weights sum to 0 there is no proportion to go by; the loop is skipped and the first
    // line receives the whole amount below.
    for (qsizetype k = 0; k < weights.size() && whole != 0; ++k) {
        // taxable × weight ÷ whole, halves away from zero.
        const __int128 n = __int128(taxablePaise) * weights[k];
        const __int128 a = n < 0 ? -n : n, d = whole < 0 ? -whole : whole;
        const qint64 q = qint64((2 * a + d) / (2 * d));
        shares[k] = (n < 0) != (whole < 0) ? -q : q;
        given += shares[k];
    }
    // Rounding can leave the shares off the total, so the first line takes the difference: 100
    // over three equal lines gives 33 each, 99 in all, and the first becomes 34.
    shares[0] += taxablePaise - given;
    for (qsizetype k = 0; k < products.size(); ++k) {
        if (products[k] <= 0 || shares[k] == 0)
            continue;
        // A product on several lines becomes one entry, placed where it first appears on the bill.
        auto it = std::find_if(out.begin(), out.end(), [&](const QPair<qint64, qint64>& p) {
            return p.first == products[k];
        });
        if (it == out.end())
            out.append({products[k], shares[k]});
        else
            it->second += shares[k];
    }
    return out;
}

// An alert level of 0 switches the alert off, even when stock is at or below 0. Stock exactly at
// the level counts as low.
QString Figures::lowStockSql(const QString& alias) {
    const QString t = prefixed(alias);
    return QStringLiteral(
               "(%1low_stock_alert_micro > 0 AND %1stock_micro <= %1low_stock_alert_micro)")
        .arg(t);
}

// Sums movements from the start of the books, so the result is a balance at the end of `asOf`. A
// book without rows gets no group and keeps its default in Books.
Figures::Books Figures::books(SqliteDb& db, qint64 businessId, const QString& asOf) {
    // The books' movements per day (book_day_figures, kept by the triggers
    // on book_moves), up to `asOf`: a row a day whatever the history.
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT is_cash, SUM(in_paise - out_paise) AS amount "
                                "FROM book_day_figures WHERE business_id = ? AND is_cash IN (0, 1) "
                                "AND date <= ? "
                                "GROUP BY is_cash"),
                 {businessId, asOf});
    Books b;
    for (const QVariantMap& r : rows) {
        const qint64 amount = r.value(QStringLiteral("amount")).toLongLong();
        if (r.value(QStringLiteral("is_cash")).toLongLong() != 0)
            b.cash = amount;
        else
            b.bank = amount;
    }
    return b;
}

// An unset `cash` binds 0 and 1 and takes both books; a set one binds the same value twice, so one
// statement serves all three cases. The sums without GROUP BY yield a row of zeros when nothing
// matches, so value(0) finds a row.
Figures::BookMoves Figures::bookMoves(SqliteDb& db, qint64 businessId, const QString& from,
                                      const QString& to, std::optional<bool> cash) {
    // A row a book and day (book_day_figures), whatever the day's movements.
    const QVariantMap sums =
        db.query(QStringLiteral("SELECT COALESCE(SUM(moves), 0) AS moves, "
                                "COALESCE(SUM(in_paise), 0) AS in_paise, "
                                "COALESCE(SUM(out_paise), 0) AS out_paise "
                                "FROM book_day_figures WHERE business_id = ? "
                                "AND is_cash IN (?, ?) AND date >= ? AND date <= ?"),
                 {businessId, cash ? qint64(*cash) : qint64(0), cash ? qint64(*cash) : qint64(1),
                  from, to})
            .value(0);
    return {sums.value(QStringLiteral("moves")).toLongLong(),
            sums.value(QStringLiteral("in_paise")).toLongLong(),
            sums.value(QStringLiteral("out_paise")).toLongLong()};
}

// Has no date bound: the opening amounts of all the business's bank accounts count, whatever day a
// report is for.
qint64 Figures::bankOpenings(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(opening_paise), 0) FROM bank_accounts "
                               "WHERE business_id = ?"),
                {businessId})
        .toLongLong();
}

// A GSTIN decides first, whatever the amount or state. Without one, b2cl needs both an inter-state
// sale and a total above the threshold; a total equal to it is still b2c.
QString Figures::gstSegment(const QString& partyGstin, bool interState, qint64 totalPaise) {
    if (!partyGstin.trimmed().isEmpty())
        return QStringLiteral("b2b");
    return interState && totalPaise > kB2clThresholdPaise ? QStringLiteral("b2cl")
                                                          : QStringLiteral("b2c");
}

// The cases must stay in gstSegment's order. A NULL GSTIN makes the first comparison NULL, which
// CASE takes as not met, so such a row moves on to the tests by state and amount.
QString Figures::gstSegmentSql(const QString& alias) {
    return QStringLiteral(
               "CASE WHEN trim(%1party_gstin) <> '' THEN 'b2b' "
               "WHEN %1is_inter_state <> 0 AND %1total_paise > %2 THEN 'b2cl' "
               "ELSE 'b2c' END")
        .arg(prefixed(alias))
        .arg(kB2clThresholdPaise);
}

namespace {

// A row of gst_month_figures into the month it belongs to.
void addSegment(Figures::GstMonth& m, const QString& segment, const Figures::GstSums& sums) {
    Figures::GstSums* into = segment == QLatin1String("b2b")            ? &m.b2b
                             : segment == QLatin1String("b2cl")         ? &m.b2cl
                             : segment == QLatin1String("b2c")          ? &m.b2c
                             : segment == QLatin1String("bills")        ? &m.bills
                             : segment == QLatin1String("credit_notes") ? &m.credits
                             : segment == QLatin1String("debit_notes")  ? &m.debits
                                                                        : nullptr;
    // Assigns and doesn't add, so it counts on one row for each month and segment; a second would
    // replace the first. A segment not named above is passed over.
    if (into)
        *into = sums;
}

// The callers read these columns by position: month at 0, segment at 1, and the sums from 2 on
// through sumsAt. The closing space separates the table name from the WHERE added to it.
const char* const kMonthSegments =
    "SELECT month, segment, documents, taxable_paise, igst_paise, cgst_paise, sgst_paise "
    "FROM gst_month_figures ";

Figures::GstSums sumsAt(const SqlRows& r, int first) {
    Figures::GstSums s;
    s.documents = r.integer(first);
    s.taxable = r.integer(first + 1);
    s.igst = r.integer(first + 2);
    s.cgst = r.integer(first + 3);
    s.sgst = r.integer(first + 4);
    return s;
}

}  // namespace

// Invoice and bill sums come from the stored month rows, while the credit notes are split one by
// one here, to net them by segment and by rate.
Figures::GstMonth Figures::gstMonth(SqliteDb& db, qint64 businessId, const QString& month) {
    GstMonth m;
    {
        SqlRows r(
            db,
            QLatin1String(kMonthSegments) + QStringLiteral("WHERE business_id = ? AND month = ?"),
            {businessId, month});
        while (r.next()) addSegment(m, r.text(1), sumsAt(r, 2));
    }
    // Sorted by rate, so the month's rates come out in rising order.
    std::map<qint64, qint64> rates;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT segment, rate_micro, taxable_paise FROM gst_month_rates "
                                 "WHERE business_id = ? AND month = ? AND taxable_paise <> 0"),
                  {businessId, month});
        while (r.next()) {
            const qint64 rate = r.integer(1);
            const qint64 taxable = r.integer(2);
            rates[rate] += taxable;
            // Zero-rated value is kept by segment as well as in the rates; whatever is neither b2b
            // nor b2cl falls to nilB2c.
            if (rate == 0) {
                const QString segment = r.text(0);
                (segment == QLatin1String("b2b")    ? m.nilB2b
                 : segment == QLatin1String("b2cl") ? m.nilB2cl
                                                    : m.nilB2c) += taxable;
            }
        }
    }

    // Stepping to the next month and back a day finds the month's end at any length: 2024-02 gives
    // 2024-02-29.
    const QDate first = QDate::fromString(month + QStringLiteral("-01"), Qt::ISODate);
    const QString from = first.toString(Qt::ISODate);
    const QString to = first.addMonths(1).addDays(-1).toString(Qt::ISODate);
    const auto add = [](GstSums& into, const NoteGst::Split& s) {
        ++into.documents;
        into.taxable += s.taxable;
        into.igst += s.igst;
        into.cgst += s.cgst;
        into.sgst += s.sgst;
    };
    for (const NoteGst::Note& n : NoteGst::creditNotes(db, businessId, from, to)) {
        m.creditValue += n.split.value();
        // The note's segment is judged by documentTotal and not by the value of its own split, so
        // a small note can still fall under b2cl.
        const QString segment = gstSegment(n.partyGstin, n.interState, n.documentTotal);
        const bool b2b = segment == QLatin1String("b2b");
        const bool b2cl = segment == QLatin1String("b2cl");
        add(b2b ? m.creditB2b : b2cl ? m.creditB2cl : m.creditB2c, n.split);
        for (const NoteGst::Line& l : n.split.lines) {
            // Notes lower the rate and nil figures, yet are added up as positive sums in the
            // creditB2b, creditB2cl and creditB2c totals. A rate found only on notes ends up
            // negative.
            rates[l.rateMicro] -= l.taxable;
            if (l.rateMicro == 0)
                (b2b ? m.nilB2b : b2cl ? m.nilB2cl : m.nilB2c) -= l.taxable;
        }
    }
    // A rate whose sales and notes cancel out is dropped, since 0 tells nothing.
    for (const auto& [rate, taxable] : rates)
        if (taxable != 0)
            m.rates.append({rate, taxable});
    return m;
}

// Credit left in one month pays tax in later ones, so the first month asked can't be worked out
// without the months before it.
QList<Figures::GstLedgerMonth> Figures::gstLedger(SqliteDb& db, qint64 businessId,
                                                  const QString& fromMonth,
                                                  const QString& toMonth) {
    // Every month of the books up to the last one asked, a few rows each.
    std::map<QString, GstMonth> months;
    {
        SqlRows r(db,
                  QLatin1String(kMonthSegments) +
                      QStringLiteral("WHERE business_id = ? AND month <= ? ORDER BY month"),
                  {businessId, toMonth});
        while (r.next()) addSegment(months[r.text(0)], r.text(1), sumsAt(r, 2));
    }
    QList<GstLedgerMonth> out;
    GstSums carried, notesCarried;
    // Updates `carried` and `notesCarried` as it goes, so it must run once for each month, in
    // rising order; a skipped or repeated month would spoil those after it.
    const auto setOffMonth = [&](const QString& key, const GstMonth& m) {
        GstLedgerMonth l;
        l.month = key;
        l.tax = m.outward();
        l.itc = m.itc();
        l.broughtForward = carried;
        l.notesBroughtForward = notesCarried;
        GstSums available = carried;
        available += l.itc;
        l.paid = setOff(l.tax, available, notesCarried);
        carried = l.paid.creditLeft;
        notesCarried = l.paid.notesLeft;
        return l;
    };
    // The months before the first asked carry their credit into it.
    auto it = months.cbegin();
    // The returned months are dropped; the calls are made for the carried credit they leave.
    // Months without rows may be missing here, as with no tax and no new credit the carry passes
    // through unchanged.
    for (; it != months.cend() && it->first < fromMonth; ++it) setOffMonth(it->first, it->second);
    const QDate last = QDate::fromString(toMonth + QStringLiteral("-01"), Qt::ISODate);
    // Walks the calendar and not the rows found, so a month without documents still gets an entry
    // showing the credit that passes through it.
    for (QDate d = QDate::fromString(fromMonth + QStringLiteral("-01"), Qt::ISODate);
         d.isValid() && d <= last; d = d.addMonths(1)) {
        const QString key = d.toString(QStringLiteral("yyyy-MM"));
        const auto found = months.find(key);
        out.append(setOffMonth(key, found == months.end() ? GstMonth() : found->second));
    }
    return out;
}

Figures::GstSums& Figures::GstSums::operator+=(const GstSums& o) {
    documents += o.documents;
    taxable += o.taxable;
    igst += o.igst;
    cgst += o.cgst;
    sgst += o.sgst;
    return *this;
}

// Results may be negative, for instance when a month's notes exceed its invoices; setOff is built
// to take such sums.
Figures::GstSums Figures::GstSums::operator-(const GstSums& o) const {
    GstSums d = *this;
    d.documents -= o.documents;
    d.taxable -= o.taxable;
    d.igst -= o.igst;
    d.cgst -= o.cgst;
    d.sgst -= o.sgst;
    return d;
}

// Credit notes count against the documents too, so `documents` here is invoices less notes, not a
// number of papers.
Figures::GstSums Figures::GstMonth::outward() const {
    GstSums invoices = b2b;
    invoices += b2c;
    invoices += b2cl;
    return invoices - credits;
}

Figures::GstSums Figures::GstMonth::itc() const {
    return bills - debits;
}

// Tax met by notes isn't part of this; it is what credit and cash paid. Document count and taxable
// value have no meaning for a payment and are cleared.
Figures::GstSums Figures::GstLedgerMonth::payable() const {
    GstSums p = paid.throughCredit;
    p += paid.cash;
    p.documents = 0;
    p.taxable = 0;
    return p;
}

Figures::GstSetOff Figures::setOff(const GstSums& tax, const GstSums& credit) {
    return setOff(tax, credit, GstSums());
}

// Pays each head's tax first from notes, then from credit, and the rest in cash. A negative credit
// becomes tax to pay: tax of 1000 with credit of -200 makes 1200.
Figures::GstSetOff Figures::setOff(const GstSums& tax, const GstSums& credit,
                                   const GstSums& notesBrought) {
    qint64 payI = std::max<qint64>(0, tax.igst) - std::min<qint64>(0, credit.igst);
    qint64 payC = std::max<qint64>(0, tax.cgst) - std::min<qint64>(0, credit.cgst);
    qint64 payS = std::max<qint64>(0, tax.sgst) - std::min<qint64>(0, credit.sgst);
    qint64 crI = std::max<qint64>(0, credit.igst);
    qint64 crC = std::max<qint64>(0, credit.cgst);
    qint64 crS = std::max<qint64>(0, credit.sgst);
    // Negative tax means notes outweighed sales: tax of -300 adds 300 to the notes' balance of
    // that head, while its amount to pay is 0.
    qint64 ntI = notesBrought.igst - std::min<qint64>(0, tax.igst);
    qint64 ntC = notesBrought.cgst - std::min<qint64>(0, tax.cgst);
    qint64 ntS = notesBrought.sgst - std::min<qint64>(0, tax.sgst);
    GstSetOff s;
    // Moves the smallest of what is there, what is owed and the limit, and takes it off both
    // sides, so nothing is used twice and neither side drops below zero.
    const auto use = [&](qint64& from, qint64& against, qint64& paid, qint64 upTo) {
        const qint64 u = std::min({from, against, upTo});
        from -= u;
        against -= u;
        paid += u;
    };
    constexpr qint64 kAll = std::numeric_limits<qint64>::max();
    // What notes took back is the head's own: it goes first, and only there.
    use(ntI, payI, s.throughNotes.igst, kAll);
    use(ntC, payC, s.throughNotes.cgst, kAll);
    use(ntS, payS, s.throughNotes.sgst, kAll);
    use(crI, payI, s.throughCredit.igst, kAll);
    // IGST credit goes first to the part of CGST and SGST that their own credit can't cover. With
    // 100 of IGST credit, 100 due on each, and 100 of CGST credit but none for SGST, it goes to
    // SGST and no cash is due; spent on CGST, it would leave SGST to cash and the CGST credit
    // idle.
    use(crI, payC, s.throughCredit.cgst, std::max<qint64>(0, payC - crC));
    use(crI, payS, s.throughCredit.sgst, std::max<qint64>(0, payS - crS));
    // What is left of the IGST credit is spent before the heads' own credit is touched, so that
    // own credit is what remains to carry forward.
    use(crI, payC, s.throughCredit.cgst, kAll);
    use(crI, payS, s.throughCredit.sgst, kAll);
    // CGST and SGST credit each pay their own head and then IGST, but not each other, as GST
    // doesn't allow that crossing. The order also lets CGST credit reach the remaining IGST before
    // SGST credit does.
    use(crC, payC, s.throughCredit.cgst, kAll);
    use(crC, payI, s.throughCredit.igst, kAll);
    use(crS, payS, s.throughCredit.sgst, kAll);
    use(crS, payI, s.throughCredit.igst, kAll);
    s.cash.igst = payI;
    s.cash.cgst = payC;
    s.cash.sgst = payS;
    // gstLedger passes these balances into the next month, credit and notes apart, because notes
    // can pay nothing but their own head.
    s.creditLeft.igst = crI;
    s.creditLeft.cgst = crC;
    s.creditLeft.sgst = crS;
    s.notesLeft.igst = ntI;
    s.notesLeft.cgst = ntC;
    s.notesLeft.sgst = ntS;
    return s;
}

// An empty due date is turned into NULL first, so both an empty and a missing one fall back to the
// document's own date.
QString Figures::dueDaySql(const QString& alias) {
    return QStringLiteral("COALESCE(NULLIF(%1due_date, ''), %1date)").arg(prefixed(alias));
}

// Combines the tests of asksPaymentSql and an open due with not being deleted; the unclamped
// difference above 0 agrees with invoiceDue above 0.
QString Figures::unpaidSql(const QString& alias) {
    return QStringLiteral(
               "%1deleted_at IS NULL AND %1invoice_type <> 'PROFORMA' AND %1total_paise - "
               "%1paid_paise - %1credited_paise > 0")
        .arg(prefixed(alias));
}

// Leaves one placeholder for today's date, which the caller binds. The comparison is strict, so an
// invoice due today isn't overdue yet.
QString Figures::overdueSql() {
    return QStringLiteral("%1 AND %2 < ?").arg(unpaidSql(), dueDaySql());
}

// Adds up the counts kept for each due day instead of testing invoices, and uses the same strict
// comparison as overdueSql so that count and list agree.
qint64 Figures::overdueCount(SqliteDb& db, qint64 businessId, const QString& today) {
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(invoices), 0) FROM unpaid_due_days "
                               "WHERE business_id = ? AND due_day < ?"),
                {businessId, today})
        .toLongLong();
}

}  // namespace srv
