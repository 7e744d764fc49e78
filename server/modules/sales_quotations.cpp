// /sales.php quotations, proforma invoices and sales orders.
//
// The three share one shape: a customer, lines of product, quantity, price and
// GST rate (no discounts), and totals by the shared arithmetic with an
// optional round-off. None of them moves stock or balances. Quotations and
// proformas live in one table told apart by is_proforma, each kind numbered on
// its own counter.

#include "core/database/sqlite_db.h"
#include "modules/sales_common.h"

#include <QJsonArray>

namespace srv::sales {

namespace {

// What differs between a quotation and a sales order; the table and column
// names are constants of this file, never request data.
struct Kind {
    // Spliced into the SQL text with arg(), because a table or column name cannot be bound as a
    // parameter; the values themselves go in as `?`.
    QString table;
    QString itemsTable;
    QString parentColumn;  // of the items table
    // Also the key of the number in the reply, so a change here alters both the SQL and what
    // clients receive.
    QString numberColumn;
    // Serves as column name, request body key and reply key at once, and readDraft compares it
    // with "valid_until" to word its error.
    QString extraDate;  // valid_until / delivery_date
    // Also completes the date error in readDraft, as in "cannot be before the order date".
    QString replyKey;   // "quotation" / "order"
    QString noun;       // for messages
};

// Hands out a reference to one static object. listDocuments tells the kinds apart by comparing
// addresses, so a copied Kind would no longer count as the quotation one.
const Kind& quotationKind() {
    // Filled by position in the order the fields are declared. All of them are strings, so two
    // swapped entries would still compile.
    static const Kind k{QStringLiteral("quotations"),   QStringLiteral("quotation_items"),
                        QStringLiteral("quotation_id"), QStringLiteral("quotation_number"),
                        QStringLiteral("valid_until"),  QStringLiteral("quotation"),
                        QStringLiteral("Quotation")};
    return k;
}

const Kind& orderKind() {
    static const Kind k{QStringLiteral("sales_orders"),  QStringLiteral("sales_order_items"),
                        QStringLiteral("order_id"),      QStringLiteral("order_number"),
                        QStringLiteral("delivery_date"), QStringLiteral("order"),
                        QStringLiteral("Sales order")};
    return k;
}

// The request body once parsed, passed from readDraft to writeDocument. It carries no totals:
// those are worked out from the lines when the document is written.
struct Draft {
    Customer customer;
    QString date;
    // Empty when the document has none, which also skips the order check against the date.
    QString extraDate;
    bool interState = false;
    // Stored and returned as sent; the arithmetic looks at interState alone.
    bool interStateManual = false;
    bool roundOff = false;
    QString notes;
    QList<PlainLine> lines;
};

// Turns the body into a Draft and writes nothing, so a body refused here leaves the stored
// document as it was. Create and update share it, and it never sees the stored row: on an update
// the body decides every field of the draft, and old values are not merged in.
Draft readDraft(ActionContext& ctx, const Kind& kind) {
    Draft d;
    d.customer = customer(ctx, ctx.body.value(QStringLiteral("customer_id")));
    d.date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                     QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    // The dates are compared as text below, which works because YYYY-MM-DD sorts in calendar
    // order: "2024-03-09" comes before "2024-03-10". Equal dates pass, so a quotation may be valid
    // for its own day only.
    d.extraDate = isoDate(ctx.body.value(kind.extraDate), QString(),
                          QStringLiteral("%1 must be a date (YYYY-MM-DD)").arg(kind.extraDate));
    // A quotation valid until, or an order delivered, before its own date means nothing.
    if (!d.extraDate.isEmpty() && d.extraDate < d.date)
        throw ApiError(422, QStringLiteral("%1 cannot be before the %2 date.")
                                .arg(kind.extraDate == QLatin1String("valid_until")
                                         ? QStringLiteral("Valid until")
                                         : QStringLiteral("Delivery date"),
                                     kind.replyKey));
    // Taken from the request; nothing here derives it from the customer's GSTIN.
    d.interState =
        flag(ctx.body.value(QStringLiteral("is_inter_state")), QStringLiteral("is_inter_state"));
    d.interStateManual = flag(ctx.body.value(QStringLiteral("is_inter_state_manual")),
                              QStringLiteral("is_inter_state_manual"));
    d.roundOff = flag(ctx.body.value(QStringLiteral("round_off")), QStringLiteral("round_off"));
    d.notes = trimmed(ctx.body, QStringLiteral("notes"));
    d.lines = plainLines(ctx);
    return d;
}

// Writes the header (of a row already inserted) and replaces its lines.
void writeDocument(SqliteDb& db, const Kind& kind, qint64 id, const Draft& d) {
    // The amounts are computed from the draft's lines, once for header and items together, so both
    // come from the same result.
    const InvoiceTotals t =
        InvoiceMath::storedQuotation(mathInputs(d.lines), d.interState, d.roundOff);
    // Number, status, business and is_proforma are not in the SET list and so survive an update.
    // The WHERE names the id alone: the caller must pass a row it has just inserted or has fetched
    // through documentRow. The percent signs of strftime stay intact because arg() replaces only a
    // percent sign followed by a digit.
    db.execute(QStringLiteral("UPDATE %1 SET customer_id = ?, party_name = ?, party_phone = ?, "
                              "party_gstin = ?, date = ?, %2 = ?, notes = ?, is_inter_state = ?, "
                              "is_inter_state_manual = ?, round_off_enabled = ?, "
                              "subtotal_paise = ?, total_tax_paise = ?, cgst_paise = ?, "
                              "sgst_paise = ?, igst_paise = ?, round_off_paise = ?, "
                              "total_paise = ?, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?")
                   .arg(kind.table, kind.extraDate),
               {d.customer.id, d.customer.name, d.customer.phone, d.customer.gstin, d.date,
                d.extraDate, d.notes, int(d.interState), int(d.interStateManual), int(d.roundOff),
                toPaise(t.subtotal), toPaise(t.totalGst), toPaise(t.cgst), toPaise(t.sgst),
                toPaise(t.igst), toPaise(t.roundOff), toPaise(t.grandTotal), id});
    // Old lines are dropped and all of them inserted again instead of being matched up, so an item
    // id read before an update need not name the same line afterwards. For a new document this
    // deletes nothing.
    db.execute(
        QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(kind.itemsTable, kind.parentColumn),
        {id});
    // The index becomes the stored position, counted from 0, and documentDetail sorts by it to
    // give the lines back in the order they were sent.
    for (qsizetype i = 0; i < d.lines.size(); ++i) {
        const PlainLine& l = d.lines[i];
        // Amounts pair with lines by index, so the math must return one entry per input line in
        // the same order.
        const InvoiceLineAmounts& a = t.lines[i];
        // Name, HSN code and unit are copied into the line, and itemJson reads them from there, so
        // a later change to the product does not alter a document already written.
        db.execute(QStringLiteral("INSERT INTO %1 (%2, position, product_id, product_name, "
                                  "hsn_code, unit, quantity_micro, price_micro, gst_rate_micro, "
                                  "taxable_paise, gst_paise, total_paise) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                       .arg(kind.itemsTable, kind.parentColumn),
                   {id, qint64(i), l.product.id, l.product.name, l.product.hsnCode, l.product.unit,
                    l.quantity.units(), l.price.units(), l.gstRate.units(), toPaise(a.taxable),
                    toPaise(a.gst), toPaise(a.total)});
    }
}

// Builds the header's reply from a row, looking columns up by name. A column missing from the row
// gives an empty string or 0 instead of an error, so a SELECT that leaves one out would go
// unnoticed here.
QJsonObject documentJson(const Kind& kind, const QVariantMap& r) {
    auto text = [&](const QString& column) {
        return r.value(column).toString();
    };
    auto value = [&](const char* column) {
        return r.value(QLatin1String(column)).toLongLong();
    };
    const double total = rupees(value("total_paise"));
    // Several values go out under two keys, such as cgst and total_cgst, total and total_amount,
    // or party_name and customer_name. Both keys of a pair read the same column and have to stay
    // equal.
    QJsonObject o{
        {QStringLiteral("id"), value("id")},
        {kind.numberColumn, text(kind.numberColumn)},
        {QStringLiteral("status"), text(QStringLiteral("status"))},
        {QStringLiteral("customer_id"), value("customer_id")},
        {QStringLiteral("customer_name"), text(QStringLiteral("party_name"))},
        {QStringLiteral("party_name"), text(QStringLiteral("party_name"))},
        {QStringLiteral("party_phone"), text(QStringLiteral("party_phone"))},
        {QStringLiteral("party_gstin"), text(QStringLiteral("party_gstin"))},
        {QStringLiteral("date"), text(QStringLiteral("date"))},
        {kind.extraDate, text(kind.extraDate)},
        {QStringLiteral("notes"), text(QStringLiteral("notes"))},
        {QStringLiteral("is_inter_state"), flagText(value("is_inter_state") != 0)},
        {QStringLiteral("is_inter_state_manual"), flagText(value("is_inter_state_manual") != 0)},
        {QStringLiteral("subtotal"), rupees(value("subtotal_paise"))},
        {QStringLiteral("cgst"), rupees(value("cgst_paise"))},
        {QStringLiteral("total_cgst"), rupees(value("cgst_paise"))},
        {QStringLiteral("sgst"), rupees(value("sgst_paise"))},
        {QStringLiteral("total_sgst"), rupees(value("sgst_paise"))},
        {QStringLiteral("igst"), rupees(value("igst_paise"))},
        {QStringLiteral("total_igst"), rupees(value("igst_paise"))},
        {QStringLiteral("total_tax"), rupees(value("total_tax_paise"))},
        {QStringLiteral("round_off"), rupees(value("round_off_paise"))},
        {QStringLiteral("total"), total},
        {QStringLiteral("total_amount"), total},
    };
    // The presence of the column decides, not the Kind, so a row without it gets no such key.
    if (r.contains(QStringLiteral("is_proforma")))
        o.insert(QStringLiteral("is_proforma"), flagText(value("is_proforma") != 0));
    return o;
}

// Maps one item row; rowsRead calls it for the lines of a document. The price goes out as both
// price and rate, the total as both total and total_amount.
QJsonObject itemJson(const QVariantMap& r) {
    const double price = microNumber(r.value(QStringLiteral("price_micro")).toLongLong());
    const double total = rupees(r.value(QStringLiteral("total_paise")).toLongLong());
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("product_id"), r.value(QStringLiteral("product_id")).toLongLong()},
        {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
        {QStringLiteral("hsn_code"), r.value(QStringLiteral("hsn_code")).toString()},
        {QStringLiteral("unit"), r.value(QStringLiteral("unit")).toString()},
        {QStringLiteral("quantity"),
         microNumber(r.value(QStringLiteral("quantity_micro")).toLongLong())},
        {QStringLiteral("price"), price},
        {QStringLiteral("rate"), price},
        {QStringLiteral("gst_rate"),
         microNumber(r.value(QStringLiteral("gst_rate_micro")).toLongLong())},
        {QStringLiteral("taxable_amount"),
         rupees(r.value(QStringLiteral("taxable_paise")).toLongLong())},
        {QStringLiteral("gst_amount"), rupees(r.value(QStringLiteral("gst_paise")).toLongLong())},
        {QStringLiteral("total"), total},
        {QStringLiteral("total_amount"), total},
    };
}

// The callers use the row without checking that one was found, so they depend on ownedRow not
// returning when the id is not a document of the caller's business.
QVariantMap documentRow(ActionContext& ctx, const Kind& kind, qint64 id) {
    return ownedRow(ctx, kind.table, id, kind.noun);
}

// Reads the header back after a write, so the reply shows what was stored, including columns the
// code here never sets, such as the status of a new document. The lines are not included.
QJsonObject savedDocument(ActionContext& ctx, const Kind& kind, qint64 id) {
    return documentJson(kind, documentRow(ctx, kind, id));
}

// A list newest first, searched on number and customer name; quotations are
// filtered by kind when `is_proforma` is given.
Reply listDocuments(ActionContext& ctx, const Kind& kind) {
    // Each condition starts with AND and ends with a space because it is appended to a WHERE
    // clause that newestFirst has begun. Parameters must be added in the order of their
    // placeholders.
    QString where;
    QVariantList params;
    // Without the parameter, quotations and proformas are listed together. For orders it is
    // ignored, as the address test fails first.
    if (&kind == &quotationKind() && !ctx.param(QStringLiteral("is_proforma")).isEmpty()) {
        where += QStringLiteral("AND is_proforma = ? ");
        params << int(
            flag(ctx.param(QStringLiteral("is_proforma")), QStringLiteral("is_proforma")));
    }
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        where += QStringLiteral("AND (%1 LIKE ? ESCAPE '\\' OR party_name LIKE ? ESCAPE '\\') ")
                     .arg(kind.numberColumn);
        // Added twice, once for the number and once for the customer name.
        params << likePattern(query) << likePattern(query);
    }
    // The mapper holds a pointer to the static Kind, which stays valid however late it runs.
    return newestFirst(ctx, kind.table, where, params,
                       [kind = &kind](const QVariantMap& r) { return documentJson(*kind, r); });
}

Reply documentDetail(ActionContext& ctx, const Kind& kind) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    // Has to come before the lines are read: the items query filters on the parent id alone, so
    // this lookup is what ties the document to the caller's business.
    const QJsonObject doc = savedDocument(ctx, kind, id);
    // Lines are written as they are read: a document may hold thousands.
    Reply reply = Reply::ok(QStringLiteral("OK"), {{kind.replyKey, doc}});
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY position")
                            .arg(kind.itemsTable, kind.parentColumn);
    // The reply carries this function away with it, so sql and id are captured by value; a
    // reference to these locals would dangle once documentDetail returns. It reads through the
    // connection it is given, not through ctx.
    reply.withRows(QStringLiteral("items"),
                   [sql, id](SqliteDb& lines) { return rowsRead(lines, sql, {id}, itemJson); });
    return reply;
}

