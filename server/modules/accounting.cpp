// /accounting.php reads: what each party still owes or is owed
// (outstanding), the money that moved on one day (day_book) and the profit
// and loss of a period (profit_loss). Figures come from store/figures.h and
// store/party_balances.h, the running figures every screen shares.

#include "core/database/sqlite_db.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"

#include <QDate>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace srv {

namespace {

QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}
qint64 number(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}

// An id as a fixed-width text, so texts sort as the numbers do.
QString padded(qint64 id) {
    return QStringLiteral("%1").arg(id, 19, 10, QLatin1Char('0'));
}

// The page and limit asked, or none when the request carries neither (then
// the whole list is answered).
struct Paging {
    qint64 page = 1;
    qint64 limit = 0;  // 0: every row
};

Paging paging(const ActionContext& ctx) {
    Paging p;
    const QString page = ctx.param(QStringLiteral("page"));
    const QString limit = ctx.param(QStringLiteral("limit"));
    if (page.isEmpty() && limit.isEmpty())
        return p;
    bool okPage = true, okLimit = true;
    p.page = page.isEmpty() ? 1 : page.toLongLong(&okPage);
    p.limit = limit.isEmpty() ? kMaxPageRows : limit.toLongLong(&okLimit);
    if (!okPage || !okLimit || p.page < 1 || p.limit < 1)
        throw ApiError(422, QStringLiteral("Page and limit must be whole numbers from 1"));
    p.limit = std::min(p.limit, kMaxPageRows);
    return p;
}

QJsonArray slice(const QJsonArray& all, const Paging& p) {
    if (p.limit == 0)
        return all;
    QJsonArray out;
    const qint64 first = (p.page - 1) * p.limit;
    for (qint64 i = first; i < all.size() && i < first + p.limit; ++i) out.append(all.at(i));
    return out;
}

// --- outstanding -------------------------------------------------------------

// Per party of the type asked, with something due: its balance (what it owes,
// or for a vendor what the business owes it), what its documents billed with
// its opening balance (total_invoiced) and what settled the rest (paid_amount:
// payments, TDS, credit and debit notes, advances). The largest due comes
// first; `summary_total` sums the dues of every matching party. Read from the
// parties' running figures, so the report costs the same at any history.
Reply outstanding(ActionContext& ctx) {
    const QString type = ctx.param(QStringLiteral("type")) == QLatin1String("vendor")
                             ? QStringLiteral("vendor")
                             : QStringLiteral("customer");
    const Paging p = paging(ctx);
    QString from = QStringLiteral("FROM parties WHERE business_id = ? AND type = ? AND %1")
                       .arg(PartyBalances::owesSql());
    QVariantList params{ctx.caller.businessId, type};
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        from += QStringLiteral(" AND (name LIKE ? ESCAPE '\\' OR phone LIKE ? ESCAPE '\\')");
        params << likePattern(query) << likePattern(query);
    }
    SqliteDb& db = ctx.db();
    const auto sums = db.query(
        QStringLiteral("SELECT COUNT(*) AS parties, COALESCE(SUM(balance_paise), 0) AS due ") +
            from,
        params);
    const qint64 total = sums.first().value(QStringLiteral("parties")).toLongLong();
    const qint64 sum = sums.first().value(QStringLiteral("due")).toLongLong();
    QVariantList pageParams = params;
    pageParams << (p.limit == 0 ? qint64(-1) : p.limit) << (p.page - 1) * p.limit;
    QJsonArray data;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT id, name, phone, gstin, opening_balance_paise, "
                                 "billed_paise, balance_paise %1 "
                                 "ORDER BY balance_paise DESC, name COLLATE NOCASE, id "
                                 "LIMIT ? OFFSET ?")
                      .arg(from),
                  pageParams)) {
        const qint64 billed = number(r, "opening_balance_paise") + number(r, "billed_paise");
        const qint64 due = number(r, "balance_paise");
        data.append(QJsonObject{
            {QStringLiteral("id"), number(r, "id")},
            {QStringLiteral("name"), text(r, "name")},
            {QStringLiteral("phone"), text(r, "phone")},
            {QStringLiteral("gstin"), text(r, "gstin")},
            {QStringLiteral("total_invoiced"), rupees(billed)},
            {QStringLiteral("paid_amount"), rupees(billed - due)},
            {QStringLiteral("outstanding"), rupees(due)},
        });
    }
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), data},
                      {QStringLiteral("total"), total},
                      {QStringLiteral("page"), p.page},
                      {QStringLiteral("limit"), p.limit == 0 ? total : p.limit},
                      {QStringLiteral("summary_total"), rupees(sum)}});
}

// --- day book ------------------------------------------------------------------

