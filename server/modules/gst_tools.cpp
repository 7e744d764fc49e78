// /business_tools.php GST and TDS tools:
// - gstr2b_reconcile: the GST portal's GSTR-2B file matched with the live
//   purchase bills, by supplier GSTIN and supplier invoice number, and its
//   suppliers' credit notes with the debit notes;
// - gstr9: the annual return's figures for one financial year, each the sum
//   of that year's monthly figures (gst_reports), Table 9 what the months'
//   returns paid;
// - tds_register: the purchase bills of a period that withheld TDS;
// - tds_receivable: the payments in of a period whose customer withheld TDS.

#include "base/page_request.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "modules/action_context.h"
#include "modules/gst_books.h"
#include "modules/gstr2b_reader.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/sql_rows.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <map>
#include <tuple>

namespace srv {

namespace {

constexpr qint64 kToleratedPaise = 100;  // ₹1 either way still matches

qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}
QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

using gst_books::portalDate;
using gst_books::rateNumber;

// The PAN inside a valid GSTIN (its characters 3 to 12); empty otherwise.
QString panOf(const QString& gstin) {
    const QString g = GstUtils::normalizeGstin(gstin);
    return GstUtils::isValidGstin(g) ? g.mid(2, 10) : QString();
}

using Rows = SqlRows;

// A reply row: a copy of `shape`, an object that already holds every key of
// the row, with the values set. Setting keys an object has is several times
// cheaper than adding them one by one, which grows it at every key; a 2B
// file of 20,000 invoices makes as many rows.
using RowValues = std::initializer_list<std::pair<QLatin1String, QJsonValue>>;

QJsonObject shapeWith(std::initializer_list<const char*> keys) {
    QJsonObject shape;
    for (const char* key : keys) shape.insert(QLatin1String(key), QJsonValue());
    return shape;
}

QJsonObject filled(const QJsonObject& shape, RowValues values) {
    QJsonObject row = shape;
    for (const auto& [key, value] : values) row.insert(key, value);
    return row;
}

// --- gstr2b_reconcile ------------------------------------------------------------

// A bill as the match compares it, and as a matched row shows it.
struct Bill {
    qint64 id = 0;
    QString number;
    QString vendor;
    qint64 taxable = 0;
    qint64 tax = 0;
    qint64 igst = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
};

// The columns of both bill queries; billOf reads the first five and the
// three heads at the end.
const QString kBillColumns = QStringLiteral(
    "SELECT id, bill_number, party_name, subtotal_paise, "
    "igst_paise + cgst_paise + sgst_paise AS tax_paise, vendor_invoice, party_gstin, date, "
    "igst_paise, cgst_paise, sgst_paise FROM purchase_bills ");

Bill billOf(const Rows& r) {
    return {r.integer(0), r.text(1),    r.text(2),    r.integer(3),
            r.integer(4), r.integer(8), r.integer(9), r.integer(10)};
}

QString rupeeText(qint64 paise) {
    const qint64 whole = (paise < 0 ? -paise : paise);
    return QStringLiteral("₹%1.%2").arg(whole / 100).arg(whole % 100, 2, 10, QLatin1Char('0'));
}

bool beyondTolerance(qint64 diff) {
    return diff > kToleratedPaise || diff < -kToleratedPaise;
}

// The heads a side charges, as "IGST ₹200.00" or "CGST ₹100.00 + SGST ₹100.00".
QString headsText(qint64 igst, qint64 cgst, qint64 sgst) {
    QStringList parts;
    const std::pair<const char*, qint64> heads[] = {{"IGST", igst}, {"CGST", cgst}, {"SGST", sgst}};
    for (const auto& [name, paise] : heads) {
        if (paise != 0)
            parts << QLatin1String(name) + QLatin1Char(' ') + rupeeText(paise);
    }
    return parts.isEmpty() ? QStringLiteral("no tax") : parts.join(QStringLiteral(" + "));
}

// How a supplier invoice and its bill compare. The credit is claimed under
// the heads the supplier charged, so the same total split otherwise (IGST
// against CGST + SGST) is a status of its own, never a match.
enum MatchStatus { kMatched, kMismatch, kHeadDiffers, kNotInBooks, kNotIn2b, kStatuses };
// The statuses as the reply names them, in the order above.
const QLatin1String kStatusKeys[kStatuses] = {
    QLatin1String("matched"), QLatin1String("mismatch"), QLatin1String("tax_head_differs"),
    QLatin1String("missing_in_books"), QLatin1String("missing_in_2b")};

struct Comparison {
    MatchStatus status;
    QString note;
};

Comparison compare(const gstr2b::PortalInvoice& p, const Bill& bill) {
    QStringList parts;
    const qint64 taxableDiff = p.taxablePaise - bill.taxable;
    const qint64 taxDiff = p.taxPaise - bill.tax;
    if (beyondTolerance(taxableDiff))
        parts << QStringLiteral("Taxable differs by ") + rupeeText(taxableDiff);
    if (beyondTolerance(taxDiff))
        parts << QStringLiteral("Tax differs by ") + rupeeText(taxDiff);
    // The heads differ when one side charges a head the other does not
    // (beyond the tolerance); the same heads at other amounts are an amount
    // difference, said head by head where the total alone does not say it.
    const std::tuple<const char*, qint64, qint64> heads[] = {{"IGST", p.igstPaise, bill.igst},
                                                             {"CGST", p.cgstPaise, bill.cgst},
                                                             {"SGST", p.sgstPaise, bill.sgst}};
    bool headsDiffer = false;
    QStringList headAmounts;
    for (const auto& [name, portal, book] : heads) {
        if (!beyondTolerance(portal - book))
            continue;
        if ((portal != 0) != (book != 0))
            headsDiffer = true;
        headAmounts << QLatin1String(name) + QStringLiteral(" differs by ") +
                           rupeeText(portal - book);
    }
    if (headsDiffer)
        parts << QStringLiteral("Tax heads differ: supplier charged %1, your bill has %2")
                     .arg(headsText(p.igstPaise, p.cgstPaise, p.sgstPaise),
                          headsText(bill.igst, bill.cgst, bill.sgst));
    else if (!beyondTolerance(taxDiff))
        parts << headAmounts;
    const bool amountsDiffer = beyondTolerance(taxableDiff) || beyondTolerance(taxDiff) ||
                               (!headsDiffer && !headAmounts.isEmpty());
    return {amountsDiffer ? kMismatch
            : headsDiffer ? kHeadDiffers
                          : kMatched,
            parts.join(QStringLiteral("; "))};
}

// The books' documents a supplier's number may name, found by the number's
// key, else by its serial (the number at its end, its leading zeros left
// out): INV-007 in the books is INV-7 on the portal.
struct Candidates {
    QHash<QString, QList<Bill>> byNumber;  // gstin + '|' + key, gstin + '#' + serial → documents

