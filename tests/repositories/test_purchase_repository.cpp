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

PurchaseRepository& repo() {
    return PurchaseRepository::instance();
}

QList<qint64> idsOf(const QList<QJsonObject>& rows) {
    QList<qint64> ids;
    for (const auto& r : rows) ids << r.value("id").toInteger();
    return ids;
}

Money moneyOf(const QJsonValue& v) {
    return Money::fromDouble(v.toDouble());
}

}  // namespace

class PurchaseRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    int m_vendorId = 0;
    int m_productId = 0;

    // A new business, signed in, with one vendor and one product without stock.
    void newShop(const QString& tag) {
        test::signInTo(*m_env, test::newShop(*m_server, tag));
        const QJsonObject vendor{{"name", "Kisan Supplies"}};
        test::run(PartiesRepository::instance().saveVendor(vendor));
        m_vendorId = test::run(PartiesRepository::instance().getVendors()).at(0).id;
        const QJsonObject product{{"name", "Rice 25kg"}, {"purchase_price", "50"}};
        test::run(InventoryRepository::instance().saveProduct(product));
        m_productId = test::run(InventoryRepository::instance().getProducts()).at(0).id;
    }

    Money vendorBalance() {
        return test::run(PartiesRepository::instance().getVendors()).at(0).balance;
    }
    Money stock() { return test::run(InventoryRepository::instance().getProducts()).at(0).stock; }

    // A bill on credit: `quantity` × 50 at 18 %.
    qint64 createBill(const QString& quantity) {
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
        const QJsonObject reply = test::run(ApiService::instance().post(
            QStringLiteral("/purchase.php?action=create_invoice"), body));
        return reply.value("invoice").toObject().value("id").toInteger();
    }

    bool hasSnapshot(const QString& key) const {
        return test::run(LocalDatabase::instance().getSnapshot(
                             key, RepositoryBase::cacheScope(ApiService::instance().baseUrl())))
            .has_value();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
    }

    void init() {
        m_proxy->start();
        m_proxy->clear();
    }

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
        QCOMPARE(PurchaseRepository::availableAdvance(reply), Money::fromString(advance));
    }

    void aBillRaisesStockAndBalanceAndPaymentsLowerTheBalance() {
        newShop(QStringLiteral("bills"));
        const qint64 bill = createBill(QStringLiteral("10"));
        QVERIFY(bill > 0);
        QCOMPARE(stock(), Money(10));
        QCOMPARE(vendorBalance(), Money(590));

        const auto bills = test::run(repo().getPurchaseInvoicesPage(1));
        QCOMPARE(idsOf(bills.data), QList<qint64>{bill});
        QCOMPARE(moneyOf(bills.data[0].value("due_amount")), Money(590));
        QVERIFY(hasSnapshot("cache_purchase_invoices"));

        m_proxy->clear();
        QCOMPARE(idsOf(test::run(repo().getVendorOpenInvoices(m_vendorId))), QList<qint64>{bill});
        QCOMPARE(m_proxy->requests(),
                 QStringList{QStringLiteral("GET /erp/api/purchase.php?action=invoices&vendor_id=%1"
                                            "&open_only=1&page=1&limit=200")
                                 .arg(m_vendorId)});

        test::run(repo().recordPurchasePayment(int(bill), "UPI", "2024-04-02", Money(200)));
        QVERIFY(!hasSnapshot("cache_purchase_invoices"));
        QCOMPARE(vendorBalance(), Money(390));
        const QJsonObject paidPart = test::run(repo().getPurchaseInvoicesPage(1)).data.at(0);
        QCOMPARE(paidPart.value("payment_status").toString(), QStringLiteral("PARTIAL"));
        QCOMPARE(moneyOf(paidPart.value("due_amount")), Money(390));

        // A payment of nothing is refused and changes nothing.
        QVERIFY(
            !test::errorOf(repo().recordPurchasePayment(int(bill), "Cash", "2024-04-03", Money(0)))
                 .isEmpty());
        test::run(repo().recordPurchasePayment(int(bill), "Cash", "2024-04-03", Money(390)));
        QCOMPARE(vendorBalance(), Money(0));
        QVERIFY(test::run(repo().getVendorOpenInvoices(m_vendorId)).isEmpty());

        test::run(repo().getPurchaseInvoicesPage(1));
        const std::optional<Money> advance = test::run(repo().recordVendorAdvance(
            m_vendorId, Money::fromString("2500.5"), "Cash", "2024-04-04", "Advance for May"));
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
        const QJsonObject line{{"product_id", QString::number(m_productId)},
                               {"description", ""},
                               {"quantity", "10"},
                               {"price", "50"},
                               {"gst_rate", "18"}};
        const QJsonObject order{{"vendor_id", QString::number(m_vendorId)},
                                {"date", "2024-04-01"},
                                {"delivery_date", ""},
                                {"notes", "Urgent"},
                                {"items", QJsonArray{line}}};
        QVERIFY(test::run(repo().savePurchaseOrder(order)).value("success").toBool());
        const auto orders = test::run(repo().getPurchaseOrdersPage(1));
        QCOMPARE(orders.data.size(), 1);
        const int orderId = int(orders.data[0].value("id").toInteger());
        QVERIFY(hasSnapshot("cache_purchase_orders"));

        QJsonObject detail = test::run(repo().getPurchaseOrder(orderId));
        QCOMPARE(detail.value("order").toObject().value("status").toString(),
                 QStringLiteral("PENDING"));
        const QJsonArray items = detail.value("items").toArray();
        QCOMPARE(items.size(), 1);
        QVERIFY(detail.value("linked_invoices").toArray().isEmpty());
        const qint64 itemId = items[0].toObject().value("id").toInteger();

        // Receiving 6 of 10: a bill, stock in, the vendor owes more.
        const QJsonObject receipt{{"order_item_id", itemId}, {"quantity", 6}};
        const QJsonObject received = test::run(repo().receiveGoods(
            orderId, "2024-04-05", "V-9", "Credit", "2024-04-05", "", Money(), {receipt}));
        QVERIFY(received.value("success").toBool());
        QVERIFY(!hasSnapshot("cache_purchase_orders"));
        QCOMPARE(stock(), Money(6));
        QCOMPARE(vendorBalance(), Money(354));
        detail = test::run(repo().getPurchaseOrder(orderId));
        QCOMPARE(detail.value("order").toObject().value("status").toString(),
                 QStringLiteral("PARTIAL"));
        QCOMPARE(detail.value("linked_invoices").toArray().size(), 1);

        // Receiving more than is pending is refused.
        const QJsonObject tooMuch{{"order_item_id", itemId}, {"quantity", 5}};
        QVERIFY(!test::errorOf(repo().receiveGoods(orderId, "2024-04-06", "", "Credit",
                                                   "2024-04-06", "", Money(), {tooMuch}))
                     .isEmpty());

        // Returning 2: stock out, a debit note, the balance down by 2 × 59.
        test::run(repo().getDebitNotesPage(1));
        const QJsonObject back{{"order_item_id", itemId}, {"quantity", 2}};
        const QJsonObject returned =
            test::run(repo().createPurchaseReturn(orderId, "2024-04-07", "Damaged", {back}));
        QVERIFY(!returned.value("debit_number").toString().isEmpty());
        QVERIFY(!hasSnapshot("cache_debit_notes"));
        QCOMPARE(stock(), Money(4));
        QCOMPARE(vendorBalance(), Money(236));
        const auto notes = test::run(repo().getDebitNotesPage(1));
        QCOMPARE(notes.data.size(), 1);

        // An order with goods received cannot be deleted; an unknown one is not found.
        QVERIFY(!test::errorOf(repo().deletePurchaseOrder(orderId)).isEmpty());
        QCOMPARE(test::errorOf(repo().getPurchaseOrder(999999)),
                 QStringLiteral("Purchase order not found (id=999999)"));
    }

    void filteredListsStayOutOfTheCaches() {
        newShop(QStringLiteral("filters"));
        createBill(QStringLiteral("1"));
        const QJsonObject expense{{"amount", "250"},
                                  {"category", "Rent"},
                                  {"description", "April rent"},
                                  {"payment_mode", "Cash"},
                                  {"date", "2024-04-01"}};
        test::run(ApiService::instance().post(QStringLiteral("/purchase.php?action=add_expense"),
                                              expense));
        QCOMPARE(test::run(repo().getExpensesPage(1)).data.size(), 1);
        QCOMPARE(test::run(repo().getPurchaseInvoicesPage(1)).data.size(), 1);
        QCOMPARE(test::run(repo().getPurchaseOrdersPage(1)).data.size(), 0);

        m_proxy->clear();
        test::run(repo().getPurchaseOrdersPage(1, " rice ", " pending ", "2024-04-01", ""));
        QCOMPARE(m_proxy->requests(),
                 QStringList{"GET /erp/api/purchase.php?action=purchase_orders&page=1&limit=50"
                             "&query=rice&status=PENDING&from=2024-04-01"});

        m_proxy->stop();
        QVERIFY(test::run(repo().getExpensesPage(1)).fromCache);
        QCOMPARE(test::run(repo().getPurchaseInvoicesPage(1)).data.size(), 1);
        QVERIFY(test::run(repo().getPurchaseOrdersPage(1, "", "  ")).fromCache);
        const QString offline = QStringLiteral("Cannot connect to server.");
        QCOMPARE(test::errorOf(repo().getPurchaseOrdersPage(1, "", "RECEIVED")), offline);
        QCOMPARE(test::errorOf(repo().getPurchaseOrdersPage(1, "", "", "", "2024-04-30")), offline);
        QCOMPARE(test::errorOf(repo().getExpensesPage(1, "rent")), offline);
        QCOMPARE(test::errorOf(repo().getVendorOpenInvoices(m_vendorId)), offline);
        QCOMPARE(test::errorOf(repo().getPurchaseReportByVendor("2024-04-01", "2024-04-30")),
                 offline);
    }
};

QTEST_GUILESS_MAIN(PurchaseRepositoryTest)

}  // namespace test_purchase_repository

#include "test_purchase_repository.moc"
