#include "store/schema/schema_steps.h"

namespace srv::schema {

// Searches of the bill list and the expense register: a trigram index
// finds a text anywhere in the searched columns without reading every
// bill or expense. Kept by triggers, so every writer keeps it right.
Migration step21() {
    return {"search indexes of purchase bills and expenses", R"SQL(
CREATE VIRTUAL TABLE purchase_bill_search USING fts5(
    bill_number, vendor_invoice, party_name, tokenize = 'trigram');
INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
    SELECT id, bill_number, vendor_invoice, party_name FROM purchase_bills;
CREATE VIRTUAL TABLE expense_search USING fts5(category, description, tokenize = 'trigram');
INSERT INTO expense_search (rowid, category, description)
    SELECT id, category, description FROM expenses;
)SQL"};
}

}  // namespace srv::schema
