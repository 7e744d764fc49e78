// /purchase.php purchase orders: list, detail, create, update, delete, goods
// receipt and purchase returns; debit notes.
//
// An order moves no stock. Receiving goods makes a bill at the order's prices
// for the quantities received (stock in, vendor balance +), books what was
// paid and draws on the vendor's advance; the order turns "PARTIAL" or
// "RECEIVED". A return takes stock back out and raises a debit note for
// quantity × price × (1 + GST/100), lowering the vendor's balance.

#include "core/database/sqlite_db.h"
#include "modules/paged_list.h"
#include "modules/purchase_common.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/party_balances.h"
#include "store/stock_moves.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>

#include <limits>

namespace srv::purchase {

using sales::isoDate;
using sales::microNumber;
using sales::requiredId;
using sales::today;
using sales::trimmed;

namespace {

// The status of an order against which nothing counts as received. refreshOrderStatus writes it,
// and requireEditable and receiveGoods compare with it. createOrder writes no status at all, so
// the column's default has to be this same text for a new order to be editable.
const QString kPending = QStringLiteral("PENDING");

// One order line as the request gives it, not yet stored. The three Money figures go into the
// _micro columns through units(), and the amounts in paise are worked out later, in writeOrder.
struct OrderLine {
    qint64 productId = 0;  // 0: free text
    QString productName, description, unit;
    Money quantity, price, gstRate;
};

// The whole content of a create or update request after checking. It is never a partial change:
// writeOrder replaces everything the order held with what is here.
struct OrderDraft {
    Vendor vendor;
    QString date, deliveryDate, notes;
    QList<OrderLine> lines;
};

// Reads and checks the body that createOrder and updateOrder share. Every refusal is thrown from
// here, before an order number is drawn or writeOrder touches a row, so a bad line late in the
// list leaves the stored lines as they were.
OrderDraft readOrder(ActionContext& ctx) {
    const QJsonObject& b = ctx.body;
    OrderDraft d;
    d.vendor = vendor(ctx, b.value(QStringLiteral("vendor_id")));
    d.date = isoDate(b.value(QStringLiteral("date")), today(ctx),
                     QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    d.deliveryDate = isoDate(b.value(QStringLiteral("delivery_date")), QString(),
                             QStringLiteral("Delivery date must be a date (YYYY-MM-DD)"));
    // Dates are compared as text, which works because YYYY-MM-DD has a fixed width with the year
    // first: 2024-03-09 sorts before 2024-03-10. A delivery on the order date passes. The empty
    // check is needed because an empty string sorts before every date and would be refused.
    if (!d.deliveryDate.isEmpty() && d.deliveryDate < d.date)
        throw ApiError(422, QStringLiteral("Delivery date cannot be before the order date."));
    d.notes = trimmed(b, QStringLiteral("notes"));
    // Made once before the loop and handed to each sales::product call, so that the lines share
    // it.
    sales::ProductsRead products = sales::productsNamed(ctx, b);
    sales::forEachItem(b, [&](const QJsonObject& item) {
        OrderLine line;
        line.description = trimmed(item, QStringLiteral("description"));
        const auto productId = RequestValues::integer(item.value(QStringLiteral("product_id")),
                                                      QStringLiteral("Invalid product"));
        // A missing product id and an id of 0 mean the same: a free-text line, stored with product
        // id 0.
        if (productId.value_or(0) != 0) {
            const sales::Product p =
                sales::product(ctx, item.value(QStringLiteral("product_id")), &products);
            // The name and unit come from the product, whatever the request sent, and are copied
            // onto the line. The order and the bills made from it read these copies.
            line.productId = p.id;
            line.productName = p.name;
            line.unit = p.unit;
        } else {
            // The description doubles as the line's product name, which the order shows, refusals
            // quote and receiveGoods copies to the bill, so it cannot be empty.
            if (line.description.isEmpty())
                throw ApiError(422, QStringLiteral("Describe each item without a product"));
            line.productName = line.description;
            line.unit = QStringLiteral("Pcs");
        }
        const sales::LineFigures f = sales::plainFigures(item);
        line.quantity = f.quantity;
        line.price = f.price;
        line.gstRate = f.gstRate;
        d.lines << line;
    });
    return d;
}

// Replaces all lines of an existing order row and rewrites its header and totals. The lines get
// new ids and fresh received and returned counters, and bill lines and debit note lines refer to
// the old ids. An existing order may therefore come here only after requireEditable has passed.
void writeOrder(SqliteDb& db, qint64 id, const OrderDraft& d) {
    // Filled in the order of the draft's lines, because the loop below pairs each draft line with
    // its computed amounts by index.
    QList<InvoiceLineInput> inputs;
    for (const OrderLine& l : d.lines) {
        InvoiceLineInput in;
        in.quantity = l.quantity;
        in.price = l.price;
        in.gstRate = l.gstRate;
        inputs << in;
    }
    const InvoiceTotals t = InvoiceMath::storedQuotation(inputs, false, false);
    db.execute(QStringLiteral("DELETE FROM purchase_order_items WHERE order_id = ?"), {id});
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const OrderLine& l = d.lines[i];
        const InvoiceLineAmounts& a = t.lines[i];
        // The loop index is stored as the position, which is what orderDetail sorts by. Quantity,
        // price and rate are stored in micro-units, amounts in paise.
        db.execute(QStringLiteral("INSERT INTO purchase_order_items (order_id, position, "
                                  "product_id, product_name, description, unit, quantity_micro, "
                                  "price_micro, gst_rate_micro, taxable_paise, gst_paise, "
                                  "total_paise) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, qint64(i), l.productId, l.productName, l.description, l.unit,
                    l.quantity.units(), l.price.units(), l.gstRate.units(), toPaise(a.taxable),
                    toPaise(a.gst), toPaise(a.total)});
    }
    // The vendor's name is copied next to the id, so lists show the order without reading the
    // vendor. A later rename does not reach it through this table until the order is saved again.
    db.execute(
        QStringLiteral("UPDATE purchase_orders SET vendor_id = ?, vendor_name = ?, date = ?, "
                       "delivery_date = ?, notes = ?, subtotal_paise = ?, "
                       "total_tax_paise = ?, total_paise = ?, "
                       "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
        {d.vendor.id, d.vendor.name, d.date, d.deliveryDate, d.notes, toPaise(t.subtotal),
         toPaise(t.totalGst), toPaise(t.grandTotal), id});
}

// Loads an order only when it belongs to the caller's business. An order of another business gets
// the same 404 as one that does not exist. Update, delete, receipt and return start here, and
// their later queries go by order id alone, relying on this check.
QVariantMap ownOrder(ActionContext& ctx, qint64 id) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM purchase_orders WHERE id = ? AND business_id = ?"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Purchase order not found (id=%1)").arg(id));
    return rows.first();
}

