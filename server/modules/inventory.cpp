// /inventory.php: products, categories, the stock lists and stock adjustments.
//
// Stock belongs to the documents and adjustments: adding a product books its
// opening stock as a move, an update never touches the stock, and every later
// change goes through StockMoves. The stock list's low filter: a low-stock
// level above 0 and a stock not above it. The stock summary sorts every
// product into one state: out of stock (0 or less) first, then low (not out,
// a level set, stock not above it), else in stock.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/figures.h"
#include "store/stock_moves.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace srv {

namespace {

using sales::microNumber;
using sales::requiredId;
using sales::trimmed;

// This list is shared by the product lists, the stock summary and savedProduct, and productJson
// reads its columns by name. A column missing here raises no error there: it reads as an empty
// text, 0 or null. COALESCE gives a product without a category an empty category name.
const QString kProductColumns = QStringLiteral(
    "p.id, p.name, p.hsn_code, p.barcode, p.category_id, COALESCE(c.name, '') AS category, "
    "p.unit, p.alt_unit, p.alt_unit_conversion_micro, p.gst_rate_micro, p.sale_price_paise, "
    "p.purchase_price_paise, p.stock_micro, p.low_stock_alert_micro, p.description, "
    "p.track_stock, p.track_batch, p.mrp_paise, p.wholesale_price_paise, "
    "p.wholesale_min_qty_micro, p.track_serial, p.custom_fields");
// The text ends in an open WHERE with one placeholder, so the business id has to be the first
// parameter, and further conditions are appended starting with AND. The LEFT JOIN keeps products
// that have no category.
const QString kProductFrom = QStringLiteral(
    "FROM products p LEFT JOIN categories c ON c.id = p.category_id WHERE p.business_id = ? ");
// The id breaks ties between products of the same name. Without it their order could differ from
// one page request to the next, and a product could show up twice or not at all.
const QString kByName = QStringLiteral("p.name COLLATE NOCASE, p.id");
// The condition is built for the alias p, so a query that uses it must call the products table p.
// The same holds for the two conditions below.
const QString kLowSql = Figures::lowStockSql(QStringLiteral("p"));
const QString kOutSql = QStringLiteral("(p.stock_micro <= 0)");
// This has to stay below kLowSql: constants at namespace scope are initialised in the order they
// stand, and an earlier place would read an empty string. The extra test keeps the summary's
// states apart, so a stock of 0 with a level of 5 counts as out, not as low.
const QString kSummaryLowSql = QStringLiteral("(p.stock_micro > 0 AND ") + kLowSql + u')';

// Null goes out as JSON null, so the client can tell a product without such a price from one
// priced at 0.
QJsonValue optionalRupees(const QVariant& paise) {
    return paise.isNull() ? QJsonValue() : QJsonValue(rupees(paise.toLongLong()));
}

// Text that does not parse gives a null document, whose object() is empty, so an empty or
// unreadable column reads as an object without fields instead of failing the whole list.
QJsonObject customFieldsObject(const QString& stored) {
    return QJsonDocument::fromJson(stored.toUtf8()).object();
}

// A product as the client reads it: ids and figures JSON numbers, flags
// "1"/"0", texts JSON strings, custom fields an object.
QJsonObject productJson(const QVariantMap& r) {
    // A null column reads as an empty text here and as 0 in the helper below. A product without a
    // category therefore goes out with category_id 0, which categoryOf takes back as "none".
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto integer = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    // A stored conversion of 0 or less is answered as 1.0, the neutral factor, so the client never
    // receives a factor of 0.
    const qint64 conversion = integer("alt_unit_conversion_micro");
    return QJsonObject{
        {QStringLiteral("id"), integer("id")},
        {QStringLiteral("name"), text("name")},
        {QStringLiteral("hsn_code"), text("hsn_code")},
        {QStringLiteral("barcode"), text("barcode")},
        {QStringLiteral("category"), text("category")},
        {QStringLiteral("category_id"), integer("category_id")},
        {QStringLiteral("unit"), text("unit")},
        {QStringLiteral("alt_unit"), text("alt_unit")},
        {QStringLiteral("alt_unit_conversion"), conversion > 0 ? microNumber(conversion) : 1.0},
        {QStringLiteral("gst_rate"), microNumber(integer("gst_rate_micro"))},
        {QStringLiteral("sale_price"), rupees(integer("sale_price_paise"))},
        {QStringLiteral("purchase_price"), rupees(integer("purchase_price_paise"))},
        {QStringLiteral("stock"), microNumber(integer("stock_micro"))},
        {QStringLiteral("low_stock_alert"), microNumber(integer("low_stock_alert_micro"))},
        {QStringLiteral("description"), text("description")},
        {QStringLiteral("track_stock"), sales::flagText(integer("track_stock") != 0)},
        {QStringLiteral("track_batch"), sales::flagText(integer("track_batch") != 0)},
        {QStringLiteral("mrp"), optionalRupees(r.value(QStringLiteral("mrp_paise")))},
        {QStringLiteral("wholesale_price"),
         optionalRupees(r.value(QStringLiteral("wholesale_price_paise")))},
        {QStringLiteral("wholesale_min_qty"), microNumber(integer("wholesale_min_qty_micro"))},
        {QStringLiteral("track_serial"), sales::flagText(integer("track_serial") != 0)},
        {QStringLiteral("custom_fields"), customFieldsObject(text("custom_fields"))},
    };
}

// A row of the stock summary: the stock at what it cost (Figures::
// stockCostPaise), with the average cost of a unit as its purchase price,
// so the row's value is its quantity at that price. The product's own
// purchase price stays what the forms offer.
QJsonObject stockRowJson(const QVariantMap& r) {
    // The row needs in_micro and in_cost_paise beside the product columns; only stockSummary
    // selects them. A product without a stock_costs row has null in both, which reads as 0
    // quantity at 0 cost.
    QJsonObject o = productJson(r);
    const qint64 in = r.value(QStringLiteral("in_micro")).toLongLong();
    const qint64 cost = r.value(QStringLiteral("in_cost_paise")).toLongLong();
    // insert replaces the value productJson has already put under the same key, so this must come
    // after that call.
    o.insert(QStringLiteral("purchase_price"), rupees(Figures::unitCostPaise(in, cost)));
    o.insert(QStringLiteral("stock_value"),
             rupees(Figures::stockCostPaise(r.value(QStringLiteral("stock_micro")).toLongLong(), in,
                                            cost)));
    return o;
}

// --- the product body ----------------------------------------------------------

// The stored columns of a product; an update starts from the stored row and
// takes only the keys the body carries.
struct ProductFields {
    // The initial values are those of a new product: addProduct starts from them, while
    // updateProduct and bulkUpdate overwrite them all through storedFields. The current stock is
    // left out on purpose, so writing these fields back cannot change it.
    QString name, hsnCode, barcode, unit = QStringLiteral("Pcs"), altUnit, description;
    // Kept as a QVariant so that null survives the way from the row to the UPDATE. A plain number
    // would turn "no category" into category 0.
    QVariant categoryId;  // null: none
    qint64 altConversionMicro = Money::kScale;
    // 18 % unless the body says otherwise, the same default a newly imported product gets. Rates
    // are held as a percentage times Money::kScale, so 5 % is 5 * Money::kScale.
    qint64 gstRateMicro = 18 * Money::kScale;
    qint64 salePaise = 0, purchasePaise = 0;
    qint64 lowAlertMicro = 0;
    bool trackStock = true, trackBatch = false, trackSerial = false;
    // Null and 0 are different values here: null means the product has no such price, 0 is a price
    // of nothing.
    QVariant mrpPaise, wholesalePaise;  // null: none
    qint64 wholesaleMinMicro = 0;
    QString customFields = QStringLiteral("{}");
};

// writeFields writes all of these columns back, so a column left out here would be reset to its
// default by the next update of the product, even one that only changes the name. A new product
// column therefore has to be added to ProductFields, here, in readBody and in writeFields
// together.
ProductFields storedFields(const QVariantMap& r) {
    ProductFields f;
    f.name = r.value(QStringLiteral("name")).toString();
    f.hsnCode = r.value(QStringLiteral("hsn_code")).toString();
    f.barcode = r.value(QStringLiteral("barcode")).toString();
    f.unit = r.value(QStringLiteral("unit")).toString();
    f.altUnit = r.value(QStringLiteral("alt_unit")).toString();
    f.description = r.value(QStringLiteral("description")).toString();
    // Copied as a QVariant, without toLongLong, so that null stays null. The MRP and the wholesale
    // price below are copied the same way.
    f.categoryId = r.value(QStringLiteral("category_id"));
    f.altConversionMicro = r.value(QStringLiteral("alt_unit_conversion_micro")).toLongLong();
    f.gstRateMicro = r.value(QStringLiteral("gst_rate_micro")).toLongLong();
    f.salePaise = r.value(QStringLiteral("sale_price_paise")).toLongLong();
    f.purchasePaise = r.value(QStringLiteral("purchase_price_paise")).toLongLong();
    f.lowAlertMicro = r.value(QStringLiteral("low_stock_alert_micro")).toLongLong();
    f.trackStock = r.value(QStringLiteral("track_stock")).toLongLong() != 0;
    f.trackBatch = r.value(QStringLiteral("track_batch")).toLongLong() != 0;
    f.trackSerial = r.value(QStringLiteral("track_serial")).toLongLong() != 0;
    f.mrpPaise = r.value(QStringLiteral("mrp_paise"));
    f.wholesalePaise = r.value(QStringLiteral("wholesale_price_paise"));
    f.wholesaleMinMicro = r.value(QStringLiteral("wholesale_min_qty_micro")).toLongLong();
    f.customFields = r.value(QStringLiteral("custom_fields")).toString();
    return f;
}

// A figure that may not be negative; blank → `blank`.
std::optional<Money> figure(const QJsonValue& value, const QString& label) {
    // A value that is no number is refused by money() with the given label. An empty result means
    // that no figure was sent, and each caller decides what that stands for: keep the old value,
    // 0, or null.
    const auto m = RequestValues::money(value, QStringLiteral("%1 must be a number").arg(label));
    if (m && m->isNegative())
        throw ApiError(422, QStringLiteral("%1 cannot be negative").arg(label));
    return m;
}

qint64 paiseOf(const Money& m, const QString& label) {
    try {
        // Turning the amount into whole paise can fail for a very large figure. The MoneyError is
        // caught so that the user gets a 422 that names the field.
        return toPaise(m);
    } catch (const MoneyError&) {
        throw ApiError(422, QStringLiteral("%1 is too large").arg(label));
    }
}

// The fields may arrive as an object or as a text that holds one. Null, a missing value and a
// blank text all mean no fields and give "{}". The result is the compact JSON text stored in
// custom_fields, which customFieldsObject reads back.
QString customFieldsText(const QJsonValue& v) {
    QJsonObject object;
    if (v.isObject()) {
        object = v.toObject();
    } else if (v.isString() && !v.toString().trimmed().isEmpty()) {
        const QJsonDocument doc = QJsonDocument::fromJson(v.toString().toUtf8());
        // Malformed JSON ends here as well as a list: both give a document that is not an object.
        if (!doc.isObject())
            throw ApiError(422, QStringLiteral("Custom fields must be an object"));
        // The parsed fields go through the same checks below as fields sent as an object.
        object = doc.object();
    } else if (!v.isNull() && !v.isUndefined() && !v.isString()) {
        // Reached by numbers, booleans and lists. Strings are excepted in the condition because
        // the only ones that get this far are blank, and those mean no fields.
        throw ApiError(422, QStringLiteral("Custom fields must be an object"));
    }
    QJsonObject clean;  // texts only, so every reader gets what it expects
    for (auto it = object.begin(); it != object.end(); ++it) {
        // A null value drops the field: it is not stored and does not count towards the limit
        // below.
        if (it.value().isNull())
            continue;
        // One value per item field the business can define, keyed by its name.
        if (it.key().trimmed().size() > kMaxItemFieldNameLength)
            throw ApiError(422, QStringLiteral("Custom field name %1… is too long (%2 characters "
                                               "at most)")
                                    .arg(it.key().left(20))
                                    .arg(kMaxItemFieldNameLength));
        const QString value = RequestValues::text(it.value(), it.key());
        if (value.size() > kMaxItemFieldValueLength)
            throw ApiError(422, QStringLiteral("%1 is too long (%2 characters at most)")
                                    .arg(it.key())
                                    .arg(kMaxItemFieldValueLength));
        clean.insert(it.key(), value);
        // Counted after the insert, so the limit applies to the fields really kept. Exactly
        // kMaxItemFields of them pass and the next one is refused.
        if (clean.size() > kMaxItemFields)
            throw ApiError(
                422,
                QStringLiteral("A product carries at most %1 custom fields.").arg(kMaxItemFields));
    }
    return QString::fromUtf8(QJsonDocument(clean).toJson(QJsonDocument::Compact));
}

// A blank id or 0 gives a null QVariant, which is stored as "no category". Other ids are looked up
// together with the caller's business, so a product cannot be put into another business's
// category; such an id gets the same answer as one that does not exist.
QVariant categoryOf(ActionContext& ctx, const QJsonValue& v) {
    const auto id = RequestValues::integer(v, QStringLiteral("Invalid category"));
    if (!id || *id == 0)
        return {};
    const auto found = ctx.db().scalar(
        QStringLiteral("SELECT id FROM categories WHERE id = ? AND business_id = ?"),
        {*id, ctx.caller.businessId});
    if (found.isNull())
        throw ApiError(422, QStringLiteral("Category not found (id=%1)").arg(*id));
    return *id;
}

// Lays the body over the values already in `f`, which are the defaults for addProduct and the
// stored row for updateProduct. It writes nothing to the database and throws at the first bad
// value, so both callers run it before their first write.
void readBody(ActionContext& ctx, ProductFields& f) {
    const QJsonObject& b = ctx.body;
    // True also for a key sent with null or an empty text. That is what separates a field the user
    // emptied from one the request does not mention, which has to keep its value.
    auto has = [&](const char* key) {
        return b.contains(QLatin1String(key));
    };
    auto textOf = [&](const char* key, QString& out) {
        if (has(key))
            out = trimmed(b, QLatin1String(key));
    };
    textOf("name", f.name);
    textOf("hsn_code", f.hsnCode);
    textOf("barcode", f.barcode);
    textOf("alt_unit", f.altUnit);
    textOf("description", f.description);
    // A unit that was emptied falls back to Pcs, so a product saved through here has a unit.
    if (has("unit")) {
        const QString unit = trimmed(b, QStringLiteral("unit"));
        f.unit = unit.isEmpty() ? QStringLiteral("Pcs") : unit;
    }
    // Checked on the merged value, not on the body: an update that does not send a name passes
    // with the stored one, while a name sent blank is refused.
    if (f.name.isEmpty())
        throw ApiError(422, QStringLiteral("Product name is required"));
    if (f.name.size() > 200)
        throw ApiError(422, QStringLiteral("Product name is too long (200 characters at most)"));
    // Without the key the category stays as it is. With a blank or 0 value the product leaves its
    // category.
    if (has("category_id"))
        f.categoryId = categoryOf(ctx, b.value(QStringLiteral("category_id")));

    // A missing price and a blank one both keep the value in `f`. Only a figure replaces it, so
    // setting the sale price to nothing takes an explicit 0.
    if (const auto m = figure(b.value(QStringLiteral("sale_price")), QStringLiteral("Sale price")))
        f.salePaise = paiseOf(*m, QStringLiteral("Sale price"));
    if (const auto m =
            figure(b.value(QStringLiteral("purchase_price")), QStringLiteral("Purchase price")))
        f.purchasePaise = paiseOf(*m, QStringLiteral("Purchase price"));
    // The purchase price differs from the sale price when it is sent blank. With 120 rupees stored
    // for both and both sent empty, the sale price stays at 120 and the purchase price becomes 0.
    // The value has passed figure() above, so parsing it again here only tells blank from filled.
    if (has("purchase_price") && !RequestValues::money(b.value(QStringLiteral("purchase_price")),
                                                       QStringLiteral("Purchase price")))
        f.purchasePaise = 0;  // emptied on purpose
    // Blank keeps the stored level. Sending 0 switches the alert off, because only a level above 0
    // counts as low.
    if (const auto m =
            figure(b.value(QStringLiteral("low_stock_alert")), QStringLiteral("Low stock alert")))
        f.lowAlertMicro = m->units();
    // Both ends are allowed: 0 and 100 pass. Negative rates have already been refused by figure().
    if (const auto m = figure(b.value(QStringLiteral("gst_rate")), QStringLiteral("GST rate"))) {
        if (*m > Money(100))
            throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
        f.gstRateMicro = m->units();
    }
    if (has("alt_unit_conversion")) {
        const auto m =
            figure(b.value(QStringLiteral("alt_unit_conversion")), QStringLiteral("Conversion"));
        // Blank and 0 both become a factor of 1, since a conversion of 0 would make the alternate
        // unit worth nothing. A negative factor never reaches this line; figure() refuses it.
        f.altConversionMicro = m && m->isPositive() ? m->units() : Money::kScale;
    }
    // Runs after both the alternate unit and its conversion were read, because either may come
    // from the stored row. If a product with a box of 12 has its alternate unit emptied, the
    // stored factor 12 goes back to 1 even when the request does not mention the conversion.
    if (f.altUnit.isEmpty())
        f.altConversionMicro = Money::kScale;
    if (has("mrp")) {
        const auto m = figure(b.value(QStringLiteral("mrp")), QStringLiteral("MRP"));
        // Blank removes the MRP by storing null, while a sent 0 is stored as 0. The wholesale
        // price below follows the same rule.
        f.mrpPaise = m ? QVariant(paiseOf(*m, QStringLiteral("MRP"))) : QVariant();
    }
    if (has("wholesale_price")) {
        const auto m =
            figure(b.value(QStringLiteral("wholesale_price")), QStringLiteral("Wholesale price"));
        f.wholesalePaise =
            m ? QVariant(paiseOf(*m, QStringLiteral("Wholesale price"))) : QVariant();
    }
    if (has("wholesale_min_qty")) {
        const auto m = figure(b.value(QStringLiteral("wholesale_min_qty")),
                              QStringLiteral("Wholesale minimum quantity"));
        // This column has no null state, so blank is stored as 0.
        f.wholesaleMinMicro = m ? m->units() : 0;
    }
    // Stock is tracked unless asked otherwise; batches and serials only when asked.
    if (has("track_stock"))
        f.trackStock = RequestValues::flag(b.value(QStringLiteral("track_stock")),
                                           QStringLiteral("track_stock"))
                           .value_or(true);
    // The flag changes only when its key is sent. A blank value turns it off, whereas a blank
    // track_stock above turns that one on.
    if (has("track_batch"))
        f.trackBatch = RequestValues::flag(b.value(QStringLiteral("track_batch")),
                                           QStringLiteral("track_batch"))
                           .value_or(false);
    if (has("track_serial"))
        f.trackSerial = RequestValues::flag(b.value(QStringLiteral("track_serial")),
                                            QStringLiteral("track_serial"))
                            .value_or(false);
    // The fields are replaced as a whole, not merged: a custom field stored earlier and missing
    // from the sent object is gone after the update.
    if (has("custom_fields"))
        f.customFields = customFieldsText(b.value(QStringLiteral("custom_fields")));
}

// Sets all columns of ProductFields at once, so `f` must be complete: either a new product's
// defaults or the result of storedFields, with changes on top. The WHERE names only the id, so the
// caller must have created the row itself or fetched it through ownProduct. The stock is not among
// the columns; it changes through StockMoves.
void writeFields(SqliteDb& db, qint64 id, const ProductFields& f) {
    // The parameters are matched to the placeholders by position. A column added to the text needs
    // its value at the same place in the list, with the id kept last.
    db.execute(
        QStringLiteral(
            "UPDATE products SET name = ?, hsn_code = ?, barcode = ?, unit = ?, alt_unit = ?, "
            "description = ?, category_id = ?, alt_unit_conversion_micro = ?, gst_rate_micro = ?, "
            "sale_price_paise = ?, purchase_price_paise = ?, low_stock_alert_micro = ?, "
            "track_stock = ?, track_batch = ?, track_serial = ?, mrp_paise = ?, "
            "wholesale_price_paise = ?, wholesale_min_qty_micro = ?, custom_fields = ?, "
            "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
        {f.name,
         f.hsnCode,
         f.barcode,
         f.unit,
         f.altUnit,
         f.description,
         f.categoryId,
         f.altConversionMicro,
         f.gstRateMicro,
         f.salePaise,
         f.purchasePaise,
         f.lowAlertMicro,
         int(f.trackStock),
         int(f.trackBatch),
         int(f.trackSerial),
         f.mrpPaise,
         f.wholesalePaise,
         f.wholesaleMinMicro,
         f.customFields,
         id});
}

// Reads the product back through the joined query, so the reply carries the category's name and
// the values as stored, not as sent. It has to run after the writes and stock moves it is meant to
// show.
QJsonObject savedProduct(ActionContext& ctx, qint64 id) {
    // The parameters follow the text: kProductFrom brings the placeholder for the business, the
    // appended condition the one for the product. A product of another business is therefore
    // answered as not found.
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT %1 %2 AND p.id = ?").arg(kProductColumns, kProductFrom),
        {ctx.caller.businessId, id});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Product not found (id=%1)").arg(id));
    return productJson(rows.first());
}

// Returns the row that storedFields reads and deleteProduct takes the name from. setBarcode and
// adjustStock call it for the ownership check alone and drop the row.
QVariantMap ownProduct(ActionContext& ctx, qint64 id) {
    return sales::ownedRow(ctx, QStringLiteral("products"), id, QStringLiteral("Product"));
}

// --- products ------------------------------------------------------------------

// Search on name, barcode and HSN code; `category_id` narrows to a category.
QString productFilter(ActionContext& ctx, QVariantList& params) {
    // Returns conditions to append after kProductFrom and adds their values to `params` in the
    // same order. `params` must already hold the business id. A search within category 7 gives the
    // business id, the pattern three times, then 7.
    QString where;
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        where += QStringLiteral(
            "AND (p.name LIKE ? ESCAPE '\\' OR p.barcode LIKE ? ESCAPE '\\' "
            "OR p.hsn_code LIKE ? ESCAPE '\\') ");
        // One pattern serves the three LIKE conditions, each of which needs a parameter of its
        // own. The conditions declare the backslash as the escape character, so the pattern has to
        // escape with that character too.
        const QString pattern = likePattern(query);
        params << pattern << pattern << pattern;
    }
    const auto category = RequestValues::integerFromText(ctx.param(QStringLiteral("category_id")),
                                                         QStringLiteral("Invalid category"));
    // A missing category, 0 or a negative number means no narrowing. In particular, 0 does not
    // select the products without a category.
    if (category && *category > 0) {
        where += QStringLiteral("AND p.category_id = ? ");
        params << *category;
    }
    return where;
}