    void add(const QString& gstin, const QString& number, const Bill& b) {
        const QString key = gstr2b::invoiceKey(number);
        byNumber[gstin + QLatin1Char('|') + key].append(b);
        if (const QString serial = gstr2b::serialKey(number, key); !serial.isEmpty())
            byNumber[gstin + QLatin1Char('#') + serial].append(b);
    }

    // The first not yet matched under the number's key, else under its
    // serial; else the first under either (the portal lists it twice).
    const Bill* find(const gstr2b::PortalInvoice& p, const QSet<qint64>& matched) const {
        const QList<Bill>* first = nullptr;
        for (const auto& [mark, key] : {std::pair{u'|', &p.key}, std::pair{u'#', &p.serial}}) {
            if (key->isEmpty())
                continue;
            const auto found = byNumber.constFind(p.supplierGstin + QChar(mark) + *key);
            if (found == byNumber.cend())
                continue;
            for (const Bill& b : *found)
                if (!matched.contains(b.id))
                    return &b;
            if (!first)
                first = &*found;
        }
        return first ? &first->first() : nullptr;
    }
};

// A debit note that takes back GST, as the match compares it with a
// supplier's credit note: its number where a bill has its own.
const QString kDebitNoteColumns = QStringLiteral(
    "SELECT d.id, d.debit_number, d.vendor_name, d.taxable_paise, "
    "d.igst_paise + d.cgst_paise + d.sgst_paise, d.invoice_ref, p.gstin, d.date, "
    "d.igst_paise, d.cgst_paise, d.sgst_paise FROM debit_notes d "
    "JOIN parties p ON p.id = d.vendor_id ");

Reply gstr2bReconcile(ActionContext& ctx) {
    if (!ctx.body.contains(QLatin1String("data")))
        throw ApiError(422, QStringLiteral("Send the GSTR-2B file as data"));
    const gstr2b::PortalFile file = gstr2b::read(ctx.body.value(QLatin1String("data")));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;

    // The live bills of every supplier whose invoices the file lists, and
    // the debit notes of every supplier whose credit notes it lists, by
    // number; a number used twice by one supplier matches its first first.
    Candidates bills, notes;
    QSet<QString> suppliers;
    for (const gstr2b::PortalInvoice& p : file.invoices) suppliers.insert(p.supplierGstin);
    for (const QString& gstin : suppliers) {
        if (gstin.isEmpty())
            continue;
        Rows r(db,
               kBillColumns + QStringLiteral("INDEXED BY purchase_bills_gstin "
                                             "WHERE business_id = ? AND party_gstin = ? "
                                             "AND deleted_at IS NULL ORDER BY date, id"),
               {business, gstin});
        while (r.next()) bills.add(gstin, r.text(5), billOf(r));
    }
    // A supplier's credit note is a debit note of the books when the number
    // is the debit note's own or its reference, else when their figures
    // agree (the supplier numbers its note, the books their own).
    QHash<QString, QList<Bill>> notesOf;  // gstin → its debit notes, in date order
    suppliers.clear();
    for (const gstr2b::PortalInvoice& p : file.creditNotes) suppliers.insert(p.supplierGstin);
    for (const QString& gstin : suppliers) {
        if (gstin.isEmpty())
            continue;
        Rows r(
            db,
            kDebitNoteColumns + QStringLiteral("WHERE d.vendor_id IN (SELECT id FROM parties "
                                               "WHERE business_id = ? AND upper(trim(gstin)) = ?) "
                                               "AND d.taxable_paise IS NOT NULL "
                                               "ORDER BY d.date, d.id"),
            {business, gstin});
        while (r.next()) {
            const Bill note = billOf(r);
            notes.add(gstin, note.number, note);
            if (!r.text(5).trimmed().isEmpty())
                notes.add(gstin, r.text(5), note);
            notesOf[gstin].append(note);
        }
    }

    static const QJsonObject inBoth =
        shapeWith({"supplier", "gstin", "invoice_no", "date", "taxable", "tax", "status", "bill_no",
                   "book_taxable", "book_tax", "difference", "note"});
    static const QJsonObject notInBooks =
        shapeWith({"supplier", "gstin", "invoice_no", "date", "taxable", "tax", "status",
                   "difference", "note"});
    static const QJsonObject notIn2b =
        shapeWith({"status", "supplier", "gstin", "invoice_no", "bill_no", "date", "book_taxable",
                   "book_tax", "difference", "note"});

    QSet<qint64> matchedBills, matchedNotes;
    matchedBills.reserve(file.invoices.size());
    QJsonArray rows;
    qint64 counts[kStatuses] = {};
    // A supplier's document and what the books hold of it, or nothing.
    const auto addRow = [&](const gstr2b::PortalInvoice& p, const Bill* book,
                            const QString& missingNote, const QString& matchedNote) {
        if (!book) {
            ++counts[kNotInBooks];
            rows.append(filled(notInBooks, {{QLatin1String("supplier"), p.supplierName},
                                            {QLatin1String("gstin"), p.supplierGstin},
                                            {QLatin1String("invoice_no"), p.number},
                                            {QLatin1String("date"), p.date},
                                            {QLatin1String("taxable"), rupees(p.taxablePaise)},
                                            {QLatin1String("tax"), rupees(p.taxPaise)},
                                            {QLatin1String("status"), kStatusKeys[kNotInBooks]},
                                            {QLatin1String("difference"), rupees(p.taxPaise)},
                                            {QLatin1String("note"), missingNote}}));
            return;
        }
        Comparison c = compare(p, *book);
        ++counts[c.status];
        if (!matchedNote.isEmpty())
            c.note = c.note.isEmpty() ? matchedNote : matchedNote + QStringLiteral("; ") + c.note;
        rows.append(filled(inBoth, {{QLatin1String("supplier"),
                                     p.supplierName.isEmpty() ? book->vendor : p.supplierName},
                                    {QLatin1String("gstin"), p.supplierGstin},
                                    {QLatin1String("invoice_no"), p.number},
                                    {QLatin1String("date"), p.date},
                                    {QLatin1String("taxable"), rupees(p.taxablePaise)},
                                    {QLatin1String("tax"), rupees(p.taxPaise)},
                                    {QLatin1String("status"), kStatusKeys[c.status]},
                                    {QLatin1String("bill_no"), book->number},
                                    {QLatin1String("book_taxable"), rupees(book->taxable)},
                                    {QLatin1String("book_tax"), rupees(book->tax)},
                                    {QLatin1String("difference"), rupees(p.taxPaise - book->tax)},
                                    {QLatin1String("note"), c.note}}));
    };
    for (const gstr2b::PortalInvoice& p : file.invoices) {
        const Bill* bill = bills.find(p, matchedBills);
        if (bill)
            matchedBills.insert(bill->id);
        addRow(p, bill,
               QStringLiteral("No purchase bill with this supplier GSTIN and invoice number"),
               QString());
    }
    for (const gstr2b::PortalInvoice& p : file.creditNotes) {
        const Bill* note = notes.find(p, matchedNotes);
        if (!note || matchedNotes.contains(note->id)) {
            note = nullptr;
            if (const auto list = notesOf.constFind(p.supplierGstin); list != notesOf.cend()) {
                for (const Bill& d : *list) {
                    if (!matchedNotes.contains(d.id) &&
                        !beyondTolerance(p.taxablePaise - d.taxable) &&
                        !beyondTolerance(p.taxPaise - d.tax)) {
                        note = &d;
                        break;
                    }
                }
            }
        }
        if (note)
            matchedNotes.insert(note->id);
        addRow(p, note,
               QStringLiteral("Supplier's credit note: no debit note in your books takes back its "
                              "GST, so your ITC is too high by %1")
                   .arg(rupeeText(p.taxPaise)),
               QStringLiteral("Supplier's credit note"));
    }

    // The bills of the return's month that no portal invoice matched: the
    // supplier has not reported them, so their input tax credit is at risk.
    // The debit notes of the month that no credit note matched: the credit
    // they took back is not at risk, but the supplier has not reported it.
    qint64 atRisk = 0;
    if (file.month != 0) {
        const QDate first(file.year, file.month, 1);
        const QString from = first.toString(Qt::ISODate);
        const QString to = first.addMonths(1).addDays(-1).toString(Qt::ISODate);
        const auto missing = [&](const Rows& r, const Bill& b, qint64 difference,
                                 const QString& note) {
            ++counts[kNotIn2b];
            rows.append(filled(notIn2b, {{QLatin1String("status"), kStatusKeys[kNotIn2b]},
                                         {QLatin1String("supplier"), b.vendor},
                                         {QLatin1String("gstin"), r.text(6)},
                                         {QLatin1String("invoice_no"), r.text(5)},
                                         {QLatin1String("bill_no"), b.number},
                                         {QLatin1String("date"), portalDate(r.text(7))},
                                         {QLatin1String("book_taxable"), rupees(b.taxable)},
                                         {QLatin1String("book_tax"), rupees(b.tax)},
                                         {QLatin1String("difference"), rupees(difference)},
                                         {QLatin1String("note"), note}}));
        };
        {
            Rows r(db,
                   kBillColumns + QStringLiteral("WHERE business_id = ? AND deleted_at IS NULL "
                                                 "AND date BETWEEN ? AND ? ORDER BY date, id"),
                   {business, from, to});
            while (r.next()) {
                if (matchedBills.contains(r.integer(0)))
                    continue;
                const Bill b = billOf(r);
                atRisk += b.tax;
                missing(r, b, -b.tax,
                        QStringLiteral("Not in the supplier's GSTR-1 for this period"));
            }
        }
        Rows r(db,
               kDebitNoteColumns + QStringLiteral("WHERE d.business_id = ? AND d.date BETWEEN ? "
                                                  "AND ? AND d.taxable_paise IS NOT NULL "
                                                  "ORDER BY d.date, d.id"),
               {business, from, to});
        while (r.next()) {
            if (matchedNotes.contains(r.integer(0)))
                continue;
            const Bill d = billOf(r);
            missing(r, d, d.tax,
                    QStringLiteral("Debit note: the supplier has not reported a credit note for "
                                   "it in this period (its credit is already taken back)"));
        }
    }
    QJsonObject summary;
    for (int status = 0; status < kStatuses; ++status)
        summary.insert(kStatusKeys[status], counts[status]);
    summary.insert(QStringLiteral("itc_at_risk"), rupees(atRisk));
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("period"), file.period()},
                                            {QStringLiteral("gstin"), file.gstin},
                                            {QStringLiteral("summary"), summary},
                                            {QStringLiteral("data"), rows}});
}

