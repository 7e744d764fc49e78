/*
 * Works out how the value and GST of credit and debit notes divide, in whole paise, against the
 * invoice, bill or returned goods behind them. invoice, bill and goodsReturned produce a document
 * with its lines; creditedOn and debitedOn add up what earlier notes took. share derives a new
 * note's heads from its amount and stated checks heads the caller gives; both pass the totals to
 * spread, which divides them over the document's lines through shares. creditNotes and debitNotes
 * rebuild the lines of stored notes by the same route. Products are formed in 128 bits before they
 * are divided, so they do not overflow.
 */
#include "store/note_gst.h"

#include "base/reply.h"
#include "core/database/sqlite_db.h"
#include "core/utils/invoice_math.h"
#include "store/sale_value.h"
#include "store/sql_rows.h"

#include <QDate>
#include <algorithm>
#include <numeric>

namespace srv {

namespace {

using Wide = __int128;

// a ÷ b rounded to the nearest whole, halves away from zero (b ≠ 0).
qint64 roundedDiv(Wide a, Wide b) {
    // With the sign moved to a, the half is added to the size of the quotient on either side of
    // zero: 5 ÷ 2 gives (5 + 1) / 2 = 3, and -5 ÷ 2 gives -3.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    const Wide half = b / 2;
    return qint64(a >= 0 ? (a + half) / b : -((-a + half) / b));
}

// a ÷ b rounded down (b > 0).
Wide floorDiv(Wide a, Wide b) {
    // C++ division cuts towards zero, so a negative quotient with a remainder must go one lower:
    // -7 ÷ 2 gives -3, then -4. shares relies on this for remainders that are never negative.
    const Wide q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Divides by the Money units in one paisa; anything smaller is cut off, not rounded.
qint64 paiseOf(const Money& m) {
    return m.units() / (Money::kScale / 100);
}

// A note as both note queries begin their columns: id, number, date, amount,
// taxable value, IGST, CGST and SGST as stored.
NoteGst::Note noteHead(const SqlRows& r) {
    // Each query's own columns follow from index 8. The split has no lines yet; spread supplies
    // them from the document.
    NoteGst::Note n;
    n.id = r.integer(0);
    n.number = r.text(1);
    n.date = r.text(2);
    n.amount = r.integer(3);
    n.split.taxable = r.integer(4);
    n.split.igst = r.integer(5);
    n.split.cgst = r.integer(6);
    n.split.sgst = r.integer(7);
    return n;
}

}  // namespace

namespace {

// "1180.00", as the modules write money in their words.
QString moneyWords(qint64 paise) {
    // The sign is written apart because whole is 0 for less than a rupee: -50 gives whole 0 and
    // part -50, hence "-0.50".
    const qint64 whole = paise / 100;
    const qint64 part = paise % 100;
    return QStringLiteral("%1%2.%3")
        .arg(paise < 0 ? QStringLiteral("-") : QString())
        .arg(whole < 0 ? -whole : whole)
        .arg(part < 0 ? -part : part, 2, 10, QLatin1Char('0'));
}

// The rate is a percentage times a million: 18'000'000 reads "18 %" and 2'500'000 reads "2.50 %".
QString percentWords(qint64 rateMicro) {
    return QString::number(double(rateMicro) / 1'000'000.0, 'f', rateMicro % 1'000'000 ? 2 : 0) +
           QStringLiteral(" %");
}

}  // namespace

// Builds the split of a note whose GST heads are given, where share would derive them. Every
// refusal is an ApiError 422 and comes before the split is built: first the wrong kind of tax,
// then more than a head has left, then tax that does not fit the document's rates. taken is the
// sum of the earlier notes, in the form creditedOn and debitedOn return. The rate check needs the
// document's lines.
NoteGst::Split NoteGst::stated(const Split& document, const Split& taken, qint64 amountPaise,
                               const Split& said, const QString& documentName) {
    const auto refuse = [&](const QString& why) {
        throw ApiError(422, why);
    };
    const bool within = document.cgst != 0 || document.sgst != 0;
    if (said.igst != 0 && document.igst == 0)
        refuse(QStringLiteral("%1 was taxed CGST + SGST, not IGST.").arg(documentName));
    if ((said.cgst != 0 || said.sgst != 0) && !within)
        refuse(QStringLiteral("%1 was taxed IGST, not CGST + SGST.").arg(documentName));
    const std::pair<const char*, qint64 Split::*> heads[] = {
        {"IGST", &Split::igst}, {"CGST", &Split::cgst}, {"SGST", &Split::sgst}};
    for (const auto& [name, head] : heads) {
        // What the document charged under this head less what earlier notes took. The comparison
        // uses the figure even when it is negative; only the message shows it as 0.
        const qint64 left = document.*head - taken.*head;
        if (said.*head > left)
            refuse(
                QStringLiteral("%1 has ₹%2 of %3 left to take back.")
                    .arg(documentName, moneyWords(std::max<qint64>(left, 0)), QLatin1String(name)));
    }
    // The tax is on the note's taxable value at the document's rates.
    qint64 lowest = -1, highest = 0;
    // Lines without a positive taxable value are passed over. If no other line exists, lowest
    // stays -1 and the rate check below is skipped.
    for (const Line& l : document.lines) {
        if (l.taxable <= 0)
            continue;
        lowest = lowest < 0 ? l.rateMicro : std::min(lowest, l.rateMicro);
        highest = std::max(highest, l.rateMicro);
    }
    const qint64 tax = said.tax();
    if (lowest >= 0) {
        // Each stated head may be a paisa off through its own rounding, so the range widens by one
        // for each. The divisor is 100 for the percentage times 1'000'000 for the micro scale:
        // 10000 paise at 18 % give 10000 × 18'000'000 / 100'000'000 = 1800, so a note with CGST
        // and SGST may state 1798 to 1802.
        const int slack = int(said.igst != 0) + int(said.cgst != 0) + int(said.sgst != 0);
        const qint64 low = roundedDiv(Wide(said.taxable) * lowest, 100'000'000) - slack;
        const qint64 high = roundedDiv(Wide(said.taxable) * highest, 100'000'000) + slack;
        if (tax < low || tax > high)
            refuse(QStringLiteral("Its GST of ₹%1 on ₹%2 is %3, where %4 was taxed at %5.")
                       .arg(moneyWords(tax), moneyWords(said.taxable),
                            percentWords(said.taxable > 0
                                             ? roundedDiv(Wide(tax) * 100'000'000, said.taxable)
                                             : 0),
                            documentName,
                            lowest == highest ? percentWords(lowest)
                                              : percentWords(lowest) + QStringLiteral(" to ") +
                                                    percentWords(highest)));
    }
    // The stated heads stay as they are; only their division over the lines is computed.
    Split s = spread(document, said.taxable, said.igst, said.cgst, said.sgst, false);
    s.roundOff = said.roundOff;
    const qint64 total = document.amount();
    const qint64 saleLeft = document.sale - taken.sale;
    // The note that brings all notes up to the document's amount takes the whole sale value left,
    // so that no paise stay behind. An earlier note takes its taxable value, kept between 0 and
    // what is left. There are two clamps because saleLeft can be negative and std::clamp needs the
    // lower bound first.
    if (total > 0 && taken.amount() + amountPaise >= total)
        s.sale = saleLeft;
    else
        s.sale = saleLeft >= 0 ? std::clamp<qint64>(s.taxable, 0, saleLeft)
                               : std::clamp<qint64>(s.taxable, saleLeft, 0);
    return s;
}

// Divides total in proportion to weights so that the parts add up to it exactly. Each part is
// rounded down, then the paise left over go one by one to the largest remainders: 100 over the
// weights 1, 1, 1 gives 33 each with 1 left, hence 34, 33, 33. The result follows the order of the
// weights and is empty when there are none.
QList<qint64> NoteGst::shares(qint64 total, const QList<qint64>& weights) {
    QList<qint64> out(weights.size(), 0);
    if (weights.isEmpty())
        return out;
    Wide sum = 0;
    for (qint64 w : weights) sum += w;
    // Weights that are all 0 or cancel out give no proportion; the first entry takes everything,
    // so the parts still add up.
    if (sum == 0) {
        out[0] = total;
        return out;
    }
    // When the sum is negative, it and the products both change sign. The proportions stay the
    // same and floorDiv gets the positive divisor it needs.
    const int sign = sum < 0 ? -1 : 1;
    sum *= sign;
    QList<Wide> remainders(weights.size());
    qint64 given = 0;
    for (qsizetype i = 0; i < weights.size(); ++i) {
        const Wide exact = Wide(total) * weights[i] * sign;
        const Wide down = floorDiv(exact, sum);
        out[i] = qint64(down);
        remainders[i] = exact - down * sum;
        given += out[i];
    }
    QList<qsizetype> order(weights.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort keeps equal remainders in list order, so the same input puts the odd paise on
    // the same entries. An entry of weight 0 has remainder 0 and sorts behind those that were cut,
    // so it receives none.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return remainders[a] > remainders[b]; });
    // The floors leave fewer paise over than there are shares.
    for (qint64 left = total - given, k = 0; left > 0; --left, ++k) ++out[order[k % order.size()]];
    return out;
}

// Adds the totals only. The lines of o are not taken over, so the sum debitedOn returns carries no
// lines.
NoteGst::Split& NoteGst::Split::operator+=(const Split& o) {
    taxable += o.taxable;
    igst += o.igst;
    cgst += o.cgst;
    sgst += o.sgst;
    tcs += o.tcs;
    roundOff += o.roundOff;
    discount += o.discount;
    sale += o.sale;
    return *this;
}

// An id that matches no invoice leaves the totals at their defaults and the lines empty.
NoteGst::Split NoteGst::invoice(SqliteDb& db, qint64 invoiceId) {
    Split doc;
    {
        // The discount as it told on the total: a flat discount above the
        // value with GST took it to nothing, no further.
        SqlRows r(db,
                  QStringLiteral("SELECT subtotal_paise, igst_paise, cgst_paise, sgst_paise, "
                                 "tcs_amount_paise, round_off_paise, subtotal_paise + igst_paise "
                                 "+ cgst_paise + sgst_paise + tcs_amount_paise + round_off_paise "
                                 "- total_paise, total_tax_paise, flat_discount_paise "
                                 "FROM sales_invoices WHERE id = ?"),
                  {invoiceId});
        if (r.next()) {
            // Column 6 is the discount worked back from the total: 100000 taxable plus 18000 GST
            // with a total of 0 gives 118000, even where flat_discount_paise is 150000. SaleValue
            // is given the flat discount as stored.
            doc = Split{r.integer(0), r.integer(1), r.integer(2), r.integer(3),
                        r.integer(4), r.integer(5), r.integer(6), {}};
            doc.sale = SaleValue::of(r.integer(0), r.integer(7), r.integer(8));
        }
    }
    SqlRows r(
        db,
        QStringLiteral("SELECT hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise, "
                       "igst_paise, cgst_paise, sgst_paise FROM sales_invoice_items "
                       "WHERE invoice_id = ? ORDER BY position, id"),
        {invoiceId});
    // The order of the lines matters later: shares settles ties by position, so another order
    // could move a paisa from one line to another.
    while (r.next())
        doc.lines << Line{r.text(0).trimmed(), r.text(1),    r.integer(2), r.integer(3),
                          r.integer(4),        r.integer(5), r.integer(6), r.integer(7)};
    return doc;
}

NoteGst::Split NoteGst::bill(SqliteDb& db, qint64 billId) {
    Split doc;
    bool inter = false;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT subtotal_paise, igst_paise, cgst_paise, sgst_paise, "
                                 "is_inter_state, round_off_paise FROM purchase_bills "
                                 "WHERE id = ?"),
                  {billId});
        if (r.next()) {
            doc.taxable = r.integer(0);
            doc.igst = r.integer(1);
            doc.cgst = r.integer(2);
            doc.sgst = r.integer(3);
            // IGST on the header is enough even without the flag, so that the lines' GST falls
            // under the same head as the header's.
            inter = r.integer(4) != 0 || doc.igst != 0;
            doc.roundOff = r.integer(5);
        }
    }
    // Bill lines keep their GST whole; the header says which heads it is.
    SqlRows r(
        db,
        QStringLiteral("SELECT hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise, "
                       "gst_paise FROM purchase_bill_items WHERE bill_id = ? "
                       "ORDER BY position, id"),
        {billId});
    while (r.next()) {
        Line l{r.text(0).trimmed(), r.text(1), r.integer(2), r.integer(3), r.integer(4)};
        const qint64 gst = r.integer(5);
        if (inter) {
            l.igst = gst;
        } else {
            // SGST takes what the halving cuts off, so the two add up to the line's GST: 901 paise
            // become 450 and 451.
            l.cgst = gst / 2;
            l.sgst = gst - l.cgst;
        }
        doc.lines << l;
    }
    return doc;
}

