#include "store/schema/schema_steps.h"

namespace srv::schema {

// A party's ledger reads its documents by party and date, from the
// index alone: what the ledger sums and orders is in each index.
Migration step29() {
    return {"party ledger indexes", R"SQL(
CREATE INDEX sales_invoices_ledger ON sales_invoices(customer_id, date, created_at, id,
    total_paise, invoice_type, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_proforma ON sales_invoices(customer_id, id)
    WHERE invoice_type = 'PROFORMA';
CREATE INDEX invoice_payments_ledger ON invoice_payments(customer_id, date, created_at, id,
    amount_paise, invoice_id, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX credit_notes_customer ON credit_notes(customer_id, date, created_at, id,
    amount_paise);
CREATE INDEX payments_ledger ON payments(party_id, date, created_at, id, amount_paise,
    tds_amount_paise);
CREATE INDEX purchase_bills_ledger ON purchase_bills(vendor_id, date, created_at, id,
    total_paise, tds_amount_paise, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX vendor_payments_ledger ON vendor_payments(vendor_id, date, created_at, id,
    amount_paise, kind, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX debit_notes_vendor ON debit_notes(vendor_id, date, created_at, id, amount_paise);
)SQL"};
}

}  // namespace srv::schema