// --- gstr9 ---------------------------------------------------------------------

QJsonObject taxes(qint64 taxable, qint64 igst, qint64 cgst, qint64 sgst) {
    return {{QStringLiteral("taxable"), rupees(taxable)},
            {QStringLiteral("igst"), rupees(igst)},
            {QStringLiteral("cgst"), rupees(cgst)},
            {QStringLiteral("sgst"), rupees(sgst)}};
}

struct HsnSums {
    qint64 qtyMicro = 0;
    qint64 taxable = 0;
    qint64 igst = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;
};
using HsnKey = std::tuple<QString, QString, qint64>;  // hsn, uqc, rate

// Adds (sign 1) or takes out (sign -1) a line under its HSN, unit code and rate.
void addHsn(std::map<HsnKey, HsnSums>& sums, const NoteGst::Line& l, int sign) {
    HsnSums& s = sums[{l.hsn, gst_books::uqcOf(l.unit), l.rateMicro}];
    s.qtyMicro += sign * l.qtyMicro;
    s.taxable += sign * l.taxable;
    s.igst += sign * l.igst;
    s.cgst += sign * l.cgst;
    s.sgst += sign * l.sgst;
}

QJsonArray hsnRows(const std::map<HsnKey, HsnSums>& sums) {
    QJsonArray out;
    for (const auto& [key, s] : sums) {
        if (s.qtyMicro == 0 && s.taxable == 0 && s.igst == 0 && s.cgst == 0 && s.sgst == 0)
            continue;  // every line of it left again, or was credited
        out.append(QJsonObject{
            {QStringLiteral("hsn"), std::get<0>(key)},
            {QStringLiteral("uqc"), std::get<1>(key)},
            {QStringLiteral("qty"), rateNumber(s.qtyMicro)},
            {QStringLiteral("rate"), rateNumber(std::get<2>(key))},
            {QStringLiteral("taxable"), rupees(s.taxable)},
            {QStringLiteral("igst"), rupees(s.igst)},
            {QStringLiteral("cgst"), rupees(s.cgst)},
            {QStringLiteral("sgst"), rupees(s.sgst)},
        });
    }
    return out;
}

