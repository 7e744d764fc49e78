// Converting quotations and sales orders into invoices, and creating
// challans and standalone credit notes, through the sales repository against
// a running veltrona-server: one invoice per document, the stock it takes,
// the locks on a converted document, live-only conversion, and refusals.

#include "core/database/sqlite_db.h"
#include "core/repositories/sales_repository.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

namespace test_document_conversion {

// One server and one shop serve all the slots, so what a slot leaves in the database is there for
// the next one. Stock and invoice counts are therefore compared with a reading taken inside the
// same slot. Three conversions succeed in a full run, one quotation and two orders of 3 fans each,
// which takes the stock from 10 down to 1; a new slot that converts needs more stock in
// initTestCase.
class DocumentConversionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after m_env, so it is destroyed before it.
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_customer = 0;
    qint64 m_fan = 0;  // tracks stock, 10 in hand

    // Works on the server's own database file, past its API, to read what no reply carries or to
    // set up a state directly. The SqliteDb object lives only for this call, so none is held open
    // while the server answers a request.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // The column holds quantities multiplied by Money::kScale, the form in which initTestCase
    // writes them. The result is in pieces, so a sale of 3 fans lowers it by 3.
    double stock() {
        double s = 0;
        withDb([&](SqliteDb& db) {
            s = Money::fromUnits(db.scalar("SELECT stock_micro FROM products WHERE id = ?", {m_fan})
                                     .toLongLong())
                    .toDouble();
        });
        return s;
    }

    // Counts this shop's invoices only.
    qint64 invoiceCount() {
        qint64 n = 0;
        withDb([&](SqliteDb& db) {
            n = db.scalar("SELECT COUNT(*) FROM sales_invoices WHERE business_id = ?",
                          {m_shop.businessId})
                    .toLongLong();
        });
        return n;
    }

    // 3 fans at 200 + 18 %.
    SalesDocRequest documentRequest() const {
        SalesDocRequest r;
        r.customerId = m_customer;
        r.date = QDate(2026, 1, 5);
        r.roundOff = false;
        r.lines << SalesDocRequest::Line{m_fan, 3, 200, 18};
        return r;
    }
    // The same request that the update call sends, as JSON for a direct post.
    QJsonObject documentBody() const { return documentRequest().toJson(); }

