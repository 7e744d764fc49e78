#include "store/running/areas.h"

namespace srv::running {

// One ledger for the statements: every live document posts its balanced
// lines to the chart as a journal entry whose `source` and `source_id` name
// it, written by triggers in the writing transaction (a document changed or
// deleted is posted again or taken out), so the chart's running totals, the
// trial balance, the balance sheet, the profit and loss and the cash flow
// read one set of postings (area "ledger totals" keeps their sums).
// - ledger_post_queue: a row asks for one document to be posted afresh; the
//   trigger of its kind takes out the old entry, writes the new one (none
//   when the document is gone or asks for none) and drops the row. Document
//   triggers and the rebuild below use it alike.
// - An expense posts to the expense account of its category, made on first
//   use, else to Other Expenses.
// - A bank account's opening balance is what it held before anything the
//   books record: it is posted before every date (0001-01-01), so every
//   period of the bank book opens with it.
// - A credit or debit note reverses the tax heads it stores (store/note_gst.h:
//   none for a note that names no document); the rest of its amount goes to
//   sales or purchases. A credit note for a whole invoice also takes back
//   that invoice's TCS and round-off, so it undoes the invoice's posting line
//   by line.
// Amounts in the posting subqueries are signed: above 0 a debit, below 0 a
// credit; zero lines are not written. A rebuild posts every document afresh
// (new entry ids); manual vouchers stay as they are.
RunningArea ledgerPostings() {
    return {
        QStringLiteral("ledger postings"),
        QString::fromUtf8(R"SQL(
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
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'sales') AS account, d.amount_paise - d.igst_paise - d.cgst_paise - d.sgst_paise - COALESCE((SELECT tcs_amount_paise FROM sales_invoices WHERE id = d.invoice_id), 0) - COALESCE((SELECT round_off_paise FROM sales_invoices WHERE id = d.invoice_id), 0) AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_igst') AS account, d.igst_paise AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_cgst') AS account, d.cgst_paise AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_sgst') AS account, d.sgst_paise AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tcs_payable') AS account, COALESCE((SELECT tcs_amount_paise FROM sales_invoices WHERE id = d.invoice_id), 0) AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'round_off') AS account, COALESCE((SELECT round_off_paise FROM sales_invoices WHERE id = d.invoice_id), 0) AS amount FROM credit_notes d WHERE d.id = NEW.source_id) x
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
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.credit_number IS NOT NEW.credit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise OR OLD.invoice_id IS NOT NEW.invoice_id BEGIN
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
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'purchases') AS account, -(d.amount_paise - d.igst_paise - d.cgst_paise - d.sgst_paise) AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_igst') AS account, -d.igst_paise AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_cgst') AS account, -d.cgst_paise AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_sgst') AS account, -d.sgst_paise AS amount FROM debit_notes d WHERE d.id = NEW.source_id) x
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
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.debit_number IS NOT NEW.debit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise BEGIN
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
        SELECT d.business_id, 'OB-BANK-' || d.id, '0001-01-01', 'Opening balance - ' || d.name, 0, NEW.source, d.id, NULL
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
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM ledger_post_queue;
DELETE FROM journal_lines WHERE entry_id IN (
    SELECT id FROM journal_entries WHERE business_id = ?1
       AND source IN ('sales_invoice', 'credit_note', 'purchase_bill', 'debit_note', 'invoice_payment', 'vendor_payment', 'payment', 'expense', 'party_opening', 'bank_opening'));
DELETE FROM journal_entries WHERE business_id = ?1
   AND source IN ('sales_invoice', 'credit_note', 'purchase_bill', 'debit_note', 'invoice_payment', 'vendor_payment', 'payment', 'expense', 'party_opening', 'bank_opening');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'sales_invoice', d.id FROM sales_invoices d WHERE d.business_id = ?1 AND d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA';
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'credit_note', d.id FROM credit_notes d WHERE d.business_id = ?1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'purchase_bill', d.id FROM purchase_bills d WHERE d.business_id = ?1 AND d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'debit_note', d.id FROM debit_notes d WHERE d.business_id = ?1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'invoice_payment', d.id FROM invoice_payments d WHERE d.business_id = ?1 AND d.deleted_at IS NULL
       AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = d.invoice_id
                          AND i.invoice_type = 'PROFORMA');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'vendor_payment', d.id FROM vendor_payments d WHERE d.business_id = ?1 AND d.deleted_at IS NULL
       AND d.kind IN ('bill', 'advance');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'payment', d.id FROM payments d WHERE d.business_id = ?1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'expense', d.id FROM expenses d WHERE d.business_id = ?1 AND d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'party_opening', d.id FROM parties d WHERE d.business_id = ?1 AND d.opening_balance_paise <> 0;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'bank_opening', d.id FROM bank_accounts d WHERE d.business_id = ?1 AND d.opening_paise <> 0;
)SQL"),
        {
            {QStringLiteral("journal_entries"), QStringLiteral("journal_entries"),
             QStringLiteral(
                 "source, source_id, entry_number, date, narration, total_paise, cash_activity"),
             QStringLiteral("business_id = ?1 AND source IN ('sales_invoice', 'credit_note', "
                            "'purchase_bill', 'debit_note', 'invoice_payment', 'vendor_payment', "
                            "'payment', 'expense', 'party_opening', 'bank_opening')"),
             QStringLiteral("")},
            {QStringLiteral("journal_lines"),
             QStringLiteral("journal_lines l JOIN journal_entries e ON e.id = l.entry_id"),
             QStringLiteral("e.source, e.source_id, l.account_id, l.entry_type, l.amount_paise"),
             QStringLiteral("e.business_id = ?1 AND e.source IN ('sales_invoice', 'credit_note', "
                            "'purchase_bill', 'debit_note', 'invoice_payment', 'vendor_payment', "
                            "'payment', 'expense', 'party_opening', 'bank_opening')"),
             QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
