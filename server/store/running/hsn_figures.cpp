#include "store/running/areas.h"

namespace srv::running {

// The annual return's HSN summaries read these: per month, the invoice lines
// (out) and the bill lines (in) summed by HSN, unit and rate, and for bills
// whether they crossed states. Kept the same way as the GST figures: a
// document's lines move with its month and leave with it; an upsert of the
// negated sums takes them out. The lines of a save (an invoice's or a
// bill's) count once, grouped, when the save ends (running::notWriting).
namespace {

// One statement adding a document's or a line's sums into its month's rows:
// `ref` is the row the trigger sees (OLD or NEW), `sign` "-" to take them out.
// In the templates "@" stands for the row and "~" for the sign.
QString upsert(const char* select, const QString& ref, const QString& sign) {
    return QString::fromUtf8(
               R"SQL(    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
)SQL") + QString::fromUtf8(select).replace(QLatin1Char('@'), ref).replace(QLatin1Char('~'), sign) +
           QString::fromUtf8(
               R"SQL(        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
)SQL");
}

// A whole invoice's lines, grouped as the rows are.
const char* const kInvoice =
    R"SQL(        SELECT @.business_id, substr(@.date, 1, 7), 'out', trim(hsn_code), unit,
               gst_rate_micro, 0, ~SUM(quantity_micro), ~SUM(taxable_paise),
               ~SUM(igst_paise), ~SUM(cgst_paise), ~SUM(sgst_paise), ~SUM(gst_paise)
          FROM sales_invoice_items
         WHERE invoice_id = @.id AND @.deleted_at IS NULL AND @.invoice_type <> 'PROFORMA'
         GROUP BY trim(hsn_code), unit, gst_rate_micro
)SQL";
// One invoice line, while its invoice counts.
const char* const kInvoiceLine =
    R"SQL(        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(@.hsn_code), @.unit,
               @.gst_rate_micro, 0, ~@.quantity_micro, ~@.taxable_paise,
               ~@.igst_paise, ~@.cgst_paise, ~@.sgst_paise, ~@.gst_paise
          FROM sales_invoices i
         WHERE i.id = @.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
)SQL";
// The lines of an invoice written as a whole, once they all are.
const char* const kWrittenLines =
    R"SQL(        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(l.hsn_code), l.unit,
               l.gst_rate_micro, 0, SUM(l.quantity_micro), SUM(l.taxable_paise),
               SUM(l.igst_paise), SUM(l.cgst_paise), SUM(l.sgst_paise), SUM(l.gst_paise)
          FROM sales_invoices i JOIN sales_invoice_items l ON l.invoice_id = i.id
         WHERE i.id = OLD.source_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
         GROUP BY trim(l.hsn_code), l.unit, l.gst_rate_micro
)SQL";
const char* const kBill =
    R"SQL(        SELECT @.business_id, substr(@.date, 1, 7), 'in', trim(hsn_code), unit,
               gst_rate_micro, @.is_inter_state <> 0, ~SUM(quantity_micro),
               ~SUM(taxable_paise), 0, 0, 0, ~SUM(gst_paise)
          FROM purchase_bill_items
         WHERE bill_id = @.id AND @.deleted_at IS NULL
         GROUP BY trim(hsn_code), unit, gst_rate_micro
)SQL";
// The lines of a bill written as a whole, once they all are.
const char* const kWrittenBillLines =
    R"SQL(        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(l.hsn_code), l.unit,
               l.gst_rate_micro, b.is_inter_state <> 0, SUM(l.quantity_micro),
               SUM(l.taxable_paise), 0, 0, 0, SUM(l.gst_paise)
          FROM purchase_bills b JOIN purchase_bill_items l ON l.bill_id = b.id
         WHERE b.id = OLD.source_id AND b.deleted_at IS NULL
         GROUP BY trim(l.hsn_code), l.unit, l.gst_rate_micro
)SQL";
const char* const kBillLine =
    R"SQL(        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(@.hsn_code), @.unit,
               @.gst_rate_micro, b.is_inter_state <> 0, ~@.quantity_micro,
               ~@.taxable_paise, 0, 0, 0, ~@.gst_paise
          FROM purchase_bills b
         WHERE b.id = @.bill_id AND b.deleted_at IS NULL
)SQL";

