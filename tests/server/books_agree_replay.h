/*
 * Copies the stock history of one business into a second one and reports which stock and cost
 * figures differ between the two. Documents are read from the SQLite database with queries and
 * typed again through the server's own requests, so the server works out the copy's costs itself.
 * Hash maps from the walk's ids to the replay's tie the steps together, since later documents name
 * products, orders, bills and invoices typed earlier. That fixes the order: products, dated
 * documents, notes, and only then the comparison. The first refused request is kept in one shared
 * string, which stops the typing loops and becomes the answer. One step, for debit notes on a
 * bill, writes to the database directly.
 */
#pragma once

// The stock as if every document had been typed right the first time: the
// documents of the walk's business that stand (its products and their
// opening stock, invoices, bills, goods received on orders, adjustments,
// credit notes that brought goods back, debit notes and goods sent back),
// read from its database and typed afresh into a new business of the same
// server in date order (the notes after them, in the order they were made:
// how a note shares itself over its bill follows the notes made before
// it). Each product's purchase price is set, before a document is typed,
// to the one its moves were written with (what goods leave at with no
// average ever held). The replay's closing stock, stock summary, cost of
// goods of the walk's periods and every invoice's cost must be the walk's,
// to the paisa.

#include "server/books_agree_model.h"

#include "core/database/sqlite_db.h"

#include <QHash>
#include <QRegularExpression>
#include <limits>
#include <map>

namespace test_books_agree {

namespace {

// Micro-units (a quantity, a price of Money's scale) as decimal text.
QString microText(qint64 micro) {
    // The sign is taken off first because / and % on a negative number would put a minus on the
    // fraction as well. The fraction is padded to six digits before its trailing zeros go, so
    // 50,000 becomes "050000", then "05", and the text is "0.05". -1,250,000 gives "-1.25", and a
    // whole number gets no decimal point.
    const bool negative = micro < 0;
    const qint64 a = negative ? -micro : micro;
    QString text = QString::number(a / 1'000'000);
    if (const qint64 fraction = a % 1'000'000; fraction != 0)
        text += QLatin1Char('.') + QStringLiteral("%1")
                                       .arg(fraction, 6, 10, QLatin1Char('0'))
                                       .remove(QRegularExpression(QStringLiteral("0+$")));
    return negative ? QLatin1Char('-') + text : text;
}

// Good for one replay: differences() types everything into the business the constructor made, so a
// second call on the same object would type it all twice. The server is held by reference and must
// outlive the object.
class Replay {
public:
    Replay(TestServer& server, const QString& walkToken, const QString& dbPath, qint64 businessId,
           int round)
        : m_server(server), m_walkToken(walkToken), m_businessId(businessId) {
        // A connection of its own to the database the server works on. Both businesses live in it,
        // so queries by name or number must also name the business.
        m_db.open(dbPath);
        // The round makes the login and business names differ from one replay to the next on the
        // same server: round 3 registers "replay3". A round number used twice would ask for the
        // same login again.
        const QString tag = QStringLiteral("replay%1").arg(round);
        m_token = m_server.registerAndLogin(tag, tag + QStringLiteral("@example.in"),
                                            QStringLiteral("secret1"), tag);
        // Goes through post(), so a refused setup is kept in m_failure and differences() returns
        // it instead of figures.
        post(QStringLiteral("/settings.php?action=setup_business"),
             {{"name", tag}, {"state", "Maharashtra"}, {"type", "Retail"}});
    }

    // What differs between the walk's figures and the replay's; empty when
    // they agree. `periods`: the cost of goods compared.
    QString differences(const QList<std::pair<QDate, QDate>>& periods) {
        // The order matters. The documents look their products up in m_products, and the notes
        // look up the invoices and bills that documents() recorded. Comparing after a refused
        // request would only list the differences that follow from the missing document, so the
        // refusal itself is returned.
        products();
        documents();
        notes();
        if (!m_failure.isEmpty())
            return m_failure;
        return compare(periods);
    }

private:
    HttpResult post(const QString& path, const QJsonObject& body) {
        // Only the first refusal is kept, as later ones may merely follow from it. The answer is
        // returned either way: callers read an id from it that comes out as 0 when absent, and the
        // typing loops stop before the next document.
        const HttpResult r = m_server.post(path, body, m_token);
        if (r.status != 200 && m_failure.isEmpty())
            m_failure = QStringLiteral("the replay's %1 answered %2: %3")
                            .arg(path)
                            .arg(r.status)
                            .arg(QString::fromUtf8(r.body.left(300)));
        return r;
    }

