// /accounting.php reads built from the stored documents: what each party
// still owes or is owed (outstanding), the money that moved on one day
// (day_book) and the profit and loss of a period (profit_loss).

#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/sales_common.h"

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

// Per party, over its live documents: the total invoiced (billed), what was
// paid (and, for a vendor, withheld as TDS) and what is still due. Parties
// with nothing due are left out; the largest due comes first.
Reply outstanding(ActionContext& ctx) {
    const bool vendor = ctx.param(QStringLiteral("type")) == QLatin1String("vendor");
    const Paging p = paging(ctx);
    const QString documents =
        vendor ? QStringLiteral(
                     "SELECT vendor_id AS party_id, SUM(total_paise) AS invoiced, "
                     "SUM(paid_paise + tds_amount_paise) AS paid FROM purchase_bills "
                     "WHERE business_id = ? AND deleted_at IS NULL GROUP BY vendor_id")
               : QStringLiteral(
                     "SELECT customer_id AS party_id, SUM(total_paise) AS invoiced, "
                     "SUM(paid_paise) AS paid FROM sales_invoices WHERE business_id = ? "
                     "AND deleted_at IS NULL AND invoice_type <> 'PROFORMA' GROUP BY customer_id");
    QString sql = QStringLiteral(
                      "SELECT p.id, p.name, p.phone, p.gstin, d.invoiced, d.paid "
                      "FROM (%1) d JOIN parties p ON p.id = d.party_id "
                      "WHERE p.business_id = ? AND d.invoiced - d.paid > 0")
                      .arg(documents);
    QVariantList params{ctx.caller.businessId, ctx.caller.businessId};
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        sql += QStringLiteral(" AND (p.name LIKE ? ESCAPE '\\' OR p.phone LIKE ? ESCAPE '\\')");
        params << likePattern(query) << likePattern(query);
    }
    sql += QStringLiteral(" ORDER BY d.invoiced - d.paid DESC, p.name COLLATE NOCASE, p.id");
    const auto rows = ctx.db().query(sql, params);
    QJsonArray all;
    qint64 sum = 0;
    for (const QVariantMap& r : rows) {
        const qint64 invoiced = number(r, "invoiced");
        const qint64 paid = number(r, "paid");
        sum += invoiced - paid;
        all.append(QJsonObject{
            {QStringLiteral("id"), number(r, "id")},
            {QStringLiteral("name"), text(r, "name")},
            {QStringLiteral("phone"), text(r, "phone")},
            {QStringLiteral("gstin"), text(r, "gstin")},
            {QStringLiteral("total_invoiced"), rupees(invoiced)},
            {QStringLiteral("paid_amount"), rupees(paid)},
            {QStringLiteral("outstanding"), rupees(invoiced - paid)},
        });
    }
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), slice(all, p)},
                      {QStringLiteral("total"), qint64(all.size())},
                      {QStringLiteral("page"), p.page},
                      {QStringLiteral("limit"), p.limit == 0 ? qint64(all.size()) : p.limit},
                      {QStringLiteral("summary_total"), rupees(sum)}});
}

// --- day book ------------------------------------------------------------------

// Every movement of money on one date (today when none is asked): receipts
// against sales invoices come in ("credit"); payments of bills, advances to
// vendors and expenses go out ("debit"). Each row carries the keys of both
// readers of the day book, under both `entries` and `data`.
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

// The financial year (April to March) that `day` falls in starts on this date.
QDate yearStart(const QDate& day) {
    return QDate(day.month() >= 4 ? day.year() : day.year() - 1, 4, 1);
}

// Sales = invoice subtotals less credit notes, purchase = bill subtotals less
// debit notes, both within the period; gross = sales − purchase; net = gross
// − expenses − depreciation (none is booked yet). Without a period: this
// financial year up to today.
Reply profitLoss(ActionContext& ctx) {
    const QString invalid = QStringLiteral("Dates must be YYYY-MM-DD");
    const QString today = sales::today(ctx);
    const QString to = sales::isoDate(ctx.param(QStringLiteral("to")), today, invalid);
    const QString from = sales::isoDate(
        ctx.param(QStringLiteral("from")),
        yearStart(QDate::fromString(to, Qt::ISODate)).toString(Qt::ISODate), invalid);
    if (from > to)
        throw ApiError(422, QStringLiteral("The period ends before it starts"));
    SqliteDb& db = ctx.db();
    const QVariantList params{ctx.caller.businessId, from, to};
    auto sum = [&](const char* sql) {
        return db.scalar(QString::fromLatin1(sql), params).toLongLong();
    };
    const qint64 sales =
        sum("SELECT COALESCE(SUM(subtotal_paise), 0) FROM sales_invoices WHERE business_id = ? "
            "AND date >= ? AND date <= ? AND deleted_at IS NULL AND invoice_type <> 'PROFORMA'") -
        sum("SELECT COALESCE(SUM(amount_paise), 0) FROM credit_notes WHERE business_id = ? "
            "AND date >= ? AND date <= ?");
    const qint64 purchase =
        sum("SELECT COALESCE(SUM(subtotal_paise), 0) FROM purchase_bills WHERE business_id = ? "
            "AND date >= ? AND date <= ? AND deleted_at IS NULL") -
        sum("SELECT COALESCE(SUM(amount_paise), 0) FROM debit_notes WHERE business_id = ? "
            "AND date >= ? AND date <= ?");
    QJsonArray categories;
    qint64 expenses = 0;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT category, SUM(amount_paise) AS total FROM expenses "
                                 "WHERE business_id = ? AND date >= ? AND date <= ? "
                                 "AND deleted_at IS NULL GROUP BY category "
                                 "ORDER BY total DESC, category COLLATE NOCASE"),
                  params)) {
        const QString category = text(r, "category").trimmed();
        expenses += number(r, "total");
        categories.append(QJsonObject{
            {QStringLiteral("category"), category.isEmpty() ? QStringLiteral("Other") : category},
            {QStringLiteral("total"), rupees(number(r, "total"))}});
    }
    const qint64 depreciation = 0;
    const qint64 gross = sales - purchase;
    return Reply::ok(
        QStringLiteral("OK"),
        {{QStringLiteral("data"),
          QJsonObject{{QStringLiteral("from"), from},
                      {QStringLiteral("to"), to},
                      {QStringLiteral("sales"), rupees(sales)},
                      {QStringLiteral("purchase"), rupees(purchase)},
                      {QStringLiteral("gross_profit"), rupees(gross)},
                      {QStringLiteral("expenses"), rupees(expenses)},
                      {QStringLiteral("expense_categories"), categories},
                      {QStringLiteral("depreciation"), rupees(depreciation)},
                      {QStringLiteral("net_profit"), rupees(gross - expenses - depreciation)}}}});
}

}  // namespace

void registerAccountingReadActions(ActionRegistry& registry) {
    for (const auto& [action, handler] :
         {std::pair{"outstanding", &outstanding}, std::pair{"day_book", &dayBook},
          std::pair{"profit_loss", &profitLoss}})
        registry.add({.module = QStringLiteral("accounting"),
                      .action = QString::fromLatin1(action),
                      .method = Method::Get,
                      .handler = handler});
}

}  // namespace srv
