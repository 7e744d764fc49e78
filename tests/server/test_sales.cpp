// /sales.php invoices through real HTTP: stored totals against the shared
// arithmetic, numbering, payments, stock and balances, bad input, credit
// limits, roles, business scope, replays and paging.

#include "server/sales_fixture.h"

namespace test_sales {

using namespace sales_fixture;

// Runs the sales endpoints from outside: a slot posts JSON to the test server, checks the status
// and reply, and then reads the invoice, list, stock or balance again to see what was really kept.
// The two data-driven tests share the main shop opened in initTestCase(), while the others make
// their own shops with newShop(), so their numbering, balances and list totals start fresh and can
// be compared with fixed figures. Settings, credit limits and bulk rows are written straight to
// the database through withDb(). Inside a slot the order of steps matters, because later figures
// build on what earlier requests left behind.
class SalesTest : public SalesFixture {
    Q_OBJECT
private slots:
    // Qt Test runs this once, before the first test slot, so the shop and its product are there
    // for the data-driven tests that use m_shop and m_widget.
    void initTestCase() { openMainShop(); }

    // Amounts and rates stay text in the table, so the same digits can be parsed into Money for
    // the expected result and posted to the server without passing through a binary double first.
    void storedTotalsEqualTheArithmetic_data() {
        QTest::addColumn<QString>("lineText");  // qty*price-discount%@gst; …
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcsSection");
        QTest::addColumn<QString>("tcsRate");
        QTest::addColumn<bool>("roundOff");
        // Worked by hand: 2 * 100 less 10 % is 180.00, 18 % of that is 32.40, split as 16.20 CGST
        // and 16.20 SGST, and the total is 212.40.
        QTest::newRow("within the state") << "2*100-10@18" << false << "0"
                                          << ""
                                          << "0" << false;
        // Three rates on one invoice: taxable amounts of 180, 150 and 999 carry 32.40, 7.50 and
        // 279.72 of tax, 319.62 in all, which belongs in IGST.
        QTest::newRow("between states") << "2*100-10@18;3*50@5;1*999@28" << true << "0"
                                        << ""
                                        << "0" << false;
        // Both lines end below a paisa before rounding: 3 * 33.333 less 12.5 % is 87.499125, and
        // 999 less 2.5 % is 974.025. The flat discount then comes on top of the line discounts.
        QTest::newRow("line and flat discounts")
            << "3*33.333-12.5@5;1*999-2.5@28" << false << "12.40"
            << ""
            << "0" << false;
        QTest::newRow("round-off of a sub-paisa total") << "1*100.456@0" << false << "0"
                                                        << ""
                                                        << "0" << true;
        // 1.005 lies exactly between two paise, so the rounding direction shows in the stored
        // figure. The second line is 0.49 with a tax of 0.0588, which also needs rounding.
        QTest::newRow("half paisa line") << "1*1.005@18;7*0.07@12" << false << "0"
                                         << ""
                                         << "0" << true;
        QTest::newRow("TCS with round-off") << "2*100-10@18" << false << "12.40"
                                            << "206C(1H)"
                                            << "0.1" << true;
        // 0.1 % of 1005 is 1.005, so here it is the TCS amount that falls on a half paisa; the GST
        // rate of 0 keeps other rounding out of the case.
        QTest::newRow("TCS half paisa") << "1*1005@0" << true << "0"
                                        << "206C(1H)"
                                        << "0.1" << false;
        // The tax is 5 paise, which two equal halves of 2.5 paise cannot share in whole paise.
        // CGST and SGST must still add up to 5. The next row is the counterpart where the 5 paise
        // stay in one piece.
        QTest::newRow("1.00 at 5 %") << "1*1@5" << false << "0"
                                     << ""
                                     << "0" << false;
        QTest::newRow("1.00 at 5 % between states") << "1*1@5" << true << "0"
                                                    << ""
                                                    << "0" << false;
        // Each line has a tax of 0.005, half a paisa, and the three together 0.015. Rounding line
        // by line and rounding the sum can give different results, so this row shows whether the
        // invoice tax still equals the sum of its lines.
        QTest::newRow("half paise over three lines") << "1*0.1@5;1*0.1@5;1*0.1@5" << false << "0"
                                                     << ""
                                                     << "0" << false;
        // Taxes of 5 and 15 paise are both odd, but their sum of 20 splits evenly into 10 and 10.
        // Halving per line and halving the invoice total can therefore disagree, and the CGST and
        // SGST sums checked below would catch it.
        QTest::newRow("odd paise on two lines") << "1*1@5;1*3@5" << false << "0"
                                                << ""
                                                << "0" << false;
        QTest::newRow("rate without a section is no TCS") << "1*1000@18" << false << "0"
                                                          << ""
                                                          << "1.0" << false;
    }
    // Turns one row into two forms of the same invoice: an InvoiceTotalsInput for InvoiceMath,
    // which gives the expected figures, and a JSON body for the server. The body holds inputs and
    // no totals, so the figures compared afterwards are ones the server worked out itself.
    void storedTotalsEqualTheArithmetic() {
        QFETCH(QString, lineText);
        QFETCH(bool, inter);
        QFETCH(QString, flat);
        QFETCH(QString, tcsSection);
        QFETCH(QString, tcsRate);
        QFETCH(bool, roundOff);

        InvoiceTotalsInput in;
        QJsonArray items;
        // The groups are quantity, price, optional discount and GST rate. "2*100-10@18" gives 2,
        // 100, 10 and 18; "3*50@5" has no discount part, so its third group is empty and becomes a
        // zero Money below.
        static const QRegularExpression re(
            QStringLiteral("^([\\d.]+)\\*([\\d.]+)(?:-([\\d.]+))?@([\\d.]+)$"));
        for (const QString& part : lineText.split(QLatin1Char(';'))) {
            // A mistyped row fails here with the offending part in the message, instead of going
            // on with empty captures.
            const auto m = re.match(part);
            QVERIFY2(m.hasMatch(), qPrintable(part));
            InvoiceLineInput line;
            line.quantity = Money::fromString(m.captured(1));
            line.price = Money::fromString(m.captured(2));
            line.discountPercent =
                m.captured(3).isEmpty() ? Money() : Money::fromString(m.captured(3));
            line.gstRate = Money::fromString(m.captured(4));
            in.lines << line;
            // The posted numbers are written from the parsed Money values, so both sides start
            // from the same inputs. quantity and qty_display are equal because these lines are
            // sold by the piece; stockAndBalanceFollowCreateUpdateDelete() covers a pack unit
            // where they differ.
            items.append(QJsonObject{
                {QStringLiteral("product_id"), QString::number(m_widget)},
                {QStringLiteral("quantity"), decimalText(line.quantity)},
                {QStringLiteral("qty_display"), decimalText(line.quantity)},
                {QStringLiteral("unit_used"), QStringLiteral("Pcs")},
                {QStringLiteral("price"), decimalText(line.price)},
                {QStringLiteral("discount"), decimalText(line.discountPercent)},
                {QStringLiteral("gst_rate"), decimalText(line.gstRate)},
            });
        }
        in.interState = inter;
        in.flatDiscount = Money::fromString(flat);
        // Without a section the expected rate is zero, although the body below still sends the
        // row's rate. In the last data row the server gets "1.0" with an empty section and has to
        // come out with no TCS on the 1000 line.
        in.tcsRate = tcsSection.isEmpty() ? Money() : Money::fromString(tcsRate);
        in.roundOff = roundOff;
        const InvoiceTotals t = InvoiceMath::storedInvoice(in);

        QJsonObject body = invoiceBody(m_shop.customerId, items);
        body.insert(QStringLiteral("is_inter_state"), inter ? "1" : "0");
        body.insert(QStringLiteral("flat_discount"), flat);
        body.insert(QStringLiteral("tcs_section"), tcsSection);
        body.insert(QStringLiteral("tcs_rate"), tcsRate);
        body.insert(QStringLiteral("round_off"), roundOff ? "1" : "0");
        const HttpResult created = m_server.post(kCreate, body, m_shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // toInteger() yields 0 for a JSON string, so the type is checked as well: the id must
        // arrive as a number, not as text.
        QVERIFY(obj(created, "invoice").value(QStringLiteral("id")).isDouble());

        // this-> is needed because the new local variable has the same name as the method and is
        // already in scope in its own initializer.
        const HttpResult detail = this->detail(id);
        QCOMPARE(detail.status, 200);
        const QJsonObject inv = obj(detail, "invoice");
        // The create reply and a later read must both carry the expected totals, so a reply that
        // differs from what was stored fails here.
        for (const QJsonObject& o : {inv, obj(created, "invoice")}) {
            QCOMPARE(num(o, "subtotal"), paise(t.subtotal));
            QCOMPARE(num(o, "total"), paise(t.grandTotal));
            QCOMPARE(num(o, "cgst"), paise(t.cgst));
            QCOMPARE(num(o, "sgst"), paise(t.sgst));
            QCOMPARE(num(o, "igst"), paise(t.igst));
        }
        // Both names of each total.
        for (const auto& [shortKey, longKey] : {std::pair{"total", "total_amount"},
                                                {"cgst", "total_cgst"},
                                                {"sgst", "total_sgst"},
                                                {"igst", "total_igst"},
                                                {"discount", "total_discount"}})
            QCOMPARE(num(inv, longKey), num(inv, shortKey));
        QCOMPARE(num(inv, "total_discount"), paise(t.totalDiscount));
        QCOMPARE(num(inv, "total_tax"), paise(t.totalGst));
        QCOMPARE(num(inv, "flat_discount"), paise(t.flatDiscount));
        QCOMPARE(num(inv, "tcs_amount"), paise(t.tcsAmount));
        QCOMPARE(num(inv, "round_off"), paise(t.roundOff));
        // The flag comes back as the text "1" or "0", the same form in which it was posted, not as
        // a JSON boolean.
        QCOMPARE(inv.value(QStringLiteral("is_inter_state")).toString(),
                 QString(inter ? "1" : "0"));
        QCOMPARE(inv.value(QStringLiteral("tcs_section")).toString(), tcsSection);
        // Cash sale: paid in full.
        QCOMPARE(inv.value(QStringLiteral("payment_status")).toString(), QStringLiteral("PAID"));
        QCOMPARE(num(inv, "due_amount"), 0.0);

        const QJsonArray lines = detail.json.value(QStringLiteral("items")).toArray();
        QCOMPARE(lines.size(), t.lines.size());
        // Stored figures reconcile: CGST + SGST (or IGST) = tax on the invoice
        // and on each line, and the lines add up to the invoice, in paise.
        const auto p = [](const QJsonObject& o, const char* key) {
            // Amounts arrive as doubles in rupees. Rounding them to whole paise makes the sums
            // below exact integer sums: 0.07 * 100 is slightly more than 7 as a double, and
            // becomes 7.
            return qRound64(num(o, key) * 100);
        };
        QCOMPARE(p(inv, "cgst") + p(inv, "sgst") + p(inv, "igst"), p(inv, "total_tax"));
        qint64 taxable = 0, tax = 0, cgst = 0, sgst = 0, igst = 0;
        for (const QJsonValue& v : lines) {
            const QJsonObject l = v.toObject();
            QCOMPARE(p(l, "cgst") + p(l, "sgst") + p(l, "igst"), p(l, "gst_amount"));
            // For the first data row this is 18000 + 3240 = 21240 paise.
            QCOMPARE(p(l, "taxable_amount") + p(l, "gst_amount"), p(l, "total"));
            taxable += p(l, "taxable_amount");
            tax += p(l, "gst_amount");
            cgst += p(l, "cgst");
            sgst += p(l, "sgst");
            igst += p(l, "igst");
        }
        QCOMPARE(taxable, p(inv, "subtotal"));
        QCOMPARE(tax, p(inv, "total_tax"));
        QCOMPARE(cgst, p(inv, "cgst"));
        QCOMPARE(sgst, p(inv, "sgst"));
        QCOMPARE(igst, p(inv, "igst"));
        // Lines are paired with the expected amounts by index, so the server also has to return
        // the items in the order they were posted.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject l = lines[i].toObject();
            const InvoiceLineAmounts& a = t.lines[i];
            QCOMPARE(num(l, "taxable_amount"), paise(a.taxable));
            QCOMPARE(num(l, "gst_amount"), paise(a.gst));
            QCOMPARE(num(l, "cgst"), paise(a.cgst));
            QCOMPARE(num(l, "sgst"), paise(a.sgst));
            QCOMPARE(num(l, "igst"), paise(a.igst));
            QCOMPARE(num(l, "total"), paise(a.total));
            QCOMPARE(num(l, "total_amount"), paise(a.total));
            // The unit price comes back under two names, before discount and with all its
            // decimals: 33.333 must not turn into 33.33, or the line could not be worked out again
            // from what is stored.
            QCOMPARE(num(l, "rate"), in.lines[i].price.toDouble());
            QCOMPARE(num(l, "price"), in.lines[i].price.toDouble());
            // The posted lines carry just a product_id, so the name and HSN code in the reply have
            // to be filled in from the product.
            QCOMPARE(l.value(QStringLiteral("product_name")).toString(), QStringLiteral("Widget"));
            QCOMPARE(l.value(QStringLiteral("hsn_code")), QJsonValue(QStringLiteral("8471")));
        }
    }

