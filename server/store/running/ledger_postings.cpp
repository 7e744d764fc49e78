#include "store/running/areas.h"

#include <stdexcept>

namespace srv::running {

// One ledger for the statements: every live document posts its balanced
// lines to the chart as a journal entry whose `source` and `source_id` name
// it, written by triggers in the writing transaction (a document changed or
// deleted is posted again or taken out), so the chart's running totals, the
// trial balance, the balance sheet, the profit and loss and the cash flow
// read one set of postings (area "ledger totals" keeps their sums).
// - ledger_post_queue: a row asks for one document to be posted afresh; the
//   trigger of its kind takes out the old entry, writes the new one (none
//   when the document is gone or asks for none) and drops the row. The
//   rebuild below posts from the same lines without it, a kind at a time.
// - An expense posts to the expense account of its category, made on first
//   use, else to Other Expenses.
// - A bank account's opening balance is what it held before anything the
//   books record: it is posted before every date (0001-01-01), so every
//   period of the bank book opens with it.
// - A credit or debit note reverses the mix it stores (store/note_gst.h: its
//   tax heads, TCS and round-off; none for a note that names no document);
//   the rest of its amount goes to sales or purchases. A note for a whole
//   document, or notes for all of it, undo its posting line by line.
// - An entry is made when its document was (created_at), and numbered as
//   the document is: its own number, or the voucher number its row keeps
//   (store/voucher_numbers.h), so a re-post or a restore changes neither.
// Amounts in the posting subqueries are signed: above 0 a debit, below 0 a
// credit; zero lines are not written. A rebuild posts every document afresh
// (new entry ids); manual vouchers stay as they are.
namespace {

// How one kind of document posts: its entry's header and its signed lines,
// each read from the document's row `d`.
struct Posting {
    struct Line {
        QString account;  // the ledger account's id
        QString amount;   // above 0 a debit, below 0 a credit
    };
    QString source;  // the entry's `source`
    QString table;   // the documents' table
    QString header;  // business, number, date, narration, 0, NEW.source, id, cash activity
    QString live;    // when the document posts at all
    QString before;  // a statement run first, or empty
    QList<Line> lines;
    QString watched;  // the columns whose change posts the document again
};

// When a document's entry was made: when the document was, so a re-post
// (an edit, a rebuild, a restore) keeps the entry's place among the day's
// movements of the cash and bank books.
const QString kMade =
    QStringLiteral("COALESCE(d.created_at, strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))");

// The business's account of a system key (an SQL expression).
QString key(const char* systemKey) {
    return QStringLiteral(
               "(SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND "
               "system_key = %1)")
        .arg(QString::fromUtf8(systemKey));
}

const QList<Posting>& postings() {
    static const QList<Posting> all = {
        {"sales_invoice",
         "sales_invoices",
         "d.business_id, d.invoice_number, d.date, 'Sales Invoice ' || d.invoice_number, 0, "
         "NEW.source, d.id, NULL",
         "d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA'",
         "",
         {
             {key("'debtors'"), "d.total_paise"},
             {key("'sales'"),
              "-(d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.tcs_amount_paise - "
              "d.round_off_paise)"},
             {key("'output_cgst'"), "-d.cgst_paise"},
             {key("'output_sgst'"), "-d.sgst_paise"},
             {key("'output_igst'"), "-d.igst_paise"},
             {key("'tcs_payable'"), "-d.tcs_amount_paise"},
             {key("'round_off'"), "-d.round_off_paise"},
         },
         "business_id, invoice_number, invoice_type, date, total_paise, cgst_paise, sgst_paise, "
         "igst_paise, tcs_amount_paise, round_off_paise, deleted_at"},
        {"credit_note",
         "credit_notes",
         "d.business_id, d.credit_number, d.date, 'Credit Note ' || d.credit_number, 0, "
         "NEW.source, d.id, NULL",
         "1",
         "",
         {
             {key("'debtors'"), "-d.amount_paise"},
             {key("'sales'"),
              "d.amount_paise - d.igst_paise - d.cgst_paise - d.sgst_paise - d.tcs_paise - "
              "d.round_off_paise"},
             {key("'output_igst'"), "d.igst_paise"},
             {key("'output_cgst'"), "d.cgst_paise"},
             {key("'output_sgst'"), "d.sgst_paise"},
             {key("'tcs_payable'"), "d.tcs_paise"},
             {key("'round_off'"), "d.round_off_paise"},
         },
         "business_id, credit_number, date, amount_paise, taxable_paise, igst_paise, cgst_paise, "
         "sgst_paise, tcs_paise, round_off_paise, discount_paise"},
        {"purchase_bill",
         "purchase_bills",
         "d.business_id, d.bill_number, d.date, 'Purchase Bill ' || d.bill_number, 0, NEW.source, "
         "d.id, NULL",
         "d.deleted_at IS NULL",
         "",
         {
             {key("'purchases'"),
              "d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.round_off_paise"},
             {key("'input_cgst'"), "d.cgst_paise"},
             {key("'input_sgst'"), "d.sgst_paise"},
             {key("'input_igst'"), "d.igst_paise"},
             {key("'round_off'"), "d.round_off_paise"},
             {key("'creditors'"), "-(d.total_paise - d.tds_amount_paise)"},
             {key("'tds_payable'"), "-d.tds_amount_paise"},
         },
         "business_id, bill_number, date, total_paise, cgst_paise, sgst_paise, igst_paise, "
         "round_off_paise, tds_amount_paise, deleted_at"},
        {"debit_note",
         "debit_notes",
         "d.business_id, d.debit_number, d.date, 'Debit Note ' || d.debit_number, 0, NEW.source, "
         "d.id, NULL",
         "1",
         "",
         {
             {key("'creditors'"), "d.amount_paise"},
             {key("'purchases'"),
              "-(d.amount_paise - d.igst_paise - d.cgst_paise - d.sgst_paise - d.round_off_paise)"},
             {key("'input_igst'"), "-d.igst_paise"},
             {key("'input_cgst'"), "-d.cgst_paise"},
             {key("'input_sgst'"), "-d.sgst_paise"},
             {key("'round_off'"), "-d.round_off_paise"},
         },
         "business_id, debit_number, date, amount_paise, taxable_paise, igst_paise, cgst_paise, "
         "sgst_paise, round_off_paise"},
        {"invoice_payment",
         "invoice_payments",
         "d.business_id, 'RCPT-' || d.voucher_no, d.date, 'Payment received for ' || "
         "COALESCE((SELECT "
         "invoice_number FROM sales_invoices WHERE id = d.invoice_id), ''), 0, NEW.source, d.id, "
         "'operating'",
         "d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = "
         "d.invoice_id AND i.invoice_type = 'PROFORMA')",
         "",
         {
             {key("CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END"),
              "d.amount_paise"},
             {key("'debtors'"), "-d.amount_paise"},
         },
         "business_id, invoice_id, date, amount_paise, mode, deleted_at, voucher_no"},
        {"vendor_payment",
         "vendor_payments",
         "d.business_id, 'VPAY-' || d.voucher_no, d.date, CASE d.kind WHEN 'advance' THEN 'Advance "
         "paid' "
         "ELSE 'Payment made for bill' END, 0, NEW.source, d.id, 'operating'",
         "d.deleted_at IS NULL AND d.kind IN ('bill', 'advance')",
         "",
         {
             {key("'creditors'"), "d.amount_paise"},
             {key("CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END"),
              "-d.amount_paise"},
         },
         "business_id, kind, date, amount_paise, mode, deleted_at, voucher_no"},
        {"payment",
         "payments",
         "d.business_id, CASE d.direction WHEN 'receipt' THEN 'PIN-' ELSE 'POUT-' END || "
         "d.voucher_no, "
         "d.date, CASE d.direction WHEN 'receipt' THEN 'Payment received' ELSE 'Payment made' END "
         "|| CASE WHEN d.party_name <> '' THEN ' - ' || d.party_name ELSE '' END, 0, NEW.source, "
         "d.id, 'operating'",
         "1",
         "",
         {
             {key("CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END"),
              "CASE WHEN d.direction = 'receipt' THEN d.amount_paise ELSE -d.amount_paise END"},
             {key("'tds_receivable'"),
              "CASE WHEN d.direction = 'receipt' THEN d.tds_amount_paise ELSE 0 END"},
             {key("'tds_payable'"),
              "CASE WHEN d.direction = 'receipt' THEN 0 ELSE -d.tds_amount_paise END"},
             {key("CASE COALESCE((SELECT type FROM parties WHERE id = d.party_id), CASE "
                  "d.direction WHEN 'receipt' THEN 'customer' ELSE 'vendor' END) WHEN 'customer' "
                  "THEN 'debtors' ELSE 'creditors' END"),
              "CASE WHEN d.direction = 'receipt' THEN -(d.amount_paise + d.tds_amount_paise) ELSE "
              "d.amount_paise + d.tds_amount_paise END"},
         },
         "business_id, direction, party_id, date, amount_paise, mode, tds_amount_paise, "
         "voucher_no"},
        {"expense",
         "expenses",
         "d.business_id, 'EXP-' || d.voucher_no, d.date, CASE WHEN d.description <> '' THEN "
         "d.description "
         "ELSE d.category END, 0, NEW.source, d.id, 'operating'",
         "d.deleted_at IS NULL",
         R"SQL(    INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group)
        SELECT d.business_id, trim(d.category), 'EXPENSE',
               (SELECT COALESCE(MAX(CAST(account_code AS INTEGER)), 5000) + 1 FROM ledger_accounts
                 WHERE business_id = d.business_id AND account_type = 'EXPENSE'
                   AND CAST(account_code AS INTEGER) BETWEEN 5000 AND 5999),
               'Indirect Expenses'
          FROM expenses d
         WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND trim(d.category) <> ''
           AND NOT EXISTS (SELECT 1 FROM ledger_accounts WHERE business_id = d.business_id
                              AND name = trim(d.category) COLLATE NOCASE);
)SQL",
         {
             {"COALESCE((SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND name "
              "= trim(d.category) COLLATE NOCASE AND account_type = 'EXPENSE'), (SELECT id FROM "
              "ledger_accounts WHERE business_id = d.business_id AND system_key = "
              "'other_expenses'))",
              "d.amount_paise"},
             {key("CASE WHEN lower(trim(d.payment_mode)) = 'cash' THEN 'cash' ELSE 'bank' END"),
              "-d.amount_paise"},
         },
         "business_id, date, category, description, payment_mode, amount_paise, deleted_at, "
         "voucher_no"},
        {"party_opening",
         "parties",
         "d.business_id, 'OB-' || d.voucher_no, substr(d.created_at, 1, 10), 'Opening balance - ' "
         "|| "
         "d.name, 0, NEW.source, d.id, NULL",
         "d.opening_balance_paise <> 0",
         "",
         {
             {key("CASE d.type WHEN 'customer' THEN 'debtors' ELSE 'creditors' END"),
              "CASE d.type WHEN 'customer' THEN d.opening_balance_paise ELSE "
              "-d.opening_balance_paise END"},
             {key("'opening_equity'"),
              "CASE d.type WHEN 'customer' THEN -d.opening_balance_paise ELSE "
              "d.opening_balance_paise END"},
         },
         "business_id, type, name, opening_balance_paise, voucher_no"},
        {"bank_opening",
         "bank_accounts",
         "d.business_id, 'OB-BANK-' || d.voucher_no, '0001-01-01', 'Opening balance - ' || d.name, "
         "0, "
         "NEW.source, d.id, NULL",
         "d.opening_paise <> 0",
         "",
         {
             {key("'bank'"), "d.opening_paise"},
             {key("'opening_equity'"), "-d.opening_paise"},
         },
         "business_id, name, opening_paise, voucher_no"},
    };
    return all;
}

// The trigger that posts a queued document afresh, and the three that queue
// it when it is written, changed in what it posts, or removed.
QString triggersOf(const Posting& p) {
    QStringList lines;
    for (const Posting::Line& line : p.lines)
        lines << QStringLiteral(
                     "SELECT %1 AS account, %2 AS amount FROM %3 d WHERE d.id = "
                     "NEW.source_id")
                     .arg(line.account, line.amount, p.table);
    QStringList watched;
    for (const QString& column : p.watched.split(QStringLiteral(", ")))
        watched << QStringLiteral("OLD.%1 IS NOT NEW.%1").arg(column);
    return QString::fromUtf8(
               R"SQL(CREATE TRIGGER ledger_post_@source AFTER INSERT ON ledger_post_queue
WHEN NEW.source = '@source' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
@before    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity, created_at)
        SELECT @header, @made
          FROM @table d WHERE d.id = NEW.source_id AND @live;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (@lines) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER @table_ledger_insert AFTER INSERT ON @table BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('@source', NEW.id);
END;
CREATE TRIGGER @table_ledger_update AFTER UPDATE ON @table
WHEN @watched BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('@source', NEW.id);
END;
CREATE TRIGGER @table_ledger_delete AFTER DELETE ON @table BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('@source', OLD.id);
END;
)SQL")
        .replace(QStringLiteral("@source"), p.source)
        .replace(QStringLiteral("@table"), p.table)
        .replace(QStringLiteral("@before"), p.before)
        .replace(QStringLiteral("@header"), p.header)
        .replace(QStringLiteral("@made"), kMade)
        .replace(QStringLiteral("@live"), p.live)
        .replace(QStringLiteral("@lines"),
                 lines.join(QStringLiteral("\n                UNION ALL ")))
        .replace(QStringLiteral("@watched"), watched.join(QStringLiteral(" OR ")));
}

