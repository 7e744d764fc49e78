#include "store/schema/schema_steps.h"

namespace srv::schema {

// The day figures (net sales, net purchases and the margin on sales per
// day) go: no screen reads them since what a period earned is the ledger's
// (ledger::profit), and every invoice, bill and note kept them. Their
// triggers go first, so no write after this step looks for the table.
Migration step60() {
    return {"no day figures", R"SQL(
DROP TRIGGER IF EXISTS sales_invoices_day_figures_insert;
DROP TRIGGER IF EXISTS sales_invoices_day_figures_delete;
DROP TRIGGER IF EXISTS sales_invoices_day_figures_update;
DROP TRIGGER IF EXISTS credit_notes_day_figures_insert;
DROP TRIGGER IF EXISTS credit_notes_day_figures_delete;
DROP TRIGGER IF EXISTS credit_notes_day_figures_update;
DROP TRIGGER IF EXISTS purchase_bills_day_figures_insert;
DROP TRIGGER IF EXISTS purchase_bills_day_figures_delete;
DROP TRIGGER IF EXISTS purchase_bills_day_figures_update;
DROP TRIGGER IF EXISTS debit_notes_day_figures_insert;
DROP TRIGGER IF EXISTS debit_notes_day_figures_delete;
DROP TRIGGER IF EXISTS debit_notes_day_figures_update;
DROP TABLE IF EXISTS day_figures;
DELETE FROM running_definitions WHERE area = 'day figures';
)SQL"};
}

}  // namespace srv::schema
