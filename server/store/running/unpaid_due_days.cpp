/*
 * Keeps one count per business and due day in unpaid_due_days, in step with sales_invoices. Three
 * triggers move the count as invoices are written, deleted or changed, and the rebuild counts one
 * business afresh from its invoices. Both take their condition and their day from the same two
 * Figures expressions, so a count kept row by row and one made afresh follow one rule.
 */
#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// How many invoices are unpaid (Figures::unpaidSql: live, asking for payment,
// with something due), per business and the day they fall due
// (Figures::dueDaySql: the due date, else the invoice date), so the overdue
// count (Figures::overdueCount) reads a row per day.
RunningArea unpaidDueDays() {
    // %1 and %2 are the unpaid test on NEW and OLD, %3 and %4 the due day of each. The update
    // trigger takes the old row off its day and then adds the new one, each only if it counts: an
    // unpaid invoice moved from the 10th to the 15th takes the 10th from 3 to 2 and the 15th from
    // 0 to 1, while one just paid off only leaves its day. A column that either expression comes
    // to read must also stand in the AFTER UPDATE OF list, or its changes would not reach the
    // counts. A day that falls to 0 keeps its row.
    const QString triggers = QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_unpaid_insert AFTER INSERT ON sales_invoices
WHEN %1 BEGIN
    INSERT INTO unpaid_due_days (business_id, due_day, invoices)
        VALUES (NEW.business_id, %3, 1)
        ON CONFLICT (business_id, due_day) DO UPDATE SET invoices = invoices + 1;
END;
CREATE TRIGGER sales_invoices_unpaid_delete AFTER DELETE ON sales_invoices
WHEN %2 BEGIN
    UPDATE unpaid_due_days SET invoices = invoices - 1
     WHERE business_id = OLD.business_id AND due_day = %4;
END;
CREATE TRIGGER sales_invoices_unpaid_update
AFTER UPDATE OF business_id, invoice_type, date, due_date, total_paise, paid_paise,
credited_paise, deleted_at ON sales_invoices BEGIN
    UPDATE unpaid_due_days SET invoices = invoices - 1
     WHERE %2 AND business_id = OLD.business_id AND due_day = %4;
    INSERT INTO unpaid_due_days (business_id, due_day, invoices)
        SELECT NEW.business_id, %3, 1 WHERE %1
        ON CONFLICT (business_id, due_day) DO UPDATE SET invoices = invoices + 1;
END;
)SQL")
                                 .arg(Figures::unpaidSql(QStringLiteral("NEW")),
                                      Figures::unpaidSql(QStringLiteral("OLD")),
                                      Figures::dueDaySql(QStringLiteral("NEW")),
                                      Figures::dueDaySql(QStringLiteral("OLD")));
    // The delete must come first, because the insert has no ON CONFLICT and a row left standing
    // would clash on business and day. GROUP BY 1, 2 groups by the selected business and due day,
    // so a day without unpaid invoices gets no row.
    const QString rebuild = QString::fromUtf8(R"SQL(
DELETE FROM unpaid_due_days WHERE business_id = ?1;
INSERT INTO unpaid_due_days (business_id, due_day, invoices)
    SELECT business_id, %2, COUNT(*) FROM sales_invoices
     WHERE business_id = ?1 AND %1 GROUP BY 1, 2;
)SQL")
                                .arg(Figures::unpaidSql(), Figures::dueDaySql());
    return {
        QStringLiteral("unpaid due days"),
        triggers,
        rebuild,
        {
            {QStringLiteral("unpaid_due_days"), QStringLiteral("unpaid_due_days"),
             QStringLiteral("due_day, invoices"), QStringLiteral("business_id = ?1"),
             QStringLiteral("invoices")},
        },
    };
}

}  // namespace srv::running