// Whether a live bill names this order. Deleted bills do not count. The query selects a constant,
// so a null result can only mean that no row matched.
bool hasLinkedBill(SqliteDb& db, qint64 orderId) {
    return !db.scalar(QStringLiteral("SELECT 1 FROM purchase_bills WHERE purchase_order_id = ? "
                                     "AND deleted_at IS NULL LIMIT 1"),
                      {orderId})
                .isNull();
}

// Only a "PENDING" order that no bill came from may change.
void requireEditable(SqliteDb& db, const QVariantMap& order) {
    const QString number = order.value(QStringLiteral("order_number")).toString();
    const QString status = order.value(QStringLiteral("status")).toString();
    if (status != kPending)
        throw ApiError(
            409,
            QStringLiteral("Purchase order %1 is %2 and cannot be changed.").arg(number, status));
    // Checked apart from the status because the two have different sources: the status is worked
    // out from the line counters, this looks at the bills themselves.
    if (hasLinkedBill(db, order.value(QStringLiteral("id")).toLongLong()))
        throw ApiError(409, QStringLiteral("Goods were received against purchase order %1; it "
                                           "cannot be changed.")
                                .arg(number));
}

// Expects a row selected with kOrderColumns. The two quantities come from its ordered_micro and
// received_micro aliases; a plain SELECT * row has neither and would show both as 0, without an
// error.
QJsonObject orderRowJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    return QJsonObject{
        {QStringLiteral("id"), value("id")},
        {QStringLiteral("vendor_id"), value("vendor_id")},
        {QStringLiteral("vendor_name"), text("vendor_name")},
        {QStringLiteral("order_number"), text("order_number")},
        {QStringLiteral("date"), text("date")},
        {QStringLiteral("delivery_date"), text("delivery_date")},
        {QStringLiteral("ordered_quantity"), microNumber(value("ordered_micro"))},
        {QStringLiteral("received_quantity"), microNumber(value("received_micro"))},
        {QStringLiteral("total"), rupees(value("total_paise"))},
        {QStringLiteral("status"), text("status")},
        {QStringLiteral("notes"), text("notes")},
    };
}

// The columns for orderRowJson. They need the order table aliased as "o" in the query. COALESCE
// gives 0 for an order without lines. The sums run across units, so 10 Pcs and 5 Kg count as 15,
// and received quantities are not capped here as they are in refreshOrderStatus.
const QString kOrderColumns = QStringLiteral(
    "o.*, (SELECT COALESCE(SUM(quantity_micro), 0) FROM purchase_order_items i "
    "WHERE i.order_id = o.id) AS ordered_micro, (SELECT COALESCE(SUM(received_micro), 0) "
    "FROM purchase_order_items i WHERE i.order_id = o.id) AS received_micro");

// The number at the end of an order number, in SQL: the expression of the
// index purchase_orders_counter, word for word.
const QString kOrderCounterSql = QStringLiteral(
    "CAST(substr(order_number, length(rtrim(order_number, '0123456789')) + 1) AS INTEGER)");

// The orders of the business a search matches, as a subquery of ids with its
// parameters: a vendor whose name holds the text, an order number that starts
// with it, or, for digits, the order whose number ends in that counter
// ("17" and "0017" find PO-0017). Each part reads an index, so a search costs
// the orders it finds, not every order of the business.
QPair<QString, QVariantList> orderSearch(qint64 business, const QString& query) {
    // UNION also drops duplicates, so an order found by both vendor and number appears once.
    // INDEXED BY makes SQLite refuse the statement when the named index is missing or unusable, so
    // renaming or dropping one of these indexes breaks the search rather than slowing it.
    QString sql = QStringLiteral(
        "SELECT id FROM purchase_orders INDEXED BY purchase_orders_vendor "
        "WHERE business_id = ? AND vendor_id IN (SELECT id FROM parties WHERE business_id = ? "
        "AND type = 'vendor' AND name LIKE ? ESCAPE '\\') "
        "UNION "
        "SELECT id FROM purchase_orders INDEXED BY purchase_orders_number "
        "WHERE business_id = ? AND order_number >= ? COLLATE NOCASE "
        "AND order_number < ? COLLATE NOCASE");
    static const char32_t kLast = 0x10FFFF;  // after every character a number may go on with
    // The values follow the placeholders in order. The number is matched as a range, from the text
    // itself up to the text plus the last character: "PO-00" takes in PO-0017 but not PO-1. Unlike
    // the LIKE pattern for names, the range needs no escaping.
    QVariantList params{business, business, likePattern(query),
                        business, query,    query + QString::fromUcs4(&kLast, 1)};
    bool digits = false;
    // Any 18 digits fit a qint64, whose largest value has 19, so the size limit rules out
    // overflow. Leading zeros are dropped by the conversion: "0017" gives 17. Longer text leaves
    // `digits` false and is searched only as a name or number. The sign checks are there because
    // toLongLong would read "+17" as 17.
    const qint64 counter = query.size() <= 18 ? query.toLongLong(&digits) : 0;
    if (digits && counter > 0 && !query.startsWith(QLatin1Char('+')) &&
        !query.startsWith(QLatin1Char('-'))) {
        // SQLite uses an index on an expression only for the same expression, so the text is taken
        // from the shared constant. With INDEXED BY, a difference would be an error.
        sql += QStringLiteral(
                   " UNION SELECT id FROM purchase_orders INDEXED BY purchase_orders_counter "
                   "WHERE business_id = ? AND %1 = ?")
                   .arg(kOrderCounterSql);
        params << business << counter;
    }
    return {sql, params};
}

// Builds one FROM and WHERE tail with its parameters. Each condition is added together with its
// values, because the placeholders are bound by position: adding a condition without its value in
// the same step shifts every later one.
Reply listOrders(ActionContext& ctx) {
    QString from = QStringLiteral("FROM purchase_orders o WHERE o.business_id = ? ");
    QVariantList params{ctx.caller.businessId};
    const QString query = ctx.param(QStringLiteral("query")).trimmed();
    if (!query.isEmpty()) {
        const auto [matches, matchParams] = orderSearch(ctx.caller.businessId, query);
        from += QStringLiteral("AND o.id IN (%1) ").arg(matches);
        params << matchParams;
    }
    // Raised to capitals to match the stored statuses, so "partial" works. A status that no order
    // has gives an empty list, not an error.
    const QString status = ctx.param(QStringLiteral("status")).toUpper();
    if (!status.isEmpty()) {
        from += QStringLiteral("AND o.status = ? ");
        params << status;
    }
    const QString invalidDate = QStringLiteral("Dates must be dates (YYYY-MM-DD)");
    const QString dateFrom = isoDate(ctx.param(QStringLiteral("from")), QString(), invalidDate);
    const QString dateTo = isoDate(ctx.param(QStringLiteral("to")), QString(), invalidDate);
    // An absent date leaves its condition out. Both bounds are inclusive: from 2024-04-01 to
    // 2024-04-30 keeps orders of the first and of the last day.
    if (!dateFrom.isEmpty()) {
        from += QStringLiteral("AND o.date >= ? ");
        params << dateFrom;
    }
    if (!dateTo.isEmpty()) {
        from += QStringLiteral("AND o.date <= ? ");
        params << dateTo;
    }
    // The id breaks ties between orders of one date. Without it, their order could differ between
    // two page requests, and an order could be repeated or skipped.
    return pagedList(ctx, kOrderColumns, from, params, QStringLiteral("o.date DESC, o.id DESC"),
                     orderRowJson);
}