    // Creates two invoices, deletes the newest and creates another. The gap is the point: a
    // counter based on the highest number still in use would hand out INV-0002 again, and two
    // different invoices would have carried the same number.
    void numbersPerKindAreNeverReused() {
        const Shop shop = newShop(QStringLiteral("numbers"));
        const qint64 product = addProduct(shop, QStringLiteral("Pen"));
        // Each call creates a new invoice and uses up a number, so the calls below cannot be
        // reordered or repeated without changing the expected values.
        auto invoiceNumber = [&] {
            const HttpResult r = m_server.post(
                kCreate, invoiceBody(shop.customerId, {item(product, "1", "10")}), shop.token);
            return obj(r, "invoice").value(QStringLiteral("invoice_number")).toString();
        };
        QCOMPARE(invoiceNumber(), QStringLiteral("INV-0001"));
        // Made on credit so that it stays unpaid: a fully paid invoice is refused by
        // delete_invoice, as paymentsMovePaidDueStatusAndBalance() shows.
        const HttpResult second = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            shop.token);
        QCOMPARE(obj(second, "invoice").value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0002"));
        const qint64 secondId = obj(second, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(del(QStringLiteral("delete_invoice"), secondId, shop.token).status, 200);
        QCOMPARE(invoiceNumber(), QStringLiteral("INV-0003"));

        // Each kind counts on its own; the prefix comes from the invoice settings.
        const QJsonObject quote = quoteBody(shop.customerId, product);
        // Quotations and proformas go through the same action. The is_proforma flag alone moves
        // the document to its own PRO count, which starts at 1 although QUO-0001 has just been
        // taken.
        QJsonObject proforma = quote;
        proforma.insert(QStringLiteral("is_proforma"), QStringLiteral("1"));
        QCOMPARE(obj(postSales("create_quotation", quote, shop.token), "quotation")
                     .value(QStringLiteral("quotation_number"))
                     .toString(),
                 QStringLiteral("QUO-0001"));
        QCOMPARE(obj(postSales("create_quotation", proforma, shop.token), "quotation")
                     .value(QStringLiteral("quotation_number"))
                     .toString(),
                 QStringLiteral("PRO-0001"));
        // The quotation body is posted unchanged as an order, and still gets the first number of
        // the order count.
        QCOMPARE(obj(postSales("create_order", quote, shop.token), "order")
                     .value(QStringLiteral("order_number"))
                     .toString(),
                 QStringLiteral("SO-0001"));
        QCOMPARE(postSales("create_delivery_challan", challanBody(shop.customerId), shop.token)
                     .json.value(QStringLiteral("challan_number"))
                     .toString(),
                 QStringLiteral("DC-0001"));
        QCOMPARE(postSales("create_credit_note", noteBody(shop.customerId, "10"), shop.token)
                     .json.value(QStringLiteral("credit_number"))
                     .toString(),
                 QStringLiteral("CN-0001"));
        // The setting is stored as JSON text, an array holding one string, and is written directly
        // to the table. The prefix brings its own separator, so "BILL/" and 0004 give BILL/0004
        // with no dash added.
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("INSERT INTO business_settings (business_id, key, value) "
                                      "VALUES (?, 'invoice_prefix', '[\"BILL/\"]')"),
                       {shop.businessId});
        });
        // A new prefix does not restart the count: INV-0003 is followed by BILL/0004.
        QCOMPARE(invoiceNumber(), QStringLiteral("BILL/0004"));

