#include "store/running/areas.h"

namespace srv::running {

// The cash book and the bank book are the ledger's Cash in Hand and Bank
// Accounts (Figures::books): one book_moves row, + in and - out, for every
// journal line on either, whatever posted it (a payment, an expense, a
// voucher, a bank account's opening balance), and for the money of the fixed
// asset register, whose postings are worked out when read (an asset bought
// with cash or from the bank, and what a sale brought in, where the
// purchase's money came from: the bank when the owner brought it in as
// capital). The key orders a book by date, then entry order, so a page of a
// period is a range of it; book_day_figures keeps per day and book the
// count and the money in and out, so balances and the period's sums cost a
// row a day whatever the history. Within a day and second, movements keep the
// order they were written in (journal lines are numbered as written; the
// register's come first, numbered below zero).
//
// Lines are taken out before their entry, so a line's entry is there when
// its row goes. A line's row is found by its whole key, each column by
// equality: a row value matched against a subquery uses only the key's first
// columns, and would read the book's every row for every line taken out.
RunningArea bookMoves() {
    // A fixed asset's money into and out of the books, as it stands (NEW)
    // and as it stood (OLD).
    const QString assetIn = QString::fromUtf8(R"SQL(    INSERT INTO book_moves
        SELECT NEW.business_id, NEW.paid_from = 'Cash', NEW.purchase_date, NEW.created_at,
               -2 * NEW.id, 'fixed_asset', NEW.id, -NEW.cost_paise
         WHERE NEW.paid_from IN ('Cash', 'Bank') AND NEW.cost_paise <> 0;
    INSERT INTO book_moves
        SELECT NEW.business_id, NEW.paid_from = 'Cash', NEW.disposed_date, NEW.created_at,
               -2 * NEW.id - 1, 'fixed_asset', NEW.id, NEW.disposal_amount_paise
         WHERE NEW.disposed_date <> '' AND NEW.disposal_amount_paise <> 0;
)SQL");
    const QString assetOut = QString::fromUtf8(R"SQL(    DELETE FROM book_moves
     WHERE business_id = OLD.business_id AND is_cash = (OLD.paid_from = 'Cash')
       AND date IN (OLD.purchase_date, OLD.disposed_date) AND created_at = OLD.created_at
       AND line_id IN (-2 * OLD.id, -2 * OLD.id - 1);
)SQL");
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
CREATE TRIGGER journal_lines_moves_insert AFTER INSERT ON journal_lines
WHEN (SELECT system_key FROM ledger_accounts WHERE id = NEW.account_id) IN ('cash', 'bank') BEGIN
    INSERT INTO book_moves (business_id, is_cash, date, created_at, line_id, source, source_id,
                            amount_paise)
        SELECT e.business_id, a.system_key = 'cash', e.date, e.created_at, NEW.id, e.source,
               COALESCE(e.source_id, e.id),
               CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE -NEW.amount_paise END
          FROM journal_entries e, ledger_accounts a
         WHERE e.id = NEW.entry_id AND a.id = NEW.account_id;
END;
CREATE TRIGGER journal_lines_moves_delete AFTER DELETE ON journal_lines
WHEN (SELECT system_key FROM ledger_accounts WHERE id = OLD.account_id) IN ('cash', 'bank') BEGIN
    DELETE FROM book_moves
     WHERE business_id = (SELECT business_id FROM journal_entries WHERE id = OLD.entry_id)
       AND is_cash = ((SELECT system_key FROM ledger_accounts WHERE id = OLD.account_id) = 'cash')
       AND date = (SELECT date FROM journal_entries WHERE id = OLD.entry_id)
       AND created_at = (SELECT created_at FROM journal_entries WHERE id = OLD.entry_id)
       AND line_id = OLD.id;
END;
CREATE TRIGGER journal_entries_moves_update
AFTER UPDATE OF business_id, date, created_at, source, source_id ON journal_entries BEGIN
    DELETE FROM book_moves
     WHERE business_id = OLD.business_id AND is_cash IN (0, 1) AND date = OLD.date
       AND created_at = OLD.created_at
       AND line_id IN (SELECT id FROM journal_lines WHERE entry_id = NEW.id);
    INSERT INTO book_moves (business_id, is_cash, date, created_at, line_id, source, source_id,
                            amount_paise)
        SELECT NEW.business_id, a.system_key = 'cash', NEW.date, NEW.created_at, l.id,
               NEW.source, COALESCE(NEW.source_id, NEW.id),
               CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE -l.amount_paise END
          FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
         WHERE l.entry_id = NEW.id AND a.system_key IN ('cash', 'bank');
END;
CREATE TRIGGER fixed_assets_moves_insert AFTER INSERT ON fixed_assets BEGIN
%1END;
CREATE TRIGGER fixed_assets_moves_delete AFTER DELETE ON fixed_assets BEGIN
%2END;
CREATE TRIGGER fixed_assets_moves_update
AFTER UPDATE OF business_id, purchase_date, cost_paise, paid_from, disposed_date,
disposal_amount_paise, created_at ON fixed_assets BEGIN
%2%1END;
)SQL")
            .arg(assetIn, assetOut),
        QString::fromUtf8(R"SQL(
DELETE FROM book_moves WHERE business_id = ?1;
INSERT INTO book_moves (business_id, is_cash, date, created_at, line_id, source, source_id,
                        amount_paise)
    SELECT e.business_id, a.system_key = 'cash', e.date, e.created_at, l.id, e.source,
           COALESCE(e.source_id, e.id),
           CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE -l.amount_paise END
      FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id
      JOIN ledger_accounts a ON a.id = l.account_id
     WHERE e.business_id = ?1 AND a.system_key IN ('cash', 'bank')
    UNION ALL
    SELECT business_id, paid_from = 'Cash', purchase_date, created_at, -2 * id, 'fixed_asset',
           id, -cost_paise
      FROM fixed_assets
     WHERE business_id = ?1 AND paid_from IN ('Cash', 'Bank') AND cost_paise <> 0
    UNION ALL
    SELECT business_id, paid_from = 'Cash', disposed_date, created_at, -2 * id - 1,
           'fixed_asset', id, disposal_amount_paise
      FROM fixed_assets
     WHERE business_id = ?1 AND disposed_date <> '' AND disposal_amount_paise <> 0;
DELETE FROM book_day_figures WHERE business_id = ?1;
INSERT INTO book_day_figures (business_id, is_cash, date, moves, in_paise, out_paise)
    SELECT business_id, is_cash, date, COUNT(*), SUM(MAX(amount_paise, 0)),
           SUM(MAX(-amount_paise, 0))
      FROM book_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("book_moves"), QStringLiteral("book_moves"),
             QStringLiteral("is_cash, date, source, source_id, amount_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("")},
            {QStringLiteral("book_day_figures"), QStringLiteral("book_day_figures"),
             QStringLiteral("is_cash, date, moves, in_paise, out_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("moves, in_paise, out_paise")},
        },
    };
}

}  // namespace srv::running