// TOTAL gives 0.0 and not NULL over no rows, so an invoice without notes yields zeros. A note
// without a taxable value counts with its whole amount as taxable, so it is not lost from the sum
// of what was taken.
NoteGst::Split NoteGst::creditedOn(SqliteDb& db, qint64 invoiceId) {
    SqlRows r(db,
              QStringLiteral("SELECT TOTAL(COALESCE(taxable_paise, amount_paise)), "
                             "TOTAL(igst_paise), TOTAL(cgst_paise), TOTAL(sgst_paise), "
                             "TOTAL(tcs_paise), TOTAL(round_off_paise), TOTAL(discount_paise), "
                             "TOTAL(sale_paise) FROM credit_notes WHERE settles_invoice_id = ?"),
              {invoiceId});
    Split s;
    if (r.next()) {
        s = Split{r.integer(0), r.integer(1), r.integer(2), r.integer(3),
                  r.integer(4), r.integer(5), r.integer(6), {}};
        s.sale = r.integer(7);
    }
    return s;
}

// Joins two sources: the notes made on the bill itself, by their stored figures, and the returned
// goods whose items name the bill, worked out anew for each note.
NoteGst::Split NoteGst::debitedOn(SqliteDb& db, qint64 billId) {
    SqlRows r(db,
              QStringLiteral("SELECT TOTAL(COALESCE(taxable_paise, amount_paise)), "
                             "TOTAL(igst_paise), TOTAL(cgst_paise), TOTAL(sgst_paise), "
                             "TOTAL(round_off_paise) FROM debit_notes WHERE bill_id = ?"),
              {billId});
    Split s;
    if (r.next()) {
        s.taxable = r.integer(0);
        s.igst = r.integer(1);
        s.cgst = r.integer(2);
        s.sgst = r.integer(3);
        s.roundOff = r.integer(4);
    }
    // The goods purchase returns sent back out of the bill, at the order's
    // prices and rates as each return took them.
    SqlRows g(db,
              QStringLiteral("SELECT i.debit_note_id, COALESCE(p.hsn_code, ''), o.unit, "
                             "i.quantity_micro, o.price_micro, o.gst_rate_micro, "
                             "d.igst_paise <> 0 FROM debit_note_items i "
                             "JOIN purchase_order_items o ON o.id = i.order_item_id "
                             "JOIN debit_notes d ON d.id = i.debit_note_id "
                             "LEFT JOIN products p ON p.id = i.product_id "
                             "WHERE i.bill_id = ? ORDER BY i.debit_note_id, o.position, o.id"),
              {billId});
    QList<ReturnLine> goods;
    qint64 note = 0;
    bool inter = false;
    // Closes the group of goods gathered for one note. Each note is computed by itself because it
    // has its own inter-state flag and its own rounding. With nothing gathered, as on the first
    // row, this adds nothing.
    const auto sent = [&] {
        if (!goods.isEmpty())
            s += goodsReturned(goods, inter);
        goods.clear();
    };
    while (g.next()) {
        // Must come before note and inter take the new row's values, since the group being closed
        // still needs its own inter. The query sorts by debit_note_id, which keeps a note's rows
        // together.
        if (g.integer(0) != note)
            sent();
        note = g.integer(0);
        inter = g.integer(6) != 0;
        goods << ReturnLine{g.text(1).trimmed(), g.text(2), g.integer(3), g.integer(4),
                            g.integer(5)};
    }
    // No further row follows to close the last group.
    sent();
    return s;
}

