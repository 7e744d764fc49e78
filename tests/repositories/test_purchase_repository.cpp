// PurchaseRepository against a running veltrona-server, reached through a
// recording proxy (what was asked) that can go away (offline behaviour).

#include "core/database/local_database.h"
#include "core/platform/preferences.h"
#include "core/repositories/inventory_repository.h"
#include "core/repositories/parties_repository.h"
#include "core/repositories/purchase_repository.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"

#include <QJsonArray>
#include <QtTest>

namespace test_purchase_repository {

namespace {

// One shared object for the whole run; the tests stay apart by working in a new business each.
PurchaseRepository& repo() {
    return PurchaseRepository::instance();
}

// Works for any row type with an id member. Ids are widened to qint64, so rows with int ids
// compare with bill ids as well. Row order is kept.
template <typename T>
QList<qint64> idsOf(const QList<T>& rows) {
    QList<qint64> ids;
    for (const auto& r : rows) ids << r.id;
    return ids;
}

}  // namespace

// Server, proxy and environment are shared by all tests, while newShop gives each one a business
// of its own. Stock and balances therefore start at zero, and the expected figures can be worked
// out from the test alone.
class PurchaseRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    // Both ids belong to the shop made last by newShop and are 0 before that, so a test must call
    // newShop before createBill or anything else that uses them.
    int m_vendorId = 0;
    int m_productId = 0;

    // A new business, signed in, with one vendor and one product without stock.
    test::Shop newShop(const QString& tag) {
        const test::Shop shop = test::newShop(*m_server, tag);
        // Signing in comes before the saves, because they go to the business of the current
        // session.
        test::signInTo(*m_env, shop);
        const PartyBody vendor{.name = "Kisan Supplies"};
        test::run(PartiesRepository::instance().saveVendor(vendor));
        // The id is read back from the list. at(0) is the right row because the new business has
        // just this one vendor; the product below is found the same way.
        m_vendorId = test::run(PartiesRepository::instance().getVendors()).at(0).id;
        const ProductBody product{.name = "Rice 25kg", .purchasePrice = "50"};
        test::run(InventoryRepository::instance().saveProduct(product));
        m_productId = test::run(InventoryRepository::instance().getProducts()).at(0).id;
        return shop;
    }

    // Asks for the list afresh each time, so it sees the effect of the step before. It reads the
    // first vendor and is meaningful just while the shop has one.
    Money vendorBalance() {
        return test::run(PartiesRepository::instance().getVendors()).at(0).balance;
    }
    // Quantities use Money too, as a fixed-point number, so stock compares exactly with Money(10).
    Money stock() { return test::run(InventoryRepository::instance().getProducts()).at(0).stock; }

    // A bill on credit: `quantity` × 50 at 18 %.
    qint64 createBill(const QString& quantity) {
        // Figures go out as text. Ten pieces make 10 × 50 = 500, plus 18 % = 90, so the bill is
        // 590, or 59 a piece.
        const QJsonObject line{{"product_id", QString::number(m_productId)},
                               {"quantity", quantity},
                               {"qty_display", quantity},
                               {"unit_used", "Pcs"},
                               {"price", "50"},
                               {"gst_rate", "18"}};
        const QJsonObject body{{"vendor_id", QString::number(m_vendorId)},
                               {"date", "2024-04-01"},
                               {"due_date", "2024-04-30"},
                               {"vendor_invoice", "V-77"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"items", QJsonArray{line}}};
        // Posted through ApiService and not through PurchaseRepository, so the bill exists on the
        // server without the repository's write methods being involved.
        const QJsonObject reply = test::run(ApiService::instance().post(
            QStringLiteral("/purchase.php?action=create_invoice"), body));
        // Gives 0 when the reply has no invoice or no id, which is why the caller checks for a
        // positive id first.
        return reply.value("invoice").toObject().value("id").toInteger();
    }