        // Another business starts from 1.
        const Shop other = newShop(QStringLiteral("numbers-other"));
        const qint64 otherProduct = addProduct(other, QStringLiteral("Pen"));
        const HttpResult first = m_server.post(
            kCreate, invoiceBody(other.customerId, {item(otherProduct, "1", "10")}), other.token);
        QCOMPARE(obj(first, "invoice").value(QStringLiteral("invoice_number")).toString(),
                 QStringLiteral("INV-0001"));
    }

    // Follows one credit invoice from unpaid through partly paid to paid. 1000 plus 18 % GST is
    // 1180, and a payment has to lower the invoice's due amount and the customer's balance by the
    // same sum.
    void paymentsMovePaidDueStatusAndBalance() {
        const Shop shop = newShop(QStringLiteral("payments"));
        const qint64 product = addProduct(shop, QStringLiteral("Chair"));
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "1000")}, QStringLiteral("Credit")),
            shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        // Reads everything again on each call and joins status, paid, due and customer balance
        // into one string, so a single compare covers all four. QString::number() keeps six
        // significant digits by default, which is enough for these amounts but would round larger
        // ones.
        auto state = [&] {
            const QJsonObject inv = obj(detail(id, shop.token), "invoice");
            return QStringList{inv.value(QStringLiteral("payment_status")).toString(),
                               QString::number(num(inv, "paid_amount")),
                               QString::number(num(inv, "due_amount")),
                               QString::number(balance(shop))}
                .join(QLatin1Char(' '));
        };
        QCOMPARE(state(), QStringLiteral("UNPAID 0 1180 1180"));
        QCOMPARE(pay(id, 500.0, shop.token).status, 200);
        QCOMPARE(state(), QStringLiteral("PARTIAL 500 680 680"));
        // As soon as something is paid, the invoice carries a text in edit_blocked_reason.
        QVERIFY(obj(detail(id, shop.token), "invoice")
                    .value(QStringLiteral("edit_blocked_reason"))
                    .isString());

        // Refused: above the due, not a number, not above 0.
        const HttpResult over = pay(id, 680.01, shop.token);
        QCOMPARE(over.status, 422);
        QCOMPARE(over.json.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(over.json.value(QStringLiteral("message")).toString().contains("680.00"));
        QCOMPARE(pay(id, QStringLiteral("abc"), shop.token).status, 422);
        QCOMPARE(pay(id, 0.0, shop.token).status, 422);
        // The invoice was just created, so no invoice has an id 1000 above it.
        QCOMPARE(pay(id + 1000, 1.0, shop.token).status, 404);
        // None of the four refused payments may have moved the status, the amounts or the balance.
        QCOMPARE(state(), QStringLiteral("PARTIAL 500 680 680"));

        // The amount is sent as text here and as a number earlier; both forms are accepted. Paying
        // exactly what is due closes the invoice.
        QCOMPARE(pay(id, QStringLiteral("680"), shop.token).status, 200);
        QCOMPARE(state(), QStringLiteral("PAID 1180 0 0"));
        // With nothing left to pay, the answer is a conflict with the invoice's state (409), not
        // bad input (422) as for an amount above the due.
        QCOMPARE(pay(id, 1.0, shop.token).status, 409);

        // A paid invoice cannot be deleted or edited.
        const HttpResult refused = del(QStringLiteral("delete_invoice"), id, shop.token);
        QCOMPARE(refused.status, 409);
        QCOMPARE(refused.json.value(QStringLiteral("success")), QJsonValue(false));
        // A valid change from 1 to 2 pieces, so the refusal can come from the invoice being paid
        // and not from the content of the body.
        QJsonObject update =
            invoiceBody(shop.customerId, {item(product, "2", "1000")}, QStringLiteral("Credit"));
        update.insert(QStringLiteral("id"), id);
        QCOMPARE(postSales("update_invoice", update, shop.token).status, 409);
        QCOMPARE(state(), QStringLiteral("PAID 1180 0 0"));
    }

    // Follows one invoice through its life and checks stock and balance after each change.
    // Deleting it must bring stock back to the opening 100, whatever was updated in between.
    void stockAndBalanceFollowCreateUpdateDelete() {
        const Shop shop = newShop(QStringLiteral("stock"));
        const qint64 tracked = addProduct(shop, QStringLiteral("Box"), 100);
        const qint64 untracked = addProduct(shop, QStringLiteral("Service"), 0, false);
        // Two boxes of 12 at 120 a box: 24 pieces leave stock.
        QJsonObject line = item(tracked, "2", "120");
        line.insert(QStringLiteral("quantity"), QStringLiteral("24.0"));
        line.insert(QStringLiteral("unit_used"), QStringLiteral("Box12"));
        const HttpResult created =
            m_server.post(kCreate,
                          invoiceBody(shop.customerId, {line, item(untracked, "3", "50")},
                                      QStringLiteral("Credit")),
                          shop.token);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(stock(tracked), 76.0);
        // Three units of the untracked product were sold and its stock stays at 0 instead of
        // falling to -3.
        QCOMPARE(stock(untracked), 0.0);
        const QJsonObject first =
            detail(id, shop.token).json.value(QStringLiteral("items")).toArray().first().toObject();
        QCOMPARE(num(first, "quantity"), 24.0);
        QCOMPARE(num(first, "qty_display"), 2.0);
        QCOMPARE(first.value(QStringLiteral("unit_used")).toString(), QStringLiteral("Box12"));
        QCOMPARE(num(first, "total"), 283.2);  // 240 + 18 %
        // 283.20 for the boxes plus 150 with 18 % GST, which is 177.00, for the untracked product.
        QCOMPARE(balance(shop), 460.2);

        // An update puts the old quantities back before taking the new ones.
        QJsonObject update =
            invoiceBody(shop.customerId, {item(tracked, "5", "10")}, QStringLiteral("Credit"));
        update.insert(QStringLiteral("id"), id);
        QCOMPARE(postSales("update_invoice", update, shop.token).status, 200);
        // 76 + 24 - 5 = 95. Without putting the 24 pieces back first, the stock would be 71.
        QCOMPARE(stock(tracked), 95.0);
        // The new total of 50 + 18 % = 59 replaces the old 460.20 in the balance instead of being
        // added to it. The invoice keeps its number through the update.
        QCOMPARE(balance(shop), 59.0);
        QCOMPARE(obj(detail(id, shop.token), "invoice").value(QStringLiteral("invoice_number")),
                 QJsonValue(QStringLiteral("INV-0001")));

        // A partly paid invoice can be deleted: stock back, and what was paid
        // stays on the customer's account as an advance.
        QCOMPARE(pay(id, 9.0, shop.token).status, 200);
        QCOMPARE(balance(shop), 50.0);
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 200);
        // The 5 pieces of the updated line return, 95 + 5, not the 24 of the first version.
        QCOMPARE(stock(tracked), 100.0);
        // The whole 59 leaves the balance of 50, so the 9 already paid remain as -9, owed to the
        // customer.
        QCOMPARE(balance(shop), -9.0);
        QCOMPARE(detail(id, shop.token).status, 404);
        QCOMPARE(list(QStringLiteral("invoices"), shop.token).json.value("total").toInteger(), 0);
        // A second delete no longer finds the invoice, the same answer as for the read above.
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 404);
    }

    // A row names one field, the bad value to put in it and whether that field sits on the line or
    // on the invoice. An empty message means that any non-empty text will do; where a text is
    // given, it has to match exactly.
    void badInputIsRefused_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<bool>("onLine");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity not a number") << "quantity" << QJsonValue("2x") << true << "";
        QTest::newRow("price not a number") << "price" << QJsonValue("12abc") << true << "";
        QTest::newRow("negative quantity") << "quantity" << QJsonValue(-1) << true << "";
        QTest::newRow("discount above 100") << "discount" << QJsonValue("101") << true << "";
        QTest::newRow("unknown product") << "product_id" << QJsonValue("999999") << true << "";
        QTest::newRow("no customer")
            << "customer_id" << QJsonValue("") << false << "Please select a customer";
        QTest::newRow("no items") << "items" << QJsonValue(QJsonArray()) << false << "";
        // The other tests in this class send dates as year-month-day, such as 2024-04-02; this
        // day-first form must be refused rather than read in some other order.
        QTest::newRow("bad date") << "date" << QJsonValue("01/04/2024") << false << "";
        QTest::newRow("flat discount not a number")
            << "flat_discount" << QJsonValue("ten") << false << "";
        // 1048576 characters against a limit of 2000. The request must still be read and answered
        // with the message for this field, not fail because of its size.
        QTest::newRow("notes of 1 MB")
            << "notes" << QJsonValue(QString(1024 * 1024, QLatin1Char('x'))) << false
            << "Note is too long (max 2000 characters).";
        // One character over the limit, so an off-by-one in the length check would show. The
        // message also has to name the line, counted from 1.
        QTest::newRow("line description too long")
            << "description" << QJsonValue(QString(1001, QLatin1Char('x'))) << true
            << "Line 1: Description is too long (max 1000 characters).";
        QTest::newRow("payment mode too long")
            << "payment_mode" << QJsonValue(QString(51, QLatin1Char('x'))) << false
            << "Payment mode is too long (max 50 characters).";
        // Reads, but the line amount leaves the range of Money: bad input, not a fault.
        QTest::newRow("amount beyond range")
            << "price" << QJsonValue("9000000000000") << true << "";
    }
    // Starts from a valid invoice of one line and spoils a single field, so the refusal can be
    // traced to that field. Each refusal must be a 422 with a message and leave no invoice behind.
    void badInputIsRefused() {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(bool, onLine);
        QFETCH(QString, message);
        QJsonObject line = item(m_widget, "1", "10");
        QJsonObject body = invoiceBody(m_shop.customerId, QJsonArray());
        if (onLine)
            line.insert(key, value);
        else
            body.insert(key, value);
        // The line goes in after it has been changed, because the array holds a copy of it. For
        // the "no items" row this step is skipped, otherwise the valid line would replace the
        // empty array under test.
        if (key != QLatin1String("items"))
            body.insert(QStringLiteral("items"), QJsonArray{line});
        // The main shop is shared with the totals test and already has invoices, so the count is
        // compared with itself before and after, not with a fixed number.
        const qint64 before = invoiceCount(m_shop);
        const HttpResult r = m_server.post(kCreate, body, m_shop.token);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        QCOMPARE(invoiceCount(m_shop), before);
    }

    // Sends the same credit invoice without the override, then with it as staff, then with the
    // shop's own token. The override flag is not enough by itself: the sender's role decides
    // whether it is honoured.
    void creditLimitNeedsAManagerToOverride() {
        const Shop shop = newShop(QStringLiteral("limit"));
        const qint64 product = addProduct(shop, QStringLiteral("Tyre"));
        // The column is in paise, so 100000 is a limit of 1000.00. The invoice comes to 1180.00
        // with GST and goes over it even though its price before tax does not.
        withDb([&](SqliteDb& db) {
            db.execute(
                QStringLiteral("UPDATE parties SET credit_limit_paise = 100000 WHERE id = ?"),
                {shop.customerId});
        });
        const QJsonObject body =
            invoiceBody(shop.customerId, {item(product, "1", "1000")}, QStringLiteral("Credit"));
        const HttpResult refused = m_server.post(kCreate, body, shop.token);
        QCOMPARE(refused.status, 422);
        QVERIFY(refused.json.value(QStringLiteral("message")).toString().contains("credit limit"));
        // Paid at once, nothing is added to the balance: no limit in the way.
        QCOMPARE(m_server
                     .post(kCreate, invoiceBody(shop.customerId, {item(product, "1", "1000")}),
                           shop.token)
                     .status,
                 200);

        QJsonObject overridden = body;
        overridden.insert(QStringLiteral("override_credit_limit"), QStringLiteral("1"));
        const QString staff = member(shop, QStringLiteral("limit-staff"), QStringLiteral("staff"));
        // 403 and not 422: the staff member is refused for the role, before the limit matters.
        QCOMPARE(m_server.post(kCreate, overridden, staff).status, 403);
        QCOMPARE(m_server.post(kCreate, overridden, shop.token).status, 200);
        // Just the overridden invoice counts. The two refused attempts and the cash sale added
        // nothing.
        QCOMPARE(balance(shop), 1180.0);
    }

    // Staff can create invoices, payments, credit notes and quotations, but deleting any of the
    // three documents is refused. The documents are created by the same staff member, so having
    // made one gives no right to delete it.
    void staffCreatesButCannotDelete() {
        const Shop shop = newShop(QStringLiteral("roles"));
        const qint64 product = addProduct(shop, QStringLiteral("Bag"));
        const QString staff = member(shop, QStringLiteral("roles-staff"), QStringLiteral("staff"));
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(shop.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            staff);
        QCOMPARE(created.status, 200);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(pay(id, 1.0, staff).status, 200);
        const HttpResult note =
            postSales("create_credit_note", noteBody(shop.customerId, "5"), staff);
        QCOMPARE(note.status, 200);
        const HttpResult quote =
            postSales("create_quotation", quoteBody(shop.customerId, product), staff);
        QCOMPARE(quote.status, 200);

        // The id is taken from the list. The shop is new and holds one credit note, so the first
        // row is the right one.
        const qint64 noteId = rows(list(QStringLiteral("credit_notes"), staff))
                                  .first()
                                  .toObject()
                                  .value(QStringLiteral("id"))
                                  .toInteger();
        const qint64 quoteId = obj(quote, "quotation").value(QStringLiteral("id")).toInteger();
        // The first element names std::pair and the others take their type from it, so each target
        // has to be a qint64 like id.
        for (const auto& [action, target] : {std::pair{"delete_invoice", id},
                                             {"delete_credit_note", noteId},
                                             {"delete_quotation", quoteId}}) {
            const HttpResult r = del(QLatin1String(action), target, staff);
            QCOMPARE(r.status, 403);
            QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        }
        // The same invoice, partly paid, can be deleted with the shop's own token, which shows
        // that the 403 above came from the role and not from the state of the invoice.
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, shop.token).status, 200);
    }

    // Shop b tries to list, read, pay, delete and use what belongs to shop a. The attempts must
    // fail and also leave a's data as it was.
    void anotherBusinessSeesNothing() {
        const Shop a = newShop(QStringLiteral("scope-a"));
        const Shop b = newShop(QStringLiteral("scope-b"));
        const qint64 product = addProduct(a, QStringLiteral("Cup"), 5);
        const HttpResult created = m_server.post(
            kCreate,
            invoiceBody(a.customerId, {item(product, "1", "10")}, QStringLiteral("Credit")),
            a.token);
        const qint64 id = obj(created, "invoice").value(QStringLiteral("id")).toInteger();
        QCOMPARE(postSales("create_quotation", quoteBody(a.customerId, product), a.token).status,
                 200);
        QCOMPARE(postSales("create_credit_note", noteBody(a.customerId, "5"), a.token).status, 200);

        // The default of -1 makes a reply without a total fail, where a default of 0 would pass as
        // an empty list.
        for (const char* action :
             {"invoices", "quotations", "orders", "delivery_challans", "credit_notes"})
            QCOMPARE(list(QLatin1String(action), b.token).json.value("total").toInteger(-1), 0);
        // The answer is 404, the same as for an id that does not exist, so b does not learn that
        // the invoice is there.
        QCOMPARE(detail(id, b.token).status, 404);
        QCOMPARE(pay(id, 1.0, b.token).status, 404);
        QCOMPARE(del(QStringLiteral("delete_invoice"), id, b.token).status, 404);
        QCOMPARE(
            postSales("create_credit_note", {{QStringLiteral("invoice_id"), id}}, b.token).status,
            404);
        // A's customer and product are unknown to B.
        QCOMPARE(
            m_server.post(kCreate, invoiceBody(a.customerId, {item(product, "1", "1")}), b.token)
                .status,
            422);
        // This time the customer is b's own, so the refusal can come from the product alone. In
        // the request before, the foreign customer would have been reason enough.
        QCOMPARE(
            m_server.post(kCreate, invoiceBody(b.customerId, {item(product, "1", "1")}), b.token)
                .status,
            422);
        // Opening stock 5 less the 1 that a sold. A delete by b that went through would have
        // brought it back to 5, and a sale by b would have taken it to 3.
        QCOMPARE(stock(product), 4.0);
    }

    // Sends the same invoice and then the same payment twice, as a client does when it got no
    // answer the first time. The repeat must succeed for the client without changing anything
    // more.
    void replayedWritesApplyOnce() {
        const Shop shop = newShop(QStringLiteral("replay"));
        const qint64 product = addProduct(shop, QStringLiteral("Mug"), 10);
        const QJsonObject body =
            invoiceBody(shop.customerId, {item(product, "2", "100")}, QStringLiteral("Credit"));
        const TestServer::Headers key{{"X-Idempotency-Key", "op-1700000000000001"}};
        const HttpResult first = m_server.post(kCreate, body, shop.token, key);
        const HttpResult again = m_server.post(kCreate, body, shop.token, key);
        QCOMPARE(first.status, 200);
        QCOMPARE(again.status, 200);
        // The repeat gets the first invoice back, with the same id and number, so a client can
        // carry on from either reply.
        QCOMPARE(obj(again, "invoice"), obj(first, "invoice"));
        QCOMPARE(invoiceCount(shop), 1);
        // 10 - 2 = 8, and 200 + 18 % = 236 in the balance. Applied twice, the stock would be 6 and
        // the balance 472.
        QCOMPARE(stock(product), 8.0);
        QCOMPARE(balance(shop), 236.0);

        const qint64 id = obj(first, "invoice").value(QStringLiteral("id")).toInteger();
        // The payment is a different operation and so has its own key; the invoice's key stands
        // for the invoice request.
        const TestServer::Headers payKey{{"X-Idempotency-Key", "op-1700000000000002"}};
        const QJsonObject payment{{QStringLiteral("invoice_id"), id},
                                  {QStringLiteral("amount"), 100},
                                  {QStringLiteral("mode"), QStringLiteral("UPI")},
                                  {QStringLiteral("payment_date"), QStringLiteral("2024-04-02")}};
        QCOMPARE(m_server.post(kPay, payment, shop.token, payKey).status, 200);
        QCOMPARE(m_server.post(kPay, payment, shop.token, payKey).status, 200);
        // 236 - 100 = 136. A payment counted twice would leave 36.
        QCOMPARE(balance(shop), 136.0);
    }

    // Creates four invoices out of date order and reads them back in pages of three, to pin down
    // the order across the page boundary as well as inside a page.
    void invoicePagesNewestFirst() {
        const Shop shop = newShop(QStringLiteral("pages"));
        const qint64 product = addProduct(shop, QStringLiteral("Tea"));
        // The dates are out of order and the 3rd appears twice, for the first and the third
        // invoice, so the list needs a second sort key to have a fixed order.
        const QStringList dates = {QStringLiteral("2024-04-03"), QStringLiteral("2024-04-01"),
                                   QStringLiteral("2024-04-03"), QStringLiteral("2024-04-02")};
        for (const QString& date : dates) {
            QJsonObject body = invoiceBody(shop.customerId, {item(product, "1", "10")});
            body.insert(QStringLiteral("date"), date);
            QCOMPARE(m_server.post(kCreate, body, shop.token).status, 200);
        }
        // list() takes the action with further query parameters attached, so paging is written
        // into the same string.
        const HttpResult page1 = list(QStringLiteral("invoices&page=1&limit=3"), shop.token);
        const HttpResult page2 = list(QStringLiteral("invoices&page=2&limit=3"), shop.token);
        QCOMPARE(page1.json.value(QStringLiteral("total")).toInteger(), 4);
        QCOMPARE(page1.json.value(QStringLiteral("limit")).toInteger(), 3);
        QCOMPARE(page2.json.value(QStringLiteral("page")).toInteger(), 2);
        QStringList numbers;
        for (const HttpResult* page : {&page1, &page2})
            for (const QJsonValue& row : rows(*page))
                numbers << row.toObject().value(QStringLiteral("invoice_number")).toString();
        // By date, then the newer id first: INV-0003 and INV-0001 share the 3rd, INV-0004 is from
        // the 2nd and INV-0002 from the 1st. The last one stands alone on page 2.
        QCOMPARE(numbers, (QStringList{"INV-0003", "INV-0001", "INV-0004", "INV-0002"}));
        const QJsonObject row = rows(page1).first().toObject();
        // These fields must be strings in each case, including those with nothing to show, so a
        // client need not handle null or a missing key.
        for (const char* key : {"invoice_number", "party_name", "party_phone", "party_gstin",
                                "payment_status", "payment_mode", "notes"})
            QVERIFY2(row.value(QLatin1String(key)).isString(), key);
        QCOMPARE(row.value(QStringLiteral("party_phone")),
                 QJsonValue(QStringLiteral("9876543210")));
        // A page past the end holds no rows.
        QCOMPARE(list(QStringLiteral("invoices&page=3&limit=3"), shop.token)
                     .json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 0);
    }

    // No list call returns a whole table: a missing or larger limit is
    // capped at 500 rows, `total` still counts every row, and the pages
    // (read from either end) follow one order with none left out.
    void listsAreCappedAndPagesAgree() {
        // 1203 rows less the deleted one are 1202, which makes two full pages of 500 and a last
        // one of 202.
        const Shop shop = newShop(QStringLiteral("caps"));
        const int count = 1203;
        // The rows go straight into the table in one transaction, which is much quicker than 1203
        // requests. The dates run from the 1st to the 28th and start over, so about 43 rows share
        // each date and the paging depends on the id to order them.
        withDb([&](SqliteDb& db) {
            db.transaction([&] {
                for (int i = 0; i < count; ++i)
                    db.execute(QStringLiteral("INSERT INTO sales_invoices (business_id, "
                                              "invoice_number, customer_id, date, total_paise) "
                                              "VALUES (?, ?, ?, ?, 100)"),
                               {shop.businessId, QStringLiteral("N%1").arg(i), shop.customerId,
                                QStringLiteral("2024-05-%1").arg(1 + i % 28, 2, 10, QChar('0'))});
                // A deleted one counts nowhere.
                db.execute(QStringLiteral("UPDATE sales_invoices SET deleted_at = 'x' "
                                          "WHERE invoice_number = 'N7' AND business_id = ?"),
                           {shop.businessId});
                return 0;
            });
        });
        for (const QString& query :
             {QStringLiteral("invoices"), QStringLiteral("invoices&limit=100000")}) {
            const HttpResult r = list(query, shop.token);
            QCOMPARE(r.status, 200);
            QCOMPARE(rows(r).size(), 500);
            QCOMPARE(r.json.value(QStringLiteral("limit")).toInteger(), 500);
            QCOMPARE(r.json.value(QStringLiteral("total")).toInteger(), count - 1);
        }
        // Three pages of 500 are enough for the 1202 rows. They are joined in reading order, so a
        // row that is repeated or left out at a page boundary shows up in the comparison.
        QStringList paged;
        for (int page = 1; page <= 3; ++page)
            for (const QJsonValue& row :
                 rows(list(QStringLiteral("invoices&page=%1&limit=500").arg(page), shop.token)))
                paged << row.toObject().value(QStringLiteral("invoice_number")).toString();
        // The expected order comes from the table itself, with the deleted row left out and the id
        // settling equal dates.
        QStringList expected;
        withDb([&](SqliteDb& db) {
            for (const QVariantMap& r :
                 db.query(QStringLiteral("SELECT invoice_number FROM sales_invoices "
                                         "WHERE business_id = ? AND deleted_at IS NULL "
                                         "ORDER BY date DESC, id DESC"),
                          {shop.businessId}))
                expected << r.value(QStringLiteral("invoice_number")).toString();
        });
        QCOMPARE(paged.size(), count - 1);
        QCOMPARE(paged, expected);
        // A page of 7 in the second half, read from the oldest end.
        QStringList page150;
        for (const QJsonValue& row :
             rows(list(QStringLiteral("invoices&page=150&limit=7"), shop.token)))
            page150 << row.toObject().value(QStringLiteral("invoice_number")).toString();
        // Page 150 starts after 149 * 7 = 1043 rows, well past the middle of 1202, and must hold
        // the same seven rows as that stretch of the full order.
        QCOMPARE(page150, expected.mid(149 * 7, 7));
        // The overdue list is capped the same way.
        const HttpResult overdue = list(QStringLiteral("overdue"), shop.token);
        // The rows were inserted without a payment or a due date, and all 1202 live ones count as
        // overdue, so the cap has something to cut.
        QCOMPARE(rows(overdue).size(), 500);
        QCOMPARE(overdue.json.value(QStringLiteral("total")).toInteger(), count - 1);
    }
};

// The tests need an event loop for HTTP but no windows, so the variant without a GUI application
// is enough.
QTEST_GUILESS_MAIN(SalesTest)

}  // namespace test_sales

#include "test_sales.moc"