    // The product as it is now in the replay, its purchase price that of the
    // walk's move `price` (paise a unit) was written with.
    qint64 productAt(qint64 product, const QVariant& price) {
        // m_prices is keyed by the replay's id and holds the price last sent, so an update is
        // posted only when the price changes. It must be kept in step with the post, or a needed
        // update would be skipped. A null price, as when the walk has no such move for the
        // product, leaves the price as it is. 12550 paise is sent as "125.50".
        const qint64 id = m_products.value(product);
        if (!price.isNull() && m_prices.value(id) != price.toLongLong()) {
            post(QStringLiteral("/inventory.php?action=update"),
                 {{"id", id}, {"purchase_price", rupeesText(price.toLongLong())}});
            m_prices.insert(id, price.toLongLong());
        }
        return id;
    }

    // The walk's customer or vendor in the replay, of its state (the GST of
    // a document, and what a return takes off its bills, follow the place).
    qint64 partyOf(qint64 walkParty) {
        // Each party is looked up or made once; later documents find it in the map. Otherwise the
        // name and type are matched within the replay's business only, since the walk's own party
        // of that name is in the same table.
        if (m_parties.contains(walkParty))
            return m_parties.value(walkParty);
        const QVariantMap p =
            m_db.query(QStringLiteral("SELECT name, state, type FROM parties WHERE id = ?"),
                       {walkParty})
                .value(0);
        // One a Tally voucher made of the name already.
        if (const QVariant made = m_db.scalar(
                QStringLiteral("SELECT id FROM parties WHERE business_id = ? AND name = ? "
                               "AND type = ?"),
                {replayBusiness(), p.value("name"), p.value("type")});
            made.isValid()) {
            // Recorded like a party made here, so the next document of this party needs no query.
            m_parties.insert(walkParty, made.toLongLong());
            return made.toLongLong();
        }
        const bool vendor = p.value("type").toString() == QLatin1String("vendor");
        // The opening balance is typed as zero: none of the figures compare() reads is a party's
        // balance. The name, type and state are the walk's.
        const HttpResult r = post(QStringLiteral("/parties.php?action=add"),
                                  {{"type", p.value("type").toString()},
                                   {"name", p.value("name").toString()},
                                   {"state", p.value("state").toString()},
                                   {"opening_balance", "0"},
                                   {"balance_type", vendor ? "to_pay" : "to_receive"}});
        const qint64 id = r.json.value("party").toObject().value("id").toInteger();
        m_parties.insert(walkParty, id);
        return id;
    }

    // The walk's products, with their opening stock at its price.
    void products() {
        // The LEFT JOIN keeps products that never had an opening move; their quantity is null and
        // they are added without opening stock. The fixed sale price does not reach the invoices,
        // whose lines are sent with their own prices.
        for (const QVariantMap& p : m_db.query(
                 QStringLiteral("SELECT p.id, p.name, p.purchase_price_paise AS price, "
                                "p.gst_rate_micro, o.quantity_micro, o.cost_paise FROM products p "
                                "LEFT JOIN stock_moves o ON o.product_id = p.id "
                                "AND o.kind = 'opening' WHERE p.business_id = ? ORDER BY p.id"),
                 {m_businessId})) {
            QJsonObject fields{{"name", p.value("name").toString()},
                               {"sale_price", "100"},
                               {"gst_rate", microText(p.value("gst_rate_micro").toLongLong())}};
            qint64 price = p.value("price").toLongLong();
            if (!p.value("quantity_micro").isNull()) {
                const qint64 quantity = p.value("quantity_micro").toLongLong();
                // The opening price is worked out from the move's cost, not taken from the product
                // row, whose price may have been changed since. Quantity is in millionths, hence
                // the 1e6: 10 units costing 125,500 paise give 125,500 × 1,000,000 / 10,000,000 =
                // 12,550 paise a unit, rounded to a whole paisa.
                price = qRound64(p.value("cost_paise").toDouble() * 1e6 / double(quantity));
                fields.insert("opening_stock", microText(quantity));
            }
            fields.insert("purchase_price", rupeesText(price));
            const qint64 id = m_server.addProduct(m_token, fields);
            m_products.insert(p.value("id").toLongLong(), id);
            // Remembers the price the product was added with, so productAt() posts no update while
            // the moves keep to it.
            m_prices.insert(id, price);
        }
    }

    // The price the walk's moves of `kind` naming `ref` were written with,
    // by product.
    QHash<qint64, QVariant> pricesOf(const char* kind, qint64 ref) {
        // Holds one price for each product. If the document has several moves of a product, the
        // last one read stands. A null price stays null in the map, and productAt() then leaves
        // the purchase price alone.
        QHash<qint64, QVariant> out;
        for (const QVariantMap& m :
             m_db.query(QStringLiteral("SELECT product_id, price_paise FROM stock_moves WHERE "
                                       "business_id = ? AND kind = ? AND ref_id = ?"),
                        {m_businessId, QLatin1String(kind), ref}))
            out.insert(m.value("product_id").toLongLong(), m.value("price_paise"));
        return out;
    }

