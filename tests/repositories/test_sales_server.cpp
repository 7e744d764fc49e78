// SalesRepository against a running veltrona-server: every sales document
// kind created, listed, read, changed, paid and deleted through the
// repository, and the offline behaviour with the server stopped.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/repositories/sales_repository.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

namespace test_sales_server {

namespace {

// Drives the sales repository through real HTTP calls and checks what later reads return, not only
// what each call answers. Two shops are set up once and shared by the tests, which run in
// declaration order; every test starts signed in as the first shop. Rows that one test leaves
// behind are still there for the next, so counts and exact lists depend on the cleanup each test
// does at its end. The helpers above the class build request bodies and reduce listed rows to ids,
// and the class helpers create shops, switch sessions and send raw requests for documents the
// tests do not create through the repository. The last test compares lists read online with those
// served after the server stops, then replays the queued writes.
SalesRepository& repo() {
    return SalesRepository::instance();
}

// One business with its owner's session, a customer and a product.
struct Shop {
    // Together with the business id this forms the session scope set at sign-in.
    QString email;
    QString token;
    qint64 businessId = 0;
    qint64 customerId = 0;
    qint64 productId = 0;
};

// Builds a one-line invoice at 18 % GST, so the expected total is quantity × price × 1.18; "2" at
// "100" gives 236. Quantity and price come in as text and are parsed into Money.
InvoiceRequest invoiceBody(const Shop& shop, const QString& qty, const QString& price,
                           const QString& notes = {}) {
    InvoiceRequest r;
    r.customerId = shop.customerId;
    r.date = QDate(2024, 4, 1);
    r.invoiceType = QStringLiteral("TAX_INVOICE");
    r.paymentMode = QStringLiteral("Credit");
    r.roundOff = false;
    r.notes = notes;
    InvoiceRequest::Line l;
    l.productId = shop.productId;
    // Both quantities get the same value because the line is billed in Pcs, the unit the product
    // was inserted with.
    l.quantity = l.qtyDisplay = Money::fromString(qty);
    l.unitUsed = QStringLiteral("Pcs");
    l.price = Money::fromString(price);
    l.gstRate = Money(18);
    r.lines << l;
    return r;
}

// The price is fixed at 100 with 18 % tax, so each unit adds 118 to the total. The two flags
// choose between quotation, proforma and order on one shared request type.
SalesDocRequest quoteBody(const Shop& shop, bool proforma, const QString& qty, bool order = false) {
    SalesDocRequest r;
    r.order = order;
    r.customerId = shop.customerId;
    r.date = QDate(2024, 4, 1);
    r.isProforma = proforma;
    r.notes = QStringLiteral("Thanks");
    r.lines << SalesDocRequest::Line{shop.productId, Money::fromString(qty), Money(100), Money(18)};
    return r;
}

// Keeps the order of the rows, so comparing two results also compares how the lists were sorted.
QList<qint64> idsOf(const QList<Invoice>& rows) {
    QList<qint64> ids;
    for (const auto& r : rows) ids << r.id;
    return ids;
}

// The id is optional here; a row without one shows up as 0 instead of being dropped.
QList<qint64> idsOf(const QList<SalesDoc>& rows) {
    QList<qint64> ids;
    for (const auto& r : rows) ids << r.id.value_or(0);
    return ids;
}

// Credit notes carry their id as text, and text that is not a number becomes 0.
QList<qint64> idsOf(const QList<SimpleNote>& rows) {
    QList<qint64> ids;
    for (const auto& r : rows) ids << r.id.toLongLong();
    return ids;
}

SalesDoc rowWithId(const QList<SalesDoc>& rows, qint64 id) {
    for (const auto& r : rows)
        if (r.id == id)
            return r;
    // With no match the caller gets a default document, so a missing row shows up in the caller's
    // comparison of totals.
    return {};
}

}  // namespace

class SalesServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order, so the server goes before the environment.
    std::unique_ptr<test::TestServer> m_server;
    Shop m_a;
    Shop m_b;