Reply listProducts(ActionContext& ctx) {
    QVariantList params{ctx.caller.businessId};
    // The filter text and `params` are filled together and must be passed on together: a
    // placeholder without its value, or the reverse, would shift or break the query.
    const QString where = productFilter(ctx, params);
    return pagedList(ctx, kProductColumns, kProductFrom + where, params, kByName, productJson);
}

Reply getProduct(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    // savedProduct also does the ownership check here, since its query is limited to the caller's
    // business.
    const QJsonObject product = savedProduct(ctx, id);
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("product"), product}});
}

Reply addProduct(ActionContext& ctx) {
    ctx.requireOwnCompany();
    ProductFields f;
    // The body is read in full, and the opening stock below it too, before the first INSERT, so a
    // refused figure leaves no half-made product behind.
    readBody(ctx, f);
    const auto opening =
        figure(ctx.body.value(QStringLiteral("opening_stock")), QStringLiteral("Opening stock"));
    SqliteDb& db = ctx.db();
    // Only the owner and the name are inserted; writeFields then fills in the rest. That way
    // adding and updating share one list of columns and cannot drift apart.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name) VALUES (?, ?)"),
               {ctx.caller.businessId, f.name});
    // Must be read straight after the INSERT: a later insert on the same connection, such as one
    // made while booking stock, would change the answer.
    const qint64 id = db.lastInsertRowId();
    writeFields(db, id, f);
    // Opening stock comes in at the purchase price it is given at.
    if (opening)
        StockMoves::move(db, ctx.caller.businessId, id, opening->units(), QStringLiteral("opening"),
                         StockMoves::Source::Manual, 0, sales::today(ctx),
                         QStringLiteral("Opening stock"),
                         Figures::stockValuePaise(opening->units(), f.purchasePaise));
    // The product is read back only after the opening move, so the stock in the reply includes it.
    return Reply::ok(QStringLiteral("Product added"),
                     {{QStringLiteral("product"), savedProduct(ctx, id)}});
}

