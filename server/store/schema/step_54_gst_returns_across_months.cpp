#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the GST returns read across months, kept by store/running:
// - gst_month_rates by segment as well (b2b, b2cl, b2c): the annual return
//   keeps nil-rated supplies out of its taxable ones segment by segment. The
//   triggers that fill it go with it and come back defined anew; the
//   running figures' start fills it from the documents.
// - gst_month_invoice_series: the invoices of each month by number series
//   (the number without its trailing digits), how many and how many of them
//   were deleted (cancelled), for the return's list of documents issued
//   (store/running/gst_documents.cpp); the index beside it finds a series'
//   first and last number of a month without reading its invoices.
Migration step54() {
    return {"GST returns across months", R"SQL(
DROP TRIGGER IF EXISTS sales_invoices_gst_delete;
DROP TRIGGER IF EXISTS sales_invoices_gst_update;
DROP TRIGGER IF EXISTS sales_invoice_items_gst_insert;
DROP TRIGGER IF EXISTS sales_invoice_items_gst_delete;
DROP TRIGGER IF EXISTS sales_invoice_items_gst_update;
DROP TABLE IF EXISTS gst_month_rates;
CREATE TABLE gst_month_rates (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    segment TEXT NOT NULL,                          -- 'b2b', 'b2cl' or 'b2c'
    rate_micro INTEGER NOT NULL,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, segment, rate_micro)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS gst_month_invoice_series (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    series TEXT NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,
    cancelled INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, series)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sales_invoices_series ON sales_invoices(
    business_id, rtrim(invoice_number, '0123456789'), substr(date, 1, 7),
    CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER))
    WHERE invoice_type <> 'PROFORMA';
)SQL"};
}

}  // namespace srv::schema
