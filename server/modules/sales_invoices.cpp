// /sales.php sales invoices: list, detail, create, update, payments, delete.
//
// Totals come from the body's lines through the shared invoice arithmetic and
// are stored to the paisa, per line and per invoice. A sale lowers the stock
// of products that track it by the primary-unit quantity; an update or delete
// puts the old quantities back first. The customer's balance carries what is
// due on each live invoice.

#include "core/database/sqlite_db.h"
#include "core/utils/gst_utils.h"
#include "core/utils/place_of_supply.h"
#include "modules/gst_month.h"
#include "modules/gstr1_month.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"
#include "store/document_write.h"
#include "store/figures.h"
#include "store/party_balances.h"
#include "store/voucher_numbers.h"

#include <QJsonArray>

namespace srv::sales {

namespace {

const QString kPaidLockReason = QStringLiteral(
    "Paid or partially paid invoices cannot be edited. Create a credit note instead if you "
    "need to reverse it.");

// What an invoice adds to its customer's balance: its due, unless it asks for
// no payment (a proforma).
qint64 balanceDue(const QString& invoiceType, qint64 totalPaise, qint64 paidPaise) {
    return Figures::asksPayment(invoiceType) ? totalPaise - paidPaise : 0;
}

struct DraftLine {
    Product product;
    Money quantity;    // primary units: moves stock
    Money qtyDisplay;  // as entered: priced
    QString unitUsed;
    Money price;
    Money discount;
    Money gstRate;
    QString serialNos;
    QString description;
};

struct Draft {
    Customer customer;
    QString date;
    QString dueDate;
    QString invoiceType;
    QString paymentMode;
    bool interState = false;
    bool interStateManual = false;
    std::optional<qint64> salesmanId;
    bool roundOff = false;
    QString notes;
    Money flatDiscount;
    QString tcsSection;
    Money tcsRate;
    QList<DraftLine> lines;
    QList<qint64> sourceOrderIds;
    QList<qint64> sourceChallanIds;
    bool overrideCreditLimit = false;
};

QList<qint64> idList(const QJsonValue& value, const QString& key) {
    QList<qint64> out;
    if (value.isNull() || value.isUndefined())
        return out;
    const QString message = QStringLiteral("%1 must be a list of ids").arg(key);
    if (!value.isArray())
        throw ApiError(422, message);
    for (const QJsonValue& v : value.toArray()) out << requiredId(v, message);
    return out;
}

QString serialText(const QJsonValue& value) {
    if (value.isArray()) {
        QStringList serials;
        for (const QJsonValue& v : value.toArray()) {
            const QString s = RequestValues::text(v, QStringLiteral("serial_nos")).trimmed();
            if (!s.isEmpty())
                serials << s;
        }
        return serials.join(QStringLiteral(", "));
    }
    return RequestValues::text(value, QStringLiteral("serial_nos")).trimmed();
}

// A line's own fields, read before the product it names is looked up.
struct ItemLine {
    QJsonValue productId;
    StockedFigures figures;
    QString unitUsed, serialNos, description;
};

ItemLine parseItem(const QJsonObject& item) {
    return {item.value(QStringLiteral("product_id")), stockedFigures(item, true),
            trimmed(item, QStringLiteral("unit_used")),
            serialText(item.value(QStringLiteral("serial_nos"))),
            trimmed(item, QStringLiteral("description"))};
}

std::any prepareItems(const QJsonObject& body) {
    return readItems<ItemLine>(body, parseItem);
}

DraftLine readLine(ActionContext& ctx, const ItemLine& item,
                   QSet<QPair<qint64, QString>>& serialsOnInvoice, ProductsRead& products) {
    DraftLine line;
    line.product = product(ctx, item.productId, &products);
    const StockedFigures& f = item.figures;
    line.quantity = f.quantity;
    line.qtyDisplay = f.qtyDisplay;
    line.price = f.price;
    line.discount = f.discount;
    line.gstRate = f.gstRate;
    line.unitUsed = item.unitUsed;
    line.serialNos = item.serialNos;
    checkedSerials(line.product, line.serialNos, line.quantity, QStringLiteral("invoice"),
                   serialsOnInvoice);
    line.description = item.description;
    return line;
}

Draft readDraft(ActionContext& ctx) {
    const QJsonObject& body = ctx.body;
    Draft d;
    d.customer = customer(ctx, body.value(QStringLiteral("customer_id")));
    d.date = isoDate(body.value(QStringLiteral("date")), today(ctx),
                     QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    d.dueDate = isoDate(body.value(QStringLiteral("due_date")), QString(),
                        QStringLiteral("Due date must be a date (YYYY-MM-DD)"));
    if (!d.dueDate.isEmpty() && d.dueDate < d.date)
        throw ApiError(422, QStringLiteral("Due date cannot be before the invoice date."));
    d.invoiceType = trimmed(body, QStringLiteral("invoice_type")).toUpper();
    if (d.invoiceType.isEmpty())
        d.invoiceType = QStringLiteral("TAX_INVOICE");
    static const QStringList kTypes = {QStringLiteral("TAX_INVOICE"),
                                       QStringLiteral("BILL_OF_SUPPLY"),
                                       QStringLiteral("PROFORMA")};
    if (!kTypes.contains(d.invoiceType))
        throw ApiError(422, QStringLiteral("Unknown invoice type"));
    d.paymentMode = trimmed(body, QStringLiteral("payment_mode"));
    if (d.paymentMode.isEmpty())
        d.paymentMode = QStringLiteral("Cash");
    d.interState =
        flag(body.value(QStringLiteral("is_inter_state")), QStringLiteral("is_inter_state"));
    d.interStateManual = flag(body.value(QStringLiteral("is_inter_state_manual")),
                              QStringLiteral("is_inter_state_manual"));
    d.salesmanId = RequestValues::integer(body.value(QStringLiteral("salesman_id")),
                                          QStringLiteral("Invalid salesman"));
    d.roundOff = flag(body.value(QStringLiteral("round_off")), QStringLiteral("round_off"));
    d.notes = trimmed(body, QStringLiteral("notes"));
    d.flatDiscount = RequestValues::money(body.value(QStringLiteral("flat_discount")),
                                          QStringLiteral("Flat discount must be a number"))
                         .value_or(Money());
    if (d.flatDiscount.isNegative())
        throw ApiError(422, QStringLiteral("Flat discount cannot be negative"));
    d.tcsSection = trimmed(body, QStringLiteral("tcs_section"));
    d.tcsRate = RequestValues::money(body.value(QStringLiteral("tcs_rate")),
                                     QStringLiteral("TCS rate must be a number"))
                    .value_or(Money());
    if (d.tcsRate.isNegative() || d.tcsRate > Money(100))
        throw ApiError(422, QStringLiteral("TCS rate must be from 0 to 100 %"));
    // No section, no TCS, whatever rate came with it.
    if (d.tcsSection.isEmpty())
        d.tcsRate = Money();

    const QList<ItemLine> items = takeItems<ItemLine>(ctx, parseItem);
    QSet<QPair<qint64, QString>> serials;
    ProductsRead products = productsNamed(ctx, body);
    d.lines.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        d.lines << atLine(i, [&] { return readLine(ctx, items.at(i), serials, products); });
    d.sourceOrderIds =
        idList(body.value(QStringLiteral("source_order_ids")), QStringLiteral("source_order_ids"));
    d.sourceChallanIds = idList(body.value(QStringLiteral("source_challan_ids")),
                                QStringLiteral("source_challan_ids"));
    d.overrideCreditLimit = flag(body.value(QStringLiteral("override_credit_limit")),
                                 QStringLiteral("override_credit_limit"));
    return d;
}

// IGST is the tax of a supply to another state. A sale taxed IGST to a
// customer whose GSTIN, state or PIN code (PlaceOfSupply::placeOf, as the
// e-way bill and the returns read it) is in the business's own state has no
// other state to name as its place of supply, and one to a customer whose
// place is unknown names none, so the returns could not carry either: both
// are refused. The other way round stands: a sale taxed CGST + SGST is a
// supply within the state (the goods are delivered there, whoever buys
// them), and the returns place it there.
void checkTaxHead(ActionContext& ctx, const Draft& d) {
    if (!d.interState)
        return;
    const gst_month::Supplier supplier = gst_month::supplierOf(ctx.db(), ctx.caller.businessId);
    const QString place =
        PlaceOfSupply::placeOf(d.customer.gstin, d.customer.state, d.customer.pincode);
    if (const auto refused = PlaceOfSupply::igstRefusal(supplier.stateCode, place, d.customer.name))
        throw ApiError(422, *refused);
}

InvoiceTotals totalsOf(const Draft& d) {
    InvoiceTotalsInput in;
    for (const DraftLine& l : d.lines) {
        InvoiceLineInput li;
        li.quantity = l.qtyDisplay;
        li.price = l.price;
        li.discountPercent = l.discount;
        li.gstRate = l.gstRate;
        in.lines << li;
    }
    in.interState = d.interState;
    in.flatDiscount = d.flatDiscount;
    in.tcsRate = d.tcsRate;
    in.roundOff = d.roundOff;
    return InvoiceMath::storedInvoice(in);
}

// Refuses an invoice that would take the customer's balance above a set
// credit limit, unless a manager chose to go ahead.
void checkCreditLimit(ActionContext& ctx, const Draft& d, qint64 balanceBefore, qint64 due) {
    const qint64 limit = d.customer.creditLimitPaise;
    const qint64 after = balanceBefore + due;
    if (limit <= 0 || due <= 0 || after <= limit)
        return;
    if (d.overrideCreditLimit) {
        ctx.require(Permission::manageParties);
        return;
    }
    throw ApiError(422, QStringLiteral("This invoice takes %1 over the credit limit of ₹%2 "
                                       "(balance after it ₹%3).")
                            .arg(d.customer.name, moneyText(limit), moneyText(after)));
}

// A salesman named on an invoice is one of the business's salesmen. An
// invoice being edited may keep the one it was saved with, though he has
// since left the list.
void checkSalesman(ActionContext& ctx, const Draft& d, std::optional<qint64> kept = {}) {
    if (!d.salesmanId || d.salesmanId == kept)
        return;
    const bool known = !ctx.db()
                            .query(QStringLiteral("SELECT 1 FROM salesmen WHERE id = ? AND "
                                                  "business_id = ?"),
                                   {*d.salesmanId, ctx.caller.businessId})
                            .isEmpty();
    if (!known)
        throw ApiError(422, QStringLiteral("Salesman not found (id=%1)").arg(*d.salesmanId));
}

QVariant nullable(const std::optional<qint64>& v) {
    return v ? QVariant(*v) : QVariant();
}

// The header figures of an invoice as the draft sets them.
HeaderColumns headerOf(const Draft& d, const InvoiceTotals& t) {
    HeaderColumns header{
        {QLatin1String("invoice_type"), d.invoiceType},
        {QLatin1String("customer_id"), d.customer.id},
        {QLatin1String("party_name"), d.customer.name},
        {QLatin1String("party_phone"), d.customer.phone},
        {QLatin1String("party_gstin"), d.customer.gstin},
        {QLatin1String("party_address"), d.customer.address},
        // Where the customer is placed, so the returns, which read the
        // invoice, place it where its save did.
        {QLatin1String("party_state"),
         PlaceOfSupply::documentState(d.customer.gstin, d.customer.state, d.customer.pincode)},
        {QLatin1String("date"), d.date},
        {QLatin1String("due_date"), d.dueDate},
        {QLatin1String("payment_mode"), d.paymentMode},
        {QLatin1String("is_inter_state"), int(d.interState)},
        {QLatin1String("is_inter_state_manual"), int(d.interStateManual)},
        {QLatin1String("salesman_id"), nullable(d.salesmanId)},
        {QLatin1String("round_off_enabled"), int(d.roundOff)},
        {QLatin1String("notes"), d.notes},
        {QLatin1String("flat_discount_paise"), toPaise(t.flatDiscount)},
        {QLatin1String("tcs_section"), d.tcsSection},
        {QLatin1String("tcs_rate_micro"), d.tcsRate.units()},
        {QLatin1String("tcs_amount_paise"), toPaise(t.tcsAmount)},
        {QLatin1String("gross_paise"), toPaise(t.gross)},
        {QLatin1String("total_discount_paise"), toPaise(t.totalDiscount)},
        {QLatin1String("total_paise"), toPaise(t.grandTotal)},
    };
    header += taxColumns(t);
    return header;
}

// Writes an invoice's lines, after its header.
void writeLines(SqliteDb& db, qint64 invoiceId, const Draft& d, const InvoiceTotals& t) {
    DocumentWrite::insertLines(
        db,
        QStringLiteral(
            "INSERT INTO sales_invoice_items (invoice_id, position, product_id, product_name, "
            "hsn_code, unit, quantity_micro, qty_display_micro, unit_used, price_micro, "
            "discount_micro, gst_rate_micro, discount_amount_paise, taxable_paise, gst_paise, "
            "cgst_paise, sgst_paise, igst_paise, total_paise, purchase_price_paise, serial_nos, "
            "description, cost_paise) VALUES "),
        23, d.lines.size(), [&](qsizetype i, QVariantList& params) {
            const DraftLine& l = d.lines[i];
            const InvoiceLineAmounts& a = t.lines[i];
            params << invoiceId << qint64(i) << l.product.id << l.product.name << l.product.hsnCode
                   << l.product.unit << l.quantity.units() << l.qtyDisplay.units()
                   << (l.unitUsed.isEmpty() ? l.product.unit : l.unitUsed) << l.price.units()
                   << l.discount.units() << l.gstRate.units() << toPaise(a.discount)
                   << toPaise(a.taxable) << toPaise(a.gst) << toPaise(a.cgst) << toPaise(a.sgst)
                   << toPaise(a.igst) << toPaise(a.total) << l.product.purchasePricePaise
                   << l.serialNos << l.description << savedLineCost(l.product, l.quantity.units());
        });
}

// The serial numbers the invoice's lines carry become SOLD to it; one sold
// to another invoice is refused. A serial the business never recorded is
// recorded as sold.
void markSerialsSold(SqliteDb& db, qint64 businessId, qint64 invoiceId, const Draft& d) {
    for (const DraftLine& l : d.lines) {
        for (const QString& serial : SerialRegister::split(l.serialNos)) {
            const auto rows = db.query(
                QStringLiteral("SELECT id, status, sales_invoice_id FROM serial_numbers "
                               "WHERE business_id = ? AND product_id = ? AND serial_no = ?"),
                {businessId, l.product.id, serial});
            if (rows.isEmpty()) {
                db.execute(QStringLiteral("INSERT INTO serial_numbers (business_id, product_id, "
                                          "serial_no, status, sales_invoice_id) "
                                          "VALUES (?, ?, ?, 'SOLD', ?)"),
                           {businessId, l.product.id, serial, invoiceId});
                continue;
            }
            const QVariantMap& r = rows.first();
            if (r.value(QStringLiteral("status")).toString() == QLatin1String("SOLD") &&
                r.value(QStringLiteral("sales_invoice_id")).toLongLong() != invoiceId)
                throw ApiError(409, QStringLiteral("Serial number %1 of %2 is already sold.")
                                        .arg(serial, l.product.name));
            db.execute(QStringLiteral("UPDATE serial_numbers SET status = 'SOLD', "
                                      "sales_invoice_id = ? WHERE id = ?"),
                       {invoiceId, r.value(QStringLiteral("id")).toLongLong()});
        }
    }
}

// The invoice's serial numbers are in stock again (an edit or a delete).
void releaseSerials(SqliteDb& db, qint64 invoiceId) {
    db.execute(QStringLiteral("UPDATE serial_numbers SET status = 'IN_STOCK', "
                              "sales_invoice_id = NULL WHERE sales_invoice_id = ?"),
               {invoiceId});
}

// A new invoice not on credit is paid in full at its date; a proforma asks
// for no payment and takes none.
qint64 settleUnlessCredit(SqliteDb& db, qint64 businessId, qint64 invoiceId, const Draft& d,
                          qint64 totalPaise) {
    if (isCredit(d.paymentMode) || totalPaise <= 0 || !Figures::asksPayment(d.invoiceType))
        return 0;
    db.execute(QStringLiteral("INSERT INTO invoice_payments (business_id, invoice_id, "
                              "customer_id, date, amount_paise, mode, voucher_no) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {businessId, invoiceId, d.customer.id, d.date, totalPaise, d.paymentMode,
                VoucherNumbers::next(db, VoucherNumbers::Series::Receipt, businessId)});
    db.execute(QStringLiteral("UPDATE sales_invoices SET paid_paise = ? WHERE id = ?"),
               {totalPaise, invoiceId});
    return totalPaise;
}

// Orders and challans billed by the invoice leave the pending lists.
void billSources(SqliteDb& db, qint64 businessId, qint64 invoiceId, const Draft& d) {
    for (qint64 id : d.sourceOrderIds) {
        const auto rows = db.query(QStringLiteral("SELECT order_number, status, invoice_id FROM "
                                                  "sales_orders WHERE id = ? AND business_id = ?"),
                                   {id, businessId});
        if (rows.isEmpty())
            throw ApiError(422, QStringLiteral("Sales order not found (id=%1)").arg(id));
        const QVariantMap& r = rows.first();
        if (r.value(QStringLiteral("invoice_id")).toLongLong() == invoiceId)
            continue;
        const QString status = r.value(QStringLiteral("status")).toString();
        if (status != QLatin1String("PENDING") && status != QLatin1String("CONFIRMED"))
            throw ApiError(409,
                           QStringLiteral("Sales order %1 is %2 and cannot be billed again.")
                               .arg(r.value(QStringLiteral("order_number")).toString(), status));
        db.execute(QStringLiteral("UPDATE sales_orders SET status = 'DELIVERED', invoice_id = ?, "
                                  "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                  "WHERE id = ?"),
                   {invoiceId, id});
    }
    for (qint64 id : d.sourceChallanIds) {
        const auto rows = db.query(
            QStringLiteral("SELECT c.challan_number, c.invoice_id, i.deleted_at AS billed_deleted "
                           "FROM delivery_challans c LEFT JOIN sales_invoices i "
                           "ON i.id = c.invoice_id WHERE c.id = ? AND c.business_id = ?"),
            {id, businessId});
        if (rows.isEmpty())
            throw ApiError(422, QStringLiteral("Delivery challan not found (id=%1)").arg(id));
        const QVariantMap& r = rows.first();
        const qint64 billedBy = r.value(QStringLiteral("invoice_id")).toLongLong();
        if (billedBy == invoiceId)
            continue;
        if (billedBy != 0 && r.value(QStringLiteral("billed_deleted")).isNull())
            throw ApiError(409, QStringLiteral("Delivery challan %1 has already been billed.")
                                    .arg(r.value(QStringLiteral("challan_number")).toString()));
        db.execute(QStringLiteral("UPDATE delivery_challans SET status = 'DELIVERED', "
                                  "invoice_id = ? WHERE id = ?"),
                   {invoiceId, id});
    }
}

QJsonObject invoiceJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto paise = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    const qint64 total = paise("total_paise");
    const qint64 paid = paise("paid_paise");
    const qint64 customerId = paise("customer_id");
    QJsonObject o{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("invoice_number"), text("invoice_number")},
        {QStringLiteral("invoice_type"), text("invoice_type")},
        {QStringLiteral("date"), text("date")},
        {QStringLiteral("due_date"), text("due_date")},
        {QStringLiteral("party_id"), customerId},
        {QStringLiteral("customer_id"), customerId},
        {QStringLiteral("party_name"), text("party_name")},
        {QStringLiteral("customer_name"), text("party_name")},
        {QStringLiteral("party_phone"), text("party_phone")},
        {QStringLiteral("party_gstin"), text("party_gstin")},
        {QStringLiteral("party_address"), text("party_address")},
        {QStringLiteral("party_state"), text("party_state")},
        {QStringLiteral("is_inter_state"), flagText(paise("is_inter_state") != 0)},
        {QStringLiteral("is_inter_state_manual"), flagText(paise("is_inter_state_manual") != 0)},
        {QStringLiteral("gross"), rupees(paise("gross_paise"))},
        {QStringLiteral("subtotal"), rupees(paise("subtotal_paise"))},
        {QStringLiteral("total_discount"), rupees(paise("total_discount_paise"))},
        {QStringLiteral("discount"), rupees(paise("total_discount_paise"))},
        {QStringLiteral("total_cgst"), rupees(paise("cgst_paise"))},
        {QStringLiteral("cgst"), rupees(paise("cgst_paise"))},
        {QStringLiteral("total_sgst"), rupees(paise("sgst_paise"))},
        {QStringLiteral("sgst"), rupees(paise("sgst_paise"))},
        {QStringLiteral("total_igst"), rupees(paise("igst_paise"))},
        {QStringLiteral("igst"), rupees(paise("igst_paise"))},
        {QStringLiteral("total_tax"), rupees(paise("total_tax_paise"))},
        {QStringLiteral("total_amount"), rupees(total)},
        {QStringLiteral("total"), rupees(total)},
        {QStringLiteral("paid_amount"), rupees(paid)},
        {QStringLiteral("due_amount"), rupees(Figures::invoiceDue(r))},
        {QStringLiteral("credited_amount"), rupees(paise("credited_paise"))},
        {QStringLiteral("payment_status"), Figures::invoiceStatus(r)},
        {QStringLiteral("payment_mode"), text("payment_mode")},
        {QStringLiteral("notes"), text("notes")},
        {QStringLiteral("flat_discount"), rupees(paise("flat_discount_paise"))},
        {QStringLiteral("round_off"), rupees(paise("round_off_paise"))},
        {QStringLiteral("round_off_enabled"), flagText(paise("round_off_enabled") != 0)},
        {QStringLiteral("irn"), text("irn")},
        {QStringLiteral("ack_no"), text("ack_no")},
        {QStringLiteral("ack_date"), text("ack_date")},
        {QStringLiteral("signed_qr"), text("signed_qr")},
        {QStringLiteral("ewb_no"), text("ewb_no")},
        {QStringLiteral("valid_upto"), text("valid_upto")},
        {QStringLiteral("salesman_id"), r.value(QStringLiteral("salesman_id")).isNull()
                                            ? QJsonValue()
                                            : QJsonValue(paise("salesman_id"))},
        {QStringLiteral("tcs_section"), text("tcs_section")},
        {QStringLiteral("tcs_rate"), microNumber(paise("tcs_rate_micro"))},
        {QStringLiteral("tcs_amount"), rupees(paise("tcs_amount_paise"))},
    };
    return o;
}

QJsonObject itemJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    QJsonObject o = documentLineJson(r);
    o.insert(QStringLiteral("discount"), microNumber(value("discount_micro")));
    o.insert(QStringLiteral("discount_amount"), rupees(value("discount_amount_paise")));
    o.insert(QStringLiteral("cgst"), rupees(value("cgst_paise")));
    o.insert(QStringLiteral("sgst"), rupees(value("sgst_paise")));
    o.insert(QStringLiteral("igst"), rupees(value("igst_paise")));
    o.insert(QStringLiteral("total_amount"), rupees(value("total_paise")));
    o.insert(QStringLiteral("description"), text("description"));
    return o;
}

QJsonObject savedInvoice(SqliteDb& db, qint64 id) {
    const auto rows = db.query(QStringLiteral("SELECT * FROM sales_invoices WHERE id = ?"), {id});
    return invoiceJson(rows.first());
}

Reply listInvoices(ActionContext& ctx) {
    return newestFirst(
        ctx, QStringLiteral("sales_invoices"), QStringLiteral("AND deleted_at IS NULL"), {},
        invoiceJson, liveCount(ctx.db(), ctx.caller.businessId, QStringLiteral("sales_invoices")));
}

Reply invoiceDetail(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap row = liveInvoice(ctx, id);
    SqliteDb& db = ctx.db();
    QJsonObject invoice = invoiceJson(row);
    QJsonValue blocked;  // null: editable
    const QString note = creditNoteOf(db, id);
    if (row.value(QStringLiteral("paid_paise")).toLongLong() > 0)
        blocked = kPaidLockReason;
    else if (!note.isEmpty())
        blocked = QStringLiteral("Credit note %1 was raised against this invoice.").arg(note);
    invoice.insert(QStringLiteral("edit_blocked_reason"), blocked);
    // Lines are written as they are read: an invoice may hold thousands.
    Reply reply = Reply::ok(QStringLiteral("OK"), {{QStringLiteral("invoice"), invoice}});
    reply.withRows(QStringLiteral("items"), [id](SqliteDb& lines) {
        return rowsRead(lines,
                        QStringLiteral("SELECT * FROM sales_invoice_items WHERE invoice_id = ? "
                                       "ORDER BY position"),
                        {id}, itemJson);
    });
    return reply;
}

Reply createInvoice(ActionContext& ctx) {
    const Draft d = readDraft(ctx);
    checkTaxHead(ctx, d);
    checkSalesman(ctx, d);
    const InvoiceTotals t = totalsOf(d);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const qint64 total = toPaise(t.grandTotal);
    checkCreditLimit(ctx, d, d.customer.balancePaise, isCredit(d.paymentMode) ? total : 0);

    const QString number = nextNumber(
        db, business, QStringLiteral("invoice"),
        settingsPrefix(db, business, QStringLiteral("invoice_prefix"), QStringLiteral("INV")));
    const qint64 id = insertHeader(
        db, QStringLiteral("sales_invoices"),
        {{QLatin1String("business_id"), business}, {QLatin1String("invoice_number"), number}},
        headerOf(d, t));
    DocumentWrite::lines(db, DocumentWrite::kSalesInvoice, id, [&] { writeLines(db, id, d, t); });
    sellStock(db, business, id);
    markSerialsSold(db, business, id, d);
    const qint64 paid = settleUnlessCredit(db, business, id, d, total);
    PartyBalances::move(db, business, d.customer.id, balanceDue(d.invoiceType, total, paid));
    billSources(db, business, id, d);
    return Reply::ok(QStringLiteral("Invoice %1 created").arg(number),
                     {{QStringLiteral("invoice"), savedInvoice(db, id)}});
}

Reply updateInvoice(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid invoice id"));
    const QVariantMap old = liveInvoice(ctx, id);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    if (old.value(QStringLiteral("paid_paise")).toLongLong() > 0)
        throw ApiError(409, kPaidLockReason);
    const QString note = creditNoteOf(db, id);
    if (!note.isEmpty())
        throw ApiError(409, QStringLiteral("Credit note %1 was raised against this invoice; "
                                           "it cannot be edited.")
                                .arg(note));
    const Draft d = readDraft(ctx);
    checkTaxHead(ctx, d);
    const QVariant oldSalesman = old.value(QStringLiteral("salesman_id"));
    checkSalesman(
        ctx, d,
        oldSalesman.isNull() ? std::nullopt : std::optional<qint64>(oldSalesman.toLongLong()));
    const InvoiceTotals t = totalsOf(d);
    const qint64 total = toPaise(t.grandTotal);

    // Undo the old invoice's effects; it had nothing paid.
    const qint64 oldCustomer = old.value(QStringLiteral("customer_id")).toLongLong();
    const qint64 oldDue = balanceDue(old.value(QStringLiteral("invoice_type")).toString(),
                                     old.value(QStringLiteral("total_paise")).toLongLong(), 0);
    unsellStock(db, business, id);
    releaseSerials(db, id);
    PartyBalances::move(db, business, oldCustomer, -oldDue);

    const qint64 balanceBefore =
        db.scalar(QStringLiteral("SELECT balance_paise FROM parties WHERE id = ?"), {d.customer.id})
            .toLongLong();
    checkCreditLimit(ctx, d, balanceBefore, isCredit(d.paymentMode) ? total : 0);
    DocumentWrite::lines(db, DocumentWrite::kSalesInvoice, id, [&] {
        db.execute(QStringLiteral("DELETE FROM sales_invoice_items WHERE invoice_id = ?"), {id});
        updateHeader(db, QStringLiteral("sales_invoices"), id, headerOf(d, t));
        writeLines(db, id, d, t);
    });
    sellStock(db, business, id);
    markSerialsSold(db, business, id, d);
    const qint64 paid = settleUnlessCredit(db, business, id, d, total);
    PartyBalances::move(db, business, d.customer.id, balanceDue(d.invoiceType, total, paid));
    billSources(db, business, id, d);
    return Reply::ok(QStringLiteral("Invoice updated"),
                     {{QStringLiteral("invoice"), savedInvoice(db, id)}});
}

Reply recordPayment(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.body.value(QStringLiteral("invoice_id")),
                                 QStringLiteral("Invalid invoice id"));
    const auto amount = RequestValues::money(ctx.body.value(QStringLiteral("amount")),
                                             QStringLiteral("Amount must be a number"));
    if (!amount || !amount->isPositive())
        throw ApiError(422, QStringLiteral("Amount must be more than 0"));
    const qint64 amountPaise = toPaise(*amount);
    if (amountPaise <= 0)
        throw ApiError(422, QStringLiteral("Amount must be more than 0"));
    const QString mode = paidMode(ctx.body, QStringLiteral("mode"));
    const QString date = isoDate(ctx.body.value(QStringLiteral("payment_date")), today(ctx),
                                 QStringLiteral("Payment date must be a date (YYYY-MM-DD)"));