// Pending is ordered less received, never below 0, and returns do not reopen it. With 10 ordered,
// 6 received and 2 returned, pending is 4 and net received is 6 − 2 = 4.
QJsonObject orderItemJson(const QVariantMap& r) {
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    const qint64 quantity = value("quantity_micro");
    const qint64 received = value("received_micro");
    const qint64 returned = value("returned_micro");
    return QJsonObject{
        {QStringLiteral("id"), value("id")},
        {QStringLiteral("product_id"), value("product_id")},
        {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
        {QStringLiteral("description"), r.value(QStringLiteral("description")).toString()},
        {QStringLiteral("quantity"), microNumber(quantity)},
        {QStringLiteral("received_quantity"), microNumber(received)},
        {QStringLiteral("pending_quantity"), microNumber(std::max<qint64>(0, quantity - received))},
        {QStringLiteral("returned_quantity"), microNumber(returned)},
        {QStringLiteral("net_received_quantity"), microNumber(received - returned)},
        {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
        {QStringLiteral("price"), microNumber(value("price_micro"))},
        {QStringLiteral("gst_rate"), microNumber(value("gst_rate_micro"))},
        {QStringLiteral("total"), rupees(value("total_paise"))},
    };
}

// Answers with the order's head, the live bills made from it and its lines. The head's query
// checks the business, which also covers the two later queries that go by order id alone.
Reply orderDetail(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    SqliteDb& db = ctx.db();
    const auto rows = db.query(
        QStringLiteral("SELECT %1 FROM purchase_orders o WHERE o.id = ? AND o.business_id = ?")
            .arg(kOrderColumns),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Purchase order not found (id=%1)").arg(id));
    const QVariantMap& r = rows.first();
    QJsonObject order = orderRowJson(r);
    order.insert(QStringLiteral("receipt_status"), order.value(QStringLiteral("status")));
    // This is the vendor's advance, not one kept for this order, so it is the same figure on each
    // order of that vendor.
    order.insert(QStringLiteral("available_advance"),
                 rupees(availableAdvancePaise(db, ctx.caller.businessId,
                                              r.value(QStringLiteral("vendor_id")).toLongLong())));
    QJsonArray linked;
    for (const QVariantMap& b : db.query(QStringLiteral("SELECT * FROM purchase_bills WHERE "
                                                        "purchase_order_id = ? AND deleted_at IS "
                                                        "NULL ORDER BY date, id"),
                                         {id})) {
        // The full bill row is built and six of its keys are kept, so the due amount and payment
        // status are worked out by the same code as in the bill list.
        const QJsonObject bill = billJson(b);
        QJsonObject row;
        for (const char* key :
             {"id", "invoice_number", "date", "payment_status", "due_amount", "total"})
            row.insert(QLatin1String(key), bill.value(QLatin1String(key)));
        linked.append(row);
    }
    // Lines are written as they are read: an order may hold thousands.
    Reply reply = Reply::ok(QStringLiteral("OK"), {{QStringLiteral("order"), order},
                                                   {QStringLiteral("linked_invoices"), linked}});
    // The id is captured by value and the lines are read through the database handed to the
    // function. It must not capture this function's locals by reference, since it can run after
    // the function has returned.
    reply.withRows(QStringLiteral("items"), [id](SqliteDb& lines) {
        return rowsRead(lines,
                        QStringLiteral("SELECT * FROM purchase_order_items WHERE order_id = ? "
                                       "ORDER BY position"),
                        {id}, orderItemJson);
    });
    return reply;
}

// Puts in a bare row first, because the lines need the order's id, then lets writeOrder fill in
// the rest as it does for an update. The number is drawn only once the body has passed its checks.
Reply createOrder(ActionContext& ctx) {
    const OrderDraft d = readOrder(ctx);
    SqliteDb& db = ctx.db();
    const QString number = sales::nextNumber(
        db, ctx.caller.businessId, QStringLiteral("purchase_order"), QStringLiteral("PO"));
    db.execute(QStringLiteral("INSERT INTO purchase_orders (business_id, order_number, vendor_id, "
                              "date) VALUES (?, ?, ?, ?)"),
               {ctx.caller.businessId, number, d.vendor.id, d.date});
    // Has to be read before writeOrder, whose line inserts change the last inserted row id.
    const qint64 id = db.lastInsertRowId();
    writeOrder(db, id, d);
    return Reply::ok(
        QStringLiteral("Purchase order %1 created").arg(number),
        {{QStringLiteral("order"),
          QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("order_number"), number}}}});
}

// A full replacement: lines left out of the request are dropped and the order number stays.
// Ownership and editability are checked before the body is read, so an order that cannot change
// answers 404 or 409 even when the body is also wrong.
Reply updateOrder(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid order id"));
    const QVariantMap order = ownOrder(ctx, id);
    requireEditable(ctx.db(), order);
    const OrderDraft d = readOrder(ctx);
    writeOrder(ctx.db(), id, d);
    return Reply::ok(QStringLiteral("Purchase order updated"));
}

Reply deleteOrder(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap order = ownOrder(ctx, id);
    requireEditable(ctx.db(), order);
    // Notes of returns keep their amounts; they only lose the link.
    ctx.db().execute(QStringLiteral("UPDATE debit_notes SET purchase_order_id = NULL "
                                    "WHERE purchase_order_id = ?"),
                     {id});
    // Comes after the notes have let go of the order, so none of them is left pointing at an id
    // that is gone.
    ctx.db().execute(QStringLiteral("DELETE FROM purchase_orders WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Purchase order %1 deleted")
                         .arg(order.value(QStringLiteral("order_number")).toString()));
}

// The quantities asked per order line, checked against the order: each
// `order_item_id` must be one of its lines and each quantity above 0. A line
// may be named more than once; its quantities are then checked together.
struct AskedLines {
    QList<QPair<QVariantMap, Money>> items;  // in the order sent
    QHash<qint64, qint64> totals;            // order line id → micro-units asked in all
};

// Shared by goods receipt and purchase returns. It checks only the form of the request; how much a
// line allows differs between the two, so each passes its own limit to checkTotals. The caller
// must have been through ownOrder, since the lines are read by order id alone.
AskedLines askedLines(ActionContext& ctx, qint64 orderId) {
    const QJsonValue items = ctx.body.value(QStringLiteral("items"));
    if (!items.isArray() || items.toArray().isEmpty())
        throw ApiError(422, QStringLiteral("Enter a quantity for at least one item"));
    sales::checkLineCount(items.toArray().size());
    QHash<qint64, QVariantMap> lines;
    // All lines are read once, and each asked item gets a copy of its row. These copies show the
    // counters as they stood before the request: a line named twice carries the same received and
    // returned figures both times.
    for (const QVariantMap& l : ctx.db().query(
             QStringLiteral("SELECT * FROM purchase_order_items WHERE order_id = ?"), {orderId}))
        lines.insert(l.value(QStringLiteral("id")).toLongLong(), l);
    AskedLines out;
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each item must be an object"));
        const QJsonObject item = v.toObject();
        const qint64 lineId = requiredId(item.value(QStringLiteral("order_item_id")),
                                         QStringLiteral("Invalid order item"));
        if (!lines.contains(lineId))
            throw ApiError(422,
                           QStringLiteral("Item %1 is not on this purchase order").arg(lineId));
        const auto quantity = RequestValues::money(item.value(QStringLiteral("quantity")),
                                                   QStringLiteral("Quantity must be a number"));
        // A missing quantity is refused in the same way as zero or a negative one.
        if (!quantity || !quantity->isPositive())
            throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
        out.items << qMakePair(lines.value(lineId), *quantity);
        // Held at the largest whole number rather than let many large quantities wrap.
        qint64& total = out.totals[lineId];
        // The test is made by subtraction because adding first could already overflow, which is
        // undefined for signed numbers. The total starts at 0 and only positive quantities get
        // this far, so the subtraction itself cannot overflow. A total held at the maximum is
        // still larger than any realistic room and is refused by checkTotals.
        total = quantity->units() > std::numeric_limits<qint64>::max() - total
                    ? std::numeric_limits<qint64>::max()
                    : total + quantity->units();
    }
    return out;
}