// Checks the body, draws a number, inserts a bare row to obtain an id, then lets writeDocument
// fill in the rest as an update would.
Reply createQuotation(ActionContext& ctx) {
    const Kind& kind = quotationKind();
    const Draft d = readDraft(ctx, kind);
    // Read before nextNumber, like the draft, so a flag that is refused does not use up a number.
    const bool proforma =
        flag(ctx.body.value(QStringLiteral("is_proforma")), QStringLiteral("is_proforma"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString number =
        proforma ? nextNumber(db, business, QStringLiteral("proforma"),
                              settingsPrefix(db, business, QStringLiteral("proforma_prefix"),
                                             QStringLiteral("PRO")))
                 : nextNumber(db, business, QStringLiteral("quotation"),
                              settingsPrefix(db, business, QStringLiteral("quotation_prefix"),
                                             QStringLiteral("QUO")));
    // Sets what writeDocument will not: the business, the number and the kind. Status is left to
    // the table's default. Customer and date are written again a moment later with the same
    // values.
    db.execute(QStringLiteral("INSERT INTO quotations (business_id, quotation_number, "
                              "is_proforma, customer_id, date) VALUES (?, ?, ?, ?, ?)"),
               {business, number, int(proforma), d.customer.id, d.date});
    // Must be taken before writeDocument, whose item inserts on the same connection move the last
    // row id on.
    const qint64 id = db.lastInsertRowId();
    writeDocument(db, kind, id, d);
    // A proforma is also returned under the key "quotation"; only the message and is_proforma tell
    // it apart.
    return Reply::ok(proforma ? QStringLiteral("Proforma invoice %1 created").arg(number)
                              : QStringLiteral("Quotation %1 created").arg(number),
                     {{kind.replyKey, savedDocument(ctx, kind, id)}});
}

// Follows the same steps as createQuotation, with the draft checked before a number is drawn.
Reply createOrder(ActionContext& ctx) {
    const Kind& kind = orderKind();
    const Draft d = readDraft(ctx, kind);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    // The prefix is fixed here, while quotations and proformas look theirs up in the settings.
    const QString number =
        nextNumber(db, business, QStringLiteral("sales_order"), QStringLiteral("SO"));
    db.execute(QStringLiteral("INSERT INTO sales_orders (business_id, order_number, customer_id, "
                              "date) VALUES (?, ?, ?, ?)"),
               {business, number, d.customer.id, d.date});
    // Taken before the item inserts replace it, as in createQuotation.
    const qint64 id = db.lastInsertRowId();
    writeDocument(db, kind, id, d);
    return Reply::ok(QStringLiteral("Sales order %1 created").arg(number),
                     {{kind.replyKey, savedDocument(ctx, kind, id)}});
}

// The statuses in which a document may still change.
Reply updateDocument(ActionContext& ctx, const Kind& kind, const QStringList& editable) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid id"));
    // Fetched before the body is parsed, so a document that is closed to changes answers 409 even
    // when the new content is invalid too.
    const QVariantMap row = documentRow(ctx, kind, id);
    const QString status = row.value(QStringLiteral("status")).toString();
    // An exact, case-sensitive match against the list given at registration. An ACCEPTED quotation
    // is not in its list of PENDING and REJECTED, so it is refused, as is a status nobody listed.
    if (!editable.contains(status))
        throw ApiError(409, QStringLiteral("%1 %2 is %3 and cannot be changed.")
                                .arg(kind.noun, row.value(kind.numberColumn).toString(), status));
    // The kind (quotation or proforma) and number stay as they were.
    const Draft d = readDraft(ctx, kind);
    writeDocument(ctx.db(), kind, id, d);
    return Reply::ok(QStringLiteral("%1 updated").arg(kind.noun),
                     {{kind.replyKey, savedDocument(ctx, kind, id)}});
}

// Works the other way round from updateDocument: one status is refused and the others pass. A
// document can therefore be closed to changes and still be deletable, if its status is neither in
// the editable list nor the refused one.
Reply deleteDocument(ActionContext& ctx, const Kind& kind, const QString& refusedStatus) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap row = documentRow(ctx, kind, id);
    const QString status = row.value(QStringLiteral("status")).toString();
    if (status == refusedStatus)
        throw ApiError(409, QStringLiteral("%1 %2 is %3 and cannot be deleted.")
                                .arg(kind.noun, row.value(kind.numberColumn).toString(), status));
    // The id comes from a request parameter, and the business is tested again in the statement
    // itself, in addition to the lookup above.
    ctx.db().execute(
        QStringLiteral("DELETE FROM %1 WHERE id = ? AND business_id = ?").arg(kind.table),
        {id, ctx.caller.businessId});
    return Reply::ok(QStringLiteral("%1 deleted").arg(kind.noun));
}

}  // namespace

