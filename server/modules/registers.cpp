// The registers and profit reports of a period:
// - /accounting.php `sales_summary`, `purchase_summary`: the live sales
//   invoices (proformas ask for no payment and are no sale) or purchase bills
//   of the period, newest first and paged, with the period's totals;
// - /business_plus.php `bill_wise_pl` (paged), `party_wise_pl` (paged),
//   `invoice_profit` and `tcs_register`: what the sales earned, by the
//   sale value and cost rules of store/figures.h, and the TCS collected.
//
// Every period is `from`..`to` (ISO dates, both included). Amounts are summed
// in paise and sent as rupees.

#include "base/json_text.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "core/utils/money.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/server_store.h"
#include "store/sql_rows.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <string>
#include <vector>

namespace srv {

namespace {

struct Period {
    QString from;
    QString to;
};

Period period(const ActionContext& ctx) {
    Period p;
    p.from = sales::isoDate(QJsonValue(ctx.param(QStringLiteral("from"))),
                            QStringLiteral("0001-01-01"), QStringLiteral("Invalid from date"));
    p.to = sales::isoDate(QJsonValue(ctx.param(QStringLiteral("to"))), QStringLiteral("9999-12-31"),
                          QStringLiteral("Invalid to date"));
    return p;
}

// The live invoices that count as sales in the period (the condition of the
// sales_invoices_register* indexes).
QString salesOfPeriod(const QString& alias) {
    const QString t = alias + QLatin1Char('.');
    return QStringLiteral(
               "%1business_id = ? AND %1deleted_at IS NULL AND %2 "
               "AND %1date >= ? AND %1date <= ?")
        .arg(t, Figures::asksPaymentSql(alias));
}

// n ÷ d rounded half away from zero.
__int128 roundedQuotient(__int128 n, __int128 d) {
    __int128 q = n / d;
    const __int128 r = n % d;
    if ((r < 0 ? -r : r) * 2 >= (d < 0 ? -d : d))
        q += (n < 0) != (d < 0) ? -1 : 1;
    return q;
}

// Profit ÷ sale value × 100 in hundredths of a per cent: the quotient taken
// to six places, then to two (as the money arithmetic does it), in integers,
// for it is worked for every row of a year's export; 0 without a sale value.
qint64 marginHundredths(qint64 profitPaise, qint64 saleValuePaise) {
    if (saleValuePaise == 0)
        return 0;
    return qint64(roundedQuotient(
        roundedQuotient(__int128(profitPaise) * 100'000'000, saleValuePaise), 10'000));
}

double margin(qint64 profitPaise, qint64 saleValuePaise) {
    return double(marginHundredths(profitPaise, saleValuePaise)) / 100.0;
}

QJsonObject profitFigures(QJsonObject o, qint64 salePaise, qint64 costPaise) {
    o.insert(QStringLiteral("sale_value"), rupees(salePaise));
    o.insert(QStringLiteral("cost"), rupees(costPaise));
    o.insert(QStringLiteral("profit"), rupees(salePaise - costPaise));
    o.insert(QStringLiteral("margin"), margin(salePaise - costPaise, salePaise));
    return o;
}

// What the goods of the invoice `i` cost, net of its credit notes.
QString invoiceCost() {
    return Figures::netCostSql(QStringLiteral("i"), QStringLiteral("i.cost_paise"));
}

qint64 paise(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toLongLong();
}

QString text(const QVariantMap& r, const char* column) {
    return r.value(QLatin1String(column)).toString();
}

// A list reply whose rows travel under `invoices`, with the period's totals.
Reply registerReply(Reply reply, const QJsonObject& totals) {
    reply.body.insert(QStringLiteral("invoices"), reply.body.take(QStringLiteral("data")));
    if (reply.rows)  // read as they are written
        reply.rowsKey = QStringLiteral("invoices");
    reply.body.insert(QStringLiteral("totals"), totals);
    return reply;
}

Reply salesSummary(ActionContext& ctx) {
    const Period p = period(ctx);
    const QVariantList params{ctx.caller.businessId, p.from, p.to};
    SqliteDb& db = ctx.db();
    // The period's totals a day at a time (store/running/register_days.cpp).
    const QVariantMap sums =
        db.query(
              QStringLiteral(
                  "SELECT COALESCE(SUM(invoices), 0) AS n, COALESCE(SUM(total_paise), 0) AS total, "
                  "COALESCE(SUM(paid_paise), 0) AS paid, COALESCE(SUM(due_paise), 0) AS due, "
                  "COALESCE(SUM(cgst_paise), 0) AS cgst, COALESCE(SUM(sgst_paise), 0) AS sgst, "
                  "COALESCE(SUM(igst_paise), 0) AS igst FROM sales_register_days "
                  "WHERE business_id = ? AND day >= ? AND day <= ?"),
              params)
            .first();
    const auto sum = [&](const char* key) {
        return sums.value(QLatin1String(key)).toLongLong();
    };
    const QJsonObject totals{
        {QStringLiteral("total"), rupees(sum("total"))},
        {QStringLiteral("paid"), rupees(sum("paid"))},
        {QStringLiteral("due"), rupees(sum("due"))},
        {QStringLiteral("cgst"), rupees(sum("cgst"))},
        {QStringLiteral("sgst"), rupees(sum("sgst"))},
        {QStringLiteral("igst"), rupees(sum("igst"))},
    };
    PageShortcuts shortcuts;
    shortcuts.total = sum("n");
    shortcuts.reverseOrderBy = QStringLiteral("i.date ASC, i.id ASC");
    Reply reply = pagedList(
        ctx,
        QStringLiteral("i.id, i.invoice_number, i.date, i.party_name, i.payment_mode, "
                       "i.total_paise, i.paid_paise, i.credited_paise"),
        QStringLiteral("FROM sales_invoices i INDEXED BY sales_invoices_register WHERE ") +
            salesOfPeriod(QStringLiteral("i")),
        params, QStringLiteral("i.date DESC, i.id DESC"),
        [](const QVariantMap& r) {
            return QJsonObject{
                {QStringLiteral("id"), paise(r, "id")},
                {QStringLiteral("invoice_number"), text(r, "invoice_number")},
                {QStringLiteral("date"), text(r, "date")},
                {QStringLiteral("customer_name"), text(r, "party_name")},
                {QStringLiteral("payment_mode"), text(r, "payment_mode")},
                {QStringLiteral("payment_status"), Figures::invoiceStatus(r)},
                {QStringLiteral("total"), rupees(paise(r, "total_paise"))},
                {QStringLiteral("paid_amount"), rupees(paise(r, "paid_paise"))},
                {QStringLiteral("due_amount"), rupees(Figures::invoiceDue(r))},
            };
        },
        shortcuts);
    return registerReply(std::move(reply), totals);
}

Reply purchaseSummary(ActionContext& ctx) {
    const Period p = period(ctx);
    const QVariantList params{ctx.caller.businessId, p.from, p.to};
    const QString where = QStringLiteral(
        "WHERE b.business_id = ? AND b.deleted_at IS NULL AND b.date >= ? AND b.date <= ?");
    SqliteDb& db = ctx.db();
    const QVariantMap sums =
        db.query(QStringLiteral("SELECT COUNT(*) AS n, TOTAL(total_paise) AS total, "
                                "TOTAL(paid_paise) AS paid, TOTAL(%1) AS due, "
                                "TOTAL(cgst_paise) AS cgst, TOTAL(sgst_paise) AS sgst, "
                                "TOTAL(igst_paise) AS igst FROM purchase_bills b "
                                "INDEXED BY purchase_bills_register_sums ")
                         .arg(Figures::billDueSql(QStringLiteral("b"))) +
                     where,
                 params)
            .first();
    const auto sum = [&](const char* key) {
        return sums.value(QLatin1String(key)).toLongLong();
    };
    // The GST of the period's bills is the input tax the business may claim.
    const QJsonObject totals{
        {QStringLiteral("total"), rupees(sum("total"))},
        {QStringLiteral("paid"), rupees(sum("paid"))},
        {QStringLiteral("due"), rupees(sum("due"))},
        {QStringLiteral("cgst"), rupees(sum("cgst"))},
        {QStringLiteral("sgst"), rupees(sum("sgst"))},
        {QStringLiteral("igst"), rupees(sum("igst"))},
    };
    PageShortcuts shortcuts;
    shortcuts.total = sum("n");
    shortcuts.reverseOrderBy = QStringLiteral("b.date ASC, b.id ASC");
    Reply reply = pagedList(
        ctx,
        QStringLiteral("b.id, b.bill_number, b.vendor_invoice, b.date, b.party_name, "
                       "b.payment_mode, b.total_paise, b.tds_amount_paise, b.paid_paise, "
                       "b.debited_paise"),
        QStringLiteral("FROM purchase_bills b ") + where, params,
        QStringLiteral("b.date DESC, b.id DESC"),
        [](const QVariantMap& r) {
            const qint64 paid = paise(r, "paid_paise");
            const qint64 due = Figures::billDue(r);
            return QJsonObject{
                {QStringLiteral("id"), paise(r, "id")},
                {QStringLiteral("invoice_number"), text(r, "bill_number")},
                {QStringLiteral("vendor_invoice"), text(r, "vendor_invoice")},
                {QStringLiteral("date"), text(r, "date")},
                {QStringLiteral("vendor_name"), text(r, "party_name")},
                {QStringLiteral("payment_mode"), text(r, "payment_mode")},
                {QStringLiteral("payment_status"), Figures::billStatus(r)},
                {QStringLiteral("total"), rupees(paise(r, "total_paise"))},
                {QStringLiteral("paid_amount"), rupees(paid)},
                {QStringLiteral("due_amount"), rupees(due)},
            };
        },
        shortcuts);
    return registerReply(std::move(reply), totals);
}

// The profit totals of the period's sales (from what each customer's
// earned), and how many invoices they are; beside them what the stock's
// days cost on no invoice (Figures::stockDifferences), where the invoices'
// cost and the cost of goods of the profit and loss part.
QJsonObject profitTotals(SqliteDb& db, qint64 business, const Period& p,
                         const QHash<qint64, Figures::CustomerProfit>& byCustomer, qint64* count) {
    Figures::CustomerProfit sum;
    for (const Figures::CustomerProfit& p : byCustomer) {
        sum.invoices += p.invoices;
        sum.totalPaise += p.totalPaise;
        sum.salePaise += p.salePaise;
        sum.costPaise += p.costPaise;
    }
    if (count)
        *count = sum.invoices;
    return profitFigures(
        QJsonObject{{QStringLiteral("total"), rupees(sum.totalPaise)},
                    {QStringLiteral("stock_differences"),
                     rupees(Figures::stockDifferences(db, business, p.from, p.to))}},
        sum.salePaise, sum.costPaise);
}

// One invoice of the bill-wise report, from the columns of billWiseColumns.
QJsonObject billWiseRow(qint64 id, const QString& date, const QString& number, qint64 customer,
                        const QString& party, qint64 totalPaise, qint64 salePaise,
                        qint64 costPaise) {
    return profitFigures(
        QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("date"), date},
            {QStringLiteral("invoice_number"), number},
            {QStringLiteral("party_id"), customer},
            {QStringLiteral("party_name"), party},
            {QStringLiteral("total"), rupees(totalPaise)},
        },
        salePaise, costPaise);
}

QJsonObject billWiseRow(const QVariantMap& r) {
    return billWiseRow(paise(r, "id"), text(r, "date"), text(r, "invoice_number"),
                       paise(r, "customer_id"), text(r, "party_name"), paise(r, "total_paise"),
                       paise(r, "sale_paise"), paise(r, "goods_cost_paise"));
}

QString billWiseColumns(const QString& cost) {
    return QStringLiteral(
               "i.id, i.date, i.invoice_number, i.customer_id, i.party_name, "
               "i.total_paise, %1 AS sale_paise, %2 AS goods_cost_paise")
        .arg(Figures::netSaleValueSql(QStringLiteral("i")), cost);
}

const QString kBillWiseFrom =
    QStringLiteral("FROM sales_invoices i INDEXED BY sales_invoices_register WHERE ");

// The whole period in one reply (`all=1`, the export's read): written row by
// row as the period's invoices are read, so neither side holds more than a
// piece of it; totals and rows come from the request's read transaction.
Reply billWiseWhole(ActionContext& ctx, const Period& p) {
    const qint64 business = ctx.caller.businessId;
    // Its costs are the stock's: waited for before the answer starts (the
    // reply reads the same snapshot).
    StockChain::requireCurrent(ctx.db(), business);
    return Reply::streamedFromRead([business, p](SqliteDb& db, const ReplyWriter& out) {
        qint64 count = 0;
        const QJsonObject totals = profitTotals(
            db, business, p, Figures::salesProfitByCustomer(db, business, p.from, p.to), &count);
        const QString cost = invoiceCost();
        SqlRows rows(
            db,
            QStringLiteral("SELECT %1 %2 ORDER BY i.date DESC, i.id DESC")
                .arg(billWiseColumns(cost), kBillWiseFrom + salesOfPeriod(QStringLiteral("i"))),
            {business, p.from, p.to});
        std::string piece = "{\"data\":[";
        bool first = true;
        while (rows.next()) {
            piece += first ? "{" : ",{";
            first = false;
            const qint64 sale = rows.integer(6);
            const qint64 goods = rows.integer(7);
            piece += "\"id\":";
            json_text::putNumber(piece, rows.integer(0));
            piece += ",\"date\":";
            json_text::putString(piece, rows.utf8(1));
            piece += ",\"invoice_number\":";
            json_text::putString(piece, rows.utf8(2));
            piece += ",\"party_id\":";
            json_text::putNumber(piece, rows.integer(3));
            piece += ",\"party_name\":";
            json_text::putString(piece, rows.utf8(4));
            piece += ",\"total\":";
            json_text::putPaise(piece, rows.integer(5));
            piece += ",\"sale_value\":";
            json_text::putPaise(piece, sale);
            piece += ",\"cost\":";
            json_text::putPaise(piece, goods);
            piece += ",\"profit\":";
            json_text::putPaise(piece, sale - goods);
            piece += ",\"margin\":";
            // Hundredths of a per cent read as paise do as rupees.
            json_text::putPaise(piece, marginHundredths(sale - goods, sale));
            piece += '}';
            if (piece.size() >= 64 * 1024) {
                if (!out(piece))
                    return false;
                piece.clear();
            }
        }
        piece += "],\"total\":" + std::to_string(count) + ",\"totals\":" +
                 QJsonDocument(totals).toJson(QJsonDocument::Compact).toStdString() +
                 ",\"message\":\"OK\",\"success\":true}";
        return out(piece);
    });
}

Reply billWise(ActionContext& ctx) {
    const Period p = period(ctx);
    if (ctx.param(QStringLiteral("all")) == QLatin1String("1"))
        return billWiseWhole(ctx, p);
    const QVariantList params{ctx.caller.businessId, p.from, p.to};
    SqliteDb& db = ctx.db();
    qint64 count = 0;
    const QJsonObject totals = profitTotals(
        db, ctx.caller.businessId, p,
        Figures::salesProfitByCustomer(db, ctx.caller.businessId, p.from, p.to), &count);
    PageShortcuts shortcuts;
    shortcuts.total = count;
    shortcuts.reverseOrderBy = QStringLiteral("i.date ASC, i.id ASC");
    Reply reply = pagedList(
        ctx, billWiseColumns(invoiceCost()), kBillWiseFrom + salesOfPeriod(QStringLiteral("i")),
        params, QStringLiteral("i.date DESC, i.id DESC"),
        [](const QVariantMap& r) { return billWiseRow(r); }, shortcuts);
    reply.body.insert(QStringLiteral("totals"), totals);
    return reply;
}

// SQLite's NOCASE order: UTF-8 bytes with ASCII letters folded.
bool beforeNoCase(const QByteArray& a, const QByteArray& b) {
    const auto fold = [](char c) {
        return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    };
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [&](char x, char y) { return uchar(fold(x)) < uchar(fold(y)); });
}

Reply partyWise(ActionContext& ctx) {
    const Period p = period(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QHash<qint64, Figures::CustomerProfit> byCustomer =
        Figures::salesProfitByCustomer(db, business, p.from, p.to);
    const QJsonObject totals = profitTotals(db, business, p, byCustomer, nullptr);
    // One row per customer; the name is the customer's as it stands (the
    // invoices' copy when the customer is gone).
    struct Row {
        qint64 customer;
        QByteArray name;
    };
    std::vector<Row> rows;
    rows.reserve(byCustomer.size());
    QJsonArray ids;
    for (auto it = byCustomer.cbegin(); it != byCustomer.cend(); ++it) ids.append(it.key());
    QHash<qint64, QByteArray> names;
    {
        SqlRows r(db,
                  QStringLiteral("SELECT id, name FROM parties WHERE id IN "
                                 "(SELECT value FROM json_each(?)) AND business_id = ?"),
                  {QString::fromUtf8(QJsonDocument(ids).toJson(QJsonDocument::Compact)), business});
        while (r.next()) names.insert(r.integer(0), r.text(1).toUtf8());
    }
    for (auto it = byCustomer.cbegin(); it != byCustomer.cend(); ++it) {
        auto name = names.constFind(it.key());
        rows.push_back(
            {it.key(),
             name != names.constEnd()
                 ? *name
                 : db.scalar(QStringLiteral("SELECT MAX(i.party_name) FROM sales_invoices i "
                                            "WHERE i.customer_id = ? AND ") +
                                 salesOfPeriod(QStringLiteral("i")),
                             {it.key(), business, p.from, p.to})
                       .toString()
                       .toUtf8()});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        if (beforeNoCase(a.name, b.name))
            return true;
        if (beforeNoCase(b.name, a.name))
            return false;
        return a.customer < b.customer;
    });
    Reply reply = pagedRows(ctx, qint64(rows.size()), [&](qint64 i) {
        const Row& row = rows[size_t(i)];
        const Figures::CustomerProfit& f = byCustomer[row.customer];
        return profitFigures(
            QJsonObject{
                {QStringLiteral("party_id"), row.customer},
                {QStringLiteral("party_name"), QString::fromUtf8(row.name)},
                {QStringLiteral("invoices"), f.invoices},
                {QStringLiteral("total"), rupees(f.totalPaise)},
            },
            f.salePaise, f.costPaise);
    });
    reply.body.insert(QStringLiteral("totals"), totals);
    return reply;
}

// `share` of `whole` in proportion `part` ÷ `of`, rounded half away from zero.
qint64 proportion(qint64 whole, qint64 part, qint64 of) {
    if (of == 0)
        return 0;
    return toPaise(fromPaise(whole) * fromPaise(part) / fromPaise(of));
}

Reply invoiceProfit(ActionContext& ctx) {
    const auto id = RequestValues::integerFromText(ctx.param(QStringLiteral("id")),
                                                   QStringLiteral("Invoice id must be a number"));
    if (!id)
        throw ApiError(422, QStringLiteral("Invoice id is required"));
    const QVariantMap inv = sales::liveInvoice(ctx, *id);
    const qint64 subtotal = paise(inv, "subtotal_paise");
    // Net of its credit notes: a note for the whole invoice leaves nothing.
    const qint64 sale = Figures::netSaleValue(inv);
    const bool returned = Figures::broughtBack(inv);
    const auto lines = ctx.db().query(
        QStringLiteral("SELECT l.id, l.product_name, l.unit, l.quantity_micro, l.taxable_paise "
                       "FROM sales_invoice_items l WHERE l.invoice_id = ? "
                       "ORDER BY l.position, l.id"),
        {*id});
    QHash<qint64, qint64> lineCosts;
    for (const auto& [line, paise] : Figures::lineCosts(ctx.db(), ctx.caller.businessId, *id))
        lineCosts.insert(line, paise);
    // The invoice's discount and what its credit notes took back fall on its
    // lines in proportion to their taxable value; the last line takes what
    // rounding left, so the lines add up to the invoice.
    const qint64 discount = subtotal - sale;
    qint64 discountLeft = discount;
    qint64 cost = 0;
    QJsonArray items;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QVariantMap& l = lines[n];
        const qint64 taxable = paise(l, "taxable_paise");
        const qint64 share =
            n + 1 == lines.size() ? discountLeft : proportion(discount, taxable, subtotal);
        discountLeft -= share;
        const qint64 lineCost = returned ? 0 : lineCosts.value(paise(l, "id"));
        cost += lineCost;
        items.append(profitFigures(
            QJsonObject{
                {QStringLiteral("product_name"), text(l, "product_name")},
                {QStringLiteral("quantity"), sales::microNumber(paise(l, "quantity_micro"))},
                {QStringLiteral("unit"), text(l, "unit")},
            },
            taxable - share, lineCost));
    }
    const QJsonObject invoice = profitFigures(
        QJsonObject{
            {QStringLiteral("id"), *id},
            {QStringLiteral("invoice_number"), text(inv, "invoice_number")},
            {QStringLiteral("date"), text(inv, "date")},
            {QStringLiteral("party_name"), text(inv, "party_name")},
            {QStringLiteral("total"), rupees(paise(inv, "total_paise"))},
        },
        sale, cost);
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("invoice"), invoice}, {QStringLiteral("items"), items}});
}

