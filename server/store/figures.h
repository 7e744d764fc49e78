#pragma once

// The figures that several actions show, each defined once: its SQL beside
// its C++ twin, so a list, a report and the dashboard cannot disagree. An
// action that shows one of them reads it from here, never writes its own.
//
// The period sums and counts read the running figures that triggers keep in
// the writing transaction (store/running, one file per area), so
// their cost does not grow with history (see README.md in this folder).

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantMap>
#include <optional>

class SqliteDb;

namespace srv {

class Figures {
public:
    // --- a purchase bill's due -------------------------------------------------
    // What is left to pay on a bill: its total, less the TDS withheld (which
    // settles part of it), less what was paid, less what the debit notes
    // naming it took back (purchase_bills.debited_paise, kept by
    // store/running/bill_debits.cpp: a note whose reference names the bill,
    // or a purchase return of goods it brought in), never below zero: what
    // was paid or taken back beyond it the vendor owes the business, on the
    // account. The mirror of an invoice's due.
    static qint64 billDue(qint64 totalPaise, qint64 tdsPaise, qint64 paidPaise,
                          qint64 debitedPaise);
    // The same for a purchase_bills row (total_paise, tds_amount_paise,
    // paid_paise, debited_paise).
    static qint64 billDue(const QVariantMap& bill);
    // Its status: "PAID" when nothing is owed (a bill its notes took back
    // whole is settled), "PARTIAL" when something was paid or taken back,
    // else "UNPAID".
    static QString billStatus(qint64 totalPaise, qint64 tdsPaise, qint64 paidPaise,
                              qint64 debitedPaise);
    static QString billStatus(const QVariantMap& bill);
    // The due in SQL over purchase_bills' columns; `alias` names the table
    // ("b") or is empty.
    static QString billDueSql(const QString& alias = {});
    // A live bill with something due, in SQL: word for word the condition of
    // the partial index of open bills (store/schema), so SQLite sees that it
    // serves it.
    static QString openBillSql(const QString& alias = {});
    // What notes naming a document may still take back of it: its total less
    // what the notes naming it took already (an invoice's credited_paise, a
    // bill's debited_paise), never below zero. The notes naming one document
    // are capped together by it.
    static qint64 leftToTakeBack(qint64 totalPaise, qint64 takenPaise);

    // --- what a sales invoice still owes -------------------------------------
    // Its total, less what was paid, less what the credit notes naming it gave
    // back (sales_invoices.credited_paise, kept by store/running/
    // invoice_credits.cpp: a note for the whole invoice, or a note whose
    // invoice reference names it), never below zero: what a customer paid or
    // was credited beyond it is the customer's credit, on the account. Paid
    // holds the TDS a customer withheld too: a payment's allocation settles
    // the invoice with the money and the TDS alike.
    static qint64 invoiceDue(qint64 totalPaise, qint64 paidPaise, qint64 creditedPaise);
    // The same for a sales_invoices row (total_paise, paid_paise, credited_paise).
    static qint64 invoiceDue(const QVariantMap& invoice);
    // Its status: "PAID" when nothing is owed (a fully credited invoice is
    // settled), "PARTIAL" when something was paid or credited, else "UNPAID".
    static QString invoiceStatus(qint64 totalPaise, qint64 paidPaise, qint64 creditedPaise);
    static QString invoiceStatus(const QVariantMap& invoice);
    // The due in SQL over sales_invoices' columns; `alias` names the table or
    // is empty.
    static QString invoiceDueSql(const QString& alias = {});
    // What the credit notes naming the invoice gave back, in SQL.
    static QString invoiceCreditedSql(const QString& alias = {});

    // --- an invoice that asks for payment -------------------------------------
    // A proforma asks for none: it neither adds to the customer's balance nor
    // counts in sales, outstanding or overdue.
    static bool asksPayment(const QString& invoiceType);
    // The same in SQL over sales_invoices' columns.
    static QString asksPaymentSql(const QString& alias = {});