// Refuses the request when, for any line, all it asks is more than `room`
// allows (the same line named twice counts once with both quantities).
template <typename Room>
void checkTotals(const AskedLines& asked, Room room, const QString& refusal) {
    // With 10 left on a line named twice, for 6 and for 5, the total of 11 is compared with 10 and
    // the first mention already refuses the request. Comparing each quantity alone would let both
    // through. A total equal to what is left passes.
    for (const auto& [line, quantity] : asked.items) {
        const qint64 left = room(line);
        if (asked.totals.value(line.value(QStringLiteral("id")).toLongLong()) > left)
            throw ApiError(422, refusal.arg(Money::fromUnits(std::max<qint64>(0, left)).toString(),
                                            line.value(QStringLiteral("product_name")).toString()));
    }
}

// Works out the status from the stored line counters, so it must run after they are updated. MIN
// with two arguments caps each line: with two lines of 10, receipts of 12 and 8 count as 10 + 8 =
// 18 of 20, so a surplus on one line cannot hide a shortage on another. Without lines, the sums
// are null and read as 0.
void refreshOrderStatus(SqliteDb& db, qint64 orderId) {
    const auto r = db.query(QStringLiteral("SELECT SUM(quantity_micro) AS q, "
                                           "SUM(MIN(received_micro, quantity_micro)) AS r "
                                           "FROM purchase_order_items WHERE order_id = ?"),
                            {orderId})
                       .first();
    const qint64 ordered = r.value(QStringLiteral("q")).toLongLong();
    const qint64 received = r.value(QStringLiteral("r")).toLongLong();
    // The test for nothing received comes first, so an order of 0 out of 0 is pending, not
    // received. Returned quantities play no part: sending goods back does not reopen an order.
    const QString status = received <= 0         ? kPending
                           : received >= ordered ? QStringLiteral("RECEIVED")
                                                 : QStringLiteral("PARTIAL");
    db.execute(QStringLiteral("UPDATE purchase_orders SET status = ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {status, orderId});
}

// Turns part or all of an order into a bill. The steps depend on each other: the line counters are
// raised as the bill draft is built, the bill is inserted, the payment is booked against its due,
// the advance is drawn on what is still due, and last the order's status is worked out from the
// counters.
Reply receiveGoods(ActionContext& ctx) {
    const qint64 orderId =
        requiredId(ctx.body.value(QStringLiteral("order_id")), QStringLiteral("Invalid order id"));
    const QVariantMap order = ownOrder(ctx, orderId);
    const QString number = order.value(QStringLiteral("order_number")).toString();
    const QString status = order.value(QStringLiteral("status")).toString();
    if (status != kPending && status != QLatin1String("PARTIAL"))
        throw ApiError(409, QStringLiteral("Purchase order %1 is %2; nothing more can be received.")
                                .arg(number, status));
    const AskedLines asked = askedLines(ctx, orderId);
    checkTotals(
        asked,
        [](const QVariantMap& line) {
            // Goods sent back do not make room for more: with 10 ordered, 10 received and 3
            // returned, nothing is left to receive.
            return line.value(QStringLiteral("quantity_micro")).toLongLong() -
                   line.value(QStringLiteral("received_micro")).toLongLong();
        },
        QStringLiteral("Only %1 of %2 is still to be received."));
    const qint64 amountPaid =
        RequestValues::nonNegativePaise(ctx.body.value(QStringLiteral("amount_paid")),
                                        QStringLiteral("Amount paid must be a number"),
                                        QStringLiteral("Amount paid cannot be negative"))
            .value_or(0);
    // The bill's rules for the payment mode: on Credit nothing is paid now;
    // in any other mode the amount paid now, or the whole bill when none is
    // given.
    QString mode = trimmed(ctx.body, QStringLiteral("payment_mode"));
    if (mode.isEmpty())
        mode = QStringLiteral("Credit");
    if (sales::isCredit(mode) && amountPaid > 0)
        throw ApiError(422, QStringLiteral("A receipt on Credit pays nothing now. Choose how the "
                                           "₹%1 was paid, or leave the amount paid at 0.")
                                .arg(sales::moneyText(amountPaid)));
    const QString invalidDate = QStringLiteral("Date must be a date (YYYY-MM-DD)");

    SqliteDb& db = ctx.db();
    BillDraft d;
    // The vendor is looked up again by the order's vendor id, so the bill carries the vendor's
    // present details and not the name copied onto the order. A vendor that is no longer there
    // refuses the receipt.
    d.vendor = vendor(ctx, order.value(QStringLiteral("vendor_id")).toLongLong());
    d.date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx), invalidDate);
    d.vendorInvoice = trimmed(ctx.body, QStringLiteral("vendor_invoice"));
    d.paymentMode = mode;
    d.notes = trimmed(ctx.body, QStringLiteral("notes"));
    // Worked out at receipt because an order does not record it. When either side's state is
    // unknown, the bill is treated as within one state.
    d.interState = interStateByPlace(db, ctx.caller.businessId, d.vendor).value_or(false);
    d.roundOff = roundOffSetting(db, ctx.caller.businessId);
    d.purchaseOrderId = orderId;
    for (const auto& [line, quantity] : asked.items) {
        const qint64 lineId = line.value(QStringLiteral("id")).toLongLong();
        BillLine b;
        b.productId = line.value(QStringLiteral("product_id")).toLongLong();
        b.productName = line.value(QStringLiteral("product_name")).toString();
        b.unit = line.value(QStringLiteral("unit")).toString();
        b.unitUsed = b.unit;
        // Order lines hold no HSN code, so the bill takes the product's present one. A free-text
        // line keeps it empty.
        if (b.productId > 0)
            b.hsnCode = db.scalar(QStringLiteral("SELECT hsn_code FROM products WHERE id = ?"),
                                  {b.productId})
                            .toString();
        // An order line has a single unit, so the quantity that moves stock and the quantity that
        // is priced are the same here. insertBill needs both set.
        b.quantity = quantity;
        b.qtyDisplay = quantity;
        // Price and GST rate come from the stored order line. The request cannot change them at
        // receipt.
        b.price = Money::fromUnits(line.value(QStringLiteral("price_micro")).toLongLong());
        b.gstRate = Money::fromUnits(line.value(QStringLiteral("gst_rate_micro")).toLongLong());
        // The link that later tells returnedParts which bill brought this line's goods in. Without
        // it, a return could not be charged to the bill.
        b.orderItemId = lineId;
        d.lines << b;
        // Adds to the stored value instead of writing a sum taken from the line copy. A line named
        // twice, for 3 and for 4, therefore ends 7 higher; a sum from the copy would lose the 3.
        db.execute(QStringLiteral("UPDATE purchase_order_items SET received_micro = "
                                  "received_micro + ? WHERE id = ?"),
                   {quantity.units(), lineId});
    }
    // Not settled on insertion, because the payment below may be partial and may have its own
    // date.
    const qint64 billId = insertBill(ctx, d, false);
    if (!sales::isCredit(mode)) {
        const QString paidOn = isoDate(ctx.body.value(QStringLiteral("payment_date")), d.date,
                                       QStringLiteral("Payment date must be a date (YYYY-MM-DD)"));
        // The due is taken from the stored bill, not from the order's total, since TDS and
        // round-off can make the two differ.
        const qint64 due = Figures::billDue(
            db.query(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ?"), {billId})
                .first());
        if (due > 0)
            payBill(ctx, billId, amountPaid > 0 ? amountPaid : due, mode, paidOn);
    }
    // Has to follow the payment. With ₹1,000 due, ₹1,000 paid and an advance of ₹300, drawing the
    // advance first would leave ₹700 due, and payBill would refuse the amount as too much. It runs
    // for Credit receipts too.
    const qint64 advance = applyAdvance(ctx, billId, d.date);
    refreshOrderStatus(db, orderId);
    // Read after the payment and the advance, so the reply shows the bill with both taken into
    // account.
    const QJsonObject bill = savedBill(db, billId);
    return Reply::ok(
        QStringLiteral("Goods received; bill %1 created")
            .arg(bill.value(QStringLiteral("invoice_number")).toString()),
        {{QStringLiteral("invoice"), bill}, {QStringLiteral("advance_applied"), rupees(advance)}});
}

// Purchase returns and notes by amount draw from this one "DN" series, so their numbers do not
// collide.
QString nextDebitNumber(SqliteDb& db, qint64 businessId) {
    return sales::nextNumber(db, businessId, QStringLiteral("debit_note"), QStringLiteral("DN"));
}

// Debit notes naming one bill take back no more than its total together:
// refuses `amountPaise` more when the bill holds less.
void checkLeftOnBill(SqliteDb& db, qint64 billId, qint64 amountPaise) {
    const QVariantMap bill =
        db.query(QStringLiteral("SELECT bill_number, total_paise, debited_paise FROM "
                                "purchase_bills WHERE id = ?"),
                 {billId})
            .value(0);
    const qint64 left =
        Figures::leftToTakeBack(bill.value(QStringLiteral("total_paise")).toLongLong(),
                                bill.value(QStringLiteral("debited_paise")).toLongLong());
    // An amount equal to what is left passes, so a bill can be debited down to nothing.
    if (amountPaise > left)
        throw ApiError(422, QStringLiteral("Bill %1 has ₹%2 left to debit.")
                                .arg(bill.value(QStringLiteral("bill_number")).toString(),
                                     sales::moneyText(left)));
}

// What the note takes off the bill (its due, store/running/bill_debits.cpp).
void takeOffBill(SqliteDb& db, qint64 noteId, qint64 billId, qint64 amountPaise) {
    // A share can be 0, for example for goods priced at 0. Such a note gets no row, as it changes
    // nothing on the bill.
    if (amountPaise != 0)
        db.execute(QStringLiteral("INSERT INTO debit_note_bills (debit_note_id, bill_id, "
                                  "amount_paise) VALUES (?, ?, ?)"),
                   {noteId, billId, amountPaise});
}

// A returned line's goods, by the bill that brought them in.
struct ReturnedPart {
    qint64 billId = 0;  // 0: goods no live bill accounts for
    qint64 orderItemId = 0;
    qint64 productId = 0;
    NoteGst::ReturnLine goods;
};

// Sends `quantity` of the order line back out of the bills that brought it
// in by `date`, the latest first, each no more than it brought in less what
// returns already sent back of it. Goods a later bill brought in cannot go
// back that day: refused, naming the bill.
QList<ReturnedPart> returnedParts(SqliteDb& db, const QVariantMap& line, qint64 quantity,
                                  const QString& hsn, const QString& date) {
    const qint64 lineId = line.value(QStringLiteral("id")).toLongLong();
    // All parts of a line share its unit, price, rate and HSN code; only the bill and the quantity
    // differ from part to part.
    const auto part = [&](qint64 billId, qint64 micro) {
        return ReturnedPart{
            billId, lineId, line.value(QStringLiteral("product_id")).toLongLong(),
            NoteGst::ReturnLine{hsn, line.value(QStringLiteral("unit")).toString(), micro,
                                line.value(QStringLiteral("price_micro")).toLongLong(),
                                line.value(QStringLiteral("gst_rate_micro")).toLongLong()}};
    };
    QList<ReturnedPart> out;
    // One row a bill: what it billed for this order line less what earlier notes returned from it.
    // The comparison with the date sorts as 0 or 1, so bills dated on or before the return come
    // first, newest first, and later ones are reached only when those cannot cover the quantity.
    // ?1 and ?2 are numbered because each is used more than once.
    const auto bills = db.query(
        QStringLiteral("SELECT b.id AS id, b.bill_number AS number, b.date > ?2 AS later, "
                       "SUM(i.quantity_micro) - COALESCE((SELECT "
                       "SUM(r.quantity_micro) FROM debit_note_items r WHERE r.bill_id = b.id "
                       "AND r.order_item_id = ?1), 0) AS held FROM purchase_bills b "
                       "JOIN purchase_bill_items i ON i.bill_id = b.id "
                       "WHERE i.order_item_id = ?1 AND b.deleted_at IS NULL "
                       "GROUP BY b.id ORDER BY b.date > ?2, b.date DESC, b.id DESC"),
        {lineId, date});
    for (const QVariantMap& b : bills) {
        // For a return of 8 where the newest bill holds 5 and the one before it 10, this takes 5
        // and then 3. A bill with nothing left is skipped before its date is looked at, so an
        // empty later bill does not refuse the return.
        const qint64 take = std::min(quantity, b.value(QStringLiteral("held")).toLongLong());
        if (take <= 0)
            continue;
        if (b.value(QStringLiteral("later")).toBool())
            throw ApiError(422, QStringLiteral("A debit note cannot be dated before its bill %1.")
                                    .arg(b.value(QStringLiteral("number")).toString()));
        out << part(b.value(QStringLiteral("id")).toLongLong(), take);
        quantity -= take;
        if (quantity <= 0)
            return out;
    }
    // What no live bill covers, such as goods whose bill was deleted, still goes back, as a part
    // with bill 0. It reaches stock and the vendor's balance but comes off no bill.
    if (quantity > 0)
        out << part(0, quantity);
    return out;
}

// Splits the asked quantities over the bills that brought the goods, prices them, checks what each
// bill can still give back, then writes the note, its lines, the stock moves, the bill debits and
// the vendor's balance. The order's status is neither tested nor refreshed: the limit is what was
// received less what was returned, so a partly received order can have returns.
Reply createPurchaseReturn(ActionContext& ctx) {
    const qint64 orderId =
        requiredId(ctx.body.value(QStringLiteral("order_id")), QStringLiteral("Invalid order id"));
    const QVariantMap order = ownOrder(ctx, orderId);
    const AskedLines asked = askedLines(ctx, orderId);
    checkTotals(
        asked,
        [](const QVariantMap& line) {
            return line.value(QStringLiteral("received_micro")).toLongLong() -
                   line.value(QStringLiteral("returned_micro")).toLongLong();
        },
        QStringLiteral("Only %1 of %2 can be returned."));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    const qint64 vendorId = order.value(QStringLiteral("vendor_id")).toLongLong();
    QList<ReturnedPart> parts;
    for (const auto& [line, quantity] : asked.items) {
        const qint64 product = line.value(QStringLiteral("product_id")).toLongLong();
        const QString hsn =
            product > 0
                ? db.scalar(QStringLiteral("SELECT hsn_code FROM products WHERE id = ?"), {product})
                      .toString()
                : QString();
        parts << returnedParts(db, line, quantity.units(), hsn, date);
        db.execute(QStringLiteral("UPDATE purchase_order_items SET returned_micro = "
                                  "returned_micro + ? WHERE id = ?"),
                   {quantity.units(), line.value(QStringLiteral("id"))});
    }
    // Kept in the same order as the parts. The code below reads the note's lines and shares by the
    // part's index, so leaving a part out here would put amounts on the wrong goods.
    QList<NoteGst::ReturnLine> goods;
    for (const ReturnedPart& p : parts) goods << p.goods;
    // The goods go back at the order's prices, their GST under the heads the
    // vendor's place gives, as the bill that brought them in would have it.
    const NoteGst::Split gst = NoteGst::goodsReturned(
        goods, interStateByPlace(db, business, vendor(ctx, QJsonValue(vendorId))).value_or(false));
    // What the note takes off each bill: its goods' share of the note.
    QList<qint64> weights;
    // A part weighs its taxable value plus its tax: goods of ₹100 at 18% weigh 11,800 paise.
    for (const NoteGst::Line& l : gst.lines) weights << l.taxable + l.tax();
    const QList<qint64> shares = NoteGst::shares(gst.value(), weights);
    QMap<qint64, qint64> byBill;
    // Shares are added up by bill before the check. With ₹500 left on a bill, two parts of ₹300
    // would each pass alone, but together they are refused.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts[i].billId > 0)
            byBill[parts[i].billId] += shares[i];
    for (auto it = byBill.cbegin(); it != byBill.cend(); ++it)
        checkLeftOnBill(db, it.key(), it.value());
    const QString number = nextDebitNumber(db, business);
    // Its taxable value comes off purchases, its GST off the input tax, its
    // total off the vendor's balance and off the bills that brought the goods.
    db.execute(
        QStringLiteral("INSERT INTO debit_notes (business_id, debit_number, vendor_id, "
                       "vendor_name, date, amount_paise, taxable_paise, igst_paise, "
                       "cgst_paise, sgst_paise, reason, invoice_ref, purchase_order_id) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {business, number, vendorId, order.value(QStringLiteral("vendor_name")), date, gst.value(),
         gst.taxable, gst.igst, gst.cgst, gst.sgst, trimmed(ctx.body, QStringLiteral("reason")),
         order.value(QStringLiteral("order_number")), orderId});
    // Kept now because the inserts below change the last inserted row id.
    const qint64 noteId = db.lastInsertRowId();
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const ReturnedPart& p = parts[i];
        // A part without a bill is stored with a null bill id, so returnedParts does not count it
        // against any bill later. Free-text goods get a line too, which deleteDebitNote needs to
        // restore the order's counter, but no stock move.
        db.execute(QStringLiteral("INSERT INTO debit_note_items (debit_note_id, order_item_id, "
                                  "product_id, quantity_micro, bill_id) VALUES (?, ?, ?, ?, ?)"),
                   {noteId, p.orderItemId, p.productId, p.goods.qtyMicro,
                    p.billId > 0 ? QVariant(p.billId) : QVariant()});
        // The goods leave at what the vendor takes them back at.
        if (p.productId > 0)
            StockMoves::move(db, business, p.productId, -p.goods.qtyMicro,
                             QStringLiteral("purchase_return"), StockMoves::Source::Document,
                             noteId, date, {}, -gst.lines[i].taxable);
    }
    for (auto it = byBill.cbegin(); it != byBill.cend(); ++it)
        takeOffBill(db, noteId, it.key(), it.value());
    // The whole note comes off the balance, including goods that no bill accounts for, so this can
    // be more than the bills lose together.
    PartyBalances::move(db, business, vendorId, -gst.value());
    return Reply::ok(QStringLiteral("Debit note %1 created").arg(number),
                     {{QStringLiteral("debit_number"), number}});
}

