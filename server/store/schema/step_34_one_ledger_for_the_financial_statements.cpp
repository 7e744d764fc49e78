#include "store/schema/schema_steps.h"

namespace srv::schema {

// One ledger for the statements: every live document posts its
// balanced lines to the chart as a journal entry whose `source` and
// `source_id` name it, written by triggers in the writing transaction
// (a document changed or deleted is posted again or taken out), so
// the chart's running totals, the trial balance, the balance sheet,
// the profit and loss and the cash flow read one set of postings.
// - ledger_post_queue: a row asks for one document to be posted
//   afresh; the trigger of its kind takes out the old entry, writes the
//   new one (none when the document is gone or asks for none) and
//   drops the row. Document triggers and the fill below use it alike.
// - ledger_account_days: each account's debits and credits per day,
//   kept by triggers on journal_lines, for the figures of a period.
// - journal_entries.cash_activity: 'operating', 'investing' or
//   'financing' when the entry moves Cash or Bank against another
//   kind of account; ledger_cash_days keeps that money per day and
//   activity. Lines are taken out before their entry.
// Amounts in the posting subqueries are signed: above 0 a debit,
// below 0 a credit; zero lines are not written.
Migration step34() {
    return {"one ledger for the financial statements", R"SQL(
INSERT INTO default_ledger_accounts (system_key, name, account_type, account_code, parent_group)
VALUES ('input_cgst', 'Input CGST', 'ASSET', '1004', 'Duties and Taxes'),
       ('input_sgst', 'Input SGST', 'ASSET', '1005', 'Duties and Taxes'),
       ('input_igst', 'Input IGST', 'ASSET', '1006', 'Duties and Taxes'),
       ('tds_receivable', 'TDS Receivable', 'ASSET', '1007', 'Current Assets'),
       ('fixed_assets', 'Fixed Assets', 'ASSET', '1101', 'Fixed Assets'),
       ('accumulated_depreciation', 'Accumulated Depreciation', 'ASSET', '1102', 'Fixed Assets'),
       ('output_cgst', 'Output CGST', 'LIABILITY', '2003', 'Duties and Taxes'),
       ('output_sgst', 'Output SGST', 'LIABILITY', '2004', 'Duties and Taxes'),
       ('output_igst', 'Output IGST', 'LIABILITY', '2005', 'Duties and Taxes'),
       ('tcs_payable', 'TCS Payable', 'LIABILITY', '2006', 'Duties and Taxes'),
       ('tds_payable', 'TDS Payable', 'LIABILITY', '2007', 'Duties and Taxes'),
       ('opening_equity', 'Opening Balance Equity', 'EQUITY', '3002', 'Capital'),
       ('round_off', 'Round Off', 'INCOME', '4002', 'Indirect Income'),
       ('asset_sale', 'Profit on Sale of Assets', 'INCOME', '4003', 'Indirect Income'),
       ('other_expenses', 'Other Expenses', 'EXPENSE', '5106', 'Indirect Expenses'),
       ('depreciation', 'Depreciation', 'EXPENSE', '5107', 'Indirect Expenses');
-- Existing businesses: an account the owner already made under the same name
-- and type becomes the head; otherwise a new one (its code added to the name
-- when the name is taken by another kind of account).
UPDATE ledger_accounts SET system_key = (
    SELECT d.system_key FROM default_ledger_accounts d
     WHERE d.name = ledger_accounts.name COLLATE NOCASE
       AND d.account_type = ledger_accounts.account_type)
 WHERE system_key IS NULL AND EXISTS (
    SELECT 1 FROM default_ledger_accounts d
     WHERE d.name = ledger_accounts.name COLLATE NOCASE
       AND d.account_type = ledger_accounts.account_type
       AND NOT EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = ledger_accounts.business_id
                          AND o.system_key = d.system_key));
INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
    SELECT b.id,
           CASE WHEN EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = b.id
                                AND o.name = d.name COLLATE NOCASE)
                THEN d.name || ' (' || d.account_code || ')' ELSE d.name END,
           d.account_type, d.account_code, d.parent_group, d.system_key
      FROM businesses b CROSS JOIN default_ledger_accounts d
     WHERE NOT EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = b.id
                          AND o.system_key = d.system_key)
     ORDER BY b.id, d.account_code;

ALTER TABLE journal_entries ADD COLUMN cash_activity TEXT;

