/*
 * Keeps two tables of daily purchase sums, one fed by the bill rows and one by the bill lines
 * joined to their bill. Small SQL pieces for adding and removing lines are built first and then
 * spliced into the triggers, so line and bill events share the same arithmetic. A line has no date
 * of its own, so its day is looked up in its bill, which makes the order of writes matter: a line
 * can be taken out only while its bill row is there and live. The rebuild computes both tables
 * from the documents and has to agree with the triggers in filters, grouping and due amount.
 */
#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// The purchase reports of a period read these: per business, day and vendor
// the live bills and their money (total, TDS withheld, paid, and what is
// still due, each bill's due by Figures::billDue); per business,
// day and item as billed (product, name, unit) the lines of live bills. A
// bill's lines move with its date and leave with it when it is deleted
// (before a bill row itself goes, its lines are taken out while they are
// still there). The lines of a bill's save count once, grouped, when the
// save ends (running::notWriting). Rows that fall to nothing stay; the reads
// skip them.
RunningArea purchaseFigures() {
    // A bill line into its day's row while its bill is live (NEW), or out of
    // it (OLD).
    const QString lineIn = QString::fromUtf8(
        R"SQL(    INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                       quantity_micro, gst_paise, total_paise)
        SELECT b.business_id, b.date, NEW.product_id, NEW.product_name, NEW.unit, 1,
               NEW.quantity_micro, NEW.gst_paise, NEW.total_paise
          FROM purchase_bills b WHERE b.id = NEW.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, day, product_id, product_name, unit) DO UPDATE
        SET lines = lines + 1, quantity_micro = quantity_micro + excluded.quantity_micro,
            gst_paise = gst_paise + excluded.gst_paise,
            total_paise = total_paise + excluded.total_paise;
)SQL");
    // The day comes from the bill as it stands now. If the bill is marked deleted or its row is
    // gone, the subquery yields no row, the comparison is NULL and nothing is subtracted. That
    // prevents a double removal: a bill's own triggers have by then taken its lines out, so
    // deleting the lines afterwards must change nothing. Removing a line first works as well,
    // since the bill's triggers then no longer find it. Product, name and unit are all matched,
    // because a line billed under another name or unit is counted in another row.
    const QString lineOut = QString::fromUtf8(R"SQL(    UPDATE purchase_product_days
       SET lines = lines - 1, quantity_micro = quantity_micro - OLD.quantity_micro,
           gst_paise = gst_paise - OLD.gst_paise, total_paise = total_paise - OLD.total_paise
     WHERE (business_id, day) = (SELECT business_id, date FROM purchase_bills
                                  WHERE id = OLD.bill_id AND deleted_at IS NULL)
       AND product_id = OLD.product_id AND product_name = OLD.product_name AND unit = OLD.unit;
)SQL");
    // A live bill's lines (`bill` its id) into their days' rows, grouped.
    const auto billLinesIn = [](const char* bill) {
        return QString::fromUtf8(
                   R"SQL(    INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                       quantity_micro, gst_paise, total_paise)
        SELECT b.business_id, b.date, l.product_id, l.product_name, l.unit, COUNT(*),
               SUM(l.quantity_micro), SUM(l.gst_paise), SUM(l.total_paise)
          FROM purchase_bills b JOIN purchase_bill_items l ON l.bill_id = b.id
         WHERE b.id = %1 AND b.deleted_at IS NULL
         GROUP BY l.product_id, l.product_name, l.unit
        ON CONFLICT (business_id, day, product_id, product_name, unit) DO UPDATE
        SET lines = lines + excluded.lines,
            quantity_micro = quantity_micro + excluded.quantity_micro,
            gst_paise = gst_paise + excluded.gst_paise,
            total_paise = total_paise + excluded.total_paise;
)SQL")
            .arg(QLatin1String(bill));
    };
    // A changed line runs %2 before %1, leaving the row of its OLD bill and product and entering
    // that of the NEW. When a bill's date changes, the subtraction uses OLD.date, while %5 reads
    // the bill already updated and so adds under the new day; with deleted_at set, %5 finds
    // nothing. Removing the document_writes row adds every line the bill then has, so lines
    // counted before the save must have been taken out by then, or they count twice. debited_paise
    // is watched though no column stores it, so that the due follows it. The @ marks are replaced
    // last, after arg has filled the numbered places.
    return {
        QStringLiteral("purchase figures"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER purchase_bills_vendor_days_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO purchase_vendor_days (business_id, day, vendor_id, bills, total_paise,
                                      tds_amount_paise, paid_paise, due_paise)
        VALUES (NEW.business_id, NEW.date, NEW.vendor_id, 1, NEW.total_paise,
                NEW.tds_amount_paise, NEW.paid_paise, @dueNew)
        ON CONFLICT (business_id, day, vendor_id) DO UPDATE
        SET bills = bills + 1, total_paise = total_paise + excluded.total_paise,
            tds_amount_paise = tds_amount_paise + excluded.tds_amount_paise,
            paid_paise = paid_paise + excluded.paid_paise,
            due_paise = due_paise + excluded.due_paise;
END;
CREATE TRIGGER purchase_bills_vendor_days_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE purchase_vendor_days
       SET bills = bills - 1, total_paise = total_paise - OLD.total_paise,
           tds_amount_paise = tds_amount_paise - OLD.tds_amount_paise,
           paid_paise = paid_paise - OLD.paid_paise, due_paise = due_paise - @dueOld
     WHERE business_id = OLD.business_id AND day = OLD.date AND vendor_id = OLD.vendor_id;
END;
CREATE TRIGGER purchase_bills_vendor_days_update
AFTER UPDATE OF business_id, vendor_id, date, total_paise, tds_amount_paise, paid_paise,
                debited_paise, deleted_at ON purchase_bills BEGIN
    UPDATE purchase_vendor_days
       SET bills = bills - 1, total_paise = total_paise - OLD.total_paise,
           tds_amount_paise = tds_amount_paise - OLD.tds_amount_paise,
           paid_paise = paid_paise - OLD.paid_paise, due_paise = due_paise - @dueOld
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND vendor_id = OLD.vendor_id;
    INSERT INTO purchase_vendor_days (business_id, day, vendor_id, bills, total_paise,
                                      tds_amount_paise, paid_paise, due_paise)
        SELECT NEW.business_id, NEW.date, NEW.vendor_id, 1, NEW.total_paise,
               NEW.tds_amount_paise, NEW.paid_paise, @dueNew WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, vendor_id) DO UPDATE
        SET bills = bills + 1, total_paise = total_paise + excluded.total_paise,
            tds_amount_paise = tds_amount_paise + excluded.tds_amount_paise,
            paid_paise = paid_paise + excluded.paid_paise,
            due_paise = due_paise + excluded.due_paise;
END;
CREATE TRIGGER purchase_bill_items_product_days_insert AFTER INSERT ON purchase_bill_items
WHEN %3 BEGIN
%1END;
CREATE TRIGGER document_writes_product_days AFTER DELETE ON document_writes
WHEN OLD.source = 'purchase_bill' BEGIN
%4END;
CREATE TRIGGER purchase_bill_items_product_days_delete AFTER DELETE ON purchase_bill_items BEGIN
%2END;
CREATE TRIGGER purchase_bill_items_product_days_update
AFTER UPDATE OF bill_id, product_id, product_name, unit, quantity_micro, gst_paise, total_paise
ON purchase_bill_items BEGIN
%2%1END;
CREATE TRIGGER purchase_bills_product_days_update
AFTER UPDATE OF business_id, date, deleted_at ON purchase_bills BEGIN
    UPDATE purchase_product_days
       SET lines = lines - s.n, quantity_micro = quantity_micro - s.q, gst_paise = gst_paise - s.g,
           total_paise = total_paise - s.t
      FROM (SELECT product_id AS pid, product_name AS pname, unit AS punit, COUNT(*) AS n,
                   SUM(quantity_micro) AS q, SUM(gst_paise) AS g, SUM(total_paise) AS t
              FROM purchase_bill_items WHERE bill_id = OLD.id
             GROUP BY product_id, product_name, unit) AS s
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND product_id = s.pid AND product_name = s.pname AND unit = s.punit;
%5END;
CREATE TRIGGER purchase_bills_product_days_delete BEFORE DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE purchase_product_days
       SET lines = lines - s.n, quantity_micro = quantity_micro - s.q, gst_paise = gst_paise - s.g,
           total_paise = total_paise - s.t
      FROM (SELECT product_id AS pid, product_name AS pname, unit AS punit, COUNT(*) AS n,
                   SUM(quantity_micro) AS q, SUM(gst_paise) AS g, SUM(total_paise) AS t
              FROM purchase_bill_items WHERE bill_id = OLD.id
             GROUP BY product_id, product_name, unit) AS s
     WHERE business_id = OLD.business_id AND day = OLD.date
       AND product_id = s.pid AND product_name = s.pname AND unit = s.punit;
END;
)SQL")
            .arg(lineIn, lineOut,
                 notWriting(QStringLiteral("NEW.bill_id"), DocumentWrite::kPurchaseBill),
                 billLinesIn("OLD.source_id"), billLinesIn("NEW.id"))
            .replace(QStringLiteral("@dueNew"), Figures::billDueSql(QStringLiteral("NEW")))
            .replace(QStringLiteral("@dueOld"), Figures::billDueSql(QStringLiteral("OLD"))),
        QString::fromUtf8(R"SQL(
DELETE FROM purchase_vendor_days WHERE business_id = ?1;
INSERT INTO purchase_vendor_days (business_id, day, vendor_id, bills, total_paise,
                                  tds_amount_paise, paid_paise, due_paise)
    SELECT business_id, date, vendor_id, COUNT(*), SUM(total_paise), SUM(tds_amount_paise),
           SUM(paid_paise), SUM(@due)
      FROM purchase_bills WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY 1, 2, 3;
DELETE FROM purchase_product_days WHERE business_id = ?1;
INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                   quantity_micro, gst_paise, total_paise)
    SELECT b.business_id, b.date, i.product_id, i.product_name, i.unit, COUNT(*),
           SUM(i.quantity_micro), SUM(i.gst_paise), SUM(i.total_paise)
      FROM purchase_bill_items i JOIN purchase_bills b ON b.id = i.bill_id
     WHERE b.business_id = ?1 AND b.deleted_at IS NULL GROUP BY 1, 2, 3, 4, 5;
)SQL")
            .replace(QStringLiteral("@due"), Figures::billDueSql()),
        {
            {QStringLiteral("purchase_vendor_days"), QStringLiteral("purchase_vendor_days"),
             QStringLiteral(
                 "day, vendor_id, bills, total_paise, tds_amount_paise, paid_paise, due_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("bills, total_paise, tds_amount_paise, paid_paise, due_paise")},
            {QStringLiteral("purchase_product_days"), QStringLiteral("purchase_product_days"),
             QStringLiteral("day, product_id, product_name, unit, lines, quantity_micro, "
                            "gst_paise, total_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("lines, quantity_micro, gst_paise, total_paise")},
        },
    };
}

}  // namespace srv::running
