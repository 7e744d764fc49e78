/*
 * Builds the double-entry base of the books as one migration: accounts, journal entries, their
 * lines, a template chart and bank accounts. Data runs from the template to the businesses: the
 * default heads are written once, then copied into each existing business as rows of its own,
 * which can later differ from the template. That copy needs both the target table and the filled
 * template, so the order of the statements matters. Postings hang off two parents, since a line
 * belongs to an entry and points at an account. Account totals start at 0 and must move together
 * with the lines written.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// The ledger accounts of a business, its journal entries with their
// lines, and its bank accounts. Every business starts with a default
// chart; `system_key` names the heads the books post to on their own
// (documents post through journal entries whose `source` names the
// document, so a manual voucher is `source` 'manual'). An account's
// debit and credit totals run with its lines, so the chart reads no
// lines.
Migration step32() {
    // The copy pairs every business with all 13 template rows, so two businesses get 26 accounts,
    // inserted in code order. Names are unique per business regardless of case, so "rent" collides
    // with "Rent"; the key index skips NULL, so a business may have many accounts without a key
    // but one 'cash'. Codes are text and sort as text: '999' comes after '1001'. A line's amount
    // is above zero and its side sits in entry_type: rent of 500 rupees paid in cash is a DEBIT of
    // 50000 on Rent and a CREDIT of 50000 on Cash in Hand, with total_paise 50000.
    return {"chart of accounts, journal entries and bank accounts", R"SQL(
CREATE TABLE ledger_accounts (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL
        CHECK (account_type IN ('ASSET', 'LIABILITY', 'INCOME', 'EXPENSE', 'EQUITY')),
    account_code TEXT NOT NULL DEFAULT '',
    parent_group TEXT NOT NULL DEFAULT '',
    system_key TEXT,
    debit_paise INTEGER NOT NULL DEFAULT 0,
    credit_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX ledger_accounts_name ON ledger_accounts(business_id, name COLLATE NOCASE);
CREATE UNIQUE INDEX ledger_accounts_key ON ledger_accounts(business_id, system_key)
    WHERE system_key IS NOT NULL;
CREATE INDEX ledger_accounts_chart ON ledger_accounts(business_id, account_code, id);

CREATE TABLE journal_entries (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    entry_number TEXT NOT NULL,
    date TEXT NOT NULL,
    narration TEXT NOT NULL DEFAULT '',
    total_paise INTEGER NOT NULL,           -- the debit total (= the credit total)
    source TEXT NOT NULL DEFAULT 'manual',  -- 'manual', or the kind of document posted
    source_id INTEGER,                      -- that document's id
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX journal_entries_list ON journal_entries(business_id, source, date DESC, id DESC);
CREATE INDEX journal_entries_source ON journal_entries(source, source_id)
    WHERE source_id IS NOT NULL;

CREATE TABLE journal_lines (
    id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES ledger_accounts(id),
    entry_type TEXT NOT NULL CHECK (entry_type IN ('DEBIT', 'CREDIT')),
    amount_paise INTEGER NOT NULL CHECK (amount_paise > 0)
);
CREATE INDEX journal_lines_entry ON journal_lines(entry_id);
CREATE INDEX journal_lines_account ON journal_lines(account_id);

-- The default chart, for every business there is and every one created.
CREATE TABLE default_ledger_accounts (
    system_key TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL,
    account_code TEXT NOT NULL,
    parent_group TEXT NOT NULL
) WITHOUT ROWID;
INSERT INTO default_ledger_accounts (system_key, name, account_type, account_code, parent_group)
VALUES ('cash', 'Cash in Hand', 'ASSET', '1001', 'Current Assets'),
       ('bank', 'Bank Accounts', 'ASSET', '1002', 'Current Assets'),
       ('debtors', 'Sundry Debtors', 'ASSET', '1003', 'Current Assets'),
       ('creditors', 'Sundry Creditors', 'LIABILITY', '2001', 'Current Liabilities'),
       ('duties_taxes', 'Duties and Taxes', 'LIABILITY', '2002', 'Current Liabilities'),
       ('capital', 'Capital Account', 'EQUITY', '3001', 'Capital'),
       ('sales', 'Sales Account', 'INCOME', '4001', 'Revenue'),
       ('purchases', 'Purchase Account', 'EXPENSE', '5001', 'Direct Expenses'),
       ('rent', 'Rent', 'EXPENSE', '5101', 'Indirect Expenses'),
       ('salaries', 'Salaries and Wages', 'EXPENSE', '5102', 'Indirect Expenses'),
       ('electricity', 'Electricity', 'EXPENSE', '5103', 'Indirect Expenses'),
       ('office_expenses', 'Office Expenses', 'EXPENSE', '5104', 'Indirect Expenses'),
       ('bank_charges', 'Bank Charges', 'EXPENSE', '5105', 'Indirect Expenses');
INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
    SELECT b.id, d.name, d.account_type, d.account_code, d.parent_group, d.system_key
      FROM businesses b CROSS JOIN default_ledger_accounts d ORDER BY b.id, d.account_code;

CREATE TABLE bank_accounts (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    bank_name TEXT NOT NULL DEFAULT '',
    account_number TEXT NOT NULL DEFAULT '',
    ifsc_code TEXT NOT NULL DEFAULT '',
    upi_id TEXT NOT NULL DEFAULT '',
    opening_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX bank_accounts_business ON bank_accounts(business_id, id, opening_paise);
)SQL"};
}

}  // namespace srv::schema
