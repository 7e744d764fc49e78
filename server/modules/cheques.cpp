// /cheques.php: the cheque register. list (a register's cheques, newest
// cheque date first, with the total of the cheques matching the request and
// the number of pending cheques dated today), add, update_status (the id in
// the query) and delete.
//
// A cheque is a note of paper in hand or given out: it posts nothing to the
// books. The payment it settles is recorded by the payment forms (a payment
// by "Cheque" already counts in the bank book), so clearing a cheque can
// never count the same money twice.

#include "base/page_request.h"
#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <utility>

namespace srv {

namespace {

// The status words that updateChequeStatus compares. Its UPDATE and the due-today count in
// listCheques spell 'pending' out in their SQL, so a renamed status has to change there too.
const QString kPending = QStringLiteral("pending");
const QString kCleared = QStringLiteral("cleared");
const QString kBounced = QStringLiteral("bounced");

// The register a request names: "received" or "issued"; 422 otherwise.
QString registerType(const QString& sent) {
    // Blanks around the word are dropped but case counts: " issued " passes, "Issued" gets the
    // 422. Both list and add take their type from here, so only the two exact words reach the SQL.
    const QString type = sent.trimmed();
    if (type != QLatin1String("received") && type != QLatin1String("issued"))
        throw ApiError(422, QStringLiteral("Type must be \"received\" or \"issued\""));
    return type;
}

// Row shape shared by both paths of listCheques, so a search and a plain list answer alike. A
// cheque linked to no party gives a null party_id rather than 0, which would look like an id.
QJsonObject chequeJson(const QVariantMap& r) {
    // NULL and empty text both read as an empty string here, so a cheque without a clearance date
    // gives JSON null either way.
    const QString cleared = r.value(QStringLiteral("clearance_date")).toString();
    return {
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("type"), r.value(QStringLiteral("type")).toString()},
        {QStringLiteral("party_id"),
         r.value(QStringLiteral("party_id")).isNull()
             ? QJsonValue()
             : QJsonValue(r.value(QStringLiteral("party_id")).toLongLong())},
        {QStringLiteral("party_name"), r.value(QStringLiteral("party_name")).toString()},
        {QStringLiteral("cheque_no"), r.value(QStringLiteral("cheque_no")).toString()},
        {QStringLiteral("bank_name"), r.value(QStringLiteral("bank_name")).toString()},
        {QStringLiteral("branch"), r.value(QStringLiteral("branch")).toString()},
        {QStringLiteral("amount"), rupees(r.value(QStringLiteral("amount_paise")).toLongLong())},
        {QStringLiteral("status"), r.value(QStringLiteral("status")).toString()},
        {QStringLiteral("cheque_date"), r.value(QStringLiteral("cheque_date")).toString()},
        {QStringLiteral("clearance_date"), cleared.isEmpty() ? QJsonValue() : QJsonValue(cleared)},
        {QStringLiteral("notes"), r.value(QStringLiteral("notes")).toString()},
    };
}

// No row gives an empty map, whose missing values convert to 0 in the callers' toLongLong().
QVariantMap firstRow(SqliteDb& db, const QString& sql, const QVariantList& params) {
    const QList<QVariantMap> rows = db.query(sql, params);
    return rows.isEmpty() ? QVariantMap() : rows.first();
}

// chequeJson looks these columns up by name; one missing here would come out as an empty or zero
// field, not as an error.
const QString kColumns = QStringLiteral(
    "id, type, party_id, party_name, cheque_no, bank_name, branch, amount_paise, status, "
    "cheque_date, clearance_date, notes");

// One page of a register, newest cheque date first. Without a search the
// row count and the total come from the running totals and the page from the
// register's date index. A search scans the register's covering index once
// for the page's ids, the count and the total of its matches, then reads
// only the page's rows.
Reply listCheques(ActionContext& ctx) {
    const QString type = registerType(ctx.param(QStringLiteral("type")));
    // Any other word is no error: it simply matches no cheque.
    const QString status = ctx.param(QStringLiteral("status")).trimmed();
    const QString query = ctx.param(QStringLiteral("query")).trimmed();
    const qint64 business = ctx.caller.businessId;
    SqliteDb& db = ctx.db();

    // The placeholders are positional, so each condition added to the text must add its value to
    // params in the same order. The same text filters both cheque_totals and cheques, so both
    // tables need these column names.
    QString where = QStringLiteral("business_id = ? AND type = ?");
    QVariantList params{business, type};
    if (!status.isEmpty()) {
        where += QStringLiteral(" AND status = ?");
        params << status;
    }
    Reply reply;
    qint64 totalPaise = 0;
    if (query.isEmpty()) {
        // SUM over no rows is NULL, which COALESCE turns into 0. Without a status filter the sums
        // run over the register's rows of every status.
        const QVariantMap sums = firstRow(
            db,
            QStringLiteral("SELECT COALESCE(SUM(count), 0) AS n, COALESCE(SUM(paise), 0) AS p "
                           "FROM cheque_totals WHERE ") +
                where,
            params);
        totalPaise = sums.value(QStringLiteral("p")).toLongLong();
        // The count is already known from the sums, so it is handed over. reverseOrderBy must stay
        // the exact mirror of the DESC order passed below; id breaks ties between cheques of the
        // same date, so pages neither repeat nor skip a row.
        PageShortcuts shortcuts;
        shortcuts.total = sums.value(QStringLiteral("n")).toLongLong();
        shortcuts.reverseOrderBy = QStringLiteral("cheque_date, id");
        reply = pagedList(ctx, kColumns, QStringLiteral("FROM cheques WHERE ") + where, params,
                          QStringLiteral("cheque_date DESC, id DESC"), chequeJson, shortcuts);
    } else {
        const PageRequest asked = readPage(ctx.query);
        const qint64 page = asked.page, limit = asked.limit;
        where +=
            QStringLiteral(" AND (party_name LIKE ? ESCAPE '\\' OR cheque_no LIKE ? ESCAPE '\\')");
        // One pattern is bound twice, for the name and for the number. The parentheses around the
        // OR matter: AND binds tighter, so without them a cheque number would match in other
        // businesses and registers. The doubled backslash reaches SQLite as a single one.
        const QString like = likePattern(query);
        params << like << like;
        // INDEXED BY makes SQLite fail the query when it cannot use that index, instead of quietly
        // choosing another plan, so renaming or reshaping the index must be matched here.
        const QString matches =
            QStringLiteral("FROM cheques INDEXED BY cheques_search WHERE ") + where;
        // One pass: the page's ids with the count and total of every match.
        QVariantList pageParams = params;
        // Limit and offset go onto a copy, because the fallback query below binds params without
        // them.
        pageParams << limit << asked.offset();
        // The window functions are computed before LIMIT cuts the rows: with 45 matches and a
        // limit of 20, the first page has 20 rows and each carries n = 45 and the sum of all 45.
        const QList<QVariantMap> hits = db.query(
            QStringLiteral("SELECT id, COUNT(*) OVER () AS n, SUM(amount_paise) OVER () AS p %1 "
                           "ORDER BY cheque_date DESC, id DESC LIMIT ? OFFSET ?")
                .arg(matches),
            pageParams);
        // An empty first page means nothing matched, so both figures stay 0 without a second
        // query.
        qint64 total = 0;
        if (!hits.isEmpty()) {
            total = hits.first().value(QStringLiteral("n")).toLongLong();
            totalPaise = hits.first().value(QStringLiteral("p")).toLongLong();
        } else if (page > 1) {
            // Past the last page: the figures still count every match.
            const QVariantMap sums = firstRow(
                db,
                QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(amount_paise), 0) AS p ") +
                    matches,
                params);
            total = sums.value(QStringLiteral("n")).toLongLong();
            totalPaise = sums.value(QStringLiteral("p")).toLongLong();
        }
        QJsonArray data;
        if (!hits.isEmpty()) {
            // One "?" per id, so three hits give "?,?,?" and the ids are bound, not pasted into
            // the SQL.
            QStringList marks;
            QVariantList ids;
            for (const QVariantMap& hit : hits) {
                marks << QStringLiteral("?");
                ids << hit.value(QStringLiteral("id"));
            }
            // IN does not keep the order of its list, so the sort is repeated. The business, type
            // and search conditions are not, since these ids have already passed them.
            const QList<QVariantMap> rows =
                db.query(QStringLiteral("SELECT %1 FROM cheques WHERE id IN (%2) "
                                        "ORDER BY cheque_date DESC, id DESC")
                             .arg(kColumns, marks.join(QLatin1Char(','))),
                         ids);
            for (const QVariantMap& row : rows) data.append(chequeJson(row));
        }
        reply = Reply::list(data, total, page, limit);
    }
    // The status and search filters are left out on purpose of this count: it stays the same while
    // the list is narrowed. Pending cheques of earlier dates are not in it.
    const qint64 dueToday =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM cheques WHERE business_id = ? AND type = ? "
                                 "AND status = 'pending' AND cheque_date = ?"),
                  {business, type, sales::today(ctx)})
            .toLongLong();
    // Added after either branch has built its reply; the amount covers all matches, not just the
    // page shown.
    reply.body.insert(QStringLiteral("total_amount"), rupees(totalPaise));
    reply.body.insert(QStringLiteral("due_today"), dueToday);
    return reply;
}

