// /recurring.php: recurring invoice templates and the schedule that raises
// sales invoices from them.
//
// A template's run dates are its first invoice date plus 0, 1, 2 … periods,
// each counted from the first date (QDate::addMonths keeps the day and falls
// back to the month's last day), so a template on the 31st runs on the 30th
// of April and on the 31st of May again. A run raises its invoice through the
// same code as `create_invoice`, dated the run date, and moves `next_date` on.
// The unique (template, run date) key of recurring_runs makes every scheduled
// date raise at most one invoice, whoever gets there first: the timer, the
// catch-up at start, or a create or resume that finds a date already due.
// A run the invoice code refuses (a deleted customer, a credit limit) is kept
// with its reason and the schedule moves on, so one bad date never blocks the
// ones after it. The template shows the last refusal (last_error and the run
// date it was for, last_error_date) until a later run raises its invoice.

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/date_utils.h"
#include "modules/modules.h"
#include "modules/sales_common.h"
#include "store/restore_uploads.h"
#include "store/server_store.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <cstdio>

namespace srv {

namespace {

using namespace sales;

const QStringList kFrequencies = {QStringLiteral("weekly"), QStringLiteral("monthly"),
                                  QStringLiteral("quarterly"), QStringLiteral("yearly")};

// The most runs one template catches up in one pass; the rest follow on the
// next pass. Bounds the work a template with an ancient first date can cause.
constexpr int kMaxRunsPerPass = 400;
// A catch-up raises only the runs of the last 90 days; older dates are left
// out and recorded on the template, so a server that was off for months (or
// a template typed with a first date long past) cannot flood the books.
constexpr int kCatchUpDays = 90;
// How far back a new template's first date may lie.
constexpr int kMaxFirstDateAgeYears = 1;

QString localToday(const ServerConfig& config) {
    return ::isoDate(QDateTime::fromSecsSinceEpoch(config.now()).toLocalTime().date());
}

// The run date `runs` periods after `start`.
QDate runDate(const QDate& start, const QString& frequency, qint64 runs) {
    const int n = int(runs);
    if (frequency == QLatin1String("weekly"))
        return start.addDays(qint64(n) * 7);
    if (frequency == QLatin1String("quarterly"))
        return start.addMonths(n * 3);
    if (frequency == QLatin1String("yearly"))
        return start.addYears(n);
    return start.addMonths(n);
}

QString runDateText(const QVariantMap& t, qint64 runs) {
    const QDate start =
        QDate::fromString(t.value(QStringLiteral("start_date")).toString(), Qt::ISODate);
    return ::isoDate(runDate(start, t.value(QStringLiteral("frequency")).toString(), runs));
}

QJsonObject templateJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto number = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    QJsonObject o{
        {QStringLiteral("id"), number("id")},
        {QStringLiteral("title"), text("title")},
        {QStringLiteral("customer_id"), number("customer_id")},
        {QStringLiteral("customer_name"), text("customer_name")},
        {QStringLiteral("frequency"), text("frequency")},
        {QStringLiteral("start_date"), text("start_date")},
        {QStringLiteral("next_date"), text("next_date")},
        {QStringLiteral("end_date"), text("end_date")},
        {QStringLiteral("payment_mode"), text("payment_mode")},
        {QStringLiteral("is_inter_state"), flagText(number("is_inter_state") != 0)},
        {QStringLiteral("is_inter_state_manual"), flagText(number("is_inter_state_manual") != 0)},
        {QStringLiteral("notes"), text("notes")},
        {QStringLiteral("is_active"), number("is_active") != 0 ? 1 : 0},
        {QStringLiteral("item_count"), number("item_count")},
        {QStringLiteral("total_amount"), rupees(number("total_paise"))},
        {QStringLiteral("last_error"), text("last_error")},
        {QStringLiteral("last_error_date"), text("last_error_date")},
        {QStringLiteral("skipped_runs"), number("skipped_runs")},
        {QStringLiteral("skipped_from"), text("skipped_from")},
        {QStringLiteral("skipped_to"), text("skipped_to")},
    };
    // Left out until a first invoice: the list shows no "Last:" line then.
    if (!r.value(QStringLiteral("last_generated")).isNull())
        o.insert(QStringLiteral("last_generated"), text("last_generated"));
    return o;
}

const QString kRowColumns = QStringLiteral(
    "t.*, COALESCE((SELECT name FROM parties WHERE id = t.customer_id), '') AS customer_name");

QVariantMap ownedTemplate(SqliteDb& db, qint64 businessId, qint64 id) {
    const auto rows = db.query(
        QStringLiteral("SELECT %1 FROM recurring_templates t WHERE t.id = ? AND t.business_id = ?")
            .arg(kRowColumns),
        {id, businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Recurring invoice not found (id=%1)").arg(id));
    return rows.first();
}

QJsonObject savedTemplate(SqliteDb& db, qint64 businessId, qint64 id) {
    return templateJson(ownedTemplate(db, businessId, id));
}

QString decimal(qint64 micro) {
    return Money::fromUnits(micro).toString();
}

// The create_invoice body of one invoice from the template, dated `date`.
QJsonObject invoiceBody(SqliteDb& db, const QVariantMap& t, const QString& date) {
    QJsonArray items;
    const auto lines = db.query(QStringLiteral("SELECT * FROM recurring_template_items "
                                               "WHERE template_id = ? ORDER BY position"),
                                {t.value(QStringLiteral("id"))});
    for (const QVariantMap& l : lines) {
        const QString qty = decimal(l.value(QStringLiteral("quantity_micro")).toLongLong());
        items.append(QJsonObject{
            {QStringLiteral("product_id"), l.value(QStringLiteral("product_id")).toLongLong()},
            {QStringLiteral("quantity"), qty},
            {QStringLiteral("qty_display"), qty},
            {QStringLiteral("price"), decimal(l.value(QStringLiteral("price_micro")).toLongLong())},
            {QStringLiteral("discount"),
             decimal(l.value(QStringLiteral("discount_micro")).toLongLong())},
            {QStringLiteral("gst_rate"),
             decimal(l.value(QStringLiteral("gst_rate_micro")).toLongLong())},
        });
    }
    auto text = [&](const char* column) {
        return t.value(QLatin1String(column)).toString();
    };
    return {
        {QStringLiteral("customer_id"), t.value(QStringLiteral("customer_id")).toLongLong()},
        {QStringLiteral("date"), date},
        {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
        {QStringLiteral("payment_mode"), text("payment_mode")},
        {QStringLiteral("is_inter_state"), text("is_inter_state")},
        {QStringLiteral("is_inter_state_manual"), text("is_inter_state_manual")},
        {QStringLiteral("notes"), text("notes")},
        {QStringLiteral("items"), items},
    };
}

// Raises the template's invoice dated `date` on `db` (the caller's
// transaction); returns the saved invoice. Refusals of the invoice code
// propagate as ApiError or MoneyError.
QJsonObject raiseFrom(ServerStore& store, const ServerConfig& config, SqliteDb& db,
                      const QVariantMap& t, const QString& date, Caller caller) {
    QJsonObject body = invoiceBody(db, t, date);
    ActionContext invoiceCtx(store, config, Method::Post, {}, std::move(body), caller, &db);
    const Reply reply = raiseInvoice(invoiceCtx);
    return reply.body.value(QStringLiteral("invoice")).toObject();
}

// Who a scheduled run acts as: the template's author in its business, with
// the lowest role, so nothing beyond an ordinary invoice can happen.
Caller scheduleCaller(const QVariantMap& t) {
    Caller c;
    c.userId = t.value(QStringLiteral("created_by")).toLongLong();
    c.businessId = t.value(QStringLiteral("business_id")).toLongLong();
    c.role = Role::staff;
    return c;
}

bool isDue(const QVariantMap& t, const QString& today) {
    const QString next = t.value(QStringLiteral("next_date")).toString();
    const QString end = t.value(QStringLiteral("end_date")).toString();
    return t.value(QStringLiteral("is_active")).toLongLong() != 0 && next <= today &&
           (end.isEmpty() || next <= end);
}

// What the last run of a template came to: a refusal is kept with its run
// date until a later run raises an invoice, which clears it.
void recordOutcome(SqliteDb& db, qint64 templateId, const QString& runDate, const QString& error) {
    if (error.isEmpty())
        db.execute(QStringLiteral("UPDATE recurring_templates SET last_generated = ?, "
                                  "last_error = '', last_error_date = '' WHERE id = ?"),
                   {runDate, templateId});
    else
        db.execute(QStringLiteral("UPDATE recurring_templates SET last_error = ?, "
                                  "last_error_date = ? WHERE id = ?"),
                   {error, runDate, templateId});
}

// Moves the schedule past the run dates older than the catch-up window
// without raising them, and adds them to the template's skipped dates.
void skipBeyondCatchUp(SqliteDb& db, qint64 templateId, const QString& today) {
    const auto rows =
        db.query(QStringLiteral("SELECT * FROM recurring_templates WHERE id = ?"), {templateId});
    if (rows.isEmpty() || !isDue(rows.first(), today))
        return;
    const QVariantMap& t = rows.first();
    const QString oldest = ::isoDate(QDate::fromString(today, Qt::ISODate).addDays(-kCatchUpDays));
    const QString end = t.value(QStringLiteral("end_date")).toString();
    qint64 runs = t.value(QStringLiteral("runs_done")).toLongLong();
    QString next = t.value(QStringLiteral("next_date")).toString();
    QString first, last;
    qint64 skipped = 0;
    for (int i = 0; next < oldest && (end.isEmpty() || next <= end) && i < 100000; ++i) {
        if (first.isEmpty())
            first = next;
        last = next;
        ++skipped;
        next = runDateText(t, ++runs);
    }
    if (skipped == 0)
        return;
    db.execute(QStringLiteral("UPDATE recurring_templates SET runs_done = ?, next_date = ?, "
                              "skipped_runs = skipped_runs + ?, "
                              "skipped_from = CASE skipped_from WHEN '' THEN ? "
                              "ELSE skipped_from END, skipped_to = ? WHERE id = ?"),
               {runs, next, skipped, first, last, templateId});
}

// Raises every run of one template that is due by `today` and lies within
// the catch-up window, oldest first, in the caller's transaction. Returns the
// number of invoices raised.
int runDueOf(ServerStore& store, const ServerConfig& config, SqliteDb& db, qint64 templateId,
             const QString& today) {
    skipBeyondCatchUp(db, templateId, today);
    int raised = 0;
    for (int pass = 0; pass < kMaxRunsPerPass; ++pass) {
        const auto rows = db.query(QStringLiteral("SELECT * FROM recurring_templates WHERE id = ?"),
                                   {templateId});
        if (rows.isEmpty() || !isDue(rows.first(), today))
            break;
        const QVariantMap& t = rows.first();
        const QString date = t.value(QStringLiteral("next_date")).toString();
        const qint64 business = t.value(QStringLiteral("business_id")).toLongLong();
        const qint64 runs = t.value(QStringLiteral("runs_done")).toLongLong() + 1;

        // The guard first: a date that already has its run only moves the schedule.
        db.execute(QStringLiteral("INSERT INTO recurring_runs (business_id, template_id, "
                                  "run_date, scheduled) VALUES (?, ?, ?, 1) "
                                  "ON CONFLICT DO NOTHING"),
                   {business, templateId, date});
        const bool fresh = db.changes() > 0;
        const qint64 runId = fresh ? db.lastInsertRowId() : 0;
        QString error;
        if (fresh) {
            db.exec(QStringLiteral("SAVEPOINT recurring_run"));
            try {
                const QJsonObject invoice =
                    raiseFrom(store, config, db, t, date, scheduleCaller(t));
                db.exec(QStringLiteral("RELEASE recurring_run"));
                db.execute(QStringLiteral("UPDATE recurring_runs SET invoice_id = ? WHERE id = ?"),
                           {invoice.value(QStringLiteral("id")).toInteger(), runId});
                ++raised;
            } catch (const AppError& e) {  // ApiError, MoneyError: a refusal
                db.exec(QStringLiteral("ROLLBACK TO recurring_run"));
                db.exec(QStringLiteral("RELEASE recurring_run"));
                error = e.text();
                db.execute(QStringLiteral("UPDATE recurring_runs SET error = ? WHERE id = ?"),
                           {error, runId});
            }
        }
        db.execute(QStringLiteral("UPDATE recurring_templates SET runs_done = ?, next_date = ? "
                                  "WHERE id = ?"),
                   {runs, runDateText(t, runs), templateId});
        // A date that had its run already says nothing new about the template.
        if (fresh)
            recordOutcome(db, templateId, date, error);
    }
    return raised;
}

// Moves a template's schedule past the dates before `today` without raising
// anything: the dates it was paused over.
void skipPast(SqliteDb& db, qint64 templateId, const QString& today) {
    const auto rows =
        db.query(QStringLiteral("SELECT * FROM recurring_templates WHERE id = ?"), {templateId});
    if (rows.isEmpty())
        return;
    const QVariantMap& t = rows.first();
    qint64 runs = t.value(QStringLiteral("runs_done")).toLongLong();
    QString next = t.value(QStringLiteral("next_date")).toString();
    for (int i = 0; next < today && i < 100000; ++i) next = runDateText(t, ++runs);
    db.execute(QStringLiteral("UPDATE recurring_templates SET runs_done = ?, next_date = ? "
                              "WHERE id = ?"),
               {runs, next, templateId});
}

qint64 bodyId(const ActionContext& ctx) {
    return requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid id"));
}

Reply listTemplates(ActionContext& ctx) {
    const QString query = ctx.param(QStringLiteral("query"));
    QString from = QStringLiteral("FROM recurring_templates t WHERE t.business_id = ? ");
    QVariantList params{ctx.caller.businessId};
    if (!query.isEmpty()) {
        from += QStringLiteral(
            "AND (t.title LIKE ? ESCAPE '\\' OR t.customer_id IN (SELECT id FROM parties "
            "WHERE business_id = t.business_id AND name LIKE ? ESCAPE '\\')) ");
        const QString pattern = likePattern(query);
        params << pattern << pattern;
    }
    return pagedList(ctx, kRowColumns, from, params, QStringLiteral("t.id DESC"), templateJson);
}

Reply createTemplate(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    const QString title = trimmed(body, QStringLiteral("title"));
    if (title.isEmpty())
        throw ApiError(422, QStringLiteral("Title is required"));
    const Customer c = customer(ctx, body.value(QStringLiteral("customer_id")));
    QString frequency = trimmed(body, QStringLiteral("frequency")).toLower();
    if (frequency.isEmpty())
        frequency = QStringLiteral("monthly");
    if (!kFrequencies.contains(frequency))
        throw ApiError(422, QStringLiteral("Frequency must be weekly, monthly, quarterly or "
                                           "yearly"));
    const QString start = isoDate(body.value(QStringLiteral("next_date")), QString(),
                                  QStringLiteral("First invoice date must be a date (YYYY-MM-DD)"));
    if (start.isEmpty())
        throw ApiError(422, QStringLiteral("First invoice date is required"));
    const QString oldestStart = ::isoDate(
        QDate::fromString(localToday(ctx.config), Qt::ISODate).addYears(-kMaxFirstDateAgeYears));
    if (start < oldestStart)
        throw ApiError(422, QStringLiteral("The first invoice date can be at most a year in the "
                                           "past (from %1).")
                                .arg(oldestStart));
    const QString end = isoDate(body.value(QStringLiteral("end_date")), QString(),
                                QStringLiteral("End date must be a date (YYYY-MM-DD)"));
    if (!end.isEmpty() && end < start)
        throw ApiError(422, QStringLiteral("End date cannot be before the first invoice date."));
    QString mode = trimmed(body, QStringLiteral("payment_mode"));
    if (mode.isEmpty())
        mode = QStringLiteral("Credit");
    const bool inter =
        flag(body.value(QStringLiteral("is_inter_state")), QStringLiteral("is_inter_state"));

    struct Line {
        Product product;
        StockedFigures figures;
    };
    QList<Line> lines;
    ProductsRead products = productsNamed(ctx, body);
    forEachItem(body, [&](const QJsonObject& item) {
        lines << Line{product(ctx, item.value(QStringLiteral("product_id")), &products),
                      stockedFigures(item, true)};
    });
    InvoiceTotalsInput in;
    for (const Line& l : lines) {
        InvoiceLineInput li;
        li.quantity = l.figures.qtyDisplay;
        li.price = l.figures.price;
        li.discountPercent = l.figures.discount;
        li.gstRate = l.figures.gstRate;
        in.lines << li;
    }
    in.interState = inter;
    const InvoiceTotals totals = InvoiceMath::storedInvoice(in);

    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    db.execute(
        QStringLiteral("INSERT INTO recurring_templates (business_id, created_by, title, "
                       "customer_id, frequency, start_date, next_date, end_date, payment_mode, "
                       "is_inter_state, is_inter_state_manual, notes, total_paise, item_count) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {business, ctx.caller.userId, title, c.id, frequency, start, start, end, mode, int(inter),
         int(flag(body.value(QStringLiteral("is_inter_state_manual")),
                  QStringLiteral("is_inter_state_manual"))),
         trimmed(body, QStringLiteral("notes")), toPaise(totals.grandTotal), qint64(lines.size())});
    const qint64 id = db.lastInsertRowId();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        db.execute(
            QStringLiteral("INSERT INTO recurring_template_items (template_id, "
                           "business_id, position, product_id, quantity_micro, "
                           "price_micro, discount_micro, gst_rate_micro) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, business, qint64(i), l.product.id, l.figures.qtyDisplay.units(),
             l.figures.price.units(), l.figures.discount.units(), l.figures.gstRate.units()});
    }
    // A first date of today (or a create replayed late) is due at once.
    runDueOf(ctx.store(), ctx.config, db, id, localToday(ctx.config));
    return Reply::ok(QStringLiteral("Recurring invoice created"),
                     {{QStringLiteral("template"), savedTemplate(db, business, id)}});
}

Reply toggleTemplate(ActionContext& ctx) {
    const qint64 id = bodyId(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QVariantMap t = ownedTemplate(db, business, id);
    const bool activate = t.value(QStringLiteral("is_active")).toLongLong() == 0;
    db.execute(QStringLiteral("UPDATE recurring_templates SET is_active = ? WHERE id = ?"),
               {int(activate), id});
    if (activate) {
        // The dates it was paused over are not invoiced; today's still is.
        const QString today = localToday(ctx.config);
        skipPast(db, id, today);
        runDueOf(ctx.store(), ctx.config, db, id, today);
    }
    return Reply::ok(activate ? QStringLiteral("Recurring invoice resumed")
                              : QStringLiteral("Recurring invoice paused"),
                     {{QStringLiteral("template"), savedTemplate(db, business, id)}});
}

Reply generateNow(ActionContext& ctx) {
    const qint64 id = bodyId(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QVariantMap t = ownedTemplate(db, business, id);
    const QString today = localToday(ctx.config);
    // Outside the schedule: next_date stays where it is.
    const QJsonObject invoice = raiseFrom(ctx.store(), ctx.config, db, t, today, ctx.caller);
    db.execute(QStringLiteral("INSERT INTO recurring_runs (business_id, template_id, run_date, "
                              "scheduled, invoice_id) VALUES (?, ?, ?, 0, ?)"),
               {business, id, today, invoice.value(QStringLiteral("id")).toInteger()});
    recordOutcome(db, id, today, QString());
    const QString number = invoice.value(QStringLiteral("invoice_number")).toString();
    return Reply::ok(QStringLiteral("Invoice %1 generated").arg(number),
                     {{QStringLiteral("invoice"), invoice}});
}

Reply deleteTemplate(ActionContext& ctx) {
    const qint64 id = bodyId(ctx);
    SqliteDb& db = ctx.db();
    const QVariantMap t = ownedTemplate(db, ctx.caller.businessId, id);
    // Invoices already raised stay; the runs and lines go with the template.
    db.execute(QStringLiteral("DELETE FROM recurring_templates WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Recurring invoice %1 deleted")
                         .arg(t.value(QStringLiteral("title")).toString()));
}

}  // namespace

int runRecurringSchedule(ServerStore& store, const ServerConfig& config) {
    const QString today = localToday(config);
    const auto due = store.locked([&](SqliteDb& db) {
        return db.query(QStringLiteral("SELECT id, business_id FROM recurring_templates WHERE "
                                       "is_active = 1 AND next_date <= ? ORDER BY next_date, id"),
                        {today});
    });
    int raised = 0;
    for (const QVariantMap& row : due) {
        const qint64 id = row.value(QStringLiteral("id")).toLongLong();
        // A business being restored gets its invoices on the next run.
        if (store.restoreUploads().restoring(row.value(QStringLiteral("business_id")).toLongLong()))
            continue;
        // One template at a time, each in a transaction of its own, so
        // requests go on between them and a fault undoes only that template.
        try {
            raised += store.locked([&](SqliteDb& db) {
                return db.transaction([&] { return runDueOf(store, config, db, id, today); });
            });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "recurring template %lld: %s\n", static_cast<long long>(id),
                         e.what());
        }
    }
    return raised;
}

void registerRecurringModule(ActionRegistry& registry) {
    registry.add("recurring", {
                                  {"list", Method::Get, listTemplates},
                                  {"create", Method::Post, createTemplate},
                                  {"toggle", Method::Post, toggleTemplate},
                                  {"generate_now", Method::Post, generateNow},
                                  {"delete", Method::Post, deleteTemplate},
                              });
}

}  // namespace srv