// Binds the shared handlers to a Kind and its status rules; the create actions are registered
// directly because each has its own function.
void registerQuotationAndOrderActions(ActionRegistry& registry) {
    // Editing leaves the status alone, so a REJECTED quotation is still REJECTED after an update.
    const QStringList quotationEditable{QStringLiteral("PENDING"), QStringLiteral("REJECTED")};
    const QStringList orderEditable{QStringLiteral("PENDING"), QStringLiteral("CONFIRMED")};
    registry.add("sales",
                 {
                     {"quotations", Method::Get,
                      [](ActionContext& ctx) {
                          return listDocuments(ctx, quotationKind());
                      }},
                     {"quotation_detail", Method::Get,
                      [](ActionContext& ctx) {
                          return documentDetail(ctx, quotationKind());
                      }},
                     {"create_quotation", Method::Post, createQuotation},
                     {"update_quotation", Method::Post,
                      [quotationEditable](ActionContext& ctx) {
                          // The list is captured by value, since the handler outlives this
                          // function and its locals.
                          return updateDocument(ctx, quotationKind(), quotationEditable);
                      }},
                     {"delete_quotation", Method::Delete,
                      [](ActionContext& ctx) {
                          // The one status that blocks deletion; a PENDING or REJECTED quotation
                          // can go.
                          return deleteDocument(ctx, quotationKind(), QStringLiteral("ACCEPTED"));
                      }},
                     {"orders", Method::Get,
                      [](ActionContext& ctx) {
                          return listDocuments(ctx, orderKind());
                      }},
                     {"order_detail", Method::Get,
                      [](ActionContext& ctx) {
                          return documentDetail(ctx, orderKind());
                      }},
                     {"create_order", Method::Post, createOrder},
                     {"update_order", Method::Post,
                      [orderEditable](ActionContext& ctx) {
                          // A CONFIRMED order can still be edited, and it stays CONFIRMED because
                          // writeDocument does not touch the status.
                          return updateDocument(ctx, orderKind(), orderEditable);
                      }},
                     {"delete_order", Method::Delete,
                      [](ActionContext& ctx) {
                          // Only DELIVERED blocks deletion, so a CONFIRMED order can be deleted as
                          // well as edited.
                          return deleteDocument(ctx, orderKind(), QStringLiteral("DELIVERED"));
                      }},
                 });
}

}  // namespace srv::sales
