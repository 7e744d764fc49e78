/*
 * Keeps two registers in step with purchase bills and sales invoices: how much an invoice took
 * from each batch, and which serial numbers came in on a bill. What is left in a batch is not
 * stored but worked out from bill lines less batch_allocations, so undoing a sale only means
 * deleting its rows. When an invoice is edited, releaseSale has to run before allocateSale, which
 * adds rows without looking for earlier ones of the same invoice. None of the calls opens a
 * transaction itself.
 */
#include "store/batch_stock.h"

#include "core/database/sqlite_db.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace srv {

namespace {

// The product's batches with something left, in the order sales take them.
QList<QVariantMap> openBatches(SqliteDb& db, qint64 businessId, qint64 productId) {
    // Lines of deleted bills are not counted, so a batch already sold from can come out below
    // zero; HAVING drops it together with the empty ones. The first sort term is 0 for dated and 1
    // for undated batches, which puts the undated last.
    return db.query(
        QStringLiteral("SELECT i.batch_no, i.expiry_date, SUM(i.quantity_micro) - "
                       "COALESCE((SELECT SUM(a.quantity_micro) FROM batch_allocations a "
                       "WHERE a.product_id = i.product_id AND a.batch_no = i.batch_no "
                       "AND a.expiry_date = i.expiry_date AND a.business_id = b.business_id), 0) "
                       "AS left_micro "
                       "FROM purchase_bill_items i JOIN purchase_bills b ON b.id = i.bill_id "
                       "WHERE i.product_id = ? AND b.business_id = ? AND b.deleted_at IS NULL "
                       "AND (i.batch_no <> '' OR i.expiry_date <> '') "
                       "GROUP BY i.batch_no, i.expiry_date HAVING left_micro > 0 "
                       "ORDER BY i.expiry_date = '', i.expiry_date, i.batch_no"),
        {productId, businessId});
}

}  // namespace

void BatchStock::allocateSale(SqliteDb& db, qint64 businessId, qint64 invoiceId) {
    const auto lines = db.query(
        QStringLiteral("SELECT i.product_id, i.quantity_micro FROM sales_invoice_items i "
                       "JOIN products p ON p.id = i.product_id "
                       "WHERE i.invoice_id = ? AND p.track_batch = 1 AND p.business_id = ? "
                       "ORDER BY i.position"),
        {invoiceId, businessId});
    for (const QVariantMap& line : lines) {
        const qint64 product = line.value(QStringLiteral("product_id")).toLongLong();
        qint64 wanted = line.value(QStringLiteral("quantity_micro")).toLongLong();
        // A negative quantity would pass through min below and be stored as a negative allocation,
        // which would add stock to the batch.
        if (wanted <= 0)
            continue;
        // Queried afresh for each line, because two lines may sell the same product and the second
        // must see what the first has just taken.
        for (const QVariantMap& batch : openBatches(db, businessId, product)) {
            // With 10 wanted and batches holding 4 and 9, this takes 4, then 6, and stops. With 4
            // and 3 it takes both, and the remaining 3 get no row.
            const qint64 take =
                std::min(wanted, batch.value(QStringLiteral("left_micro")).toLongLong());
            db.execute(QStringLiteral("INSERT INTO batch_allocations (invoice_id, business_id, "
                                      "product_id, batch_no, expiry_date, quantity_micro) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {invoiceId, businessId, product, batch.value(QStringLiteral("batch_no")),
                        batch.value(QStringLiteral("expiry_date")), take});
            wanted -= take;
            if (wanted <= 0)
                break;
        }
    }
}

void BatchStock::releaseSale(SqliteDb& db, qint64 invoiceId) {
    db.execute(QStringLiteral("DELETE FROM batch_allocations WHERE invoice_id = ?"), {invoiceId});
}

QStringList SerialRegister::split(const QString& text) {
    // A Windows line break splits twice and leaves an empty part, which the loop skips: "A1, A2",
    // a line break and "A1" give A1 and A2. Serials that differ only in case count as different.
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList out;
    QSet<QString> seen;
    for (const QString& part : text.split(separators)) {
        const QString serial = part.trimmed();
        if (serial.isEmpty() || seen.contains(serial))
            continue;
        seen.insert(serial);
        out << serial;
    }
    return out;
}

void SerialRegister::recordBill(SqliteDb& db, qint64 businessId, qint64 billId) {
    const auto lines = db.query(QStringLiteral("SELECT product_id, serial_nos FROM "
                                               "purchase_bill_items WHERE bill_id = ? AND "
                                               "serial_nos <> '' AND product_id > 0"),
                                {billId});
    for (const QVariantMap& line : lines) {
        const qint64 product = line.value(QStringLiteral("product_id")).toLongLong();
        for (const QString& serial : split(line.value(QStringLiteral("serial_nos")).toString())) {
            // A serial that already names a bill is left alone, but one whose bill link is NULL
            // takes this bill. That restores the link of sold serials when a bill is rewritten,
            // after dropBill has cleared it. The update does not touch the status.
            db.execute(QStringLiteral("INSERT INTO serial_numbers (business_id, product_id, "
                                      "serial_no, purchase_bill_id) VALUES (?, ?, ?, ?) "
                                      "ON CONFLICT (business_id, product_id, serial_no) DO "
                                      "UPDATE SET purchase_bill_id = excluded.purchase_bill_id "
                                      "WHERE purchase_bill_id IS NULL"),
                       {businessId, product, serial, billId});
        }
    }
}

void SerialRegister::dropBill(SqliteDb& db, qint64 billId) {
    // The delete must come first: it finds the rows by purchase_bill_id, which the update then
    // clears. In the other order the serials still in stock would stay in the register.
    db.execute(QStringLiteral("DELETE FROM serial_numbers WHERE purchase_bill_id = ? "
                              "AND status = 'IN_STOCK'"),
               {billId});
    db.execute(QStringLiteral(
                   "UPDATE serial_numbers SET purchase_bill_id = NULL WHERE purchase_bill_id = ?"),
               {billId});
}

}  // namespace srv