    // --- what a sales invoice earned ------------------------------------------
    // Its sale value is SaleValue (store/sale_value.h): the subtotal less the
    // share of the flat discount that falls on it.
    // What a credit note takes off its invoice's sale value: the sale value
    // of the part of the invoice it takes back, stored when it was made
    // (credit_notes.sale_paise, NoteGst::share: its taxable value, GST and
    // discount by the rule above, the note completing the invoice taking
    // what the others left), or its whole amount for a note that names no
    // invoice. SQL over credit_notes' columns.
    static QString noteSaleValueSql(const QString& alias);
    // What its goods cost (sales_invoices.cost_paise, kept by
    // store/running/invoice_costs.cpp): goods that left the stock at what
    // the moving average took them out at (stockValue), less what came back
    // of them; goods that move no stock at what their line cost as it was
    // saved (its purchase price then times its quantity in primary units,
    // rounded per line, lineCost; 0 is a real 0). The product's purchase
    // price as it stands plays no part, so no later edit of it moves a
    // period's profit.
    static qint64 lineCost(qint64 purchasePricePaise, qint64 quantityMicro);
    // What each of the invoice's lines cost, in the order of its lines: its
    // saved cost, or its share by quantity of what its product's sale moves
    // took out (the last such line taking what rounding left), so the lines
    // add up to the invoice's cost. Its lines' ids to paise.
    static QList<QPair<qint64, qint64>> lineCosts(SqliteDb& db, qint64 businessId,
                                                  qint64 invoiceId);
    // What it earned net of its credit notes, as the profit reports show it:
    // an invoice a note for the whole of brought back earned nothing (no
    // sale value, no cost); otherwise the notes naming it take their sale
    // value off its sale value (noteSaleValueSql, summed in
    // sales_invoices.credit_taxable_paise, as the ledger takes them off
    // sales) and its goods still cost what they cost.
    static bool broughtBack(const QVariantMap& invoice);
    static qint64 netSaleValue(const QVariantMap& invoice);
    static qint64 netCost(const QVariantMap& invoice, qint64 costPaise);
    // The same in SQL over sales_invoices' columns (`alias` required);
    // `costSql` is the invoice's cost (its cost_paise).
    static QString netSaleValueSql(const QString& alias);
    static QString netCostSql(const QString& alias, const QString& costSql);

    // What the sales of a period earned per customer, as the profit reports
    // show it: the live invoices that ask for payment dated `from`..`to` (ISO,
    // both included), their count and total, their sale value and cost net of
    // their credit notes (netSaleValue, netCost). Read from the running
    // profit_month_customers and profit_day_customers
    // (store/running/sales_profit.cpp): the period's whole months and the
    // days at its ends, whatever the number of invoices. A customer without
    // an invoice in the period has no entry.
    struct CustomerProfit {
        qint64 invoices = 0;
        qint64 totalPaise = 0;
        qint64 salePaise = 0;
        qint64 costPaise = 0;
    };
    static QHash<qint64, CustomerProfit> salesProfitByCustomer(SqliteDb& db, qint64 businessId,
                                                               const QString& from,
                                                               const QString& to);

    // --- stock and its value ----------------------------------------------------
    // A quantity at a price, to the paisa: what opening stock comes in at.
    static qint64 stockValuePaise(qint64 stockMicro, qint64 purchasePricePaise);
    // Stock at a moving average cost, by the one rule of store/stock_rule.h:
    // each product's moves in date order, a day's together (its receipts at
    // their cost pooled before its issues, which each take their share of
    // the average, so typing order plays no part); goods a customer brings
    // back at what their sale took out; goods sold before they are bought at
    // the last average held (the purchase price the move was written with
    // when none ever was), the receipt that fills the shortfall bringing its
    // units at its own price, the difference a cost of goods of its day;
    // no stock worth nothing, the units held never outside the prices they
    // came in at. A document edited or deleted takes its own moves out, so
    // the figures are those of the documents that stand and their dates;
    // one dated in the past works its products' days again from its date on
    // (StockChain), nothing before it moving. The product's master purchase
    // price plays no part: it is what the forms offer.
    //
    // The stock of every product at the end of `asOf` (ISO date;
    // "9999-12-31": all of it) at that value, added up, and the cost of the
    // opening stock brought in up to then (moves of kind "opening"): capital,
    // not goods bought. The cost of goods sold of a period is the value at
    // its start + purchases + opening stock brought in − the value at its
    // end (modules/ledger_books.h); the balance sheet holds the value as
    // Closing Stock and the opening stock in equity; the stock summary shows
    // each product's (held) and their sum. Read from what each day's moves
    // changed the value held by (stock_value_days), a row a day.
    struct StockValue {
        qint64 value = 0;
        qint64 opening = 0;
    };
    static StockValue stockValue(SqliteDb& db, qint64 businessId, const QString& asOf);
    // What the stock's days from `from` to `to` (ISO, both in) cost beyond
    // what their moves carried, so on no invoice: goods sold before they
    // were bought costing more (or less) once their units came than the
    // shortfall was valued at, the paise rounding leaves when a day's sales
    // take the last of the stock, a value kept within the prices paid. Above
    // 0 a cost. It is part of the cost of goods of the profit and loss and of
    // no invoice's cost: the profit reports show it beside their totals.
    static qint64 stockDifferences(SqliteDb& db, qint64 businessId, const QString& from,
                                   const QString& to);
    // A product's stock as its last day left it: its quantity and value, and
    // the last stock other than none and its value (the average it left).
    struct Held {
        qint64 quantity = 0, value = 0;
        qint64 baseQuantity = 0, baseValue = 0;
        // The average cost of one unit, to the paisa: of the stock held, or
        // when none is of the last held (0 when nothing ever came in).
        qint64 unitCostPaise() const;
    };
    // SQL over products' columns (`alias` required): the product's last move
    // as a JSON array, NULL without one; `held` reads it.
    static QString heldSql(const QString& alias);
    static Held held(const QVariant& fromHeldSql);