    // Invoices, bills and adjustments, in date order (a day's in the order
    // they were made).
    void documents() {
        // The numbers of kind also settle ties: on one date invoices are typed first, then bills,
        // then adjustments, and within a kind the lower id goes first. Changing a number changes
        // that order as well as the switch below.
        struct Document {
            QString date;
            int kind;  // 0 invoice, 1 bill, 3 adjustment
            qint64 id;
        };
        QList<Document> all;
        for (const QVariantMap& r :
             m_db.query(QStringLiteral("SELECT id, date FROM sales_invoices WHERE business_id = ? "
                                       "AND deleted_at IS NULL"),
                        {m_businessId}))
            all.append({r.value("date").toString(), 0, r.value("id").toLongLong()});
        // Bills with a line received on an order are left out here, because notes() types them
        // through received(). The two queries use opposite tests on order_item_id, so a standing
        // bill is typed by one of them and not by both.
        for (const QVariantMap& r : m_db.query(
                 QStringLiteral("SELECT b.id, b.date FROM purchase_bills b WHERE b.business_id = ? "
                                "AND b.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM "
                                "purchase_bill_items i WHERE i.bill_id = b.id "
                                "AND i.order_item_id IS NOT NULL)"),
                 {m_businessId}))
            all.append({r.value("date").toString(), 1, r.value("id").toLongLong()});
        // An adjustment is read from its stock move, so the id kept here is the move's, and
        // adjustment() looks it up in stock_moves.
        for (const QVariantMap& r :
             m_db.query(QStringLiteral("SELECT id, date FROM stock_moves WHERE business_id = ? "
                                       "AND kind = 'adjustment'"),
                        {m_businessId}))
            all.append({r.value("date").toString(), 3, r.value("id").toLongLong()});
        // Dates are compared as text, which is date order for ISO dates such as 2026-04-09 and
        // 2026-04-10.
        std::sort(all.begin(), all.end(), [](const Document& a, const Document& b) {
            return std::tie(a.date, a.kind, a.id) < std::tie(b.date, b.kind, b.id);
        });
        for (const Document& d : std::as_const(all)) {
            if (!m_failure.isEmpty())
                return;
            switch (d.kind) {
                case 0:
                    invoice(d.id);
                    break;
                case 1:
                    bill(d.id);
                    break;
                default:
                    adjustment(d.id);
                    break;
            }
        }
    }

    void invoice(qint64 id) {
        const QVariantMap i =
            m_db.query(QStringLiteral("SELECT * FROM sales_invoices WHERE id = ?"), {id}).value(0);
        // The prices are read before the lines because productAt() posts its price updates while
        // the items are being built. By the time the invoice is posted, each of its products
        // already has the purchase price the walk's sale was written with.
        const QHash<qint64, QVariant> prices = pricesOf("sale", id);
        QJsonArray items;
        for (const QVariantMap& l :
             m_db.query(QStringLiteral("SELECT product_id, quantity_micro, price_micro, "
                                       "gst_rate_micro FROM sales_invoice_items "
                                       "WHERE invoice_id = ? ORDER BY position"),
                        {id})) {
            const qint64 product = l.value("product_id").toLongLong();
            items.append(QJsonObject{
                {"product_id", QString::number(productAt(product, prices.value(product)))},
                {"quantity", microText(l.value("quantity_micro").toLongLong())},
                {"price", microText(l.value("price_micro").toLongLong())},
                {"gst_rate", microText(l.value("gst_rate_micro").toLongLong())}});
        }
        const HttpResult r =
            post(QStringLiteral("/sales.php?action=create_invoice"),
                 {{"customer_id", QString::number(partyOf(i.value("customer_id").toLongLong()))},
                  {"date", i.value("date").toString()},
                  {"invoice_type", i.value("invoice_type").toString()},
                  {"payment_mode", "Credit"},
                  {"is_inter_state", i.value("is_inter_state").toLongLong() != 0 ? "1" : "0"},
                  {"items", items}});
        // creditNote() needs this pair to name the invoice, and compare() goes through the same
        // map to check each invoice's cost.
        m_invoices.insert(id, r.json.value("invoice").toObject().value("id").toInteger());
    }