// Runs the returned goods through the quotation arithmetic and gives the result the shape of a
// document: totals, and one line per input in the same order, with its quantity. debitedOn uses
// the totals, debitNotes the lines.
NoteGst::Split NoteGst::goodsReturned(const QList<ReturnLine>& lines, bool interState) {
    QList<InvoiceLineInput> inputs;
    for (const ReturnLine& l : lines) {
        InvoiceLineInput in;
        in.quantity = Money::fromUnits(l.qtyMicro);
        in.price = Money::fromUnits(l.priceMicro);
        in.gstRate = Money::fromUnits(l.rateMicro);
        inputs << in;
    }
    const InvoiceTotals t = InvoiceMath::storedQuotation(inputs, interState, false);
    Split doc;
    doc.taxable = paiseOf(t.subtotal);
    doc.igst = paiseOf(t.igst);
    doc.cgst = paiseOf(t.cgst);
    doc.sgst = paiseOf(t.sgst);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const InvoiceLineAmounts& a = t.lines[i];
        doc.lines << Line{lines[i].hsn,      lines[i].unit,      lines[i].rateMicro,
                          lines[i].qtyMicro, paiseOf(a.taxable), paiseOf(a.igst),
                          paiseOf(a.cgst),   paiseOf(a.sgst)};
    }
    return doc;
}

