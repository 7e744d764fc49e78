// /accounting.php payments: a party's open invoices or bills
// (outstanding_invoices), a payment received or made with its allocations
// (add_payment) and the payment lists (payments).
//
// A payment is one row of `payments` holding the money that moved; its
// allocations raise the paid amount of the invoices or bills they settle,
// the customer's TDS settles with them without moving cash, and whatever the
// allocations leave over is the party's advance. The cash reaches the books
// through the row's trigger (store/running) and the day book reads it.

#include "base/page_request.h"
#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/voucher_numbers.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>

namespace srv {

namespace {

using sales::isoDate;
using sales::moneyText;
using sales::paymentStatus;
using sales::today;

qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}
QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

bool isReceipt(const QString& direction) {
    return direction == QLatin1String("receipt");
}

// --- open documents ----------------------------------------------------------

// One open invoice or bill of a party, with what is still due on it.
struct OpenDoc {
    qint64 id = 0;
    QString number, date, dueDate;
    qint64 total = 0, paid = 0, due = 0;
    qint64 credited = 0;  // an invoice's credit notes, a bill's debit notes
};

// Which of a party's open documents to read: a page of them in due order,
// walked on the party's index of open documents, or those of the given ids,
// looked up by id (a customer with years of open invoices is not walked to
// find the one a payment settles).
struct DocFilter {
    QVariantList ids;  // not empty: these alone
    qint64 limit = -1;
    qint64 offset = 0;
};

// How the query reaches the documents: on the party's index of open
// documents (`index`), or by id.
QString openDocsAccess(const DocFilter& f, const QString& index) {
    return f.ids.isEmpty() ? QStringLiteral("INDEXED BY ") + index : QStringLiteral("NOT INDEXED");
}

QString idList(const QVariantList& ids) {
    QStringList marks;
    for (qsizetype i = 0; i < ids.size(); ++i) marks << QStringLiteral("?");
    return QStringLiteral("(") + marks.join(QLatin1Char(',')) + QStringLiteral(")");
}

// What an invoice still asks: its total less what was paid and what its
// credit notes gave back (a payment on top would credit the customer twice).
QList<OpenDoc> openInvoices(SqliteDb& db, qint64 customerId, const DocFilter& f) {
    QString sql = QStringLiteral(
                      "SELECT i.id, i.invoice_number, i.date, i.due_date, i.total_paise, "
                      "i.paid_paise, i.credited_paise "
                      "FROM sales_invoices i %1 "
                      "WHERE i.customer_id = ? AND %2")
                      .arg(openDocsAccess(f, QStringLiteral("sales_invoices_unpaid_customer")),
                           Figures::unpaidSql());
    QVariantList params{customerId};
    if (!f.ids.isEmpty()) {
        sql += QStringLiteral(" AND i.id IN ") + idList(f.ids);
        params << f.ids;
    }
    sql += QStringLiteral(
        " ORDER BY COALESCE(NULLIF(i.due_date, ''), i.date), i.id "
        "LIMIT ? OFFSET ?");
    params << f.limit << f.offset;
    QList<OpenDoc> docs;
    for (const QVariantMap& r : db.query(sql, params)) {
        OpenDoc d{number(r, "id"),     text(r, "invoice_number"), text(r, "date"),
                  text(r, "due_date"), number(r, "total_paise"),  number(r, "paid_paise")};
        d.due = Figures::invoiceDue(r);
        d.credited = number(r, "credited_paise");
        docs.append(d);
    }
    return docs;
}

// A bill's due: its total less the TDS withheld, what was paid and what
// its debit notes took back (a payment on top would pay the vendor twice).
QList<OpenDoc> openBills(SqliteDb& db, qint64 vendorId, const DocFilter& f) {
    QString sql = QStringLiteral(
                      "SELECT id, bill_number, date, due_date, total_paise, "
                      "tds_amount_paise, paid_paise, debited_paise FROM purchase_bills %1 "
                      "WHERE vendor_id = ? AND %2")
                      .arg(openDocsAccess(f, QStringLiteral("purchase_bills_open_vendor")),
                           Figures::openBillSql());
    QVariantList params{vendorId};
    if (!f.ids.isEmpty()) {
        sql += QStringLiteral(" AND id IN ") + idList(f.ids);
        params << f.ids;
    }
    sql += QStringLiteral(" ORDER BY COALESCE(NULLIF(due_date, ''), date), id LIMIT ? OFFSET ?");
    params << f.limit << f.offset;
    QList<OpenDoc> docs;
    for (const QVariantMap& r : db.query(sql, params)) {
        OpenDoc d{number(r, "id"),     text(r, "bill_number"),   text(r, "date"),
                  text(r, "due_date"), number(r, "total_paise"), number(r, "paid_paise")};
        d.due = Figures::billDue(r);
        d.credited = number(r, "debited_paise");
        docs.append(d);
    }
    return docs;
}

// The party of the business with that id and type, or 422.
QVariantMap partyOf(ActionContext& ctx, qint64 id, const QString& type) {
    const auto rows = ctx.db().query(
        QStringLiteral(
            "SELECT id, name FROM parties WHERE id = ? AND business_id = ? AND type = ?"),
        {id, ctx.caller.businessId, type});
    if (rows.isEmpty())
        throw ApiError(422, type == QLatin1String("vendor") ? QStringLiteral("Vendor not found")
                                                            : QStringLiteral("Customer not found"));
    return rows.first();
}

// The one party of the business of that type whose name is `name` (in any
// case, blanks around it ignored); 422 with what to do when there is none or
// more than one.
QVariantMap partyNamed(ActionContext& ctx, const QString& name, const QString& type) {
    const bool vendor = type == QLatin1String("vendor");
    if (name.isEmpty())
        throw ApiError(422, vendor ? QStringLiteral("Choose the vendor this payment is made to.")
                                   : QStringLiteral("Choose the customer this payment is from."));
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT id, name FROM parties WHERE business_id = ? AND type = ? "
                       "AND trim(name) = ? COLLATE NOCASE LIMIT 2"),
        {ctx.caller.businessId, type, name});
    const QString kind = vendor ? QStringLiteral("vendor") : QStringLiteral("customer");
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("No %1 is named \"%2\". Choose the %1 from the list, or "
                                           "add them first.")
                                .arg(kind, name));
    if (rows.size() > 1)
        throw ApiError(422, QStringLiteral("More than one %1 is named \"%2\". Choose the one "
                                           "meant from the list.")
                                .arg(kind, name));
    return rows.first();
}

