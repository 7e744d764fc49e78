/*
 * Turns the request values of sales documents into checked figures and carries out the database
 * steps those documents share. Bad input is thrown as ApiError: 422 for a wrong value, 404 where
 * ownedRow or liveInvoice finds no row. For plain lines, productsNamed reads the products at once,
 * forEachItem walks the items through product and plainFigures, and mathInputs hands the result to
 * the totals. Counters, headers and stock live in the database, and no function here opens a
 * transaction, so numbering, header and stock moves belong in one of the caller's. sellStock and
 * unsellStock work from the invoice's stored lines, which must be there when they run.
 */
#include "modules/sales_common.h"

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/utils/date_utils.h"
#include "store/batch_stock.h"
#include "store/business_settings.h"
#include "store/figures.h"
#include "store/stock_moves.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

namespace srv::sales {

namespace {
const Money kHundred = 100;
}  // namespace

bool flag(const QJsonValue& value, const QString& key) {
    return RequestValues::flag(value, key).value_or(false);
}

// A value that is missing, zero or negative gets the same message, so the caller words it for the
// user ("Please select a customer") rather than for the kind of mistake.
qint64 requiredId(const QJsonValue& value, const QString& message) {
    const auto id = RequestValues::integer(value, message);
    if (!id || *id <= 0)
        throw ApiError(422, message);
    return *id;
}

QString isoDate(const QJsonValue& value, const QString& fallback, const QString& invalidMessage) {
    // Null and a missing key pass on to the fallback below, but a number or an object is refused
    // here; toString() would turn it into empty text and it would be taken for a blank date.
    if (!value.isString() && !value.isNull() && !value.isUndefined())
        throw ApiError(422, invalidMessage);
    const QString t = value.toString().trimmed();
    if (t.isEmpty())
        return fallback;
    const QDate d = QDate::fromString(t, Qt::ISODate);
    // Qt's ISO parser accepts text that goes on after the date, such as "2024-03-05T10:00", so the
    // length is tested as well. A day that does not exist, such as "2024-02-30", fails isValid().
    if (t.size() != 10 || !d.isValid())
        throw ApiError(422, invalidMessage);
    return ::isoDate(d);
}

QString today(const ActionContext& ctx) {
    // The clock gives seconds since the epoch; the change to local time makes the day turn at the
    // server's midnight and not at midnight UTC.
    return ::isoDate(QDateTime::fromSecsSinceEpoch(ctx.config.now()).toLocalTime());
}

QString trimmed(const QJsonObject& body, const QString& key) {
    return RequestValues::text(body, key).trimmed();
}

void checkLineCount(qsizetype lines) {
    if (lines > kMaxDocumentLines)
        throw ApiError(422, QStringLiteral("A document can hold at most %L1 lines; this one has "
                                           "%L2. Split it into several documents.")
                                .arg(kMaxDocumentLines)
                                .arg(lines));
}

bool isCredit(const QString& mode) {
    return mode.compare(QLatin1String("Credit"), Qt::CaseInsensitive) == 0;
}

QString paidMode(const QJsonObject& body, const QString& key) {
    const QString mode = trimmed(body, key);
    if (mode.isEmpty())
        return QStringLiteral("Cash");
    // Only Credit is refused. Other text is returned as typed, trimmed, without being held to the
    // modes the message lists.
    if (isCredit(mode))
        throw ApiError(422, QStringLiteral("A payment is money received or paid, so it cannot be "
                                           "on Credit. Choose Cash, UPI, Card, Bank Transfer or "
                                           "Cheque."));
    return mode;
}

double microNumber(qint64 units) {
    // Converts millionths, so 2500000 becomes 2.5. The double is meant for JSON; sums stay in the
    // whole units, where nothing is lost to rounding.
    return Money::fromUnits(units).toDouble();
}

QString moneyText(qint64 paise) {
    return fromPaise(paise).toString(2);
}

QVariantMap ownedRow(ActionContext& ctx, const QString& table, qint64 id, const QString& noun) {
    // The table name is put into the SQL text because a name cannot be bound, while the id and
    // business are bound. With the business in the condition, a row of another business gives the
    // same 404 as one that does not exist.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM %1 WHERE id = ? AND business_id = ?").arg(table),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("%1 not found (id=%2)").arg(noun).arg(id));
    return rows.first();
}

QVariantMap liveInvoice(ActionContext& ctx, qint64 id) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM sales_invoices WHERE id = ? AND business_id = ? "
                       "AND deleted_at IS NULL"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Invoice not found (id=%1)").arg(id));
    return rows.first();
}