// Gives the 30 November after the end of the supply's April-to-March financial year: 2024-04-01
// and 2025-03-31 both give 2025-11-30. A date that cannot be read gives an empty string.
QString NoteGst::lastDayToTakeBackGst(const QString& supplyDate) {
    const QDate d = QDate::fromString(supplyDate, Qt::ISODate);
    if (!d.isValid())
        return {};
    const int yearEnds = d.month() >= 4 ? d.year() + 1 : d.year();
    return QDate(yearEnds, 11, 30).toString(Qt::ISODate);
}

// Derives a note's split from its amount alone. Each head is computed for all notes up to and
// including this one, and what the earlier notes took is then subtracted, so rounding does not
// pile up from note to note. The taxable value is what remains of the amount.
NoteGst::Split NoteGst::share(const Split& document, const Split& taken, qint64 amountPaise) {
    const qint64 total = document.amount();
    // Capped at the document's amount, so the heads never go past the whole; anything above it
    // ends up in the taxable value.
    const qint64 after = std::min(total, taken.amount() + amountPaise);
    // A head's part of all the notes together, less what the notes before
    // took, kept within what the document has left of it.
    const auto head = [&](qint64 whole, qint64 took, Wide num, Wide den) {
        const qint64 left = whole - took;
        // For a head of 100 paise on a total of 300, notes that bring after to 100, 200 and 300
        // get 33, then 67 - 33 = 34, then 100 - 67 = 33: together exactly 100.
        qint64 part = roundedDiv(num, den) - took;
        if (left >= 0)
            part = std::clamp<qint64>(part, 0, left);
        else
            part = std::clamp<qint64>(part, left, 0);
        return part;
    };
    Split s;
    // Without a positive total there is no proportion to take; the heads stay at their defaults
    // and the amount goes to the taxable value.
    if (total > 0 && after > 0) {
        const auto of = [&](qint64 whole, qint64 took) {
            return head(whole, took, Wide(whole) * after, total);
        };
        s.igst = of(document.igst, taken.igst);
        if (document.cgst == document.sgst) {
            // Within the state: the half of the document's CGST + SGST, once
            // for both.
            const Wide num = Wide(document.cgst + document.sgst) * after;
            s.cgst = head(document.cgst, taken.cgst, num, Wide(total) * 2);
            s.sgst = head(document.sgst, taken.sgst, num, Wide(total) * 2);
        } else {
            s.cgst = of(document.cgst, taken.cgst);
            s.sgst = of(document.sgst, taken.sgst);
        }
        s.tcs = of(document.tcs, taken.tcs);
        s.roundOff = of(document.roundOff, taken.roundOff);
        s.discount = of(document.discount, taken.discount);
    }
    // Solved for the taxable value so that the parts add up to the note's amount: 11800 with 1800
    // of tax and nothing else leaves 10000. The discount is added back because it lowered the
    // amount.
    const Split lines = spread(document, amountPaise - s.tax() - s.tcs - s.roundOff + s.discount,
                               s.igst, s.cgst, s.sgst, false);
    s.taxable = lines.taxable;
    s.lines = lines.lines;
    const qint64 saleLeft = document.sale - taken.sale;
    // As in stated, the note that completes the document takes all the sale value left, and an
    // earlier one is kept within it.
    if (total > 0 && after >= total) {
        s.sale = saleLeft;
    } else {
        s.sale = SaleValue::of(s.taxable, s.tax(), s.discount);
        s.sale = saleLeft >= 0 ? std::clamp<qint64>(s.sale, 0, saleLeft)
                               : std::clamp<qint64>(s.sale, saleLeft, 0);
    }
    return s;
}