Reply updateProduct(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid product id"));
    // The stored row has to be the starting point. With a fresh ProductFields, a request that only
    // changes the name would put a GST rate of 5 % back to 18 % and clear the barcode.
    ProductFields f = storedFields(ownProduct(ctx, id));
    // `opening_stock` is ignored: the form sends the current stock there.
    readBody(ctx, f);
    writeFields(ctx.db(), id, f);
    return Reply::ok(QStringLiteral("Product updated"),
                     {{QStringLiteral("product"), savedProduct(ctx, id)}});
}

Reply deleteProduct(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap row = ownProduct(ctx, id);
    SqliteDb& db = ctx.db();
    // One query for each table of document lines that can name a product. Quotations and orders
    // count as history as well as invoices, bills and notes. Stock moves are not looked at, so an
    // opening stock alone does not cause this refusal. A new kind of document with product lines
    // needs its table added here.
    static const QStringList kHistory = {
        QStringLiteral("SELECT 1 FROM sales_invoice_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM purchase_bill_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM purchase_order_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM quotation_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM sales_order_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM credit_note_items WHERE product_id = ?"),
        QStringLiteral("SELECT 1 FROM debit_note_items WHERE product_id = ?"),
    };
    for (const QString& sql : kHistory) {
        // scalar gives null when no line matches, so the first hit in one of the tables ends the
        // request before the DELETE. LIMIT 1 spares reading the rest of a long history.
        if (!db.scalar(sql + QStringLiteral(" LIMIT 1"), {id}).isNull())
            throw ApiError(409, QStringLiteral("%1 has sales or purchase history and cannot be "
                                               "deleted.")
                                    .arg(row.value(QStringLiteral("name")).toString()));
    }
    db.execute(QStringLiteral("DELETE FROM products WHERE id = ? AND business_id = ?"),
               {id, ctx.caller.businessId});
    return Reply::ok(QStringLiteral("Product deleted"));
}

