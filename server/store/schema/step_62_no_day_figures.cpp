#include "store/schema/schema_steps.h"

namespace srv::schema {

// The day figures (net sales, net purchases and the margin on sales per
// day) and the expenses per day and category go: no screen reads them since
// what a period earned and spent is the ledger's (ledger::profit), and
// every invoice, bill, note and expense kept them. Their triggers go first,
// so no write after this step looks for the tables.
Migration step62() {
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
DROP TRIGGER IF EXISTS expenses_figures_insert;
DROP TRIGGER IF EXISTS expenses_figures_delete;
DROP TRIGGER IF EXISTS expenses_figures_update;
DROP TABLE IF EXISTS day_figures;
DROP TABLE IF EXISTS expense_day_figures;
DELETE FROM running_definitions WHERE area IN ('day figures', 'expense days');
)SQL"};
}

}  // namespace srv::schema