// The vendor's name is given under two keys, vendor_name and party_name, with the same value.
QJsonObject debitNoteJson(const QVariantMap& r) {
    const QString vendorName = r.value(QStringLiteral("vendor_name")).toString();
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("debit_number"), r.value(QStringLiteral("debit_number")).toString()},
        {QStringLiteral("vendor_id"), r.value(QStringLiteral("vendor_id")).toLongLong()},
        {QStringLiteral("vendor_name"), vendorName},
        {QStringLiteral("party_name"), vendorName},
        {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
        {QStringLiteral("amount"), rupees(r.value(QStringLiteral("amount_paise")).toLongLong())},
        {QStringLiteral("reason"), r.value(QStringLiteral("reason")).toString()},
        {QStringLiteral("invoice_ref"), r.value(QStringLiteral("invoice_ref")).toString()},
    };
}

Reply listDebitNotes(ActionContext& ctx) {
    return sales::newestFirst(ctx, QStringLiteral("debit_notes"), QString(), {}, debitNoteJson);
}

// The live bill of the vendor a debit note's reference names (case aside):
// the bill of ours with that number, else the one bill of the vendor whose
// own number it is. A reference naming several of the vendor's bills by
// the vendor's number, or our number of another vendor's bill, is refused
// in words naming them; 0 when it names no bill (a free reference).
qint64 namedBill(SqliteDb& db, qint64 businessId, const Vendor& v, const QString& ref,
                 const QString& date) {
    // Has to stop here: bills may be stored without a vendor invoice number, and an empty
    // reference would match them below.
    if (ref.isEmpty())
        return 0;
    // Every match is returned through this check, so a bill is never named by a note dated before
    // it. A note of the same day passes.
    const auto dated = [&](const QVariantMap& bill) {
        const QString number = bill.value(QStringLiteral("bill_number")).toString();
        if (date < bill.value(QStringLiteral("date")).toString())
            throw ApiError(
                422,
                QStringLiteral("A debit note cannot be dated before its bill %1.").arg(number));
        return bill.value(QStringLiteral("id")).toLongLong();
    };
    // Our numbers are one a bill in a business (case aside).
    const QList<QVariantMap> ours =
        db.query(QStringLiteral("SELECT id, bill_number, vendor_id, date FROM purchase_bills "
                                "WHERE business_id = ? AND bill_number = ? COLLATE NOCASE "
                                "AND deleted_at IS NULL"),
                 {businessId, ref});
    // A match on our number settles it only when the bill is this vendor's. Otherwise the search
    // goes on, since the same text may be this vendor's own number on another bill; the refusal
    // for a bill of another vendor waits until that has failed.
    if (!ours.isEmpty() && ours.first().value(QStringLiteral("vendor_id")).toLongLong() == v.id)
        return dated(ours.first());
    // One match is enough to accept and two are enough to refuse. The limit only keeps the list
    // short, and the message names the first five at most.
    const QList<QVariantMap> theirs = db.query(
        QStringLiteral("SELECT id, bill_number, date FROM purchase_bills WHERE vendor_id = ? "
                       "AND business_id = ? AND vendor_invoice = ? COLLATE NOCASE "
                       "AND deleted_at IS NULL ORDER BY date, id LIMIT 6"),
        {v.id, businessId, ref});
    if (theirs.size() == 1)
        return dated(theirs.first());
    if (theirs.size() > 1) {
        QStringList numbers;
        for (const QVariantMap& b : theirs.mid(0, 5))
            numbers << b.value(QStringLiteral("bill_number")).toString();
        throw ApiError(422, QStringLiteral("%1's bill number %2 is on more than one of our bills "
                                           "(%3); name the bill by our number.")
                                .arg(v.name, ref, numbers.join(QStringLiteral(", "))));
    }
    if (!ours.isEmpty())
        throw ApiError(
            422, QStringLiteral("Bill %1 is not a bill of %2.")
                     .arg(ours.first().value(QStringLiteral("bill_number")).toString(), v.name));
    return 0;
}