Reply setBarcode(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.body.value(QStringLiteral("product_id")),
                                 QStringLiteral("Invalid product id"));
    // The UPDATE below picks the row by id alone, so the check that the product is the caller's
    // rests on this call.
    ownProduct(ctx, id);
    // A blank barcode is accepted and clears the stored one.
    const QString barcode = trimmed(ctx.body, QStringLiteral("barcode"));
    if (barcode.size() > 100)
        throw ApiError(422, QStringLiteral("Barcode is too long (100 characters at most)"));
    ctx.db().execute(QStringLiteral("UPDATE products SET barcode = ?, "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ?"),
                     {barcode, id});
    return Reply::ok(QStringLiteral("Barcode saved"));
}

// --- categories ----------------------------------------------------------------

QJsonObject categoryJson(const QVariantMap& r) {
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
        {QStringLiteral("item_count"), r.value(QStringLiteral("item_count")).toLongLong()},
    };
}

Reply listCategories(ActionContext& ctx) {
    // The closing space matters, because the search condition and whatever the paging adds are
    // appended directly to this text.
    QString from = QStringLiteral("FROM categories c WHERE c.business_id = ? ");
    QVariantList params{ctx.caller.businessId};
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        from += QStringLiteral("AND c.name LIKE ? ESCAPE '\\' ");
        params << likePattern(query);
    }
    // The count matches on the category id alone. That is enough because categoryOf and the import
    // link a product only to categories of its own business.
    return pagedList(ctx,
                     QStringLiteral("c.id, c.name, (SELECT COUNT(*) FROM products p "
                                    "WHERE p.category_id = c.id) AS item_count"),
                     from, params, QStringLiteral("c.name COLLATE NOCASE, c.id"), categoryJson);
}

