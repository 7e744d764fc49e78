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

#include "core/database/sqlite_db.h"
#include "http/paged_list.h"
#include "http/request_values.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

// Every movement of one party, as (date, created_at, ord, id, debit, credit,
// kind, ref, doc_id, descr). ?1 the party, ?2 the first date, ?3 the last
// (ISO texts; "" and "9999-12-31" leave a side open). `ord` keeps a
// document before what settled it on the same day and second.
QString customerMoves() {
    return QStringLiteral(
               "SELECT date, created_at, 1 AS ord, id, total_paise AS debit, 0 AS credit, "
               "'sales_invoice' AS kind, invoice_number AS ref, id AS doc_id, "
               "'Sales Invoice ' || invoice_number AS descr "
               "FROM sales_invoices WHERE customer_id = ?1 AND deleted_at IS NULL AND %1 "
               "AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT ip.date, ip.created_at, 2, ip.id, 0, ip.amount_paise, 'receipt', "
               "i.invoice_number, i.id, 'Payment received for ' || i.invoice_number "
               "FROM invoice_payments ip JOIN sales_invoices i ON i.id = ip.invoice_id "
               "WHERE ip.customer_id = ?1 AND ip.deleted_at IS NULL AND %2 "
               "AND ip.date >= ?2 AND ip.date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 3, id, 0, amount_paise, "
               "CASE direction WHEN 'receipt' THEN 'payment_in' ELSE 'payment_out' END, "
               "reference, id, CASE direction WHEN 'receipt' THEN 'Payment received' "
               "ELSE 'Payment made' END "
               "FROM payments WHERE party_id = ?1 AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 4, id, 0, tds_amount_paise, 'tds', reference, id, "
               "'TDS deducted' || CASE WHEN tds_section <> '' THEN ' (' || tds_section || ')' "
               "ELSE '' END "
               "FROM payments WHERE party_id = ?1 AND tds_amount_paise <> 0 "
               "AND date >= ?2 AND date <= ?3 "
               "UNION ALL "
               "SELECT date, created_at, 5, id, 0, amount_paise, 'credit_note', credit_number, "
               "id, 'Credit Note ' || credit_number "
               "FROM credit_notes WHERE customer_id = ?1 AND date >= ?2 AND date <= ?3")
        .arg(Figures::asksPaymentSql(), Figures::asksPaymentSql(QStringLiteral("i")));
}

QString vendorMoves() {
    return QStringLiteral(
        "SELECT date, created_at, 1 AS ord, id, 0 AS debit, total_paise AS credit, "
        "'purchase_bill' AS kind, bill_number AS ref, id AS doc_id, "
        "'Purchase Bill ' || bill_number AS descr "
        "FROM purchase_bills WHERE vendor_id = ?1 AND deleted_at IS NULL "
        "AND date >= ?2 AND date <= ?3 "
        "UNION ALL "
        "SELECT date, created_at, 2, id, tds_amount_paise, 0, 'tds', bill_number, id, "
        "'TDS withheld on ' || bill_number "
        "FROM purchase_bills WHERE vendor_id = ?1 AND deleted_at IS NULL "
        "AND tds_amount_paise <> 0 AND date >= ?2 AND date <= ?3 "
        "UNION ALL "
        "SELECT vp.date, vp.created_at, 3, vp.id, vp.amount_paise, 0, "
        "CASE vp.kind WHEN 'advance' THEN 'vendor_advance' ELSE 'bill_payment' END, "
        "COALESCE(b.bill_number, ''), COALESCE(vp.bill_id, vp.id), "
        "CASE vp.kind WHEN 'advance' THEN 'Advance paid' "
        "ELSE 'Payment made for ' || COALESCE(b.bill_number, '') END "
        "FROM vendor_payments vp LEFT JOIN purchase_bills b ON b.id = vp.bill_id "
        "WHERE vp.vendor_id = ?1 AND vp.deleted_at IS NULL AND vp.kind IN ('bill', 'advance') "
        "AND vp.date >= ?2 AND vp.date <= ?3 "
        "UNION ALL "
        "SELECT date, created_at, 4, id, amount_paise, 0, "
        "CASE direction WHEN 'payment' THEN 'payment_out' ELSE 'payment_in' END, "
        "reference, id, CASE direction WHEN 'payment' THEN 'Payment made' "
        "ELSE 'Payment received' END "
        "FROM payments WHERE party_id = ?1 AND date >= ?2 AND date <= ?3 "
        "UNION ALL "
        "SELECT date, created_at, 5, id, tds_amount_paise, 0, 'tds', reference, id, "
        "'TDS deducted' "
        "FROM payments WHERE party_id = ?1 AND tds_amount_paise <> 0 "
        "AND date >= ?2 AND date <= ?3 "
        "UNION ALL "
        "SELECT date, created_at, 6, id, amount_paise, 0, 'debit_note', debit_number, id, "
        "CASE WHEN purchase_order_id IS NOT NULL THEN 'Purchase Return ' || debit_number "
        "ELSE 'Debit Note ' || debit_number END "
        "FROM debit_notes WHERE vendor_id = ?1 AND date >= ?2 AND date <= ?3");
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
    const auto page = RequestValues::integer(ctx.param(QStringLiteral("page")),
                                             QStringLiteral("Page must be a whole number"));
    const auto limit = RequestValues::integer(ctx.param(QStringLiteral("limit")),
                                              QStringLiteral("Limit must be a whole number"));
    if ((page && *page < 1) || (limit && *limit < 1))
        throw ApiError(422, QStringLiteral("Page and limit must be whole numbers from 1"));
    const qint64 pageNo = page.value_or(1);
    const qint64 rows = std::min(limit.value_or(kMaxPageRows), kMaxPageRows);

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
            QStringLiteral("SELECT *, SUM(debit - credit) OVER (ORDER BY %2 ROWS UNBOUNDED "
                           "PRECEDING) AS run FROM (%1) ORDER BY %2 LIMIT ?4 OFFSET ?5")
                .arg(moves, kOrder),
            {partyId, from, last, rows, offset});
        for (const QVariantMap& r : page) {
            const qint64 d = r.value(QStringLiteral("debit")).toLongLong();
            const qint64 c = r.value(QStringLiteral("credit")).toLongLong();
            const bool isDebit = d != 0;
            const qint64 balance = opening + sign * r.value(QStringLiteral("run")).toLongLong();
            entries.append(QJsonObject{
                {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
                {QStringLiteral("type"),
                 isDebit ? QStringLiteral("debit") : QStringLiteral("credit")},
                {QStringLiteral("amount"), rupees(isDebit ? d : c)},
                {QStringLiteral("debit"), rupees(d)},
                {QStringLiteral("credit"), rupees(c)},
                {QStringLiteral("reference"), r.value(QStringLiteral("ref")).toString()},
                {QStringLiteral("reference_type"), r.value(QStringLiteral("kind")).toString()},
                {QStringLiteral("reference_id"), r.value(QStringLiteral("doc_id")).toLongLong()},
                {QStringLiteral("description"), r.value(QStringLiteral("descr")).toString()},
                {QStringLiteral("balance"), rupees(balance)},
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
