/*
 * Repairs one business's rows restored from a backup of an older schema, in plain SQL on the live
 * tables. NumbersUnchecked is built before the rows go in, dropping the unique number indexes and
 * keeping their SQL, and done() follows once they are in, renumbering duplicates and creating the
 * indexes again. derive() then works through the schema steps the backup predates, filling note,
 * bill and stock figures from the stored documents. Its blocks run in the order written, and later
 * ones read columns that earlier ones fill.
 */
#include "store/older_backups.h"

#include "core/database/sqlite_db.h"
#include "store/figures.h"
#include "store/migrations.h"
#include "store/stock_moves.h"

namespace srv {

namespace {

// The numbered documents: table and number column.
constexpr std::pair<const char*, const char*> kNumbered[] = {
    {"sales_invoices", "invoice_number"}, {"purchase_bills", "bill_number"},
    {"credit_notes", "credit_number"},    {"debit_notes", "debit_number"},
    {"quotations", "quotation_number"},   {"sales_orders", "order_number"},
    {"purchase_orders", "order_number"},  {"delivery_challans", "challan_number"},
};

// Steps are found by their text, so each literal passed here has to stay the one Migrations knows
// the step by.
int versionOf(const char* step) {
    return Migrations::versionWith(step);
}

}  // namespace

// For a backup recent enough m_indexes stays empty, which turns done() into a no-op. Otherwise
// done() must follow, since nothing else here puts the indexes back. The backslashes make the
// underscores in the LIKE pattern literal instead of wildcards.
OlderBackups::NumbersUnchecked::NumbersUnchecked(SqliteDb& db, int schema) : m_db(db) {
    if (schema >= versionOf("one number per document"))
        return;
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                 "AND name LIKE '%\\_number\\_unique' ESCAPE '\\'"))) {
        // The CREATE text is saved before the drop, because dropping an index also removes its row
        // from sqlite_master.
        m_indexes << r.value(QStringLiteral("sql")).toString();
        db.exec(
            QStringLiteral("DROP INDEX \"%1\"").arg(r.value(QStringLiteral("name")).toString()));
    }
}

void OlderBackups::NumbersUnchecked::done(qint64 businessId) {
    if (m_indexes.isEmpty())
        return;
    // The lowest id keeps the number and later ones get their own id appended, compared without
    // regard to ASCII case: ids 4, 9 and 12 all holding INV-1 end as INV-1, INV-1-9 and INV-1-12.
    // Row 4 itself is not changed, so 12 still finds it whatever order the rows are updated in.
    for (const auto& [table, column] : kNumbered)
        m_db.execute(QStringLiteral("UPDATE %1 SET %2 = %2 || '-' || id WHERE business_id = ?1 "
                                    "AND EXISTS (SELECT 1 FROM %1 o WHERE o.business_id = ?1 "
                                    "AND o.%2 = %1.%2 COLLATE NOCASE AND o.id < %1.id)")
                         .arg(QLatin1String(table), QLatin1String(column)),
                     {businessId});
    // Only after the renumbering, as a unique index cannot be created over duplicate values.
    for (const QString& sql : std::as_const(m_indexes)) m_db.exec(sql);
    m_indexes.clear();
}