Reply addCheque(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    const QString type = registerType(RequestValues::text(body, QStringLiteral("type")));
    const QString partyName = sales::trimmed(body, QStringLiteral("party_name"));
    if (partyName.isEmpty())
        throw ApiError(422, QStringLiteral("Party is required"));
    const QString chequeNo = sales::trimmed(body, QStringLiteral("cheque_no"));
    if (chequeNo.isEmpty())
        throw ApiError(422, QStringLiteral("Cheque number is required"));
    // Zero and negative amounts are refused with the same message as a missing one.
    const std::optional<qint64> paise = RequestValues::paise(
        body.value(QStringLiteral("amount")), QStringLiteral("Enter a valid amount"));
    if (!paise || *paise <= 0)
        throw ApiError(422, QStringLiteral("Enter a valid amount"));
    // Today is the fallback when no date is sent.
    const QString chequeDate =
        sales::isoDate(body.value(QStringLiteral("cheque_date")), sales::today(ctx),
                       QStringLiteral("Cheque date must be a date (YYYY-MM-DD)"));

    std::optional<qint64> partyId;
    const QJsonValue idValue = body.value(QStringLiteral("party_id"));
    // The party link is optional: a missing, null or blank party_id leaves the cheque with its
    // typed name only. Anything else must be a usable id.
    if (!idValue.isUndefined() && !idValue.isNull() &&
        !(idValue.isString() && idValue.toString().trimmed().isEmpty())) {
        const qint64 id = sales::requiredId(idValue, QStringLiteral("Invalid party id"));
        // Called for its check alone; the row is not used, and the name stored is the one sent,
        // not the party's own.
        sales::ownedRow(ctx, QStringLiteral("parties"), id, QStringLiteral("Party"));
        partyId = id;
    }

    SqliteDb& db = ctx.db();
    // status and clearance_date are not named, so a new cheque takes the table's defaults for
    // them. An empty QVariant stands for no party.
    db.execute(QStringLiteral("INSERT INTO cheques (business_id, type, party_id, party_name, "
                              "cheque_no, bank_name, branch, amount_paise, cheque_date, notes) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {ctx.caller.businessId, type, partyId ? QVariant(*partyId) : QVariant(), partyName,
                chequeNo, sales::trimmed(body, QStringLiteral("bank_name")),
                sales::trimmed(body, QStringLiteral("branch")), *paise, chequeDate,
                sales::trimmed(body, QStringLiteral("notes"))});
    // Must be read before anything else inserts on this connection, or it would name another row.
    return Reply::ok(QStringLiteral("Cheque added"),
                     {{QStringLiteral("id"), db.lastInsertRowId()}});
}