CREATE TABLE ledger_account_days (
    account_id INTEGER NOT NULL REFERENCES ledger_accounts(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    debit_paise INTEGER NOT NULL DEFAULT 0,
    credit_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_id, date)
) WITHOUT ROWID;
CREATE TABLE ledger_cash_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    activity TEXT NOT NULL,
    in_paise INTEGER NOT NULL DEFAULT 0,
    out_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, date, activity)
) WITHOUT ROWID;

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
-- An entry's activity set or changed after its lines: its cash lines move.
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

-- The manual vouchers there are already.
INSERT INTO ledger_account_days (account_id, date, debit_paise, credit_paise)
    SELECT l.account_id, e.date,
           SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END),
           SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END)
      FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id
     GROUP BY l.account_id, e.date;
UPDATE journal_entries SET cash_activity = (CASE
    WHEN NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id AND a.system_key IN ('cash', 'bank'))
      OR NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id
                        AND a.system_key IS NOT 'cash' AND a.system_key IS NOT 'bank') THEN NULL
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id AND a.parent_group = 'Fixed Assets') THEN 'investing'
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id
                    AND (a.account_type = 'EQUITY' OR a.parent_group LIKE '%loan%')) THEN 'financing'
    ELSE 'operating' END) WHERE source = 'manual';

CREATE TABLE ledger_post_queue (
    source TEXT NOT NULL,
    source_id INTEGER NOT NULL
);
CREATE TRIGGER ledger_post_sales_invoice AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'sales_invoice' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.invoice_number, d.date, 'Sales Invoice ' || d.invoice_number, 0, NEW.source, d.id, NULL
          FROM sales_invoices d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA';
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, d.total_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'sales') AS account, -(d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.tcs_amount_paise - d.round_off_paise) AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_cgst') AS account, -d.cgst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_sgst') AS account, -d.sgst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_igst') AS account, -d.igst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tcs_payable') AS account, -d.tcs_amount_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'round_off') AS account, -d.round_off_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER sales_invoices_ledger_insert AFTER INSERT ON sales_invoices BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', NEW.id);
END;
CREATE TRIGGER sales_invoices_ledger_update AFTER UPDATE ON sales_invoices
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.invoice_number IS NOT NEW.invoice_number OR OLD.invoice_type IS NOT NEW.invoice_type OR OLD.date IS NOT NEW.date OR OLD.total_paise IS NOT NEW.total_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.tcs_amount_paise IS NOT NEW.tcs_amount_paise OR OLD.round_off_paise IS NOT NEW.round_off_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', NEW.id);
END;
CREATE TRIGGER sales_invoices_ledger_delete AFTER DELETE ON sales_invoices BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', OLD.id);
END;
CREATE TRIGGER ledger_post_credit_note AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'credit_note' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.credit_number, d.date, 'Credit Note ' || d.credit_number, 0, NEW.source, d.id, NULL
          FROM credit_notes d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, -d.amount_paise AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'sales') AS account, COALESCE(d.taxable_paise, d.amount_paise) AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_igst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) ELSE 0 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_cgst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN 0 ELSE (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_sgst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN 0 ELSE (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) - (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER credit_notes_ledger_insert AFTER INSERT ON credit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', NEW.id);
END;
CREATE TRIGGER credit_notes_ledger_update AFTER UPDATE ON credit_notes
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.credit_number IS NOT NEW.credit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise OR OLD.invoice_id IS NOT NEW.invoice_id BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', NEW.id);
END;
CREATE TRIGGER credit_notes_ledger_delete AFTER DELETE ON credit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', OLD.id);
END;
CREATE TRIGGER ledger_post_purchase_bill AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'purchase_bill' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.bill_number, d.date, 'Purchase Bill ' || d.bill_number, 0, NEW.source, d.id, NULL
          FROM purchase_bills d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'purchases') AS account, d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.round_off_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_cgst') AS account, d.cgst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_sgst') AS account, d.sgst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_igst') AS account, d.igst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'round_off') AS account, d.round_off_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, -(d.total_paise - d.tds_amount_paise) AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_payable') AS account, -d.tds_amount_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER purchase_bills_ledger_insert AFTER INSERT ON purchase_bills BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', NEW.id);
