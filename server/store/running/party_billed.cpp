/*
 * Builds the SQL that keeps a running sum on each party row in step with its sales invoices and
 * purchase bills. The triggers add or take away one document's total as that document is written,
 * while the rebuild statement works out the same sum from the documents themselves. Both must
 * apply the same conditions, because the rebuild check compares their results.
 */
#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// parties.billed_paise: what the party's live documents billed, the total of
// its live invoices that ask for payment (Figures::asksPayment) and of its
// live purchase bills. (The balance beside it, parties.balance_paise, is
// moved by PartyBalances::move in the writing action, not here.)
RunningArea partyBilled() {
    // An update takes the OLD total out and then adds the NEW one, each under its own row's
    // conditions, so one trigger covers edits, moves and deletion marks. A bill of 500 raised to
    // 700 gives -500 + 700; moved from vendor 3 to vendor 7 it leaves one and joins the other;
    // once deleted_at is set only the -500 applies. The trigger fires only for the columns in its
    // UPDATE OF list, so a column these conditions newly read must be added there.
    const QString triggers = QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_billed_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND %1 BEGIN
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise WHERE id = NEW.customer_id;
END;
CREATE TRIGGER sales_invoices_billed_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND %2 BEGIN
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise WHERE id = OLD.customer_id;
END;
CREATE TRIGGER sales_invoices_billed_update
AFTER UPDATE OF customer_id, invoice_type, total_paise, deleted_at ON sales_invoices BEGIN
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND %2 AND id = OLD.customer_id;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise
     WHERE NEW.deleted_at IS NULL AND %1 AND id = NEW.customer_id;
END;
CREATE TRIGGER purchase_bills_billed_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise WHERE id = NEW.vendor_id;
END;
CREATE TRIGGER purchase_bills_billed_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise WHERE id = OLD.vendor_id;
END;
CREATE TRIGGER purchase_bills_billed_update
AFTER UPDATE OF vendor_id, total_paise, deleted_at ON purchase_bills BEGIN
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND id = OLD.vendor_id;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise
     WHERE NEW.deleted_at IS NULL AND id = NEW.vendor_id;
END;
)SQL")
                                 .arg(Figures::asksPaymentSql(QStringLiteral("NEW")),
                                      Figures::asksPaymentSql(QStringLiteral("OLD")));
    // SUM over no rows is NULL and would make the whole addition NULL, so COALESCE gives a party
    // without documents 0. IS NOT also compares NULLs and limits the write to rows whose figure
    // differs.
    const QString rebuild = QString::fromUtf8(R"SQL(
UPDATE parties SET billed_paise = x.billed
  FROM (SELECT p.id AS id,
               (SELECT COALESCE(SUM(total_paise), 0) FROM sales_invoices
                 WHERE customer_id = p.id AND deleted_at IS NULL AND %1)
               + (SELECT COALESCE(SUM(total_paise), 0) FROM purchase_bills
                   WHERE vendor_id = p.id AND deleted_at IS NULL) AS billed
          FROM parties p WHERE p.business_id = ?1) AS x
 WHERE parties.id = x.id AND parties.billed_paise IS NOT x.billed;
)SQL")
                                .arg(Figures::asksPaymentSql());
    // The `figures` field stays empty so that parties at 0 are compared too: the row is the party
    // itself, not a leftover of this area.
    return {
        QStringLiteral("party billed"),
        triggers,
        rebuild,
        {
            {QStringLiteral("parties.billed_paise"),
             QStringLiteral("parties"),
             QStringLiteral("id, billed_paise"),
             QStringLiteral("business_id = ?1"),
             {}},
        },
    };
}

}  // namespace srv::running
