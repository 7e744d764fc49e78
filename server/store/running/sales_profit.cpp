#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

namespace {

// The figures one invoice row adds, in the order of the tables' columns
// (invoices, total_paise, sale_paise, cost_paise): its sale value and cost
// net of its credit notes (Figures::netSaleValue and netCost).
QStringList figuresOf(const QString& row) {
    return {QStringLiteral("1"), QStringLiteral("%1.total_paise").arg(row),
            Figures::netSaleValueSql(row),
            Figures::netCostSql(row, QStringLiteral("%1.cost_paise").arg(row))};
}

const QStringList kColumns{QStringLiteral("invoices"), QStringLiteral("total_paise"),
                           QStringLiteral("sale_paise"), QStringLiteral("cost_paise")};

// A row that counts: live and asking for payment.
QString counts(const QString& row) {
    return QStringLiteral("%1.deleted_at IS NULL AND %2").arg(row, Figures::asksPaymentSql(row));
}

// Adds `values` (one per column) to the row of `table` keyed by `period`.
QString upsert(const QString& table, const QString& periodColumn, const QString& period,
               const QString& row, const QStringList& values, const QString& when) {
    QStringList sets;
    for (const QString& c : kColumns) sets << QStringLiteral("%1 = %1 + excluded.%1").arg(c);
    return QStringLiteral(
               "    INSERT INTO %1 (business_id, %2, customer_id, %3)\n"
               "        SELECT %4.business_id, %5, %4.customer_id, %6 WHERE %7\n"
               "        ON CONFLICT (business_id, %2, customer_id) DO UPDATE SET %8;\n")
        .arg(table, periodColumn, kColumns.join(QStringLiteral(", ")), row, period,
             values.join(QStringLiteral(", ")), when, sets.join(QStringLiteral(", ")));
}

// Every statement of a trigger body, once per table.
QString bothTables(
    const std::function<QString(const QString&, const QString&, const QString&)>& statement,
    const QString& row) {
    return statement(QStringLiteral("profit_month_customers"), QStringLiteral("month"),
                     QStringLiteral("substr(%1.date, 1, 7)").arg(row)) +
           statement(QStringLiteral("profit_day_customers"), QStringLiteral("day"),
                     QStringLiteral("%1.date").arg(row));
}

QStringList negated(const QStringList& values) {
    QStringList out;
    for (const QString& v : values) out << QStringLiteral("-(%1)").arg(v);
    return out;
}

}  // namespace