END;
CREATE TRIGGER purchase_bills_ledger_update AFTER UPDATE ON purchase_bills
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.bill_number IS NOT NEW.bill_number OR OLD.date IS NOT NEW.date OR OLD.total_paise IS NOT NEW.total_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.round_off_paise IS NOT NEW.round_off_paise OR OLD.tds_amount_paise IS NOT NEW.tds_amount_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', NEW.id);
END;
CREATE TRIGGER purchase_bills_ledger_delete AFTER DELETE ON purchase_bills BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', OLD.id);
END;
CREATE TRIGGER ledger_post_debit_note AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'debit_note' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.debit_number, d.date, 'Debit Note ' || d.debit_number, 0, NEW.source, d.id, NULL
          FROM debit_notes d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, d.amount_paise AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'purchases') AS account, -COALESCE(d.taxable_paise, d.amount_paise) AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_cgst') AS account, -((d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2) AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_sgst') AS account, -((d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) - (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2) AS amount FROM debit_notes d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER debit_notes_ledger_insert AFTER INSERT ON debit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', NEW.id);
END;
CREATE TRIGGER debit_notes_ledger_update AFTER UPDATE ON debit_notes
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.debit_number IS NOT NEW.debit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', NEW.id);
END;
CREATE TRIGGER debit_notes_ledger_delete AFTER DELETE ON debit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', OLD.id);
END;
CREATE TRIGGER ledger_post_invoice_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'invoice_payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'RCPT-' || d.id, d.date, 'Payment received for ' || COALESCE((SELECT invoice_number FROM sales_invoices WHERE id = d.invoice_id), ''), 0, NEW.source, d.id, 'operating'
          FROM invoice_payments d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = d.invoice_id AND i.invoice_type = 'PROFORMA');
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, d.amount_paise AS amount FROM invoice_payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, -d.amount_paise AS amount FROM invoice_payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER invoice_payments_ledger_insert AFTER INSERT ON invoice_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', NEW.id);
END;
CREATE TRIGGER invoice_payments_ledger_update AFTER UPDATE ON invoice_payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.invoice_id IS NOT NEW.invoice_id OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', NEW.id);
END;
CREATE TRIGGER invoice_payments_ledger_delete AFTER DELETE ON invoice_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', OLD.id);
END;
CREATE TRIGGER ledger_post_vendor_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'vendor_payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'VPAY-' || d.id, d.date, CASE d.kind WHEN 'advance' THEN 'Advance paid' ELSE 'Payment made for bill' END, 0, NEW.source, d.id, 'operating'
          FROM vendor_payments d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND d.kind IN ('bill', 'advance');
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, d.amount_paise AS amount FROM vendor_payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, -d.amount_paise AS amount FROM vendor_payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER vendor_payments_ledger_insert AFTER INSERT ON vendor_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', NEW.id);
END;
CREATE TRIGGER vendor_payments_ledger_update AFTER UPDATE ON vendor_payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.kind IS NOT NEW.kind OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', NEW.id);
END;
CREATE TRIGGER vendor_payments_ledger_delete AFTER DELETE ON vendor_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', OLD.id);
END;
CREATE TRIGGER ledger_post_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, CASE d.direction WHEN 'receipt' THEN 'PIN-' ELSE 'POUT-' END || d.id, d.date, CASE d.direction WHEN 'receipt' THEN 'Payment received' ELSE 'Payment made' END || CASE WHEN d.party_name <> '' THEN ' - ' || d.party_name ELSE '' END, 0, NEW.source, d.id, 'operating'
          FROM payments d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, CASE WHEN d.direction = 'receipt' THEN d.amount_paise ELSE -d.amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_receivable') AS account, CASE WHEN d.direction = 'receipt' THEN d.tds_amount_paise ELSE 0 END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_payable') AS account, CASE WHEN d.direction = 'receipt' THEN 0 ELSE -d.tds_amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE COALESCE((SELECT type FROM parties WHERE id = d.party_id), CASE d.direction WHEN 'receipt' THEN 'customer' ELSE 'vendor' END) WHEN 'customer' THEN 'debtors' ELSE 'creditors' END) AS account, CASE WHEN d.direction = 'receipt' THEN -(d.amount_paise + d.tds_amount_paise) ELSE d.amount_paise + d.tds_amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER payments_ledger_insert AFTER INSERT ON payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', NEW.id);
