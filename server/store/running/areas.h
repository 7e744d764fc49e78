#pragma once

// The areas of running figures, one file each beside this header;
// RunningFigures::areas lists them in the order they are rebuilt.

#include "store/document_write.h"
#include "store/running/running_area.h"

namespace srv::running {

// Lines of a document written as a whole (a save: store/document_write.h)
// are counted once, when they all are, by a trigger AFTER DELETE ON
// document_writes: a trigger on a line's insert counts it at once only when
// this holds of its document (`id`, e.g. "NEW.invoice_id", of the kind
// `source`, a sales invoice unless named). Deletes and changes of lines
// still count line by line, so a save that replaces every line (an edit)
// stays right.
// A line inserted by DocumentWrite::insertLines is known to wait without
// the lookup (lines_of_written_document()).
inline QString notWriting(const QString& id, const char* source = DocumentWrite::kSalesInvoice) {
    return QStringLiteral(
               "(NOT lines_of_written_document() AND NOT EXISTS (SELECT 1 FROM document_writes "
               "WHERE source = '%2' AND source_id = %1))")
        .arg(id, QLatin1String(source));
}

RunningArea stockValues();       // each product's stock at a moving average cost, move by move
RunningArea invoiceCosts();      // what an invoice's goods cost
RunningArea invoiceCredits();    // what credit notes gave back on each invoice
RunningArea billDebits();        // what debit notes took back on each bill
RunningArea salesTotals();       // live invoices per business, month and day by customer
RunningArea salesProfit();       // what each customer's sales earned per month and per day
RunningArea invoiceNumbers();    // how many invoices carry each number per financial year
RunningArea unpaidDueDays();     // unpaid invoices by the day they fall due
RunningArea registerDays();      // the sales register's totals per day
RunningArea partyBilled();       // what each party's live documents billed
RunningArea lastPrices();        // each customer's latest sale price of each product
RunningArea purchaseFigures();   // live bills per day by vendor and by item bought
RunningArea gstFigures();        // GST per month by segment and by rate
RunningArea hsnFigures();        // invoice and bill lines per month by HSN, unit and rate
RunningArea gstReturn();         // what the GST return file reads in place of every invoice
RunningArea gstDocuments();      // the invoices of each month by number series
RunningArea bookMoves();         // each movement of the cash and bank books (the ledger's), per day
RunningArea paymentLists();      // the payment lists' totals per party
RunningArea chequeTotals();      // the cheque registers' totals per status
RunningArea ledgerPostings();    // the journal entries documents post
RunningArea ledgerTotals();      // each ledger account's totals, per day, and the cash flow
RunningArea searchCopies();      // the texts the bill and expense searches match
RunningArea documentCounts();    // live bills and expenses per business
RunningArea businessDefaults();  // what every new business starts with
RunningArea booksLock();         // nothing dated in a closed period changes
RunningArea auditLogGuard();     // the audit log only grows

}  // namespace srv::running