// What each customer's sales earned, by the rules of the profit reports
// (Figures::netSaleValue, netCost), per month ('YYYY-MM') in
// profit_month_customers and per day in profit_day_customers: the live
// invoices that ask for payment, their count and total, their sale value
// and cost net of their credit notes (Figures::salesProfitByCustomer reads
// them). A period reads its whole months and the days at its ends.
//
// An invoice's figures change with its cost (cost_paise: its lines and what
// the moving average took its goods out at) and with the notes against it
// (credit_taxable_paise, returned): when it stays the same customer's on the same day, one upsert
// adds the difference; otherwise the old row's figures come off and the new
// one's go on.
RunningArea salesProfit() {
    const QStringList newFigures = figuresOf(QStringLiteral("NEW"));
    const QStringList oldFigures = figuresOf(QStringLiteral("OLD"));
    QStringList delta;
    for (int i = 1; i < newFigures.size(); ++i)
        delta << QStringLiteral("(%1) - (%2)").arg(newFigures[i], oldFigures[i]);
    delta.prepend(QStringLiteral("0"));
    const QString sameRow =
        QStringLiteral(
            "NEW.business_id = OLD.business_id AND NEW.customer_id = OLD.customer_id "
            "AND NEW.date = OLD.date AND %1 AND %2")
            .arg(counts(QStringLiteral("NEW")), counts(QStringLiteral("OLD")));
    const QString figureColumns = QStringLiteral(
        "business_id, customer_id, date, invoice_type, deleted_at, total_paise, "
        "subtotal_paise, total_tax_paise, flat_discount_paise, cost_paise, "
        "credit_taxable_paise, returned");

    const QString insertBody = bothTables(
        [&](const QString& table, const QString& column, const QString& period) {
            return upsert(table, column, period, QStringLiteral("NEW"), newFigures,
                          QStringLiteral("true"));
        },
        QStringLiteral("NEW"));
    const QString deleteBody = bothTables(
        [&](const QString& table, const QString& column, const QString& period) {
            return upsert(table, column, period, QStringLiteral("OLD"), negated(oldFigures),
                          QStringLiteral("true"));
        },
        QStringLiteral("OLD"));
    const QString moveBody =
        bothTables(
            [&](const QString& table, const QString& column, const QString& period) {
                return upsert(table, column, period, QStringLiteral("OLD"), negated(oldFigures),
                              counts(QStringLiteral("OLD")));
            },
            QStringLiteral("OLD")) +
        bothTables(
            [&](const QString& table, const QString& column, const QString& period) {
                return upsert(table, column, period, QStringLiteral("NEW"), newFigures,
                              counts(QStringLiteral("NEW")));
            },
            QStringLiteral("NEW"));
    const QString changeBody = bothTables(
        [&](const QString& table, const QString& column, const QString& period) {
            return upsert(table, column, period, QStringLiteral("NEW"), delta,
                          QStringLiteral("true"));
        },
        QStringLiteral("NEW"));

    const QString triggers =
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_profit_insert AFTER INSERT ON sales_invoices\n"
            "WHEN %1 BEGIN\n%2END;\n")
            .arg(counts(QStringLiteral("NEW")), insertBody) +
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_profit_delete AFTER DELETE ON sales_invoices\n"
            "WHEN %1 BEGIN\n%2END;\n")
            .arg(counts(QStringLiteral("OLD")), deleteBody) +
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_profit_change\n"
            "AFTER UPDATE OF %1 ON sales_invoices\n"
            "WHEN %2 BEGIN\n%3END;\n")
            .arg(figureColumns, sameRow, changeBody) +
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_profit_move\n"
            "AFTER UPDATE OF %1 ON sales_invoices\n"
            "WHEN NOT (%2) BEGIN\n%3END;\n")
            .arg(figureColumns, sameRow, moveBody);

    QStringList sums;
    for (int i = 1; i < newFigures.size(); ++i)
        sums << QStringLiteral("SUM(%1)").arg(figuresOf(QStringLiteral("i"))[i]);
    const QString rebuildOf = QStringLiteral(
        "DELETE FROM %1 WHERE business_id = ?1;\n"
        "INSERT INTO %1 (business_id, %2, customer_id, %3)\n"
        "    SELECT i.business_id, %4, i.customer_id, COUNT(*), %5\n"
        "      FROM sales_invoices i WHERE i.business_id = ?1 AND %6 GROUP BY 1, 2, 3;\n");
    const QString cols = kColumns.join(QStringLiteral(", "));
    const QString rebuild =
        rebuildOf.arg(QStringLiteral("profit_month_customers"), QStringLiteral("month"), cols,
                      QStringLiteral("substr(i.date, 1, 7)"), sums.join(QStringLiteral(", ")),
                      counts(QStringLiteral("i"))) +
        rebuildOf.arg(QStringLiteral("profit_day_customers"), QStringLiteral("day"), cols,
                      QStringLiteral("i.date"), sums.join(QStringLiteral(", ")),
                      counts(QStringLiteral("i")));
    return {
        QStringLiteral("sales profit"),
        triggers,
        rebuild,
        {
            {QStringLiteral("profit_month_customers"), QStringLiteral("profit_month_customers"),
             QStringLiteral("month, customer_id, ") + cols, QStringLiteral("business_id = ?1"),
             cols},
            {QStringLiteral("profit_day_customers"), QStringLiteral("profit_day_customers"),
             QStringLiteral("day, customer_id, ") + cols, QStringLiteral("business_id = ?1"), cols},
        },
    };
}

}  // namespace srv::running