QString partyType(const ActionContext& ctx, const QString& key) {
    const QString type = ctx.param(key);
    if (type != QLatin1String("customer") && type != QLatin1String("vendor"))
        throw ApiError(422, QStringLiteral("Party type must be customer or vendor"));
    return type;
}

Reply outstandingInvoices(ActionContext& ctx) {
    const qint64 partyId = sales::requiredId(ctx.param(QStringLiteral("party_id")),
                                             QStringLiteral("Invalid party id"));
    const QString type = partyType(ctx, QStringLiteral("party_type"));
    partyOf(ctx, partyId, type);
    // Paged like every list: `limit` up to 500 (none: the first 500).
    DocFilter page;
    {
        const PageRequest p =
            readPage(ctx.query, {.refusal = PageRules::Refusal::PerValueThenBoth});
        page.limit = p.limit;
        page.offset = p.offset();
    }
    SqliteDb& db = ctx.db();
    const QList<OpenDoc> docs = type == QLatin1String("customer") ? openInvoices(db, partyId, page)
                                                                  : openBills(db, partyId, page);
    QJsonArray data;
    for (const OpenDoc& d : docs)
        data.append(QJsonObject{
            {QStringLiteral("id"), d.id},
            {QStringLiteral("invoice_number"), d.number},
            {QStringLiteral("date"), d.date},
            {QStringLiteral("due_date"), d.dueDate},
            {QStringLiteral("total_amount"), rupees(d.total)},
            {QStringLiteral("paid_amount"), rupees(d.paid)},
            {QStringLiteral("due_amount"), rupees(d.due)},
            {QStringLiteral("payment_status"), paymentStatus(d.due, d.paid + d.credited)},
        });
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data},
                                            {QStringLiteral("page"), page.offset / page.limit + 1},
                                            {QStringLiteral("limit"), page.limit}});
}