QString creditNoteOf(SqliteDb& db, qint64 invoiceId) {
    // If several notes name the invoice, the one with the lowest id, the first saved, is given.
    return db
        .scalar(QStringLiteral("SELECT credit_number FROM credit_notes WHERE invoice_id = ? "
                               "ORDER BY id LIMIT 1"),
                {invoiceId})
        .toString();
}

Reply newestFirst(ActionContext& ctx, const QString& table, const QString& where,
                  const QVariantList& params, const RowJson& toJson, std::optional<qint64> total) {
    // The business id is bound first because its placeholder comes before those of `where`;
    // `params` must follow the order of the placeholders there. The reverse order has to stay the
    // exact opposite of the main one, id included, or pages read from the oldest end would not
    // match those read from the newest.
    return pagedList(ctx, QStringLiteral("*"),
                     QStringLiteral("FROM %1 WHERE business_id = ? %2").arg(table, where),
                     QVariantList{ctx.caller.businessId} + params,
                     QStringLiteral("date DESC, id DESC"), toJson,
                     {.total = total, .reverseOrderBy = QStringLiteral("date, id")});
}

qint64 liveCount(SqliteDb& db, qint64 businessId, const QString& table) {
    // Invoices are counted with the sales totals, bills and expenses on their own.
    const QString counts = table == QLatin1String("sales_invoices")
                               ? QStringLiteral("live_counts")
                               : QStringLiteral("document_counts");
    // The table's name serves here as a column name: each of the two count tables has a column
    // called after the table it counts. A business with no row there yet counts as 0.
    return db
        .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE business_id = ?").arg(table, counts),
                {businessId})
        .toLongLong();
}

// Each figure is turned into paise on its own from the computed totals; the document's total is
// not among them, so the caller adds that column itself.
HeaderColumns taxColumns(const InvoiceTotals& t) {
    return {
        {QLatin1String("subtotal_paise"), toPaise(t.subtotal)},
        {QLatin1String("total_tax_paise"), toPaise(t.totalGst)},
        {QLatin1String("cgst_paise"), toPaise(t.cgst)},
        {QLatin1String("sgst_paise"), toPaise(t.sgst)},
        {QLatin1String("igst_paise"), toPaise(t.igst)},
        {QLatin1String("round_off_paise"), toPaise(t.roundOff)},
    };
}

