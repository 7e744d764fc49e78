// /business_tools.php godowns, godown_stock, transfers, save_godown,
// delete_godown, transfer_stock and expiry_report: where the stock lies and
// which purchased batches are running out.
//
// The main godown holds a product's stock less what the other godowns hold,
// so purchases, sales and adjustments post there through StockMoves alone; a
// decrease the main godown cannot cover comes out of the others (StockMoves);
// a transfer only moves figures between godown_stock rows.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

using sales::microNumber;

// Each handler takes an ActionContext, limits its work to the caller's business, throws ApiError
// to refuse a request and returns a Reply. The three lists hand SQL fragments and a row-to-JSON
// function to pagedList, while the expiry report runs one query and adds up its own totals. The
// main godown's figure is worked out by subtraction in three places, heldIn, listGodowns and
// godownStock, so a change to that rule has to reach them all. transferStock is the one handler
// that changes godown_stock: it asks heldIn first, then writes both sides through addTo.
// Quantities stay in whole millionths until microNumber turns them into JSON.
const char kModule[] = "business_tools";

// Only godownStock needs this id, as the key for the remainder it works out. The other code reads
// is_default from a godown row it already has.
qint64 mainGodownId(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT id FROM godowns WHERE business_id = ? AND is_default = 1"),
                {businessId})
        .toLongLong();
}

// What the godown holds of the product (primary units).
qint64 heldIn(SqliteDb& db, qint64 businessId, const QVariantMap& godown, qint64 productId) {
    // The main godown has no rows of its own to add up, so its figure is the product's stock minus
    // every godown_stock row of that product. With 12 in stock and 2 placed in another godown, the
    // main one holds 10. The result is negative when the rows add up to more than the stock.
    if (godown.value(QStringLiteral("is_default")).toLongLong() == 1) {
        return db
            .scalar(QStringLiteral("SELECT p.stock_micro - COALESCE((SELECT SUM(quantity_micro) "
                                   "FROM godown_stock WHERE product_id = p.id), 0) "
                                   "FROM products p WHERE p.id = ? AND p.business_id = ?"),
                    {productId, businessId})
            .toLongLong();
    }
    // COALESCE turns the NULL that SUM gives for no rows into 0, so a product never placed in this
    // godown counts as none held.
    return db
        .scalar(QStringLiteral("SELECT COALESCE(SUM(quantity_micro), 0) FROM godown_stock "
                               "WHERE godown_id = ? AND product_id = ?"),
                {godown.value(QStringLiteral("id")), productId})
        .toLongLong();
}

// The row must carry a stock_micro column beside the godown's own: listGodowns computes it and
// saveGodown selects a constant for it.
QJsonObject godownJson(const QVariantMap& r) {
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
        {QStringLiteral("address"), r.value(QStringLiteral("address")).toString()},
        {QStringLiteral("is_default"),
         sales::flagText(r.value(QStringLiteral("is_default")).toLongLong() == 1)},
        {QStringLiteral("stock_qty"),
         microNumber(r.value(QStringLiteral("stock_micro")).toLongLong())},
    };
}

// One figure per godown, added over all its products whatever their units. The main godown's
// branch takes the stock of tracked products and subtracts what other godowns hold of those same
// products: with tracked stocks of 10 and 5 and 3 placed elsewhere, it shows 12. Both halves of
// that subtraction must keep the same track_stock filter, or stock placed elsewhere would be taken
// off a total that never included it. The main godown sorts first, the rest by id.
Reply listGodowns(ActionContext& ctx) {
    return pagedList(
        ctx,
        QStringLiteral(
            "g.id, g.name, g.address, g.is_default, CASE WHEN g.is_default = 1 THEN "
            "(SELECT COALESCE(SUM(stock_micro), 0) FROM products "
            "WHERE business_id = g.business_id AND track_stock = 1) - "
            "(SELECT COALESCE(SUM(s.quantity_micro), 0) FROM godown_stock s JOIN products p "
            "ON p.id = s.product_id WHERE s.business_id = g.business_id AND p.track_stock = 1) "
            "ELSE (SELECT COALESCE(SUM(quantity_micro), 0) FROM godown_stock s "
            "WHERE s.godown_id = g.id) END AS stock_micro"),
        QStringLiteral("FROM godowns g WHERE g.business_id = ?"), {ctx.caller.businessId},
        QStringLiteral("g.is_default DESC, g.id"), godownJson);
}