// --- add_payment -------------------------------------------------------------------

qint64 paiseOf(const QJsonValue& value, const QString& message) {
    return RequestValues::paise(value, message).value_or(0);
}

Reply addPayment(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    const QString direction = RequestValues::text(body, QStringLiteral("type")).trimmed();
    if (direction != QLatin1String("receipt") && direction != QLatin1String("payment"))
        throw ApiError(422, QStringLiteral("Type must be receipt or payment"));
    const bool receipt = isReceipt(direction);
    const QString partyKind = receipt ? QStringLiteral("customer") : QStringLiteral("vendor");
    const QString docType = receipt ? QStringLiteral("sales") : QStringLiteral("purchase");

    const qint64 amount =
        paiseOf(body.value(QStringLiteral("amount")), QStringLiteral("Amount must be a number"));
    if (amount <= 0)
        throw ApiError(422, QStringLiteral("Amount must be greater than zero"));
    const qint64 tds = paiseOf(body.value(QStringLiteral("tds_amount")),
                               QStringLiteral("TDS amount must be a number"));
    if (tds < 0)
        throw ApiError(422, QStringLiteral("TDS amount cannot be negative"));
    const auto rate = RequestValues::money(body.value(QStringLiteral("tds_rate")),
                                           QStringLiteral("TDS rate must be a number"));
    if (rate && (rate->isNegative() || *rate > Money(100)))
        throw ApiError(422, QStringLiteral("TDS rate must be from 0 to 100"));
    const bool advance =
        sales::flag(body.value(QStringLiteral("is_advance")), QStringLiteral("is_advance"));
    const QString date = isoDate(body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    const QString mode = sales::paidMode(body, QStringLiteral("payment_mode"));

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    QString partyName = sales::trimmed(body, QStringLiteral("party_name"));
    qint64 partyId = 0;
    const QJsonValue idValue = body.value(QStringLiteral("party_id"));
    if (!idValue.isUndefined() && !idValue.isNull() &&
        !(idValue.isString() && idValue.toString().trimmed().isEmpty())) {
        partyId = sales::requiredId(idValue, QStringLiteral("Invalid party id"));
        const QVariantMap party = partyOf(ctx, partyId, partyKind);
        if (partyName.isEmpty())
            partyName = text(party, "name");
    } else {
        // Money from or to nobody in particular would sit in Sundry Debtors
        // or Creditors with no party to carry it: a name alone must name one.
        const QVariantMap party = partyNamed(ctx, partyName, partyKind);
        partyId = number(party, "id");
        partyName = text(party, "name");
    }

    // The allocations, summed per document; 0 is accepted and skipped.
    const QJsonValue list = body.value(QStringLiteral("invoices"));
    if (!list.isUndefined() && !list.isNull() && !list.isArray())
        throw ApiError(422, QStringLiteral("Invoices must be a list"));
    sales::checkLineCount(list.toArray().size());
    QList<QPair<qint64, qint64>> allocations;  // document id, paise, in the order sent
    QHash<qint64, qsizetype> position;
    for (const QJsonValue& v : list.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each invoice must be an object"));
        const QJsonObject o = v.toObject();
        const qint64 id =
            sales::requiredId(o.value(QStringLiteral("id")), QStringLiteral("Invalid invoice id"));
        const QString type = RequestValues::text(o, QStringLiteral("type")).trimmed();
        if (!type.isEmpty() && type != docType)
            throw ApiError(422, receipt ? QStringLiteral("A receipt settles sales invoices only")
                                        : QStringLiteral("A payment settles purchase bills only"));
        const qint64 paise = paiseOf(o.value(QStringLiteral("amount")),
                                     QStringLiteral("Allocation must be a number"));
        if (paise < 0)
            throw ApiError(422, QStringLiteral("An allocation cannot be negative"));
        if (paise == 0)
            continue;
        if (position.contains(id)) {
            allocations[position.value(id)].second += paise;
        } else {
            position.insert(id, allocations.size());
            allocations.append({id, paise});
        }
    }
    qint64 allocated = 0;
    for (const auto& a : allocations) allocated += a.second;

    if (advance && !allocations.isEmpty())
        throw ApiError(422, QStringLiteral("An advance settles no invoice"));
    if (tds > 0 && (!receipt || advance || allocations.isEmpty()))
        throw ApiError(422, QStringLiteral("Select the invoice(s) the customer deducted TDS on"));
    if (tds > allocated)
        throw ApiError(422,
                       QStringLiteral("The TDS is more than the amount allocated to invoices"));
    if (allocated > amount + tds)
        throw ApiError(422, QStringLiteral("The allocations (₹%1) are more than the amount "
                                           "received with TDS (₹%2)")
                                .arg(moneyText(allocated), moneyText(amount + tds)));
    // Each allocation within the due of that party's open document.
    QHash<qint64, OpenDoc> open;
    if (!allocations.isEmpty()) {
        DocFilter chosen;
        for (const auto& a : allocations) chosen.ids << a.first;
        for (const OpenDoc& d :
             receipt ? openInvoices(db, partyId, chosen) : openBills(db, partyId, chosen))
            open.insert(d.id, d);
    }
    for (const auto& [id, paise] : allocations) {
        if (!open.contains(id))
            throw ApiError(422,
                           QStringLiteral("Invoice %1 is not an open %2 of this party")
                               .arg(id)
                               .arg(receipt ? QStringLiteral("invoice") : QStringLiteral("bill")));
        const OpenDoc& d = open.value(id);
        if (paise > d.due)
            throw ApiError(422, QStringLiteral("The amount for %1 is more than its due of ₹%2.")
                                    .arg(d.number, moneyText(d.due)));
    }

    const qint64 left = amount + tds - allocated;
    db.execute(
        QStringLiteral("INSERT INTO payments (business_id, direction, party_id, party_name, date, "
                       "amount_paise, mode, reference, notes, tds_section, tds_rate_micro, "
                       "tds_amount_paise, advance_paise, voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?)"),
        {business, direction, partyId, partyName, date, amount, mode,
         sales::trimmed(body, QStringLiteral("reference")),
         sales::trimmed(body, QStringLiteral("notes")),
         tds > 0 ? sales::trimmed(body, QStringLiteral("tds_section")) : QString(),
         tds > 0 && rate ? rate->units() : qint64(0), tds, left,
         VoucherNumbers::next(db, VoucherNumbers::Series::Payment, business)});
    const qint64 paymentId = db.lastInsertRowId();
    for (const auto& [id, paise] : allocations) {
        db.execute(QStringLiteral("INSERT INTO payment_allocations (payment_id, doc_type, doc_id, "
                                  "amount_paise) VALUES (?, ?, ?, ?)"),
                   {paymentId, docType, id, paise});
        db.execute(
            QStringLiteral("UPDATE %1 SET paid_paise = paid_paise + ?, "
                           "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?")
                .arg(receipt ? QStringLiteral("sales_invoices") : QStringLiteral("purchase_bills")),
            {paise, id});
    }
    // Settled and advanced alike lower what the party owes or is owed.
    PartyBalances::move(db, business, partyId, -(amount + tds));

    QJsonArray settled;
    for (const auto& [id, paise] : allocations) {
        const OpenDoc& d = open.value(id);
        settled.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("invoice_number"), d.number},
                                   {QStringLiteral("amount"), rupees(paise)},
                                   {QStringLiteral("due_amount"), rupees(d.due - paise)},
                                   {QStringLiteral("payment_status"),
                                    paymentStatus(d.due - paise, d.paid + d.credited + paise)}});
    }
    return Reply::ok(receipt ? QStringLiteral("Payment received") : QStringLiteral("Payment made"),
                     {{QStringLiteral("payment_id"), paymentId},
                      {QStringLiteral("amount"), rupees(amount)},
                      {QStringLiteral("tds_amount"), rupees(tds)},
                      {QStringLiteral("advance"), rupees(left)},
                      {QStringLiteral("invoices"), settled}});
}