    const QVariantMap inv = liveInvoice(ctx, id);
    const qint64 total = inv.value(QStringLiteral("total_paise")).toLongLong();
    const qint64 paid = inv.value(QStringLiteral("paid_paise")).toLongLong();
    const QString number = inv.value(QStringLiteral("invoice_number")).toString();
    // Money taken on a proforma would sit in no book: it asks for none.
    if (!Figures::asksPayment(inv.value(QStringLiteral("invoice_type")).toString()))
        throw ApiError(422, QStringLiteral("Invoice %1 is a proforma invoice and asks for no "
                                           "payment; record the money as an advance in Payment "
                                           "In.")
                                .arg(number));
    SqliteDb& db = ctx.db();
    // What its credit notes gave back is no longer owed: a payment on top
    // would credit the customer twice.
    const qint64 credited = inv.value(QStringLiteral("credited_paise")).toLongLong();
    const qint64 due = Figures::invoiceDue(inv);
    if (due <= 0 && credited > 0)
        throw ApiError(422, QStringLiteral("Invoice %1 is settled by credit note %2; nothing is "
                                           "left to pay.")
                                .arg(number, db.scalar(QStringLiteral("SELECT credit_number FROM "
                                                                      "credit_notes WHERE "
                                                                      "settles_invoice_id = ? "
                                                                      "ORDER BY id LIMIT 1"),
                                                       {id})
                                                 .toString()));
    if (due <= 0)
        throw ApiError(409, QStringLiteral("Invoice %1 is already paid.").arg(number));
    if (amountPaise > due)
        throw ApiError(
            422,
            QStringLiteral("The amount is more than the due amount of ₹%1.").arg(moneyText(due)));
    const qint64 business = ctx.caller.businessId;
    const qint64 customerId = inv.value(QStringLiteral("customer_id")).toLongLong();
    db.execute(QStringLiteral("INSERT INTO invoice_payments (business_id, invoice_id, "
                              "customer_id, date, amount_paise, mode, voucher_no) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?)"),
               {business, id, customerId, date, amountPaise, mode,
                VoucherNumbers::next(db, VoucherNumbers::Series::Receipt, business)});
    db.execute(QStringLiteral("UPDATE sales_invoices SET paid_paise = paid_paise + ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {amountPaise, id});
    const QString type = inv.value(QStringLiteral("invoice_type")).toString();
    PartyBalances::move(
        db, business, customerId,
        balanceDue(type, total, paid + amountPaise) - balanceDue(type, total, paid));
    return Reply::ok(QStringLiteral("Payment recorded"),
                     {{QStringLiteral("invoice"), savedInvoice(db, id)}});
}

Reply deleteInvoice(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap inv = liveInvoice(ctx, id);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString number = inv.value(QStringLiteral("invoice_number")).toString();
    const qint64 total = inv.value(QStringLiteral("total_paise")).toLongLong();
    if (Figures::invoiceStatus(inv) == QLatin1String("PAID"))
        throw ApiError(409, QStringLiteral("Invoice %1 is PAID and cannot be deleted. Create a "
                                           "credit note instead.")
                                .arg(number));
    // The note already put the stock back; deleting the invoice would do it twice.
    const QString note = creditNoteOf(db, id);
    if (!note.isEmpty())
        throw ApiError(409, QStringLiteral("Credit note %1 was raised against invoice %2. "
                                           "Delete the credit note first.")
                                .arg(note, number));

    // Kept for restoring. What was paid on it stays: the money was received,
    // so it stays in the cash or bank book and on the customer's account as
    // an advance (the balance loses the whole total, not just the due), and
    // a restore settles the invoice with it again.
    db.execute(QStringLiteral("UPDATE sales_invoices SET deleted_at = "
                              "strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {id});
    unsellStock(db, business, id);
    releaseSerials(db, id);
    PartyBalances::move(
        db, business, inv.value(QStringLiteral("customer_id")).toLongLong(),
        -balanceDue(inv.value(QStringLiteral("invoice_type")).toString(), total, 0));
    // Orders and challans it billed can be billed again.
    db.execute(QStringLiteral("UPDATE sales_orders SET status = 'PENDING', invoice_id = NULL "
                              "WHERE invoice_id = ? AND business_id = ?"),
               {id, business});
    db.execute(QStringLiteral("UPDATE delivery_challans SET invoice_id = NULL "
                              "WHERE invoice_id = ? AND business_id = ?"),
               {id, business});
    return Reply::ok(QStringLiteral("Invoice %1 deleted").arg(number));
}

}  // namespace

Reply raiseInvoice(ActionContext& ctx) {
    return createInvoice(ctx);
}

void registerInvoiceActions(ActionRegistry& registry) {
    registry.add(
        "sales",
        {
            {"invoices", Method::Get, listInvoices},
            {"invoice_detail", Method::Get, invoiceDetail},
            {"create_invoice", Method::Post, createInvoice, Access::Business, false, prepareItems},
            {"update_invoice", Method::Post, updateInvoice, Access::Business, false, prepareItems},
            {"record_payment", Method::Post, recordPayment},
            {"delete_invoice", Method::Delete, deleteInvoice},
        });
}

}  // namespace srv::sales
