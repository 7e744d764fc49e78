/*
 * Holds a table of book-keeping checks, each pairing a label and a frequency with a lambda that
 * returns an empty string when its figures agree and a description of the mismatch when they
 * don't. The figures come from three sources: the application's own responses through c.books, the
 * hand-kept c.model, and direct SQL on the file at c.dbPath. Amounts are compared as whole paise
 * in qint64, so agreement is exact, with no rounding tolerance. The lambdas capture nothing and
 * share no state of their own; what they need arrives in the Context.
 */
#pragma once

// The figures that several screens show and that must agree, one row each,
// with how often the walk checks it: a new figure adds a row.

#include "server/books_agree_model.h"

#include "core/database/sqlite_db.h"
#include "store/running/running_figures.h"
#include "support/running_figures_check.h"

#include <QHash>
#include <QSet>
#include <cmath>

namespace test_books_agree {

namespace {

const QList<Invariant> kInvariants = {
    {"trial balance balanced", kEveryStep,
     [](Context& c) {
         const QJsonObject tb = c.books.get(QStringLiteral("/accounting.php?action=trial_balance"));
         // Names and amounts pair up by position, so the two lists must stay in the same order and
         // of the same length for a mismatch to be labelled correctly.
         return differ({"debit", "credit"},
                       {paiseOf(tb.value("total_debit")), paiseOf(tb.value("total_credit"))});
     }},
    {"customers = Sundry Debtors", kEveryStep,
     [](Context& c) {
         return differ({"customer balances", "Sundry Debtors"},
                       {c.books.sumOfBalances("customer"), c.books.account("1003")});
     }},
    {"vendors = Sundry Creditors", kEveryStep,
     [](Context& c) {
         return differ({"vendor balances", "Sundry Creditors"},
                       {c.books.sumOfBalances("vendor"), c.books.account("2001")});
     }},
    {"owed: parties = dashboard = hub", kOften,
     [](Context& c) {
         const QJsonObject dashboard = c.books.dashboard();
         const QJsonObject hub = c.books.hub();
         // Customers are summed here with the extra true argument, unlike in the Sundry Debtors
         // row above, because this figure is set against the screens' receivable and not against
         // the ledger account.
         const QString receivable =
             differ({"customers owing", "dashboard receivable", "hub receivable"},
                    {c.books.sumOfBalances("customer", true),
                     paiseOf(dashboard.value("receivable")), paiseOf(hub.value("receivable"))});
         // The payable side is compared only once the receivable side agrees, so a failure here
         // names one side at a time. A reported receivable mismatch says nothing about the
         // payables.
         return !receivable.isEmpty()
                    ? receivable
                    : differ({"vendors owed", "dashboard payable", "hub payable"},
                             {c.books.sumOfBalances("vendor", true),
                              paiseOf(dashboard.value("payable")), paiseOf(hub.value("payable"))});
     }},
    {"cash: book = ledger = dashboard = hub", kOften,
     [](Context& c) {
         // The book's closing is taken as of c.today, so the context's date has to match the day
         // the dashboard and the hub report on.
         return differ({"cash book", "Cash in Hand", "dashboard", "hub"},
                       {c.books.bookClosing("Cash", c.today), c.books.account("1001"),
                        paiseOf(c.books.dashboard().value("cash_balance")),
                        paiseOf(c.books.hub().value("cash_balance"))});
     }},
    {"bank: book = banks = ledger = dashboard = hub", kOften,
     [](Context& c) {
         // The bank book and ledger account 1002 each hold one figure for the banks together, so
         // the list's balances are added up before comparing: banks at 50000 and 25000 paise must
         // match 75000 in the other four.
         qint64 banks = 0;
         for (const QJsonValue& b :
              c.books.get(QStringLiteral("/accounting.php?action=banks")).value("data").toArray())
             banks += paiseOf(b.toObject().value("balance"));
         return differ({"bank book", "bank list", "Bank Accounts", "dashboard", "hub"},
                       {c.books.bookClosing("Bank Transfer", c.today), banks,
                        c.books.account("1002"), paiseOf(c.books.dashboard().value("bank_balance")),
                        paiseOf(c.books.hub().value("bank_balance"))});
     }},
    {"day book: totals = its rows = cash book + bank book", kOften,
     [](Context& c) {
         // The day of the latest invoice: a day with movements, most steps.
         const QString date =
             c.model.invoices.isEmpty() ? iso(c.today) : c.model.invoices.last().date;
         // The same date goes into both day book requests and the two cash book requests below;
         // otherwise the totals, the rows and the books would describe different days. With no
         // invoices in the model it is today.
         const QJsonObject day =
             c.books.get(QStringLiteral("/accounting.php?action=day_book&date=") + date);
         // The rows are added up separately from the response's own totals, so a total that was
         // computed apart from its rows shows up.
         qint64 rowsIn = 0, rowsOut = 0;
         for (const QJsonValue& r :
              c.books.all(QStringLiteral("/accounting.php?action=day_book&date=") + date,
                          QStringLiteral("entries"))) {
             // A row of a type other than "credit" counts as money out, so an unexpected type ends
             // up in rowsOut and is not silently dropped.
             const bool credit = r.toObject().value("type").toString() == QLatin1String("credit");
             (credit ? rowsIn : rowsOut) += paiseOf(r.toObject().value("amount"));
         }
         // Cash and bank are summed into one pair because the day book covers both modes at once.
         qint64 booksIn = 0, booksOut = 0;
         // The plus sign is the query-string form of a space, since the text goes straight into
         // the URL; the bank row above passes the same mode to bookClosing with a real space.
         for (const char* mode : {"Cash", "Bank+Transfer"}) {
             // %2 stands twice in the template and arg() fills both places, so from and to are the
             // same day and the book covers just that day.
             const QJsonObject book = c.books.get(
                 QStringLiteral("/accounting.php?action=cash_book&mode=%1&from=%2&to=%2")
                     .arg(QLatin1String(mode), date));
             booksIn += paiseOf(book.value("total_in"));
             booksOut += paiseOf(book.value("total_out"));
         }
         const QString in = differ({"day book in", "its rows", "cash + bank book"},
                                   {paiseOf(day.value("total_in")), rowsIn, booksIn});
         const QString out = differ({"day book out", "its rows", "cash + bank book"},
                                    {paiseOf(day.value("total_out")), rowsOut, booksOut});
         // Unlike the owed row, both directions are reported: a mismatch only in "in" returns that
         // text, one in both returns them joined by a semicolon, and none returns the empty
         // string.
         return in.isEmpty() ? out : out.isEmpty() ? in : in + QStringLiteral("; ") + out;
     }},
    {"balance sheet balances", kOften,
     [](Context& c) {
         const QJsonObject bs = c.books.get(QStringLiteral("/accounting.php?action=balance_sheet"));
         // Liabilities and equity are converted to paise first and then added, which keeps the sum
         // in integers.
         return differ({"assets", "liabilities + equity"},
                       {paiseOf(bs.value("asset_total")),
                        paiseOf(bs.value("liability_total")) + paiseOf(bs.value("equity_total"))});
     }},
    {"one profit: P&L = balance sheet = dashboard = hub", kOften,
     [](Context& c) {
         // Profit is compared for the financial year to date, so the profit and loss request needs
         // explicit dates, while the dashboard and hub are asked without any.
         const QString from = iso(fyStart(c.today));
         const qint64 pl =
             paiseOf(c.books
                         .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                                  .arg(from, iso(c.today)))
                         .value("data")
                         .toObject()
                         .value("net_profit"));
         // Stays 0 if the sheet has no "Current Year Profit" row. That agrees with a profit of
         // nil, and any other profit is then reported as a mismatch.
         qint64 sheet = 0;
         for (const QJsonValue& e :
              c.books.get(QStringLiteral("/accounting.php?action=balance_sheet"))
                  .value("equity")
                  .toArray())
             if (e.toObject().value("name").toString() == QLatin1String("Current Year Profit"))
                 sheet = paiseOf(e.toObject().value("credit"));
         const QJsonObject hub = c.books.hub();
         // The hub's profit is worked out from its three totals: sales 100000, purchases 60000 and
         // expenses 15000 paise give 25000, which the other three must show as well.
         return differ({"profit and loss", "balance sheet", "dashboard", "hub"},
                       {pl, sheet, paiseOf(c.books.dashboard().value("period_profit")),
                        paiseOf(hub.value("total_sales")) - paiseOf(hub.value("total_purchase")) -
                            paiseOf(hub.value("total_expenses"))});
     }},
    {"closing stock = stock summary", kOften,
     [](Context& c) {
         // Found by its row name among the assets and read from the debit side. Without such a row
         // it stays 0, which agrees only with an empty-valued stock summary.
         qint64 stock = 0;
         for (const QJsonValue& a :
              c.books.get(QStringLiteral("/accounting.php?action=balance_sheet"))
                  .value("assets")
                  .toArray())
             if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
                 stock = paiseOf(a.toObject().value("debit"));
         // The value is read from the summary object and not added up from the listed items, so
         // the page limit of 10 is not meant to narrow it.
         return differ({"balance sheet", "stock summary"},
                       {stock, paiseOf(c.books
                                           .get(QStringLiteral("/inventory.php?action=stock_summary"
                                                               "&page=1&limit=10"))
                                           .value("summary")
                                           .toObject()
                                           .value("total_value"))});
     }},
    {"cash flow = change in cash and bank", kOften,
     [](Context& c) {
         // Everything here happened this financial year; bank openings are
         // no flow.
         return differ({"cash flow", "cash + bank − openings"},
                       {paiseOf(c.books.get(QStringLiteral("/accounting.php?action=cash_flow"))
                                    .value("net_change")),
                        c.books.account("1001") + c.books.account("1002") - c.model.bankOpenings});
     }},
    {"running figures = a rebuild from the documents", kSeldom,
     [](Context& c) {
         // Takes each area that RunningFigures lists except the ledger, so an area added there is
         // checked here without touching this row. The ledger is left out because the next row
         // checks it at its own frequency.
         QStringList areas;
         for (const srv::RunningArea& a : srv::RunningFigures::areas())
             if (a.name != kLedgerArea)
                 areas << a.name;
         return test::runningFiguresDrift(c.dbPath, c.businessId, areas).join(QStringLiteral("; "));
     }},
    {"ledger postings = a re-posting of the documents", kRarely,
     [](Context& c) {
         // The same comparison as above, narrowed to the ledger area alone.
         return test::runningFiguresDrift(c.dbPath, c.businessId, {kLedgerArea})
             .join(QStringLiteral("; "));
     }},
    {"every invoice's due and status follow the rule", kSeldom,
     [](Context& c) {
         QStringList wrong;
         // Ids the screen listed. The first loop finds rows that should not be listed or are
         // wrong; the set then lets the second loop find invoices that should be listed and are
         // not.
         QSet<qint64> seen;
         for (const QJsonValue& v : c.books.all(QStringLiteral("/sales.php?action=invoices"))) {
             const QJsonObject row = v.toObject();
             const qint64 id = row.value("id").toInteger();
             seen.insert(id);
             const auto it = c.model.invoices.find(id);
             // The model keeps deleted invoices with a flag, so a listed id is wrong both when it
             // is unknown and when it is deleted. The continue is needed because an unknown id
             // leaves nothing to dereference below.
             if (it == c.model.invoices.end() || it->deleted) {
                 wrong
                     << QStringLiteral("%1 is listed").arg(row.value("invoice_number").toString());
                 continue;
             }
             const qint64 due = paiseOf(row.value("due_amount"));
             const QString status = row.value("payment_status").toString();
             // The expected status is derived from the model's due and total, never from the due
             // on the screen, so a wrong due cannot excuse a wrong status. The message gives the
             // screen's pair first and the model's in brackets.
             if (due != it->due() || status != statusOf(it->due(), it->total))
                 wrong << QStringLiteral("%1 due %2 %3 (by hand %4 %5)")
                              .arg(it->number, rupeesText(due), status, rupeesText(it->due()),
                                   statusOf(it->due(), it->total));
         }
         // Proformas are not skipped here, unlike in the register and overdue rows below: the
         // invoice list has to show them too.
         for (const Invoice& i : c.model.invoices)
             if (!i.deleted && !seen.contains(i.id))
                 wrong << QStringLiteral("%1 is missing").arg(i.number);
         // Only the first five complaints are kept, so more may be wrong than the message shows.
         // An empty list joins to an empty string, which counts as agreement.
         return wrong.mid(0, 5).join(QStringLiteral("; "));
     }},
    {"every bill's due and status follow the rule, on every screen", kSeldom,
     [](Context& c) {
         QStringList wrong;
         QSet<qint64> seen;
         // Sum of the model's dues over the listed bills, kept for the purchase register
         // comparison after the loops.
         qint64 dues = 0;
         for (const QJsonValue& v : c.books.all(QStringLiteral("/purchase.php?action=invoices"))) {
             const QJsonObject row = v.toObject();
             const qint64 id = row.value("id").toInteger();
             seen.insert(id);
             const auto it = c.model.bills.find(id);
             if (it == c.model.bills.end() || it->deleted) {
                 wrong
                     << QStringLiteral("%1 is listed").arg(row.value("invoice_number").toString());
                 continue;
             }
             // Adds the model's due and not the screen's, so the register is measured against the
             // hand figure even where the list itself is wrong. Unknown and deleted bills have
             // already left through the continue.
             dues += it->due();
             const qint64 due = paiseOf(row.value("due_amount"));
             const QString status = row.value("payment_status").toString();
             // statusOf takes the whole bill here, where the invoice row passes due and total.
             if (due != it->due() || status != statusOf(*it))
                 wrong << QStringLiteral("%1 due %2 %3 (by hand %4 %5)")
                              .arg(it->number, rupeesText(due), status, rupeesText(it->due()),
                                   statusOf(*it));
         }
         // The other direction: a live bill the list left out. Its due is also absent from dues,
         // so the register comparison below can report a difference for the same cause.
         for (const Bill& b : c.model.bills)
             if (!b.deleted && !seen.contains(b.id))
                 wrong << QStringLiteral("%1 is missing").arg(b.number);
         // The purchase register and the payment form's open bills read the same dues.
         const QJsonObject register_ =
             c.books.get(QStringLiteral("/accounting.php?action=purchase_summary&page=1&limit=10"));
         // The string is declared in the if itself, so it is gone after the test and the name d
         // can be used again below.
         if (const QString d =
                 differ({"purchase register due", "Σ dues by hand"},
                        {paiseOf(register_.value("totals").toObject().value("due")), dues});
             !d.isEmpty())
             wrong << d;
         // Checked vendor by vendor, because two errors that cancel out across vendors would slip
         // through a single grand total. One request is made for each vendor.
         for (const Party& v : c.model.vendors) {
             // open adds up what the payment form would offer, and the sum is complete only while
             // a vendor's open bills fit within the limit of 500 in the request.
             qint64 open = 0, byHand = 0;
             for (const QJsonValue& d :
                  c.books
                      .get(QStringLiteral("/accounting.php?action=outstanding_invoices&party_id=%1"
                                          "&party_type=vendor&limit=500")
                               .arg(v.id))
                      .value("data")
                      .toArray())
                 open += paiseOf(d.toObject().value("due_amount"));
             // No test for something still owed is needed: a bill with a due of 0 adds nothing,
             // whether or not the form lists it.
             for (const Bill& b : c.model.bills)
                 if (!b.deleted && b.vendor == v.id)
                     byHand += b.due();
             // The vendor's name goes into the label, so a mismatch says whose bills to look at.
             if (const QString d = differ(
                     {v.name + QStringLiteral(" open bills"), "Σ dues by hand"}, {open, byHand});
                 !d.isEmpty())
                 wrong << d;
         }
         return wrong.mid(0, 5).join(QStringLiteral("; "));
     }},
    {"the notes naming a document take back no more than it holds", kSeldom,
     [](Context& c) {
         // Reads the stored columns straight from the database file, since this rule concerns what
         // is recorded and not what a screen shows.
         SqliteDb db;
         db.open(c.dbPath);
         QStringList wrong;
         // ?1 serves both halves of the UNION with one bound value, and the column names come from
         // the first SELECT, so a bill's number also arrives as "number". The limit is strict:
         // 10000 taken back of 10000 passes, 10001 is reported.
         for (const QVariantMap& r : db.query(
                  QStringLiteral("SELECT invoice_number AS number, credited_paise AS taken, "
                                 "total_paise AS total FROM sales_invoices WHERE business_id = ?1 "
                                 "AND credited_paise > total_paise UNION ALL "
                                 "SELECT bill_number, debited_paise, total_paise FROM "
                                 "purchase_bills WHERE business_id = ?1 "
                                 "AND debited_paise > total_paise"),
                  {c.businessId}))
             wrong << QStringLiteral("%1: notes take back %2 of %3")
                          .arg(r.value("number").toString(),
                               rupeesText(r.value("taken").toLongLong()),
                               rupeesText(r.value("total").toLongLong()));
         // A note naming bills takes off them what it takes back in all.
         for (const QVariantMap& r : db.query(
                  QStringLiteral("SELECT d.debit_number AS number, d.amount_paise AS amount, "
                                 "(SELECT COALESCE(SUM(amount_paise), 0) FROM debit_note_bills "
                                 "WHERE debit_note_id = d.id) AS bills FROM debit_notes d "
                                 "WHERE d.business_id = ? AND (d.bill_id IS NOT NULL "
                                 "OR d.purchase_order_id IS NOT NULL)"),
                  {c.businessId}))
             if (r.value("amount").toLongLong() != r.value("bills").toLongLong())
                 wrong << QStringLiteral("%1 of %2 takes %3 off its bills")
                              .arg(r.value("number").toString(),
                                   rupeesText(r.value("amount").toLongLong()),
                                   rupeesText(r.value("bills").toLongLong()));
         // In the debit note query COALESCE turns a missing sum into 0, so a note of 5000 that
         // names a bill but has no debit_note_bills rows is reported as taking 0 off its bills.
         return wrong.mid(0, 5).join(QStringLiteral("; "));
     }},
    {"a note takes back its document's mix, never beyond a head", kSeldom,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         // Collects two kinds of breach: notes whose amount is not the sum of their parts, and
         // documents whose notes together exceed a head. For a credit note the discount is
         // subtracted: taxable 10000, CGST 900, SGST 900 and discount 500 must give 11300. Debit
         // notes without a taxable amount are left out of the first kind.
         QStringList wrong;
         // Each note that names a document: its amount is its parts.
         for (const QVariantMap& r : db.query(
                  QStringLiteral("SELECT credit_number || ': ' || amount_paise || ' of ' || "
                                 "taxable_paise || ' ' || igst_paise || ' ' || cgst_paise || ' ' "
                                 "|| sgst_paise || ' -' || discount_paise || ' ' || tcs_paise || "
                                 "' ' || round_off_paise AS number FROM credit_notes "
                                 "WHERE business_id = ?1 AND settles_invoice_id IS NOT NULL "
                                 "AND amount_paise <> taxable_paise + igst_paise + cgst_paise + "
                                 "sgst_paise - discount_paise + tcs_paise + round_off_paise "
                                 "UNION ALL SELECT debit_number || ': ' || amount_paise "
                                 "FROM debit_notes "
                                 "WHERE business_id = ?1 AND taxable_paise IS NOT NULL "
                                 "AND amount_paise <> taxable_paise + igst_paise + cgst_paise + "
                                 "sgst_paise + round_off_paise"),
                  {c.businessId}))
             wrong << r.value("number").toString() + QStringLiteral(" is not its parts");
         // What the notes naming a document took of each head is within it:
         // each document's heads (its column, the notes' column) and how
         // its notes name it.
         struct Document {
             // Table and column names cannot be bound as SQL parameters, so they are pasted into
             // the query text; they come only from the literals in the list below.
             const char* table;
             const char* number;
             // Used twice: whole, in front of " IS NOT NULL", to form the FROM and WHERE, and by
             // its last word alone as the column. The column must therefore stay the last word,
             // after a single space.
             const char* notes;  // the notes' table and the column naming it
             // Pairs are needed because the names can differ between document and note, as with
             // tcs_amount_paise and tcs_paise.
             QList<std::pair<const char*, const char*>> heads;
         };
         // A head added here is summed and checked without further code, provided both columns
         // exist in their tables. Bills list neither TCS nor discount.
         const QList<Document> documents{{"sales_invoices",
                                          "invoice_number",
                                          "credit_notes WHERE settles_invoice_id",
                                          {{"igst_paise", "igst_paise"},
                                           {"cgst_paise", "cgst_paise"},
                                           {"sgst_paise", "sgst_paise"},
                                           {"tcs_amount_paise", "tcs_paise"},
                                           {"round_off_paise", "round_off_paise"},
                                           {"flat_discount_paise", "discount_paise"}}},
                                         {"purchase_bills",
                                          "bill_number",
                                          "debit_notes WHERE bill_id",
                                          {{"igst_paise", "igst_paise"},
                                           {"cgst_paise", "cgst_paise"},
                                           {"sgst_paise", "sgst_paise"},
                                           {"round_off_paise", "round_off_paise"}}}};
         for (const Document& d : documents) {
             // Filled in step, one entry per head: the sums become columns of the inner SELECT and
             // the conditions are joined with OR, so one head out of range is enough to report the
             // document.
             QStringList sums, beyond;
             for (const auto& [head, noteHead] : d.heads) {
                 // The sum keeps the name of its column, which is what lets the condition below
                 // refer to it as t.%2.
                 sums << QStringLiteral("SUM(%1) AS %1").arg(QLatin1String(noteHead));
                 // The sum must lie between 0 and the head, whichever sign the head has; a
                 // round-off can be negative. With a head of 900, sums from 0 to 900 pass and 901
                 // or -1 is reported; with a head of -40, -30 passes and -50 or 10 is reported.
                 beyond << QStringLiteral(
                               "(d.%1 >= 0 AND (t.%2 < 0 OR t.%2 > d.%1)) OR "
                               "(d.%1 < 0 AND (t.%2 > 0 OR t.%2 < d.%1))")
                               .arg(QLatin1String(head), QLatin1String(noteHead));
             }
             const QString notes = QLatin1String(d.notes);
             // For invoices the inner part reads SELECT settles_invoice_id AS id, the sums, FROM
             // credit_notes WHERE settles_invoice_id IS NOT NULL GROUP BY 1. GROUP BY 1 means that
             // first column, so several notes on one document are judged together. The join drops
             // documents without notes, and the business filter applies to the document.
             for (const QVariantMap& r : db.query(
                      QStringLiteral("SELECT d.%1 AS number FROM %2 d JOIN (SELECT %3 AS id, %4 "
                                     "FROM %5 IS NOT NULL GROUP BY 1) t ON t.id = d.id "
                                     "WHERE d.business_id = ? AND (%6)")
                          .arg(QLatin1String(d.number), QLatin1String(d.table),
                               notes.section(QLatin1Char(' '), -1), sums.join(", "), notes,
                               beyond.join(" OR ")),
                      {c.businessId}))
                 wrong << r.value("number").toString() +
                              QStringLiteral(": a head taken back beyond it");
         }
         // The cut to five runs over both kinds of breach together, notes that are not their parts
         // coming first.
         return wrong.mid(0, 5).join(QStringLiteral("; "));
     }},
    {"TCS register = TCS Payable", kSeldom,
     [](Context& c) {
         return differ(
             {"TCS register", "TCS Payable"},
             {paiseOf(c.books.get(QStringLiteral("/business_plus.php?action=tcs_register"))
                          .value("total")),
              c.books.account("2006")});
     }},
    {"the sales line = the Sales account: P&L = hub = dashboard", kOften,
     [](Context& c) {
         // Sales from the start of the financial year to today, the same span that the ledger
         // figure is cut down to below.
         const qint64 pl =
             paiseOf(c.books
                         .get(QStringLiteral("/accounting.php?action=profit_loss&from=%1&to=%2")
                                  .arg(iso(fyStart(c.today)), iso(c.today)))
                         .value("data")
                         .toObject()
                         .value("sales"));
         // What the Sales account moved by this year: the year-end steps
         // sell in the years before.
         SqliteDb db;
         db.open(c.dbPath);
         // What account 4001 gathered before this financial year, as credits less debits because
         // sales are credited. With a balance of 50000 and 20000 from earlier years, this year's
         // sales are 30000. The first day of the year is excluded by the strict comparison, so it
         // counts as this year.
         const qint64 before =
             db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.credit_paise - d.debit_paise), 0) "
                                      "FROM ledger_account_days d JOIN ledger_accounts a "
                                      "ON a.id = d.account_id WHERE a.business_id = ? "
                                      "AND a.account_code = '4001' AND d.date < ?"),
                       {c.businessId, iso(fyStart(c.today))})
                 .toLongLong();
         return differ(
             {"Sales account this year", "profit and loss", "hub", "dashboard"},
             {c.books.account("4001") - before, pl, paiseOf(c.books.hub().value("total_sales")),
              paiseOf(c.books.dashboard().value("period_sales"))});
     }},
    // The dashboard's Expenses are what the expense accounts moved by this
    // year, and nothing else: an invoice's round-off (indirect income) is
    // no expense, nor are the purchases, the direct expenses or depreciation.
    {"Expenses = the expense accounts: dashboard", kOften,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         // Debits less credits, since expenses are debited. IS NOT and COALESCE matter for NULLs:
         // with <> or a bare NOT IN, an account without a parent group or system key would compare
         // as NULL and drop out of the sum.
         const qint64 accounts =
             db.scalar(QStringLiteral("SELECT COALESCE(SUM(d.debit_paise - d.credit_paise), 0) "
                                      "FROM ledger_account_days d JOIN ledger_accounts a "
                                      "ON a.id = d.account_id WHERE a.business_id = ? "
                                      "AND a.account_type = 'EXPENSE' "
                                      "AND a.parent_group IS NOT 'Direct Expenses' "
                                      "AND COALESCE(a.system_key, '') NOT IN "
                                      "('purchases', 'depreciation') "
                                      "AND d.date >= ? AND d.date <= ?"),
                       {c.businessId, iso(fyStart(c.today)), iso(c.today)})
                 .toLongLong();
         return differ({"expense accounts this year", "dashboard"},
                       {accounts, paiseOf(c.books.dashboard().value("period_expenses"))});
     }},
    {"every document number is its own", kSeldom,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         QStringList twice;
         // Only the first entry spells out std::pair; the others take its type. Numbers are
         // grouped in upper case, so inv-1 and INV-1 count as the same number. Each table is
         // checked by itself, so an invoice and a bill may share one.
         for (const auto& [table, column] : {std::pair{"sales_invoices", "invoice_number"},
                                             {"purchase_bills", "bill_number"},
                                             {"credit_notes", "credit_number"},
                                             {"debit_notes", "debit_number"},
                                             {"purchase_orders", "order_number"}})
             for (const QVariantMap& r :
                  db.query(QStringLiteral("SELECT %2 AS number FROM %1 WHERE business_id = ? "
                                          "GROUP BY upper(%2) HAVING COUNT(*) > 1")
                               .arg(QLatin1String(table), QLatin1String(column)),
                           {c.businessId}))
                 twice << r.value("number").toString();
         return twice.isEmpty() ? QString() : QStringLiteral("used twice: ") + twice.join(", ");
     }},
    {"register pending = Σ dues", kSeldom,
     [](Context& c) {
         qint64 dues = 0;
         // The dates are ISO text, which sorts in date order, so a string comparison is enough.
         // There is no upper bound here while the request stops at today, so the sum relies on the
         // model holding no invoice dated later.
         for (const Invoice& i : c.model.invoices)
             if (!i.deleted && !i.proforma && i.date >= iso(fyStart(c.today)))
                 dues += i.due();
         return differ(
             {"register pending", "Σ dues by hand"},
             {paiseOf(c.books
                          .get(QStringLiteral("/accounting.php?action=sales_summary&from=%1&to=%2"
                                              "&page=1&limit=10")
                                   .arg(iso(fyStart(c.today)), iso(c.today)))
                          .value("totals")
                          .toObject()
                          .value("due")),
              dues});
     }},
    {"each month's GSTR-3B = the ledger's tax accounts", kSeldom,
     [](Context& c) {
         SqliteDb db;
         db.open(c.dbPath);
         QStringList wrong;
         // Relies on fyStart being the first of a month. With a start of 1 April and today 15 June
         // it visits April, May and June, the current month included.
         for (QDate month = fyStart(c.today); month <= c.today; month = month.addMonths(1)) {
             const QJsonObject g3b =
                 c.books
                     .get(QStringLiteral("/accounting.php?action=gst_reports&month=%1&year=%2")
                              .arg(month.month())
                              .arg(month.year()))
                     .value("gstr3b")
                     .toObject();
             QHash<QString, qint64> moved;  // credits less debits
             // BETWEEN includes both ends, so the end is the day before the next month begins;
             // going through addMonths and addDays gets the length of February right.
             for (const QVariantMap& r : db.query(
                      QStringLiteral("SELECT a.system_key AS head, SUM(d.credit_paise - "
                                     "d.debit_paise) AS moved FROM ledger_account_days d "
                                     "JOIN ledger_accounts a ON a.id = d.account_id "
                                     "WHERE a.business_id = ? AND d.date BETWEEN ? AND ? "
                                     "AND a.system_key IN ('output_igst', 'output_cgst', "
                                     "'output_sgst', 'input_igst', 'input_cgst', 'input_sgst') "
                                     "GROUP BY a.system_key"),
                      {c.businessId, iso(month), iso(month.addMonths(1).addDays(-1))}))
                 moved.insert(r.value("head").toString(), r.value("moved").toLongLong());
             // A head without movement has no row, and value() then gives 0, which the return must
             // show too. Input tax is debited, so credits less debits comes out negative: a debit
             // of 900 is stored as -900 and negated back to 900.
             const std::pair<const char*, qint64> heads[] = {
                 {"outward_igst", moved.value("output_igst")},
                 {"outward_cgst", moved.value("output_cgst")},
                 {"outward_sgst", moved.value("output_sgst")},
                 {"itc_igst", -moved.value("input_igst")},
                 {"itc_cgst", -moved.value("input_cgst")},
                 {"itc_sgst", -moved.value("input_sgst")}};
             // Each head is compared on its own, so tax posted to CGST in place of IGST is caught
             // even though the month's total would agree.
             for (const auto& [key, ledger] : heads)
                 if (const QString d = differ(
                         {QStringLiteral("%1 %2").arg(month.toString("MM-yyyy"), key), "ledger"},
                         {paiseOf(g3b.value(QLatin1String(key))), ledger});
                     !d.isEmpty())
                     wrong << d;
         }
         // Cut to three here, as one bad month can add up to six entries.
         return wrong.mid(0, 3).join(QStringLiteral("; "));
     }},
    {"overdue = invoices past due with something owed", kSeldom,
     [](Context& c) {
         // Compared as sets of ids, so the order of the list plays no part.
         QSet<qint64> listed, expected;
         for (const QJsonValue& v :
              c.books.get(QStringLiteral("/sales.php?action=overdue")).value("data").toArray())
             listed.insert(v.toObject().value("id").toInteger());
         const QString today = iso(c.today);
         // Without a due date the invoice's own date counts. The comparison is strict: an invoice
         // due today is expected in the list only from tomorrow. Proformas and settled invoices
         // are never expected.
         for (const Invoice& i : c.model.invoices)
             if (!i.deleted && !i.proforma && i.due() > 0 &&
                 (i.dueDate.isEmpty() ? i.date : i.dueDate) < today)
                 expected.insert(i.id);
         if (listed == expected)
             return QString();
         // The message gives only the sizes, while the test compares ids, so it can read "listed
         // 3, expected 3" when the two sets hold different invoices.
         return QStringLiteral("listed %1, expected %2").arg(listed.size()).arg(expected.size());
     }},
};

}  // namespace

}  // namespace test_books_agree