    // --- what a debit note by value takes off the stock's cost ---------------
    // A debit note that names a bill and takes back value, not goods (a rate
    // difference), lowers what the bill's goods cost as it lowers Purchases:
    // its taxable value is shared over the bill's lines by their taxable
    // value (each line's share rounded to the paisa, halves away from zero,
    // the first line taking what the rounding left), and the shares of the
    // lines whose goods came into stock come off those products' value held,
    // on the note's date (StockMoves::cost): a cost in with no quantity
    // (stockValue). What was sold before it keeps the cost it left at.
    // Per product, in the bill's order: its id and the paise to take off.
    static QList<QPair<qint64, qint64>> debitNoteCosts(SqliteDb& db, qint64 billId,
                                                       qint64 taxablePaise);

    // --- low stock --------------------------------------------------------------
    // A product with a low-stock level whose stock has fallen to it or below
    // (out of stock included). SQL over products' columns.
    static QString lowStockSql(const QString& alias = {});

    // --- cash and bank --------------------------------------------------------
    // Cash in hand and the bank as of `asOf` (ISO date): what the ledger
    // posted to Cash in Hand and to Bank Accounts up to that day (payments of
    // every kind, expenses, vouchers, the bank accounts' opening balances),
    // with the fixed asset register's money (store/running/book_moves.cpp).
    // A payment in "Cash" is cash in hand, in any other mode the bank; a
    // payment is never on "Credit" (refused where money is recorded). The
    // cash and bank books, the day book, the bank list, the dashboard and the
    // reports hub all show it.
    struct Books {
        qint64 cash = 0;
        qint64 bank = 0;
    };
    static Books books(SqliteDb& db, qint64 businessId, const QString& asOf);
    // What a book moved from `from` to `to` (ISO dates, both in): how many
    // movements and the money in and out. `cash` picks the cash book (true)
    // or the bank (false); without it both, a movement between them counted
    // in each. The cash and bank books and the day book show it.
    struct BookMoves {
        qint64 moves = 0;
        qint64 in = 0;
        qint64 out = 0;
    };
    static BookMoves bookMoves(SqliteDb& db, qint64 businessId, const QString& from,
                               const QString& to, std::optional<bool> cash = std::nullopt);
    // The opening balances of the business's bank accounts, added.
    static qint64 bankOpenings(SqliteDb& db, qint64 businessId);

