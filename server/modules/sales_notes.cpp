// /sales.php delivery challans and credit notes.
//
// A challan is a header only: customer, date, reference, notes and a status.
// A credit note either covers a whole invoice (it puts back the stock of the
// invoice's lines and credits the invoice total) or is a standalone amount;
// either way the customer's balance goes down by its amount. A standalone
// note whose reference is an invoice's number is held to that invoice: the
// notes naming it credit no more than its total, and none once a note covers
// all of it. The GST a note takes back is stored on it (store/note_gst.h): a
// whole invoice's heads, the share of the invoice its reference names, or
// none; a note naming an invoice is refused past the last day the law gives
// for taking back that invoice's GST. Deleting a note reverses exactly what
// it did.

#include "core/database/sqlite_db.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"
#include "store/books_lock.h"
#include "store/figures.h"
#include "store/note_gst.h"
#include "store/party_balances.h"

namespace srv::sales {

namespace {

// A note's or challan's number was given out when it was made: deleting the
// document withdraws the number, which the return's list of documents
// issued still counts, as cancelled, in the month the document was dated.
void withdrawNumber(SqliteDb& db, qint64 businessId, const char* kind, const QString& number,
                    const QString& date) {
    db.execute(QStringLiteral("INSERT INTO withdrawn_document_numbers (business_id, kind, number, "
                              "date) VALUES (?, ?, ?, ?)"),
               {businessId, QLatin1String(kind), number, date});
}

// --- delivery challans -------------------------------------------------------

QJsonObject challanJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("challan_number"), text("challan_number")},
        {QStringLiteral("customer_id"), r.value(QStringLiteral("customer_id")).toLongLong()},
        {QStringLiteral("customer_name"), text("customer_name")},
        {QStringLiteral("party_name"), text("customer_name")},
        {QStringLiteral("date"), text("date")},
        {QStringLiteral("invoice_ref"), text("invoice_ref")},
        {QStringLiteral("notes"), text("notes")},
        {QStringLiteral("status"), text("status")},
    };
}

Reply createChallan(ActionContext& ctx) {
    const Customer c = customer(ctx, ctx.body.value(QStringLiteral("customer_id")));
    const QString date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QString number =
        nextNumber(db, business, QStringLiteral("challan"), QStringLiteral("DC"));
    db.execute(
        QStringLiteral("INSERT INTO delivery_challans (business_id, challan_number, "
                       "customer_id, customer_name, date, invoice_ref, notes) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {business, number, c.id, c.name, date, trimmed(ctx.body, QStringLiteral("invoice_ref")),
         trimmed(ctx.body, QStringLiteral("notes"))});
    const QVariantMap row =
        ownedRow(ctx, QStringLiteral("delivery_challans"), db.lastInsertRowId(), QString());
    return Reply::ok(QStringLiteral("Challan %1 created").arg(number),
                     {{QStringLiteral("challan_number"), number},
                      {QStringLiteral("challan"), challanJson(row)}});
}

Reply updateChallanStatus(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QString status = trimmed(ctx.body, QStringLiteral("status")).toUpper();
    static const QStringList kStatuses = {QStringLiteral("PENDING"), QStringLiteral("DELIVERED"),
                                          QStringLiteral("CANCELLED")};
    if (!kStatuses.contains(status))
        throw ApiError(422, QStringLiteral("Status must be PENDING, DELIVERED or CANCELLED"));
    ownedRow(ctx, QStringLiteral("delivery_challans"), id, QStringLiteral("Delivery challan"));
    ctx.db().execute(QStringLiteral("UPDATE delivery_challans SET status = ? WHERE id = ?"),
                     {status, id});
    return Reply::ok(QStringLiteral("Challan marked %1").arg(status.toLower()));
}

Reply deleteChallan(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap row =
        ownedRow(ctx, QStringLiteral("delivery_challans"), id, QStringLiteral("Delivery challan"));
    const QString number = row.value(QStringLiteral("challan_number")).toString();
    withdrawNumber(ctx.db(), ctx.caller.businessId, "challan", number,
                   row.value(QStringLiteral("date")).toString());
    ctx.db().execute(QStringLiteral("DELETE FROM delivery_challans WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Challan %1 deleted").arg(number));
}

// --- credit notes --------------------------------------------------------------