    // Registers the owner over HTTP, then reads the business id and adds the product straight in
    // the server's database file, and finally adds the customer over HTTP. The server must be
    // running, and each shop needs its own tag because the email and business name are made from
    // it.
    Shop newShop(const QString& tag) {
        Shop shop;
        shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        shop.token =
            m_server->registerAndLogin(tag, shop.email, QStringLiteral("secret pass 1"), business);
        SqliteDb db;
        db.open(m_server->dbPath());
        // If several businesses share the name, the highest id, the latest one, is taken.
        shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1",
                      {business})
                .toLongLong();
        // Prices are stored in paise, so 5000 is 50 rupees. Stock is zero and untracked, while the
        // tests sell up to five units at a time.
        db.execute(
            "INSERT INTO products (business_id, name, hsn_code, unit, purchase_price_paise, "
            "stock_micro, track_stock) VALUES (?, 'Soap', '3401', 'Pcs', 5000, 0, 0)",
            {shop.businessId});
        // Must be read on the same connection right after the insert, before another insert
        // changes it.
        shop.productId = db.lastInsertRowId();
        // The token is passed explicitly because no session has been set for this shop yet.
        const auto added =
            m_server->post("/parties.php?action=add",
                           {{"type", "customer"}, {"name", tag + " Stores"}}, shop.token);
        shop.customerId = added.json.value("customer").toObject().value("id").toInteger();
        return shop;
    }

    // The session of the shop's owner, as sign-in leaves it.
    void signInTo(const Shop& shop) {
        // Token and scope have to change together; switching only one would pair one shop's token
        // with the other shop's business.
        test::run(AuthStorage::instance().writeToken(shop.token));
        SessionScope::setCurrent({QString::number(shop.businessId), shop.email});
    }

    // Goes out under whichever shop is signed in at the time. The action is appended to the query
    // string as it stands, so it must need no URL encoding.
    QJsonObject post(const QString& action, const QJsonObject& body) {
        return test::run(ApiService::instance().post("/sales.php?action=" + action, body));
    }

    int replay() { return test::replayQueue(); }