    // Posts straight to the server with the shop's token, so the documents under test do not
    // depend on the repository's own create calls. A reply without `key` gives an empty object,
    // whose id then reads as 0.
    QJsonObject create(const char* action, const char* key, QJsonObject body) {
        const auto r =
            m_server->post(QStringLiteral("/sales.php?action=%1").arg(action), body, m_shop.token);
        return r.json.value(QLatin1String(key)).toObject();
    }

private slots:
    // The order matters: the client needs the server's base URL, the sign-in needs the shop, and
    // adding the customer needs the shop's token.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("convert"));
        test::signInTo(*m_env, m_shop);
        const auto r =
            m_server->post("/parties.php?action=add",
                           {{"type", "customer"}, {"name", "Asha Traders"}}, m_shop.token);
        m_customer = r.json.value("customer").toObject().value("id").toInteger();
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO products (business_id, name, unit, stock_micro, track_stock) "
                "VALUES (?, 'Fan', 'Pcs', ?, 1)",
                {m_shop.businessId, qint64(10) * Money::kScale});
            // The row id belongs to the connection that did the insert, so it is read before this
            // one goes away.
            m_fan = db.lastInsertRowId();
        });
    }

    // Qt Test calls this before each test function and each data row. If a check fails while
    // offlineConversionIsNeverQueued has the server stopped, the slots after it still find one
    // running.
    void init() {
        if (!m_server->isRunning())
            m_server->start();
    }

    void quotationConvertsOnceAndLocks() {
        const QJsonObject q = create("create_quotation", "quotation", documentBody());
        const qint64 id = q.value("id").toInteger();
        // Read after the quotation exists, so the differences below measure the conversion alone.
        const double stockBefore = stock();
        const qint64 invoicesBefore = invoiceCount();

        SalesRepository& repo = SalesRepository::instance();
        const ConversionReply r = test::run(repo.convertQuotation(id));
        QVERIFY(r.success);
        // A failed QVERIFY returns from the slot, so the lines below may use the id and the
        // invoice without testing them again.
        QVERIFY(r.invoiceId && *r.invoiceId > 0);
        QVERIFY(r.invoice);
        QVERIFY(r.invoice->invoiceNumber.startsWith("INV-"));
        // 3 × 200 is 600, and 18 % of it is 108, which makes 708.
        QCOMPARE(r.invoice->totalAmount, Money(708));
        // Raised on credit: the customer owes it.
        QCOMPARE(r.invoice->paymentStatus, QStringLiteral("UNPAID"));
        QCOMPARE(invoiceCount(), invoicesBefore + 1);
        QCOMPARE(stock(), stockBefore - 3);

        // Read back through the server: the conversion moves the quotation to ACCEPTED and keeps
        // its line.
        const SalesDoc detail = test::run(repo.getQuotationDetail(id));
        QCOMPARE(detail.status, QStringLiteral("ACCEPTED"));
        QCOMPARE(detail.items.size(), 1);

        // Locked: no second invoice, no edit, no delete.
        QVERIFY(test::errorOf(repo.convertQuotation(id)).contains("cannot be converted"));
        // For the edit and the delete only a refusal is required; the wording is checked for the
        // second conversion alone.
        QVERIFY(!test::errorOf(repo.updateQuotation(int(id), documentRequest())).isEmpty());
        QVERIFY(!test::errorOf(repo.deleteQuotation(int(id))).isEmpty());
        // The same figures as after the first conversion, so none of the refused calls had a side
        // effect.
        QCOMPARE(invoiceCount(), invoicesBefore + 1);
        QCOMPARE(stock(), stockBefore - 3);
    }

    // Qt Test pairs this with the slot of the same name and runs that slot once per row, each time
    // with a new order.
    void orderConvertsAndStockFalls_data() {
        QTest::addColumn<QString>("status");
        QTest::newRow("pending") << "PENDING";
        QTest::newRow("confirmed") << "CONFIRMED";
    }
    void orderConvertsAndStockFalls() {
        QFETCH(QString, status);
        const QJsonObject o = create("create_order", "order", documentBody());
        const qint64 id = o.value("id").toInteger();
        // Written directly into the table, so the order starts from the row's status whatever
        // status creation gave it.
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE sales_orders SET status = ? WHERE id = ?", {status, id});
        });
        const double stockBefore = stock();
        SalesRepository& repo = SalesRepository::instance();
        const ConversionReply r = test::run(repo.convertOrder(id));
        QVERIFY(r.success);
        QVERIFY(r.invoiceId);
        QCOMPARE(stock(), stockBefore - 3);
        const SalesDoc detail = test::run(repo.getOrderDetail(id));
        // A converted order ends as DELIVERED, where a converted quotation ends as ACCEPTED.
        QCOMPARE(detail.status, QStringLiteral("DELIVERED"));
        QVERIFY(test::errorOf(repo.convertOrder(id)).contains("cannot be converted"));
        QVERIFY(!test::errorOf(repo.deleteSalesOrder(int(id))).isEmpty());
        QCOMPARE(stock(), stockBefore - 3);
    }

    void otherStatusesAndStrangersAreRefused() {
        SalesRepository& repo = SalesRepository::instance();
        const QJsonObject q = create("create_quotation", "quotation", documentBody());
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE quotations SET status = 'REJECTED' WHERE id = ?",
                       {q.value("id").toInteger()});
        });
        // One reading covers all the refusals below, for orders and unknown ids as well as for the
        // rejected quotation.
        const qint64 before = invoiceCount();
        QVERIFY(!test::errorOf(repo.convertQuotation(q.value("id").toInteger())).isEmpty());
        const QJsonObject o = create("create_order", "order", documentBody());
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE sales_orders SET status = 'CANCELLED' WHERE id = ?",
                       {o.value("id").toInteger()});
        });
        QVERIFY(!test::errorOf(repo.convertOrder(o.value("id").toInteger())).isEmpty());
        // Ids that are no documents of this business.
        for (qint64 id : {qint64(999999), qint64(0), qint64(-1)})
            QVERIFY(!test::errorOf(repo.convertQuotation(id)).isEmpty());
        QVERIFY(!test::errorOf(repo.getQuotationDetail(999999)).isEmpty());
        QCOMPARE(invoiceCount(), before);
    }

    void offlineConversionIsNeverQueued() {
        const QJsonObject q = create("create_quotation", "quotation", documentBody());
        const qint64 before = invoiceCount();
        // The quotation was created while the server was up, so the missing connection is what
        // stops the conversion.
        m_server->stop();
        QCOMPARE(
            test::errorOf(SalesRepository::instance().convertQuotation(q.value("id").toInteger())),
            QStringLiteral("This action requires a live server connection."));
        m_server->start();
        // With the server back, replaying the queue must give 0 and the invoice count must not
        // move: the failed conversion was not kept for later.
        QCOMPARE(test::replayQueue(), 0);
        QCOMPARE(invoiceCount(), before);
    }

    void challansAndCreditNotesAreCreated() {
        SalesRepository& repo = SalesRepository::instance();
        const QList<NoteCustomer> customers = test::run(repo.getNoteCustomers());
        // Exactly the customer added in initTestCase; a slot that adds another one breaks this
        // check.
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers[0].name, QStringLiteral("Asha Traders"));

        NoteDraft d;
        d.customer = customers[0];
        d.date = QDate(2026, 2, 3);
        // The spaces are deliberate input: the saved row must hold the trimmed "SO-7".
        d.reference = "  SO-7 ";
        const NoteWriteReply challan = test::run(repo.createDeliveryChallan(d));
        QVERIFY(challan.success);
        QVERIFY(challan.number.startsWith("DC-"));
        const auto page = test::run(repo.getDeliveryChallansPage(1));
        // Relies on no other slot creating challans, since the whole list is expected to hold this
        // one row.
        QCOMPARE(page.data.size(), 1);
        const SimpleNote row = page.data.first();
        QCOMPARE(row.invoiceRef, QStringLiteral("SO-7"));
        QCOMPARE(row.date, QStringLiteral("2026-02-03"));
        QVERIFY(test::run(repo.updateChallanStatus(row.id, "DELIVERED")).success);
        QCOMPARE(test::run(repo.getDeliveryChallansPage(1)).data.first().status,
                 QStringLiteral("DELIVERED"));

        // The draft is used again with its customer, date and reference. The amount is text as a
        // user would type it, and the padded " 1500.75 " must be accepted and shown as ₹1,500.75.
        d.amount = " 1500.75 ";
        d.reason = "Damaged";
        const NoteWriteReply note = test::run(repo.createStandaloneCreditNote(d));
        QVERIFY(note.success);
        QVERIFY(note.number.startsWith("CN-"));
        const SimpleNote saved = test::run(repo.getCreditNotesPage(1)).data.first();
        QCOMPARE(simple_note::amountText(saved), QStringLiteral("₹1,500.75"));

        // An amount that is not a positive number is refused, and nothing is kept.
        for (const char* bad : {"abc", "0", "-5"}) {
            d.amount = QString::fromLatin1(bad);
            QVERIFY2(!test::errorOf(repo.createStandaloneCreditNote(d)).isEmpty(), bad);
        }
        // Still only the note for 1,500.75.
        QCOMPARE(test::run(repo.getCreditNotesPage(1)).total, 1);
    }
};

QTEST_MAIN(DocumentConversionTest)

}  // namespace test_document_conversion

#include "test_document_conversion.moc"
