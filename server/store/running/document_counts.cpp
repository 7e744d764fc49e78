/*
 * Keeps one row per business in document_counts, so that a total is one read instead of a COUNT
 * over the documents. Triggers on purchase_bills and expenses move the count on insert, on delete
 * and on a change of business or deleted_at; the first live document creates the row. The rebuild
 * SQL deletes the row and counts both tables again under the same deleted_at IS NULL test.
 * Triggers and rebuild must agree on which documents count, or a rebuild would change the totals.
 */
#include "store/running/areas.h"

namespace srv::running {

// How many live (not deleted) bills and expenses a business has: the totals of
// the bill list and the expenses, which would otherwise count every row on
// every page.
RunningArea documentCounts() {
    // The update triggers take the old row out, then put the new one in, each half guarded by its
    // own deleted_at. Marking a bill deleted runs only the first half (5 becomes 4), restoring it
    // only the second, and moving a live bill takes 1 from one business and gives 1 to the other.
    // The rebuild's SELECT has no FROM, so a business without documents still gets a row, of 0 and
    // 0.
    return {
        QStringLiteral("document counts"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER purchase_bills_count_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO document_counts (business_id, purchase_bills) VALUES (NEW.business_id, 1)
        ON CONFLICT (business_id) DO UPDATE SET purchase_bills = purchase_bills + 1;
END;
CREATE TRIGGER purchase_bills_count_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE document_counts SET purchase_bills = purchase_bills - 1
     WHERE business_id = OLD.business_id;
END;
CREATE TRIGGER purchase_bills_count_update AFTER UPDATE OF business_id, deleted_at ON purchase_bills
WHEN (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) OR OLD.business_id <> NEW.business_id
BEGIN
    UPDATE document_counts SET purchase_bills = purchase_bills - 1
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id;
    INSERT INTO document_counts (business_id, purchase_bills)
        SELECT NEW.business_id, 1 WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id) DO UPDATE SET purchase_bills = purchase_bills + 1;
END;
CREATE TRIGGER expenses_count_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO document_counts (business_id, expenses) VALUES (NEW.business_id, 1)
        ON CONFLICT (business_id) DO UPDATE SET expenses = expenses + 1;
END;
CREATE TRIGGER expenses_count_delete AFTER DELETE ON expenses
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE document_counts SET expenses = expenses - 1 WHERE business_id = OLD.business_id;
END;
CREATE TRIGGER expenses_count_update AFTER UPDATE OF business_id, deleted_at ON expenses
WHEN (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) OR OLD.business_id <> NEW.business_id
BEGIN
    UPDATE document_counts SET expenses = expenses - 1
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id;
    INSERT INTO document_counts (business_id, expenses)
        SELECT NEW.business_id, 1 WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id) DO UPDATE SET expenses = expenses + 1;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM document_counts WHERE business_id = ?1;
INSERT INTO document_counts (business_id, purchase_bills, expenses)
    SELECT ?1,
           (SELECT COUNT(*) FROM purchase_bills WHERE business_id = ?1 AND deleted_at IS NULL),
           (SELECT COUNT(*) FROM expenses WHERE business_id = ?1 AND deleted_at IS NULL);
)SQL"),
        {
            {QStringLiteral("document_counts"), QStringLiteral("document_counts"),
             QStringLiteral("purchase_bills, expenses"), QStringLiteral("business_id = ?1"),
             QStringLiteral("purchase_bills, expenses")},
        },
    };
}

}  // namespace srv::running