// Divides given totals over the document's lines, which serve only as weights and as the source of
// HSN code, unit and rate. The totals are kept as passed, and the lines add up to them head by
// head. Without withQuantities the lines carry quantity 0.
NoteGst::Split NoteGst::spread(const Split& document, qint64 taxable, qint64 igst, qint64 cgst,
                               qint64 sgst, bool withQuantities) {
    Split s;
    s.taxable = taxable;
    s.igst = igst;
    s.cgst = cgst;
    s.sgst = sgst;
    if (document.lines.isEmpty()) {
        // Nothing to weigh it by: one line at the rate its figures imply.
        const qint64 rate =
            taxable == 0 ? 0 : roundedDiv(Wide(s.tax()) * 100'000'000, Wide(taxable));
        // The rate is worked back from the totals: 1800 of tax on 10000 gives 18'000'000, which is
        // 18 %. A taxable value of 0 gives rate 0 and avoids dividing by it.
        s.lines << Line{QString(), QString(), rate, 0, taxable, igst, cgst, sgst};
        return s;
    }
    QList<qint64> wTaxable, wIgst, wCgst, wSgst, wHalf;
    for (const Line& l : document.lines) {
        wTaxable << l.taxable;
        wIgst << l.igst;
        wCgst << l.cgst;
        wSgst << l.sgst;
        wHalf << l.cgst + l.sgst;
    }
    const QList<qint64> t = shares(taxable, wTaxable);
    const QList<qint64> i = shares(igst, wIgst);
    // Equal halves stay equal on every line.
    const QList<qint64> c = cgst == sgst ? shares(cgst, wHalf) : shares(cgst, wCgst);
    const QList<qint64> g = cgst == sgst ? c : shares(sgst, wSgst);
    for (qsizetype k = 0; k < document.lines.size(); ++k) {
        const Line& d = document.lines[k];
        s.lines << Line{d.hsn, d.unit, d.rateMicro, withQuantities ? d.qtyMicro : 0,
                        t[k],  i[k],   c[k],        g[k]};
    }
    return s;
}

