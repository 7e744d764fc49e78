/*
 * Gives the SQL that keeps sums of the journal's lines by account, by day and by cash activity:
 * triggers that add or take off each line's amount as it is written, and a rebuild that sums one
 * business (?1) afresh. The lines the ledger postings area writes and deletes set these triggers
 * off like any others, so a document's posting reaches the sums in the same transaction. A line
 * holds no date, business or activity of its own; the day triggers read them from its entry by id.
 * So an entry has to be there before its lines are inserted and until they are deleted, or the day
 * sums miss the amount.
 */
#include "store/running/areas.h"

namespace srv::running {

// The sums of the journal's lines, so the chart, the statements of a period
// and the cash flow read no lines:
// - ledger_accounts.debit_paise and credit_paise: each account's totals;
// - ledger_account_days: each account's debits and credits per day;
// - ledger_cash_days: per day and activity ('operating', 'investing',
//   'financing': journal_entries.cash_activity, set when an entry moves Cash
//   or Bank against another kind of account) the money in and out of the
//   accounts keyed 'cash' and 'bank'. An entry's activity set or changed
//   after its lines moves its cash lines. Lines are taken out before their
//   entry.
// A rebuild sums the lines per account and day, and each account's totals
// from its days: a row a day rather than every line again.
RunningArea ledgerTotals() {
    // In the activity trigger, a NULL old activity equals no row, so nothing is taken out the
    // first time one is set. With a 500 cash debit, NULL to 'operating' adds 500 in; 'operating'
    // to 'investing' then moves that 500 across. HAVING COUNT(*) > 0 matters because a sum without
    // GROUP BY gives a row even for no lines, which would put in an empty day. In the rebuild, the
    // account totals must come after the day rows they add up; the LEFT JOIN brings accounts
    // without days to 0, and IS NOT leaves rows already right unwritten. Triggers leave a day at
    // zero where a rebuild writes none.
    return {
        QStringLiteral("ledger totals"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER journal_lines_post AFTER INSERT ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise + CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
           credit_paise = credit_paise + CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
     WHERE id = NEW.account_id;
END;
CREATE TRIGGER journal_lines_unpost AFTER DELETE ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE id = OLD.account_id;
END;
CREATE TRIGGER journal_lines_repost AFTER UPDATE OF account_id, entry_type, amount_paise
ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE id = OLD.account_id;
    UPDATE ledger_accounts
       SET debit_paise = debit_paise + CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
           credit_paise = credit_paise + CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
     WHERE id = NEW.account_id;
END;
CREATE TRIGGER journal_lines_days_post AFTER INSERT ON journal_lines BEGIN
    INSERT INTO ledger_account_days (account_id, date, debit_paise, credit_paise)
        SELECT NEW.account_id, e.date,
               CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
               CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
          FROM journal_entries e WHERE e.id = NEW.entry_id
    ON CONFLICT (account_id, date) DO UPDATE
       SET debit_paise = debit_paise + excluded.debit_paise,
           credit_paise = credit_paise + excluded.credit_paise;
    INSERT INTO ledger_cash_days (business_id, date, activity, in_paise, out_paise)
        SELECT e.business_id, e.date, e.cash_activity,
               CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
               CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
          FROM journal_entries e JOIN ledger_accounts a ON a.id = NEW.account_id
         WHERE e.id = NEW.entry_id AND e.cash_activity IS NOT NULL
           AND a.system_key IN ('cash', 'bank')
    ON CONFLICT (business_id, date, activity) DO UPDATE
       SET in_paise = in_paise + excluded.in_paise, out_paise = out_paise + excluded.out_paise;
END;
CREATE TRIGGER journal_lines_days_unpost AFTER DELETE ON journal_lines BEGIN
    UPDATE ledger_account_days
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE account_id = OLD.account_id
       AND date = (SELECT date FROM journal_entries WHERE id = OLD.entry_id);
    UPDATE ledger_cash_days
       SET in_paise = in_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           out_paise = out_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE (business_id, date, activity) =
           (SELECT e.business_id, e.date, e.cash_activity FROM journal_entries e
              JOIN ledger_accounts a ON a.id = OLD.account_id
             WHERE e.id = OLD.entry_id AND a.system_key IN ('cash', 'bank'));
END;
CREATE TRIGGER journal_entries_cash_activity AFTER UPDATE OF cash_activity ON journal_entries
WHEN OLD.cash_activity IS NOT NEW.cash_activity BEGIN
    UPDATE ledger_cash_days
       SET in_paise = in_paise - (SELECT COALESCE(SUM(l.amount_paise), 0) FROM journal_lines l
                                    JOIN ledger_accounts a ON a.id = l.account_id
                                   WHERE l.entry_id = NEW.id AND l.entry_type = 'DEBIT'
                                     AND a.system_key IN ('cash', 'bank')),
           out_paise = out_paise - (SELECT COALESCE(SUM(l.amount_paise), 0) FROM journal_lines l
                                      JOIN ledger_accounts a ON a.id = l.account_id
                                     WHERE l.entry_id = NEW.id AND l.entry_type = 'CREDIT'
                                       AND a.system_key IN ('cash', 'bank'))
     WHERE business_id = OLD.business_id AND date = OLD.date AND activity = OLD.cash_activity;
    INSERT INTO ledger_cash_days (business_id, date, activity, in_paise, out_paise)
        SELECT NEW.business_id, NEW.date, NEW.cash_activity,
               COALESCE(SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise END), 0),
               COALESCE(SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise END), 0)
          FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
         WHERE NEW.cash_activity IS NOT NULL AND l.entry_id = NEW.id
           AND a.system_key IN ('cash', 'bank')
        HAVING COUNT(*) > 0
    ON CONFLICT (business_id, date, activity) DO UPDATE
       SET in_paise = in_paise + excluded.in_paise, out_paise = out_paise + excluded.out_paise;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM ledger_account_days
 WHERE account_id IN (SELECT id FROM ledger_accounts WHERE business_id = ?1);
INSERT INTO ledger_account_days (account_id, date, debit_paise, credit_paise)
    SELECT l.account_id, e.date,
           SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END),
           SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END)
      FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id
     WHERE l.account_id IN (SELECT id FROM ledger_accounts WHERE business_id = ?1)
     GROUP BY l.account_id, e.date;