qint64 insertHeader(SqliteDb& db, const QString& table, const HeaderColumns& fixed,
                    const HeaderColumns& header) {
    QStringList names;
    QVariantList values;
    // Names and values are appended side by side, fixed columns first, so that the nth placeholder
    // meets the nth value. Three columns give "?, ?, ?".
    for (const HeaderColumns* part : {&fixed, &header}) {
        for (const auto& [name, value] : *part) {
            names << name;
            values << value;
        }
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(table, names.join(QStringLiteral(", ")),
                        QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
               values);
    // Must be read before another insert on this connection. Inserts made by the table's triggers
    // do not disturb it, as SQLite puts the value back when a trigger ends.
    return db.lastInsertRowId();
}

// The row is found by id alone, so the caller must already have checked that it belongs to the
// business, for example with ownedRow. `header` needs at least one column, as an empty one would
// leave a stray comma after SET.
void updateHeader(SqliteDb& db, const QString& table, qint64 id, const HeaderColumns& header) {
    QStringList sets;
    QVariantList values;
    for (const auto& [name, value] : header) {
        sets << name + QStringLiteral(" = ?");
        values << value;
    }
    // Goes last because the WHERE placeholder comes after those of the SET list.
    values << id;
    db.execute(QStringLiteral("UPDATE %1 SET %2, updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', "
                              "'now') WHERE id = ?")
                   .arg(table, sets.join(QStringLiteral(", "))),
               values);
}

namespace {

// Where the numbers of a kind of document are kept, unique per business
// (case aside); none for a kind whose numbers need not be (vouchers).
struct NumberColumn {
    const char* kind;
    const char* table;
    const char* column;
};
// Quotations and proformas have counters of their own but share one table and column, so a number
// used by either is taken for both. A kind added here is checked by numberTaken and skipped over
// by nextNumber; the names go into SQL text and must stay constants.
constexpr NumberColumn kNumberColumns[] = {
    {"invoice", "sales_invoices", "invoice_number"},
    {"credit_note", "credit_notes", "credit_number"},
    {"challan", "delivery_challans", "challan_number"},
    {"quotation", "quotations", "quotation_number"},
    {"proforma", "quotations", "quotation_number"},
    {"sales_order", "sales_orders", "order_number"},
    {"purchase_bill", "purchase_bills", "bill_number"},
    {"debit_note", "debit_notes", "debit_number"},
    {"purchase_order", "purchase_orders", "order_number"},
};

const NumberColumn* numberColumn(const QString& kind) {
    for (const NumberColumn& c : kNumberColumns)
        if (kind == QLatin1String(c.kind))
            return &c;
    return nullptr;
}

}  // namespace

bool numberTaken(SqliteDb& db, qint64 businessId, const QString& kind, const QString& number) {
    const NumberColumn* c = numberColumn(kind);
    // A kind without an entry in kNumberColumns is never reported as taken, so nextNumber gives
    // out its first number unchecked.
    return c && !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE business_id = ? "
                                          "AND %2 = ? COLLATE NOCASE LIMIT 1")
                               .arg(QLatin1String(c->table), QLatin1String(c->column)),
                           {businessId, number})
                     .isNull();
}

QString nextNumber(SqliteDb& db, qint64 businessId, const QString& kind, const QString& prefix) {
    // A number already taken (by a voucher read from Tally, a restore) is
    // passed over: the counter moves on to the first free one.
    for (;;) {
        // The first number of a kind inserts the row with 1 and later ones add 1 to it, which
        // relies on business_id and kind being unique together. The counter moves before the
        // number is tested, so each pass of the loop tries a new one and a taken number cannot
        // hold it in place.
        db.execute(QStringLiteral("INSERT INTO document_counters (business_id, kind, last_value) "
                                  "VALUES (?, ?, 1) ON CONFLICT (business_id, kind) "
                                  "DO UPDATE SET last_value = last_value + 1"),
                   {businessId, kind});
        const qint64 value = db.scalar(QStringLiteral("SELECT last_value FROM document_counters "
                                                      "WHERE business_id = ? AND kind = ?"),
                                       {businessId, kind})
                                 .toLongLong();
        // Pads to four digits without cutting longer values: 42 gives "0042" and 12345 stays
        // "12345".
        const QString counter = QStringLiteral("%1").arg(value, 4, 10, QLatin1Char('0'));
        QString number = counter;
        if (!prefix.isEmpty()) {
            const QChar last = prefix.back();
            // A dash is added only after a letter or digit: with counter 0042, "INV" gives
            // "INV-0042" and "INV/" gives "INV/0042".
            number =
                last.isLetterOrNumber() ? prefix + QLatin1Char('-') + counter : prefix + counter;
        }
        if (!numberTaken(db, businessId, kind, number))
            return number;
    }
}

QString settingsPrefix(SqliteDb& db, qint64 businessId, const QString& key,
                       const QString& fallback) {
    const QString prefix = BusinessSettings::storedValue(db, businessId, key).toString().trimmed();
    // A stored prefix of spaces alone counts as none, so a business cannot get a bare counter by
    // blanking the setting unless `fallback` is empty too.
    return prefix.isEmpty() ? fallback : prefix;
}