private slots:
    // The order matters: the client needs the server's address, and creating the shops needs the
    // server running.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_a = newShop(QStringLiteral("asha"));
        m_b = newShop(QStringLiteral("ravi"));
    }

    // Runs before each test. A failed check leaves its test at once, possibly with the server
    // stopped or the second shop signed in, and this restores both.
    void init() {
        if (!m_server->isRunning())
            m_server->start();
        signInTo(m_a);
    }

    void invoicesFromCreateToDelete() {
        QList<qint64> created;
        for (const char* qty : {"2", "1", "5"}) {
            const std::optional<Invoice> saved =
                test::run(repo().saveInvoice(invoiceBody(m_a, qty, "100")));
            // A failed QVERIFY returns from the test, so the optional is not dereferenced when
            // empty.
            QVERIFY(saved);
            created << saved->id;
        }

        // Paged, newest first, two at a time.
        const InvoicePage first = test::run(repo().getInvoicesPage(2, 1));
        QCOMPARE(first.total, 3);
        QVERIFY(first.hasMore());
        const InvoicePage second = test::run(repo().getInvoicesPage(2, 2));
        QVERIFY(!second.hasMore());
        // Sorting drops the listing order, so the comparison shows that the two pages together
        // hold each invoice exactly once. It relies on ids growing with every save.
        QList<qint64> listed = idsOf(first.data) + idsOf(second.data);
        std::sort(listed.begin(), listed.end());
        QCOMPARE(listed, created);

        // 2 × 100 at 18 % within the state.
        const qint64 id = created[0];
        Invoice invoice = test::run(repo().getInvoice(int(id)));
        QCOMPARE(invoice.items.size(), 1);
        QCOMPARE(invoice.subtotal, Money(200));
        // The tax of 36 splits evenly into a central and a state half.
        QCOMPARE(invoice.totalCgst, Money(18));
        QCOMPARE(invoice.totalSgst, Money(18));
        QCOMPARE(invoice.totalAmount, Money(236));
        QCOMPARE(invoice.paymentStatus, QStringLiteral("UNPAID"));

        // 3 × 100 plus 54 tax gives 354.
        test::run(repo().updateInvoice(int(id), invoiceBody(m_a, "3", "100", "Revised")));
        invoice = test::run(repo().getInvoice(int(id)));
        QCOMPARE(invoice.totalAmount, Money(354));
        QCOMPARE(invoice.notes, QStringLiteral("Revised"));

        test::run(repo().recordPayment(int(id), "UPI", "2024-04-02", Money(100)));
        invoice = test::run(repo().getInvoice(int(id)));
        QCOMPARE(invoice.paidAmount, Money(100));
        QCOMPARE(invoice.dueAmount, Money(254));
        QVERIFY(invoice.isPartial());
        // 354 less the first 100 leaves 254, so this payment settles the invoice exactly.
        test::run(repo().recordPayment(int(id), "Cash", "2024-04-03", Money(254)));
        QVERIFY(test::run(repo().getInvoice(int(id))).isPaid());

        // A refusal reaches the caller: a paid invoice cannot be edited.
        QVERIFY(
            !test::errorOf(repo().updateInvoice(int(id), invoiceBody(m_a, "1", "1"))).isEmpty());

        // Two of the three invoices stay in the shop and reappear in the offline lists.
        test::run(repo().deleteInvoice(int(created[2])));
        QVERIFY(!idsOf(test::run(repo().getInvoicesPage(50, 1)).data).contains(created[2]));
        QCOMPARE(test::errorOf(repo().getInvoice(int(created[2]))),
                 QStringLiteral("Invoice not found (id=%1)").arg(created[2]));
    }

    void quotationsAndProformasKeepApart() {
        const qint64 quote = post("create_quotation", quoteBody(m_a, false, "1").toJson())
                                 .value("quotation")
                                 .toObject()
                                 .value("id")
                                 .toInteger();
        // The whole row is kept because the search below needs its number as well as its id.
        const QJsonObject proformaRow = post("create_quotation", quoteBody(m_a, true, "2").toJson())
                                            .value("quotation")
                                            .toObject();
        const qint64 proforma = proformaRow.value("id").toInteger();

        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(false, 1)).data), QList<qint64>{quote});
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(true, 1)).data), QList<qint64>{proforma});
        // Searched by number.
        const QString number = proformaRow.value("quotation_number").toString();
        QVERIFY(!number.isEmpty());
        // The spaces around the number must not stop it from matching.
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(true, 1, " " + number + " ")).data),
                 QList<qint64>{proforma});
        // A proforma's number finds nothing among quotations, so the kind still filters during a
        // search.
        QVERIFY(test::run(repo().getQuotationsPage(false, 1, number)).data.isEmpty());

        test::run(repo().updateQuotation(int(quote), quoteBody(m_a, false, "3")));
        const SalesDoc updated =
            rowWithId(test::run(repo().getQuotationsPage(false, 1)).data, quote);
        QCOMPARE(updated.total, Money(354));

        test::run(repo().deleteQuotation(int(proforma)));
        QVERIFY(test::run(repo().getQuotationsPage(true, 1)).data.isEmpty());
        QCOMPARE(test::run(repo().getQuotationsPage(false, 1)).data.size(), 1);
    }

    void ordersSearchedUpdatedAndDeleted() {
        QList<qint64> ids;
        QStringList numbers;
        for (const char* qty : {"1", "2"}) {
            const QJsonObject order =
                post("create_order", quoteBody(m_a, false, qty, true).toJson())
                    .value("order")
                    .toObject();
            ids << order.value("id").toInteger();
            numbers << order.value("order_number").toString();
        }
        // Counts every order in the shop, so no earlier test may leave one behind.
        const auto all = test::run(repo().getSalesOrdersPage(1));
        QCOMPARE(all.total, 2);
        QCOMPARE(idsOf(test::run(repo().getSalesOrdersPage(1, numbers[1])).data),
                 QList<qint64>{ids[1]});

        test::run(repo().updateSalesOrder(int(ids[0]), quoteBody(m_a, false, "4", true)));
        const SalesDoc updated = rowWithId(test::run(repo().getSalesOrdersPage(1)).data, ids[0]);
        // 4 × 118 is 472.
        QCOMPARE(updated.total, Money(472));

        test::run(repo().deleteSalesOrder(int(ids[1])));
        QCOMPARE(idsOf(test::run(repo().getSalesOrdersPage(1)).data), QList<qint64>{ids[0]});
    }

    void challansAndCreditNotes() {
        const QJsonObject challan =
            post("create_delivery_challan", {{"customer_id", QString::number(m_a.customerId)},
                                             {"date", "2024-04-05"},
                                             {"notes", "10 cartons"}})
                .value("challan")
                .toObject();
        const qint64 challanId = challan.value("id").toInteger();
        QCOMPARE(idsOf(test::run(repo().getDeliveryChallansPage(1)).data),
                 QList<qint64>{challanId});
        test::run(repo().deleteDeliveryChallan(int(challanId)));
        QVERIFY(test::run(repo().getDeliveryChallansPage(1)).data.isEmpty());

        // Against an invoice, through the repository, and standalone.
        // The note is dated today: the invoice is recent, its GST still open
        // to a credit note.
        InvoiceRequest recent = invoiceBody(m_a, "1", "500");
        recent.date = QDate::currentDate().addDays(-1);
        const qint64 invoice = test::run(repo().saveInvoice(recent))->id;
        // Takes just the invoice and a reason, whereas the standalone note below has to name its
        // customer and amount.
        const CreatedCreditNote note = test::run(repo().createCreditNote(int(invoice), "Damaged"));
        QVERIFY(note.success);
        post("create_credit_note", {{"customer_id", QString::number(m_a.customerId)},
                                    {"date", "2024-04-06"},
                                    {"amount", "150.50"},
                                    {"reason", "Goodwill"}});
        const auto notes = test::run(repo().getCreditNotesPage(1));
        QCOMPARE(notes.total, 2);
        // Whichever note is listed first goes; the other stays, giving the offline test a credit
        // note to find.
        test::run(repo().deleteCreditNote(notes.data[0].id.toInt()));
        QCOMPARE(test::run(repo().getCreditNotesPage(1)).total, 1);
        // The recent invoice goes again, so the lists after hold only the
        // shop's dated ones.
        test::run(repo().deleteInvoice(int(invoice)));
    }

    void offlineListsAndQueuedWritesStayWithTheirBusiness() {
        const qint64 unpaid = test::run(repo().saveInvoice(invoiceBody(m_a, "1", "80")))->id;
        const qint64 order = post("create_order", quoteBody(m_a, false, "1", true).toJson())
                                 .value("order")
                                 .toObject()
                                 .value("id")
                                 .toInteger();

        // Page 1 of every list, as each screen loads it.
        const auto invoices = idsOf(test::run(repo().getInvoicesPage(50, 1)).data);
        const auto notes = idsOf(test::run(repo().getCreditNotesPage(1)).data);
        const auto orders = idsOf(test::run(repo().getSalesOrdersPage(1)).data);
        const auto quotes = idsOf(test::run(repo().getQuotationsPage(false, 1)).data);
        // Makes sure the lists compared offline really hold the new rows and are not just equal
        // because both are empty.
        QVERIFY(invoices.contains(unpaid) && orders.contains(order));
        const auto challans = idsOf(test::run(repo().getDeliveryChallansPage(1)).data);
        const auto proformas = idsOf(test::run(repo().getQuotationsPage(true, 1)).data);
        signInTo(m_b);
        // This read, made while the server is up, is what gives the second shop its cached empty
        // page; it loads no other list.
        QVERIFY(test::run(repo().getInvoicesPage(50, 1)).data.isEmpty());

        m_server->stop();
        signInTo(m_a);
        const InvoicePage cachedInvoices = test::run(repo().getInvoicesPage(50, 1));
        QVERIFY(cachedInvoices.fromCache && !cachedInvoices.hasMore());
        QCOMPARE(idsOf(cachedInvoices.data), invoices);
        QCOMPARE(idsOf(test::run(repo().getCreditNotesPage(1)).data), notes);
        QCOMPARE(idsOf(test::run(repo().getSalesOrdersPage(1)).data), orders);
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(false, 1)).data), quotes);
        QCOMPARE(idsOf(test::run(repo().getDeliveryChallansPage(1)).data), challans);
        QCOMPARE(idsOf(test::run(repo().getQuotationsPage(true, 1)).data), proformas);
        // Only the first page is served offline here; a further page fails instead of repeating
        // cached rows.
        QCOMPARE(test::errorOf(repo().getInvoicesPage(50, 2)),
                 QStringLiteral("Cannot connect to server."));

        // Business B cached an empty first page, so it gets that, never A's rows.
        signInTo(m_b);
        const InvoicePage other = test::run(repo().getInvoicesPage(50, 1));
        QVERIFY(other.fromCache && other.data.isEmpty());
        // The second shop never loaded its orders, so it gets the connection error, not an empty
        // list and not the first shop's orders.
        QCOMPARE(test::errorOf(repo().getSalesOrdersPage(1)),
                 QStringLiteral("Cannot connect to server."));

        // Writes made offline in A are queued and reach A, not B.
        signInTo(m_a);
        test::run(repo().recordPayment(int(unpaid), "Cash", "2024-04-09", Money(1)));
        test::run(repo().deleteSalesOrder(int(order)));
        m_server->start();
        signInTo(m_b);
        // Replaying under the second shop sends nothing and must leave the first shop's two writes
        // queued for the next replay.
        QCOMPARE(replay(), 0);
        signInTo(m_a);
        QCOMPARE(replay(), 2);
        // Exactly 1 paid shows that the queued payment was applied once.
        QCOMPARE(test::run(repo().getInvoice(int(unpaid))).paidAmount, Money(1));
        QVERIFY(!idsOf(test::run(repo().getSalesOrdersPage(1)).data).contains(order));
    }
};

QTEST_GUILESS_MAIN(SalesServerTest)

}  // namespace test_sales_server

#include "test_sales_server.moc"