// Shared by adding and renaming, so both trim the name and apply the same limit. The product
// import checks category names against that limit too.
QString categoryName(const ActionContext& ctx) {
    const QString name = trimmed(ctx.body, QStringLiteral("name"));
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Category name is required"));
    if (name.size() > kMaxCategoryNameLength)
        throw ApiError(422, QStringLiteral("Category name is too long (%1 characters at most)")
                                .arg(kMaxCategoryNameLength));
    return name;
}

// `exceptId` leaves the category being renamed out of the search, so it can keep its name or
// change only its case. A new category passes 0, which matches no row because SQLite hands out ids
// from 1. NOCASE folds the letters A to Z only: "Tea" and "TEA" clash, "É" and "é" do not.
void refuseDuplicateCategory(ActionContext& ctx, const QString& name, qint64 exceptId) {
    const auto found = ctx.db().scalar(
        QStringLiteral("SELECT id FROM categories WHERE business_id = ? AND name = ? COLLATE "
                       "NOCASE AND id <> ?"),
        {ctx.caller.businessId, name, exceptId});
    if (!found.isNull())
        throw ApiError(409, QStringLiteral("A category named %1 already exists.").arg(name));
}

Reply addCategory(ActionContext& ctx) {
    const QString name = categoryName(ctx);
    refuseDuplicateCategory(ctx, name, 0);
    SqliteDb& db = ctx.db();
    db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
               {ctx.caller.businessId, name});
    // Built by hand in the shape categoryJson gives, with a count of 0 because no product can
    // refer to an id that was only just created.
    const QJsonObject category{{QStringLiteral("id"), db.lastInsertRowId()},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("item_count"), 0}};
    return Reply::ok(QStringLiteral("Category added"), {{QStringLiteral("category"), category}});
}