Customer customer(ActionContext& ctx, const QJsonValue& value) {
    const QString message = QStringLiteral("Please select a customer");
    const qint64 id = requiredId(value, message);
    // The type condition keeps other parties out: the id of a party that is not a customer is
    // refused just like an unknown id.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT id, name, phone, gstin, address, state, pincode, balance_paise, "
                       "credit_limit_paise FROM parties "
                       "WHERE id = ? AND business_id = ? AND type = 'customer'"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("Customer not found (id=%1)").arg(id));
    const QVariantMap& r = rows.first();
    Customer c;
    c.id = id;
    c.name = r.value(QStringLiteral("name")).toString();
    c.phone = r.value(QStringLiteral("phone")).toString();
    c.gstin = r.value(QStringLiteral("gstin")).toString();
    c.address = r.value(QStringLiteral("address")).toString();
    c.state = r.value(QStringLiteral("state")).toString();
    c.pincode = r.value(QStringLiteral("pincode")).toString();
    // The balance and limit are those at the moment of reading; a later change to the party's row
    // does not reach this copy.
    c.balancePaise = r.value(QStringLiteral("balance_paise")).toLongLong();
    c.creditLimitPaise = r.value(QStringLiteral("credit_limit_paise")).toLongLong();
    return c;
}

namespace {

// Shared by product and productsNamed so that both fill the same fields; a column read in
// productFrom must be named here, or it would silently come out as 0 or empty.
const QString kProductColumns =
    QStringLiteral("id, name, hsn_code, unit, purchase_price_paise, track_serial, track_stock");

Product productFrom(const QVariantMap& r) {
    Product p;
    p.id = r.value(QStringLiteral("id")).toLongLong();
    p.name = r.value(QStringLiteral("name")).toString();
    p.hsnCode = r.value(QStringLiteral("hsn_code")).toString();
    p.unit = r.value(QStringLiteral("unit")).toString();
    p.purchasePricePaise = r.value(QStringLiteral("purchase_price_paise")).toLongLong();
    p.trackSerial = r.value(QStringLiteral("track_serial")).toLongLong() == 1;
    p.trackStock = r.value(QStringLiteral("track_stock")).toLongLong() == 1;
    return p;
}

}  // namespace

Product product(ActionContext& ctx, const QJsonValue& value, ProductsRead* read) {
    const QString message = QStringLiteral("Please select products for all items");
    const qint64 id = requiredId(value, message);
    if (read) {
        // A product found here is returned without another look at its business, so `read` must
        // have been filled for the same caller. Refused ids are not remembered, since the refusal
        // ends the reading.
        if (const auto it = read->constFind(id); it != read->cend())
            return *it;
    }
    const auto rows = ctx.db().query(QStringLiteral("SELECT %1 FROM products "
                                                    "WHERE id = ? AND business_id = ?")
                                         .arg(kProductColumns),
                                     {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("Product not found (id=%1)").arg(id));
    const Product p = productFrom(rows.first());
    if (read)
        read->insert(id, p);
    return p;
}

ProductsRead productsNamed(ActionContext& ctx, const QJsonObject& body) {
    ProductsRead read;
    const QJsonArray items = body.value(QStringLiteral("items")).toArray();
    // An oversized body is not scanned for ids; the empty result is harmless because forEachItem
    // refuses the document before a product is looked up.
    if (items.size() > kMaxDocumentLines)
        return read;  // refused when the items are read
    QSet<qint64> named;
    QByteArray ids = "[";
    for (const QJsonValue& item : items) {
        const QJsonValue v = item.toObject().value(QStringLiteral("product_id"));
        bool ok = v.isDouble();
        // Takes an id as a JSON number or as text, like requiredId. A fraction such as 2.5 comes
        // out as 0 and, like unreadable text, is left out here, so that product refuses it with
        // the line named.
        qint64 id = ok ? v.toInteger() : v.toString().trimmed().toLongLong(&ok);
        if (ok && id > 0 && !named.contains(id)) {
            named.insert(id);
            ids += QByteArray::number(id) + ',';
        }
    }
    if (ids.size() == 1)
        return read;
    // The last comma becomes the closing bracket: "[12,7," turns into "[12,7]". The list travels
    // as one bound JSON text, so the statement stays the same however many ids there are.
    ids.back() = ']';
    // The plus sign before business_id keeps SQLite from using an index on that column, so the
    // rows are found by id and the business is only a test on them.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT %1 FROM products WHERE id IN (SELECT value FROM json_each(?)) "
                       "AND +business_id = ?")
            .arg(kProductColumns),
        {QString::fromLatin1(ids), ctx.caller.businessId});
    for (const QVariantMap& r : rows) {
        const Product p = productFrom(r);
        read.insert(p.id, p);
    }
    return read;
}