// The PAN inside a GSTIN (its 3rd to 12th characters); empty without one.
QString panOf(const QString& gstin) {
    return gstin.size() == 15 ? gstin.mid(2, 10).toUpper() : QString();
}

// The TCS of the period net of the credit notes that took some back: each
// invoice that collected TCS, and each note of the period that took back part
// of an invoice's TCS (store/note_gst.h) as a row of its own below zero, under
// the invoice's section and rate; so the total is what the TCS Payable
// account moved by in the period, what the return is filed from.
Reply tcsRegister(ActionContext& ctx) {
    const Period p = period(ctx);
    SqliteDb& db = ctx.db();
    const auto invoices = db.query(
        QStringLiteral("SELECT i.id, i.date, i.invoice_number, i.party_name, i.party_gstin, "
                       "i.tcs_section, i.tcs_rate_micro, i.tcs_amount_paise, i.subtotal_paise, "
                       "i.total_tax_paise, i.flat_discount_paise FROM sales_invoices i "
                       "INDEXED BY sales_invoices_tcs WHERE ") +
            salesOfPeriod(QStringLiteral("i")) +
            QStringLiteral(" AND i.tcs_section <> '' ORDER BY i.date, i.id"),
        {ctx.caller.businessId, p.from, p.to});
    const auto notes = db.query(
        QStringLiteral("SELECT i.id, n.date, n.credit_number || ' (' || i.invoice_number || ')' "
                       "AS invoice_number, i.party_name, i.party_gstin, i.tcs_section, "
                       "i.tcs_rate_micro, -n.tcs_paise AS tcs_amount_paise, "
                       "-n.taxable_paise AS subtotal_paise, "
                       "-(n.igst_paise + n.cgst_paise + n.sgst_paise) AS total_tax_paise, "
                       "-n.discount_paise AS flat_discount_paise FROM credit_notes n "
                       "JOIN sales_invoices i ON i.id = n.settles_invoice_id "
                       "WHERE n.business_id = ? AND n.date >= ? AND n.date <= ? "
                       "AND n.tcs_paise <> 0 ORDER BY n.date, n.id"),
        {ctx.caller.businessId, p.from, p.to});
    // Both in date order; merged so, invoices first on a day.
    QList<QVariantMap> rows;
    for (qsizetype a = 0, b = 0; a < invoices.size() || b < notes.size();)
        rows << (b >= notes.size() || (a < invoices.size() &&
                                       text(invoices[a], "date") <= text(notes[b], "date"))
                     ? invoices[a++]
                     : notes[b++]);
    QJsonArray data;
    qint64 total = 0;
    QStringList order;
    QHash<QString, qint64> bySection;
    for (const QVariantMap& r : rows) {
        const QString section = text(r, "tcs_section");
        const qint64 amount = paise(r, "tcs_amount_paise");
        // TCS is collected on the invoice value after its discount, GST
        // included; a note gives back its part of that value.
        const qint64 value = paise(r, "subtotal_paise") + paise(r, "total_tax_paise") -
                             paise(r, "flat_discount_paise");
        const qint64 base = amount < 0 ? value : std::max<qint64>(0, value);
        total += amount;
        if (!bySection.contains(section))
            order << section;
        bySection[section] += amount;
        data.append(QJsonObject{
            {QStringLiteral("id"), paise(r, "id")},
            {QStringLiteral("date"), text(r, "date")},
            {QStringLiteral("invoice_number"), text(r, "invoice_number")},
            {QStringLiteral("customer"), text(r, "party_name")},
            {QStringLiteral("pan"), panOf(text(r, "party_gstin"))},
            {QStringLiteral("tcs_section"), section},
            {QStringLiteral("tcs_rate"), sales::microNumber(paise(r, "tcs_rate_micro"))},
            {QStringLiteral("collected_on"), rupees(base)},
            {QStringLiteral("tcs_amount"), rupees(amount)},
        });
    }
    // A JSON object keeps no order: `sections` lists them as first seen.
    QJsonObject sections;
    QJsonArray seen;
    for (const QString& s : order) {
        sections.insert(s, rupees(bySection.value(s)));
        seen.append(s);
    }
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data},
                                            {QStringLiteral("total"), rupees(total)},
                                            {QStringLiteral("by_section"), sections},
                                            {QStringLiteral("sections"), seen}});
}

}  // namespace

void registerRegisterActions(ActionRegistry& registry) {
    registry.add("accounting", {{"sales_summary", Method::Get, salesSummary},
                                {"purchase_summary", Method::Get, purchaseSummary}});
    registry.add("business_plus", {{"bill_wise_pl", Method::Get, billWise},
                                   {"party_wise_pl", Method::Get, partyWise},
                                   {"invoice_profit", Method::Get, invoiceProfit},
                                   {"tcs_register", Method::Get, tcsRegister}});
}

}  // namespace srv
