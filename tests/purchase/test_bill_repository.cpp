// The purchase repository's bill detail, bill delete, debit note and expense
// calls against a running veltrona-server: typed replies, the lock key as
// the server sends it, refusals raised with the server's message, and the
// debit notes read back as the note screens show them.

#include "core/repositories/purchase_repository.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

namespace test_bill_repository {

namespace {

// The repository is a single shared instance that talks through the client initTestCase connects
// and signs in, so it is of use only after that has run.
PurchaseRepository& repo() {
    return PurchaseRepository::instance();
}

}  // namespace

// Calls the repository as the screens do and checks the typed results. The calls are asynchronous:
// test::run() waits for one and gives its value, while test::errorOf() gives the error text, which
// is empty when the call succeeds. The tests share one new shop but keep to separate records
// (bills, debit notes and expenses), so exact counts and the first note number hold. Another test
// that adds notes or expenses to this shop could upset them.
class BillRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_vendor = 0;
    qint64 m_product = 0;

    // Makes an unpaid bill whose total equals the price: one piece, no GST and no rounding, so
    // "250" gives 250 due. The server is called directly, which keeps the repository out of the
    // setup. The id is 0 if the bill was refused.
    qint64 createBill(const char* price) {
        const QJsonObject line{{"product_id", QString::number(m_product)},
                               {"quantity", "1"},
                               {"qty_display", "1"},
                               {"unit_used", "Pcs"},
                               {"price", price},
                               {"gst_rate", "0"}};
        const QJsonObject body{{"vendor_id", QString::number(m_vendor)},
                               {"date", "2026-04-01"},
                               {"vendor_invoice", "V-9"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"round_off", "0"},
                               {"items", QJsonArray{line}}};
        return m_server->post("/purchase.php?action=create_invoice", body, m_shop.token)
            .json.value("invoice")
            .toObject()
            .value("id")
            .toInteger();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("billrepo"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        // The shop's only vendor, which is why the debit note test can expect a list of exactly
        // one.
        m_vendor = m_server
                       ->post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Kisan"}},
                              m_shop.token)
                       .json.value("vendor")
                       .toObject()
                       .value("id")
                       .toInteger();
        m_server->post("/inventory.php?action=add",
                       {{"name", "Bolt"}, {"sale_price", "20"}, {"purchase_price", "10"}},
                       m_shop.token);
        // The id is taken from the product list. The shop is new and holds this one product, so
        // the first row must be the Bolt.
        m_product = m_server->get("/inventory.php?action=products&page=1&limit=50", m_shop.token)
                        .json.value("data")
                        .toArray()
                        .first()
                        .toObject()
                        .value("id")
                        .toInteger();
    }

    // Follows one bill from open to locked: it may be edited while unpaid, and a payment of 50 out
    // of 250 makes it PARTIAL, which blocks both the edit and the delete. A second, unpaid bill
    // shows that the delete does work otherwise.
    void detailIsTypedAndPaidBillsAreNotDeleted() {
        const qint64 id = createBill("250");
        PurchaseBillDetail d = test::run(repo().getPurchaseInvoice(id));
        QCOMPARE(d.bill.id, int(id));
        QCOMPARE(d.bill.vendorInvoice, QStringLiteral("V-9"));
        QCOMPARE(d.bill.dueAmount, Money(250));
        QCOMPARE(d.items.size(), 1);
        QCOMPARE(d.items[0].productName, QStringLiteral("Bolt"));
        // The server decides the lock: a null reason, so the bill is open.
        QVERIFY(d.hasLockKey);
        QVERIFY(!purchase_bill_display::editBlockedReason(d));

        test::run(repo().recordPurchasePayment(int(id), "UPI", "2026-04-02", Money(50)));
        // The detail is a snapshot, so it has to be fetched again to show the payment.
        d = test::run(repo().getPurchaseInvoice(id));
        QCOMPARE(d.bill.paymentStatus, QStringLiteral("PARTIAL"));
        QVERIFY(purchase_bill_display::editBlockedReason(d));
        const QString refused = test::errorOf(repo().deletePurchaseInvoice(id));
        QVERIFY2(refused.contains(QStringLiteral("cannot")), qPrintable(refused));
        // An id that does not exist must raise an error and not return an empty bill.
        QCOMPARE(test::errorOf(repo().getPurchaseInvoice(987654)).isEmpty(), false);

        const qint64 open = createBill("10");
        test::run(repo().deletePurchaseInvoice(open));
        // Once deleted, the bill can no longer be read, just like one that never existed.
        QVERIFY(!test::errorOf(repo().getPurchaseInvoice(open)).isEmpty());
    }