// Entries are added to `onDocument` as they are read, so the caller must pass the same set for all
// lines of one document and a new one for the next. The product id is part of the key, so two
// products may carry the same serial. Serials are compared exactly, case included.
QStringList checkedSerials(const Product& p, const QString& typed, const Money& quantity,
                           const QString& noun, QSet<QPair<qint64, QString>>& onDocument) {
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList serials;
    for (const QString& part : typed.split(separators)) {
        const QString serial = part.trimmed();
        // Empty parts come from a trailing comma or from a line break written as two characters,
        // and do not count as serials.
        if (serial.isEmpty())
            continue;
        if (onDocument.contains({p.id, serial}))
            throw ApiError(422, QStringLiteral("Serial number %1 of %2 is on this %3 twice.")
                                    .arg(serial, p.name, noun));
        onDocument.insert({p.id, serial});
        serials << serial;
    }
    if (serials.isEmpty())
        return serials;
    if (!p.trackSerial)
        throw ApiError(422, QStringLiteral("%1 does not track serial numbers; remove the serial "
                                           "numbers from its line.")
                                .arg(p.name));
    // Whole units, halves up; quantities are above 0 here.
    const qint64 units = (quantity.units() + Money::kScale / 2) / Money::kScale;
    // With a quantity of 2.5 the rounding gives (2500000 + 500000) / 1000000 = 3 serials, and with
    // 2.4 it gives 2.
    if (serials.size() != units)
        throw ApiError(422, QStringLiteral("%1 needs %2 serial number(s), one per unit; %3 given.")
                                .arg(p.name)
                                .arg(units)
                                .arg(serials.size()));
    return serials;
}

// `deltaMicro` is signed: goods going out are negative, so a sale of 2 units passes -2000000, as
// sellStock does.
void moveStock(SqliteDb& db, qint64 businessId, qint64 productId, qint64 deltaMicro,
               const QString& date, qint64 invoiceId) {
    StockMoves::move(db, businessId, productId, deltaMicro, QStringLiteral("sale"),
                     StockMoves::Source::Document, invoiceId, date);
}

namespace {

// Each product of the invoice's lines with their quantities added, in the
// order of its lines, and the invoice's date.
struct SoldGoods {
    QList<qint64> products;
    // In millionths and above 0 for goods sold; the sign is turned where the moves are made.
    QHash<qint64, qint64> quantity;
    QSet<qint64> savedBefore;  // tracked, their lines saved with a cost of their own
    QString date;
};
SoldGoods soldGoods(SqliteDb& db, qint64 invoiceId) {
    // Grouping gives one entry per product even when it stands on several lines: lines of 2 and 3
    // units become 5000000. A product whose row is gone still appears, but not in savedBefore, as
    // its track_stock is then NULL. An invoice without lines gives empty lists and an empty date.
    SoldGoods goods;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT l.product_id, SUM(l.quantity_micro) AS quantity_micro, "
                                 "i.date, MAX(l.cost_paise IS NOT NULL AND p.track_stock = 1) "
                                 "AS saved FROM sales_invoice_items l JOIN sales_invoices i "
                                 "ON i.id = l.invoice_id LEFT JOIN products p "
                                 "ON p.id = l.product_id WHERE l.invoice_id = ? "
                                 "GROUP BY l.product_id ORDER BY MIN(l.position)"),
                  {invoiceId})) {
        const qint64 product = r.value(QStringLiteral("product_id")).toLongLong();
        goods.products << product;
        if (r.value(QStringLiteral("saved")).toLongLong() == 1)
            goods.savedBefore.insert(product);
        goods.quantity.insert(product, r.value(QStringLiteral("quantity_micro")).toLongLong());
        goods.date = r.value(QStringLiteral("date")).toString();
    }
    return goods;
}

}  // namespace