QJsonObject creditNoteJson(const QVariantMap& r) {
    auto text = [&](const char* column) {
        return r.value(QLatin1String(column)).toString();
    };
    const QVariant invoiceId = r.value(QStringLiteral("invoice_id"));
    return QJsonObject{
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("credit_number"), text("credit_number")},
        {QStringLiteral("customer_id"), r.value(QStringLiteral("customer_id")).toLongLong()},
        {QStringLiteral("customer_name"), text("customer_name")},
        {QStringLiteral("party_name"), text("customer_name")},
        {QStringLiteral("date"), text("date")},
        {QStringLiteral("amount"), rupees(r.value(QStringLiteral("amount_paise")).toLongLong())},
        {QStringLiteral("reason"), text("reason")},
        {QStringLiteral("invoice_ref"), text("invoice_ref")},
        {QStringLiteral("invoice_id"),
         invoiceId.isNull() ? QJsonValue() : QJsonValue(invoiceId.toLongLong())},
    };
}

QString nextCreditNumber(ActionContext& ctx) {
    return nextNumber(ctx.db(), ctx.caller.businessId, QStringLiteral("credit_note"),
                      QStringLiteral("CN"));
}

// A credit note takes back an invoice's GST only up to the last day the law
// gives for its supply (NoteGst::lastDayToTakeBackGst); one dated later that
// would take back some (`gst`: what it would) is refused in words that say
// how the customer can still be given the credit.
void refuseLateGst(const QString& invoiceNumber, const QString& invoiceDate,
                   const QString& noteDate, const NoteGst::Split& gst) {
    const QString last = NoteGst::lastDayToTakeBackGst(invoiceDate);
    if (gst.tax() == 0 || last.isEmpty() || noteDate <= last)
        return;
    throw ApiError(422, QStringLiteral("Invoice %1 of %2 is past the time for a credit note with "
                                       "GST: its GST could be taken back only up to %3 (30 "
                                       "November after its financial year). A credit note "
                                       "without GST can still be issued: a new credit note for "
                                       "the amount, with no invoice reference.")
                            .arg(invoiceNumber, BooksLock::shownDate(invoiceDate),
                                 BooksLock::shownDate(last)));
}

// Against an invoice: the whole invoice comes back.
Reply creditNoteForInvoice(ActionContext& ctx, qint64 invoiceId) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const QVariantMap inv = liveInvoice(ctx, invoiceId);
    const QString invoiceNumber = inv.value(QStringLiteral("invoice_number")).toString();
    // A proforma asked for no payment: there is nothing to credit.
    if (!Figures::asksPayment(inv.value(QStringLiteral("invoice_type")).toString()))
        throw ApiError(422, QStringLiteral("Invoice %1 is a proforma invoice; it asks for no "
                                           "payment, so there is nothing to credit.")
                                .arg(invoiceNumber));
    const QString existing = creditNoteOf(db, invoiceId);
    if (!existing.isEmpty())
        throw ApiError(409, QStringLiteral("Credit note %1 already covers invoice %2.")
                                .arg(existing, invoiceNumber));
    if (const qint64 credited = inv.value(QStringLiteral("credited_paise")).toLongLong();
        credited > 0)
        throw ApiError(409, QStringLiteral("Credit notes naming invoice %1 already credit ₹%2 of "
                                           "it; a note for the whole invoice would credit that "
                                           "twice.")
                                .arg(invoiceNumber, moneyText(credited)));

    const qint64 customerId = inv.value(QStringLiteral("customer_id")).toLongLong();
    const qint64 amount = inv.value(QStringLiteral("total_paise")).toLongLong();
    // Dated as sent (a note replayed from the offline queue belongs to the
    // day it was made), today when no date comes; never before its invoice.
    const QString date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                                 QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    if (date < inv.value(QStringLiteral("date")).toString())
        throw ApiError(422, QStringLiteral("A credit note cannot be dated before its invoice %1.")
                                .arg(invoiceNumber));
    // It takes back the invoice's taxable value from sales, its GST head by
    // head, its TCS, round-off and discount, its total from the balance.
    const NoteGst::Split whole = NoteGst::invoice(db, invoiceId);
    refuseLateGst(invoiceNumber, inv.value(QStringLiteral("date")).toString(), date, whole);
    const QString number = nextCreditNumber(ctx);
    db.execute(QStringLiteral("INSERT INTO credit_notes (business_id, credit_number, customer_id, "
                              "customer_name, date, amount_paise, taxable_paise, igst_paise, "
                              "cgst_paise, sgst_paise, tcs_paise, round_off_paise, discount_paise, "
                              "sale_paise, reason, invoice_ref, invoice_id, settles_invoice_id) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {business, number, customerId, inv.value(QStringLiteral("party_name")), date, amount,
                whole.taxable, whole.igst, whole.cgst, whole.sgst, whole.tcs, whole.roundOff,
                whole.discount, whole.sale, trimmed(ctx.body, QStringLiteral("reason")),
                invoiceNumber, invoiceId, invoiceId});
    const qint64 noteId = db.lastInsertRowId();
    const auto lines = db.query(QStringLiteral("SELECT product_id, quantity_micro FROM "
                                               "sales_invoice_items WHERE invoice_id = ?"),
                                {invoiceId});
    // The goods come back (at what their sale took them out at): a move a
    // product, naming the note. Only what actually moves is recorded, so a
    // delete takes back just that.
    QList<StockMoves::Move> back;
    QHash<qint64, qsizetype> at;
    for (const QVariantMap& l : lines) {
        const qint64 productId = l.value(QStringLiteral("product_id")).toLongLong();
        const qint64 quantity = l.value(QStringLiteral("quantity_micro")).toLongLong();
        const bool tracked =
            db.scalar(QStringLiteral("SELECT track_stock FROM products WHERE id = ? AND "
                                     "business_id = ?"),
                      {productId, business})
                .toLongLong() == 1;
        if (!tracked)
            continue;
        db.execute(QStringLiteral("INSERT INTO credit_note_items (credit_note_id, product_id, "
                                  "quantity_micro) VALUES (?, ?, ?)"),
                   {noteId, productId, quantity});
        const auto it = at.constFind(productId);
        if (it == at.cend()) {
            at.insert(productId, back.size());
            back.append({productId, quantity, std::nullopt});
        } else {
            back[*it].deltaMicro += quantity;
        }
    }
    StockMoves::moveMany(db, business, back, QStringLiteral("return"), StockMoves::Source::Document,
                         noteId, date);
    // What came back can be sold again: its serials are in stock, and its
    // batches hold what the sale took from them.
    db.execute(QStringLiteral("UPDATE serial_numbers SET status = 'IN_STOCK', "
                              "sales_invoice_id = NULL WHERE sales_invoice_id = ?"),
               {invoiceId});
    BatchStock::releaseSale(db, invoiceId);
    PartyBalances::move(db, business, customerId, -amount);
    return Reply::ok(QStringLiteral("Credit note %1 created").arg(number),
                     {{QStringLiteral("credit_number"), number}});
}

