// /purchase.php bills: list, detail, create, update, delete, payments, vendor
// advances and expenses.
//
// A bill raises the stock of its products by the primary-unit quantity and the
// vendor's balance by what is due on it; a bill not on credit is paid in full
// at its date. An update or delete puts the old quantities and due back first.
// Bills with a payment, or made by receiving goods against a purchase order,
// are locked: changing them would leave the payments or the order's received
// quantities wrong.

#include "core/database/sqlite_db.h"
#include "core/utils/place_of_supply.h"
#include "modules/purchase_common.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"
#include "store/business_settings.h"
#include "store/document_write.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/stock_moves.h"
#include "store/voucher_numbers.h"

#include <QJsonArray>
#include <QMultiHash>
#include <algorithm>

namespace srv::purchase {

using sales::flag;
using sales::isCredit;
using sales::isoDate;
using sales::microNumber;
using sales::requiredId;
using sales::today;
using sales::trimmed;

namespace {

// Turns a request body into a BillDraft, computes its totals and writes header, lines, stock
// moves, serial numbers, vendor balance and payment, in that order. The order matters: the stock
// steps read the stored lines, and payBill reads the stored header to learn what is due. liveBill
// and lockReason stand before an edit or a delete, which then reverse the old effects from the old
// row. Money is held in whole paise, quantities and rates in Money units, and amounts are
// converted only for the JSON. The shared functions at the end also serve callers that bill an
// order's goods or apply an advance.
const QString kPaidLockReason = QStringLiteral(
    "Paid or partially paid bills cannot be edited. Create a debit note instead if you need to "
    "reverse it.");

// Gives the full row that lockReason, Figures and billJson read. A deleted bill or one of another
// business gets the same 404 as an id that does not exist.
QVariantMap liveBill(ActionContext& ctx, qint64 id) {
    const auto rows = ctx.db().query(
        QStringLiteral("SELECT * FROM purchase_bills WHERE id = ? AND business_id = ? "
                       "AND deleted_at IS NULL"),
        {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(404, QStringLiteral("Purchase invoice not found (id=%1)").arg(id));
    return rows.first();
}

// Why the bill may not be changed or deleted; empty when it may. A bill a
// debit note names stays as the note took its share of it.
QString lockReason(SqliteDb& db, const QVariantMap& r) {
    // The first reason that applies is the one told. A bill made from goods received and already
    // paid therefore reports the payment, not the order.
    if (r.value(QStringLiteral("paid_paise")).toLongLong() > 0)
        return kPaidLockReason;
    if (r.value(QStringLiteral("debited_paise")).toLongLong() != 0) {
        // Several notes may name the bill; the one with the lowest id is quoted, so after deleting
        // it the user may be told of the next.
        const QString note =
            db.scalar(QStringLiteral("SELECT d.debit_number FROM debit_note_bills n "
                                     "JOIN debit_notes d ON d.id = n.debit_note_id "
                                     "WHERE n.bill_id = ? ORDER BY d.id LIMIT 1"),
                      {r.value(QStringLiteral("id"))})
                .toString();
        return QStringLiteral(
                   "Debit note %1 takes back part of this bill, so it cannot be changed. "
                   "Delete the debit note first.")
            .arg(note);
    }
    // A bill typed by hand has NULL here, which toLongLong reads as 0.
    const qint64 order = r.value(QStringLiteral("purchase_order_id")).toLongLong();
    if (order > 0) {
        const QString number =
            db.scalar(QStringLiteral("SELECT order_number FROM purchase_orders WHERE id = ?"),
                      {order})
                .toString();
        return QStringLiteral(
                   "This bill records goods received against purchase order %1 and "
                   "cannot be changed.")
            .arg(number);
    }
    return {};
}

// --- reading a bill body --------------------------------------------------------

// A line's own fields, read before the product it names is looked up.
struct ItemLine {
    // Left as raw JSON because finding the product needs the database, which parseItem does not
    // have.
    QJsonValue productId;
    sales::StockedFigures figures;
    QString unitUsed, batchNo, expiryDate, serialNos;
};

// Works on the JSON alone, without the ActionContext. The values follow the field order of
// ItemLine, so a field moved in the struct must be moved here too; three of its neighbours share
// the type QString and would swap without a compile error.
ItemLine parseItem(const QJsonObject& item) {
    return {item.value(QStringLiteral("product_id")),
            sales::stockedFigures(item, false),
            trimmed(item, QStringLiteral("unit_used")),
            trimmed(item, QStringLiteral("batch_no")),
            isoDate(item.value(QStringLiteral("expiry_date")), QString(),
                    QStringLiteral("Expiry date must be a date (YYYY-MM-DD)")),
            trimmed(item, QStringLiteral("serial_nos"))};
}

// Registered beside createBill and updateBill as their preparing step. takeItems in readDraft asks
// for the same ItemLine with the same parseItem, so the two calls must be changed together.
std::any prepareItems(const QJsonObject& body) {
    return sales::readItems<ItemLine>(body, parseItem);
}

// Joins the parsed fields to the product they name. Name, HSN code and unit are copied into the
// line and stored with it, so the bill keeps showing them as they were when the product is edited
// later.
BillLine readLine(ActionContext& ctx, const ItemLine& item,
                  QSet<QPair<qint64, QString>>& serialsOnBill, sales::ProductsRead& products) {
    const sales::Product p = sales::product(ctx, item.productId, &products);
    BillLine line;
    line.productId = p.id;
    line.productName = p.name;
    line.hsnCode = p.hsnCode;
    line.unit = p.unit;
    const sales::StockedFigures& f = item.figures;
    // Two quantities are kept. quantity, in the product's primary unit, moves the stock;
    // qtyDisplay, in the unit typed, is what the price multiplies. Two boxes of 12 at 600 a box
    // give quantity 24, qtyDisplay 2 and an amount of 1,200 before tax.
    line.quantity = f.quantity;
    line.qtyDisplay = f.qtyDisplay;
    line.price = f.price;
    line.gstRate = f.gstRate;
    line.unitUsed = item.unitUsed;
    // A line that names no unit was counted in the product's own one.
    if (line.unitUsed.isEmpty())
        line.unitUsed = line.unit;
    line.batchNo = item.batchNo;
    line.expiryDate = item.expiryDate;
    line.serialNos = item.serialNos;
    // The set pairs a product id with a serial number and is shared by the lines of one bill, so a
    // serial repeated on a later line can be noticed, while two products may carry the same
    // number.
    sales::checkedSerials(p, line.serialNos, line.quantity, QStringLiteral("bill"), serialsOnBill);
    return line;
}

// Reads and checks the body without writing anything, so createBill and updateBill call it before
// their first change. It leaves purchaseOrderId alone, as the body of a typed bill does not set
// it.
BillDraft readDraft(ActionContext& ctx) {
    const QJsonObject& b = ctx.body;
    BillDraft d;
    d.vendor = vendor(ctx, b.value(QStringLiteral("vendor_id")));
    d.date = isoDate(b.value(QStringLiteral("date")), today(ctx),
                     QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    d.dueDate = isoDate(b.value(QStringLiteral("due_date")), QString(),
                        QStringLiteral("Due date must be a date (YYYY-MM-DD)"));
    // Dates in the form YYYY-MM-DD sort as text in calendar order, so a string comparison is
    // enough: "2024-04-09" comes before "2024-04-10". A due date equal to the bill date passes,
    // and an empty one means none was given.
    if (!d.dueDate.isEmpty() && d.dueDate < d.date)
        throw ApiError(422, QStringLiteral("Due date cannot be before the bill date."));
    d.vendorInvoice = trimmed(b, QStringLiteral("vendor_invoice"));
    d.paymentMode = trimmed(b, QStringLiteral("payment_mode"));
    // The default has an effect beyond the label: a mode that is not credit makes insertBill and
    // updateBill record the full payment at once.
    if (d.paymentMode.isEmpty())
        d.paymentMode = QStringLiteral("Cash");
    d.interStateManual = flag(b.value(QStringLiteral("is_inter_state_manual")),
                              QStringLiteral("is_inter_state_manual"));
    // The GST type follows the two states unless the user set it by hand;
    // the flag sent decides only when a state is unknown.
    d.interState =
        flag(b.value(QStringLiteral("is_inter_state")), QStringLiteral("is_inter_state"));
    if (!d.interStateManual)
        d.interState =
            interStateByPlace(ctx.db(), ctx.caller.businessId, d.vendor).value_or(d.interState);
    d.roundOff = flag(b.value(QStringLiteral("round_off")), QStringLiteral("round_off"));
    d.notes = trimmed(b, QStringLiteral("notes"));
    d.tdsSection = trimmed(b, QStringLiteral("tds_section"));
    d.tdsRate = RequestValues::money(b.value(QStringLiteral("tds_rate")),
                                     QStringLiteral("TDS rate must be a number"))
                    .value_or(Money());
    // The range is checked before the section is looked at, so a rate of 120 is refused even on a
    // bill that will carry no TDS. Both 0 and 100 pass.
    if (d.tdsRate.isNegative() || d.tdsRate > Money(100))
        throw ApiError(422, QStringLiteral("TDS rate must be from 0 to 100 %"));
    // No section, no TDS, whatever rate came with it.
    if (d.tdsSection.isEmpty())
        d.tdsRate = Money();
    const QList<ItemLine> items = sales::takeItems<ItemLine>(ctx, parseItem);
    QSet<QPair<qint64, QString>> serials;
    // Built once from the whole body and handed to each readLine, so that lines naming the same
    // product can share what was read of it.
    sales::ProductsRead products = sales::productsNamed(ctx, b);
    d.lines.reserve(items.size());
    // The order of the body is kept: the index of a line here becomes its stored position and also
    // pairs it with its amounts in the totals.
    for (qsizetype i = 0; i < items.size(); ++i)
        d.lines << sales::atLine(i, [&] { return readLine(ctx, items.at(i), serials, products); });
    return d;
}

// --- storing ------------------------------------------------------------------

// The header figures of a bill as the draft sets them.
sales::HeaderColumns headerOf(const BillDraft& d, const BillTotals& bt) {
    // Insert and update both take their columns from here, so a new bill and an edited one store
    // the same fields. The bill number, paid_paise and debited_paise are not among them: an edit
    // keeps the number, and lockReason lets it through only while nothing is paid or debited.
    const InvoiceTotals& t = bt.totals;
    sales::HeaderColumns header{
        {QLatin1String("vendor_invoice"), d.vendorInvoice},
        {QLatin1String("vendor_id"), d.vendor.id},
        {QLatin1String("party_name"), d.vendor.name},
        {QLatin1String("party_phone"), d.vendor.phone},
        {QLatin1String("party_gstin"), d.vendor.gstin},
        {QLatin1String("date"), d.date},
        {QLatin1String("due_date"), d.dueDate},
        {QLatin1String("payment_mode"), d.paymentMode},
        {QLatin1String("is_inter_state"), int(d.interState)},
        {QLatin1String("is_inter_state_manual"), int(d.interStateManual)},
        {QLatin1String("round_off_enabled"), int(d.roundOff)},
        {QLatin1String("notes"), d.notes},
        {QLatin1String("total_paise"), bt.totalPaise()},
        {QLatin1String("tds_section"), d.tdsSection},
        {QLatin1String("tds_rate_micro"), d.tdsRate.units()},
        {QLatin1String("tds_amount_paise"), bt.tdsPaise()},
        {QLatin1String("purchase_order_id"),
         d.purchaseOrderId > 0 ? QVariant(d.purchaseOrderId) : QVariant()},
    };
    // Subtotal and tax columns come from the shared sales helper, so a bill splits its tax into
    // columns as the other documents using it do.
    header += sales::taxColumns(t);
    return header;
}

// Writes a bill's lines, after its header, as one save: the running figures
// of its lines (HSN, per item bought) are added once, grouped, at its end.
// The bill holds no lines before (a new bill, or an edit that deleted them).
void writeBillLines(SqliteDb& db, qint64 id, const BillDraft& d, const BillTotals& bt) {
    // bt must have been computed from this same draft: amounts are matched to lines by index
    // alone.
    const InvoiceTotals& t = bt.totals;
    DocumentWrite::lines(db, DocumentWrite::kPurchaseBill, id, [&] {
        DocumentWrite::insertLines(
            db,
            QStringLiteral(
                "INSERT INTO purchase_bill_items (bill_id, position, product_id, product_name, "
                "hsn_code, unit, quantity_micro, qty_display_micro, unit_used, price_micro, "
                "gst_rate_micro, taxable_paise, gst_paise, total_paise, batch_no, expiry_date, "
                "serial_nos, order_item_id) VALUES "),
            18, d.lines.size(), [&](qsizetype i, QVariantList& params) {
                // Each row supplies 18 values in the order of the column list above, so ten lines
                // bind 180. A new column needs its name, its value and the count changed together,
                // or later values land in the wrong columns.
                const BillLine& l = d.lines[i];
                const InvoiceLineAmounts& a = t.lines[i];
                // The position is the index, from 0, and later reads sort by it. A line not tied
                // to an order line stores NULL, not 0, in order_item_id.
                params << id << qint64(i) << l.productId << l.productName << l.hsnCode << l.unit
                       << l.quantity.units() << l.qtyDisplay.units() << l.unitUsed
                       << l.price.units() << l.gstRate.units() << toPaise(a.taxable)
                       << toPaise(a.gst) << toPaise(a.total) << l.batchNo << l.expiryDate
                       << l.serialNos << (l.orderItemId > 0 ? QVariant(l.orderItemId) : QVariant());
            });
    });
}

// The bill's goods come in at what they cost, their taxable value: a move a
// line, naming the bill, at its date.
void stockIn(SqliteDb& db, qint64 businessId, qint64 billId, const QString& date) {
    // Reads the lines back from the table, so it must run after writeBillLines. Lines without a
    // product, with an id of 0, move no stock.
    const auto rows = db.query(QStringLiteral("SELECT product_id, quantity_micro, taxable_paise "
                                              "FROM purchase_bill_items WHERE bill_id = ? "
                                              "AND product_id > 0 ORDER BY position"),
                               {billId});
    // Cost excludes GST. A line of 24 pieces with a taxable value of 1,200 rupees comes in as 24
    // pieces costing 120000 paise, which is 50 rupees each, whatever tax was added.
    QList<StockMoves::Move> moves;
    moves.reserve(rows.size());
    for (const QVariantMap& r : rows)
        moves.append({r.value(QStringLiteral("product_id")).toLongLong(),
                      r.value(QStringLiteral("quantity_micro")).toLongLong(),
                      r.value(QStringLiteral("taxable_paise")).toLongLong()});
    // The kind "purchase", the bill id and the date are what stockOut later finds these moves by.
    // Changing one of them here without changing it there would leave old moves in the stock.
    StockMoves::moveMany(db, businessId, moves, QStringLiteral("purchase"),
                         StockMoves::Source::Document, billId, date);
}

// The bill's moves taken out again (an edit or a delete), as if it had never
// been typed; `date` is the one they were made at.
void stockOut(SqliteDb& db, qint64 businessId, qint64 billId, const QString& date) {
    // The products come from the stored lines, so in an edit this has to run before those lines
    // are deleted. DISTINCT names a product once even when it stands on several lines.
    QList<qint64> products;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT DISTINCT product_id FROM purchase_bill_items "
                                 "WHERE bill_id = ? AND product_id > 0"),
                  {billId}))
        products << r.value(QStringLiteral("product_id")).toLongLong();
    // Takes out the moves that were recorded, not figures worked out afresh. The date must be the
    // old bill's: with the new date of an edited bill the search would miss them.
    StockMoves::takeOut(
        db, businessId,
        StockMoves::movesOf(db, businessId, QStringLiteral("purchase"), billId, date, products));
}

// --- JSON -----------------------------------------------------------------------

QJsonObject itemJson(const QVariantMap& r) {
    // Adds the two fields that the shared line JSON is extended with for purchases.
    QJsonObject o = sales::documentLineJson(r);
    o.insert(QStringLiteral("batch_no"), r.value(QStringLiteral("batch_no")).toString());
    o.insert(QStringLiteral("expiry_date"), r.value(QStringLiteral("expiry_date")).toString());
    return o;
}

// A search of at least three characters goes through the trigram index of
// `index` (a substring anywhere in its columns, in any case, as LIKE '%…%'
// finds it), so a search of a long history reads only the rows it finds.
constexpr int kIndexedSearchMin = 3;

// Makes the text one quoted FTS5 string, so that words and signs such as AND, * or - are searched
// for and not obeyed as operators. An inner quote is doubled: 5" pipe becomes "5"" pipe". Without
// this an odd quote would be a syntax error in MATCH.
QString phraseOf(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The page of `table`'s live rows whose text holds `query`, newest first;
// `where` and `params` narrow it further.
Reply searchedList(ActionContext& ctx, const QString& table, const QString& index,
                   const QString& query, const QString& where, const QVariantList& params,
                   const RowJson& toJson) {
    // Driven by the rows the index found: the business is checked on each.
    const QString from = QStringLiteral(
                             "FROM %1 WHERE id IN (SELECT rowid FROM %2 WHERE %2 MATCH ?) "
                             "AND +business_id = ? %3")
                             .arg(table, index, where);
    // The bound values follow the placeholders: the phrase for MATCH, then the business, then
    // those of `where`. The caller's `where` must itself exclude deleted rows. No total is given,
    // so the matches are counted, and reverseOrderBy has to stay the exact opposite of the order
    // before it.
    return pagedList(ctx, QStringLiteral("*"), from,
                     QVariantList{phraseOf(query), ctx.caller.businessId} + params,
                     QStringLiteral("date DESC, id DESC"), toJson,
                     {.total = std::nullopt, .reverseOrderBy = QStringLiteral("date, id")});
}

// --- actions ----------------------------------------------------------------------

Reply listBills(ActionContext& ctx) {
    // Conditions and their values are added side by side, since the placeholders are bound by
    // position. A condition with a ? needs its value appended in the same step.
    QString where = QStringLiteral("AND deleted_at IS NULL ");
    QVariantList params;
    // No vendor_id means bills of every vendor; text that is not a number is an error.
    const auto vendorId = RequestValues::integerFromText(ctx.param(QStringLiteral("vendor_id")),
                                                         QStringLiteral("Invalid vendor"));
    if (vendorId) {
        where += QStringLiteral("AND vendor_id = ? ");
        params << *vendorId;
    }
    // Only the exact text "1" turns the filter on; "true" or "0" leaves the list whole.
    const bool openOnly = ctx.param(QStringLiteral("open_only")) == QLatin1String("1");
    if (openOnly)
        where += QStringLiteral("AND %1 ").arg(Figures::openBillSql());
    const QString query = ctx.param(QStringLiteral("query"));
    // "PB" is too short for the trigram index and falls through to LIKE below; "PB1" goes through
    // the index. The vendor and open filters collected so far go along in either case.
    if (query.size() >= kIndexedSearchMin)
        return searchedList(ctx, QStringLiteral("purchase_bills"),
                            QStringLiteral("purchase_bill_search"), query, where, params, billJson);
    if (!query.isEmpty()) {
        where += QStringLiteral(
            "AND (bill_number LIKE ? ESCAPE '\\' OR vendor_invoice LIKE ? ESCAPE '\\' "
            "OR party_name LIKE ? ESCAPE '\\') ");
        // One pattern serves three columns, hence three copies. The ESCAPE clauses belong with
        // likePattern, so that a % or _ typed by the user is matched as that character.
        const QString pattern = likePattern(query);
        params << pattern << pattern << pattern;
    }
    // The whole list's count runs beside the rows; a narrowed list counts its own.
    std::optional<qint64> total;
    // The running count covers live bills without any filter, so it would give a wrong number of
    // pages as soon as one condition narrows the list.
    if (!vendorId && !openOnly && query.isEmpty())
        total = sales::liveCount(ctx.db(), ctx.caller.businessId, QStringLiteral("purchase_bills"));
    return sales::newestFirst(ctx, QStringLiteral("purchase_bills"), where, params, billJson,
                              total);
}

Reply billDetail(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    // Must come before the lines are read: their query names only the bill id, so this is where
    // the bill is tied to the caller's business.
    const QVariantMap row = liveBill(ctx, id);
    SqliteDb& db = ctx.db();
    QJsonObject bill = billJson(row);
    // The same test guards updateBill and deleteBill, so the form can show beforehand why they
    // would refuse. An empty reason goes out as JSON null.
    const QString reason = lockReason(db, row);
    bill.insert(QStringLiteral("edit_blocked_reason"),
                reason.isEmpty() ? QJsonValue() : QJsonValue(reason));
    bill.insert(QStringLiteral("available_advance"),
                rupees(availableAdvancePaise(db, ctx.caller.businessId,
                                             row.value(QStringLiteral("vendor_id")).toLongLong())));
    // Lines are written as they are read: a bill may hold thousands.
    Reply reply = Reply::ok(QStringLiteral("OK"), {{QStringLiteral("invoice"), bill}});
    // The id is captured by value because the lambda can run after this function has returned. It
    // reads through the connection handed to it and holds no reference to ctx.
    reply.withRows(QStringLiteral("items"), [id](SqliteDb& lines) {
        return rowsRead(
            lines,
            QStringLiteral("SELECT * FROM purchase_bill_items WHERE bill_id = ? ORDER BY position"),
            {id}, itemJson);
    });
    return reply;
}

Reply createBill(ActionContext& ctx) {
    const BillDraft d = readDraft(ctx);
    // true asks for the payment of a bill not on credit to be recorded too. The bill is read back
    // afterwards, so the reply already shows it as paid.
    const qint64 id = insertBill(ctx, d, true);
    const QJsonObject bill = savedBill(ctx.db(), id);
    return Reply::ok(QStringLiteral("Purchase invoice %1 created")
                         .arg(bill.value(QStringLiteral("invoice_number")).toString()),
                     {{QStringLiteral("invoice"), bill}});
}

// The edit form does not send serial numbers: a line without them keeps those
// stored on the old bill for the same product, in line order.
void keepSerials(SqliteDb& db, qint64 billId, BillDraft& d) {
    QMultiHash<qint64, QString> stored;
    // Read from the last position to the first because a QMultiHash hands back the latest value
    // inserted under a key. With "A1" at position 0 and "B4" at position 2 of one product, B4 goes
    // in first and A1 last, so the first new line gets A1 and the next one B4.
    const auto rows = db.query(QStringLiteral("SELECT product_id, serial_nos FROM "
                                              "purchase_bill_items WHERE bill_id = ? AND "
                                              "serial_nos <> '' ORDER BY position DESC"),
                               {billId});
    for (const QVariantMap& r : rows)
        stored.insert(r.value(QStringLiteral("product_id")).toLongLong(),
                      r.value(QStringLiteral("serial_nos")).toString());
    for (BillLine& l : d.lines) {
        // A line that sent its own serials keeps them and uses up no stored entry; a product new
        // to the bill has none to take.
        if (!l.serialNos.isEmpty() || !stored.contains(l.productId))
            continue;
        const auto it = stored.find(l.productId);  // the most recently inserted: line order
        l.serialNos = it.value();
        // Removes the entry just used, so that a second line of the product takes the following
        // one and not the same serials again.
        stored.erase(it);
    }
}

Reply updateBill(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid invoice id"));
    // Taken before any change, because the undo steps need the old date, vendor and amounts, which
    // updateHeader overwrites.
    const QVariantMap old = liveBill(ctx, id);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString reason = lockReason(db, old);
    if (!reason.isEmpty())
        throw ApiError(409, reason);
    BillDraft d = readDraft(ctx);
    // Has to run while the old lines are still in the table; they are deleted a few steps below.
    keepSerials(db, id, d);
    // Reading, checking and computing end here, so a bad body is refused before the old bill is
    // touched.
    const BillTotals bt = billTotals(d);

    // Undo the old bill's effects; it had nothing paid nor taken back.
    stockOut(db, business, id, old.value(QStringLiteral("date")).toString());
    db.execute(QStringLiteral("DELETE FROM purchase_bill_items WHERE bill_id = ?"), {id});
    // The old due goes back to the old vendor, who need not be the new one. If a bill of 500 due
    // to one vendor becomes 700 due to another, the first balance falls by 500 and the second
    // rises by 700.
    PartyBalances::move(db, business, old.value(QStringLiteral("vendor_id")).toLongLong(),
                        -Figures::billDue(old));

    // The old serial entries go before recordBill enters the new ones, so serials dropped in the
    // edit do not stay registered to this bill.
    SerialRegister::dropBill(db, id);
    sales::updateHeader(db, QStringLiteral("purchase_bills"), id, headerOf(d, bt));
    writeBillLines(db, id, d, bt);
    // Uses the new date, where stockOut above used the old one; the two differ when the edit moves
    // the bill to another day.
    stockIn(db, business, id, d.date);
    SerialRegister::recordBill(db, business, id);
    // The zeros stand for nothing paid and nothing debited, which lockReason has made sure of for
    // the old bill.
    const qint64 due = Figures::billDue(bt.totalPaise(), bt.tdsPaise(), 0, 0);
    PartyBalances::move(db, business, d.vendor.id, due);
    // As in insertBill, a bill not on credit is settled at its own date. payBill reads the bill
    // again, so the new header must already be stored. A due of 0 is skipped because payBill
    // refuses a bill with nothing to pay.
    if (!isCredit(d.paymentMode) && due > 0)
        payBill(ctx, id, due, d.paymentMode, d.date);
    return Reply::ok(QStringLiteral("Purchase invoice updated"),
                     {{QStringLiteral("invoice"), savedBill(db, id)}});
}

Reply deleteBill(ActionContext& ctx) {
    // A DELETE request carries its id as a parameter, not in the body as updateBill has it.
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap bill = liveBill(ctx, id);
    SqliteDb& db = ctx.db();
    const QString reason = lockReason(db, bill);
    if (!reason.isEmpty())
        throw ApiError(409, reason);
    const qint64 business = ctx.caller.businessId;
    // The row is only marked, and its lines stay, which is why stockOut can still read them
    // afterwards. Once marked, liveBill no longer finds the bill, so a second delete gets a 404
    // and cannot undo the stock and balance twice.
    db.execute(QStringLiteral("UPDATE purchase_bills SET deleted_at = "
                              "strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {id});
    stockOut(db, business, id, bill.value(QStringLiteral("date")).toString());
    SerialRegister::dropBill(db, id);
    // Works from the row read before the deletion, whose due is what the balance still holds for
    // this bill.
    PartyBalances::move(db, business, bill.value(QStringLiteral("vendor_id")).toLongLong(),
                        -Figures::billDue(bill));
    return Reply::ok(QStringLiteral("Purchase invoice %1 deleted")
                         .arg(bill.value(QStringLiteral("bill_number")).toString()));
}

// A positive amount, from a JSON number or decimal text.
qint64 positiveAmount(const QJsonValue& value) {
    // The amount is in paise. A missing one is refused like zero, so callers need not test for it.
    const auto amount = RequestValues::paise(value, QStringLiteral("Amount must be a number"));
    if (!amount || *amount <= 0)
        throw ApiError(422, QStringLiteral("Amount must be more than 0"));
    return *amount;
}

// Both shapes the client sends: {invoice_id int, amount number, mode,
// payment_date} and {invoice_id text, amount text, mode} without a date.
Reply recordPayment(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.body.value(QStringLiteral("invoice_id")),
                                 QStringLiteral("Invalid invoice id"));
    // Only the sign is checked here. Whether the bill is the caller's, still open and owes this
    // much is checked in payBill.
    const qint64 amount = positiveAmount(ctx.body.value(QStringLiteral("amount")));
    const QString date = isoDate(ctx.body.value(QStringLiteral("payment_date")), today(ctx),
                                 QStringLiteral("Payment date must be a date (YYYY-MM-DD)"));
    // Leaves `kind` at its default, so this counts as a new payment and lowers the vendor's
    // balance, unlike an applied advance.
    payBill(ctx, id, amount, sales::paidMode(ctx.body, QStringLiteral("mode")), date);
    return Reply::ok(QStringLiteral("Payment recorded"),
                     {{QStringLiteral("invoice"), savedBill(ctx.db(), id)}});
}

Reply recordVendorAdvance(ActionContext& ctx) {
    const Vendor v = vendor(ctx, ctx.body.value(QStringLiteral("vendor_id")));
    const qint64 amount = positiveAmount(ctx.body.value(QStringLiteral("amount")));
    const QString mode = sales::paidMode(ctx.body, QStringLiteral("mode"));
    const QString date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    // The row names no bill. Its kind, 'advance', is what makes availableAdvancePaise count it as
    // money still to be used.
    db.execute(QStringLiteral("INSERT INTO vendor_payments (business_id, vendor_id, kind, date, "
                              "amount_paise, mode, notes, voucher_no) "
                              "VALUES (?, ?, 'advance', ?, ?, ?, ?, ?)"),
               {business, v.id, date, amount, mode, trimmed(ctx.body, QStringLiteral("notes")),
                VoucherNumbers::next(db, VoucherNumbers::Series::VendorPayment, business)});
    // The balance falls now, when the money is paid. When the advance is later set against a bill,
    // payBill leaves the balance alone, or the same money would count twice.
    PartyBalances::move(db, business, v.id, -amount);
    return Reply::ok(
        QStringLiteral("Advance recorded"),
        {{QStringLiteral("available_advance"), rupees(availableAdvancePaise(db, business, v.id))}});
}

// --- expenses ----------------------------------------------------------------------

QJsonObject expenseJson(const QVariantMap& r) {
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
        {QStringLiteral("category"), r.value(QStringLiteral("category")).toString()},
        {QStringLiteral("description"), r.value(QStringLiteral("description")).toString()},
        {QStringLiteral("payment_mode"), r.value(QStringLiteral("payment_mode")).toString()},
        {QStringLiteral("amount"), rupees(r.value(QStringLiteral("amount_paise")).toLongLong())},
    };
}

Reply listExpenses(ActionContext& ctx) {
    QString where = QStringLiteral("AND deleted_at IS NULL ");
    QVariantList params;
    const QString query = ctx.param(QStringLiteral("query"));
    // The same split as in listBills: from three characters on through the index, below that by
    // LIKE over the columns.
    if (query.size() >= kIndexedSearchMin)
        return searchedList(ctx, QStringLiteral("expenses"), QStringLiteral("expense_search"),
                            query, where, params, expenseJson);
    if (!query.isEmpty()) {
        where +=
            QStringLiteral("AND (category LIKE ? ESCAPE '\\' OR description LIKE ? ESCAPE '\\') ");
        const QString pattern = likePattern(query);
        params << pattern << pattern;
    }
    // The whole list's count runs beside the rows; a search counts its matches.
    const std::optional<qint64> total =
        query.isEmpty() ? std::optional(sales::liveCount(ctx.db(), ctx.caller.businessId,
                                                         QStringLiteral("expenses")))
                        : std::nullopt;
    return sales::newestFirst(ctx, QStringLiteral("expenses"), where, params, expenseJson, total);
}

Reply addExpense(ActionContext& ctx) {
    // Amount, mode and date are checked before the insert, so a refused request uses up no voucher
    // number.
    const qint64 amount = positiveAmount(ctx.body.value(QStringLiteral("amount")));
    const QString mode = sales::paidMode(ctx.body, QStringLiteral("payment_mode"));
    const QString date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    SqliteDb& db = ctx.db();
    // An expense has its own voucher series and names no party, so no balance moves. Category and
    // description are stored as sent, even when empty.
    db.execute(
        QStringLiteral("INSERT INTO expenses (business_id, date, category, description, "
                       "payment_mode, amount_paise, voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {ctx.caller.businessId, date, trimmed(ctx.body, QStringLiteral("category")),
         trimmed(ctx.body, QStringLiteral("description")), mode, amount,
         VoucherNumbers::next(db, VoucherNumbers::Series::Expense, ctx.caller.businessId)});
    return Reply::ok(QStringLiteral("Expense added"));
}

}  // namespace

// --- shared ---------------------------------------------------------------------------

Vendor vendor(ActionContext& ctx, const QJsonValue& value) {
    const qint64 id = requiredId(value, QStringLiteral("Please select a vendor"));
    // Customers and vendors share the parties table. The type test turns away a customer's id, and
    // the business test an id of another business, with the same message as an unknown one.
    const auto rows =
        ctx.db().query(QStringLiteral("SELECT id, name, phone, gstin, state, pincode FROM parties "
                                      "WHERE id = ? AND business_id = ? AND type = 'vendor'"),
                       {id, ctx.caller.businessId});
    if (rows.isEmpty())
        throw ApiError(422, QStringLiteral("Vendor not found (id=%1)").arg(id));
    const QVariantMap& r = rows.first();
    Vendor v;
    v.id = id;
    v.name = r.value(QStringLiteral("name")).toString();
    v.phone = r.value(QStringLiteral("phone")).toString();
    v.gstin = r.value(QStringLiteral("gstin")).toString();
    v.state = r.value(QStringLiteral("state")).toString();
    v.pincode = r.value(QStringLiteral("pincode")).toString();
    return v;
}

std::optional<bool> interStateByPlace(SqliteDb& db, qint64 businessId, const Vendor& v) {
    const auto rows =
        db.query(QStringLiteral("SELECT gstin, state FROM businesses WHERE id = ?"), {businessId});
    // An empty result means "cannot tell", which is not the same as false: readDraft then uses the
    // flag that the form sent.
    if (rows.isEmpty())
        return std::nullopt;
    const QJsonObject business{
        {QStringLiteral("gstin"), rows.first().value(QStringLiteral("gstin")).toString()},
        {QStringLiteral("state"), rows.first().value(QStringLiteral("state")).toString()}};
    return PlaceOfSupply::isInterState(business, v.gstin, v.state, v.pincode);
}

// The setting is kept as text, and only "1" means on; a missing value counts as off.
bool roundOffSetting(SqliteDb& db, qint64 businessId) {
    return BusinessSettings::effective(db, businessId)
               .value(QStringLiteral("round_off_enabled"))
               .toString() == QLatin1String("1");
}

// The stored header and the balance both take the total from here, so they cannot differ through
// separate rounding to paise.
qint64 BillTotals::totalPaise() const {
    return toPaise(totals.grandTotal);
}

qint64 BillTotals::tdsPaise() const {
    return toPaise(tdsAmount);
}

// Depends on the draft alone and reads no stored data. insertBill and updateBill both use it, so
// an edit without changes gives the same amounts again.
BillTotals billTotals(const BillDraft& d) {
    QList<InvoiceLineInput> lines;
    for (const BillLine& l : d.lines) {
        InvoiceLineInput in;
        // The quantity in the typed unit, because the price is per that unit. With the
        // primary-unit quantity, two boxes of 12 at 600 would be billed as 24 times 600.
        in.quantity = l.qtyDisplay;
        in.price = l.price;
        in.gstRate = l.gstRate;
        lines << in;
    }
    // Stored as the bill form showed it; TDS on the taxable subtotal only.
    const BillFigures f = InvoiceMath::storedBill(lines, d.interState, d.roundOff,
                                                  d.tdsSection.isEmpty() ? Money() : d.tdsRate);
    BillTotals bt;
    bt.totals = f.totals;
    bt.tdsAmount = f.tds;
    return bt;
}

// Stores a checked draft and gives the new bill's id. With payNow false the whole due stays open,
// even when the mode is not credit, so that the caller can settle it in another way, such as by
// applyAdvance.
qint64 insertBill(ActionContext& ctx, const BillDraft& d, bool payNow) {
    const BillTotals bt = billTotals(d);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString number =
        sales::nextNumber(db, business, QStringLiteral("purchase_bill"), QStringLiteral("PB"));
    // The header comes first because its id is needed by the lines, stock moves, serials and
    // payment. Business and number are set only here, as updateBill does not change them.
    const qint64 id = sales::insertHeader(
        db, QStringLiteral("purchase_bills"),
        {{QLatin1String("business_id"), business}, {QLatin1String("bill_number"), number}},
        headerOf(d, bt));
    writeBillLines(db, id, d, bt);
    // Needs the lines written just above, which it reads back from the table.
    stockIn(db, business, id, d.date);
    SerialRegister::recordBill(db, business, id);
    const qint64 due = Figures::billDue(bt.totalPaise(), bt.tdsPaise(), 0, 0);
    // The full due is added first, and payBill takes it off again when the bill is paid at once. A
    // cash bill with 1,170 due moves the balance up and then down by 1,170, leaving it unchanged
    // but with a payment on record.
    PartyBalances::move(db, business, d.vendor.id, due);
    if (payNow && !isCredit(d.paymentMode) && due > 0)
        payBill(ctx, id, due, d.paymentMode, d.date);
    return id;
}

void payBill(ActionContext& ctx, qint64 billId, qint64 amountPaise, const QString& mode,
             const QString& date, const QString& kind) {
    // Reads the bill afresh instead of taking a row from the caller, so the due reflects payments
    // made a moment before. It also checks the business for callers that pass an id straight from
    // a request.
    const QVariantMap bill = liveBill(ctx, billId);
    const qint64 due = Figures::billDue(bill);
    if (due <= 0)
        throw ApiError(409, QStringLiteral("Purchase invoice %1 is already paid.")
                                .arg(bill.value(QStringLiteral("bill_number")).toString()));
    // Paying the exact due is allowed: with 50000 paise due, 50000 passes and 50001 is refused.
    // This keeps a bill from being paid beyond what it owes.
    if (amountPaise > due)
        throw ApiError(422, QStringLiteral("The amount is more than the due amount of ₹%1.")
                                .arg(sales::moneyText(due)));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const qint64 vendorId = bill.value(QStringLiteral("vendor_id")).toLongLong();
    // The vendor comes from the bill, not from the request, so a payment cannot be booked to
    // another vendor than the one billed.
    db.execute(
        QStringLiteral("INSERT INTO vendor_payments (business_id, vendor_id, bill_id, kind, "
                       "date, amount_paise, mode, voucher_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {business, vendorId, billId, kind, date, amountPaise, mode,
         VoucherNumbers::next(db, VoucherNumbers::Series::VendorPayment, business)});
    // Raised by the same amount as the row just inserted, so the bill's paid figure and its
    // payments agree. lockReason reads this column to lock the bill.
    db.execute(QStringLiteral("UPDATE purchase_bills SET paid_paise = paid_paise + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {amountPaise, billId});
    // An advance already lowered the balance when it was paid.
    if (kind != QLatin1String("advance_applied"))
        PartyBalances::move(db, business, vendorId, -amountPaise);
}

// Advances paid to the vendor, from the vendor's page and the payment form
// alike, less what bills have taken of them. Read on the vendor's indexes:
// left to itself the planner takes the business's, which reads every payment
// of the business (tens of milliseconds in a bill's detail and in the write
// that bills an order's goods, once a business has a million documents).
qint64 availableAdvancePaise(SqliteDb& db, qint64 businessId, qint64 vendorId) {
    // Advances add and applied ones subtract; the second part adds what the payment form left as
    // advance. With 1,000 paid in advance, 300 applied and 200 from the form, 900 is available.
    // Both INDEXED BY names must exist, or SQLite refuses the query. The ids are bound as
    // business, vendor for the first part and vendor, business for the second.
    return db
        .scalar(QStringLiteral("SELECT (SELECT COALESCE(SUM(CASE kind WHEN 'advance' THEN "
                               "amount_paise ELSE -amount_paise END), 0) FROM vendor_payments "
                               "INDEXED BY vendor_payments_vendor "
                               "WHERE business_id = ? AND vendor_id = ? AND deleted_at IS NULL "
                               "AND kind IN ('advance', 'advance_applied')) + "
                               "(SELECT COALESCE(SUM(advance_paise), 0) FROM payments "
                               "INDEXED BY payments_party "
                               "WHERE party_id = ? AND business_id = ? AND direction = 'payment')"),
                {businessId, vendorId, vendorId, businessId})
        .toLongLong();
}

qint64 applyAdvance(ActionContext& ctx, qint64 billId, const QString& date) {
    const QVariantMap bill = liveBill(ctx, billId);
    const qint64 vendorId = bill.value(QStringLiteral("vendor_id")).toLongLong();
    const qint64 available = availableAdvancePaise(ctx.db(), ctx.caller.businessId, vendorId);
    // The smaller of the two, so neither the advance nor the bill is overdrawn. With 900
    // available, a bill of 1,500 takes 900 and keeps 600 due, while a bill of 400 takes 400 and
    // leaves 500 for later.
    const qint64 applied = std::min(available, Figures::billDue(bill));
    // Nothing to apply is a normal outcome and gives 0. Going on would make payBill throw for a
    // bill already paid.
    if (applied <= 0)
        return 0;
    // This kind does two things: payBill leaves the balance as it is, and the new row counts
    // against availableAdvancePaise, so the same advance cannot be used again on the next bill.
    payBill(ctx, billId, applied, QStringLiteral("Advance"), date,
            QStringLiteral("advance_applied"));
    return applied;
}

// Expects a full row of purchase_bills: a column not selected would read as 0 or empty text
// without an error. The client's field names differ from the columns, as with bill_number, which
// goes out as invoice_number.
QJsonObject billJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    const qint64 total = value("total_paise");
    const qint64 paid = value("paid_paise");
    // Worked out from the row each time and not stored, so it follows payments and debit notes
    // without further updating.
    const qint64 due = Figures::billDue(r);
    return QJsonObject{
        {QStringLiteral("id"), value("id")},
        {QStringLiteral("invoice_number"), text("bill_number")},
        {QStringLiteral("vendor_invoice"), text("vendor_invoice")},
        {QStringLiteral("date"), text("date")},
        {QStringLiteral("due_date"), text("due_date")},
        {QStringLiteral("payment_mode"), text("payment_mode")},
        {QStringLiteral("vendor_id"), value("vendor_id")},
        {QStringLiteral("party_name"), text("party_name")},
        {QStringLiteral("vendor_name"), text("party_name")},
        {QStringLiteral("party_phone"), text("party_phone")},
        {QStringLiteral("party_gstin"), text("party_gstin")},
        {QStringLiteral("is_inter_state"), sales::flagText(value("is_inter_state") != 0)},
        {QStringLiteral("is_inter_state_manual"),
         sales::flagText(value("is_inter_state_manual") != 0)},
        {QStringLiteral("round_off"), rupees(value("round_off_paise"))},
        {QStringLiteral("notes"), text("notes")},
        {QStringLiteral("subtotal"), rupees(value("subtotal_paise"))},
        {QStringLiteral("total_tax"), rupees(value("total_tax_paise"))},
        {QStringLiteral("cgst"), rupees(value("cgst_paise"))},
        {QStringLiteral("sgst"), rupees(value("sgst_paise"))},
        {QStringLiteral("igst"), rupees(value("igst_paise"))},
        {QStringLiteral("total"), rupees(total)},
        {QStringLiteral("tds_section"), text("tds_section")},
        {QStringLiteral("tds_rate"), microNumber(value("tds_rate_micro"))},
        {QStringLiteral("tds_amount"), rupees(value("tds_amount_paise"))},
        {QStringLiteral("paid_amount"), rupees(paid)},
        {QStringLiteral("due_amount"), rupees(due)},
        {QStringLiteral("payment_status"), Figures::billStatus(r)},
        {QStringLiteral("purchase_order_id"), value("purchase_order_id")},
    };
}

// Checks neither the business nor deletion and takes the first row unasked, so the id must be one
// the caller has just stored or checked. Call it after the payment step, or the reply shows the
// bill as unpaid.
QJsonObject savedBill(SqliteDb& db, qint64 id) {
    const auto rows = db.query(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ?"), {id});
    return billJson(rows.first());
}

void registerBillActions(ActionRegistry& registry) {
    // The two actions that carry lines also name prepareItems, whose result readDraft picks up.
    // Only the delete uses Method::Delete, which fits deleteBill reading its id from the
    // parameters.
    registry.add(
        "purchase",
        {
            {"invoices", Method::Get, listBills},
            {"invoice_detail", Method::Get, billDetail},
            {"create_invoice", Method::Post, createBill, Access::Business, false, prepareItems},
            {"update_invoice", Method::Post, updateBill, Access::Business, false, prepareItems},
            {"delete_invoice", Method::Delete, deleteBill},
            {"record_payment", Method::Post, recordPayment},
            {"record_vendor_advance", Method::Post, recordVendorAdvance},
            {"expenses", Method::Get, listExpenses},
            {"add_expense", Method::Post, addExpense},
        });
}

}  // namespace srv::purchase