    // bill() sends this one array to either of two actions, and quantity and price each go under
    // two names. A line without a product has product_id 0 and is known by its name alone;
    // productAt() is skipped for it, as there is no price to set.
    QJsonArray billItems(qint64 id, const QHash<qint64, QVariant>& prices) {
        QJsonArray items;
        for (const QVariantMap& l :
             m_db.query(QStringLiteral("SELECT product_id, product_name, quantity_micro, "
                                       "price_micro, gst_rate_micro, taxable_paise "
                                       "FROM purchase_bill_items WHERE bill_id = ? "
                                       "ORDER BY position"),
                        {id})) {
            const qint64 product = l.value("product_id").toLongLong();
            items.append(QJsonObject{
                {"product_id",
                 QString::number(product > 0 ? productAt(product, prices.value(product)) : 0)},
                {"name", l.value("product_name").toString()},
                {"quantity", microText(l.value("quantity_micro").toLongLong())},
                {"qty", microText(l.value("quantity_micro").toLongLong())},
                {"price", microText(l.value("price_micro").toLongLong())},
                {"rate", microText(l.value("price_micro").toLongLong())},
                {"amount", rupeesText(l.value("taxable_paise").toLongLong())},
                {"gst_rate", microText(l.value("gst_rate_micro").toLongLong())}});
        }
        return items;
    }

    void bill(qint64 id) {
        const QVariantMap b =
            m_db.query(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ?"), {id}).value(0);
        const QJsonArray items = billItems(id, pricesOf("purchase", id));
        HttpResult r;
        // A bill that came from a Tally voucher goes back by the same road, with its stored
        // subtotal, taxes and total, not as a typed bill. The vendor is given by name, so the
        // server may make the party itself; partyOf() therefore looks for the name before adding
        // one. The voucher number comes from the walk's bill id, 17 giving "R-17", and so differs
        // for each bill.
        if (m_db.scalar(QStringLiteral("SELECT 1 FROM tally_imports WHERE kind = 'purchase_bill' "
                                       "AND doc_id = ?"),
                        {id})
                .isValid()) {
            // A Tally voucher's lines are its amounts, read again as they came.
            r = post(QStringLiteral("/sales.php?action=upsert_from_tally"),
                     {{"type", "Purchase"},
                      {"party", m_db.scalar(QStringLiteral("SELECT name FROM parties WHERE id = ?"),
                                            {b.value("vendor_id")})
                                    .toString()},
                      {"date", b.value("date").toString()},
                      {"voucher_no", QStringLiteral("R-%1").arg(id)},
                      {"narration", ""},
                      {"items", items},
                      {"subtotal", rupeesText(b.value("subtotal_paise").toLongLong())},
                      {"cgst", rupeesText(b.value("cgst_paise").toLongLong())},
                      {"sgst", rupeesText(b.value("sgst_paise").toLongLong())},
                      {"igst", rupeesText(b.value("igst_paise").toLongLong())},
                      {"total", rupeesText(b.value("total_paise").toLongLong())}});
            // This action answers with the id at the top level, while create_invoice below puts it
            // inside "invoice".
            m_bills.insert(id, r.json.value("id").toInteger());
            return;
        }
        QJsonObject body{
            {"vendor_id", QString::number(partyOf(b.value("vendor_id").toLongLong()))},
            {"date", b.value("date").toString()},
            {"payment_mode", "Credit"},
            {"is_inter_state", b.value("is_inter_state").toLongLong() != 0 ? "1" : "0"},
            {"round_off", b.value("round_off_enabled").toLongLong() != 0 ? "1" : "0"},
            {"items", items}};
        // The section and rate are sent together or not at all, so a bill without TDS carries
        // neither field.
        if (!b.value("tds_section").toString().isEmpty()) {
            body.insert("tds_section", b.value("tds_section").toString());
            body.insert("tds_rate", microText(b.value("tds_rate_micro").toLongLong()));
        }
        r = post(QStringLiteral("/purchase.php?action=create_invoice"), body);
        m_bills.insert(id, r.json.value("invoice").toObject().value("id").toInteger());
    }

    // The walk's purchase order in the replay, made the first time it is
    // needed; its lines in order.
    qint64 order(qint64 id) {
        // An order is typed when goods received or a purchase return first needs it, and found in
        // the map after that. Typing it again would give the later documents a second order with
        // nothing received on it.
        if (m_orders.contains(id))
            return m_orders.value(id);
        const QVariantMap o =
            m_db.query(QStringLiteral("SELECT * FROM purchase_orders WHERE id = ?"), {id}).value(0);
        QJsonArray items;
        QList<qint64> lines;
        for (const QVariantMap& l :
             m_db.query(QStringLiteral("SELECT id, product_id, quantity_micro, price_micro, "
                                       "gst_rate_micro FROM purchase_order_items "
                                       "WHERE order_id = ? ORDER BY position, id"),
                        {id})) {
            lines << l.value("id").toLongLong();
            // The product is looked up in m_products directly, not through productAt(), so typing
            // an order posts no purchase price change. received() sets the price when the goods
            // come in.
            items.append(
                QJsonObject{{"product_id",
                             QString::number(m_products.value(l.value("product_id").toLongLong()))},
                            {"description", ""},
                            {"quantity", microText(l.value("quantity_micro").toLongLong())},
                            {"price", microText(l.value("price_micro").toLongLong())},
                            {"gst_rate", microText(l.value("gst_rate_micro").toLongLong())}});
        }
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=create_purchase_order"),
                 {{"vendor_id", QString::number(partyOf(o.value("vendor_id").toLongLong()))},
                  {"date", o.value("date").toString()},
                  {"delivery_date", ""},
                  {"notes", ""},
                  {"items", items}});
        const qint64 made = r.json.value("order").toObject().value("id").toInteger();
        const QList<qint64> madeLines = m_server.orderLines(m_token, made);
        for (qsizetype k = 0; k < lines.size(); ++k)
            m_orderLines.insert(lines[k], madeLines.value(k));
        m_orders.insert(id, made);
        return made;
    }