// A standalone note whose reference is the number of one of the business's
// invoices is bounded by that invoice as a note against it would be: it is
// the invoice's customer's, dated on or after it, and all the notes naming
// the invoice together credit no more than its total. Answers that invoice,
// with id 0 when the reference names none.
struct NamedInvoice {
    qint64 id = 0;
    QString number;
    QString date;
};
NamedInvoice namedInvoice(ActionContext& ctx, const AmountNote& note) {
    const QString& reference = note.reference;
    if (reference.isEmpty())
        return {};
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    // The live, chargeable invoices by number (as numbered, or as typed in capitals).
    const auto rows = db.query(
        QStringLiteral("SELECT id, invoice_number, customer_id, total_paise, credited_paise, "
                       "date FROM sales_invoices "
                       "WHERE business_id = ? AND invoice_number IN (?, ?) "
                       "AND deleted_at IS NULL AND invoice_type <> 'PROFORMA' LIMIT 1"),
        {business, reference, reference.toUpper()});
    if (rows.isEmpty())
        return {};
    const QVariantMap& inv = rows.first();
    const QString number = inv.value(QStringLiteral("invoice_number")).toString();
    if (inv.value(QStringLiteral("customer_id")).toLongLong() != note.partyId)
        throw ApiError(
            422, QStringLiteral("Invoice %1 is not an invoice of %2.").arg(number, note.partyName));
    if (note.date < inv.value(QStringLiteral("date")).toString())
        throw ApiError(
            422,
            QStringLiteral("A credit note cannot be dated before its invoice %1.").arg(number));
    const QString whole = creditNoteOf(db, inv.value(QStringLiteral("id")).toLongLong());
    if (!whole.isEmpty())
        throw ApiError(
            409, QStringLiteral("Credit note %1 already covers invoice %2.").arg(whole, number));
    const qint64 left =
        Figures::leftToTakeBack(inv.value(QStringLiteral("total_paise")).toLongLong(),
                                inv.value(QStringLiteral("credited_paise")).toLongLong());
    if (note.amountPaise > left)
        throw ApiError(
            422, QStringLiteral("Invoice %1 has ₹%2 left to credit.").arg(number, moneyText(left)));
    return {inv.value(QStringLiteral("id")).toLongLong(), number,
            inv.value(QStringLiteral("date")).toString()};
}

