// /accounting.php ledger: one party's movements in date order with the running
// balance after each, the period's opening, debits, credits and closing.
//
// A customer's ledger: invoices that ask for payment (debit, at their total),
// the money received on them (at creation or later), payments recorded on
// their own with the TDS the customer withheld, and credit notes (credit).
// A vendor's: bills (credit, at their total), the TDS withheld on each bill,
// bill payments, advances, payments recorded on their own and debit notes,
// purchase returns included (debit); an advance drawn onto a bill moves
// nothing, as it does not move the balance. These are exactly the documents
// that move parties.balance_paise (store/party_balances.h), so the closing of
// the whole history is the party's balance.
//
// Balance = opening + debits − credits for a customer and opening + credits −
// debits for a vendor. Every figure comes from the party's own documents
// through indexes on (party, date): the cost follows the party's history,
// never the business's.

#include "base/json_text.h"
#include "base/page_request.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/sql_rows.h"

#include <string>
#include <utility>

namespace srv {

namespace {

// Every movement of one party as (date, created_at, ord, id, debit, credit):
// ?1 the party, ?2 the first date, ?3 the last (ISO texts; "" and
// "9999-12-31" leave a side open). `ord` names the document kind and keeps a
// document before what settled it on the same day and second. Each part reads
// one covering index on (party, date), so a party's whole history costs index
// entries only; the texts of the rows shown are read afterwards, row by row.
enum CustomerMove { Invoice = 1, Receipt, CustomerPayment, CustomerTds, CreditNote };
enum VendorMove { Bill = 1, BillTds, BillPayment, VendorPayment, VendorTds, DebitNote };
// A voucher line naming the party, on Sundry Debtors or Creditors, either side.
constexpr int kJournal = 9;

// The voucher lines naming the party: a debit is a debit of its ledger, a
// credit a credit.
QString journalMoves() {
    return QStringLiteral(
               "SELECT e.date, e.created_at, %1, l.id, "
               "CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END, "
               "CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END "
               "FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id "
               "WHERE l.party_id = ?1 AND e.date >= ?2 AND e.date <= ?3")
        .arg(kJournal);
}

QString customerMoves() {
    // A proforma asks for no payment (Figures::asksPayment): neither it nor
    // money taken on it moves the balance.
    return QStringLiteral(
               "SELECT date, created_at, 1 AS ord, id, total_paise AS debit, 0 AS credit "
               "FROM sales_invoices WHERE customer_id = ?1 AND deleted_at IS NULL "
               "AND invoice_type <> 'PROFORMA' AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 2, id, 0, amount_paise FROM invoice_payments "
               "WHERE customer_id = ?1 AND deleted_at IS NULL AND date >= ?2 AND date <= ?3 "
               "AND invoice_id NOT IN (SELECT id FROM sales_invoices WHERE customer_id = ?1 "
               "AND invoice_type = 'PROFORMA') "
               "UNION ALL "
               "SELECT date, created_at, 3, id, 0, amount_paise FROM payments "
               "WHERE party_id = ?1 AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 4, id, 0, tds_amount_paise FROM payments "
               "WHERE party_id = ?1 AND tds_amount_paise <> 0 AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 5, id, 0, amount_paise FROM credit_notes "
               "WHERE customer_id = ?1 AND date >= ?2 AND date <= ?3 "
               "UNION ALL ") +
           journalMoves();
}

QString vendorMoves() {
    return QStringLiteral(
               "SELECT date, created_at, 1 AS ord, id, 0 AS debit, total_paise AS credit "
               "FROM purchase_bills WHERE vendor_id = ?1 AND deleted_at IS NULL "
               "AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 2, id, tds_amount_paise, 0 FROM purchase_bills "
               "WHERE vendor_id = ?1 AND deleted_at IS NULL AND tds_amount_paise <> 0 "
               "AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 3, id, amount_paise, 0 FROM vendor_payments "
               "WHERE vendor_id = ?1 AND deleted_at IS NULL AND kind IN ('bill', 'advance') "
               "AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 4, id, amount_paise, 0 FROM payments "
               "WHERE party_id = ?1 AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 5, id, tds_amount_paise, 0 FROM payments "
               "WHERE party_id = ?1 AND tds_amount_paise <> 0 AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 6, id, amount_paise, 0 FROM debit_notes "
               "WHERE vendor_id = ?1 AND date >= ?2 AND date <= ?3 "
               "UNION ALL ") +
           journalMoves();
}

// What a row shows: its kind, document number, the document it points to and
// its description.
struct RowText {
    const char* kind = "";
    std::string_view reference;
    qint64 documentId = 0;
    std::string description;
};

// The page's rows with what each shows, in one read: the page of the moves
// (?1..?3 as for the moves, ?4 rows, ?5 offset), each joined by its kind to
// the document it names. Columns: date, ord, id, debit, credit, then those
// the kind's text reads (customerText, vendorText), and last created_at. A
// row looks up only its own kind's document: the key is NULL for the others.
QString customerPage(const QString& moves) {
    return QStringLiteral(
               "SELECT p.date, p.ord, p.id, p.debit, p.credit, "
               "si.invoice_number, ri.id, ri.invoice_number, pay.direction, pay.reference, "
               "pay.tds_section, cn.credit_number, je.id, je.entry_number, je.narration, "
               "p.created_at "
               "FROM (SELECT * FROM (%1) ORDER BY %2 LIMIT ?4 OFFSET ?5) p "
               "LEFT JOIN sales_invoices si ON si.id = CASE p.ord WHEN %3 THEN p.id END "
               "LEFT JOIN invoice_payments ip ON ip.id = CASE p.ord WHEN %4 THEN p.id END "
               "LEFT JOIN sales_invoices ri ON ri.id = ip.invoice_id "
               "LEFT JOIN payments pay ON pay.id = CASE WHEN p.ord IN (%5, %6) THEN p.id END "
               "LEFT JOIN credit_notes cn ON cn.id = CASE p.ord WHEN %7 THEN p.id END "
               "LEFT JOIN journal_lines jl ON jl.id = CASE p.ord WHEN %8 THEN p.id END "
               "LEFT JOIN journal_entries je ON je.id = jl.entry_id "
               "ORDER BY p.date, p.created_at, p.ord, p.id")
        .arg(moves, QStringLiteral("date, created_at, ord, id"))
        .arg(Invoice)
        .arg(Receipt)
        .arg(CustomerPayment)
        .arg(CustomerTds)
        .arg(CreditNote)
        .arg(kJournal);
}

QString vendorPage(const QString& moves) {
    return QStringLiteral(
               "SELECT p.date, p.ord, p.id, p.debit, p.credit, "
               "pb.bill_number, vp.kind, vp.bill_id, vb.bill_number, pay.direction, "
               "pay.reference, dn.debit_number, dn.purchase_order_id IS NOT NULL, "
               "je.id, je.entry_number, je.narration, p.created_at "
               "FROM (SELECT * FROM (%1) ORDER BY %2 LIMIT ?4 OFFSET ?5) p "
               "LEFT JOIN purchase_bills pb ON pb.id = CASE WHEN p.ord IN (%3, %4) THEN p.id END "
               "LEFT JOIN vendor_payments vp ON vp.id = CASE p.ord WHEN %5 THEN p.id END "
               "LEFT JOIN purchase_bills vb ON vb.id = vp.bill_id "
               "LEFT JOIN payments pay ON pay.id = CASE WHEN p.ord IN (%6, %7) THEN p.id END "
               "LEFT JOIN debit_notes dn ON dn.id = CASE p.ord WHEN %8 THEN p.id END "
               "LEFT JOIN journal_lines jl ON jl.id = CASE p.ord WHEN %9 THEN p.id END "
               "LEFT JOIN journal_entries je ON je.id = jl.entry_id "
               "ORDER BY p.date, p.created_at, p.ord, p.id")
        .arg(moves, QStringLiteral("date, created_at, ord, id"))
        .arg(Bill)
        .arg(BillTds)
        .arg(BillPayment)
        .arg(VendorPayment)
        .arg(VendorTds)
        .arg(DebitNote)
        .arg(kJournal);
}

// A voucher line's text from the three columns from `first` on: the entry's
// id, number and narration (none when the entry is gone).
RowText journalText(const SqlRows& r, int first) {
    RowText t;
    t.kind = "journal";
    t.reference = r.utf8(first + 1);
    t.documentId = r.integer(first);
    if (t.documentId == 0)
        return t;
    const std::string_view narration = r.utf8(first + 2);
    t.description =
        narration.empty() ? "Journal entry " + std::string(t.reference) : std::string(narration);
    return t;
}

RowText customerText(const SqlRows& r) {
    const int ord = int(r.integer(1));
    if (ord == kJournal)
        return journalText(r, 12);
    RowText t;
    t.documentId = r.integer(2);
    switch (ord) {
        case Invoice:
            t.kind = "sales_invoice";
            t.reference = r.utf8(5);
            t.description = "Sales Invoice " + std::string(t.reference);
            break;
        case Receipt:
            t.kind = "receipt";
            t.documentId = r.integer(6);
            t.reference = r.utf8(7);
            t.description = "Payment received for " + std::string(t.reference);
            break;
        case CustomerPayment:
        case CustomerTds: {
            const bool received = r.utf8(8) == "receipt";
            const std::string_view section = r.utf8(10);
            t.reference = r.utf8(9);
            if (ord == CustomerTds) {
                t.kind = "tds";
                t.description = "TDS deducted";
                if (!section.empty())
                    t.description += " (" + std::string(section) + ")";
            } else {
                t.kind = received ? "payment_in" : "payment_out";
                t.description = received ? "Payment received" : "Payment made";
            }
            break;
        }
        default:
            t.kind = "credit_note";
            t.reference = r.utf8(11);
            t.description = "Credit Note " + std::string(t.reference);
            break;
    }
    return t;
}

RowText vendorText(const SqlRows& r) {
    const int ord = int(r.integer(1));
    if (ord == kJournal)
        return journalText(r, 13);
    RowText t;
    t.documentId = r.integer(2);
    switch (ord) {
        case Bill:
        case BillTds:
            t.reference = r.utf8(5);
            t.kind = ord == Bill ? "purchase_bill" : "tds";
            t.description =
                (ord == Bill ? "Purchase Bill " : "TDS withheld on ") + std::string(t.reference);
            break;
        case BillPayment: {
            const bool advance = r.utf8(6) == "advance";
            t.reference = r.utf8(8);
            if (!advance)
                t.documentId = r.integer(7);
            t.kind = advance ? "vendor_advance" : "bill_payment";
            t.description =
                advance ? "Advance paid" : "Payment made for " + std::string(t.reference);
            break;
        }
        case VendorPayment:
        case VendorTds: {
            const bool paid = r.utf8(9) == "payment";
            t.reference = r.utf8(10);
            if (ord == VendorTds) {
                t.kind = "tds";
                t.description = "TDS deducted";
            } else {
                t.kind = paid ? "payment_out" : "payment_in";
                t.description = paid ? "Payment made" : "Payment received";
            }
            break;
        }
        default:
            t.kind = "debit_note";
            t.reference = r.utf8(11);
            t.description = (r.integer(12) != 0 ? "Purchase Return " : "Debit Note ") +
                            std::string(t.reference);
            break;
    }
    return t;
}

QString isoOrEmpty(const ActionContext& ctx, const char* key) {
    const QString value = ctx.param(QLatin1String(key));
    if (value.isEmpty())
        return {};
    return sales::isoDate(value, {}, QStringLiteral("Dates must be YYYY-MM-DD"));
}

Reply ledger(ActionContext& ctx) {
    const qint64 partyId = sales::requiredId(ctx.param(QStringLiteral("party_id")),
                                             QStringLiteral("Invalid party id"));
    SqliteDb& db = ctx.db();
    const auto found =
        db.query(QStringLiteral("SELECT id, name, type, opening_balance_paise FROM parties "
                                "WHERE id = ? AND business_id = ?"),
                 {partyId, ctx.caller.businessId});
    if (found.isEmpty())
        throw ApiError(422, QStringLiteral("Party not found"));
    const QVariantMap& party = found.first();
    // The party's own type decides the side: a type in the request that
    // disagrees with it cannot turn a balance around.
    const bool vendor = party.value(QStringLiteral("type")).toString() == QLatin1String("vendor");
    const qint64 sign = vendor ? -1 : 1;

    const QString from = isoOrEmpty(ctx, "from");
    const QString to = isoOrEmpty(ctx, "to");
    if (!from.isEmpty() && !to.isEmpty() && from > to)
        throw ApiError(422, QStringLiteral("The period ends before it starts"));
    const PageRequest asked =
        readPage(ctx.query, {.refusal = PageRules::Refusal::PerValueThenBoth});
    const qint64 pageNo = asked.page;
    const qint64 rows = asked.limit;

    const QString moves = vendor ? vendorMoves() : customerMoves();
    const QString last = to.isEmpty() ? QStringLiteral("9999-12-31") : to;

    // One pass over the history up to the period's end: what came before it
    // and the period's own figures.
    const QVariantMap sums =
        db.query(QStringLiteral("SELECT "
                                "COALESCE(SUM(CASE WHEN date < ?4 THEN debit - credit END), 0) "
                                "AS before, "
                                "COALESCE(SUM(CASE WHEN date >= ?4 THEN debit END), 0) AS debit, "
                                "COALESCE(SUM(CASE WHEN date >= ?4 THEN credit END), 0) AS credit, "
                                "COUNT(CASE WHEN date >= ?4 THEN 1 END) AS rows "
                                "FROM (%1)")
                     .arg(moves),
                 {partyId, QString(), last, from})
            .first();
    const qint64 opening = party.value(QStringLiteral("opening_balance_paise")).toLongLong() +
                           sign * sums.value(QStringLiteral("before")).toLongLong();
    const qint64 debit = sums.value(QStringLiteral("debit")).toLongLong();
    const qint64 credit = sums.value(QStringLiteral("credit")).toLongLong();
    const qint64 total = sums.value(QStringLiteral("rows")).toLongLong();
    const qint64 closing = opening + sign * (debit - credit);

    // The rows as JSON text, written once and sent under both readers' keys.
    std::string entries = "[";
    const qint64 offset = asked.offset();
    if (offset < total) {
        SqlRows page(db, vendor ? vendorPage(moves) : customerPage(moves),
                     {partyId, from, last, rows, offset});
        // The balance before the page: the period's opening moved by every
        // row ahead of the page's first (summed when that row is read).
        qint64 run = 0;
        bool first = true;
        while (page.next()) {
            if (first && offset > 0) {
                const int createdAt = vendor ? 16 : 15;
                run =
                    db.scalar(QStringLiteral("SELECT COALESCE(SUM(debit - credit), 0) FROM (%1) "
                                             "WHERE (date, created_at, ord, id) < (?4, ?5, ?6, ?7)")
                                  .arg(moves),
                              {partyId, from, last, page.text(0), page.text(createdAt),
                               page.integer(1), page.integer(2)})
                        .toLongLong();
            }
            const qint64 d = page.integer(3);
            const qint64 c = page.integer(4);
            run += d - c;
            const bool isDebit = d != 0;
            const RowText t = vendor ? vendorText(page) : customerText(page);
            entries += first ? "{" : ",{";
            first = false;
            entries += "\"amount\":";
            json_text::putPaise(entries, isDebit ? d : c);
            entries += ",\"balance\":";
            json_text::putPaise(entries, opening + sign * run);
            entries += ",\"credit\":";
            json_text::putPaise(entries, c);
            entries += ",\"date\":";
            json_text::putString(entries, page.utf8(0));
            entries += ",\"debit\":";
            json_text::putPaise(entries, d);
            entries += ",\"description\":";
            json_text::putString(entries, t.description);
            entries += ",\"reference\":";
            json_text::putString(entries, t.reference);
            entries += ",\"reference_id\":";
            json_text::putNumber(entries, t.documentId);
            entries += ",\"reference_type\":\"";
            entries += t.kind;
            entries += isDebit ? "\",\"type\":\"debit\"}" : "\",\"type\":\"credit\"}";
        }
    }
    entries += ']';

    // The keys in the order a JSON object of them is written (by name).
    std::string text = "{\"data\":";
    text.reserve(2 * entries.size() + 512);
    text += entries;
    text += ",\"entries\":";
    text += entries;
    text += ",\"limit\":";
    json_text::putNumber(text, rows);
    text += ",\"message\":\"OK\",\"page\":";
    json_text::putNumber(text, pageNo);
    text += ",\"party\":{\"id\":";
    json_text::putNumber(text, partyId);
    text += ",\"name\":";
    json_text::putString(text, party.value(QStringLiteral("name")).toString());
    text += vendor ? ",\"type\":\"vendor\"}" : ",\"type\":\"customer\"}";
    text += ",\"success\":true,\"summary\":{";
    // Both readers' keys: the party ledger's and the statement of account's.
    const std::pair<const char*, qint64> summary[] = {
        {"closing", closing},     {"closing_balance", closing}, {"credit", credit},
        {"debit", debit},         {"opening", opening},         {"opening_balance", opening},
        {"total_credit", credit}, {"total_debit", debit}};
    for (const auto& [key, amount] : summary) {
        if (key != summary[0].first)
            text += ',';
        text += '"';
        text += key;
        text += "\":";
        json_text::putPaise(text, amount);
    }
    text += "},\"total\":";
    json_text::putNumber(text, total);
    text += '}';
    return Reply::texts({std::move(text)});
}

}  // namespace

void registerAccountingLedgerActions(ActionRegistry& registry) {
    registry.add("accounting", {{"ledger", Method::Get, ledger}});
}

}  // namespace srv
