#pragma once

// The GST a credit or debit note takes back: the one rule the note's posting,
// the monthly returns and the annual return all read.
//
// - A note that names its document (a credit note for a whole invoice, or
//   one whose invoice reference names a live invoice of its customer; a
//   debit note whose reference names a live bill of its vendor; a purchase
//   return, whose lines are the goods sent back) takes back that document's
//   own mix in proportion: its taxable value rate by rate, its GST head by
//   head, its TCS, its round-off and its flat discount. What it takes is
//   stored on the note when it is made; within the state CGST and SGST are
//   equal halves, each taken to the paisa. The notes naming one document
//   together never take back more of a head than the document charged, and
//   notes for its whole amount take back exactly what it charged.
// - A note that names no document books its whole amount against sales (or
//   purchases), as the note form and its Sales Return / Purchase Return
//   voucher mean it: it carries no GST and stays out of the returns. Its
//   taxable value is stored as NULL.
//
// Rate by rate, a stored note is spread over its document's lines in
// proportion to their taxable value and tax (largest remainder), so its lines
// add up to what it stores and the returns group them by rate, HSN and place
// of supply.

#include <QList>
#include <QString>
#include <QStringList>

class SqliteDb;

namespace srv {

class NoteGst {
public:
    struct Line {
        QString hsn;
        QString unit;
        qint64 rateMicro = 0;
        qint64 qtyMicro = 0;  // primary units; 0 when the note took back value, not goods
        qint64 taxable = 0;   // paise
        qint64 igst = 0;
        qint64 cgst = 0;
        qint64 sgst = 0;
        qint64 tax() const { return igst + cgst + sgst; }
    };

    // A note's mix, or a document's.
    struct Split {
        qint64 taxable = 0;
        qint64 igst = 0;
        qint64 cgst = 0;
        qint64 sgst = 0;
        qint64 tcs = 0;       // an invoice's tax collected at source
        qint64 roundOff = 0;  // signed: what rounding added to the total
        qint64 discount = 0;  // an invoice's flat discount, taken off after GST
        QList<Line> lines;
        // An invoice's sale value (SaleValue, store/sale_value.h), or what a credit note
        // takes off it; none for bills and debit notes.
        qint64 sale = 0;
        qint64 tax() const { return igst + cgst + sgst; }
        // What the GST figures of a return count: taxable value and tax.
        qint64 value() const { return taxable + tax(); }
        // The whole of it: what the party pays or is given back.
        qint64 amount() const { return taxable + tax() - discount + tcs + roundOff; }
        Split& operator+=(const Split& o);
    };

    // The document a note names, with its header's figures and its lines.
    static Split invoice(SqliteDb& db, qint64 invoiceId);
    static Split bill(SqliteDb& db, qint64 billId);
    // What the notes naming the document took back of it so far, head by
    // head (the credit notes that settle the invoice; the debit notes from
    // the form whose reference names the bill and the goods purchase
    // returns sent back out of it), without lines.
    static Split creditedOn(SqliteDb& db, qint64 invoiceId);
    static Split debitedOn(SqliteDb& db, qint64 billId);
    // The goods a purchase return sends back at the order's prices and
    // rates, to the paisa as a bill would be (equal halves within the state).
    struct ReturnLine {
        QString hsn;
        QString unit;
        qint64 qtyMicro = 0;
        qint64 priceMicro = 0;
        qint64 rateMicro = 0;
    };
    static Split goodsReturned(const QList<ReturnLine>& lines, bool interState);

    // The part of `document` that a note of `amountPaise` takes back after
    // notes that took `taken`: each head
    // (GST, within the state the half once for both; TCS; round-off;
    // discount) is the document's in proportion to all the notes' amounts
    // together, rounded to the paisa, less what the notes before took, never
    // beyond what is left of it; the taxable value is the rest of the
    // amount. Its sale value is its taxable value less its discount's share
    // of it (SaleValue of its own figures), within what is left of
    // the document's; the note that takes the document's whole amount back
    // takes all that is left of it, so notes for all of a document leave it
    // no paisa of any figure. The lines carry no quantity.
    static Split share(const Split& document, const Split& taken, qint64 amountPaise);

    // The part of `document` that a note of `amountPaise`, after notes that
    // took `taken`, takes back when it says what it takes: `said`'s taxable
    // value, GST head by head and round-off (a Tally voucher's). Its sale
    // value is its taxable value within what is left of the document's (all
    // that is left for the note that takes the rest of the document's
    // amount). Refused (422, in words naming `documentName`, "Invoice S-1")
    // when the document cannot give it: a head it did not charge, more of a
    // head than is left of it, or tax at none of its lines' rates.
    static Split stated(const Split& document, const Split& taken, qint64 amountPaise,
                        const Split& said, const QString& documentName);

    // A stored note's figures spread over its document's lines; the lines
    // keep their quantities only when `withQuantities` (the goods came back).
    static Split spread(const Split& document, qint64 taxable, qint64 igst, qint64 cgst,
                        qint64 sgst, bool withQuantities);

    // `total` in shares of `weights` (largest remainder, earlier first on a
    // tie): they add up to `total` exactly. All of it on the first share when
    // the weights add up to nothing.
    static QList<qint64> shares(qint64 total, const QList<qint64>& weights);

    // The last day (ISO) a credit note may take back the GST of a supply
    // made on `supplyDate` (ISO): 30 November after the end of the financial
    // year (April to March) the supply falls in. A note dated later still
    // gives the customer credit, without GST: its tax stays paid. Empty for
    // a text that is no date.
    static QString lastDayToTakeBackGst(const QString& supplyDate);

    // A note of a period that reverses GST, with what the returns need of
    // the document it names.
    struct Note {
        qint64 id = 0;
        QString number;
        QString date;
        qint64 amount = 0;
        QString documentNumber;  // the invoice or bill; the order of a purchase return
        QString partyGstin;      // credit: the GSTIN the invoice was billed to; debit: the vendor's
        QString partyState;
        bool interState = false;
        qint64 documentTotal = 0;  // the invoice's total (its B2C segment)
        Split split;
    };
    // The credit (debit) notes dated from `from` to `to` that reverse GST,
    // in date order; notes that name no document are left out.
    static QList<Note> creditNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                   const QString& to);
    static QList<Note> debitNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                  const QString& to);
    // The numbers of the credit notes dated from `from` to `to` that name no
    // invoice: in the books only.
    static QStringList unnamedCreditNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                          const QString& to);
};

}  // namespace srv
