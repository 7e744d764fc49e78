#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

namespace {

// The financial year (April to March) of a row's date, as the calendar year
// it starts in.
QString yearOf(const QString& row) {
    return QStringLiteral(
               "(CAST(substr(%1.date, 1, 4) AS INTEGER) - "
               "(CAST(substr(%1.date, 6, 2) AS INTEGER) < 4))")
        .arg(row);
}

QString counts(const QString& row) {
    return QStringLiteral("%1.deleted_at IS NULL AND %2").arg(row, Figures::asksPaymentSql(row));
}

}  // namespace

// How many live invoices that ask for payment carry each number in each
// financial year (sales_number_uses), so the GST return finds the numbers
// used more than once among the rows above one.
RunningArea invoiceNumbers() {
    const QString add =
        QStringLiteral(
            "    INSERT INTO sales_number_uses (business_id, year, invoice_number, uses)\n"
            "        SELECT NEW.business_id, %1, NEW.invoice_number, 1 WHERE %2\n"
            "        ON CONFLICT (business_id, year, invoice_number) DO UPDATE SET uses = uses + "
            "1;\n")
            .arg(yearOf(QStringLiteral("NEW")), counts(QStringLiteral("NEW")));
    const QString take = QStringLiteral(
                             "    UPDATE sales_number_uses SET uses = uses - 1\n"
                             "     WHERE %2 AND business_id = OLD.business_id AND year = %1\n"
                             "       AND invoice_number = OLD.invoice_number;\n")
                             .arg(yearOf(QStringLiteral("OLD")), counts(QStringLiteral("OLD")));
    const QString triggers =
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_number_insert AFTER INSERT ON sales_invoices\n"
            "BEGIN\n%1END;\n"
            "CREATE TRIGGER sales_invoices_number_delete AFTER DELETE ON sales_invoices\n"
            "BEGIN\n%2END;\n"
            "CREATE TRIGGER sales_invoices_number_update\n"
            "AFTER UPDATE OF business_id, invoice_number, date, invoice_type, deleted_at\n"
            "ON sales_invoices BEGIN\n%2%1END;\n")
            .arg(add, take);
    const QString rebuild =
        QStringLiteral(
            "DELETE FROM sales_number_uses WHERE business_id = ?1;\n"
            "INSERT INTO sales_number_uses (business_id, year, invoice_number, uses)\n"
            "    SELECT i.business_id, %1, i.invoice_number, COUNT(*)\n"
            "      FROM sales_invoices i WHERE i.business_id = ?1 AND %2 GROUP BY 1, 2, 3;\n")
            .arg(yearOf(QStringLiteral("i")), counts(QStringLiteral("i")));
    return {
        QStringLiteral("invoice numbers"),
        triggers,
        rebuild,
        {
            {QStringLiteral("sales_number_uses"), QStringLiteral("sales_number_uses"),
             QStringLiteral("year, invoice_number, uses"), QStringLiteral("business_id = ?1"),
             QStringLiteral("uses")},
        },
    };
}

}  // namespace srv::running
