// Closing the books and bringing deleted invoices back:
// - /business_tools.php books_lock and set_books_lock: the date on or before
//   which nothing may be written (store/books_lock.h enforces it under every
//   write);
// - /sales.php deleted_invoices (newest deletion first) and restore_invoice,
//   which undoes a delete: the invoice, its lines and the payments deleted
//   with it come back, and stock, serials, batches and the customer's balance
//   move again.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"
#include "store/batch_stock.h"
#include "store/books_lock.h"
#include "store/figures.h"
#include "store/party_balances.h"

#include <QDate>

namespace srv {

namespace {

Reply booksLock(ActionContext& ctx) {
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("locked_until"),
                       BooksLock::lockedUntil(ctx.db(), ctx.caller.businessId)}});
}

// `locked_until`: an ISO date not after today, or "" to open every period.
Reply setBooksLock(ActionContext& ctx) {
    const QString invalid =
        QStringLiteral("The closing date must be a date (YYYY-MM-DD), or empty to reopen.");
    const QJsonValue value = ctx.body.value(QStringLiteral("locked_until"));
    if (!value.isString())
        throw ApiError(422, invalid);
    const QString text = value.toString().trimmed();
    if (!text.isEmpty()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (text.size() != 10 || !d.isValid())
            throw ApiError(422, invalid);
        if (text > sales::today(ctx))
            throw ApiError(422, QStringLiteral("The books cannot be closed beyond today."));
    }
    BooksLock::setLockedUntil(ctx.db(), ctx.caller.businessId, text);
    const QString message =
        text.isEmpty() ? QStringLiteral("Books reopened")
                       : QStringLiteral("Books closed up to %1").arg(BooksLock::shownDate(text));
    return Reply::ok(message, {{QStringLiteral("locked_until"), text}});
}

QJsonObject deletedRow(const QVariantMap& r) {
    return {
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("invoice_number"), r.value(QStringLiteral("invoice_number")).toString()},
        {QStringLiteral("party_name"), r.value(QStringLiteral("party_name")).toString()},
        {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
        {QStringLiteral("deleted_at"), r.value(QStringLiteral("deleted_at")).toString()},
        {QStringLiteral("total"), rupees(r.value(QStringLiteral("total_paise")).toLongLong())},
    };
}

// Read on the partial index sales_invoices_deleted alone.
Reply deletedInvoices(ActionContext& ctx) {
    PageShortcuts shortcuts;
    shortcuts.reverseOrderBy = QStringLiteral("deleted_at ASC, id ASC");
    return pagedList(
        ctx, QStringLiteral("id, invoice_number, party_name, date, deleted_at, total_paise"),
        QStringLiteral("FROM sales_invoices WHERE business_id = ? "
                       "AND deleted_at IS NOT NULL"),
        {ctx.caller.businessId}, QStringLiteral("deleted_at DESC, id DESC"), deletedRow, shortcuts);
}

// The invoice's serial numbers are sold to it again; one sold meanwhile to
// another invoice stops the restore.
void resellSerials(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    const auto lines = db.query(QStringLiteral("SELECT product_id, product_name, serial_nos "
                                               "FROM sales_invoice_items WHERE invoice_id = ?"),
                                {invoiceId});
    for (const QVariantMap& l : lines) {
        const qint64 product = l.value(QStringLiteral("product_id")).toLongLong();
        for (const QString& serial :
             SerialRegister::split(l.value(QStringLiteral("serial_nos")).toString())) {
            const auto rows = db.query(
                QStringLiteral("SELECT id, status, sales_invoice_id FROM serial_numbers "
                               "WHERE business_id = ? AND product_id = ? AND serial_no = ?"),
                {businessId, product, serial});
            if (rows.isEmpty()) {
                db.execute(QStringLiteral("INSERT INTO serial_numbers (business_id, product_id, "
                                          "serial_no, status, sales_invoice_id) "
                                          "VALUES (?, ?, ?, 'SOLD', ?)"),
                           {businessId, product, serial, invoiceId});
                continue;
            }
            const QVariantMap& r = rows.first();
            if (r.value(QStringLiteral("status")).toString() == QLatin1String("SOLD") &&
                r.value(QStringLiteral("sales_invoice_id")).toLongLong() != invoiceId)
                throw ApiError(
                    409, QStringLiteral("Serial number %1 of %2 has been sold again; "
                                        "the invoice cannot be restored.")
                             .arg(serial, l.value(QStringLiteral("product_name")).toString()));
            db.execute(QStringLiteral("UPDATE serial_numbers SET status = 'SOLD', "
                                      "sales_invoice_id = ? WHERE id = ?"),
                       {invoiceId, r.value(QStringLiteral("id")).toLongLong()});
        }
    }
}