END;
CREATE TRIGGER payments_ledger_update AFTER UPDATE ON payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.direction IS NOT NEW.direction OR OLD.party_id IS NOT NEW.party_id OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.tds_amount_paise IS NOT NEW.tds_amount_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', NEW.id);
END;
CREATE TRIGGER payments_ledger_delete AFTER DELETE ON payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', OLD.id);
END;
CREATE TRIGGER ledger_post_expense AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'expense' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group)
        SELECT d.business_id, trim(d.category), 'EXPENSE',
               (SELECT COALESCE(MAX(CAST(account_code AS INTEGER)), 5000) + 1 FROM ledger_accounts
                 WHERE business_id = d.business_id AND account_type = 'EXPENSE'
                   AND CAST(account_code AS INTEGER) BETWEEN 5000 AND 5999),
               'Indirect Expenses'
          FROM expenses d
         WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND trim(d.category) <> ''
           AND NOT EXISTS (SELECT 1 FROM ledger_accounts WHERE business_id = d.business_id
                              AND name = trim(d.category) COLLATE NOCASE);
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'EXP-' || d.id, d.date, CASE WHEN d.description <> '' THEN d.description ELSE d.category END, 0, NEW.source, d.id, 'operating'
          FROM expenses d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT COALESCE((SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND name = trim(d.category) COLLATE NOCASE AND account_type = 'EXPENSE'), (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'other_expenses')) AS account, d.amount_paise AS amount FROM expenses d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.payment_mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, -d.amount_paise AS amount FROM expenses d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER expenses_ledger_insert AFTER INSERT ON expenses BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', NEW.id);
END;
CREATE TRIGGER expenses_ledger_update AFTER UPDATE ON expenses
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.date IS NOT NEW.date OR OLD.category IS NOT NEW.category OR OLD.description IS NOT NEW.description OR OLD.payment_mode IS NOT NEW.payment_mode OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', NEW.id);
END;
CREATE TRIGGER expenses_ledger_delete AFTER DELETE ON expenses BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', OLD.id);
END;
CREATE TRIGGER ledger_post_party_opening AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'party_opening' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'OB-' || d.id, substr(d.created_at, 1, 10), 'Opening balance - ' || d.name, 0, NEW.source, d.id, NULL
          FROM parties d WHERE d.id = NEW.source_id AND d.opening_balance_paise <> 0;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE d.type WHEN 'customer' THEN 'debtors' ELSE 'creditors' END) AS account, CASE d.type WHEN 'customer' THEN d.opening_balance_paise ELSE -d.opening_balance_paise END AS amount FROM parties d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'opening_equity') AS account, CASE d.type WHEN 'customer' THEN -d.opening_balance_paise ELSE d.opening_balance_paise END AS amount FROM parties d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER parties_ledger_insert AFTER INSERT ON parties BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', NEW.id);
END;
CREATE TRIGGER parties_ledger_update AFTER UPDATE ON parties
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.type IS NOT NEW.type OR OLD.name IS NOT NEW.name OR OLD.opening_balance_paise IS NOT NEW.opening_balance_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', NEW.id);
END;
CREATE TRIGGER parties_ledger_delete AFTER DELETE ON parties BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', OLD.id);
END;
CREATE TRIGGER ledger_post_bank_opening AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'bank_opening' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'OB-BANK-' || d.id, substr(d.created_at, 1, 10), 'Opening balance - ' || d.name, 0, NEW.source, d.id, NULL
          FROM bank_accounts d WHERE d.id = NEW.source_id AND d.opening_paise <> 0;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'bank') AS account, d.opening_paise AS amount FROM bank_accounts d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'opening_equity') AS account, -d.opening_paise AS amount FROM bank_accounts d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER bank_accounts_ledger_insert AFTER INSERT ON bank_accounts BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', NEW.id);
END;
CREATE TRIGGER bank_accounts_ledger_update AFTER UPDATE ON bank_accounts
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.name IS NOT NEW.name OR OLD.opening_paise IS NOT NEW.opening_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', NEW.id);
END;
CREATE TRIGGER bank_accounts_ledger_delete AFTER DELETE ON bank_accounts BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', OLD.id);
END;
-- Post what the books already hold.
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'sales_invoice', d.id FROM sales_invoices d WHERE d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA';
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'credit_note', d.id FROM credit_notes d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'purchase_bill', d.id FROM purchase_bills d WHERE d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'debit_note', d.id FROM debit_notes d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'invoice_payment', d.id FROM invoice_payments d WHERE d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = d.invoice_id AND i.invoice_type = 'PROFORMA');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'vendor_payment', d.id FROM vendor_payments d WHERE d.deleted_at IS NULL AND d.kind IN ('bill', 'advance');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'payment', d.id FROM payments d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'expense', d.id FROM expenses d WHERE d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'party_opening', d.id FROM parties d WHERE d.opening_balance_paise <> 0;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'bank_opening', d.id FROM bank_accounts d WHERE d.opening_paise <> 0;
)SQL"};
}

}  // namespace srv::schema
