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

#include "base/page_request.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonArray>
#include <QJsonObject>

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
    QString kind;
    QString reference;
    qint64 documentId = 0;
    QString description;
};

RowText journalText(SqliteDb& db, qint64 lineId) {
    const auto rows = db.query(QStringLiteral("SELECT e.id, e.entry_number, e.narration "
                                              "FROM journal_lines l JOIN journal_entries e "
                                              "ON e.id = l.entry_id WHERE l.id = ?"),
                               {lineId});
    RowText t;
    t.kind = QStringLiteral("journal");
    if (rows.isEmpty())
        return t;
    t.reference = rows.first().value(QStringLiteral("entry_number")).toString();
    t.documentId = rows.first().value(QStringLiteral("id")).toLongLong();
    const QString narration = rows.first().value(QStringLiteral("narration")).toString();
    t.description =
        narration.isEmpty() ? QStringLiteral("Journal entry ") + t.reference : narration;
    return t;
}

RowText customerText(SqliteDb& db, int ord, qint64 id) {
    if (ord == kJournal)
        return journalText(db, id);
    const auto one = [&](const char* sql) {
        const auto rows = db.query(QString::fromLatin1(sql), {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    };
    RowText t;
    t.documentId = id;
    switch (ord) {
        case Invoice: {
            const QVariantMap r = one("SELECT invoice_number FROM sales_invoices WHERE id = ?");
            t.kind = QStringLiteral("sales_invoice");
            t.reference = r.value(QStringLiteral("invoice_number")).toString();
            t.description = QStringLiteral("Sales Invoice ") + t.reference;
            break;
        }
        case Receipt: {
            const QVariantMap r =
                one("SELECT i.id, i.invoice_number FROM invoice_payments ip "
                    "JOIN sales_invoices i ON i.id = ip.invoice_id WHERE ip.id = ?");
            t.kind = QStringLiteral("receipt");
            t.reference = r.value(QStringLiteral("invoice_number")).toString();
            t.documentId = r.value(QStringLiteral("id")).toLongLong();
            t.description = QStringLiteral("Payment received for ") + t.reference;
            break;
        }
        case CustomerPayment:
        case CustomerTds: {
            const QVariantMap r =
                one("SELECT direction, reference, tds_section FROM payments WHERE id = ?");
            const bool received =
                r.value(QStringLiteral("direction")).toString() == QLatin1String("receipt");
            const QString section = r.value(QStringLiteral("tds_section")).toString();
            t.reference = r.value(QStringLiteral("reference")).toString();
            if (ord == CustomerTds) {
                t.kind = QStringLiteral("tds");
                t.description =
                    QStringLiteral("TDS deducted") +
                    (section.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(section));
            } else {
                t.kind = received ? QStringLiteral("payment_in") : QStringLiteral("payment_out");
                t.description =
                    received ? QStringLiteral("Payment received") : QStringLiteral("Payment made");
            }
            break;
        }
        default: {
            const QVariantMap r = one("SELECT credit_number FROM credit_notes WHERE id = ?");
            t.kind = QStringLiteral("credit_note");
            t.reference = r.value(QStringLiteral("credit_number")).toString();
            t.description = QStringLiteral("Credit Note ") + t.reference;
            break;
        }
    }
    return t;
}

RowText vendorText(SqliteDb& db, int ord, qint64 id) {
    if (ord == kJournal)
        return journalText(db, id);
    const auto one = [&](const char* sql) {
        const auto rows = db.query(QString::fromLatin1(sql), {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    };
    RowText t;
    t.documentId = id;
    switch (ord) {
        case Bill:
        case BillTds: {
            const QVariantMap r = one("SELECT bill_number FROM purchase_bills WHERE id = ?");
            t.reference = r.value(QStringLiteral("bill_number")).toString();
            t.kind = ord == Bill ? QStringLiteral("purchase_bill") : QStringLiteral("tds");
            t.description = (ord == Bill ? QStringLiteral("Purchase Bill ")
                                         : QStringLiteral("TDS withheld on ")) +
                            t.reference;
            break;
        }
        case BillPayment: {
            const QVariantMap r =
                one("SELECT vp.kind, vp.bill_id, b.bill_number FROM vendor_payments vp "
                    "LEFT JOIN purchase_bills b ON b.id = vp.bill_id WHERE vp.id = ?");
            const bool advance =
                r.value(QStringLiteral("kind")).toString() == QLatin1String("advance");
            t.reference = r.value(QStringLiteral("bill_number")).toString();
            if (!advance)
                t.documentId = r.value(QStringLiteral("bill_id")).toLongLong();
            t.kind = advance ? QStringLiteral("vendor_advance") : QStringLiteral("bill_payment");
            t.description = advance ? QStringLiteral("Advance paid")
                                    : QStringLiteral("Payment made for ") + t.reference;
            break;
        }
        case VendorPayment:
        case VendorTds: {
            const QVariantMap r = one("SELECT direction, reference FROM payments WHERE id = ?");
            const bool paid =
                r.value(QStringLiteral("direction")).toString() == QLatin1String("payment");
            t.reference = r.value(QStringLiteral("reference")).toString();
            if (ord == VendorTds) {
                t.kind = QStringLiteral("tds");
                t.description = QStringLiteral("TDS deducted");
            } else {
                t.kind = paid ? QStringLiteral("payment_out") : QStringLiteral("payment_in");
                t.description =
                    paid ? QStringLiteral("Payment made") : QStringLiteral("Payment received");
            }
            break;
        }
        default: {
            const QVariantMap r =
                one("SELECT debit_number, purchase_order_id FROM debit_notes WHERE id = ?");
            t.kind = QStringLiteral("debit_note");
            t.reference = r.value(QStringLiteral("debit_number")).toString();
            t.description = (r.value(QStringLiteral("purchase_order_id")).isNull()
                                 ? QStringLiteral("Debit Note ")
                                 : QStringLiteral("Purchase Return ")) +
                            t.reference;
            break;
        }
    }
    return t;
}

const QString kOrder = QStringLiteral("date, created_at, ord, id");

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

    QJsonArray entries;
    const qint64 offset = (pageNo - 1) * rows;
    if (offset < total) {
        const auto page = db.query(
            QStringLiteral("SELECT * FROM (%1) ORDER BY %2 LIMIT ?4 OFFSET ?5").arg(moves, kOrder),
            {partyId, from, last, rows, offset});
        // The balance before the page: the period's opening moved by every
        // row ahead of the page's first.
        qint64 run = 0;
        if (!page.isEmpty() && offset > 0) {
            const QVariantMap& first = page.first();
            run = db.scalar(QStringLiteral("SELECT COALESCE(SUM(debit - credit), 0) FROM (%1) "
                                           "WHERE (date, created_at, ord, id) < (?4, ?5, ?6, ?7)")
                                .arg(moves),
                            {partyId, from, last, first.value(QStringLiteral("date")),
                             first.value(QStringLiteral("created_at")),
                             first.value(QStringLiteral("ord")), first.value(QStringLiteral("id"))})
                      .toLongLong();
        }
        for (const QVariantMap& r : page) {
            const qint64 d = r.value(QStringLiteral("debit")).toLongLong();
            const qint64 c = r.value(QStringLiteral("credit")).toLongLong();
            run += d - c;
            const bool isDebit = d != 0;
            const int ord = r.value(QStringLiteral("ord")).toInt();
            const qint64 id = r.value(QStringLiteral("id")).toLongLong();
            const RowText t = vendor ? vendorText(db, ord, id) : customerText(db, ord, id);
            entries.append(QJsonObject{
                {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
                {QStringLiteral("type"),
                 isDebit ? QStringLiteral("debit") : QStringLiteral("credit")},
                {QStringLiteral("amount"), rupees(isDebit ? d : c)},
                {QStringLiteral("debit"), rupees(d)},
                {QStringLiteral("credit"), rupees(c)},
                {QStringLiteral("reference"), t.reference},
                {QStringLiteral("reference_type"), t.kind},
                {QStringLiteral("reference_id"), t.documentId},
                {QStringLiteral("description"), t.description},
                {QStringLiteral("balance"), rupees(opening + sign * run)},
            });
        }
    }
    // Both readers' keys: the party ledger's and the statement of account's.
    const QJsonObject summary{
        {QStringLiteral("opening"), rupees(opening)},
        {QStringLiteral("debit"), rupees(debit)},
        {QStringLiteral("credit"), rupees(credit)},
        {QStringLiteral("closing"), rupees(closing)},
        {QStringLiteral("opening_balance"), rupees(opening)},
        {QStringLiteral("total_debit"), rupees(debit)},
        {QStringLiteral("total_credit"), rupees(credit)},
        {QStringLiteral("closing_balance"), rupees(closing)},
    };
    return Reply::ok(
        QStringLiteral("OK"),
        {{QStringLiteral("entries"), entries},
         {QStringLiteral("data"), entries},
         {QStringLiteral("summary"), summary},
         {QStringLiteral("party"),
          QJsonObject{{QStringLiteral("id"), partyId},
                      {QStringLiteral("name"), party.value(QStringLiteral("name")).toString()},
                      {QStringLiteral("type"),
                       vendor ? QStringLiteral("vendor") : QStringLiteral("customer")}}},
         {QStringLiteral("page"), pageNo},
         {QStringLiteral("limit"), rows},
         {QStringLiteral("total"), total}});
}

}  // namespace

void registerAccountingLedgerActions(ActionRegistry& registry) {
    registry.add("accounting", {{"ledger", Method::Get, ledger}});
}

}  // namespace srv
