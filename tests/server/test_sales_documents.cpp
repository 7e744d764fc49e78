// /sales.php documents beside the invoice through real HTTP: credit notes,
// quotations and proformas, orders and challans billed by an invoice.

#include "server/sales_fixture.h"

namespace test_sales_documents {

using namespace sales_fixture;

// Drives the sales endpoint over HTTP and checks each reply together with what it did to stock,
// customer balance and later listings. Every test slot opens a shop of its own, so none relies on
// figures left by another, while the server itself is shared through the base class. Within a slot
// the order of calls matters: ids from one reply feed the next request, and the expected stock and
// balance build on the steps before. The fixture's helpers build the request bodies and pick
// figures out of the JSON.
class SalesDocumentsTest : public SalesFixture {
    Q_OBJECT
private slots:
    // Qt Test calls this once, before the first test slot, so what it opens is there for all of
    // them.
    void initTestCase() { openMainShop(); }

    // Follows two running figures. Stock goes 10, 6 after the sale, 10 after the note, 6 once the
    // note is deleted; the balance goes 0, -1180, -2680.75 and back to -1500.75. A step added in
    // between shifts every later expectation.
    void creditNotesInBothShapes() {
        const Shop shop = newShop(QStringLiteral("credit"));
        const qint64 product = addProduct(shop, QStringLiteral("Lamp"), 10);
        // 4 × 250 is 1000, and 18 % tax makes it 1180, the amount the credit note is later
        // expected to carry.
        const HttpResult created = m_server.post(
            kCreate, invoiceBody(shop.customerId, {item(product, "4", "250")}), shop.token);
        const QJsonObject inv = obj(created, "invoice");
        const qint64 id = inv.value(QStringLiteral("id")).toInteger();
        QCOMPARE(stock(product), 6.0);
        QCOMPARE(balance(shop), 0.0);  // cash sale

        // Against the invoice: its total, its stock back, one note only.
        const HttpResult note = postSales("create_credit_note",
                                          {{QStringLiteral("invoice_id"), id},
                                           {QStringLiteral("date"), QStringLiteral("2024-04-03")},
                                           {QStringLiteral("reason"), QStringLiteral(" Damaged ")}},
                                          shop.token);
        QCOMPARE(note.status, 200);
        QCOMPARE(note.json.value(QStringLiteral("credit_number")).toString(),
                 QStringLiteral("CN-0001"));
        QCOMPARE(stock(product), 10.0);
        // The invoice was already paid and left the balance at 0, so the whole note shows as
        // credit: a negative balance is money owed to the customer.
        QCOMPARE(balance(shop), -1180.0);
        // The refused repeat must change nothing either; the balance checked after the next note
        // would otherwise be off by another 1180.
        QCOMPARE(postSales("create_credit_note", {{QStringLiteral("invoice_id"), id}}, shop.token)
                     .status,
                 409);
        // Once a note exists the invoice reports why it can't be edited. A null or missing field
        // fails isString(), so the reason has to be real text.
        QVERIFY(obj(detail(id, shop.token), "invoice")
                    .value(QStringLiteral("edit_blocked_reason"))
                    .isString());

        // Standalone: the amount as typed, trimmed; refused when not a number above 0.
        QCOMPARE(postSales("create_credit_note", noteBody(shop.customerId, " 1500.75 "), shop.token)
                     .json.value(QStringLiteral("credit_number"))
                     .toString(),
                 QStringLiteral("CN-0002"));
        // -1180 from the first note less 1500.75 from this one. A standalone note has no items, so
        // only the balance moves.
        QCOMPARE(balance(shop), -2680.75);
        // Covers text, zero, a negative and an empty amount. QCOMPARE leaves the slot at the first
        // mismatch, so a failure here skips the rest of the test.
        for (const char* bad : {"abc", "0", "-5", ""})
            QCOMPARE(
                postSales("create_credit_note", noteBody(shop.customerId, bad), shop.token).status,
                422);

        const HttpResult notes = list(QStringLiteral("credit_notes&page=1&limit=50"), shop.token);
        // Two notes were accepted; the four refused amounts and the repeated note must not have
        // left rows behind.
        QCOMPARE(notes.json.value(QStringLiteral("total")).toInteger(), 2);
        QJsonObject standalone, againstInvoice;
        // Sorts the rows by number instead of by position, so the test does not depend on the
        // order of the list. Whatever is not CN-0001 lands in standalone.
        for (const QJsonValue& v : rows(notes)) {
            const QJsonObject o = v.toObject();
            (o.value(QStringLiteral("credit_number")).toString() == QLatin1String("CN-0001")
                 ? againstInvoice
                 : standalone) = o;
        }
        // The id must arrive as a JSON number; a string holding digits would fail here.
        QVERIFY(standalone.value(QStringLiteral("id")).isDouble());
        QCOMPARE(num(standalone, "amount"), 1500.75);
        QCOMPARE(standalone.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Asha Traders"));
        QCOMPARE(standalone.value(QStringLiteral("reason")).toString(), QStringLiteral("Goodwill"));
        QCOMPARE(num(againstInvoice, "amount"), 1180.0);
        // Sent as " Damaged " with blanks around it, so this also checks that the reason is
        // trimmed.
        QCOMPARE(againstInvoice.value(QStringLiteral("reason")).toString(),
                 QStringLiteral("Damaged"));
        QCOMPARE(againstInvoice.value(QStringLiteral("invoice_ref")),
                 inv.value(QStringLiteral("invoice_number")));

        // Deleting the invoice's note takes its stock out again and the credit back.
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 409);
        const qint64 noteId = againstInvoice.value(QStringLiteral("id")).toInteger();
        QCOMPARE(del(QStringLiteral("delete_credit_note"), noteId, shop.token).status, 200);
        // The 4 lamps the note had returned count as sold again: 10 - 4.
        QCOMPARE(stock(product), 6.0);
        // -2680.75 + 1180 leaves just the standalone note's credit.
        QCOMPARE(balance(shop), -1500.75);
        QCOMPARE(del(QStringLiteral("delete_credit_note"), noteId, shop.token).status, 404);
        QCOMPARE(list(QStringLiteral("credit_notes"), shop.token).json.value("total").toInteger(),
                 1);
    }

