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
//   drops the row. Document triggers and the fill below use it alike
//   (the triggers are store/running's "ledger postings").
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