// A debit note from the note form: an amount for a vendor, with no lines
// (insertDebitNote). Its whole amount comes off purchases, as the form's
// Purchase Return voucher books it, with no GST, unless its reference names
// one of the vendor's bills.
Reply createDebitNote(ActionContext& ctx) {
    const Vendor v = vendor(ctx, ctx.body.value(QStringLiteral("vendor_id")));
    const auto amount =
        RequestValues::paise(RequestValues::text(ctx.body, QStringLiteral("amount")).trimmed(),
                             QStringLiteral("Amount must be a number"));
    // The amount must be positive because insertDebitNote moves the vendor's balance by its
    // negative: an amount below 0 would raise what is owed.
    if (!amount || *amount <= 0)
        throw ApiError(422, QStringLiteral("Amount must be more than 0"));
    // The form gives neither a number nor GST figures of its own, so insertDebitNote draws the
    // next number and, for a note on a bill, works out the GST from that bill.
    sales::AmountNote note;
    note.partyId = v.id;
    note.partyName = v.name;
    note.amountPaise = *amount;
    note.date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                        QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    note.reference = trimmed(ctx.body, QStringLiteral("invoice_ref"));
    note.reason = trimmed(ctx.body, QStringLiteral("reason"));
    const sales::SavedNote saved = insertDebitNote(ctx, note);
    return Reply::ok(QStringLiteral("Debit note %1 created").arg(saved.number),
                     {{QStringLiteral("debit_number"), saved.number}});
}

