// /accounting.php reads: what each party still owes or is owed
// (outstanding), the money that moved on one day (day_book) and the profit
// and loss of a period (profit_loss). Figures come from store/figures.h and
// store/party_balances.h, the running figures every screen shares.

#include "base/page_request.h"
#include "core/database/sqlite_db.h"
#include "modules/ledger_books.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/sql_rows.h"

#include <QDate>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <memory>

namespace srv {

namespace {

// The page and limit asked, or every row when the request carries neither.
PageRequest paging(const ActionContext& ctx) {
    return readPage(ctx.query, {.everyRowUnasked = true, .refusal = PageRules::Refusal::Both});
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
    const PageRequest p = paging(ctx);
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
    pageParams << (p.limit == 0 ? qint64(-1) : p.limit) << p.offset();
    const QString sql = QStringLiteral(
                            "SELECT id, name, phone, gstin, opening_balance_paise, "
                            "billed_paise, balance_paise %1 "
                            "ORDER BY balance_paise DESC, name COLLATE NOCASE, id "
                            "LIMIT ? OFFSET ?")
                            .arg(from);
    Reply reply =
        Reply::ok(QStringLiteral("OK"), {{QStringLiteral("total"), total},
                                         {QStringLiteral("page"), p.page},
                                         {QStringLiteral("limit"), p.limit == 0 ? total : p.limit},
                                         {QStringLiteral("summary_total"), rupees(sum)}});
    // Every party at once when no page is asked: written as read, never held whole.
    reply.withRows(QStringLiteral("data"), [sql, pageParams](SqliteDb& db) -> Reply::NextRow {
        auto rows = std::make_shared<SqlRows>(db, sql, pageParams);
        return [rows](QJsonObject& row) {
            if (!rows->next())
                return false;
            const qint64 billed = rows->integer(4) + rows->integer(5);
            const qint64 due = rows->integer(6);
            row = QJsonObject{
                {QStringLiteral("id"), rows->integer(0)},
                {QStringLiteral("name"), rows->text(1)},
                {QStringLiteral("phone"), rows->text(2)},
                {QStringLiteral("gstin"), rows->text(3)},
                {QStringLiteral("total_invoiced"), rupees(billed)},
                {QStringLiteral("paid_amount"), rupees(billed - due)},
                {QStringLiteral("outstanding"), rupees(due)},
            };
            return true;
        };
    });
    return reply;
}

// --- day book ------------------------------------------------------------------

// Every movement of money on one date (today when none is asked), both books
// (modules/books.cpp): money in is "credit", money out "debit". Each row
// carries the keys of both readers of the day book, under both `entries` and
// `data`.
Reply dayBook(ActionContext& ctx) {
    const QString date = sales::isoDate(ctx.param(QStringLiteral("date")), sales::today(ctx),
                                        QStringLiteral("Date must be YYYY-MM-DD"));
    const PageRequest p = paging(ctx);
    const DayMoves day = bookMovesOfDay(ctx.db(), ctx.caller.businessId, date, p.offset(), p.limit);
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("entries"), day.rows},
                      {QStringLiteral("data"), day.rows},
                      {QStringLiteral("date"), date},
                      {QStringLiteral("total_in"), rupees(day.in)},
                      {QStringLiteral("total_out"), rupees(day.out)},
                      {QStringLiteral("total"), day.count},
                      {QStringLiteral("page"), p.page},
                      {QStringLiteral("limit"), p.limit == 0 ? day.count : p.limit}});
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
