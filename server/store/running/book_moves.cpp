#include "store/running/areas.h"

namespace srv::running {

// Every movement of money through the cash book (is_cash 1: mode "Cash") or
// the bank book (is_cash 0: every other mode but "Credit"), one row each, +
// in and - out, kept by triggers on the four tables that move money: invoice
// payments ('a'), payments to vendors for bills and advances ('b'; an applied
// advance moves no money again), expenses ('c') and payments recorded on
// their own ('d'; the TDS a customer withheld moves none). The key orders a
// book by date, then entry order, so a page of a period is a range of it;
// book_day_figures keeps per day and book the count and the money in and out,
// so balances (Figures::books) and the period's sums cost a row a day
// whatever the history.
RunningArea bookMoves() {
    return {
        QStringLiteral("book moves"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER book_moves_day_insert AFTER INSERT ON book_moves BEGIN
    INSERT INTO book_day_figures (business_id, is_cash, date, moves, in_paise, out_paise)
        VALUES (NEW.business_id, NEW.is_cash, NEW.date, 1, MAX(NEW.amount_paise, 0),
                MAX(-NEW.amount_paise, 0))
        ON CONFLICT (business_id, is_cash, date) DO UPDATE
        SET moves = moves + 1, in_paise = in_paise + excluded.in_paise,
            out_paise = out_paise + excluded.out_paise;
END;
CREATE TRIGGER book_moves_day_delete AFTER DELETE ON book_moves BEGIN
    UPDATE book_day_figures SET moves = moves - 1,
           in_paise = in_paise - MAX(OLD.amount_paise, 0),
           out_paise = out_paise - MAX(-OLD.amount_paise, 0)
     WHERE business_id = OLD.business_id AND is_cash = OLD.is_cash AND date = OLD.date;
END;
CREATE TRIGGER invoice_payments_moves_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
                                   NEW.created_at, 'a', NEW.id, NEW.amount_paise);
END;
CREATE TRIGGER invoice_payments_moves_delete AFTER DELETE ON invoice_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'a' AND source_id = OLD.id;
END;
CREATE TRIGGER invoice_payments_moves_update AFTER UPDATE ON invoice_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'a' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'a',
               NEW.id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit';
END;
CREATE TRIGGER vendor_payments_moves_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
 AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
                                   NEW.created_at, 'b', NEW.id, -NEW.amount_paise);
END;
CREATE TRIGGER vendor_payments_moves_delete AFTER DELETE ON vendor_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'b' AND source_id = OLD.id;
END;
CREATE TRIGGER vendor_payments_moves_update AFTER UPDATE ON vendor_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'b' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'b',
               NEW.id, -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
           AND lower(trim(NEW.mode)) <> 'credit';
END;
CREATE TRIGGER expenses_moves_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash',
                                   NEW.date, NEW.created_at, 'c', NEW.id, -NEW.amount_paise);
END;
CREATE TRIGGER expenses_moves_delete AFTER DELETE ON expenses BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'c' AND source_id = OLD.id;
END;
CREATE TRIGGER expenses_moves_update AFTER UPDATE ON expenses BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'c' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', NEW.date,
               NEW.created_at, 'c', NEW.id, -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit';
END;
CREATE TRIGGER payments_moves_insert AFTER INSERT ON payments
WHEN lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
        NEW.created_at, 'd', NEW.id,
        CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END);
END;
CREATE TRIGGER payments_moves_delete AFTER DELETE ON payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'd' AND source_id = OLD.id;
END;
CREATE TRIGGER payments_moves_update AFTER UPDATE ON payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'd' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'd',
               NEW.id,
               CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END
         WHERE lower(trim(NEW.mode)) <> 'credit';
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM book_moves WHERE business_id = ?1;
INSERT INTO book_moves (business_id, is_cash, date, created_at, source, source_id, amount_paise)
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'a', id, amount_paise
      FROM invoice_payments
     WHERE business_id = ?1 AND deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'b', id, -amount_paise
      FROM vendor_payments
     WHERE business_id = ?1 AND deleted_at IS NULL AND kind IN ('bill', 'advance')
       AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(payment_mode)) = 'cash', date, created_at, 'c', id,
           -amount_paise
      FROM expenses
     WHERE business_id = ?1 AND deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'd', id,
           CASE direction WHEN 'receipt' THEN amount_paise ELSE -amount_paise END
      FROM payments WHERE business_id = ?1 AND lower(trim(mode)) <> 'credit';
DELETE FROM book_day_figures WHERE business_id = ?1;
INSERT INTO book_day_figures (business_id, is_cash, date, moves, in_paise, out_paise)
    SELECT business_id, is_cash, date, COUNT(*), SUM(MAX(amount_paise, 0)),
           SUM(MAX(-amount_paise, 0))
      FROM book_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("book_moves"), QStringLiteral("book_moves"),
             QStringLiteral("is_cash, date, created_at, source, source_id, amount_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("")},
            {QStringLiteral("book_day_figures"), QStringLiteral("book_day_figures"),
             QStringLiteral("is_cash, date, moves, in_paise, out_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("moves, in_paise, out_paise")},
        },
    };
}

}  // namespace srv::running