    void received(qint64 id) {
        const QVariantMap b =
            m_db.query(QStringLiteral("SELECT * FROM purchase_bills WHERE id = ?"), {id}).value(0);
        const QHash<qint64, QVariant> prices = pricesOf("purchase", id);
        qint64 made = 0;
        QJsonArray items;
        for (const QVariantMap& l :
             m_db.query(QStringLiteral(
                            "SELECT i.order_item_id, i.product_id, i.quantity_micro, "
                            "o.order_id FROM purchase_bill_items i JOIN purchase_order_items o "
                            "ON o.id = i.order_item_id WHERE i.bill_id = ? ORDER BY i.position"),
                        {id})) {
            // order() has to run before m_orderLines is read below, because it fills that map. The
            // request carries a single order_id, the last one read, so the lines of a bill must
            // all belong to one order.
            made = order(l.value("order_id").toLongLong());
            // Called only for its effect, setting the purchase price before the goods are
            // received; the id it returns is not needed, as the request names order lines.
            productAt(l.value("product_id").toLongLong(),
                      prices.value(l.value("product_id").toLongLong()));
            items.append(QJsonObject{
                {"order_item_id", m_orderLines.value(l.value("order_item_id").toLongLong())},
                {"quantity", l.value("quantity_micro").toDouble() / 1e6}});
        }
        const HttpResult r = post(QStringLiteral("/purchase.php?action=receive_goods"),
                                  {{"order_id", made},
                                   {"date", b.value("date").toString()},
                                   {"vendor_invoice", ""},
                                   {"payment_mode", "Credit"},
                                   {"notes", ""},
                                   {"items", items}});
        m_bills.insert(id, r.json.value("invoice").toObject().value("id").toInteger());
    }

    void adjustment(qint64 id) {
        const QVariantMap m =
            m_db.query(QStringLiteral("SELECT * FROM stock_moves WHERE id = ?"), {id}).value(0);
        // The sign of the move becomes the type and the size is sent without it: -3,000,000 is
        // posted as quantity "3" with type "reduce". The price comes from the move itself, so
        // pricesOf() is not needed.
        const qint64 quantity = m.value("quantity_micro").toLongLong();
        post(QStringLiteral("/inventory.php?action=adjust_stock"),
             {{"product_id", QString::number(productAt(m.value("product_id").toLongLong(),
                                                       m.value("price_paise")))},
              {"quantity", microText(std::abs(quantity))},
              {"type", quantity > 0 ? "add" : "reduce"},
              {"reason", "Count"}});
    }