void sellStock(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    // The goods are read back from the stored invoice, so its header and lines must be saved
    // before this call. Whether a product tracks stock is not tested here; all products of the
    // lines are handed on.
    const SoldGoods goods = soldGoods(db, invoiceId);
    QList<StockMoves::Move> moves;
    for (const qint64 product : goods.products)
        moves.append({product, -goods.quantity.value(product), std::nullopt});
    if (!moves.isEmpty())
        StockMoves::moveMany(db, businessId, moves, QStringLiteral("sale"),
                             StockMoves::Source::Document, invoiceId, goods.date);
    BatchStock::allocateSale(db, businessId, invoiceId);
}

void unsellStock(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    // Must run while the old lines and the old date are still stored: an edit that replaced them
    // first would look for moves of the new goods on the new day.
    const SoldGoods goods = soldGoods(db, invoiceId);
    const QList<qint64> moves = StockMoves::movesOf(db, businessId, QStringLiteral("sale"),
                                                    invoiceId, goods.date, goods.products);
    const QSet<qint64> named = StockMoves::takeOut(db, businessId, moves);
    for (const qint64 product : std::as_const(goods.savedBefore)) {
        // Products whose moves were found and taken out above are passed over, or their goods
        // would come back twice. The quantity is handed over with the sign the sale had: 3 units
        // sold are -3000000.
        if (!named.contains(product))
            StockMoves::takeFromDay(db, businessId, QStringLiteral("sale"), product, goods.date,
                                    -goods.quantity.value(product));
    }
    BatchStock::releaseSale(db, invoiceId);
}

QVariant savedLineCost(const Product& p, qint64 quantityMicro) {
    // The id is tested too because a Product left at its defaults has trackStock on; a line
    // without a product would otherwise be saved with no cost. The empty value is stored as NULL,
    // which soldGoods later reads to tell these lines from those saved with a cost.
    if (p.id > 0 && p.trackStock)
        return {};
    return Figures::lineCost(p.purchasePricePaise, quantityMicro);
}

ApiError lineRefusal(qsizetype index, const QString& message, int status) {
    const QString prefix = QStringLiteral("Line ");
    // Named once: a refusal of a line read within a line keeps its name.
    if (message.startsWith(prefix))
        return ApiError(status, message);
    return ApiError(status, prefix + QString::number(index + 1) + QStringLiteral(": ") + message);
}

namespace {

// A line's quantity: none when the line leaves it out (one is meant);
// refused when it is there but empty (null or blank), never taken for one.
std::optional<Money> lineQuantity(const QJsonObject& item) {
    const QString invalid = QStringLiteral("Quantity must be a number");
    const QJsonValue value = item.value(QStringLiteral("quantity"));
    if (item.contains(QStringLiteral("quantity")) && !RequestValues::money(value, invalid))
        throw ApiError(422, invalid);
    return RequestValues::money(value, invalid);
}

}  // namespace

void checkLineFigures(const Money& quantity, const Money& price, const Money& discount,
                      const Money& gstRate) {
    // The first figure out of range decides the message. Both ends of the percentage range are
    // allowed, so a discount of exactly 100 passes, while a quantity of 0 does not.
    if (!quantity.isPositive())
        throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
    if (price.isNegative())
        throw ApiError(422, QStringLiteral("Price cannot be negative"));
    if (discount.isNegative() || discount > kHundred)
        throw ApiError(422, QStringLiteral("Discount must be from 0 to 100 %"));
    if (gstRate.isNegative() || gstRate > kHundred)
        throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
}

LineFigures plainFigures(const QJsonObject& item) {
    LineFigures f;
    // Only a missing quantity becomes 1; one that is present but null or blank has been refused by
    // lineQuantity. Price and GST rate are more lenient, and blank or missing they become 0.
    f.quantity = lineQuantity(item).value_or(Money(1));
    f.price = RequestValues::money(item.value(QStringLiteral("price")),
                                   QStringLiteral("Price must be a number"))
                  .value_or(Money());
    f.gstRate = RequestValues::money(item.value(QStringLiteral("gst_rate")),
                                     QStringLiteral("GST rate must be a number"))
                    .value_or(Money());
    checkLineFigures(f.quantity, f.price, Money(), f.gstRate);
    return f;
}