    // Creates one quotation and one proforma through the same action, then checks how the list
    // tells them apart, how an update recomputes the totals, and that a deleted quotation is gone.
    void quotationsAndProformas() {
        const Shop shop = newShop(QStringLiteral("quotes"));
        const qint64 product = addProduct(shop, QStringLiteral("Desk"));
        QJsonObject body = quoteBody(shop.customerId, product);
        // Set on creation only. The update further down leaves it out, which is how the test sees
        // that an update replaces the stored date.
        body.insert(QStringLiteral("valid_until"), QStringLiteral("2024-05-01"));
        const HttpResult created = postSales("create_quotation", body, shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "quotation").value(QStringLiteral("id")).toInteger();
        QJsonObject proforma = quoteBody(shop.customerId, product);
        // The flag alone separates a proforma from a quotation; the rest of the body is the same.
        proforma.insert(QStringLiteral("is_proforma"), QStringLiteral("1"));
        QCOMPARE(postSales("create_quotation", proforma, shop.token).status, 200);

        // One kind per list, each row saying which it is.
        const HttpResult quotes =
            list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0"), shop.token);
        QCOMPARE(quotes.json.value(QStringLiteral("total")).toInteger(), 1);
        const QJsonObject row = rows(quotes).first().toObject();
        // Comparing whole JSON values checks the type too: the flag must be the string "0", and a
        // number or a boolean would fail.
        QCOMPARE(row.value(QStringLiteral("is_proforma")), QJsonValue(QStringLiteral("0")));
        QCOMPARE(row.value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));
        QCOMPARE(row.value(QStringLiteral("party_name")).toString(),
                 QStringLiteral("Asha Traders"));
        // A taxable value of 100 plus 18 %.
        QCOMPARE(num(row, "total"), 118.0);
        const HttpResult proformas =
            list(QStringLiteral("quotations&page=1&limit=50&is_proforma=1"), shop.token);
        QCOMPARE(rows(proformas).first().toObject().value(QStringLiteral("is_proforma")),
                 QJsonValue(QStringLiteral("1")));
        // The search is typed in lower case and must still find QUO-0001, so matching ignores
        // case.
        QCOMPARE(list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0&query=quo-0001"),
                      shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 1);
        QCOMPARE(list(QStringLiteral("quotations&page=1&limit=50&is_proforma=0&query=nobody"),
                      shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);

        // The update keeps the number and recomputes: 3 × 99.99 at 18 % between states, rounded.
        QJsonObject update = quoteBody(shop.customerId, product, "3.0", "99.99");
        update.insert(QStringLiteral("id"), id);
        // Between states the whole 18 % goes to igst, which is why cgst is expected to be 0 below.
        update.insert(QStringLiteral("is_inter_state"), QStringLiteral("1"));
        update.insert(QStringLiteral("round_off"), QStringLiteral("1"));
        QCOMPARE(postSales("update_quotation", update, shop.token).status, 200);
        const HttpResult detail = m_server.get(
            QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), shop.token);
        QCOMPARE(detail.status, 200);
        const QJsonObject q = obj(detail, "quotation");
        QCOMPARE(q.value(QStringLiteral("quotation_number")).toString(),
                 QStringLiteral("QUO-0001"));
        QCOMPARE(num(q, "subtotal"), 299.97);
        // 18 % of 299.97 is 53.9946, kept to two decimals.
        QCOMPARE(num(q, "igst"), 53.99);
        QCOMPARE(num(q, "cgst"), 0.0);
        QCOMPARE(num(q, "round_off"), 0.04);  // 353.9646 → 353.96 → 354
        QCOMPARE(num(q, "total"), 354.0);
        QCOMPARE(q.value(QStringLiteral("is_inter_state")), QJsonValue(QStringLiteral("1")));
        // toString() gives an empty string for null or a missing field as well, so any form of "no
        // date" passes.
        QCOMPARE(q.value(QStringLiteral("valid_until")).toString(), QString());
        const QJsonObject line = detail.json.value(QStringLiteral("items")).toArray()[0].toObject();
        QCOMPARE(line.value(QStringLiteral("product_name")).toString(), QStringLiteral("Desk"));
        QCOMPARE(num(line, "quantity"), 3.0);
        QCOMPARE(num(line, "price"), 99.99);
        // The line keeps its own total of 299.97 + 53.99; rounding to whole rupees touches the
        // document's total only.
        QCOMPARE(num(line, "total"), 353.96);