// Only a pending cheque changes: to "cleared" on its clearance date, or to
// "bounced". Anything else is a conflict with what the cheque already is.
Reply updateChequeStatus(ActionContext& ctx) {
    // ok turns false for empty text, non-digits and numbers beyond 64 bits.
    bool ok = false;
    const qint64 id = ctx.param(QStringLiteral("id")).trimmed().toLongLong(&ok);
    if (!ok || id <= 0)
        throw ApiError(400, QStringLiteral("Invalid cheque id"));
    const QString status = sales::trimmed(ctx.body, QStringLiteral("status"));
    // "pending" is not accepted, so a settled cheque cannot be reopened here.
    if (status != kCleared && status != kBounced)
        throw ApiError(422, QStringLiteral("Status must be \"cleared\" or \"bounced\""));
    // Stays empty for a bounced cheque, even when the body carries a clearance date.
    QString clearance;
    if (status == kCleared) {
        // The empty fallback lets the next check notice a missing date; unlike the cheque date, it
        // does not default to today.
        clearance = sales::isoDate(ctx.body.value(QStringLiteral("clearance_date")), QString(),
                                   QStringLiteral("Clearance date must be a date (YYYY-MM-DD)"));
        if (clearance.isEmpty())
            throw ApiError(422, QStringLiteral("Clearance date is required"));
    }
    // Has to come before the UPDATE, which filters by id and status but not by business.
    const QVariantMap row =
        sales::ownedRow(ctx, QStringLiteral("cheques"), id, QStringLiteral("Cheque"));
    const QString current = row.value(QStringLiteral("status")).toString();
    if (current != kPending)
        throw ApiError(409, QStringLiteral("This cheque is already %1").arg(current));
    // The status is tested again in the WHERE so that a cheque settled since the row was read is
    // not overwritten. SQLite's 'now' is UTC, which the trailing Z states.
    ctx.db().execute(QStringLiteral("UPDATE cheques SET status = ?, clearance_date = ?, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ? AND status = 'pending'"),
                     {status, clearance, id});
    return Reply::ok(status == kCleared ? QStringLiteral("Cheque marked cleared")
                                        : QStringLiteral("Cheque marked bounced"),
                     {{QStringLiteral("id"), id}, {QStringLiteral("status"), status}});
}

Reply deleteCheque(ActionContext& ctx) {
    // The id comes from the body here, while update_status reads it from the query.
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid cheque id"));
    // The DELETE names only the id, so this ownership check must precede it. The status is not
    // looked at: cleared and bounced cheques can be deleted too.
    sales::ownedRow(ctx, QStringLiteral("cheques"), id, QStringLiteral("Cheque"));
    ctx.db().execute(QStringLiteral("DELETE FROM cheques WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Cheque deleted"));
}

}  // namespace

// The handlers are local to this file, so this table is what makes them reachable. Those that
// write are registered as POST.
void registerChequeActions(ActionRegistry& registry) {
    registry.add("cheques", {
                                {"list", Method::Get, listCheques},
                                {"add", Method::Post, addCheque},
                                {"update_status", Method::Post, updateChequeStatus},
                                {"delete", Method::Post, deleteCheque},
                            });
}

}  // namespace srv