    // Goods received on orders, goods sent back, debit notes of every kind
    // and credit notes that brought goods back, in the order they were made
    // (their audit rows): which bills a return takes its goods off, and
    // what a note may still take, follow what was made before it.
    void notes() {
        struct Made {
            qint64 at;  // the audit row that made it
            int kind;   // 0 goods received, 1 debit note, 2 credit note
            qint64 id;
        };
        QList<Made> all;
        // The spaces around the number keep a short one from matching inside a longer one: " DN-1
        // " is not found in a text naming DN-12. MIN takes the first mention, so later audit rows
        // about the same document do not move it. A document with no such row gets the largest
        // value and sorts last.
        const auto madeAt = [&](const QString& number) {
            const QVariant at =
                m_db.scalar(QStringLiteral("SELECT MIN(id) FROM audit_log WHERE business_id = ? "
                                           "AND description LIKE ?"),
                            {m_businessId, QStringLiteral("%% %1 %%").arg(number)});
            return at.isNull() ? std::numeric_limits<qint64>::max() : at.toLongLong();
        };
        for (const QVariantMap& r : m_db.query(
                 QStringLiteral("SELECT b.id, b.bill_number FROM purchase_bills b "
                                "WHERE b.business_id = ? AND b.deleted_at IS NULL AND EXISTS "
                                "(SELECT 1 FROM purchase_bill_items i WHERE i.bill_id = b.id "
                                "AND i.order_item_id IS NOT NULL)"),
                 {m_businessId}))
            all.append({madeAt(r.value("bill_number").toString()), 0, r.value("id").toLongLong()});
        for (const QVariantMap& r : m_db.query(
                 QStringLiteral("SELECT id, debit_number FROM debit_notes WHERE business_id = ?"),
                 {m_businessId}))
            all.append({madeAt(r.value("debit_number").toString()), 1, r.value("id").toLongLong()});
        // A credit note with no item rows, or one that settles no invoice, is not picked up and
        // has no counterpart in the replay.
        for (const QVariantMap& r : m_db.query(
                 QStringLiteral("SELECT c.id, c.credit_number FROM credit_notes c "
                                "WHERE c.business_id = ? AND c.settles_invoice_id IS NOT NULL "
                                "AND EXISTS (SELECT 1 FROM credit_note_items i "
                                "WHERE i.credit_note_id = c.id)"),
                 {m_businessId}))
            all.append(
                {madeAt(r.value("credit_number").toString()), 2, r.value("id").toLongLong()});
        // When two share the same place, as those without an audit row do, goods received go
        // first, so that their bills are in m_bills before a debit note asks for them.
        std::sort(all.begin(), all.end(), [](const Made& a, const Made& b) {
            return std::tie(a.at, a.kind, a.id) < std::tie(b.at, b.kind, b.id);
        });
        for (const Made& m : std::as_const(all)) {
            if (!m_failure.isEmpty())
                return;
            if (m.kind == 0)
                received(m.id);
            else if (m.kind == 1)
                debitNote(m.id);
            else
                creditNote(m.id);
        }
    }

    void creditNote(qint64 id) {
        const QVariantMap c =
            m_db.query(QStringLiteral("SELECT * FROM credit_notes WHERE id = ?"), {id}).value(0);
        // Only the invoice, date and reason are sent, with no lines or amount, so the server works
        // out what comes back from the replay's own invoice. That invoice must already have been
        // typed by documents().
        post(QStringLiteral("/sales.php?action=create_credit_note"),
             {{"invoice_id", m_invoices.value(c.value("invoice_id").toLongLong())},
              {"date", c.value("date").toString()},
              {"reason", "Sales Return"}});
    }

    void debitNote(qint64 id) {
        const QVariantMap d =
            m_db.query(QStringLiteral("SELECT * FROM debit_notes WHERE id = ?"), {id}).value(0);
        // A note on a purchase order is a return of goods and is typed by quantities; other notes
        // are typed by amount further down. The return leaves early, so asItStands() is not
        // applied to it.
        if (!d.value("purchase_order_id").isNull()) {
            QJsonArray items;
            // One order line may have several rows in the note, and they are summed into one,
            // leaving the server to share the goods over the bills again. Rows of 2,000,000 and
            // 1,000,000 for the same order line are sent as 3. MIN(rowid) keeps the lines in the
            // order they were first written.
            for (const QVariantMap& i :
                 m_db.query(QStringLiteral("SELECT order_item_id, SUM(quantity_micro) AS "
                                           "quantity_micro FROM debit_note_items WHERE "
                                           "debit_note_id = ? GROUP BY order_item_id "
                                           "ORDER BY MIN(rowid)"),
                            {id}))
                items.append(QJsonObject{
                    {"order_item_id", m_orderLines.value(i.value("order_item_id").toLongLong())},
                    {"quantity", i.value("quantity_micro").toDouble() / 1e6}});
            post(QStringLiteral("/purchase.php?action=create_purchase_return"),
                 {{"order_id", order(d.value("purchase_order_id").toLongLong())},
                  {"date", d.value("date").toString()},
                  {"reason", "Damaged"},
                  {"items", items}});
            return;
        }
        // The request names a bill by its number, not its id, and the replay's bill has a number
        // of its own, so it is read back from the server. A note without a bill leaves the
        // reference empty.
        QString ref;
        if (!d.value("bill_id").isNull())
            ref = m_server
                      .get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1")
                               .arg(m_bills.value(d.value("bill_id").toLongLong())),
                           m_token)
                      .json.value("invoice")
                      .toObject()
                      .value("invoice_number")
                      .toString();
        const HttpResult r =
            post(QStringLiteral("/purchase.php?action=create_debit_note"),
                 {{"vendor_id", QString::number(partyOf(d.value("vendor_id").toLongLong()))},
                  {"date", d.value("date").toString()},
                  {"amount", rupeesText(d.value("amount_paise").toLongLong())},
                  {"reason", "Replayed"},
                  {"invoice_ref", ref}});
        // A note without a bill has no earlier notes on a bill to follow and stays as the server
        // made it. A refused one has no number to be found by.
        if (!d.value("bill_id").isNull() && r.status == 200)
            asItStands(id, r.json.value("debit_number").toString());
    }