StockedFigures stockedFigures(const QJsonObject& item, bool withDiscount) {
    StockedFigures f;
    const auto quantity = lineQuantity(item);
    const auto shown = RequestValues::money(item.value(QStringLiteral("qty_display")),
                                            QStringLiteral("Quantity must be a number"));
    // Each quantity stands in for the other. With quantity 24 and qty_display 2, stock moves by 24
    // and 2 are priced; with only one of them given, both take it; with neither, both are 1.
    f.qtyDisplay = shown.value_or(quantity.value_or(Money(1)));
    f.quantity = quantity.value_or(f.qtyDisplay);
    f.price = RequestValues::money(item.value(QStringLiteral("price")),
                                   QStringLiteral("Price must be a number"))
                  .value_or(Money());
    if (withDiscount)
        f.discount = RequestValues::money(item.value(QStringLiteral("discount")),
                                          QStringLiteral("Discount must be a number"))
                         .value_or(Money());
    f.gstRate = RequestValues::money(item.value(QStringLiteral("gst_rate")),
                                     QStringLiteral("GST rate must be a number"))
                    .value_or(Money());
    checkLineFigures(f.qtyDisplay, f.price, f.discount, f.gstRate);
    // checkLineFigures saw only the entered quantity, so the one that moves stock is tested on its
    // own: qty_display 2 with quantity 0 would pass otherwise.
    if (!f.quantity.isPositive())
        throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
    return f;
}

QList<PlainLine> plainLines(ActionContext& ctx) {
    QList<PlainLine> out;
    ProductsRead read = productsNamed(ctx, ctx.body);
    forEachItem(ctx.body, [&](const QJsonObject& item) {
        PlainLine line;
        // The product is looked up before the figures are read, so a line with both an unknown
        // product and a bad quantity is refused for the product.
        line.product = product(ctx, item.value(QStringLiteral("product_id")), &read);
        const LineFigures f = plainFigures(item);
        line.quantity = f.quantity;
        line.price = f.price;
        line.gstRate = f.gstRate;
        out << line;
    });
    return out;
}

// The discount of each input is left at its default, as these lines have none.
QList<InvoiceLineInput> mathInputs(const QList<PlainLine>& lines) {
    QList<InvoiceLineInput> out;
    for (const PlainLine& l : lines) {
        InvoiceLineInput in;
        in.quantity = l.quantity;
        in.price = l.price;
        in.gstRate = l.gstRate;
        out << in;
    }
    return out;
}

QString paymentStatus(qint64 duePaise, qint64 paidPaise) {
    // What is due is tested first, so a document with a total of 0 is PAID though nothing was
    // paid, and so is an overpaid one. Due 500 with 200 paid is PARTIAL.
    if (duePaise <= 0)
        return QStringLiteral("PAID");
    if (paidPaise > 0)
        return QStringLiteral("PARTIAL");
    return QStringLiteral("UNPAID");
}

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QJsonObject documentLineJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    // Sent under both "price" and "rate", so the two keys cannot differ. A column absent from the
    // row comes out as 0 or empty text and not as an error, so the caller's query must select all
    // columns named here.
    const double price = microNumber(value("price_micro"));
    return QJsonObject{
        {QStringLiteral("id"), value("id")},
        {QStringLiteral("product_id"), value("product_id")},
        {QStringLiteral("product_name"), text("product_name")},
        {QStringLiteral("hsn_code"), text("hsn_code")},
        {QStringLiteral("unit"), text("unit")},
        {QStringLiteral("quantity"), microNumber(value("quantity_micro"))},
        {QStringLiteral("qty_display"), microNumber(value("qty_display_micro"))},
        {QStringLiteral("unit_used"), text("unit_used")},
        {QStringLiteral("price"), price},
        {QStringLiteral("rate"), price},
        {QStringLiteral("gst_rate"), microNumber(value("gst_rate_micro"))},
        {QStringLiteral("taxable_amount"), rupees(value("taxable_paise"))},
        {QStringLiteral("gst_amount"), rupees(value("gst_paise"))},
        {QStringLiteral("total"), rupees(value("total_paise"))},
        {QStringLiteral("serial_nos"), text("serial_nos")},
    };
}

}  // namespace srv::sales