Reply updateCategory(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid category id"));
    // Called for its check: the UPDATE below names only the id, so nothing later would stop a
    // change to another business's category.
    sales::ownedRow(ctx, QStringLiteral("categories"), id, QStringLiteral("Category"));
    const QString name = categoryName(ctx);
    refuseDuplicateCategory(ctx, name, id);
    ctx.db().execute(QStringLiteral("UPDATE categories SET name = ? WHERE id = ?"), {name, id});
    return Reply::ok(QStringLiteral("Category updated"));
}

Reply deleteCategory(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap row =
        sales::ownedRow(ctx, QStringLiteral("categories"), id, QStringLiteral("Category"));
    SqliteDb& db = ctx.db();
    // Counted before the DELETE so that no product is left pointing to a category that is gone.
    // The count also goes into the refusal, to tell the user how many items have to be moved.
    const qint64 items =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM products WHERE category_id = ?"), {id})
            .toLongLong();
    if (items > 0)
        throw ApiError(409, QStringLiteral("%1 still holds %2 item(s); move or delete them first.")
                                .arg(row.value(QStringLiteral("name")).toString())
                                .arg(items));
    db.execute(QStringLiteral("DELETE FROM categories WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Category deleted"));
}

// --- units ---------------------------------------------------------------------
//
// One action name for the list (GET) and its edits (POST with `sub_action`
// "add", "update" or "delete"). A product uses a unit as its unit or its
// alternate unit, matched by exact text.

const QString kUnitProducts = QStringLiteral(
    "(SELECT COUNT(*) FROM products p WHERE p.business_id = u.business_id "
    "AND (p.unit = u.name OR p.alt_unit = u.name))");

// Unlike products and categories, units are answered as one complete list without paging. The
// count takes a product once even when it has the same unit as both its unit and its alternate
// unit, since the two tests are joined by OR.
Reply listUnits(ActionContext& ctx) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT u.id, u.name, u.symbol, %1 AS product_count FROM units u "
                       "WHERE u.business_id = ? ORDER BY u.name COLLATE NOCASE, u.id")
            .arg(kUnitProducts),
        {ctx.caller.businessId});
    QJsonArray data;
    for (const QVariantMap& r : rows)
        data.append(QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
            {QStringLiteral("symbol"), r.value(QStringLiteral("symbol")).toString()},
            {QStringLiteral("product_count"),
             r.value(QStringLiteral("product_count")).toLongLong()},
        });
    return Reply::ok(QStringLiteral("OK"), {{QStringLiteral("data"), data}});
}

struct UnitText {
    QString name, symbol;
};

// The symbol may be blank; the name may not, because products refer to a unit by that text.
UnitText unitText(const ActionContext& ctx) {
    UnitText u{trimmed(ctx.body, QStringLiteral("name")),
               trimmed(ctx.body, QStringLiteral("symbol"))};
    if (u.name.isEmpty())
        throw ApiError(422, QStringLiteral("Unit name is required"));
    if (u.name.size() > kMaxUnitTextLength)
        throw ApiError(422, QStringLiteral("Unit name is too long (%1 characters at most)")
                                .arg(kMaxUnitTextLength));
    if (u.symbol.size() > kMaxUnitTextLength)
        throw ApiError(422, QStringLiteral("Unit symbol is too long (%1 characters at most)")
                                .arg(kMaxUnitTextLength));
    return u;
}

// Works like refuseDuplicateCategory: renaming passes the unit's own id, adding passes 0. Names
// are compared without regard to case here, although products match a unit by its exact text, so
// "Kg" and "kg" cannot both be offered.
void refuseDuplicateUnit(ActionContext& ctx, const QString& name, qint64 exceptId) {
    const auto found = ctx.db().scalar(
        QStringLiteral("SELECT id FROM units WHERE business_id = ? AND name = ? COLLATE NOCASE "
                       "AND id <> ?"),
        {ctx.caller.businessId, name, exceptId});
    if (!found.isNull())
        throw ApiError(409, QStringLiteral("A unit named %1 already exists.").arg(name));
}

Reply addUnit(ActionContext& ctx) {
    const UnitText u = unitText(ctx);
    refuseDuplicateUnit(ctx, u.name, 0);
    SqliteDb& db = ctx.db();
    db.execute(QStringLiteral("INSERT INTO units (business_id, name, symbol) VALUES (?, ?, ?)"),
               {ctx.caller.businessId, u.name, u.symbol});
    const QJsonObject unit{{QStringLiteral("id"), db.lastInsertRowId()},
                           {QStringLiteral("name"), u.name},
                           {QStringLiteral("symbol"), u.symbol}};
    return Reply::ok(QStringLiteral("Unit added"), {{QStringLiteral("unit"), unit}});
}

// The new name reaches every product that uses the old one.
Reply renameUnit(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid unit id"));
    // The row is fetched before the UPDATE because its old name is needed afterwards to find the
    // products that use it.
    const QVariantMap row =
        sales::ownedRow(ctx, QStringLiteral("units"), id, QStringLiteral("Unit"));
    const UnitText u = unitText(ctx);
    refuseDuplicateUnit(ctx, u.name, id);
    const QString old = row.value(QStringLiteral("name")).toString();
    SqliteDb& db = ctx.db();
    db.execute(QStringLiteral("UPDATE units SET name = ?, symbol = ? WHERE id = ?"),
               {u.name, u.symbol, id});
    // Compared exactly, so a change from "kg" to "Kg" still reaches the products. When only the
    // symbol changed, the products are left alone, as they store just the name.
    if (old != u.name) {
        // Both statements take their values in the same order: new name, business, old name. They
        // are separate so that a product using the old name in only one of the two columns keeps
        // its other unit.
        const QVariantList params{u.name, ctx.caller.businessId, old};
        db.execute(
            QStringLiteral("UPDATE products SET unit = ? WHERE business_id = ? AND unit = ?"),
            params);
        db.execute(QStringLiteral(
                       "UPDATE products SET alt_unit = ? WHERE business_id = ? AND alt_unit = ?"),
                   params);
    }
    const QJsonObject unit{{QStringLiteral("id"), id},
                           {QStringLiteral("name"), u.name},
                           {QStringLiteral("symbol"), u.symbol}};
    return Reply::ok(QStringLiteral("Unit updated"), {{QStringLiteral("unit"), unit}});
}