// --- payments list -------------------------------------------------------------------

// At most this many parties matched by a search are read through their own
// payments (sorted by date); a search that matches more walks the business's
// payments by date, where matches are then dense enough to fill a page soon.
constexpr qsizetype kFewParties = 50;

// Every payment of one direction the books hold, newest first: those recorded
// here and, for receipts, the payments of sales invoices; for payments, the
// payments of bills (goods receipts' included) and advances to vendors. A
// search matches the party's name among the parties (and the name of a
// payment made by name only). `total` sums every matching amount from the
// running totals per party.
//
// A page is found on the indexes alone (source, id and date of each
// payment, merged newest first), then only its rows are read in full, so a
// deep page skips index entries, not joined rows.
Reply listPayments(ActionContext& ctx) {
    const QString direction = ctx.param(QStringLiteral("type")) == QLatin1String("payment")
                                  ? QStringLiteral("payment")
                                  : QStringLiteral("receipt");
    const bool receipt = isReceipt(direction);
    const QString partyKind = receipt ? QStringLiteral("customer") : QStringLiteral("vendor");
    const qint64 business = ctx.caller.businessId;
    const PageRequest asked =
        readPage(ctx.query, {.defaultLimit = 50, .refusal = PageRules::Refusal::PerValueThenBoth});
    const qint64 page = asked.page, limit = asked.limit;
    const QString query = ctx.param(QStringLiteral("query"));
    const bool searching = !query.isEmpty();
    const QString like = likePattern(query);
    SqliteDb& db = ctx.db();

    // The parties a search matches (a few thousand rows at most).
    QVariantList partyIds;
    if (searching)
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND type = ? "
                                     "AND name LIKE ? ESCAPE '\\'"),
                      {business, partyKind, like}))
            partyIds << r.value(QStringLiteral("id"));
    const bool fewParties = partyIds.size() <= kFewParties;
    const QString inParties = partyIds.isEmpty() ? QStringLiteral("(NULL)") : idList(partyIds);

    // This form's payments.
    QString own = QStringLiteral(
        "SELECT 'p' AS src, id, date FROM payments INDEXED BY payments_list "
        "WHERE business_id = ? AND direction = ?");
    QVariantList params{business, direction};
    if (searching) {
        own += QStringLiteral(
                   " AND (party_id IN %1 OR (party_id IS NULL AND party_name "
                   "LIKE ? ESCAPE '\\'))")
                   .arg(inParties);
        params << partyIds << like;
    }
    const QString table =
        receipt ? QStringLiteral("invoice_payments") : QStringLiteral("vendor_payments");
    const QString partyColumn =
        receipt ? QStringLiteral("customer_id") : QStringLiteral("vendor_id");
    const QString live = receipt ? QStringLiteral("deleted_at IS NULL")
                                 : QStringLiteral(
                                       "deleted_at IS NULL AND kind IN ('bill', "
                                       "'advance')");
    QString others;
    if (!searching || !fewParties) {
        others = QStringLiteral(
                     "SELECT '%1', id, date FROM %2 INDEXED BY %2_live "
                     "WHERE business_id = ? AND %3")
                     .arg(receipt ? QStringLiteral("i") : QStringLiteral("v"), table, live);
        params << business;
        if (searching) {
            others += QStringLiteral(" AND %1 IN %2").arg(partyColumn, inParties);
            params << partyIds;
        }
    } else {
        others = QStringLiteral(
                     "SELECT '%1', id, date FROM %2 INDEXED BY %3 "
                     "WHERE %4 IN %5 AND %6")
                     .arg(receipt ? QStringLiteral("i") : QStringLiteral("v"), table,
                          receipt ? QStringLiteral("invoice_payments_customer")
                                  : QStringLiteral("vendor_payments_vendor_date"),
                          partyColumn, inParties, live);
        params << partyIds;
    }
    params << limit << asked.offset();
    const QList<QVariantMap> keys =
        db.query(own + QStringLiteral(" UNION ALL ") + others +
                     QStringLiteral(" ORDER BY date DESC, id DESC, src LIMIT ? OFFSET ?"),
                 params);

    // The rows of the page, read in full.
    QVariantList ownIds, otherIds;
    for (const QVariantMap& k : keys)
        (text(k, "src") == QLatin1String("p") ? ownIds : otherIds) << k.value(QStringLiteral("id"));
    QHash<QString, QVariantMap> rows;
    const auto readRows = [&](const QString& src, const QString& sql, const QVariantList& ids) {
        if (ids.isEmpty())
            return;
        for (const QVariantMap& r : db.query(sql.arg(idList(ids)), ids))
            rows.insert(src + QString::number(number(r, "id")), r);
    };
    readRows(QStringLiteral("p"),
             QStringLiteral("SELECT id, date, party_name, mode, reference, amount_paise, "
                            "tds_amount_paise FROM payments WHERE id IN %1"),
             ownIds);
    if (receipt)
        readRows(QStringLiteral("i"),
                 QStringLiteral("SELECT ip.id, ip.date, i.party_name, ip.mode, "
                                "i.invoice_number AS reference, ip.amount_paise, "
                                "0 AS tds_amount_paise FROM invoice_payments ip "
                                "JOIN sales_invoices i ON i.id = ip.invoice_id WHERE ip.id IN %1"),
                 otherIds);
    else
        readRows(QStringLiteral("v"),
                 QStringLiteral("SELECT vp.id, vp.date, v.name AS party_name, vp.mode, "
                                "COALESCE(b.bill_number, '') AS reference, vp.amount_paise, "
                                "0 AS tds_amount_paise FROM vendor_payments vp "
                                "JOIN parties v ON v.id = vp.vendor_id "
                                "LEFT JOIN purchase_bills b ON b.id = vp.bill_id "
                                "WHERE vp.id IN %1"),
                 otherIds);
    QJsonArray data;
    for (const QVariantMap& k : keys) {
        const QString key = text(k, "src") + QString::number(number(k, "id"));
        const QVariantMap r = rows.value(key);
        QJsonObject row{
            {QStringLiteral("id"), key},
            {QStringLiteral("date"), text(r, "date")},
            {QStringLiteral("party_name"), text(r, "party_name")},
            {QStringLiteral("payment_mode"), text(r, "mode")},
            {QStringLiteral("reference"), text(r, "reference")},
            {QStringLiteral("amount"), rupees(number(r, "amount_paise"))},
            {QStringLiteral("type"), direction},
        };
        if (number(r, "tds_amount_paise") > 0)
            row.insert(QStringLiteral("tds_amount"), rupees(number(r, "tds_amount_paise")));
        data.append(row);
    }

    qint64 total = 0;
    if (!searching) {
        total = db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM "
                                         "payment_list_totals WHERE business_id = ? AND "
                                         "direction = ?"),
                          {business, direction})
                    .toLongLong();
    } else {
        QVariantList sumParams{business, direction};
        sumParams << partyIds;
        total = db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM "
                                         "payment_list_totals WHERE business_id = ? AND "
                                         "direction = ? AND party_id IN %1")
                              .arg(inParties),
                          sumParams)
                    .toLongLong();
        total += db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM payments "
                                          "INDEXED BY payments_by_name WHERE business_id = ? AND "
                                          "direction = ? AND party_id IS NULL AND party_name "
                                          "LIKE ? ESCAPE '\\'"),
                           {business, direction, like})
                     .toLongLong();
    }
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data},
                                            {QStringLiteral("total"), rupees(total)},
                                            {QStringLiteral("page"), page},
                                            {QStringLiteral("limit"), limit}});
}

}  // namespace

void registerAccountingPaymentActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"outstanding_invoices", Method::Get, outstandingInvoices},
                                   {"add_payment", Method::Post, addPayment},
                                   {"payments", Method::Get, listPayments},
                               });
}

}  // namespace srv