    // Looks under the scope of the session signed in now, so it must be asked while the shop in
    // question is still current.
    bool hasSnapshot(const QString& key) const {
        return test::run(LocalDatabase::instance().getSnapshot(
                             key, RepositoryBase::cacheScope(ApiService::instance().baseUrl())))
            .has_value();
    }

private slots:
    // The proxy needs the server's port, and the client gets the proxy's address, so that every
    // request can be recorded or cut off.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
    }

    // Undoes what the previous test left: a stopped proxy and a filled request log.
    void init() {
        m_proxy->start();
        m_proxy->clear();
    }

    // The column names must match the names fetched in the test. The last row has the form of a
    // reply without any figure, which counts as 0 here.
    void availableAdvanceIsReadLeniently_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("advance");
        QTest::newRow("number") << QJsonObject{{"available_advance", 2500.5}} << "2500.5";
        QTest::newRow("text") << QJsonObject{{"available_advance", "2500.50"}} << "2500.5";
        QTest::newRow("not a number") << QJsonObject{{"available_advance", "abc"}} << "0";
        QTest::newRow("null") << QJsonObject{{"available_advance", QJsonValue::Null}} << "0";
        QTest::newRow("missing") << QJsonObject{{"queued", true}} << "0";
    }

    void availableAdvanceIsReadLeniently() {
        QFETCH(QJsonObject, reply);
        QFETCH(QString, advance);
        // A static function of the reply alone, so no server is involved. Comparing as Money makes
        // 2500.5 and "2500.50" the same amount.
        QCOMPARE(PurchaseRepository::availableAdvance(reply), Money::fromString(advance));
    }

    void aBillRaisesStockAndBalanceAndPaymentsLowerTheBalance() {
        newShop(QStringLiteral("bills"));
        const qint64 bill = createBill(QStringLiteral("10"));
        QVERIFY(bill > 0);
        // Ten pieces in, and 10 × 59 = 590 owed to the vendor.
        QCOMPARE(stock(), Money(10));
        QCOMPARE(vendorBalance(), Money(590));

        // Besides checking the bill, this read of page 1 writes the snapshot that the payment
        // below must drop.
        const auto bills = test::run(repo().getPurchaseInvoicesPage(1));
        QCOMPARE(idsOf(bills.data), QList<qint64>{bill});
        QCOMPARE(bills.data[0].dueAmount, Money(590));
        QVERIFY(hasSnapshot("cache_purchase_invoices"));

        m_proxy->clear();
        // One open bill fits in the first page of 200, so the log must hold a single request.
        QCOMPARE(idsOf(test::run(repo().getVendorOpenInvoices(m_vendorId))), QList<qint64>{bill});
        QCOMPARE(m_proxy->requests(),
                 QStringList{QStringLiteral("GET /erp/api/purchase.php?action=invoices&vendor_id=%1"
                                            "&open_only=1&page=1&limit=200")
                                 .arg(m_vendorId)});

        test::run(repo().recordPurchasePayment(int(bill), "UPI", "2024-04-02", Money(200)));
        QVERIFY(!hasSnapshot("cache_purchase_invoices"));
        // 590 − 200 = 390. The bill shows the same rest and turns PARTIAL.
        QCOMPARE(vendorBalance(), Money(390));
        const PurchaseBill paidPart = test::run(repo().getPurchaseInvoicesPage(1)).data.at(0);
        QCOMPARE(paidPart.paymentStatus, QStringLiteral("PARTIAL"));
        QCOMPARE(paidPart.dueAmount, Money(390));

        // A payment of nothing is refused and changes nothing.
        QVERIFY(
            !test::errorOf(repo().recordPurchasePayment(int(bill), "Cash", "2024-04-03", Money(0)))
                 .isEmpty());
        // Paying exactly 390 brings the balance to 0, which also shows that the refused payment of
        // nothing left no trace. A paid bill then drops out of the open ones.
        test::run(repo().recordPurchasePayment(int(bill), "Cash", "2024-04-03", Money(390)));
        QCOMPARE(vendorBalance(), Money(0));
        QVERIFY(test::run(repo().getVendorOpenInvoices(m_vendorId)).isEmpty());

        // The payments dropped the snapshot, so it is written again here; otherwise the check
        // after the advance would prove nothing.
        test::run(repo().getPurchaseInvoicesPage(1));
        const std::optional<Money> advance = test::run(repo().recordVendorAdvance(
            m_vendorId, Money::fromString("2500.5"), "Cash", "2024-04-04", "Advance for May"));
        // No bill is open any more, so the whole advance is still available.
        QCOMPARE(advance, std::optional(Money::fromString("2500.5")));
        QVERIFY(!hasSnapshot("cache_purchase_invoices"));

        // Kept offline: no figure, rather than an available advance of 0.
        m_proxy->stop();
        const std::optional<Money> queued = test::run(repo().recordVendorAdvance(
            m_vendorId, Money(100), "Cash", "2024-04-05", "Kept offline"));
        QVERIFY(!queued.has_value());
    }

    void ordersAreReceivedAndReturned() {
        newShop(QStringLiteral("orders"));
        // The order asks for ten pieces at 50 plus 18 %, so its total is 590. The line has no
        // description of its own.
        const PurchaseOrderBody order{.vendorId = QString::number(m_vendorId),
                                      .date = "2024-04-01",
                                      .deliveryDate = "",
                                      .notes = "Urgent",
                                      .items = {{.productId = QString::number(m_productId),
                                                 .description = "",
                                                 .quantity = Money(10),
                                                 .price = Money(50),
                                                 .gstRate = Money(18)}}};
        const PurchaseOrderSaved saved = test::run(repo().savePurchaseOrder(order));
        QVERIFY(saved.id > 0);
        QVERIFY(saved.orderNumber.startsWith(QStringLiteral("PO")));
        // Reads the saved order back from the list and writes the orders snapshot that receiving
        // goods must drop.
        const auto orders = test::run(repo().getPurchaseOrdersPage(1));
        QCOMPARE(orders.data.size(), 1);
        const int orderId = orders.data[0].id;
        QCOMPARE(orderId, saved.id);
        QCOMPARE(orders.data[0].total, Money(590));
        QVERIFY(hasSnapshot("cache_purchase_orders"));

        PurchaseOrderDetail detail = test::run(repo().getPurchaseOrder(orderId));
        QCOMPARE(detail.order.status, QStringLiteral("PENDING"));
        QCOMPARE(detail.items.size(), 1);
        // With an empty description the line is titled by its product's name.
        QCOMPARE(detail.items[0].title(), QStringLiteral("Rice 25kg"));
        QCOMPARE(detail.items[0].pendingQuantity, Money(10));
        QVERIFY(detail.linkedInvoices.isEmpty());
        // Receipts and returns name a line of the order by this id, not the product.
        const int itemId = detail.items[0].id;

        // Receiving 6 of 10: a bill, stock in, the vendor owes more.
        const OrderLineQuantity receipt{itemId, Money(6)};
        // 6 × 59 = 354 is billed, and the answer carries that bill. No advance was paid in this
        // shop, so none is applied.
        const GoodsReceipt received = test::run(repo().receiveGoods(
            orderId, "2024-04-05", "V-9", "Credit", "2024-04-05", "", Money(), {receipt}));
        QVERIFY(received.bill.has_value());
        QCOMPARE(received.bill->total, Money(354));
        QCOMPARE(received.advanceApplied, Money());
        // Receiving goods changes the status shown in the list of orders, so the cached list may
        // not stay.
        QVERIFY(!hasSnapshot("cache_purchase_orders"));
        QCOMPARE(stock(), Money(6));
        QCOMPARE(vendorBalance(), Money(354));
        detail = test::run(repo().getPurchaseOrder(orderId));
        // Six of ten have come, so the order is PARTIAL and now links to the bill that the receipt
        // made.
        QCOMPARE(detail.order.status, QStringLiteral("PARTIAL"));
        QCOMPARE(detail.linkedInvoices.size(), 1);
        QCOMPARE(detail.linkedInvoices[0].id, received.bill->id);
        QCOMPARE(detail.items[0].netReceivedQuantity, Money(6));

        // Receiving more than is pending is refused.
        const OrderLineQuantity tooMuch{itemId, Money(5)};
        // 10 − 6 leaves 4 pending, so 5 is one too many. The stock of 4 after the return below
        // also shows that this refusal booked nothing.
        QVERIFY(!test::errorOf(repo().receiveGoods(orderId, "2024-04-06", "", "Credit",
                                                   "2024-04-06", "", Money(), {tooMuch}))
                     .isEmpty());

        // Returning 2: stock out, a debit note, the balance down by 2 × 59.
        test::run(repo().getDebitNotesPage(1));
        const OrderLineQuantity back{itemId, Money(2)};
        const PurchaseReturnResult returned =
            test::run(repo().createPurchaseReturn(orderId, "2024-04-07", "Damaged", {back}));
        QVERIFY(!returned.debitNumber.isEmpty());
        // The debit notes were read just before the return, while the list was still empty; that
        // read wrote the snapshot whose absence is checked here.
        QVERIFY(!hasSnapshot("cache_debit_notes"));
        // Stock goes 6 − 2 = 4 and the balance 354 − 118 = 236, and the debit note is for the same
        // 118.
        QCOMPARE(stock(), Money(4));
        QCOMPARE(vendorBalance(), Money(236));
        const auto notes = test::run(repo().getDebitNotesPage(1));
        QCOMPARE(notes.data.size(), 1);
        QCOMPARE(notes.data[0].debitNumber, returned.debitNumber);
        QCOMPARE(notes.data[0].amount, Money(118));

        // An order with goods received cannot be deleted; an unknown one is not found.
        QVERIFY(!test::errorOf(repo().deletePurchaseOrder(orderId)).isEmpty());
        QCOMPARE(test::errorOf(repo().getPurchaseOrder(999999)),
                 QStringLiteral("Purchase order not found (id=999999)"));
    }

    // More rows than one reply may carry (the server caps a page at 500):
    // a vendor's 600 unpaid bills come page after page, the first request as
    // before; each report of 600 rows comes whole.
    void wholeListsOfSixHundred() {
        const test::Shop shop = newShop(QStringLiteral("many-bills"));
        SqliteDb db;
        // Writing straight to the server's file avoids 1200 bills sent one by one. None of this
        // appears in the proxy's log.
        db.open(m_server->dbPath());
        // All the inserts share one commit, which keeps the loops fast and shows the server the
        // finished set at once.
        db.exec("BEGIN");
        // The 600 bills of the shop's own vendor are for 10000 paise, Money(100), with nothing
        // paid. Their March date keeps them out of the May reports.
        for (int i = 1; i <= 600; ++i)
            db.execute(
                "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, date, "
                "total_paise) VALUES (?, ?, ?, '2024-03-01', 10000)",
                {shop.businessId, QStringLiteral("OPEN-%1").arg(i), m_vendorId});
        // The second set gives each of 600 new vendors one bill dated in May. It is paid in full,
        // so nothing is due on it.
        for (int i = 1; i <= 600; ++i) {
            db.execute("INSERT INTO parties (business_id, type, name) VALUES (?, 'vendor', ?)",
                       {shop.businessId, QStringLiteral("Mill %1").arg(i)});
            // Has to be read before the next insert, because the database reports just the latest
            // row's id.
            const qint64 vendor = db.lastInsertRowId();
            // Amounts grow with i, so vendor 600 has the largest, 60000 paise or Money(600), and
            // can be recognised at the top of the report.
            db.execute(
                "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, date, "
                "total_paise, paid_paise) VALUES (?, ?, ?, '2024-05-10', ?, ?)",
                {shop.businessId, QStringLiteral("MAY-%1").arg(i), vendor, i * 100, i * 100});
            // By now the last inserted row is the bill, so this id ties the line to it. The
            // product ids differ for each i, so that the product report gets 600 rows, and kScale
            // stands for a quantity of one.
            db.execute(
                "INSERT INTO purchase_bill_items (bill_id, position, product_id, "
                "product_name, quantity_micro, qty_display_micro, price_micro, "
                "total_paise) VALUES (?, 0, ?, ?, ?, ?, 1000000, ?)",
                {db.lastInsertRowId(), 100000 + i, QStringLiteral("Grain %1").arg(i), Money::kScale,
                 Money::kScale, i * 100});
        }
        db.exec("COMMIT");

        m_proxy->clear();
        const QList<PurchaseBill> open = test::run(repo().getVendorOpenInvoices(m_vendorId));
        QCOMPARE(open.size(), 600);
        const QList<qint64> ids = idsOf(open);
        // Distinct ids show that no page came twice, which the count alone would not.
        QCOMPARE(QSet<qint64>(ids.begin(), ids.end()).size(), 600);
        QCOMPARE(open.first().dueAmount, Money(100));
        // The vendor's id fills %1 first and the page number then fills %2.
        const QString asked = QStringLiteral(
            "GET /erp/api/purchase.php?action=invoices&vendor_id=%1&open_only=1&page=%2&limit=200");
        // 600 rows are three full pages of 200, and no fourth request may follow to find the end.
        QCOMPARE(m_proxy->requests(),
                 (QStringList{asked.arg(m_vendorId).arg(1), asked.arg(m_vendorId).arg(2),
                              asked.arg(m_vendorId).arg(3)}));

        // May covers just the second set of bills. The shop's first vendor, with bills in March
        // alone, would otherwise make a 601st row.
        const QList<PurchaseByVendorRow> byVendor =
            test::run(repo().getPurchaseReportByVendor("2024-05-01", "2024-05-31"));
        QCOMPARE(byVendor.size(), 600);
        // The row with the largest amount comes first.
        QCOMPARE(byVendor.first().vendorName, QStringLiteral("Mill 600"));
        QCOMPARE(byVendor.first().totalAmount, Money(600));
        // The bill was stored with as much paid as its total.
        QCOMPARE(byVendor.first().dueAmount, Money());
        const QList<PurchaseByProductRow> byProduct =
            test::run(repo().getPurchaseReportByProduct("2024-05-01", "2024-05-31"));
        QCOMPARE(byProduct.size(), 600);
        QCOMPARE(byProduct.first().productName, QStringLiteral("Grain 600"));
        QCOMPARE(byProduct.first().quantity, Money(1));
    }

    void filteredListsStayOutOfTheCaches() {
        newShop(QStringLiteral("filters"));
        // One bill and one expense are enough to tell a cached row from an empty answer later on.
        createBill(QStringLiteral("1"));
        const QJsonObject expense{{"amount", "250"},
                                  {"category", "Rent"},
                                  {"description", "April rent"},
                                  {"payment_mode", "Cash"},
                                  {"date", "2024-04-01"}};
        test::run(ApiService::instance().post(QStringLiteral("/purchase.php?action=add_expense"),
                                              expense));
        // These reads without filters fill the three caches. The orders list is empty, which is
        // cached as well.
        QCOMPARE(test::run(repo().getExpensesPage(1)).data.size(), 1);
        QCOMPARE(test::run(repo().getPurchaseInvoicesPage(1)).data.size(), 1);
        QCOMPARE(test::run(repo().getPurchaseOrdersPage(1)).data.size(), 0);

        m_proxy->clear();
        // The text goes out trimmed and the status trimmed and in upper case, while the empty end
        // date is left out of the request altogether.
        test::run(repo().getPurchaseOrdersPage(1, " rice ", " pending ", "2024-04-01", ""));
        QCOMPARE(m_proxy->requests(),
                 QStringList{"GET /erp/api/purchase.php?action=purchase_orders&page=1&limit=50"
                             "&query=rice&status=PENDING&from=2024-04-01"});

        m_proxy->stop();
        // The unfiltered first pages were cached, so they answer offline.
        QVERIFY(test::run(repo().getExpensesPage(1)).fromCache);
        QCOMPARE(test::run(repo().getPurchaseInvoicesPage(1)).data.size(), 1);
        // A status of blanks counts as no filter, so this is still the cached list, though an
        // empty one.
        QVERIFY(test::run(repo().getPurchaseOrdersPage(1, "", "  ")).fromCache);
        const QString offline = QStringLiteral("Cannot connect to server.");
        // Each filter on its own, be it status, end date or text, keeps the cache from answering,
        // since the cached rows are those of the unfiltered list.
        QCOMPARE(test::errorOf(repo().getPurchaseOrdersPage(1, "", "RECEIVED")), offline);
        QCOMPARE(test::errorOf(repo().getPurchaseOrdersPage(1, "", "", "", "2024-04-30")), offline);
        QCOMPARE(test::errorOf(repo().getExpensesPage(1, "rent")), offline);
        // Open bills and reports have no offline copy at all, even though this vendor's bill is in
        // the cached invoice list.
        QCOMPARE(test::errorOf(repo().getVendorOpenInvoices(m_vendorId)), offline);
        QCOMPARE(test::errorOf(repo().getPurchaseReportByVendor("2024-04-01", "2024-04-30")),
                 offline);
    }
};

QTEST_GUILESS_MAIN(PurchaseRepositoryTest)

}  // namespace test_purchase_repository

#include "test_purchase_repository.moc"