    void debitNotesAreCreatedAndReadBack() {
        const QList<NoteCustomer> vendors = test::run(repo().getDebitNoteVendors());
        QCOMPARE(vendors.size(), 1);
        // The note types carry the vendor id as text, so the number is converted before comparing.
        QCOMPARE(vendors[0].id, QString::number(m_vendor));
        NoteDraft draft;
        draft.customer = vendors[0];
        draft.date = QDate(2026, 4, 3);
        // The draft holds the amount as typed text. It is compared below as Money, where 120.50
        // and 120.5 are equal.
        draft.amount = QStringLiteral("120.50");
        draft.reason = QStringLiteral("Short supply");
        const NoteWriteReply created = test::run(repo().createDebitNote(draft));
        QVERIFY(created.success);
        // Numbering starts at 1 for a new shop, so this must be the first debit note made in it.
        QCOMPARE(created.number, QStringLiteral("DN-0001"));
        const PaginatedResult<SimpleNote> page = test::run(repo().getDebitNoteRows(1));
        QCOMPARE(page.data.size(), 1);
        const SimpleNote& note = page.data.first();
        QCOMPARE(note.kind, NoteKind::DebitNote);
        QCOMPARE(note.number, QStringLiteral("DN-0001"));
        QCOMPARE(note.customerName, QStringLiteral("Kisan"));
        QCOMPARE(note.amount, Money::fromString("120.5"));
        QCOMPARE(note.date, QStringLiteral("2026-04-03"));
        // No vendor: refused with the server's message, never a note.
        QVERIFY(!test::errorOf(repo().createDebitNote(NoteDraft{})).isEmpty());
    }

    // The spaces around the amount, the description and the search are there on purpose: they must
    // be trimmed away, and "rent" must find the category "Rent" despite the capital.
    void expensesAreAddedAndRefusedWithTheServersWords() {
        test::run(repo().addExpense(" 99.5 ", "Rent", " April ", "UPI", "2026-04-05"));
        const PaginatedResult<Expense> page = test::run(repo().getExpensesPage(1, "  rent "));
        QCOMPARE(page.data.size(), 1);
        QCOMPARE(page.data[0].amount, Money::fromString("99.5"));
        QCOMPARE(page.data[0].description, QStringLiteral("April"));
        // A zero amount is refused, so the expense added above stays the only one.
        QVERIFY(!test::errorOf(repo().addExpense("0", "Rent", "", "Cash", "2026-04-05")).isEmpty());
        // Builds the query text only, without a request to the server.
        QCOMPARE(PurchaseRepository::expensesQuery(QStringLiteral("  rent ")).toString(),
                 QStringLiteral("action=expenses&query=rent"));
        // A search of nothing but spaces leaves the parameter out altogether, so the whole list is
        // asked for.
        QCOMPARE(PurchaseRepository::expensesQuery(QStringLiteral("   ")).toString(),
                 QStringLiteral("action=expenses"));
    }
};

// No widgets are used, so the tests run without a display; the event loop that the network calls
// need is still there.
QTEST_GUILESS_MAIN(BillRepositoryTest)

}  // namespace test_bill_repository

#include "test_bill_repository.moc"