// Every movement of money on one date (today when none is asked): receipts
// against sales invoices and payments received come in ("credit"); payments
// of bills, advances to vendors, payments made and expenses go out ("debit"). Each row carries the
// keys of both readers of the day book, under both `entries` and `data`.
Reply dayBook(ActionContext& ctx) {
    const QString date = sales::isoDate(ctx.param(QStringLiteral("date")), sales::today(ctx),
                                        QStringLiteral("Date must be YYYY-MM-DD"));
    const Paging p = paging(ctx);
    const QVariantList params{ctx.caller.businessId, date};
    SqliteDb& db = ctx.db();

    struct Movement {
        QString sortKey;
        QJsonObject row;
    };
    QList<Movement> moves;
    auto add = [&](const QString& sortKey, bool in, const QString& referenceType,
                   const QString& reference, const QString& customer, const QString& vendor,
                   const QString& description, qint64 paise, const QString& mode) {
        moves.append(
            {sortKey,
             QJsonObject{
                 {QStringLiteral("date"), date},
                 {QStringLiteral("type"), in ? QStringLiteral("credit") : QStringLiteral("debit")},
                 {QStringLiteral("reference_type"), referenceType},
                 {QStringLiteral("reference"), reference},
                 {QStringLiteral("customer_name"), customer},
                 {QStringLiteral("vendor_name"), vendor},
                 {QStringLiteral("party_name"), customer.isEmpty() ? vendor : customer},
                 {QStringLiteral("description"), description},
                 {QStringLiteral("amount"), rupees(paise)},
                 {QStringLiteral("payment_mode"), mode},
             }});
    };

    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT ip.id, ip.amount_paise, ip.mode, i.invoice_number, "
                                 "i.party_name, ip.created_at FROM invoice_payments ip "
                                 "JOIN sales_invoices i ON i.id = ip.invoice_id "
                                 "WHERE ip.business_id = ? AND ip.date = ? "
                                 "AND ip.deleted_at IS NULL"),
                  params)) {
        const QString docNumber = text(r, "invoice_number");
        add(text(r, "created_at") + QStringLiteral("a") + padded(number(r, "id")), true,
            QStringLiteral("sales_invoice"), docNumber, text(r, "party_name"), QString(),
            QStringLiteral("Payment received for ") + docNumber, number(r, "amount_paise"),
            text(r, "mode"));
    }
    for (const QVariantMap& r :
         db.query(QStringLiteral(
                      "SELECT vp.id, vp.kind, vp.amount_paise, vp.mode, vp.notes, "
                      "vp.created_at, b.bill_number, p.name AS vendor FROM vendor_payments vp "
                      "LEFT JOIN purchase_bills b ON b.id = vp.bill_id "
                      "JOIN parties p ON p.id = vp.vendor_id "
                      "WHERE vp.business_id = ? AND vp.date = ? AND vp.deleted_at IS NULL "
                      "AND vp.kind <> 'advance_applied'"),
                  params)) {
        const bool advance = text(r, "kind") == QLatin1String("advance");
        const QString docNumber = text(r, "bill_number");
        add(text(r, "created_at") + QStringLiteral("b") + padded(number(r, "id")), false,
            advance ? QStringLiteral("vendor_advance") : QStringLiteral("purchase_invoice"),
            docNumber, QString(), text(r, "vendor"),
            advance ? QStringLiteral("Advance paid")
                    : QStringLiteral("Payment made for ") + docNumber,
            number(r, "amount_paise"), text(r, "mode"));
    }
    // Payments recorded on their own: their cash (the TDS a customer withheld
    // moved none).
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT id, direction, party_name, mode, reference, "
                                 "amount_paise, created_at FROM payments "
                                 "WHERE business_id = ? AND date = ?"),
                  params)) {
        const bool received = text(r, "direction") == QLatin1String("receipt");
        const QString party = text(r, "party_name");
        add(text(r, "created_at") + QStringLiteral("d") + padded(number(r, "id")), received,
            received ? QStringLiteral("payment_in") : QStringLiteral("payment_out"),
            text(r, "reference"), received ? party : QString(), received ? QString() : party,
            received ? QStringLiteral("Payment received") : QStringLiteral("Payment made"),
            number(r, "amount_paise"), text(r, "mode"));
    }
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT id, category, description, payment_mode, amount_paise, "
                                 "created_at FROM expenses WHERE business_id = ? AND date = ? "
                                 "AND deleted_at IS NULL"),
                  params)) {
        const QString category = text(r, "category");
        const QString description = text(r, "description");
        add(text(r, "created_at") + QStringLiteral("c") + padded(number(r, "id")), false,
            QStringLiteral("expense"), category, QString(), QString(),
            description.isEmpty() ? category : description, number(r, "amount_paise"),
            text(r, "payment_mode"));
    }
    std::stable_sort(moves.begin(), moves.end(),
                     [](const Movement& a, const Movement& b) { return a.sortKey < b.sortKey; });

    QJsonArray all;
    qint64 in = 0, out = 0;
    for (const Movement& m : moves) {
        const qint64 paise =
            qint64(std::llround(m.row.value(QStringLiteral("amount")).toDouble() * 100));
        (m.row.value(QStringLiteral("type")).toString() == QLatin1String("credit") ? in : out) +=
            paise;
        all.append(m.row);
    }
    const QJsonArray page = slice(all, p);
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("entries"), page},
                      {QStringLiteral("data"), page},
                      {QStringLiteral("date"), date},
                      {QStringLiteral("total_in"), rupees(in)},
                      {QStringLiteral("total_out"), rupees(out)},
                      {QStringLiteral("total"), qint64(all.size())},
                      {QStringLiteral("page"), p.page},
                      {QStringLiteral("limit"), p.limit == 0 ? qint64(all.size()) : p.limit}});
}

// --- profit and loss ---------------------------------------------------------------

// From the books, as the other statements (modules/statements.cpp).
Reply profitLoss(ActionContext& ctx) {
    return profitLossStatement(ctx);
}

}  // namespace

void registerAccountingReadActions(ActionRegistry& registry) {
    registry.add("accounting", {
                                   {"outstanding", Method::Get, outstanding},
                                   {"day_book", Method::Get, dayBook},
                                   {"profit_loss", Method::Get, profitLoss},
                               });
}

}  // namespace srv