// Undoes the note: the vendor's balance gets the amount back, and a return's
// goods are in stock and on the order as received again.
Reply deleteDebitNote(ActionContext& ctx) {
    // Handles both kinds of note. One made by amount has no lines and no stock moves, so those
    // steps find nothing; a return has no cost entries under "debit_note".
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap note =
        sales::ownedRow(ctx, QStringLiteral("debit_notes"), id, QStringLiteral("Debit note"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    // Gives the quantities back to the order lines, which can then be returned again. The counter
    // is held at 0 or above.
    for (const QVariantMap& item :
         db.query(QStringLiteral("SELECT * FROM debit_note_items WHERE debit_note_id = ?"), {id}))
        db.execute(QStringLiteral("UPDATE purchase_order_items SET returned_micro = "
                                  "MAX(0, returned_micro - ?) WHERE id = ?"),
                   {item.value(QStringLiteral("quantity_micro")),
                    item.value(QStringLiteral("order_item_id"))});
    // The goods the note sent back are its own moves: taken out, as if it
    // had never been made.
    QList<qint64> sentBack;
    // The kind is part of the condition because ref_id alone does not identify the note: a move of
    // another kind may refer to a different document with the same id.
    for (const QVariantMap& m :
         db.query(QStringLiteral("SELECT id FROM stock_moves INDEXED BY stock_moves_returns "
                                 "WHERE ref_id = ? AND kind = 'purchase_return' "
                                 "AND business_id = ?"),
                  {id, business}))
        sentBack << m.value(QStringLiteral("id")).toLongLong();
    StockMoves::takeOut(db, business, sentBack);
    // Adds back exactly the stored amount, the same figure that was taken off when the note was
    // made. Working it out again from prices could leave a difference on the balance.
    PartyBalances::move(db, business, note.value(QStringLiteral("vendor_id")).toLongLong(),
                        note.value(QStringLiteral("amount_paise")).toLongLong());
    // Removes the cost changes that insertDebitNote booked under this kind and note id. The two
    // must keep using the same text.
    StockMoves::dropCosts(db, business, QStringLiteral("debit_note"), id);
    // These rows are what takeOffBill wrote; with them gone, the note no longer counts against its
    // bills.
    db.execute(QStringLiteral("DELETE FROM debit_note_bills WHERE debit_note_id = ?"), {id});
    db.execute(QStringLiteral("DELETE FROM debit_notes WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Debit note %1 deleted")
                         .arg(note.value(QStringLiteral("debit_number")).toString()));
}

}  // namespace

// Books a debit note by amount. If its reference names a live bill of the vendor, the amount is
// checked against what is left there, split into taxable value and GST, and taken off the bill and
// its goods' cost. If not, it is a plain amount that changes only the vendor's balance.
sales::SavedNote insertDebitNote(ActionContext& ctx, const sales::AmountNote& note) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    // Only the id and name are filled, which is all namedBill reads. Using another field there
    // means filling it here too.
    Vendor v;
    v.id = note.partyId;
    v.name = note.partyName;
    const qint64 billId = namedBill(db, business, v, note.reference, note.date);
    // Both stay null unless a bill is found, so a free note is stored with no taxable value and no
    // bill, which is different from a taxable value of 0.
    QVariant taxable, bill;
    NoteGst::Split gst;
    if (billId > 0) {
        checkLeftOnBill(db, billId, note.amountPaise);
        const NoteGst::Split document = NoteGst::bill(db, billId);
        // What earlier notes took from the bill goes into the split along with the bill's own
        // figures, so this has to be read before the new note is inserted.
        const NoteGst::Split taken = NoteGst::debitedOn(db, billId);
        // Figures stated by the caller are used when there are any; otherwise the amount is
        // divided by the bill's own mix.
        gst = note.stated
                  ? NoteGst::stated(document, taken, note.amountPaise, *note.stated,
                                    QStringLiteral("Bill %1").arg(
                                        db.scalar(QStringLiteral("SELECT bill_number FROM "
                                                                 "purchase_bills WHERE id = ?"),
                                                  {billId})
                                            .toString()))
                  : NoteGst::share(document, taken, note.amountPaise);
        taxable = gst.taxable;
        bill = billId;
    } else if (note.stated && note.stated->tax() != 0) {
        // Stated GST needs a bill whose tax it can reduce, so it is refused when none is named. A
        // note that states zero tax goes on as a plain amount.
        throw ApiError(422, note.reference.isEmpty()
                                ? QStringLiteral("It names no bill: give it the bill's number "
                                                 "as its reference.")
                                : QStringLiteral("Its reference %1 names no bill of %2.")
                                      .arg(note.reference, note.partyName));
    }
    // A number given by the caller is kept as it is, and the series is then not drawn on.
    const QString number = note.number.isEmpty() ? nextDebitNumber(db, business) : note.number;
    db.execute(
        QStringLiteral("INSERT INTO debit_notes (business_id, debit_number, vendor_id, "
                       "vendor_name, date, amount_paise, taxable_paise, igst_paise, "
                       "cgst_paise, sgst_paise, round_off_paise, reason, invoice_ref, "
                       "bill_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {business, number, note.partyId, note.partyName, note.date, note.amountPaise, taxable,
         gst.igst, gst.cgst, gst.sgst, gst.roundOff, note.reason, note.reference, bill});
    // Read before the inserts below, which change the last inserted row id; it is also returned to
    // the caller.
    const qint64 noteId = db.lastInsertRowId();
    // No goods move with this note, so the products' cost is lowered without touching their
    // quantity. The kind and note id stored with each cost entry are what deleteDebitNote uses to
    // remove it.
    if (billId > 0) {
        takeOffBill(db, noteId, billId, note.amountPaise);
        // What the bill's goods cost falls with it.
        for (const auto& [product, paise] : Figures::debitNoteCosts(db, billId, gst.taxable))
            StockMoves::cost(db, business, product, -paise, QStringLiteral("debit_note"), noteId,
                             note.date);
    }
    // Runs with or without a bill: the vendor is owed less by the full amount either way.
    PartyBalances::move(db, business, note.partyId, -note.amountPaise);
    return {noteId, number};
}

// The Get and Delete handlers read their input from the request's parameters, the Post handlers
// from its body. Changing a method here means changing where the handler looks for its id.
void registerOrderActions(ActionRegistry& registry) {
    registry.add("purchase", {
                                 {"purchase_orders", Method::Get, listOrders},
                                 {"purchase_order_detail", Method::Get, orderDetail},
                                 {"create_purchase_order", Method::Post, createOrder},
                                 {"update_purchase_order", Method::Post, updateOrder},
                                 {"delete_purchase_order", Method::Delete, deleteOrder},
                                 {"receive_goods", Method::Post, receiveGoods},
                                 {"create_purchase_return", Method::Post, createPurchaseReturn},
                                 {"debit_notes", Method::Get, listDebitNotes},
                                 {"create_debit_note", Method::Post, createDebitNote},
                                 {"delete_debit_note", Method::Delete, deleteDebitNote},
                             });
}

}  // namespace srv::purchase