    // A note's split of its amount over taxable value, GST and round-off
    // follows what the notes on its bill took before it, some of which may
    // be gone since (deleted): typed afresh it may split a paisa otherwise.
    // The replay's note is made to stand as the walk's does: its figures
    // and what it took off its goods' cost.
    void asItStands(qint64 walkNote, const QString& number) {
        // Column names cannot be bound as parameters, so they are put into the statement's text
        // from this fixed list, while the values are bound. The note's amount is not listed
        // because it was typed as the walk's.
        static const char* const kFigures[] = {"taxable_paise", "igst_paise", "cgst_paise",
                                               "sgst_paise", "round_off_paise"};
        const QVariantMap walked =
            m_db.query(QStringLiteral("SELECT * FROM debit_notes WHERE id = ?"), {walkNote})
                .value(0);
        // The answer gives the note's number, not its id. The number is searched for within the
        // replay's business, as the walk may have a note with the same one.
        const qint64 note = m_db.scalar(QStringLiteral("SELECT id FROM debit_notes WHERE "
                                                       "business_id = ? AND debit_number = ?"),
                                        {replayBusiness(), number})
                                .toLongLong();
        // The figures and the moves change in one transaction, so the server cannot read the note
        // with only part of them replaced.
        m_db.transaction([&] {
            // IS NOT compares nulls as values, which <> would not, so a null on either side is
            // handled too. A figure that already agrees is not written. The value is bound twice,
            // once to set and once to compare.
            for (const char* figure : kFigures)
                m_db.execute(QStringLiteral("UPDATE debit_notes SET %1 = ? WHERE id = ? "
                                            "AND %1 IS NOT ?")
                                 .arg(QLatin1String(figure)),
                             {walked.value(QLatin1String(figure)), note,
                              walked.value(QLatin1String(figure))});
            const QList<QVariantMap> costs =
                m_db.query(QStringLiteral("SELECT product_id, date, cost_paise FROM stock_moves "
                                          "WHERE kind = 'debit_note' AND ref_id = ? ORDER BY id"),
                           {walkNote});
            // The replay's own moves for the note go before the walk's are copied in; otherwise
            // its cost would be counted twice.
            m_db.execute(QStringLiteral("DELETE FROM stock_moves WHERE kind = 'debit_note' "
                                        "AND ref_id = ?"),
                         {note});
            // The copied moves have quantity 0 and change only the cost of the goods, not the
            // stock held. The product is mapped to the replay's, and the date and cost are kept as
            // the walk has them.
            for (const QVariantMap& c : costs)
                m_db.execute(
                    QStringLiteral("INSERT INTO stock_moves (business_id, product_id, "
                                   "date, quantity_micro, kind, ref_id, cost_paise) "
                                   "VALUES (?, ?, ?, 0, 'debit_note', ?, ?)"),
                    {replayBusiness(), m_products.value(c.value("product_id").toLongLong()),
                     c.value("date"), note, c.value("cost_paise")});
        });
    }

