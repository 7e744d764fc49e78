/*
 * Keeps a signed running balance for each business and book in book_totals, so reading a balance
 * needs no sum over the payment tables. Insert triggers upsert a row's signed amount, delete
 * triggers take the same amount off again, and update triggers do both in turn, first OLD and then
 * NEW. The second SQL text recomputes one business (?1) from the source tables, clearing its rows
 * first so that nothing is counted twice. Signs and filters are written out both in the triggers
 * and in that rebuild, so a change to either must be made in both, or a rebuild would give
 * different balances from the triggers.
 */
#include "store/running/areas.h"

namespace srv::running {

// Money in (+) and out (-) of the books over the whole history, per business
// and book: "Cash" is cash in hand (is_cash 1), every other mode except
// "Credit" the bank. In: payments received on sales invoices and receipts
// recorded on their own; out: payments to vendors for bills and advances (an
// applied advance moves no money again), expenses and payments made. The
// TDS a customer withheld moves none. The same movements, one row each and
// per day, are book_moves (Figures::books reads those).
RunningArea bookTotals() {
    // An update trigger has no WHEN, because OLD and NEW may differ in whether they count; each
    // statement tests its own row. A vendor payment of 500 in ' Cash ' changed to 700 in 'Bank'
    // adds 500 back to the cash row, then -700 to the bank row; setting deleted_at runs only the
    // first step, clearing it only the second. An empty mode counts as bank, a NULL one fails the
    // 'credit' test and is left out. SQLite needs the SELECT's WHERE to parse ON CONFLICT after
    // it. Triggers can leave a row at zero where the rebuild, grouping existing movements, writes
    // none.
    return {
        QStringLiteral("book totals"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER invoice_payments_books_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER invoice_payments_books_delete AFTER DELETE ON invoice_payments
WHEN OLD.deleted_at IS NULL AND lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;
CREATE TRIGGER invoice_payments_books_update
AFTER UPDATE OF business_id, amount_paise, mode, deleted_at ON invoice_payments BEGIN
    UPDATE book_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND lower(trim(OLD.mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_books_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
 AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', -NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_books_delete AFTER DELETE ON vendor_payments
WHEN OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
 AND lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;
CREATE TRIGGER vendor_payments_books_update
AFTER UPDATE OF business_id, kind, amount_paise, mode, deleted_at ON vendor_payments BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
       AND lower(trim(OLD.mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
           AND lower(trim(NEW.mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER expenses_books_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', -NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER expenses_books_delete AFTER DELETE ON expenses
WHEN OLD.deleted_at IS NULL AND lower(trim(OLD.payment_mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash');
END;
CREATE TRIGGER expenses_books_update
AFTER UPDATE OF business_id, amount_paise, payment_mode, deleted_at ON expenses BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND lower(trim(OLD.payment_mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER payments_books_insert AFTER INSERT ON payments
WHEN lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash',
                CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER payments_books_delete AFTER DELETE ON payments
WHEN lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise -
        CASE OLD.direction WHEN 'receipt' THEN OLD.amount_paise ELSE -OLD.amount_paise END
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM book_totals WHERE business_id = ?1;
INSERT INTO book_totals (business_id, is_cash, amount_paise)
    SELECT ?1, is_cash, SUM(amount) FROM (
        SELECT lower(trim(mode)) = 'cash' AS is_cash, amount_paise AS amount
          FROM invoice_payments
         WHERE business_id = ?1 AND deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT lower(trim(mode)) = 'cash', -amount_paise FROM vendor_payments
         WHERE business_id = ?1 AND deleted_at IS NULL AND kind IN ('bill', 'advance')
           AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT lower(trim(payment_mode)) = 'cash', -amount_paise FROM expenses
         WHERE business_id = ?1 AND deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
        UNION ALL
        SELECT lower(trim(mode)) = 'cash',
               CASE direction WHEN 'receipt' THEN amount_paise ELSE -amount_paise END
          FROM payments WHERE business_id = ?1 AND lower(trim(mode)) <> 'credit'
    ) GROUP BY is_cash;
)SQL"),
        {
            {QStringLiteral("book_totals"), QStringLiteral("book_totals"),
             QStringLiteral("is_cash, amount_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("amount_paise")},
        },
    };
}

}  // namespace srv::running
