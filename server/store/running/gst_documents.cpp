#include "store/running/areas.h"

namespace srv::running {

// The invoices of each month by number series, for the GST return's list of
// the documents issued (gstr1_json's doc_issue): a series is the number
// without its trailing digits (INV-0042 is of INV-), and each counts its
// invoices that are not proforma, deleted ones too, and of them the deleted
// (cancelled). Where a series starts and ends in a month the index
// sales_invoices_series tells, on the same two expressions.
RunningArea gstDocuments() {
    return {
        QStringLiteral("gst documents"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_series_insert AFTER INSERT ON sales_invoices
WHEN NEW.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO gst_month_invoice_series (business_id, month, series, invoices, cancelled)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), rtrim(NEW.invoice_number, '0123456789'),
                1, NEW.deleted_at IS NOT NULL)
        ON CONFLICT (business_id, month, series) DO UPDATE
        SET invoices = invoices + 1, cancelled = cancelled + excluded.cancelled;
END;
CREATE TRIGGER sales_invoices_series_delete AFTER DELETE ON sales_invoices
WHEN OLD.invoice_type <> 'PROFORMA' BEGIN
    UPDATE gst_month_invoice_series
       SET invoices = invoices - 1, cancelled = cancelled - (OLD.deleted_at IS NOT NULL)
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND series = rtrim(OLD.invoice_number, '0123456789');
END;
CREATE TRIGGER sales_invoices_series_update
AFTER UPDATE OF business_id, invoice_type, invoice_number, date, deleted_at ON sales_invoices
BEGIN
    UPDATE gst_month_invoice_series
       SET invoices = invoices - 1, cancelled = cancelled - (OLD.deleted_at IS NOT NULL)
     WHERE OLD.invoice_type <> 'PROFORMA' AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND series = rtrim(OLD.invoice_number, '0123456789');
    INSERT INTO gst_month_invoice_series (business_id, month, series, invoices, cancelled)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), rtrim(NEW.invoice_number, '0123456789'),
               1, NEW.deleted_at IS NOT NULL
         WHERE NEW.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, series) DO UPDATE
        SET invoices = invoices + 1, cancelled = cancelled + excluded.cancelled;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM gst_month_invoice_series WHERE business_id = ?1;
INSERT INTO gst_month_invoice_series (business_id, month, series, invoices, cancelled)
    SELECT business_id, substr(date, 1, 7), rtrim(invoice_number, '0123456789'), COUNT(*),
           SUM(deleted_at IS NOT NULL)
      FROM sales_invoices WHERE business_id = ?1 AND invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("gst_month_invoice_series"), QStringLiteral("gst_month_invoice_series"),
             QStringLiteral("month, series, invoices, cancelled"),
             QStringLiteral("business_id = ?1"), QStringLiteral("invoices, cancelled")},
        },
    };
}

}  // namespace srv::running