void OlderBackups::derive(SqliteDb& db, qint64 businessId, int schema) {
    if (schema < versionOf("what debit notes take back on bills")) {
        // Returns name the last live bill of their order that brought the
        // goods in; notes from the form the bill they named.
        db.execute(
            QStringLiteral(
                "UPDATE debit_note_items SET bill_id = ("
                " SELECT b.id FROM purchase_bills b JOIN purchase_bill_items i"
                " ON i.bill_id = b.id WHERE i.order_item_id = debit_note_items.order_item_id"
                " AND b.deleted_at IS NULL ORDER BY b.date DESC, b.id DESC LIMIT 1)"
                " WHERE debit_note_id IN (SELECT id FROM debit_notes WHERE business_id = ?1)"),
            {businessId});
        // OR IGNORE keeps a row that is already there instead of failing on its key.
        db.execute(QStringLiteral("INSERT OR IGNORE INTO debit_note_bills (debit_note_id, bill_id, "
                                  "amount_paise) SELECT id, bill_id, amount_paise FROM debit_notes "
                                  "WHERE business_id = ?1 AND bill_id IS NOT NULL"),
                   {businessId});
        // A purchase return gets a single row for its whole amount, under the highest bill id
        // among its lines: lines on bills 7 and 9 give one row for bill 9. It relies on the line
        // bills set above.
        db.execute(QStringLiteral("INSERT OR IGNORE INTO debit_note_bills (debit_note_id, bill_id, "
                                  "amount_paise) SELECT d.id, MAX(i.bill_id), d.amount_paise "
                                  "FROM debit_notes d JOIN debit_note_items i "
                                  "ON i.debit_note_id = d.id WHERE d.business_id = ?1 "
                                  "AND d.purchase_order_id IS NOT NULL AND i.bill_id IS NOT NULL "
                                  "GROUP BY d.id"),
                   {businessId});
    }
    if (schema < versionOf("the mix each note takes back")) {
        // Notes joined by invoice_id get the invoice's full figures, not a proportion. The
        // discount is what the total lacks: subtotal 100000, GST 18000, no TCS or round-off and
        // total 113000 give 5000.
        db.execute(QStringLiteral(
                       "UPDATE credit_notes SET tcs_paise = i.tcs_amount_paise,"
                       " round_off_paise = i.round_off_paise,"
                       " discount_paise = i.subtotal_paise + i.igst_paise + i.cgst_paise"
                       " + i.sgst_paise + i.tcs_amount_paise + i.round_off_paise - i.total_paise"
                       " FROM sales_invoices i WHERE i.id = credit_notes.invoice_id"
                       " AND credit_notes.business_id = ?1"),
                   {businessId});
        // NULL marks a note that stays out of the returns. One with amount 11800, taxable value
        // 10000 and no GST, settling no invoice, is cleared; one whose taxable value equals its
        // amount is left as stored.
        db.execute(QStringLiteral("UPDATE credit_notes SET taxable_paise = NULL "
                                  "WHERE business_id = ?1 AND settles_invoice_id IS NULL "
                                  "AND taxable_paise IS NOT NULL AND taxable_paise <> amount_paise "
                                  "AND igst_paise = 0 AND cgst_paise = 0 AND sgst_paise = 0"),
                   {businessId});
        db.execute(QStringLiteral("UPDATE debit_notes SET taxable_paise = NULL "
                                  "WHERE business_id = ?1 AND bill_id IS NULL "
                                  "AND purchase_order_id IS NULL AND taxable_paise IS NOT NULL "
                                  "AND taxable_paise <> amount_paise AND igst_paise = 0 "
                                  "AND cgst_paise = 0 AND sgst_paise = 0"),
                   {businessId});
    }
    if (schema < versionOf("stock at what it cost")) {
        // Opening stock at the product's price as it stands, goods bought at
        // their bill's taxable value per unit.
        db.execute(QStringLiteral(
                       "UPDATE stock_moves SET cost_paise = CAST(ROUND(stock_moves.quantity_micro"
                       " * p.purchase_price_paise / 1000000.0) AS INTEGER) FROM products p"
                       " WHERE p.id = stock_moves.product_id AND stock_moves.kind = 'opening'"
                       " AND stock_moves.business_id = ?1"),
                   {businessId});
        // Averages over the bill's lines for the product: 2 units for 20000 and 1 for 13000 make
        // 11000 a unit, so a move of 2 units costs 22000. The 1.0 keeps the division from
        // truncating, and a total quantity of zero leaves the cost NULL.
        db.execute(
            QStringLiteral(
                "UPDATE stock_moves SET cost_paise = ("
                " SELECT CAST(ROUND(1.0 * stock_moves.quantity_micro * SUM(i.taxable_paise)"
                " / SUM(i.quantity_micro)) AS INTEGER) FROM purchase_bill_items i"
                " WHERE i.bill_id = stock_moves.ref_id"
                " AND i.product_id = stock_moves.product_id HAVING SUM(i.quantity_micro) <> 0)"
                " WHERE business_id = ?1 AND kind = 'purchase' AND ref_id IS NOT NULL"),
            {businessId});
    }
    // The zero-quantity moves are deleted first so that the loop below does not add a second set
    // beside them.
    if (schema < versionOf("what debit notes take off the stock's cost")) {
        // A debit note by value naming a bill takes its share off what the
        // bill's goods cost (Figures::debitNoteCosts).
        db.execute(QStringLiteral("DELETE FROM stock_moves WHERE business_id = ? "
                                  "AND kind = 'debit_note' AND quantity_micro = 0"),
                   {businessId});
        for (const QVariantMap& n :
             db.query(QStringLiteral("SELECT id, bill_id, taxable_paise, date FROM debit_notes "
                                     "WHERE business_id = ? AND bill_id IS NOT NULL "
                                     "AND taxable_paise IS NOT NULL ORDER BY id"),
                      {businessId})) {
            const qint64 note = n.value(QStringLiteral("id")).toLongLong();
            // Negated, because the note lowers what the stock cost.
            for (const auto& [product, paise] :
                 Figures::debitNoteCosts(db, n.value(QStringLiteral("bill_id")).toLongLong(),
                                         n.value(QStringLiteral("taxable_paise")).toLongLong()))
                StockMoves::cost(db, businessId, product, -paise, QStringLiteral("debit_note"),
                                 note, n.value(QStringLiteral("date")).toString());
        }
    }
    // Needs the discounts filled in above. Taxable value 100000, tax 18000 and discount 5900 put
    // 5000 of the discount on the taxable value, leaving a sale value of 95000.
    if (schema < versionOf("what credit notes take off the sale value")) {
        // What each note naming an invoice took off its sale value, by its
        // own figures; the last of notes crediting an invoice whole what the
        // others left.
        db.execute(
            QStringLiteral("UPDATE credit_notes SET sale_paise = taxable_paise - CASE WHEN"
                           " taxable_paise + igst_paise + cgst_paise + sgst_paise > 0 THEN"
                           " CAST(ROUND(1.0 * discount_paise * taxable_paise / (taxable_paise"
                           " + igst_paise + cgst_paise + sgst_paise)) AS INTEGER) ELSE 0 END"
                           " WHERE business_id = ?1 AND taxable_paise IS NOT NULL"),
            {businessId});
        // Runs after the update above because it subtracts the other notes' sale values. With an
        // invoice's sale value at 95000 and three notes first worked out at 31667 each, the one
        // with the highest id becomes 95000 - 63334 = 31666, so no paisa is left over.
        db.execute(
            QStringLiteral(
                "UPDATE credit_notes SET sale_paise = ("
                " SELECT i.subtotal_paise - CASE WHEN i.subtotal_paise"
                " + i.total_tax_paise > 0 THEN CAST(ROUND(1.0 * i.flat_discount_paise"
                " * i.subtotal_paise / (i.subtotal_paise + i.total_tax_paise)) AS INTEGER)"
                " ELSE 0 END FROM sales_invoices i WHERE i.id = credit_notes.settles_invoice_id)"
                " - (SELECT COALESCE(SUM(o.sale_paise), 0) FROM credit_notes o"
                " WHERE o.settles_invoice_id = credit_notes.settles_invoice_id"
                " AND o.id <> credit_notes.id)"
                " WHERE id IN (SELECT MAX(n.id) FROM credit_notes n JOIN sales_invoices i"
                " ON i.id = n.settles_invoice_id WHERE n.business_id = ?1"
                " AND n.taxable_paise IS NOT NULL GROUP BY n.settles_invoice_id"
                " HAVING SUM(n.amount_paise) >= MAX(i.total_paise) AND MAX(i.total_paise) > 0)"),
            {businessId});
    }
    if (schema < versionOf("stock at a moving average")) {
        // Lines keep the purchase price they were saved with (their sale
        // moves name no invoice); returns go back at their order line's price.
        db.execute(QStringLiteral("UPDATE sales_invoice_items SET cost_paise = "
                                  "CAST(ROUND(purchase_price_paise * quantity_micro / 1000000.0) "
                                  "AS INTEGER) WHERE invoice_id IN "
                                  "(SELECT id FROM sales_invoices WHERE business_id = ?1)"),
                   {businessId});
        // Quantity and price are both in millionths, so dividing by 10^10 gives paise: 2000000
        // times 50000000 is 10000 paise. Only moves still without a cost are filled, and a product
        // listed twice on the return takes its first line's price.
        db.execute(
            QStringLiteral("UPDATE stock_moves SET cost_paise = ("
                           " SELECT CAST(ROUND(1.0 * stock_moves.quantity_micro * o.price_micro"
                           " / 10000000000.0) AS INTEGER) FROM debit_note_items i"
                           " JOIN purchase_order_items o ON o.id = i.order_item_id"
                           " WHERE i.debit_note_id = stock_moves.ref_id"
                           " AND i.product_id = stock_moves.product_id ORDER BY i.rowid"
                           " LIMIT 1)"
                           " WHERE business_id = ?1 AND kind = 'purchase_return'"
                           " AND cost_paise IS NULL"),
            {businessId});
    }
    if (schema < versionOf("stock worked day by day")) {
        // The moves that stand: each document's own, the ones an edit or a
        // delete added the other way round gone (as the schema step does).
        for (const QString& statement :
             StockMoves::standingMovesSql(true).split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
            if (statement.trimmed().isEmpty())
                continue;
            // The business id is bound only where the statement has the placeholder, so the values
            // passed match what it expects.
            db.execute(statement, statement.contains(QLatin1String("?1")) ? QVariantList{businessId}
                                                                          : QVariantList{});
        }
    }
}

}  // namespace srv