        QCOMPARE(del(QStringLiteral("delete_quotation"), id, shop.token).status, 200);
        QCOMPARE(
            m_server
                .get(QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), shop.token)
                .status,
            404);
    }

    // Takes an order and a challan up to the invoice that bills both, then checks what each still
    // allows: the order is locked, while the challan can still change status and be deleted.
    void ordersAndChallansBilledByAnInvoice() {
        const Shop shop = newShop(QStringLiteral("orders"));
        const qint64 product = addProduct(shop, QStringLiteral("Fan"), 10);
        QJsonObject body = quoteBody(shop.customerId, product);
        body.insert(QStringLiteral("delivery_date"), QStringLiteral("2024-04-20"));
        const HttpResult created = postSales("create_order", body, shop.token);
        QCOMPARE(created.status, 200);
        const QJsonObject order = obj(created, "order");
        const qint64 orderId = order.value(QStringLiteral("id")).toInteger();
        QCOMPARE(order.value(QStringLiteral("delivery_date")).toString(),
                 QStringLiteral("2024-04-20"));
        QCOMPARE(stock(product), 10.0);  // orders do not move stock

        QJsonObject update = quoteBody(shop.customerId, product, "2.0", "50");
        // The id goes as a string here and as a number in the quotation update; both forms have to
        // be accepted.
        update.insert(QStringLiteral("id"), QString::number(orderId));
        QCOMPARE(postSales("update_order", update, shop.token).status, 200);
        const HttpResult orders = list(QStringLiteral("orders&page=1&limit=50"), shop.token);
        // 2 × 50 is 100, with 18 % tax 118.
        QCOMPARE(num(rows(orders).first().toObject(), "total"), 118.0);
        const HttpResult detail = m_server.get(
            QStringLiteral("/sales.php?action=order_detail&id=%1").arg(orderId), shop.token);
        // The update sent one item, and one must remain: the old items are replaced, not added to.
        QCOMPARE(detail.json.value(QStringLiteral("items")).toArray().size(), 1);

        const HttpResult challan =
            postSales("create_delivery_challan", challanBody(shop.customerId), shop.token);
        QCOMPARE(challan.status, 200);
        const HttpResult challans =
            list(QStringLiteral("delivery_challans&page=1&limit=50"), shop.token);
        const QJsonObject c = rows(challans).first().toObject();
        QCOMPARE(c.value(QStringLiteral("status")).toString(), QStringLiteral("PENDING"));
        QCOMPARE(c.value(QStringLiteral("invoice_ref")).toString(), QStringLiteral("PO 17"));
        QCOMPARE(c.value(QStringLiteral("customer_name")).toString(),
                 QStringLiteral("Asha Traders"));
        // The id is taken from the list row, so the list must carry it for the billing step below
        // to work.
        const qint64 challanId = c.value(QStringLiteral("id")).toInteger();

        // Billing both: the order is delivered and can no longer change.
        QJsonObject invoice = invoiceBody(shop.customerId, {item(product, "2", "50")});
        // Sent as arrays, since one invoice can name several source documents of each kind.
        invoice.insert(QStringLiteral("source_order_ids"), QJsonArray{orderId});
        invoice.insert(QStringLiteral("source_challan_ids"), QJsonArray{challanId});
        QCOMPARE(m_server.post(kCreate, invoice, shop.token).status, 200);
        QCOMPARE(rows(list(QStringLiteral("orders"), shop.token))
                     .first()
                     .toObject()
                     .value(QStringLiteral("status"))
                     .toString(),
                 QStringLiteral("DELIVERED"));
        // The same body was accepted before billing, so the 409 comes from the order's new state
        // and not from its content.
        QCOMPARE(postSales("update_order", update, shop.token).status, 409);
        QCOMPARE(del(QStringLiteral("delete_order"), orderId, shop.token).status, 409);
        // Sends the identical invoice again; its sources are already billed, so the whole invoice
        // is refused.
        QCOMPARE(m_server.post(kCreate, invoice, shop.token).status, 409);  // no double billing

        // Unlike the billed order, a billed challan still takes a new status.
        const HttpResult status =
            postSales("update_challan_status",
                      {{QStringLiteral("id"), QString::number(challanId)},
                       {QStringLiteral("status"), QStringLiteral("CANCELLED")}},
                      shop.token);
        QCOMPARE(status.status, 200);
        // A status outside the known set is bad input, hence 422 and not the 409 used for state
        // conflicts.
        QCOMPARE(postSales("update_challan_status",
                           {{QStringLiteral("id"), challanId}, {QStringLiteral("status"), "LOST"}},
                           shop.token)
                     .status,
                 422);
        QCOMPARE(del(QStringLiteral("delete_delivery_challan"), challanId, shop.token).status, 200);
        // The slot made a single challan, so after the deletion the list's total must be 0.
        QCOMPARE(list(QStringLiteral("delivery_challans"), shop.token)
                     .json.value(QStringLiteral("total"))
                     .toInteger(),
                 0);
    }
};

QTEST_GUILESS_MAIN(SalesDocumentsTest)

}  // namespace test_sales_documents

#include "test_sales_documents.moc"