// Standalone: an amount for a customer, with no lines.
Reply standaloneCreditNote(ActionContext& ctx) {
    const Customer c = customer(ctx, ctx.body.value(QStringLiteral("customer_id")));
    AmountNote note;
    note.partyId = c.id;
    note.partyName = c.name;
    note.date = isoDate(ctx.body.value(QStringLiteral("date")), today(ctx),
                        QStringLiteral("Date must be a date (YYYY-MM-DD)"));
    const QString invalid = QStringLiteral("Enter a valid amount above 0");
    const auto amount = RequestValues::money(ctx.body.value(QStringLiteral("amount")), invalid);
    if (!amount || toPaise(*amount) <= 0)
        throw ApiError(422, invalid);
    note.amountPaise = toPaise(*amount);
    note.reference = trimmed(ctx.body, QStringLiteral("invoice_ref"));
    note.reason = trimmed(ctx.body, QStringLiteral("reason"));
    const SavedNote saved = insertCreditNote(ctx, note);
    return Reply::ok(QStringLiteral("Credit note %1 created").arg(saved.number),
                     {{QStringLiteral("credit_number"), saved.number}});
}

Reply createCreditNote(ActionContext& ctx) {
    const QJsonValue invoiceId = ctx.body.value(QStringLiteral("invoice_id"));
    const bool againstInvoice =
        !(invoiceId.isNull() || invoiceId.isUndefined() ||
          (invoiceId.isString() && invoiceId.toString().trimmed().isEmpty()));
    if (againstInvoice)
        return creditNoteForInvoice(ctx,
                                    requiredId(invoiceId, QStringLiteral("Invalid invoice id")));
    return standaloneCreditNote(ctx);
}

// A credit note against an invoice is deleted: the invoice's serials are
// sold to it again and its batches give up what it took. A serial sold since
// to another invoice stops the delete.
void resellCredited(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    const auto lines = db.query(QStringLiteral("SELECT product_id, product_name, serial_nos FROM "
                                               "sales_invoice_items WHERE invoice_id = ? AND "
                                               "serial_nos <> ''"),
                                {invoiceId});
    for (const QVariantMap& l : lines) {
        const qint64 productId = l.value(QStringLiteral("product_id")).toLongLong();
        for (const QString& serial :
             SerialRegister::split(l.value(QStringLiteral("serial_nos")).toString())) {
            const auto rows = db.query(
                QStringLiteral("SELECT s.id, s.status, i.invoice_number FROM serial_numbers s "
                               "LEFT JOIN sales_invoices i ON i.id = s.sales_invoice_id "
                               "WHERE s.business_id = ? AND s.product_id = ? AND s.serial_no = ?"),
                {businessId, productId, serial});
            if (rows.isEmpty()) {
                db.execute(QStringLiteral("INSERT INTO serial_numbers (business_id, product_id, "
                                          "serial_no, status, sales_invoice_id) "
                                          "VALUES (?, ?, ?, 'SOLD', ?)"),
                           {businessId, productId, serial, invoiceId});
                continue;
            }
            const QVariantMap& r = rows.first();
            if (r.value(QStringLiteral("status")).toString() == QLatin1String("SOLD"))
                throw ApiError(409,
                               QStringLiteral("Serial number %1 of %2 was sold again on "
                                              "invoice %3; the credit note cannot be "
                                              "deleted.")
                                   .arg(serial, l.value(QStringLiteral("product_name")).toString(),
                                        r.value(QStringLiteral("invoice_number")).toString()));
            db.execute(QStringLiteral("UPDATE serial_numbers SET status = 'SOLD', "
                                      "sales_invoice_id = ? WHERE id = ?"),
                       {invoiceId, r.value(QStringLiteral("id")).toLongLong()});
        }
    }
    BatchStock::allocateSale(db, businessId, invoiceId);
}