Reply gstr9(ActionContext& ctx) {
    bool ok = false;
    const int fy = ctx.param(QStringLiteral("fy")).toInt(&ok);
    if (!ok || fy < 2000 || fy > 2998)
        throw ApiError(422, QStringLiteral("fy must be the four-digit year the financial year "
                                           "starts in"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QDate first(fy, 4, 1);
    const QString from = first.toString(Qt::ISODate);
    const QString to = QDate(fy + 1, 3, 31).toString(Qt::ISODate);

    // The year is the sum of its months, each net of its notes as the
    // monthly returns show it (Figures::gstMonth). Table 4 holds the supplies
    // that bear tax: the nil-rated ones are in Table 5 alone.
    Figures::GstSums b2b, b2c, bills;
    qint64 nil = 0;
    for (int m = 0; m < 12; ++m) {
        const Figures::GstMonth g =
            Figures::gstMonth(db, business, first.addMonths(m).toString(QStringLiteral("yyyy-MM")));
        b2b += g.b2b - g.creditB2b;
        b2b.taxable -= g.nilB2b;
        b2c += g.b2c - g.creditB2c;
        b2c += g.b2cl - g.creditB2cl;
        b2c.taxable -= g.nilB2c + g.nilB2cl;
        bills += g.itc();
        nil += g.nil();
    }
    const QList<NoteGst::Note> credits = NoteGst::creditNotes(db, business, from, to);
    const QList<NoteGst::Note> debits = NoteGst::debitNotes(db, business, from, to);
    // The notes' value as the returns count it: taxable value and GST, not
    // the TCS or round-off that came back with them.
    qint64 creditAmount = 0, debitAmount = 0;
    for (const NoteGst::Note& n : credits) creditAmount += n.split.value();
    for (const NoteGst::Note& n : debits) debitAmount += n.split.value();

    // Table 9: what the year's monthly returns paid, each month's set-off
    // starting from the credit the month before left and the tax earlier
    // notes took back beyond their head's tax (Figures::gstLedger). What a
    // month made payable is its tax once those notes paid their part, so the
    // cash is the payable less the credit used, whatever a month's notes
    // took back or the year's end carried.
    Figures::GstSums payable, throughCredit, cash;
    for (const Figures::GstLedgerMonth& month :
         Figures::gstLedger(db, business, first.toString(QStringLiteral("yyyy-MM")),
                            QDate(fy + 1, 3, 1).toString(QStringLiteral("yyyy-MM")))) {
        payable += month.payable();
        throughCredit += month.paid.throughCredit;
        cash += month.paid.cash;
    }

    // HSN summaries: the year's lines by HSN, unit code and rate, from the
    // running HSN figures, less the lines of the year's notes. Invoice lines
    // carry their own tax heads; bill lines split their GST as the bill does
    // (IGST between states, else two equal halves).
    std::map<HsnKey, HsnSums> outward, inward;
    for (const QVariantMap& r :
         db.query(QStringLiteral(
                      "SELECT direction, hsn, unit, rate_micro, inter, SUM(qty_micro) AS qty, "
                      "SUM(taxable_paise) AS taxable, SUM(igst_paise) AS igst, "
                      "SUM(cgst_paise) AS cgst, SUM(sgst_paise) AS sgst, "
                      "SUM(gst_paise) AS gst FROM hsn_month_figures "
                      "WHERE business_id = ? AND month BETWEEN ? AND ? "
                      "GROUP BY direction, hsn, unit, rate_micro, inter"),
                  {business, first.toString(QStringLiteral("yyyy-MM")),
                   QDate(fy + 1, 3, 1).toString(QStringLiteral("yyyy-MM"))})) {
        const bool out = text(r, "direction") == QLatin1String("out");
        NoteGst::Line l{text(r, "hsn"), text(r, "unit"), number(r, "rate_micro"), number(r, "qty"),
                        number(r, "taxable")};
        const qint64 gst = number(r, "gst");
        if (out) {
            l.igst = number(r, "igst");
            l.cgst = number(r, "cgst");
            l.sgst = number(r, "sgst");
        } else if (number(r, "inter") != 0) {
            l.igst = gst;
        } else {
            l.cgst = gst / 2;
            l.sgst = gst - l.cgst;
        }
        addHsn(out ? outward : inward, l, 1);
    }
    for (const NoteGst::Note& n : credits)
        for (const NoteGst::Line& l : n.split.lines) addHsn(outward, l, -1);
    for (const NoteGst::Note& n : debits)
        for (const NoteGst::Line& l : n.split.lines) addHsn(inward, l, -1);

    const auto heads = [](const Figures::GstSums& s) {
        return QJsonObject{{QStringLiteral("igst"), rupees(s.igst)},
                           {QStringLiteral("cgst"), rupees(s.cgst)},
                           {QStringLiteral("sgst"), rupees(s.sgst)}};
    };
    const QJsonObject data{
        {QStringLiteral("fy"), fy},
        {QStringLiteral("from"), from},
        {QStringLiteral("to"), to},
        {QStringLiteral("table4"),
         QJsonObject{{QStringLiteral("b2b"), taxes(b2b.taxable, b2b.igst, b2b.cgst, b2b.sgst)},
                     {QStringLiteral("b2c"), taxes(b2c.taxable, b2c.igst, b2c.cgst, b2c.sgst)},
                     {QStringLiteral("total_taxable"), rupees(b2b.taxable + b2c.taxable)}}},
        {QStringLiteral("table5"), QJsonObject{{QStringLiteral("nil_rated"), rupees(nil)}}},
        {QStringLiteral("credit_notes"),
         QJsonObject{{QStringLiteral("count"), credits.size()},
                     {QStringLiteral("amount"), rupees(creditAmount)}}},
        {QStringLiteral("debit_notes"),
         QJsonObject{{QStringLiteral("count"), debits.size()},
                     {QStringLiteral("amount"), rupees(debitAmount)}}},
        {QStringLiteral("table6"), taxes(bills.taxable, bills.igst, bills.cgst, bills.sgst)},
        {QStringLiteral("table9"), QJsonObject{{QStringLiteral("payable"), heads(payable)},
                                               {QStringLiteral("paid_itc"), heads(throughCredit)},
                                               {QStringLiteral("net"), heads(cash)}}},
        {QStringLiteral("table17"), hsnRows(outward)},
        {QStringLiteral("table18"), hsnRows(inward)},
    };
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

// --- TDS ---------------------------------------------------------------------------

struct Span {
    QString from;
    QString to;
};

Span spanOf(const ActionContext& ctx) {
    const QString today = sales::today(ctx);
    const QString to = sales::isoDate(QJsonValue(ctx.param(QStringLiteral("to"))), today,
                                      QStringLiteral("Invalid to date"));
    const QString fyStart =
        QDate::fromString(to, Qt::ISODate).month() >= 4
            ? QStringLiteral("%1-04-01").arg(QDate::fromString(to, Qt::ISODate).year())
            : QStringLiteral("%1-04-01").arg(QDate::fromString(to, Qt::ISODate).year() - 1);
    const QString from = sales::isoDate(QJsonValue(ctx.param(QStringLiteral("from"))), fyStart,
                                        QStringLiteral("Invalid from date"));
    if (from > to)
        throw ApiError(422, QStringLiteral("From date cannot be after the to date"));
    return {from, to};
}

// The TDS of a period per section, in section order, and its total.
struct BySection {
    std::map<QString, qint64> sums;
    qint64 total = 0;
    void add(const QString& section, qint64 paise) {
        sums[section] += paise;
        total += paise;
    }
    QJsonObject json() const {
        QJsonObject o;
        for (const auto& [section, paise] : sums) o.insert(section, rupees(paise));
        return o;
    }
};

// One page of the period's bills with TDS (`page`, `limit` as every list,
// at most kMaxPageRows rows), in date order. Each page also carries the
// whole period's figures, summed from the index alone: `by_section`,
// `total` (the TDS, as the register always answered it) and `count`, the
// bills over every page. The page is read column by column: a map per row
// would cost more than the rest of the reply.
Reply tdsRegister(ActionContext& ctx) {
    const Span span = spanOf(ctx);
    const PageRequest asked = readPage(ctx.query);
    const qint64 page = asked.page, limit = asked.limit;
    SqliteDb& db = ctx.db();
    const QString from = QStringLiteral(
        "FROM purchase_bills INDEXED BY purchase_bills_tds "
        "WHERE business_id = ? AND deleted_at IS NULL AND tds_section <> '' "
        "AND date BETWEEN ? AND ?");
    BySection sections;
    qint64 count = 0;
    {
        Rows r(db,
               QStringLiteral("SELECT tds_section, COUNT(*), SUM(tds_amount_paise) ") + from +
                   QStringLiteral(" GROUP BY tds_section"),
               {ctx.caller.businessId, span.from, span.to});
        while (r.next()) {
            sections.add(r.text(0), r.integer(2));
            count += r.integer(1);
        }
    }
    static const QJsonObject shape =
        shapeWith({"date", "invoice_number", "vendor_invoice", "vendor", "pan", "tds_section",
                   "tds_rate", "subtotal", "tds_amount"});
    QJsonArray data;
    if (page - 1 <= count / limit) {  // else past the end (and no offset overflow)
        Rows r(db,
               QStringLiteral("SELECT date, bill_number, vendor_invoice, party_name, party_gstin, "
                              "tds_section, tds_rate_micro, subtotal_paise, tds_amount_paise ") +
                   from + QStringLiteral(" ORDER BY date, id LIMIT ? OFFSET ?"),
               {ctx.caller.businessId, span.from, span.to, limit, asked.offset()});
        while (r.next()) {
            data.append(filled(shape, {{QLatin1String("date"), r.text(0)},
                                       {QLatin1String("invoice_number"), r.text(1)},
                                       {QLatin1String("vendor_invoice"), r.text(2)},
                                       {QLatin1String("vendor"), r.text(3)},
                                       {QLatin1String("pan"), panOf(r.text(4))},
                                       {QLatin1String("tds_section"), r.text(5)},
                                       {QLatin1String("tds_rate"), rateNumber(r.integer(6))},
                                       {QLatin1String("subtotal"), rupees(r.integer(7))},
                                       {QLatin1String("tds_amount"), rupees(r.integer(8))}}));
        }
    }
    Reply reply = Reply::list(data, count, page, limit);
    reply.body.insert(QStringLiteral("count"), count);
    reply.body.insert(QStringLiteral("total"), rupees(sections.total));
    reply.body.insert(QStringLiteral("by_section"), sections.json());
    reply.body.insert(QStringLiteral("from"), span.from);
    reply.body.insert(QStringLiteral("to"), span.to);
    return reply;
}

Reply tdsReceivable(ActionContext& ctx) {
    const Span span = spanOf(ctx);
    QJsonArray rows;
    BySection sections;
    for (const QVariantMap& r : ctx.db().query(
             QStringLiteral("SELECT p.date, p.party_name, COALESCE(c.gstin, '') AS gstin, "
                            "p.reference, p.tds_section, p.tds_rate_micro, p.amount_paise, "
                            "p.tds_amount_paise FROM payments p INDEXED BY payments_tds "
                            "LEFT JOIN parties c ON c.id = p.party_id "
                            "WHERE p.business_id = ? AND p.direction = 'receipt' "
                            "AND p.tds_amount_paise <> 0 AND p.date BETWEEN ? AND ? "
                            "ORDER BY p.date, p.id"),
             {ctx.caller.businessId, span.from, span.to})) {
        const qint64 amount = number(r, "amount_paise");
        const qint64 tds = number(r, "tds_amount_paise");
        const QString section = text(r, "tds_section");
        sections.add(section.isEmpty() ? QStringLiteral("Other") : section, tds);
        rows.append(QJsonObject{
            {QStringLiteral("date"), text(r, "date")},
            {QStringLiteral("customer"), text(r, "party_name")},
            {QStringLiteral("pan"), panOf(text(r, "gstin"))},
            {QStringLiteral("reference"), text(r, "reference")},
            {QStringLiteral("tds_section"), section},
            {QStringLiteral("tds_rate"), rateNumber(number(r, "tds_rate_micro"))},
            {QStringLiteral("amount"), rupees(amount)},
            {QStringLiteral("tds_amount"), rupees(tds)},
            {QStringLiteral("gross"), rupees(amount + tds)},
        });
    }
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("from"), span.from},
                                            {QStringLiteral("to"), span.to},
                                            {QStringLiteral("data"), rows},
                                            {QStringLiteral("by_section"), sections.json()},
                                            {QStringLiteral("total"), rupees(sections.total)}});
}

}  // namespace

void registerGstToolsActions(ActionRegistry& registry) {
    registry.add("business_tools", {
                                       {"gstr2b_reconcile", Method::Post, gstr2bReconcile},
                                       {"gstr9", Method::Get, gstr9},
                                       {"tds_register", Method::Get, tdsRegister},
                                       {"tds_receivable", Method::Get, tdsReceivable},
                                   });
}

}  // namespace srv