    // The figures of both businesses, as their screens read them.
    QString compare(const QList<std::pair<QDate, QDate>>& periods) {
        // New readers are made here, after the typing, because Books keeps the first answer for
        // each path. Both ask the same server, and the token decides whose books are read.
        Books walk(m_server, m_walkToken), replay(m_server, m_token);
        QStringList wrong;
        const auto differ = [&](const QString& what, qint64 walked, qint64 replayed) {
            // At most three differences are named, to keep the message short. This lambda hides
            // the differ() function of the model header within compare().
            if (walked != replayed && wrong.size() < 3)
                wrong << QStringLiteral("%1: walk %2, replay %3")
                             .arg(what, rupeesText(walked), rupeesText(replayed));
        };
        differ(QStringLiteral("closing stock"), closingStockOf(walk), closingStockOf(replay));
        // Products are matched by name, because their ids differ between the two businesses; two
        // products of the same name would share one entry. A name the replay does not have reads
        // as 0.
        QHash<QString, qint64> summary;
        for (const QJsonValue& r :
             replay.all(QStringLiteral("/inventory.php?action=stock_summary&filter=all")))
            summary.insert(r.toObject().value("name").toString(),
                           paiseOf(r.toObject().value("stock_value")));
        for (const QJsonValue& r :
             walk.all(QStringLiteral("/inventory.php?action=stock_summary&filter=all")))
            differ(r.toObject().value("name").toString() + QStringLiteral(" in the summary"),
                   paiseOf(r.toObject().value("stock_value")),
                   summary.value(r.toObject().value("name").toString()));
        for (const auto& [from, to] : periods) {
            const QString period = QStringLiteral("&from=%1&to=%2").arg(iso(from), iso(to));
            // The profit and loss "purchase" figure also holds direct expenses, which only the
            // walk has. With 1,500.00 in the walk, 200.00 of it direct expenses, and 1,300.00 in
            // the replay, both come to 1,300.00 and agree.
            const auto cost = [&](Books& books, qint64 business) {
                return paiseOf(
                           books.get(QStringLiteral("/accounting.php?action=profit_loss") + period)
                               .value("data")
                               .toObject()
                               .value("purchase")) -
                       directExpenses(business, from, to);
            };
            differ(QStringLiteral("cost of goods %1..%2").arg(iso(from), iso(to)),
                   cost(walk, m_businessId), cost(replay, replayBusiness()));
        }
        // The costs are read from the invoice rows, not from a screen. QHash has no fixed order,
        // so when many invoices differ, which ones are named can change from run to run.
        for (auto it = m_invoices.cbegin(); it != m_invoices.cend(); ++it) {
            const auto costOf = [&](qint64 invoice) {
                return m_db
                    .scalar(QStringLiteral("SELECT cost_paise FROM sales_invoices "
                                           "WHERE id = ?"),
                            {invoice})
                    .toLongLong();
            };
            differ(QStringLiteral("the cost of invoice %1").arg(it.key()), costOf(it.key()),
                   costOf(it.value()));
        }
        // A page that failed may read as zero, and two failed pages would then agree. Adding the
        // first failure of each reader keeps the result from being empty in that case. These come
        // on top of the limit of three.
        if (!walk.failures().isEmpty())
            wrong << walk.failures().first();
        if (!replay.failures().isEmpty())
            wrong << replay.failures().first();
        return wrong.join(QStringLiteral("; "));
    }

    // The balance sheet lists closing stock as a row among the assets, found by its name. No such
    // row counts as 0, the same as holding no stock.
    static qint64 closingStockOf(Books& books) {
        for (const QJsonValue& a : books.get(QStringLiteral("/accounting.php?action=balance_sheet"))
                                       .value("assets")
                                       .toArray())
            if (a.toObject().value("name").toString() == QLatin1String("Closing Stock"))
                return paiseOf(a.toObject().value("debit"));
        return 0;
    }

    // What the books charged to Direct Expenses in the period, which the
    // cost of goods holds beside the goods (the replay types no expense).
    qint64 directExpenses(qint64 business, const QDate& from, const QDate& to) {
        // Credits are taken off, so an expense later reversed within the period adds nothing. SUM
        // over no rows is null, which COALESCE turns into 0. Both end dates are included.
        return m_db
            .scalar(QStringLiteral("SELECT COALESCE(SUM(d.debit_paise - d.credit_paise), 0) "
                                   "FROM ledger_account_days d JOIN ledger_accounts a "
                                   "ON a.id = d.account_id WHERE a.business_id = ? "
                                   "AND a.parent_group = 'Direct Expenses' "
                                   "AND d.date BETWEEN ? AND ?"),
                    {business, iso(from), iso(to)})
            .toLongLong();
    }

    qint64 replayBusiness() {
        // Asked once and kept, with 0 meaning not asked yet. The first company listed is taken, as
        // this login was registered for the replay and set up one business.
        if (m_replayBusiness == 0)
            m_replayBusiness =
                m_server.get(QStringLiteral("/auth.php?action=list_companies"), m_token)
                    .json.value("data")
                    .toArray()
                    .first()
                    .toObject()
                    .value("id")
                    .toInteger();
        return m_replayBusiness;
    }

    TestServer& m_server;
    const QString m_walkToken;
    const qint64 m_businessId;
    SqliteDb m_db;
    QString m_token;
    qint64 m_replayBusiness = 0;
    // These maps give 0 for an id they do not hold, so each must be filled before a later document
    // reads from it.
    QHash<qint64, qint64> m_parties;             // walk's customer or vendor → replay's
    QHash<qint64, qint64> m_products, m_prices;  // walk's product → replay's; replay's → price
    QHash<qint64, qint64> m_invoices, m_bills, m_orders, m_orderLines;
    // The first refused request, in words; empty as long as the requests sent through post() have
    // been accepted.
    QString m_failure;
};

}  // namespace

}  // namespace test_books_agree