Reply deleteCreditNote(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.param(QStringLiteral("id")), QStringLiteral("Invalid id"));
    const QVariantMap note =
        ownedRow(ctx, QStringLiteral("credit_notes"), id, QStringLiteral("Credit note"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const qint64 invoiceId = note.value(QStringLiteral("invoice_id")).toLongLong();
    if (invoiceId > 0)
        resellCredited(db, business, invoiceId);
    // What it brought back goes out again: its own moves, taken out. A note
    // made before notes' goods came back naming it brought them back in a
    // move of no document of its day.
    const QString date = note.value(QStringLiteral("date")).toString();
    QList<qint64> products;
    QHash<qint64, qint64> quantity;
    for (const QVariantMap& i :
         db.query(QStringLiteral("SELECT product_id, SUM(quantity_micro) AS quantity_micro FROM "
                                 "credit_note_items WHERE credit_note_id = ? GROUP BY product_id"),
                  {id})) {
        const qint64 product = i.value(QStringLiteral("product_id")).toLongLong();
        products << product;
        quantity.insert(product, i.value(QStringLiteral("quantity_micro")).toLongLong());
    }
    const QSet<qint64> taken = StockMoves::takeOut(
        db, business,
        StockMoves::movesOf(db, business, QStringLiteral("return"), id, date, products));
    for (const qint64 product : std::as_const(products)) {
        if (!taken.contains(product))
            StockMoves::takeFromDay(db, business, QStringLiteral("sale"), product, date,
                                    quantity.value(product));
    }
    PartyBalances::move(db, business, note.value(QStringLiteral("customer_id")).toLongLong(),
                        note.value(QStringLiteral("amount_paise")).toLongLong());
    const QString number = note.value(QStringLiteral("credit_number")).toString();
    withdrawNumber(db, business, "credit_note", number,
                   note.value(QStringLiteral("date")).toString());
    db.execute(QStringLiteral("DELETE FROM credit_notes WHERE id = ?"), {id});
    return Reply::ok(QStringLiteral("Credit note %1 deleted").arg(number));
}

}  // namespace

SavedNote insertCreditNote(ActionContext& ctx, const AmountNote& note) {
    const NamedInvoice named = namedInvoice(ctx, note);
    SqliteDb& db = ctx.db();
    QVariant taxable, sale, settles;
    NoteGst::Split gst;
    if (named.id > 0) {
        const NoteGst::Split invoice = NoteGst::invoice(db, named.id);
        const NoteGst::Split taken = NoteGst::creditedOn(db, named.id);
        gst = note.stated ? NoteGst::stated(invoice, taken, note.amountPaise, *note.stated,
                                            QStringLiteral("Invoice %1").arg(named.number))
                          : NoteGst::share(invoice, taken, note.amountPaise);
        refuseLateGst(named.number, named.date, note.date, gst);
        taxable = gst.taxable;
        sale = gst.sale;
        settles = named.id;
    } else if (note.stated && note.stated->tax() != 0) {
        throw ApiError(422, note.reference.isEmpty()
                                ? QStringLiteral("It names no invoice: give it the invoice's "
                                                 "number as its reference.")
                                : QStringLiteral("Its reference %1 names no invoice of this "
                                                 "business.")
                                      .arg(note.reference));
    }
    const QString number = note.number.isEmpty() ? nextCreditNumber(ctx) : note.number;
    db.execute(QStringLiteral("INSERT INTO credit_notes (business_id, credit_number, customer_id, "
                              "customer_name, date, amount_paise, taxable_paise, igst_paise, "
                              "cgst_paise, sgst_paise, tcs_paise, round_off_paise, discount_paise, "
                              "sale_paise, reason, invoice_ref, settles_invoice_id) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {ctx.caller.businessId, number, note.partyId, note.partyName, note.date,
                note.amountPaise, taxable, gst.igst, gst.cgst, gst.sgst, gst.tcs, gst.roundOff,
                gst.discount, sale, note.reason, note.reference, settles});
    const qint64 id = db.lastInsertRowId();
    PartyBalances::move(db, ctx.caller.businessId, note.partyId, -note.amountPaise);
    return {id, number};
}

void registerChallanAndCreditNoteActions(ActionRegistry& registry) {
    registry.add("sales", {
                              {"delivery_challans", Method::Get,
                               [](ActionContext& ctx) {
                                   return newestFirst(ctx, QStringLiteral("delivery_challans"), {},
                                                      {}, challanJson);
                               }},
                              {"create_delivery_challan", Method::Post, createChallan},
                              {"update_challan_status", Method::Post, updateChallanStatus},
                              {"delete_delivery_challan", Method::Delete, deleteChallan},
                              {"credit_notes", Method::Get,
                               [](ActionContext& ctx) {
                                   return newestFirst(ctx, QStringLiteral("credit_notes"), {}, {},
                                                      creditNoteJson);
                               }},
                              {"create_credit_note", Method::Post, createCreditNote},
                              {"delete_credit_note", Method::Delete, deleteCreditNote},
                          });
}

}  // namespace srv::sales
