// The purchase-order display rules without widgets: statuses and their
// tones, row and line texts, which actions an order offers to whom, the
// order line's figures and the body of a save, and the report tables.

#include "core/models/invoice_entry_display.h"
#include "core/models/purchase_order_display.h"
#include "core/models/purchase_order_entry.h"
#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"

#include <QJsonArray>
#include <QtTest>

namespace test_purchase_order_display {

namespace display = purchase_order_display;

namespace {

// Sets just the net received quantity, the one figure of a line that the action rows vary. The
// rest keeps its defaults.
PurchaseOrderLine orderLine(const char* net) {
    PurchaseOrderLine l;
    l.netReceivedQuantity = Money::fromString(std::string_view(net));
    return l;
}

// A new order for vendor 4, dated 1 March 2026.
PurchaseOrderEntry newOrder() {
    // The vendor list holds the one vendor, and the last argument chooses it by id. The form
    // starts with a line already in place, which the tests reach as items[0].
    return PurchaseOrderEntry::newForm(
        QDate(2026, 3, 1), {Vendor::fromJson({{"id", 4}, {"name", "Asha Traders"}})}, 4);
}

}  // namespace

// Checks plain functions and values, so the tests share nothing but the currency setting and can
// run in any order. Slots ending in _data supply the rows for the slot of the same name.
class PurchaseOrderDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The bill text below contains "₹120.50", so the symbol and number format must be set
        // first.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // The list goes by the order's own status alone, while the detail falls back to the receipt
    // status when that is empty. With neither to show, the text is PENDING. The tone is the one
    // for the detail's text.
    void statusesAndTones_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("listShown");
        QTest::addColumn<QString>("detailShown");
        QTest::addColumn<int>("tone");
        QTest::newRow("missing") << ""
                                 << ""
                                 << "PENDING"
                                 << "PENDING" << int(StatusTone::Brand);
        // With no status and a receipt status of PARTIAL, the list still says PENDING and the
        // detail says PARTIAL, so the tone is the warning one.
        QTest::newRow("receipt status stands in on the detail")
            << ""
            << "PARTIAL"
            << "PENDING"
            << "PARTIAL" << int(StatusTone::Warning);
        QTest::newRow("received") << "RECEIVED"
                                  << ""
                                  << "RECEIVED"
                                  << "RECEIVED" << int(StatusTone::Success);
        // The order's own status wins: the PARTIAL receipt does not show through a cancelled
        // order.
        QTest::newRow("cancelled") << "CANCELLED"
                                   << "PARTIAL"
                                   << "CANCELLED"
                                   << "CANCELLED" << int(StatusTone::Danger);
        QTest::newRow("unknown shown as sent, in blue") << "ON HOLD"
                                                        << ""
                                                        << "ON HOLD"
                                                        << "ON HOLD" << int(StatusTone::Brand);
    }
    void statusesAndTones() {
        QFETCH(QString, status);
        QFETCH(QString, receipt);
        QFETCH(QString, listShown);
        QFETCH(QString, detailShown);
        QFETCH(int, tone);
        PurchaseOrder o;
        o.status = status;
        o.receiptStatus = receipt;
        QCOMPARE(display::listStatus(o), listShown);
        QCOMPARE(display::detailStatus(o), detailShown);
        // Compared as int because the data column is declared as int; the expected tones are
        // converted the same way.
        QCOMPARE(int(display::statusTone(display::detailStatus(o))), tone);
    }

    void rowAndLineTexts() {
        // Leaves out the ordered quantity and sends an empty delivery date: the first shows as 0,
        // the second drops its part of the line. The received quantity comes as text and is read
        // as a number.
        const PurchaseOrder o = PurchaseOrder::fromJson({{"order_number", "PO-7"},
                                                         {"date", "2026-03-01"},
                                                         {"delivery_date", ""},
                                                         {"received_quantity", "2.5"}});
        QCOMPARE(display::rowSubtitle(o),
                 QStringLiteral("PO-7 • 2026-03-01\nOrdered: 0 • Received: 2.5"));
        // Differs from `o` in the delivery date alone, so the added "Delivery:" part can come from
        // nowhere else.
        PurchaseOrder late = o;
        late.deliveryDate = QStringLiteral("2026-03-09");
        QVERIFY(
            display::rowSubtitle(late).startsWith("PO-7 • 2026-03-01 • Delivery: 2026-03-09\n"));

        const PurchaseOrderLine line = PurchaseOrderLine::fromJson(
            {{"description", "Desk"}, {"pending_quantity", 2.5}, {"net_received_quantity", 3}});
        QCOMPARE(display::pendingLabel(line), QStringLiteral("Desk (Pending 2.5)"));
        // A whole quantity keeps one decimal in this label, 3 becoming "3.0", whereas the row
        // subtitle above writes a plain 0.
        QCOMPARE(display::returnableLabel(line), QStringLiteral("Desk (Returnable 3.0)"));
        // The receipt asks for what is pending, as it is: no rounding up or down.
        QCOMPARE(display::receiptPrefill(line), QStringLiteral("2.5"));
        // A quantity below one is the telling case: rounding would turn 0.4 into 0, or into 1 if
        // rounded up.
        QCOMPARE(display::receiptPrefill(PurchaseOrderLine::fromJson({{"pending_quantity", 0.4}})),
                 QStringLiteral("0.4"));

        PurchaseBill bill;
        bill.date = QStringLiteral("2026-03-02");
        bill.paymentStatus = QStringLiteral("PARTIAL");
        bill.dueAmount = Money::fromString(std::string_view("120.5"));
        // Money is written with two decimals, so 120.5 becomes ₹120.50.
        QCOMPARE(display::billSubtitle(bill), QStringLiteral("2026-03-02 • PARTIAL • Due ₹120.50"));

        // Day and month are padded to two digits, with the day first: 5 April 2024 is 05/04/2024.
        QCOMPARE(display::dateText(QDate(2024, 4, 5)), QStringLiteral("05/04/2024"));
        QCOMPARE(display::dateText(std::nullopt), QStringLiteral("Not set"));
        QCOMPARE(display::rangeText(QDate(2026, 3, 1), QDate(2026, 3, 15)),
                 QStringLiteral("01/03/2026 - 15/03/2026"));
        // The time after the date is ignored, and text that is no date gives an empty optional
        // rather than an invalid QDate.
        QCOMPARE(display::parseDate("2026-03-05T10:00:00"), std::optional(QDate(2026, 3, 5)));
        QCOMPARE(display::parseDate("soon"), std::optional<QDate>());
    }

    // Each row names the offered actions as letters. Receiving goes by the status, returning by
    // goods still held, editing by a pending order without a bill, and deleting also by the role.
    // The advance is offered in every row.
    void actionsByStatusBillsLinesAndRole_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<bool>("linkedBill");
        QTest::addColumn<QString>("net");  // the lines' net received quantities
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("offered");  // R(eceive) T(return) A(dvance) E(dit) D(elete)
        // The linked bill takes away editing and deleting, even for the owner; compare the
        // manager's row without a bill, which has both.
        QTest::newRow("pending with a bill") << "PENDING"
                                             << "" << true << "0"
                                             << "owner"
                                             << "RA";
        // Staff may edit a pending order but not delete it; the next row changes nothing but the
        // role and gains the D.
        QTest::newRow("pending, staff") << "PENDING"
                                        << "" << false << "0"
                                        << "staff"
                                        << "RAE";
        QTest::newRow("pending, manager") << "PENDING"
                                          << "" << false << "0"
                                          << "manager"
                                          << "RAED";
        // Two lines, with 0 and 2 net received: one line with goods is enough to offer a return.
        QTest::newRow("partial with goods in") << "PARTIAL"
                                               << "" << true << "0,2"
                                               << "owner"
                                               << "RTA";
        // The status says received, but with nothing left on either line there is nothing to
        // return.
        QTest::newRow("received, all returned") << "RECEIVED"
                                                << "" << true << "0,0"
                                                << "owner"
                                                << "A";
        QTest::newRow("cancelled") << "CANCELLED"
                                   << "" << false << ""
                                   << "owner"
                                   << "A";
        // The receipt status stands in for the empty one, so the order counts as partly received:
        // receiving stays open, while editing and deleting are gone although no bill is linked.
        QTest::newRow("receipt status partial") << ""
                                                << "PARTIAL" << false << ""
                                                << "owner"
                                                << "RA";
        // A status the rules do not know offers neither receiving nor editing, but the one unit
        // held can still be returned.
        QTest::newRow("unknown status") << "ON HOLD"
                                        << "" << false << "1"
                                        << "owner"
                                        << "TA";
    }
    void actionsByStatusBillsLinesAndRole() {
        QFETCH(QString, status);
        QFETCH(QString, receipt);
        QFETCH(bool, linkedBill);
        QFETCH(QString, net);
        QFETCH(QString, role);
        QFETCH(QString, offered);
        PurchaseOrderDetail d;
        d.order.status = status;
        d.order.receiptStatus = receipt;
        // An empty bill will do, since the rows vary only whether a bill is linked.
        if (linkedBill)
            d.linkedInvoices << PurchaseBill{};
        // Skipping empty parts makes "" an order without lines; otherwise it would give one line
        // with an empty quantity. "0,2" gives two lines.
        for (const QString& n : net.split(u',', Qt::SkipEmptyParts))
            d.items << orderLine(n.toLatin1().constData());
        const display::OrderActions a = display::actionsFor(d, role);
        // Letters are added in the fixed order R, T, A, E, D, so the expected texts must keep that
        // order. Comparing one string shows the whole set of actions when a row fails.
        QString got;
        if (a.receive)
            got += u'R';
        if (a.purchaseReturn)
            got += u'T';
        if (a.payAdvance)
            got += u'A';
        if (a.edit)
            got += u'E';
        if (a.remove)
            got += u'D';
        QCOMPARE(got, offered);
    }

    // Follows one order from typed text to figures to the JSON of a save. The line `added` is
    // never put into the order, so the body has two items.
    void lineFiguresAndTheBodyOfASave() {
        PurchaseOrderEntry order = newOrder();
        DocumentLine& line = order.items[0];
        line.qtyText = QStringLiteral("2");
        line.priceText = QStringLiteral("100");
        line.gstRate = Money(18);
        // 2 × 100 is 200, and 18 % GST adds 36, which makes 236.
        QCOMPARE(line.total(), Money(236));
        DocumentLine free = order.newLine();
        free.qtyText = QStringLiteral("2.5");  // an empty rate counts as 0
        order.items << free;
        // The line without a rate adds 2.5 × 0, so the total stays at 236.
        QCOMPARE(order.totals().grandTotal, Money(236));
        // A result from checkBeforeSave() means the save is blocked, so none is wanted here: a
        // line without a price may be saved.
        QVERIFY(!order.checkBeforeSave());
        // A new line is 1 at GST 0 %; an emptied quantity counts as 0.
        DocumentLine added = order.newLine();
        added.priceText = QStringLiteral("50");
        QCOMPARE(added.total(), Money(50));
        added.qtyText.clear();
        QCOMPARE(added.total(), Money());

        order.notesText = QStringLiteral("  call first ");
        // Numbers and ids go out as text, and the notes lose their outer blanks.
        const QJsonObject body = order.body().toJson();
        QCOMPARE(body.value("vendor_id").toString(), QStringLiteral("4"));
        QCOMPARE(body.value("date").toString(), QStringLiteral("2026-03-01"));
        // toString() gives an empty string for a missing key as well, so this holds whether the
        // unset date is sent empty or left out.
        QCOMPARE(body.value("delivery_date").toString(), QString());
        QCOMPARE(body.value("notes").toString(), QStringLiteral("call first"));
        const QJsonArray items = body.value("items").toArray();
        QCOMPARE(items.size(), 2);
        const QJsonObject first = items.at(0).toObject();
        // A line typed by hand, with no product behind it, is sent with product id "0".
        QCOMPARE(first.value("product_id").toString(), QStringLiteral("0"));
        // Quantities, prices and rates keep at least one decimal in the body: the typed "2" is
        // sent as "2.0".
        QCOMPARE(first.value("quantity").toString(), QStringLiteral("2.0"));
        QCOMPARE(first.value("price").toString(), QStringLiteral("100.0"));
        QCOMPARE(first.value("gst_rate").toString(), QStringLiteral("18.0"));
        // The empty rate is written out as a zero and not as empty text.
        QCOMPARE(items.at(1).toObject().value("price").toString(), QStringLiteral("0.0"));
        QCOMPARE(items.at(1).toObject().value("quantity").toString(), QStringLiteral("2.5"));
    }

    // Covers the ways a quantity can fail to be a positive number: zero, nothing typed, letters,
    // and a negative value.
    void quantitiesThatBlockASave_data() {
        QTest::addColumn<QString>("quantity");
        QTest::newRow("zero") << "0";
        QTest::newRow("empty") << "";
        QTest::newRow("not a number") << "abc";
        QTest::newRow("negative") << "-1";
    }
    void quantitiesThatBlockASave() {
        QFETCH(QString, quantity);
        PurchaseOrderEntry order = newOrder();
        DocumentLine bad = order.newLine();
        bad.qtyText = quantity;
        // Added behind the line the form starts with, so the check has to look past the first
        // line. Its price stays empty, which does not block a save by itself, as the test above
        // shows.
        order.items << bad;
        QVERIFY(order.checkBeforeSave());
    }

    // Two ways a product meets a line: a saved line keeps its own figures and only finds its
    // product again, while a product picked in the form fills the line with the product's figures.
    void savedLinesAndProducts() {
        Product desk;
        desk.id = 9;
        desk.name = QStringLiteral("Desk");
        desk.purchasePrice = Money(250);
        desk.gstRate = Money(12);
        // Price and GST rate differ on purpose from the product's 250 and 12, so that saved and
        // current values can be told apart.
        const PurchaseOrderLine saved = PurchaseOrderLine::fromJson({{"product_id", 9},
                                                                     {"product_name", "Desk"},
                                                                     {"quantity", 3},
                                                                     {"price", 240},
                                                                     {"gst_rate", 7.5}});
        const DocumentLine line = PurchaseOrderEntry::lineFromSaved(saved, {desk});
        // The product is found by its id among those passed in.
        QCOMPARE(line.product->id, 9);
        QCOMPARE(line.descriptionText, QStringLiteral("Desk"));  // no description: the name
        QCOMPARE(line.qtyText, QStringLiteral("3"));
        // The saved 7.5 stays; the product's present rate of 12 does not replace it.
        QCOMPARE(line.gstRate.toString(), QStringLiteral("7.5"));
        // A saved rate outside the business's rates stays a choice.
        const QList<double> choices = gstRateOptions({0, 5, 12, 18, 28}, line.gstRate.toDouble());
        // Five rates and the saved one make six. The 7.5 is sorted in between 5 and 12, so it
        // stands at index 2.
        QCOMPARE(choices.size(), 6);
        QCOMPARE(invoice_display::gstRateText(choices.at(2)), QStringLiteral("7.5%"));
        QCOMPARE(invoice_display::gstRateText(18), QStringLiteral("18%"));

        PurchaseOrderEntry picked = newOrder();
        // Typed before the product is picked: applyProduct() sets description, price and rate but
        // must leave this quantity alone.
        picked.items[0].qtyText = QStringLiteral("4");
        picked.applyProduct(0, desk);
        QCOMPARE(picked.items[0].qtyText, QStringLiteral("4"));
        QCOMPARE(picked.items[0].descriptionText, QStringLiteral("Desk"));
        QCOMPARE(picked.items[0].priceText, QStringLiteral("250"));
        QCOMPARE(picked.items[0].gstRate, Money(12));
        // Id "0" matches no product in the list, so the line stays a free one with just its
        // description.
        QVERIFY(!PurchaseOrderEntry::lineFromSaved(
                     PurchaseOrderLine::fromJson({{"product_id", "0"}, {"description", "Glue"}}),
                     {desk})
                     .product);
    }

    // Rows without a name must still be readable in the reports, and the period needs a default
    // when the user has chosen none.
    void reportTablesAndPeriod() {
        TableModel vendors;
        PurchaseByVendorRow v;
        v.billCount = 2;
        v.totalAmount = Money(1180);
        v.paidAmount = Money(300);
        v.dueAmount = Money(880);
        display::vendorReportTable(vendors, {v});
        QCOMPARE(vendors.rowCount(), 1);
        QCOMPARE(vendors.text(0, 0), QStringLiteral("Unknown Vendor"));
        // The cell holds the amount itself and not a formatted text, so it is compared with a
        // TableCell made from Money.
        QCOMPARE(vendors.cell(0, 4), TableCell(Money(1180)));
        TableModel products;
        PurchaseByProductRow p;
        p.quantity = Money(3);
        display::productReportTable(products, {p});
        QCOMPARE(products.text(0, 0), QStringLiteral("Unknown Product"));
        // The trailing space is part of the text: this row gives nothing to follow the quantity.
        QCOMPARE(products.text(0, 1), QStringLiteral("3 "));

        const QDate today(2026, 3, 15);
        // With no range chosen, the period runs from the first of the current month up to today,
        // here 1 to 15 March.
        QCOMPARE(display::reportPeriod(std::nullopt, today),
                 (std::pair{QDate(2026, 3, 1), QDate(2026, 3, 15)}));
        const std::pair range{QDate(2026, 1, 5), QDate(2026, 2, 7)};
        // A chosen range comes back unchanged, even though it lies wholly before the current
        // month.
        QCOMPARE(display::reportPeriod(range, today), range);
    }
};

QTEST_GUILESS_MAIN(PurchaseOrderDisplayTest)
}  // namespace test_purchase_order_display
#include "test_purchase_order_display.moc"