// Lists the notes dated from `from` to `to`, both days included, that have a taxable value and
// settle an existing invoice. The stored totals are kept; their lines are spread over the
// invoice's. Notes without a taxable value are left to unnamedCreditNotes.
QList<NoteGst::Note> NoteGst::creditNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                          const QString& to) {
    struct Row {
        Note note;
        qint64 invoiceId = 0;
        bool whole = false;
    };
    QList<Row> rows;
    {
        SqlRows r(db,
                  QStringLiteral(
                      "SELECT n.id, n.credit_number, n.date, n.amount_paise, n.taxable_paise, "
                      "n.igst_paise, n.cgst_paise, n.sgst_paise, n.invoice_id IS NOT NULL, "
                      "i.id, i.invoice_number, i.party_gstin, i.party_state, i.is_inter_state, "
                      "i.total_paise FROM credit_notes n "
                      "JOIN sales_invoices i ON i.id = n.settles_invoice_id "
                      "WHERE n.business_id = ? AND n.date BETWEEN ? AND ? "
                      "AND n.taxable_paise IS NOT NULL ORDER BY n.date, n.id"),
                  {businessId, from, to});
        while (r.next()) {
            Row row;
            row.note = noteHead(r);
            row.whole = r.integer(8) != 0;
            row.invoiceId = r.integer(9);
            row.note.documentNumber = r.text(10);
            row.note.partyGstin = r.text(11).trimmed().toUpper();
            row.note.partyState = r.text(12);
            row.note.interState = r.integer(13) != 0;
            row.note.documentTotal = r.integer(14);
            rows << row;
        }
    }
    QList<Note> out;
    for (Row& row : rows) {
        // s refers to the split about to be replaced. That works because spread takes the figures
        // by value and returns a new Split before the assignment; the invoice's quantities are
        // kept only for a note with invoice_id set.
        const Split& s = row.note.split;
        row.note.split =
            spread(invoice(db, row.invoiceId), s.taxable, s.igst, s.cgst, s.sgst, row.whole);
        out << row.note;
    }
    return out;
}

