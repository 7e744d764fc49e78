#include "store/schema/schema_steps.h"

namespace srv::schema {

// E-invoice and e-way bill details the portals issued for an invoice,
// stored as the user pasted or typed them, and the index the period's
// live tax invoices are listed and counted by.
Migration step38() {
    return {"e-invoice and e-way bill details on sales invoices", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN irn TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ack_no TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ack_date TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN signed_qr TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ewb_no TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN valid_upto TEXT NOT NULL DEFAULT '';
CREATE INDEX sales_invoices_einvoice ON sales_invoices(business_id, date, id)
    WHERE deleted_at IS NULL AND invoice_type = 'TAX_INVOICE';
)SQL"};
}

}  // namespace srv::schema