Reply restoreInvoice(ActionContext& ctx) {
    const qint64 id = sales::requiredId(ctx.body.value(QStringLiteral("id")),
                                        QStringLiteral("Invalid invoice id"));
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const auto found =
        db.query(QStringLiteral("SELECT * FROM sales_invoices WHERE id = ? AND business_id = ?"),
                 {id, business});
    if (found.isEmpty())
        throw ApiError(404, QStringLiteral("Invoice not found"));
    const QVariantMap inv = found.first();
    const QString number = inv.value(QStringLiteral("invoice_number")).toString();
    const QVariant deletedAt = inv.value(QStringLiteral("deleted_at"));
    // A second restore would take the stock and raise the balance twice.
    if (deletedAt.isNull())
        throw ApiError(409, QStringLiteral("Invoice %1 is not deleted.").arg(number));
    const bool numberTaken =
        db.scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM sales_invoices WHERE business_id "
                                 "= ? AND invoice_number = ? AND deleted_at IS NULL)"),
                  {business, number})
            .toBool();
    if (numberTaken)
        throw ApiError(409, QStringLiteral("Invoice number %1 now belongs to another invoice; "
                                           "the deleted one cannot be restored.")
                                .arg(number));

    // The books lock refuses this when the invoice or a payment is in a
    // closed period.
    db.execute(QStringLiteral("UPDATE sales_invoices SET deleted_at = NULL, "
                              "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {id});
    // The payments deleted with it (in the same moment or a second later) by
    // an earlier version; payments kept as the customer's advance are live.
    const qint64 returned =
        db.scalar(QStringLiteral("SELECT COALESCE(SUM(amount_paise), 0) FROM invoice_payments "
                                 "WHERE invoice_id = ? AND deleted_at >= ?"),
                  {id, deletedAt})
            .toLongLong();
    db.execute(QStringLiteral("UPDATE invoice_payments SET deleted_at = NULL "
                              "WHERE invoice_id = ? AND deleted_at >= ?"),
               {id, deletedAt});
    sales::sellStock(db, business, id);
    resellSerials(db, business, id);
    // The customer owes the total again, less the payments that come back
    // with it (those kept live already lowered the balance).
    const qint64 total = inv.value(QStringLiteral("total_paise")).toLongLong();
    if (Figures::asksPayment(inv.value(QStringLiteral("invoice_type")).toString()))
        PartyBalances::move(db, business, inv.value(QStringLiteral("customer_id")).toLongLong(),
                            total - returned);
    return Reply::ok(
        QStringLiteral("Invoice %1 restored").arg(number),
        {{QStringLiteral("invoice"),
          QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("invoice_number"), number}}}});
}

}  // namespace

void registerBooksCloseActions(ActionRegistry& registry) {
    registry.add("business_tools", {
                                       {"books_lock", Method::Get, booksLock},
                                       {"set_books_lock", Method::Post, setBooksLock},
                                   });
    registry.add("sales", {
                              {"deleted_invoices", Method::Get, deletedInvoices},
                              {"restore_invoice", Method::Post, restoreInvoice},
                          });
}

}  // namespace srv
