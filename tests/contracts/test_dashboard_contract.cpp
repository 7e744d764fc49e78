// The dashboard's two reads against a running veltrona-server: a business
// seeded with a customer, a vendor, products, invoices, a payment, a bill,
// an expense and an order, read through the repositories into the typed
// models. A reply key renamed on either side leaves a figure at its default
// and fails here.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/repositories/dashboard_repository.h"
#include "core/repositories/sales_repository.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

namespace test_dashboard_contract {

namespace {

QString iso(const QDate& date) {
    return date.toString(Qt::ISODate);
}

InvoiceRequest invoiceBody(qint64 customer, qint64 product, const QDate& date, const QString& qty) {
    InvoiceRequest r;
    r.customerId = customer;
    r.date = date;
    r.invoiceType = QStringLiteral("TAX_INVOICE");
    r.paymentMode = QStringLiteral("Credit");
    r.roundOff = false;
    InvoiceRequest::Line line;
    line.productId = product;
    line.quantity = Money::fromString(qty);
    line.qtyDisplay = line.quantity;
    line.unitUsed = QStringLiteral("Pcs");
    line.price = 100;
    line.gstRate = 18;
    r.lines << line;
    return r;
}

}  // namespace

class DashboardContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    QDate m_today;
    qint64 m_todayInvoice = 0;
    qint64 m_oldInvoice = 0;

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(5000, 10000);
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
        m_shop = test::newShop(*m_server, QStringLiteral("meera"));
        test::signInTo(*m_env, m_shop);
        // The server's own day, as it dates the period.
        m_today = QDateTime::currentDateTime().date();