// Works like creditNotes, but a note may have no bill. Its document number is then the purchase
// order's, or empty, and it counts as inter-state when its stored IGST is not 0.
QList<NoteGst::Note> NoteGst::debitNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                         const QString& to) {
    struct Row {
        Note note;
        qint64 billId = 0;
    };
    QList<Row> rows;
    {
        SqlRows r(
            db,
            QStringLiteral("SELECT d.id, d.debit_number, d.date, d.amount_paise, d.taxable_paise, "
                           "d.igst_paise, d.cgst_paise, d.sgst_paise, COALESCE(d.bill_id, 0), "
                           "COALESCE(b.bill_number, o.order_number, ''), p.gstin, p.state, "
                           "COALESCE(b.is_inter_state, d.igst_paise <> 0) FROM debit_notes d "
                           "JOIN parties p ON p.id = d.vendor_id "
                           "LEFT JOIN purchase_bills b ON b.id = d.bill_id "
                           "LEFT JOIN purchase_orders o ON o.id = d.purchase_order_id "
                           "WHERE d.business_id = ? AND d.date BETWEEN ? AND ? "
                           "AND d.taxable_paise IS NOT NULL ORDER BY d.date, d.id"),
            {businessId, from, to});
        while (r.next()) {
            Row row;
            row.note = noteHead(r);
            row.billId = r.integer(8);
            row.note.documentNumber = r.text(9);
            row.note.partyGstin = r.text(10).trimmed().toUpper();
            row.note.partyState = r.text(11);
            row.note.interState = r.integer(12) != 0;
            rows << row;
        }
    }
    QList<Note> out;
    for (Row& row : rows) {
        Split document;
        bool goods = false;
        if (row.billId > 0) {
            document = bill(db, row.billId);
        } else {
            // A purchase return: the goods it sent back.
            QList<ReturnLine> lines;
            SqlRows r(db,
                      QStringLiteral("SELECT COALESCE(p.hsn_code, ''), o.unit, i.quantity_micro, "
                                     "o.price_micro, o.gst_rate_micro FROM debit_note_items i "
                                     "JOIN purchase_order_items o ON o.id = i.order_item_id "
                                     "LEFT JOIN products p ON p.id = i.product_id "
                                     "WHERE i.debit_note_id = ? ORDER BY o.position, o.id"),
                      {row.note.id});
            while (r.next())
                lines << ReturnLine{r.text(0).trimmed(), r.text(1), r.integer(2), r.integer(3),
                                    r.integer(4)};
            // The computed goods only provide the weights and line details; the note's stored
            // totals are what gets spread. The quantities are those sent back, so they are kept,
            // while a note on a bill shows 0.
            document = goodsReturned(lines, row.note.interState);
            goods = true;
        }
        const Split& s = row.note.split;
        row.note.split = spread(document, s.taxable, s.igst, s.cgst, s.sgst, goods);
        out << row.note;
    }
    return out;
}

// Returns the numbers of the notes that creditNotes passes over because their taxable value is
// NULL, for the same inclusive range of dates.
QStringList NoteGst::unnamedCreditNotes(SqliteDb& db, qint64 businessId, const QString& from,
                                        const QString& to) {
    QStringList out;
    SqlRows r(db,
              QStringLiteral("SELECT credit_number FROM credit_notes WHERE business_id = ? "
                             "AND date BETWEEN ? AND ? AND taxable_paise IS NULL "
                             "ORDER BY date, id"),
              {businessId, from, to});
    while (r.next()) out << r.text(0);
    return out;
}

}  // namespace srv
