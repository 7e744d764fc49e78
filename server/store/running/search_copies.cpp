/*
 * Keeps two search tables in step with purchase_bills and expenses, one set of insert, update and
 * delete triggers for each. A search row carries its source's id as rowid, which is how the
 * triggers find it again and how a match leads back to the bill or expense. The rebuild script
 * clears and copies the same texts for one business.
 */
#include "store/running/areas.h"

namespace srv::running {

// Searches of the bill list and the expense register: a trigram index finds a
// text anywhere in the searched columns without reading every bill or
// expense. Its rows copy each bill's and expense's texts (deleted ones too),
// keyed by their ids.
RunningArea searchCopies() {
    // The update triggers delete the row and insert it whole, so changing only the bill_number of
    // bill 12 writes all three texts again under rowid 12. They fire only when a searched column
    // is set, so other edits cost the index nothing. The search tables hold no business_id: the
    // rebuild and the compared rows pick out a business through the ids in its source table.
    return {
        QStringLiteral("search copies"),
        QString::fromUtf8(R"SQL(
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
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM purchase_bill_search
 WHERE rowid IN (SELECT id FROM purchase_bills WHERE business_id = ?1);
INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
    SELECT id, bill_number, vendor_invoice, party_name FROM purchase_bills WHERE business_id = ?1;
DELETE FROM expense_search WHERE rowid IN (SELECT id FROM expenses WHERE business_id = ?1);
INSERT INTO expense_search (rowid, category, description)
    SELECT id, category, description FROM expenses WHERE business_id = ?1;
)SQL"),
        {
            {QStringLiteral("purchase_bill_search"), QStringLiteral("purchase_bill_search"),
             QStringLiteral("rowid, bill_number, vendor_invoice, party_name"),
             QStringLiteral("rowid IN (SELECT id FROM purchase_bills WHERE business_id = ?1)"),
             QStringLiteral("")},
            {QStringLiteral("expense_search"), QStringLiteral("expense_search"),
             QStringLiteral("rowid, category, description"),
             QStringLiteral("rowid IN (SELECT id FROM expenses WHERE business_id = ?1)"),
             QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
