#include "store/figures.h"
#include "store/running/areas.h"

namespace srv::running {

// What the credit notes gave back on each invoice (Figures::invoiceDue),
// kept on the invoice row by triggers on the notes that settle it
// (credit_notes.settles_invoice_id):
// - sales_invoices.credited_paise: the notes' amounts;
// - sales_invoices.credit_taxable_paise: what they took off its sale value
//   (Figures::noteSaleValueSql);
// - sales_invoices.returned: 1 when a note for the whole invoice brought its
//   goods back, so the invoice earned nothing.
RunningArea invoiceCredits() {
    // A note onto the invoice it settles (NEW), or off it (OLD).
    const QString addNew = QString::fromUtf8(
        R"SQL(    UPDATE sales_invoices SET credited_paise = credited_paise + NEW.amount_paise,
           credit_taxable_paise = credit_taxable_paise + @saleNew,
           returned = returned + (NEW.invoice_id IS NOT NULL)
     WHERE id = NEW.settles_invoice_id;
)SQL");
    const QString takeOld = QString::fromUtf8(
        R"SQL(    UPDATE sales_invoices SET credited_paise = credited_paise - OLD.amount_paise,
           credit_taxable_paise = credit_taxable_paise - @saleOld,
           returned = returned - (OLD.invoice_id IS NOT NULL)
     WHERE id = OLD.settles_invoice_id;
)SQL");
    return {
        QStringLiteral("invoice credits"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER credit_notes_credited_insert AFTER INSERT ON credit_notes
WHEN NEW.settles_invoice_id IS NOT NULL BEGIN
%1END;
CREATE TRIGGER credit_notes_credited_delete AFTER DELETE ON credit_notes
WHEN OLD.settles_invoice_id IS NOT NULL BEGIN
%2END;
CREATE TRIGGER credit_notes_credited_update
AFTER UPDATE OF settles_invoice_id, invoice_id, amount_paise, taxable_paise, igst_paise,
                cgst_paise, sgst_paise, discount_paise, sale_paise ON credit_notes BEGIN
%2%1END;
)SQL")
            .arg(addNew, takeOld)
            .replace(QStringLiteral("@saleNew"), Figures::noteSaleValueSql(QStringLiteral("NEW")))
            .replace(QStringLiteral("@saleOld"), Figures::noteSaleValueSql(QStringLiteral("OLD"))),
        QString::fromUtf8(R"SQL(
UPDATE sales_invoices SET credited_paise = x.credited, credit_taxable_paise = x.taxable,
       returned = x.returned
  FROM (SELECT i.id AS id, COALESCE(SUM(c.amount_paise), 0) AS credited,
               COALESCE(SUM(@sale), 0) AS taxable,
               COUNT(c.invoice_id) AS returned
          FROM sales_invoices i LEFT JOIN credit_notes c ON c.settles_invoice_id = i.id
         WHERE i.business_id = ?1 GROUP BY i.id) AS x
 WHERE sales_invoices.id = x.id
   AND (sales_invoices.credited_paise, sales_invoices.credit_taxable_paise,
        sales_invoices.returned) IS NOT (x.credited, x.taxable, x.returned);
)SQL")
            .replace(QStringLiteral("@sale"), Figures::noteSaleValueSql(QStringLiteral("c"))),
        {
            {QStringLiteral("sales_invoices.credited_paise"), QStringLiteral("sales_invoices"),
             QStringLiteral("id, credited_paise, credit_taxable_paise, returned"),
             QStringLiteral("business_id = ?1"), QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