        const qint64 customer =
            m_server
                ->post("/parties.php?action=add", {{"type", "customer"}, {"name", "Meera Stores"}},
                       m_shop.token)
                .json.value("customer")
                .toObject()
                .value("id")
                .toInteger();
        const qint64 vendor =
            m_server
                ->post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Kiran Supplies"}},
                       m_shop.token)
                .json.value("vendor")
                .toObject()
                .value("id")
                .toInteger();
        QVERIFY(customer > 0);
        QVERIFY(vendor > 0);

        SqliteDb db;
        db.open(m_server->dbPath());
        const qint64 business = m_shop.businessId;
        db.execute(
            "INSERT INTO products (business_id, name, hsn_code, unit, purchase_price_paise,"
            " stock_micro, track_stock) VALUES (?, 'Soap', '3401', 'Pcs', 5000, 0, 0)",
            {business});
        const qint64 soap = db.lastInsertRowId();
        // 2.5 Kg left of a product that alerts at 5.
        db.execute(
            "INSERT INTO products (business_id, name, hsn_code, unit, purchase_price_paise,"
            " stock_micro, track_stock, low_stock_alert_micro)"
            " VALUES (?, 'Rice', '1006', 'Kg', 4000, 2500000, 1, 5000000)",
            {business});
        // ₹50 billed by the vendor today, unpaid (owed to the vendor, as the
        // server keeps it); ₹20 spent today by UPI.
        db.execute(
            "INSERT INTO purchase_bills (business_id, bill_number, vendor_id, party_name,"
            " date, total_paise, subtotal_paise) VALUES (?, 'B-1', ?, 'Kiran Supplies', ?,"
            " 5000, 5000)",
            {business, vendor, iso(m_today)});
        db.execute("UPDATE parties SET balance_paise = 5000 WHERE id = ?", {vendor});
        db.execute(
            "INSERT INTO expenses (business_id, date, category, payment_mode, amount_paise)"
            " VALUES (?, ?, 'Tea', 'UPI', 2000)",
            {business, iso(m_today)});

        SalesRepository& sales = SalesRepository::instance();
        // Today: 2 × 100 at 18 % = 236, of which 100 paid in cash.
        m_todayInvoice =
            test::run(sales.saveInvoice(invoiceBody(customer, soap, m_today, "2"))).value().id;
        // Forty days ago: 118, unpaid, so overdue.
        m_oldInvoice =
            test::run(sales.saveInvoice(invoiceBody(customer, soap, m_today.addDays(-40), "1")))
                .value()
                .id;
        QVERIFY(m_todayInvoice > 0);
        QVERIFY(m_oldInvoice > 0);
        test::run(sales.recordPayment(int(m_todayInvoice), QStringLiteral("Cash"), iso(m_today),
                                      Money(100)));
        const QJsonObject order{
            {"customer_id", QString::number(customer)},
            {"date", iso(m_today)},
            {"is_inter_state", "0"},
            {"notes", ""},
            {"items", invoiceBody(customer, soap, m_today, "1").toJson().value("items").toArray()}};
        test::run(ApiService::instance().post("/sales.php?action=create_order", order));
    }

    void summaryOfToday() {
        const DashboardSummary s =
            test::run(DashboardRepository::instance().getSummary(QStringLiteral("today")));
        QCOMPARE(s.period, QStringLiteral("today"));
        QCOMPARE(s.dateFrom, m_today);
        QCOMPARE(s.dateTo, m_today);
        // Sales before GST: 2 × 100.
        QCOMPARE(s.periodSales, Money(200));
        QCOMPARE(s.periodPurchase, Money(50));
        QCOMPARE(s.periodExpenses, Money(20));
        // The profit and loss's net: the bill's 50 brought in no stock (it
        // names no goods), so it is all cost of the goods sold; the soap
        // keeps no stock, so its purchase price costs nothing of its own.
        QCOMPARE(s.periodProfit, Money(200 - 50 - 20));
        QCOMPARE(s.cashBalance, Money(100));
        QCOMPARE(s.bankBalance, Money(-20));
        QCOMPARE(s.receivable, Money(136 + 118));
        QCOMPARE(s.payable, Money(50));
        QCOMPARE(s.pendingOrders, 1);

        QCOMPARE(s.lowStock.size(), 1);
        QCOMPARE(s.lowStock[0].name, QStringLiteral("Rice"));
        QCOMPARE(s.lowStock[0].levelText(), QStringLiteral("Stock: 2.5 Kg"));

        // Seven days to today, oldest first; only today sold anything.
        QVERIFY(s.revenueTrend.has_value());
        QCOMPARE(s.revenueTrend->size(), 7);
        QCOMPARE(s.revenueTrend->first().date, iso(m_today.addDays(-6)));
        QCOMPARE(s.revenueTrend->last().date, iso(m_today));
        QCOMPARE(s.revenueTrend->last().total, Money(200));
        QCOMPARE(s.revenueTrend->first().total, Money(0));

        QCOMPARE(s.topCustomers.size(), 1);
        QCOMPARE(s.topCustomers[0].name, QStringLiteral("Meera Stores"));
        QCOMPARE(s.topCustomers[0].total, Money(236));

        // Newest first; the status as the server words it.
        QCOMPARE(s.recentInvoices.size(), 2);
        const RecentInvoice& latest = s.recentInvoices[0];
        QCOMPARE(latest.id, m_todayInvoice);
        QVERIFY(!latest.invoiceNumber.isEmpty());
        QCOMPARE(latest.partyName, QStringLiteral("Meera Stores"));
        QCOMPARE(latest.date, m_today);
        QCOMPARE(latest.total, Money(236));
        QCOMPARE(latest.status, QStringLiteral("PARTIAL"));
        QCOMPARE(dashboard::invoiceStatusTone(latest.status), StatusTone::Warning);
        QCOMPARE(s.recentInvoices[1].id, m_oldInvoice);
        QCOMPARE(s.recentInvoices[1].status, QStringLiteral("UNPAID"));
    }

    void aLongerPeriodSpansItsDays() {
        const DashboardSummary s =
            test::run(DashboardRepository::instance().getSummary(QStringLiteral("week")));
        QCOMPARE(s.period, QStringLiteral("week"));
        QCOMPARE(s.dateFrom, m_today.addDays(-6));
        QCOMPARE(s.dateTo, m_today);
        QCOMPARE(dashboard::periodDateText(s.period, s.dateFrom, s.dateTo),
                 iso(m_today.addDays(-6)) + QStringLiteral(" → ") + iso(m_today));
    }

    void overdueList() {
        // The dashboard asks for the count alone.
        QCOMPARE(test::run(SalesRepository::instance().getOverdueCount()), 1);
        const PaginatedResult<OverdueInvoice> overdue =
            test::run(SalesRepository::instance().getOverdueInvoicesPage(1, {}));
        QCOMPARE(overdue.total, 1);
        const QList<OverdueInvoice>& rows = overdue.data;
        QCOMPARE(rows.size(), 1);
        const OverdueInvoice& r = rows[0];
        QCOMPARE(r.id, m_oldInvoice);
        QVERIFY(r.customerId > 0);
        QCOMPARE(r.partyName, QStringLiteral("Meera Stores"));
        QVERIFY(!r.invoiceNumber.isEmpty());
        QCOMPARE(r.date, m_today.addDays(-40));
        QVERIFY(!r.dueDate.isValid());
        QCOMPARE(r.total, Money(118));
        QCOMPARE(r.dueAmount, Money(118));
        QCOMPARE(r.daysOverdue, 40);
    }
};

QTEST_MAIN(DashboardContractTest)

}  // namespace test_dashboard_contract

#include "test_dashboard_contract.moc"
