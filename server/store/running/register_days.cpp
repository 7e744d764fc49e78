/*
 * Keeps one row of sales sums per business and day by generating the trigger bodies from a single
 * template. Adding and removing an invoice are the same upsert with opposite signs, and an update
 * is a removal followed by an addition. The rebuild groups the invoices directly and must keep the
 * same filter and due expression as the template.
 */
#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// sales_register_days: the sales register's totals (count, total, paid, due
// by Figures::invoiceDue, CGST, SGST, IGST) of the live invoices that ask
// for payment, per day, so a period's totals add up a row a day.
RunningArea registerDays() {
    // "@" stands for the row the trigger sees, "~" for the sign.
    const QString move = QString::fromUtf8(R"SQL(
    INSERT INTO sales_register_days (business_id, day, invoices, total_paise, paid_paise,
                                     due_paise, cgst_paise, sgst_paise, igst_paise)
        SELECT @.business_id, @.date, ~1, ~@.total_paise, ~@.paid_paise, ~%2,
               ~@.cgst_paise, ~@.sgst_paise, ~@.igst_paise
         WHERE @.deleted_at IS NULL AND %1
        ON CONFLICT (business_id, day) DO UPDATE
        SET invoices = invoices + excluded.invoices,
            total_paise = total_paise + excluded.total_paise,
            paid_paise = paid_paise + excluded.paid_paise,
            due_paise = due_paise + excluded.due_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            igst_paise = igst_paise + excluded.igst_paise;
)SQL");
    // With "OLD" and "-" the template selects -1, -OLD.total_paise and so on, and the conflict
    // branch adds these to the day's row: an invoice changed from 1000 to 1200 adds -1000 and then
    // 1200. The sign stands directly before the due expression, so that text must hold together as
    // one operand to be negated whole.
    const auto of = [&](const char* row, const char* sign) {
        // The marks are replaced after arg has put in the Figures texts, so those texts must
        // contain no "@" or "~" of their own.
        const QString r = QLatin1String(row);
        return QString(move)
            .arg(Figures::asksPaymentSql(r), Figures::invoiceDueSql(r))
            .replace(QLatin1Char('@'), r)
            .replace(QLatin1Char('~'), QLatin1String(sign));
    };
    // OLD goes out before NEW comes in, each under its own date and filter, so an invoice moved to
    // another day leaves one row and joins the other. credited_paise is in the watched list
    // although it has no column in the table.
    const QString triggers =
        QStringLiteral(
            "CREATE TRIGGER sales_invoices_register_days_insert AFTER INSERT ON "
            "sales_invoices BEGIN\n") +
        of("NEW", "") +
        QStringLiteral(
            "END;\n"
            "CREATE TRIGGER sales_invoices_register_days_delete AFTER DELETE ON "
            "sales_invoices BEGIN\n") +
        of("OLD", "-") +
        QStringLiteral(
            "END;\n"
            "CREATE TRIGGER sales_invoices_register_days_update\n"
            "AFTER UPDATE OF business_id, date, deleted_at, invoice_type, total_paise, "
            "paid_paise,\n"
            "                credited_paise, cgst_paise, sgst_paise, igst_paise ON "
            "sales_invoices BEGIN\n") +
        of("OLD", "-") + of("NEW", "") + QStringLiteral("END;\n");
    // The empty row name asks for the expressions without a NEW or OLD row, as this statement
    // reads sales_invoices itself. Grouping by 1, 2 is by business and date, so days without a
    // matching invoice get no row.
    const QString rebuild =
        QString::fromUtf8(R"SQL(
DELETE FROM sales_register_days WHERE business_id = ?1;
INSERT INTO sales_register_days (business_id, day, invoices, total_paise, paid_paise, due_paise,
                                 cgst_paise, sgst_paise, igst_paise)
    SELECT business_id, date, COUNT(*), SUM(total_paise), SUM(paid_paise), SUM(%2),
           SUM(cgst_paise), SUM(sgst_paise), SUM(igst_paise)
      FROM sales_invoices WHERE business_id = ?1 AND deleted_at IS NULL AND %1 GROUP BY 1, 2;
)SQL")
            .arg(Figures::asksPaymentSql(QString()), Figures::invoiceDueSql(QString()));
    // Every summed column is listed as a figure, so a day is passed over in the check only when
    // all of them are 0.
    return {
        QStringLiteral("register days"),
        triggers,
        rebuild,
        {
            {QStringLiteral("sales_register_days"), QStringLiteral("sales_register_days"),
             QStringLiteral("day, invoices, total_paise, paid_paise, due_paise, cgst_paise, "
                            "sgst_paise, igst_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("invoices, total_paise, paid_paise, due_paise, cgst_paise, "
                            "sgst_paise, igst_paise")},
        },
    };
}

}  // namespace srv::running