QString takeOld(const char* select) {
    return upsert(select, QStringLiteral("OLD"), QStringLiteral("-"));
}
QString addNew(const char* select) {
    return upsert(select, QStringLiteral("NEW"), QString());
}

}  // namespace

RunningArea hsnFigures() {
    return {
        QStringLiteral("hsn figures"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_hsn_delete BEFORE DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
%1END;
CREATE TRIGGER sales_invoices_hsn_update
AFTER UPDATE OF business_id, invoice_type, date, deleted_at ON sales_invoices BEGIN
%1%2END;
CREATE TRIGGER sales_invoice_items_hsn_insert AFTER INSERT ON sales_invoice_items
WHEN %9 BEGIN
%4END;
CREATE TRIGGER document_writes_hsn AFTER DELETE ON document_writes
WHEN OLD.source = 'sales_invoice' BEGIN
%10END;
CREATE TRIGGER sales_invoice_items_hsn_delete AFTER DELETE ON sales_invoice_items BEGIN
%3END;
CREATE TRIGGER sales_invoice_items_hsn_update
AFTER UPDATE OF invoice_id, hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise,
                igst_paise, cgst_paise, sgst_paise, gst_paise ON sales_invoice_items BEGIN
%3%4END;
CREATE TRIGGER purchase_bills_hsn_delete BEFORE DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
%5END;
CREATE TRIGGER purchase_bills_hsn_update
AFTER UPDATE OF business_id, date, is_inter_state, deleted_at ON purchase_bills BEGIN
%5%6END;
CREATE TRIGGER purchase_bill_items_hsn_insert AFTER INSERT ON purchase_bill_items
WHEN %11 BEGIN
%8END;
CREATE TRIGGER document_writes_hsn_bill AFTER DELETE ON document_writes
WHEN OLD.source = 'purchase_bill' BEGIN
%12END;
CREATE TRIGGER purchase_bill_items_hsn_delete AFTER DELETE ON purchase_bill_items BEGIN
%7END;
CREATE TRIGGER purchase_bill_items_hsn_update
AFTER UPDATE OF bill_id, hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise, gst_paise
ON purchase_bill_items BEGIN
%7%8END;
)SQL")
            .arg(takeOld(kInvoice), addNew(kInvoice), takeOld(kInvoiceLine), addNew(kInvoiceLine),
                 takeOld(kBill), addNew(kBill), takeOld(kBillLine), addNew(kBillLine),
                 notWriting(QStringLiteral("NEW.invoice_id")), addNew(kWrittenLines),
                 notWriting(QStringLiteral("NEW.bill_id"), DocumentWrite::kPurchaseBill),
                 addNew(kWrittenBillLines)),
        QString::fromUtf8(R"SQL(
DELETE FROM hsn_month_figures WHERE business_id = ?1;
INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter,
                               qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise,
                               gst_paise)
    SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, 0, SUM(it.quantity_micro), SUM(it.taxable_paise),
           SUM(it.igst_paise), SUM(it.cgst_paise), SUM(it.sgst_paise), SUM(it.gst_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.business_id = ?1 AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 4, 5, 6;
INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter,
                               qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise,
                               gst_paise)
    SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, b.is_inter_state <> 0, SUM(it.quantity_micro),
           SUM(it.taxable_paise), 0, 0, 0, SUM(it.gst_paise)
      FROM purchase_bill_items it JOIN purchase_bills b ON b.id = it.bill_id
     WHERE b.business_id = ?1 AND b.deleted_at IS NULL
     GROUP BY 1, 2, 4, 5, 6, 7;
)SQL"),
        {
            {QStringLiteral("hsn_month_figures"), QStringLiteral("hsn_month_figures"),
             QStringLiteral("month, direction, hsn, unit, rate_micro, inter, qty_micro, "
                            "taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral(
                 "qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise")},
        },
    };
}

}  // namespace srv::running