UPDATE ledger_accounts SET debit_paise = x.debit, credit_paise = x.credit
  FROM (SELECT a.id AS id, COALESCE(SUM(d.debit_paise), 0) AS debit,
               COALESCE(SUM(d.credit_paise), 0) AS credit
          FROM ledger_accounts a LEFT JOIN ledger_account_days d ON d.account_id = a.id
         WHERE a.business_id = ?1 GROUP BY a.id) AS x
 WHERE ledger_accounts.id = x.id
   AND (ledger_accounts.debit_paise, ledger_accounts.credit_paise) IS NOT (x.debit, x.credit);
DELETE FROM ledger_cash_days WHERE business_id = ?1;
INSERT INTO ledger_cash_days (business_id, date, activity, in_paise, out_paise)
    SELECT e.business_id, e.date, e.cash_activity,
           SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END),
           SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END)
      FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id
      JOIN ledger_accounts a ON a.id = l.account_id
     WHERE e.business_id = ?1 AND e.cash_activity IS NOT NULL
       AND a.system_key IN ('cash', 'bank')
     GROUP BY e.date, e.cash_activity;
)SQL"),
        {
            {QStringLiteral("ledger_accounts.totals"), QStringLiteral("ledger_accounts"),
             QStringLiteral("id, debit_paise, credit_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("")},
            {QStringLiteral("ledger_account_days"), QStringLiteral("ledger_account_days"),
             QStringLiteral("account_id, date, debit_paise, credit_paise"),
             QStringLiteral(
                 "account_id IN (SELECT id FROM ledger_accounts WHERE business_id = ?1)"),
             QStringLiteral("debit_paise, credit_paise")},
            {QStringLiteral("ledger_cash_days"), QStringLiteral("ledger_cash_days"),
             QStringLiteral("date, activity, in_paise, out_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("in_paise, out_paise")},
        },
    };
}

}  // namespace srv::running