// Each product comes back with its total and a by_godown object keyed by godown id as text. The
// query packs a product's placements into one string, so one row per product is enough and paging
// counts products, not placements.
Reply godownStock(ActionContext& ctx) {
    const qint64 mainId = mainGodownId(ctx.db(), ctx.caller.businessId);
    const auto toJson = [mainId](const QVariantMap& r) {
        const qint64 total = r.value(QStringLiteral("stock_micro")).toLongLong();
        qint64 elsewhere = 0;
        QJsonObject byGodown;
        const QString placed = r.value(QStringLiteral("placed")).toString();
        // Each pair is "godown id:millionths". For a total of 10000000 and "2:3000000,5:1500000",
        // elsewhere reaches 4500000 and the main godown is left with 5.5. A product with no
        // placements gives an empty string, and SkipEmptyParts keeps that from becoming a pair
        // with an empty key.
        for (const QString& pair : placed.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString godown = pair.section(QLatin1Char(':'), 0, 0);
            const qint64 quantity = pair.section(QLatin1Char(':'), 1, 1).toLongLong();
            elsewhere += quantity;
            byGodown.insert(godown, microNumber(quantity));
        }
        // The remainder is added even when it is 0, whereas other godowns appear only with a
        // non-zero quantity. Without a main godown there is no id to file it under, so only the
        // placements are listed.
        if (mainId > 0)
            byGodown.insert(QString::number(mainId), microNumber(total - elsewhere));
        return QJsonObject{
            {QStringLiteral("product_id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
            {QStringLiteral("total"), microNumber(total)},
            {QStringLiteral("by_godown"), byGodown},
        };
    };
    // Names can repeat, so the id breaks ties and keeps the order fixed from one page to the next.
    return pagedList(
        ctx,
        QStringLiteral("p.id, p.name, p.unit, p.stock_micro, "
                       "(SELECT group_concat(s.godown_id || ':' || s.quantity_micro) "
                       "FROM godown_stock s WHERE s.product_id = p.id "
                       "AND s.quantity_micro <> 0) AS placed"),
        QStringLiteral("FROM products p WHERE p.business_id = ? AND p.track_stock = 1"),
        {ctx.caller.businessId}, QStringLiteral("p.name COLLATE NOCASE, p.id"), toJson);
}

// Godown names come from the transfer row itself, as they stood on the day, while the product's
// name and unit are read from products now. Renaming a product therefore changes how its old
// transfers read; renaming a godown does not. Newest first, by id.
Reply listTransfers(ActionContext& ctx) {
    const auto toJson = [](const QVariantMap& r) {
        return QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
            {QStringLiteral("product_id"), r.value(QStringLiteral("product_id")).toLongLong()},
            {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
            {QStringLiteral("quantity"),
             microNumber(r.value(QStringLiteral("quantity_micro")).toLongLong())},
            {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
            {QStringLiteral("from_name"), r.value(QStringLiteral("from_name")).toString()},
            {QStringLiteral("to_name"), r.value(QStringLiteral("to_name")).toString()},
            {QStringLiteral("notes"), r.value(QStringLiteral("notes")).toString()},
        };
    };
    return pagedList(ctx,
                     QStringLiteral("t.id, t.date, t.product_id, p.name AS product_name, "
                                    "t.quantity_micro, p.unit, t.from_name, t.to_name, t.notes"),
                     QStringLiteral("FROM stock_transfers t JOIN products p ON p.id = t.product_id "
                                    "WHERE t.business_id = ?"),
                     {ctx.caller.businessId}, QStringLiteral("t.id DESC"), toJson);
}

// With an id in the body this updates that godown, without one it inserts a new one. is_default is
// not among the columns written, so saving can neither make a godown the main one nor stop it
// being so.
Reply saveGodown(ActionContext& ctx) {
    const QString name = sales::trimmed(ctx.body, QStringLiteral("name"));
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Godown name is required"));
    const QString address = sales::trimmed(ctx.body, QStringLiteral("address"));
    SqliteDb& db = ctx.db();
    const std::optional<qint64> id = RequestValues::integer(ctx.body.value(QStringLiteral("id")),
                                                            QStringLiteral("Invalid godown id"));
    qint64 savedId = 0;
    if (id) {
        // The UPDATE below picks its row by id alone, so this lookup has to come first: it is the
        // step that ties the id to the caller's business.
        sales::ownedRow(ctx, QStringLiteral("godowns"), *id, QStringLiteral("Godown"));
        db.execute(QStringLiteral("UPDATE godowns SET name = ?, address = ? WHERE id = ?"),
                   {name, address, *id});
        savedId = *id;
    } else {
        db.execute(
            QStringLiteral("INSERT INTO godowns (business_id, name, address) VALUES (?, ?, ?)"),
            {ctx.caller.businessId, name, address});
        savedId = db.lastInsertRowId();
    }
    // godownJson needs a stock_micro column, and the constant 0 fills it. The stock_qty in this
    // reply is therefore not a stock figure; the godowns action computes that.
    const auto rows = db.query(QStringLiteral("SELECT g.*, 0 AS stock_micro FROM godowns g "
                                              "WHERE g.id = ?"),
                               {savedId});
    return Reply::ok(QStringLiteral("Godown saved"),
                     {{QStringLiteral("godown"), godownJson(rows.first())}});
}

Reply deleteGodown(ActionContext& ctx) {
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid godown id"));
    const QVariantMap godown =
        sales::ownedRow(ctx, QStringLiteral("godowns"), id, QStringLiteral("Godown"));
    const QString name = godown.value(QStringLiteral("name")).toString();
    // The held-stock check below could not protect the main godown, because its stock has no
    // godown_stock rows to count. It has to be refused by its flag.
    if (godown.value(QStringLiteral("is_default")).toLongLong() == 1)
        throw ApiError(409, QStringLiteral("The main godown cannot be deleted."));
    SqliteDb& db = ctx.db();
    // Any non-zero row blocks the deletion, a negative one included; rows at exactly 0 do not. If
    // a godown went while its rows still counted, its stock would drop out of the per-godown view.
    const qint64 held = db.scalar(QStringLiteral("SELECT COUNT(*) FROM godown_stock "
                                                 "WHERE godown_id = ? AND quantity_micro <> 0"),
                                  {id})
                            .toLongLong();
    if (held > 0)
        throw ApiError(409, QStringLiteral("%1 still holds stock. Transfer it to another godown "
                                           "first.")
                                .arg(name));
    db.execute(QStringLiteral("DELETE FROM godowns WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Godown %1 deleted").arg(name));
}

// Loads the godown whose id stands under `key` in the body, for either end of a transfer. A
// missing id and one that is not a whole number get different messages.
QVariantMap godownOf(ActionContext& ctx, const QString& key) {
    const auto id = RequestValues::integer(ctx.body.value(key), QStringLiteral("Choose a godown"));
    if (!id)
        throw ApiError(422, QStringLiteral("Choose the item and both godowns."));
    return sales::ownedRow(ctx, QStringLiteral("godowns"), *id, QStringLiteral("Godown"));
}

// Adds a signed change to one godown's row, creating the row if there is none. It does not look at
// the resulting quantity, so the caller must first make sure that a decrease is covered.
void addTo(SqliteDb& db, qint64 businessId, const QVariantMap& godown, qint64 productId,
           qint64 deltaMicro) {
    if (godown.value(QStringLiteral("is_default")).toLongLong() == 1)
        return;  // the main godown holds the rest
    // In the conflict branch excluded.quantity_micro is the change that was to be inserted, so a
    // row of 5000000 given -2000000 ends at 3000000. SQLite accepts this conflict target only with
    // a unique index on (godown_id, product_id), which also keeps one row per godown and product.
    db.execute(QStringLiteral("INSERT INTO godown_stock (godown_id, business_id, product_id, "
                              "quantity_micro) VALUES (?, ?, ?, ?) "
                              "ON CONFLICT (godown_id, product_id) DO UPDATE "
                              "SET quantity_micro = quantity_micro + excluded.quantity_micro"),
               {godown.value(QStringLiteral("id")), businessId, productId, deltaMicro});
}

// All checks come before the first write. The product's total in products is never touched, so a
// move out of the main godown shows up only as a larger row elsewhere: with 12 in stock and 2 in
// another godown, moving 4 there makes its row 6 and leaves the main godown 12 - 6 = 6.
Reply transferStock(ActionContext& ctx) {
    const auto productId = RequestValues::integer(ctx.body.value(QStringLiteral("product_id")),
                                                  QStringLiteral("Invalid item"));
    if (!productId)
        throw ApiError(422, QStringLiteral("Choose the item and both godowns."));
    const sales::Product product =
        sales::product(ctx, ctx.body.value(QStringLiteral("product_id")));
    const QVariantMap from = godownOf(ctx, QStringLiteral("from_godown_id"));
    const QVariantMap to = godownOf(ctx, QStringLiteral("to_godown_id"));
    // With the same godown at both ends the two changes would cancel out, yet a transfer would
    // still be recorded.
    if (from.value(QStringLiteral("id")) == to.value(QStringLiteral("id")))
        throw ApiError(422, QStringLiteral("Choose two different godowns."));
    const std::optional<Money> quantity = RequestValues::money(
        ctx.body.value(QStringLiteral("quantity")), QStringLiteral("Quantity must be a number"));
    // A negative quantity would pass the held check below and move stock the opposite way, so the
    // sign has to be settled here.
    if (!quantity || !quantity->isPositive())
        throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    if (db.scalar(QStringLiteral("SELECT track_stock FROM products WHERE id = ?"), {product.id})
            .toLongLong() != 1)
        throw ApiError(422, QStringLiteral("%1 does not track stock.").arg(product.name));
    const qint64 held = heldIn(db, business, from, product.id);
    if (quantity->units() > held) {
        // The main godown's remainder can be below zero, so the message shows 0 in that case
        // instead of a negative holding.
        throw ApiError(422, QStringLiteral("%1 holds only %2 %3 of %4.")
                                .arg(from.value(QStringLiteral("name")).toString(),
                                     Money::fromUnits(std::max<qint64>(held, 0)).toString(),
                                     product.unit, product.name));
    }
    // The two changes are equal and opposite, so the stock over all godowns stays the same. When
    // one end is the main godown its call writes nothing, and the other row alone carries the
    // move.
    addTo(db, business, from, product.id, -quantity->units());
    addTo(db, business, to, product.id, quantity->units());
    // Drops the row of a godown that was just emptied, such as 6000000 - 6000000. The readers
    // treat a missing row and a zero row alike.
    db.execute(
        QStringLiteral("DELETE FROM godown_stock WHERE product_id = ? AND quantity_micro = 0"),
        {product.id});
    // The godown names are stored beside the ids so that listTransfers can show them without
    // looking up godowns, even after a rename or deletion. The date is today's, not one taken from
    // the request.
    db.execute(QStringLiteral("INSERT INTO stock_transfers (business_id, date, product_id, "
                              "from_godown_id, to_godown_id, from_name, to_name, quantity_micro, "
                              "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {business, sales::today(ctx), product.id, from.value(QStringLiteral("id")),
                to.value(QStringLiteral("id")), from.value(QStringLiteral("name")),
                to.value(QStringLiteral("name")), quantity->units(),
                sales::trimmed(ctx.body, QStringLiteral("notes"))});
    return Reply::ok(QStringLiteral("Stock transferred"));
}

// Batches of batch-tracked products with stock left whose expiry falls within
// `days` days from today, expired ones included, earliest expiry first. A
// batch is valued at what its purchase lines cost before GST. Every batch,
// never a page of them: the totals count them all.
Reply expiryReport(ActionContext& ctx) {
    const auto days = RequestValues::integerFromText(ctx.param(QStringLiteral("days")),
                                                     QStringLiteral("Days must be a whole number"));
    // Without a days parameter the window is 90. A window of 0 still lists batches expiring today
    // and those already expired.
    const qint64 window = days.value_or(90);
    if (window < 0 || window > 3660)
        throw ApiError(422, QStringLiteral("Days must be from 0 to 3660"));
    const QString today = sales::today(ctx);
    // The inner query groups purchase lines by product, batch number and expiry date, so the same
    // batch number with two dates makes two rows, and it subtracts the allocations that match all
    // three. Lines of deleted bills and lines with no expiry date are left out. An expiry text
    // julianday cannot read gives NULL, which fails the window test and drops the row. The values
    // bind in the order the question marks appear: today for days_left, the business, then today
    // and the window for the filter.
    const auto rows = ctx.db().query(
        QStringLiteral(
            "SELECT x.*, x.received_micro - x.taken_micro AS left_micro, "
            "CAST(julianday(x.expiry_date) - julianday(?) AS INTEGER) AS days_left FROM ("
            "SELECT p.name AS product_name, p.unit, p.mrp_paise, i.batch_no, i.expiry_date, "
            "SUM(i.quantity_micro) AS received_micro, SUM(i.taxable_paise) AS cost_paise, "
            "COALESCE((SELECT SUM(a.quantity_micro) FROM batch_allocations a "
            "WHERE a.product_id = i.product_id AND a.batch_no = i.batch_no "
            "AND a.expiry_date = i.expiry_date AND a.business_id = b.business_id), 0) "
            "AS taken_micro "
            "FROM purchase_bill_items i JOIN purchase_bills b ON b.id = i.bill_id "
            "JOIN products p ON p.id = i.product_id "
            "WHERE b.business_id = ? AND b.deleted_at IS NULL AND p.track_batch = 1 "
            "AND i.expiry_date <> '' GROUP BY i.product_id, i.batch_no, i.expiry_date) x "
            "WHERE x.received_micro > x.taken_micro AND "
            "julianday(x.expiry_date) - julianday(?) <= ? "
            "ORDER BY x.expiry_date, x.product_name COLLATE NOCASE, x.batch_no"),
        {today, ctx.caller.businessId, today, window});
    QJsonArray data;
    qint64 expiredCount = 0, expiredPaise = 0, expiringPaise = 0;
    for (const QVariantMap& r : rows) {
        const qint64 left = r.value(QStringLiteral("left_micro")).toLongLong();
        const qint64 received = r.value(QStringLiteral("received_micro")).toLongLong();
        const qint64 cost = r.value(QStringLiteral("cost_paise")).toLongLong();
        // left ≤ received, so the product fits 128 bits; rounded half away from zero.
        const __int128 scaled = __int128(cost) * left * 2 / received;
        // scaled is twice the value, cut to a whole number, so adding 1 with its sign before
        // halving rounds to the nearest paisa. With a cost of 1001 paise and 2 of 4 units left,
        // scaled is 1001 and the value (1001 + 1) / 2 = 501. With a cost of 100 and 1 of 3 left,
        // scaled is 66 and the value 33.
        const qint64 value = qint64((scaled + (scaled >= 0 ? 1 : -1)) / 2);
        const qint64 daysLeft = r.value(QStringLiteral("days_left")).toLongLong();
        // A batch expiring today has 0 days left and does not count as expired yet.
        if (daysLeft < 0) {
            ++expiredCount;
            expiredPaise += value;
        }
        // Expired batches are added here as well, so expired_value is a part of expiring_value and
        // the two must not be summed.
        expiringPaise += value;
        // A product without an MRP gives JSON null, which keeps it apart from an MRP of 0.
        const QVariant mrp = r.value(QStringLiteral("mrp_paise"));
        data.append(QJsonObject{
            {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
            {QStringLiteral("batch_no"), r.value(QStringLiteral("batch_no")).toString()},
            {QStringLiteral("expiry_date"), r.value(QStringLiteral("expiry_date")).toString()},
            {QStringLiteral("days_left"), daysLeft},
            {QStringLiteral("quantity"), microNumber(left)},
            {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
            {QStringLiteral("mrp"),
             mrp.isNull() ? QJsonValue() : QJsonValue(rupees(mrp.toLongLong()))},
            {QStringLiteral("stock_value"), rupees(value)},
        });
    }
    // days returns the window actually used, so a request that named none can see that 90 applied.
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("data"), data},
                      {QStringLiteral("days"), window},
                      {QStringLiteral("expired_count"), expiredCount},
                      {QStringLiteral("expired_value"), rupees(expiredPaise)},
                      {QStringLiteral("expiring_value"), rupees(expiringPaise)}});
}

}  // namespace

// The handlers above sit in an unnamed namespace, so this function is how the rest of the program
// reaches them. Actions that only read are registered for GET, and the three that write for POST.
void registerGodownActions(ActionRegistry& registry) {
    registry.add(kModule, {
                              {"godowns", Method::Get, listGodowns},
                              {"godown_stock", Method::Get, godownStock},
                              {"transfers", Method::Get, listTransfers},
                              {"save_godown", Method::Post, saveGodown},
                              {"delete_godown", Method::Post, deleteGodown},
                              {"transfer_stock", Method::Post, transferStock},
                              {"expiry_report", Method::Get, expiryReport},
                          });
}

}  // namespace srv
