/*
 * Creates one full-text table for purchase bills and one for expenses, fills each from the rows
 * already stored, then ties it to its source by insert, update and delete triggers. A search row's
 * rowid is the id of its bill or expense, so a match leads straight back to the source row.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Searches of the bill list and the expense register: a trigram index
// finds a text anywhere in the searched columns without reading every
// bill or expense. Kept by triggers, so every writer keeps it right.
Migration step21() {
    // Neither the back-fill nor the triggers look at deleted_at, so a bill or expense marked
    // deleted keeps its search row and a reader must filter on the source table. The update
    // triggers fire just for the indexed columns, so a new paid_paise costs no index write; a
    // column added to the search belongs in that list too. A MATCH on fewer than three characters
    // finds nothing, as a trigram needs three.
    return {"search indexes of purchase bills and expenses", R"SQL(
CREATE VIRTUAL TABLE purchase_bill_search USING fts5(
    bill_number, vendor_invoice, party_name, tokenize = 'trigram');
INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
    SELECT id, bill_number, vendor_invoice, party_name FROM purchase_bills;
CREATE TRIGGER purchase_bill_search_insert AFTER INSERT ON purchase_bills BEGIN
    INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
        VALUES (NEW.id, NEW.bill_number, NEW.vendor_invoice, NEW.party_name);
END;
CREATE TRIGGER purchase_bill_search_update
AFTER UPDATE OF bill_number, vendor_invoice, party_name ON purchase_bills BEGIN
    DELETE FROM purchase_bill_search WHERE rowid = OLD.id;
    INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
        VALUES (NEW.id, NEW.bill_number, NEW.vendor_invoice, NEW.party_name);
END;
CREATE TRIGGER purchase_bill_search_delete AFTER DELETE ON purchase_bills BEGIN
    DELETE FROM purchase_bill_search WHERE rowid = OLD.id;
END;
CREATE VIRTUAL TABLE expense_search USING fts5(category, description, tokenize = 'trigram');
INSERT INTO expense_search (rowid, category, description)
    SELECT id, category, description FROM expenses;
CREATE TRIGGER expense_search_insert AFTER INSERT ON expenses BEGIN
    INSERT INTO expense_search (rowid, category, description)
        VALUES (NEW.id, NEW.category, NEW.description);
END;
CREATE TRIGGER expense_search_update AFTER UPDATE OF category, description ON expenses BEGIN
    DELETE FROM expense_search WHERE rowid = OLD.id;
    INSERT INTO expense_search (rowid, category, description)
        VALUES (NEW.id, NEW.category, NEW.description);
END;
CREATE TRIGGER expense_search_delete AFTER DELETE ON expenses BEGIN
    DELETE FROM expense_search WHERE rowid = OLD.id;
END;
)SQL"};
}

}  // namespace srv::schema