// Products keep the unit's text; it is only no longer offered.
Reply deleteUnit(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid unit id"));
    // Needed for its check, as the DELETE below goes by id alone.
    sales::ownedRow(ctx, QStringLiteral("units"), id, QStringLiteral("Unit"));
    ctx.db().execute(QStringLiteral("DELETE FROM units WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Unit deleted"));
}

Reply editUnits(ActionContext& ctx) {
    // Lower-cased first, so "Add" and "ADD" work too. A missing or unknown value reaches the
    // refusal at the end and changes nothing.
    const QString sub = trimmed(ctx.body, QStringLiteral("sub_action")).toLower();
    if (sub == QLatin1String("add"))
        return addUnit(ctx);
    if (sub == QLatin1String("update"))
        return renameUnit(ctx);
    if (sub == QLatin1String("delete"))
        return deleteUnit(ctx);
    throw ApiError(422, QStringLiteral("sub_action must be add, update or delete"));
}

// --- stock -----------------------------------------------------------------------

// The stock list knows "all" and "low"; the summary also "out", and its
// "low" leaves out what is out of stock.
QString stockFilter(const QString& filter, bool summary) {
    // The result is empty or starts with AND and ends with a space, ready to be put after the open
    // WHERE. It has no placeholders, so it can stand before productFilter's conditions without
    // shifting their parameters.
    const QString f = filter.trimmed().toLower();
    if (f.isEmpty() || f == QLatin1String("all"))
        return {};
    // A product with stock 0 and a level of 5 is listed under the stock list's "low" but not under
    // the summary's, where it is found under "out".
    if (f == QLatin1String("low"))
        return QStringLiteral("AND ") + (summary ? kSummaryLowSql : kLowSql) + u' ';
    if (summary && f == QLatin1String("out"))
        return QStringLiteral("AND ") + kOutSql + u' ';
    // The stock list's "out" ends here as well, since only the summary knows it. Refusing an
    // unknown word keeps a mistyped filter from silently showing the whole stock.
    throw ApiError(422, QStringLiteral("Unknown stock filter: %1").arg(filter));
}

Reply listStock(ActionContext& ctx) {
    QVariantList params{ctx.caller.businessId};
    // The two calls may run in either order, because only productFilter touches `params`.
    const QString where =
        stockFilter(ctx.param(QStringLiteral("filter")), false) + productFilter(ctx, params);
    return pagedList(ctx, kProductColumns, kProductFrom + where, params, kByName, productJson);
}

// The page follows the filter and the search; the summary describes the
// whole stock of the business, so the tiles stay put while the user narrows
// the list.
Reply stockSummary(ActionContext& ctx) {
    QVariantList params{ctx.caller.businessId};
    const QString where =
        stockFilter(ctx.param(QStringLiteral("filter")), true) + productFilter(ctx, params);
    // The cost figures come by LEFT JOIN, so a product without a stock_costs row still appears.
    // The join conditions compare columns and use no placeholder, which keeps the business id the
    // first parameter for the conditions in `where`.
    Reply reply =
        pagedList(ctx, kProductColumns + QStringLiteral(", s.in_micro, s.in_cost_paise"),
                  QStringLiteral("FROM products p LEFT JOIN categories c ON c.id = p.category_id "
                                 "LEFT JOIN stock_costs s ON s.business_id = p.business_id "
                                 "AND s.product_id = p.id WHERE p.business_id = ? ") +
                      where,
                  params, kByName, stockRowJson);

    SqliteDb& db = ctx.db();
    const QVariantList business{ctx.caller.businessId};
    // Each condition yields 1 or 0 in SQLite, so SUM counts the products that meet it; over no
    // rows SUM is null, which COALESCE turns into 0. No product is in both counts: with 10
    // products, 3 low and 2 out, the other 5 are in stock.
    const auto counts = db.query(
        QStringLiteral("SELECT COUNT(*) AS total, COALESCE(SUM(%1), 0) AS low, "
                       "COALESCE(SUM(%2), 0) AS out FROM products p WHERE p.business_id = ?")
            .arg(kSummaryLowSql, kOutSql),
        business);
    const QVariantMap c = counts.isEmpty() ? QVariantMap() : counts.first();
    // Each row's value is rounded to the paisa before adding, as the rows
    // show it: the closing stock of the balance sheet (Figures::stockValue).
    qint64 totalValue = 0;
    // Products without a stock_costs row add nothing, and those with a stock of 0 are skipped.
    // Rounding row by row makes the total match the rows: three stocks worth 33.4 paise each show
    // 33 and add up to 99, whereas rounding their sum of 100.2 would give 100.
    const auto values = db.query(
        QStringLiteral("SELECT p.stock_micro, s.in_micro, s.in_cost_paise FROM stock_costs s "
                       "JOIN products p ON p.id = s.product_id WHERE s.business_id = ? "
                       "AND p.stock_micro <> 0"),
        business);
    for (const QVariantMap& r : values)
        totalValue +=
            Figures::stockCostPaise(r.value(QStringLiteral("stock_micro")).toLongLong(),
                                    r.value(QStringLiteral("in_micro")).toLongLong(),
                                    r.value(QStringLiteral("in_cost_paise")).toLongLong());
    // Added to the body pagedList has already filled, so the reply carries the page and the
    // summary side by side.
    reply.body.insert(
        QStringLiteral("summary"),
        QJsonObject{
            {QStringLiteral("total_items"), c.value(QStringLiteral("total")).toLongLong()},
            {QStringLiteral("total_value"), rupees(totalValue)},
            {QStringLiteral("low_stock_count"), c.value(QStringLiteral("low")).toLongLong()},
            {QStringLiteral("out_of_stock_count"), c.value(QStringLiteral("out")).toLongLong()}});
    return reply;
}