QString allTriggers() {
    QString sql = QStringLiteral("\n");
    for (const Posting& p : postings()) sql += triggersOf(p);
    return sql;
}

// The rebuild posts every document of a kind in a few statements where the
// triggers post one document at a time, by the same lines: an entry for each
// document whose lines are not all zero, its total the sum of its debits, its
// lines in the order the kind lists them. Entries are numbered in the order of
// the documents' ids, each entry's lines after it. The new entries are the
// journal's last, so their lines are written walking them in id order (no
// sort of every line, no pass over the entries per line of the kind).
QString repostOf(const Posting& p) {
    const QString header = QStringLiteral(", 0, NEW.source, ");
    if (p.header.count(header) != 1)
        throw std::logic_error("ledger postings: a header without its total and source: " +
                               p.source.toStdString());
    QStringList debits, accounts, amounts, numbers;
    for (qsizetype i = 0; i < p.lines.size(); ++i) {
        debits << QStringLiteral("MAX(COALESCE(%1, 0), 0)").arg(p.lines[i].amount);
        // The business is ?1 throughout: an account found by its key alone
        // is then looked up once, not once a line.
        accounts << QStringLiteral("WHEN %1 THEN %2")
                        .arg(i + 1)
                        .arg(QString(p.lines[i].account)
                                 .replace(QStringLiteral("d.business_id"), QStringLiteral("?1")));
        amounts << QStringLiteral("WHEN %1 THEN %2").arg(i + 1).arg(p.lines[i].amount);
        numbers << QStringLiteral("SELECT %1 AS n").arg(i + 1);
    }
    const QString total = QLatin1Char('(') + debits.join(QStringLiteral(" + ")) + QLatin1Char(')');
    const QString source = QLatin1Char('\'') + p.source + QLatin1Char('\'');
    QString before;
    if (!p.before.isEmpty()) {
        // An expense's category gets its account on first use, numbered after
        // the largest expense code below 6000, in the order the expenses
        // came: one account per category, named as its first expense has it.
        before = QString::fromUtf8(R"SQL(
INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group)
    SELECT ?1, c.name, 'EXPENSE',
           MIN((SELECT COALESCE(MAX(CAST(account_code AS INTEGER)), 5000) FROM ledger_accounts
                 WHERE business_id = ?1 AND account_type = 'EXPENSE'
                   AND CAST(account_code AS INTEGER) BETWEEN 5000 AND 5999)
               + row_number() OVER (ORDER BY c.first), 6000),
           'Indirect Expenses'
      FROM (SELECT trim(d.category) AS name, MIN(d.id) AS first FROM expenses d
             WHERE d.business_id = ?1 AND d.deleted_at IS NULL AND trim(d.category) <> ''
             GROUP BY trim(d.category) COLLATE NOCASE) c
     WHERE NOT EXISTS (SELECT 1 FROM ledger_accounts WHERE business_id = ?1
                          AND name = c.name COLLATE NOCASE)
     ORDER BY c.first;)SQL");
    }
    return before +
           QString::fromUtf8(R"SQL(
INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise, source,
                             source_id, cash_activity, created_at)
    SELECT @header, @made
      FROM @table d WHERE d.business_id = ?1 AND @live AND @total > 0 ORDER BY d.id;
INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
    SELECT entry, account, CASE WHEN amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(amount)
      FROM (SELECT e.id AS entry, k.n AS n, CASE k.n @accounts END AS account,
                   CASE k.n @amounts END AS amount
              FROM journal_entries e CROSS JOIN @table d CROSS JOIN (@numbers) k
             WHERE e.id >= (SELECT MIN(id) FROM journal_entries
                             WHERE business_id = ?1 AND source = @source)
               AND +e.business_id = ?1 AND +e.source = @source AND d.id = e.source_id)
     WHERE amount <> 0 ORDER BY entry, n;
)SQL")
               .replace(QStringLiteral("@header"),
                        QString(p.header).replace(header,
                                                  QStringLiteral(", %1, %2, ").arg(total, source)))
               .replace(QStringLiteral("@made"), kMade)
               .replace(QStringLiteral("@table"), p.table)
               .replace(QStringLiteral("@live"), p.live)
               .replace(QStringLiteral("@total"), total)
               .replace(QStringLiteral("@accounts"), accounts.join(QLatin1Char(' ')))
               .replace(QStringLiteral("@amounts"), amounts.join(QLatin1Char(' ')))
               .replace(QStringLiteral("@numbers"), numbers.join(QStringLiteral(" UNION ALL ")))
               .replace(QStringLiteral("@source"), source);
}

// Takes out every document's entry and posts them all again.
QString repostAll() {
    QStringList sources;
    for (const Posting& p : postings()) sources << QLatin1Char('\'') + p.source + QLatin1Char('\'');
    QString sql = QString::fromUtf8(R"SQL(
DELETE FROM ledger_post_queue;
DELETE FROM journal_lines WHERE entry_id IN (
    SELECT id FROM journal_entries WHERE business_id = ?1 AND source IN (@sources));
DELETE FROM journal_entries WHERE business_id = ?1 AND source IN (@sources);)SQL")
                      .replace(QStringLiteral("@sources"), sources.join(QStringLiteral(", ")));
    for (const Posting& p : postings()) sql += repostOf(p);
    return sql;
}

}  // namespace

RunningArea ledgerPostings() {
    return {
        QStringLiteral("ledger postings"),
        allTriggers(),
        repostAll(),
        {
            {QStringLiteral("journal_entries"), QStringLiteral("journal_entries"),
             QStringLiteral("source, source_id, entry_number, date, narration, total_paise, "
                            "cash_activity, created_at"),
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