    // --- GST of a month -------------------------------------------------------
    // An invoice to a customer without a GSTIN, across states, whose total is
    // above this is a large one (B2CL). The triggers of the running GST
    // figures (store/running/gst_figures.cpp) hold the same number.
    static constexpr qint64 kB2clThresholdPaise = 100'000'00;
    // Which GST segment an invoice that asks for payment falls in: "b2b"
    // (the customer's GSTIN is set), "b2cl" or "b2c".
    static QString gstSegment(const QString& partyGstin, bool interState, qint64 totalPaise);
    // The same in SQL, on the invoice row `alias` (none: unqualified columns).
    static QString gstSegmentSql(const QString& alias = {});
    struct GstSums {
        qint64 documents = 0;
        qint64 taxable = 0;
        qint64 igst = 0;
        qint64 cgst = 0;
        qint64 sgst = 0;
        qint64 tax() const { return igst + cgst + sgst; }
        GstSums& operator+=(const GstSums& o);
        GstSums operator-(const GstSums& o) const;
    };
    struct GstMonth {
        GstSums b2b, b2c, b2cl;  // live invoices that ask for payment
        GstSums bills;           // live purchase bills
        // The month's credit notes that reverse GST (store/note_gst.h) and its
        // debit notes that do, as the running figures sum them.
        GstSums credits, debits;
        // The same credit notes by the segment of the invoice each names.
        GstSums creditB2b, creditB2c, creditB2cl;
        // What those credit notes took back of taxable value and GST: the
        // TCS and round-off that came back with them are no supply.
        qint64 creditValue = 0;
        // gst_rate_micro → taxable value of the invoices' lines less the
        // credit notes', by rate.
        QList<QPair<qint64, qint64>> rates;
        // The taxable value sold at 0 % (nil-rated), net of the credit notes'
        // share of it, by segment.
        qint64 nilB2b = 0, nilB2c = 0, nilB2cl = 0;
        qint64 nil() const { return nilB2b + nilB2c + nilB2cl; }
        // Outward supplies and their tax, net of credit notes: what the
        // output tax accounts moved by in the month. Nil-rated supplies are
        // in its taxable value; a return's taxable supplies are that less
        // nil().
        GstSums outward() const;
        // Inward supplies and their tax, net of debit notes: what the input
        // tax accounts moved by.
        GstSums itc() const;
    };
    // month: 'YYYY-MM'. The invoices, bills and the notes' sums from the
    // running GST figures, the notes by segment and rate from the month's
    // notes (a few, by date).
    static GstMonth gstMonth(SqliteDb& db, qint64 businessId, const QString& month);
    // Output tax paid through input tax credit in the legal order, and the
    // cash left to pay, by head. Integrated credit goes first against IGST,
    // then against CGST and SGST (first where their own credit falls short);
    // central credit against CGST, then IGST; state credit against SGST, then
    // IGST, once central credit is spent; central credit never pays SGST nor
    // state credit CGST. A negative credit (more reversed than claimed) is
    // tax to pay under its head. A negative tax (credit notes that took back
    // more than the head's tax) is no tax: it is tax already taken back,
    // which with what earlier months' notes took back beyond their tax
    // (`notesBrought`) pays the head's tax before any credit or cash, and
    // what is left of it is carried forward under its head, apart from the
    // credit.
    struct GstSetOff {
        GstSums throughNotes;   // tax of each head that notes had already taken back
        GstSums throughCredit;  // tax of each head paid through credit
        GstSums cash;           // tax of each head left to pay in cash
        GstSums creditLeft;     // credit of each head carried forward
        GstSums notesLeft;      // tax taken back beyond the head's tax, carried forward
    };
    static GstSetOff setOff(const GstSums& tax, const GstSums& credit, const GstSums& notesBrought);
    static GstSetOff setOff(const GstSums& tax, const GstSums& credit);
    // The electronic credit ledger: each month's set-off starts from the
    // credit the month before left, head by head, and from the tax that
    // earlier months' notes took back beyond their tax. A month's credit is
    // what it brought forward plus its own ITC (net of debit notes, so a
    // month that reverses more than it claims takes it off what it brought);
    // its tax is its outward tax (net of credit notes); the set-off of the
    // two says what is paid through notes, through credit and in cash and
    // what is carried to the next month. The first month of the books brings
    // forward nothing; the year's end changes nothing.
    struct GstLedgerMonth {
        QString month;  // 'YYYY-MM'
        GstSums tax;    // GstMonth::outward()
        GstSums itc;    // GstMonth::itc()
        GstSums broughtForward;
        GstSums notesBroughtForward;
        // tax against notesBroughtForward, then broughtForward + itc;
        // creditLeft and notesLeft are carried forward
        GstSetOff paid;
        // What the month's own heads made payable once earlier notes had
        // paid their part: paid through credit plus in cash.
        GstSums payable() const;
    };
    // Every month from `fromMonth` to `toMonth` ('YYYY-MM', both in), after
    // the months before it since the business's first: read from the running
    // GST figures, a few rows a month, never the documents.
    static QList<GstLedgerMonth> gstLedger(SqliteDb& db, qint64 businessId,
                                           const QString& fromMonth, const QString& toMonth);

    // --- overdue invoices ---------------------------------------------------------
    // A sales invoice is unpaid when it is live, asks for payment and has
    // something due (invoiceDue); the SQL condition over sales_invoices'
    // columns, word for word the condition of the partial indexes on unpaid
    // invoices (store/schema), so SQLite sees that they serve it. `alias`
    // names the row ("NEW" in a trigger) or is empty.
    static QString unpaidSql(const QString& alias = {});
    // Overdue: unpaid with its due date (the invoice date when it has none)
    // before today; one placeholder, for today.
    static QString overdueSql();
    // The day an unpaid invoice falls due, in SQL.
    static QString dueDaySql(const QString& alias = {});
    // How many invoices of the business are overdue on `today`.
    static qint64 overdueCount(SqliteDb& db, qint64 businessId, const QString& today);
};

}  // namespace srv