Reply adjustStock(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.body.value(QStringLiteral("product_id")),
                                 QStringLiteral("Please select a product"));
    // Only the check is needed, before anything is booked. The product for the reply is read again
    // after the move.
    ownProduct(ctx, id);
    const auto quantity = RequestValues::money(ctx.body.value(QStringLiteral("quantity")),
                                               QStringLiteral("Quantity must be a number"));
    // Blank, 0 and negative quantities are all refused, so the direction comes from `type` alone
    // and a "reduce" of a negative amount cannot turn into an addition.
    if (!quantity || !quantity->isPositive())
        throw ApiError(422, QStringLiteral("Quantity must be more than 0"));
    const QString type = trimmed(ctx.body, QStringLiteral("type")).toLower();
    int sign = 0;
    if (type == QLatin1String("add"))
        sign = 1;
    else if (type == QLatin1String("reduce"))
        sign = -1;
    else
        throw ApiError(422, QStringLiteral("Type must be add or reduce"));
    // Reducing by 2 books a move of −2 * Money::kScale. Unlike opening stock, an adjustment passes
    // no value of its own.
    StockMoves::move(ctx.db(), ctx.caller.businessId, id, sign * quantity->units(),
                     QStringLiteral("adjustment"), StockMoves::Source::Manual, 0, sales::today(ctx),
                     trimmed(ctx.body, QStringLiteral("reason")));
    return Reply::ok(QStringLiteral("Stock updated"),
                     {{QStringLiteral("product"), savedProduct(ctx, id)}});
}

// Sets the four figures of each product as sent; a changed stock is booked as
// an adjustment so the moves still add up.
Reply bulkUpdate(ActionContext& ctx) {
    const QJsonValue items = ctx.body.value(QStringLiteral("items"));
    if (!items.isArray())
        throw ApiError(422, QStringLiteral("Items must be a list"));
    SqliteDb& db = ctx.db();
    // Items are handled one after the other and each reads its product afresh. When a product is
    // listed twice, the second item therefore starts from what the first one stored, and its
    // figures win.
    for (const QJsonValue& v : items.toArray()) {
        if (!v.isObject())
            throw ApiError(422, QStringLiteral("Each item must be an object"));
        const QJsonObject item = v.toObject();
        const qint64 id =
            requiredId(item.value(QStringLiteral("id")), QStringLiteral("Invalid product id"));
        // Only prices, the GST rate and the stock can change here, but writeFields sets all
        // columns, so the remaining ones have to come from the stored row.
        ProductFields f = storedFields(ownProduct(ctx, id));
        // Read separately because ProductFields does not carry the stock. The move below is worked
        // out from this value, so it has to be read before anything is booked for this item.
        const qint64 stockBefore =
            db.scalar(QStringLiteral("SELECT stock_micro FROM products WHERE id = ?"), {id})
                .toLongLong();
        // A missing or blank figure keeps the stored one. This holds for the purchase price too,
        // which the product form would set to 0 when it is emptied.
        if (const auto m =
                figure(item.value(QStringLiteral("sale_price")), QStringLiteral("Sale price")))
            f.salePaise = paiseOf(*m, QStringLiteral("Sale price"));
        if (const auto m = figure(item.value(QStringLiteral("purchase_price")),
                                  QStringLiteral("Purchase price")))
            f.purchasePaise = paiseOf(*m, QStringLiteral("Purchase price"));
        if (const auto m =
                figure(item.value(QStringLiteral("gst_rate")), QStringLiteral("GST rate"))) {
            if (*m > Money(100))
                throw ApiError(422, QStringLiteral("GST rate must be from 0 to 100 %"));
            f.gstRateMicro = m->units();
        }
        writeFields(db, id, f);
        // Read with money() and not figure(), so a negative stock is accepted here, unlike the
        // prices and the rate.
        const auto stock = RequestValues::money(item.value(QStringLiteral("stock")),
                                                QStringLiteral("Stock must be a number"));
        // The figure sent is the stock wanted, not a change, so the difference is booked: 10
        // stored and 7 sent gives a move of −3. An equal stock books nothing, which keeps a save
        // of unchanged rows from filling the history with empty moves.
        if (stock && stock->units() != stockBefore)
            StockMoves::move(db, ctx.caller.businessId, id, stock->units() - stockBefore,
                             QStringLiteral("adjustment"), StockMoves::Source::Manual, 0,
                             sales::today(ctx), QStringLiteral("Bulk update"));
    }
    return Reply::ok(QStringLiteral("Products updated"));
}

}  // namespace

void registerInventoryModule(ActionRegistry& registry) {
    // "units" stands twice because an action is told apart by its method as well as its name: GET
    // lists, POST edits. The handlers for Method::Delete take the id from the request's
    // parameters, the POST ones from the body. registerImportActions adds import_products to this
    // same "inventory" group.
    registry.add("inventory", {
                                  {"products", Method::Get, listProducts},
                                  {"get", Method::Get, getProduct},
                                  {"categories", Method::Get, listCategories},
                                  {"stock", Method::Get, listStock},
                                  {"stock_summary", Method::Get, stockSummary},
                                  {"units", Method::Get, listUnits},
                                  {"units", Method::Post, editUnits},
                                  {"add", Method::Post, addProduct},
                                  {"update", Method::Post, updateProduct},
                                  {"delete", Method::Delete, deleteProduct},
                                  {"set_barcode", Method::Post, setBarcode},
                                  {"add_category", Method::Post, addCategory},
                                  {"update_category", Method::Post, updateCategory},
                                  {"delete_category", Method::Delete, deleteCategory},
                                  {"adjust_stock", Method::Post, adjustStock},
                                  {"bulk_update", Method::Post, bulkUpdate},
                              });
    // A request to the inventory page that names no action is answered with the product list.
    registry.setDefaultAction(QStringLiteral("inventory"), QStringLiteral("products"));
}

}  // namespace srv
