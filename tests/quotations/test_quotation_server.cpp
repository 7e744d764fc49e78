// The quotation and order form's controller and the sales repository against
// a running veltrona-server: created documents are PENDING with the totals
// the form showed (the documents' own round-off, stored to the paisa), the
// create opens the detail, refusals and queued writes, edits, and the lists
// paged, searched and kept to one kind.

#include "core/controllers/quotation_entry_controller.h"
#include "core/database/sqlite_db.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/transport/offline_queue_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

namespace test_quotation_server {

namespace {

// The first two digits of a GSTIN are its state code. The 27 here matches Asha Traders and differs
// from the 29 of Bengaluru Stores, and the CGST/SGST against IGST expectations below rest on that
// pairing.
const QJsonObject kBusinessMap{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Records what a save says to the user. The two lists grow together, so the same index in both
// belongs to one message.
struct MessageLog {
    QStringList texts;
    QList<int> tones;  // EntryMessageTone
    // The sink holds a pointer to this log, so the log must stay in place and outlive the save it
    // is passed to.
    QuotationEntryController::MessageSink sink() {
        return [this](const QString& text, EntryMessageTone tone) {
            texts << text;
            tones << int(tone);
        };
    }
};

// A missing or non-numeric value reads as -12345, so a comparison with a real amount fails instead
// of passing on an accidental 0.
double num(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toDouble(-12345);
}

// The document a live create answered with.
SalesDoc savedDoc(const QuotationSaveResult& r) {
    // A variant that holds no SalesDoc gives a default-constructed one here without complaint,
    // which is why the creation test checks canConvert first.
    return r.saved.value<SalesDoc>();
}

}  // namespace

// The tests share one server, one signed-in shop and the two providers, so documents pile up in
// that shop from test to test. Each test therefore looks at the document it made itself, and the
// list test, which needs exact counts, moves to a shop of its own.
class QuotationServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order: the providers go first, then the server, and the
    // environment last. Keep the declarations in this order.
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_local = 0;  // same state as the business
    qint64 m_far = 0;    // Karnataka
    // Id of the one product inserted in initTestCase, Desk at 250.00 and 5 %; typed() puts its own
    // price and rate over these.
    qint64 m_desk = 0;
    std::unique_ptr<CustomersProvider> m_customers;
    std::unique_ptr<ProductsProvider> m_products;

    // Works on the server's own database file beside the HTTP interface, for rows the tests want
    // without going through a form. The handle lives for the length of one call, so anything tied
    // to the connection must be read inside fn.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Goes through the server's own action instead of SQL. A reply without a customer object gives
    // id 0, not an error.
    qint64 addCustomer(const QString& name, const QString& gstin) {
        const auto r =
            m_server->post("/parties.php?action=add",
                           {{"type", "customer"}, {"name", name}, {"gstin", gstin}}, m_shop.token);
        return r.json.value("customer").toObject().value("id").toInteger();
    }

    // Builds a form ready for typing: argument first, then the load run to its end. The controller
    // borrows the provider pointers from this class, so it must not outlive the test object.
    std::unique_ptr<QuotationEntryController> controller(
        SalesDocKind kind, std::optional<SalesDoc> edit = std::nullopt,
        std::optional<CarryOver> carry = std::nullopt) {
        QuotationEntryController::Deps deps;
        deps.customers = m_customers.get();
        deps.products = m_products.get();
        deps.source = QuotationEntrySource::fromRepository();
        deps.business = [] {
            return std::optional<QJsonObject>(kBusinessMap);
        };
        // A fixed clock keeps the document date predictable; saveAndNewCarriesTheNumber expects
        // 2026-01-05 from it.
        auto c = std::make_unique<QuotationEntryController>(
            deps, kind, false, QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
        // Set before the load, because the edited record and the carried values are taken up once
        // the customers and products are there.
        c->setArgument(edit, carry);
        test::run(c->loadDependencies());
        return c;
    }

    // Looks in the shared provider, which controller() has loaded by the time typed() asks. An id
    // that is not listed gives a default Customer.
    Customer customer(qint64 id) {
        for (const Customer& c : m_customers->customers())
            if (c.id == id)
                return c;
        return {};
    }
    // Same lookup for products, with the same need for an earlier controller() call and a default
    // Product for an unknown id.
    Product product(qint64 id) {
        for (const Product& p : m_products->products())
            if (p.id == id)
                return p;
        return {};
    }

    // One line of `qty` × `price` at `gst` for the customer, typed as texts.
    std::unique_ptr<QuotationEntryController> typed(SalesDocKind kind, qint64 customerId,
                                                    const QString& qty, const QString& price,
                                                    const Money& gst) {
        // The controller must come first, since its load fills the providers that customer() and
        // product() search.
        auto c = controller(kind);
        c->selectCustomer(customer(customerId));
        c->entry().applyProduct(0, product(m_desk));
        // The texts and the rate are set after applyProduct, so that they and not the product's
        // stored 250.00 and 5 % decide the totals.
        c->entry().items[0].qtyText = qty;
        c->entry().items[0].priceText = price;
        c->entry().items[0].gstRate = gst;
        return c;
    }

    // Writes rows straight into the table for whichever business m_shop names at the moment. With
    // count 120 and prefix QUO it makes QUO-1 to QUO-120, with totals of 1.00 to 120.00, because i
    // × 100 is in paise.
    void insertQuotations(int count, bool proforma, const QString& prefix) {
        withDb([&](SqliteDb& db) {
            for (int i = 1; i <= count; ++i)
                db.execute(
                    "INSERT INTO quotations (business_id, quotation_number, is_proforma, "
                    "customer_id, party_name, date, total_paise) VALUES (?, ?, ?, ?, ?, "
                    "'2026-01-01', ?)",
                    {m_shop.businessId, QStringLiteral("%1-%2").arg(prefix).arg(i), int(proforma),
                     m_local, QStringLiteral("Bulk %1").arg(i), qint64(i) * 100});
        });
    }

private slots:
    // The order matters: the client needs the server's address before it can sign in, and adding
    // customers needs the shop's token.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("quotes"));
        test::signInTo(*m_env, m_shop);
        m_local = addCustomer("Asha Traders", "27AAPFU0939F1ZV");
        m_far = addCustomer("Bengaluru Stores", "29AABCT1332L1ZA");
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO products (business_id, name, unit, sale_price_paise, "
                "gst_rate_micro) VALUES (?, 'Desk', 'Pcs', 25000, 5000000)",
                {m_shop.businessId});
            // The last row id belongs to the connection that made the insert, so it is read before
            // withDb lets go of the handle.
            m_desk = db.lastInsertRowId();
        });
        m_customers = std::make_unique<CustomersProvider>();
        m_products = std::make_unique<ProductsProvider>();
    }

    // Runs before each test and each data row. queuedCreateClosesTheForm stops the server, and if
    // it fails before its own restart, the next test still finds one running.
    void init() {
        if (!m_server->isRunning())
            m_server->start();
    }

    // The far column picks the customer and with it the tax split: 18 % on 100 is 9 + 9 as CGST
    // and SGST within the state, or 18 as IGST between states. The total is 118 either way.
    void createdPendingWithTheTotalsShownAndOpensDetail_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("far");
        QTest::newRow("quotation within the state") << int(SalesDocKind::Quotation) << false;
        QTest::newRow("proforma between states") << int(SalesDocKind::Proforma) << true;
        QTest::newRow("order within the state") << int(SalesDocKind::Order) << false;
    }
    void createdPendingWithTheTotalsShownAndOpensDetail() {
        QFETCH(int, kind);
        QFETCH(bool, far);
        auto c = typed(SalesDocKind(kind), far ? m_far : m_local, "1", "100", Money(18));
        QCOMPARE(c->entry().isInterState, far);
        // Taken before the save, so the stored amounts are held against what the form showed at
        // that moment.
        const InvoiceTotals shown = c->entry().totals();
        QCOMPARE(shown.grandTotal, Money(118));
        MessageLog log;
        const QuotationSaveResult r = test::run(c->save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Created));
        QCOMPARE(int(r.next), int(QuotationSaveResult::Next::OpenDetail));
        // One message and one tone in the log also prove that the save spoke exactly once.
        QCOMPARE(log.texts, QStringList{c->entry().createdMessage()});
        QCOMPARE(log.tones, QList<int>{int(EntryMessageTone::Success)});
        QVERIFY(r.saved.canConvert<SalesDoc>());
        const SalesDoc saved = savedDoc(r);
        QVERIFY(saved.id.value_or(0) > 0);
        QCOMPARE(saved.status, QStringLiteral("PENDING"));
        QCOMPARE(saved.subtotal, Money(100));
        QCOMPARE(saved.cgst, far ? Money() : Money(9));
        QCOMPARE(saved.sgst, far ? Money() : Money(9));
        QCOMPARE(saved.igst, far ? Money(18) : Money());
        QCOMPARE(saved.total, Money(118));
        // Orders are told by their number series, while quotations and proformas share one record
        // type and differ in the flag.
        if (SalesDocKind(kind) == SalesDocKind::Order)
            QVERIFY(saved.number.startsWith("SO-"));
        else
            QCOMPARE(saved.isProforma, SalesDocKind(kind) == SalesDocKind::Proforma);
        // The busy flag must be down again after the save, or the form would stay locked.
        QVERIFY(!c->isSaving());
    }

    void storedRoundOffByTheDocumentsRule_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("roundOff");
        QTest::addColumn<double>("total");
        // Half a rupee goes up and anything less goes down: 99.50 gains 0.50 to make 100, and
        // 99.49 loses 0.49 to make 99. With no tax on the line, the price is the whole sum before
        // rounding.
        QTest::newRow("99.50") << "99.50" << 0.5 << 100.0;
        QTest::newRow("99.49") << "99.49" << -0.49 << 99.0;
        QTest::newRow("236.99") << "236.99" << 0.01 << 237.0;
        // Stored to the paisa: 12.345 is kept as 12.35, so 12.00 is stored
        // where the form showed 11.995.
        QTest::newRow("12.345") << "12.345" << -0.35 << 12.0;
    }
    void storedRoundOffByTheDocumentsRule() {
        QFETCH(QString, price);
        QFETCH(double, roundOff);
        QFETCH(double, total);
        auto c = typed(SalesDocKind::Quotation, m_local, "1", price, Money());
        // Switched on after the line is typed; from here the same round-off is followed from the
        // form's totals to the request and to the stored document.
        c->entry().roundOff = true;
        QCOMPARE(c->entry().totals().roundOff.toDouble(), roundOff);
        QVERIFY(c->entry().request().roundOff);
        MessageLog log;
        const QuotationSaveResult r = test::run(c->save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Created));
        QCOMPARE(savedDoc(r).roundOff.toDouble(), roundOff);
        QCOMPARE(savedDoc(r).total.toDouble(), total);
    }

    void saveAndNewCarriesTheNumber() {
        auto c = typed(SalesDocKind::Order, m_far, "2", "50", Money(5));
        MessageLog log;
        // The second argument asks for save-and-new, so the result leads to a fresh form instead
        // of the detail.
        const QuotationSaveResult r = test::run(c->save(log.sink(), true));
        QCOMPARE(int(r.next), int(QuotationSaveResult::Next::NewForm));
        QVERIFY(r.savedAndNewLabel.startsWith(QStringLiteral("Order SO-")));
        // Nothing goes to the sink on this path; the text travels in savedAndNewLabel for the next
        // form to show.
        QVERIFY(log.texts.isEmpty());
        QVERIFY(r.carry);
        // The carried values are the customer, the date from the fixed clock and the interstate
        // flag. Bengaluru Stores is in another state, so the flag is true.
        QCOMPARE(r.carry->get<qint64>("customer_id"), std::optional<qint64>(m_far));
        QCOMPARE(r.carry->get<QString>("date"), std::optional<QString>("2026-01-05"));
        QCOMPARE(r.carry->get<bool>("is_inter_state"), std::optional<bool>(true));
        // The next form takes them after its load.
        auto next = controller(SalesDocKind::Order, std::nullopt, r.carry);
        QCOMPARE(next->entry().customer->id, int(m_far));
        QVERIFY(next->entry().isInterState);
    }

    // Walks one form through its checks in order: no customer, then no product, then a complete
    // form that the server turns down. Each stop leaves the same controller usable for the next
    // save.
    void checksAndFailuresKeepTheForm() {
        auto c = controller(SalesDocKind::Quotation);
        MessageLog log;
        QuotationSaveResult r = test::run(c->save(log.sink()));
        // The form's own check stops this save, so no request leaves the client and the message
        // has the plain tone.
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::NotSent));
        QCOMPARE(log.texts, QStringList{"Please select a customer"});
        QCOMPARE(log.tones, QList<int>{int(EntryMessageTone::Plain)});
        c->selectCustomer(customer(m_local));
        r = test::run(c->save(log.sink()));
        QCOMPARE(log.texts.last(), QStringLiteral("Please select products for all items"));

        // A product the server does not know: its error, in red, form kept.
        Product ghost;
        // A chosen product satisfies the form's check whatever its id, so this one gets as far as
        // the server.
        ghost.id = 999999;
        ghost.name = QStringLiteral("Ghost");
        c->entry().applyProduct(0, ghost);
        r = test::run(c->save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Failed));
        QVERIFY(!r.message.isEmpty());
        QCOMPARE(log.tones.last(), int(EntryMessageTone::Danger));
        QCOMPARE(c->entry().items[0].product->name, QStringLiteral("Ghost"));
        QVERIFY(!c->isSaving());
    }

    // Replaces the create call with canned replies, so no server or providers take part and the
    // controller is never loaded.
    void refusalWithoutMessageSaysFailed() {
        // A reply that arrives with success false is the server's refusal.
        QuotationEntryController::Deps deps;
        // The lambda is a coroutine and captures nothing; captures would have to outlive the
        // suspended task.
        deps.source.create = [](SalesDocRequest) -> QCoro::Task<SalesDocCreateReply> {
            co_return SalesDocCreateReply::fromJson(QJsonObject{{"success", false}}, false);
        };
        QuotationEntryController c(deps, SalesDocKind::Quotation, false,
                                   QDateTime::currentDateTime());
        // A default customer and product are enough to pass the form's checks and reach the create
        // call.
        c.entry().customer = Customer();
        c.entry().items[0].product = Product();
        MessageLog log;
        QuotationSaveResult r = test::run(c.save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Refused));
        QCOMPARE(log.texts, QStringList{"Failed"});
        deps.source.create = [](SalesDocRequest) -> QCoro::Task<SalesDocCreateReply> {
            // Here success is the text "true" and not the JSON boolean. The save still counts as
            // refused, and the reply's own message is shown in place of "Failed".
            co_return SalesDocCreateReply::fromJson(
                QJsonObject{{"success", "true"}, {"message", "Limit reached"}}, true);
        };
        QuotationEntryController strict(deps, SalesDocKind::Order, false,
                                        QDateTime::currentDateTime());
        strict.entry().customer = Customer();
        strict.entry().items[0].product = Product();
        r = test::run(strict.save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Refused));
        QCOMPARE(log.texts.last(), QStringLiteral("Limit reached"));
    }

    void queuedCreateClosesTheForm() {
        auto c = typed(SalesDocKind::Proforma, m_local, "1", "10", Money(18));
        // Stopped after typed(), which still needs the server to load customers and products.
        m_server->stop();
        MessageLog log;
        QuotationSaveResult r = test::run(c->save(log.sink()));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Queued));
        // A queued create has no stored document to open, so the form closes instead of moving to
        // the detail, though the user sees the usual success text.
        QCOMPARE(int(r.next), int(QuotationSaveResult::Next::Close));
        QCOMPARE(log.texts, QStringList{"Proforma Invoice created!"});
        // A second save of the same form queues a second create. Its label is the bare "Proforma",
        // as no number exists until the server has given one.
        r = test::run(c->save(log.sink(), true));
        QCOMPARE(int(r.next), int(QuotationSaveResult::Next::NewForm));
        QCOMPARE(r.savedAndNewLabel, QStringLiteral("Proforma"));
        // The server has to be back before the replay, which must then send both queued creates.
        m_server->start();
        QCOMPARE(test::replayQueue(), 2);
    }

    void editedThroughTheDetailRecord() {
        auto c = typed(SalesDocKind::Quotation, m_local, "1", "100", Money(18));
        MessageLog log;
        const QuotationSaveResult created = test::run(c->save(log.sink()));
        const qint64 id = savedDoc(created).id.value_or(0);
        // The detail screen passes the stored quotation with its items.
        const auto detail = m_server->get(
            QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), m_shop.token);
        // The form is opened as a proforma on purpose while the record is a plain quotation; the
        // checks below show that the record's kind wins.
        auto edit = controller(SalesDocKind::Proforma, SalesDoc::fromReply(detail.json, false));
        QVERIFY(edit->entry().isEdit());
        QVERIFY(!edit->entry().isProforma());
        QCOMPARE(edit->entry().title(), QStringLiteral("Edit Quotation"));
        QCOMPARE(edit->entry().customer->id, int(m_local));
        QCOMPARE(edit->entry().items[0].product->id, int(m_desk));
        edit->entry().items[0].qtyText = QStringLiteral("3");
        // Save-and-new is asked for here as well, but an edit answers with Close.
        const QuotationSaveResult r = test::run(edit->save(log.sink(), true));
        QCOMPARE(int(r.outcome), int(QuotationSaveResult::Outcome::Updated));
        QCOMPARE(int(r.next), int(QuotationSaveResult::Next::Close));
        QCOMPARE(log.texts.last(), QStringLiteral("Quotation updated!"));
        const auto after = m_server->get(
            QStringLiteral("/sales.php?action=quotation_detail&id=%1").arg(id), m_shop.token);
        // 3 × 100 is 300, and 18 % on it is 54, so the server must now hold 354.
        QCOMPARE(num(after.json.value("quotation").toObject(), "total"), 354.0);
    }

    void listsArePagedSearchedAndOfOneKind() {
        // A new shop starts without documents, so the totals 120 and 3 are not blurred by what
        // earlier tests saved.
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("paging"));
        test::signInTo(*m_env, shop);
        // insertQuotations takes the business id from m_shop, so the id is swapped for the two
        // inserts and put back straight after.
        const qint64 keep = m_shop.businessId;
        m_shop.businessId = shop.businessId;
        insertQuotations(120, false, QStringLiteral("QUO"));
        insertQuotations(3, true, QStringLiteral("PRO"));
        m_shop.businessId = keep;
        SalesRepository& repo = SalesRepository::instance();
        // 120 rows come as pages of 50, 50 and 20. hasMore stays true after page 2, with 100 rows
        // seen, and turns false on page 3.
        auto page = test::run(repo.getQuotationsPage(false, 1));
        QCOMPARE(page.data.size(), 50);
        QCOMPARE(page.total, 120);
        QVERIFY(page.hasMore());
        page = test::run(repo.getQuotationsPage(false, 2));
        QVERIFY(page.hasMore());
        page = test::run(repo.getQuotationsPage(false, 3));
        QCOMPARE(page.data.size(), 20);
        QVERIFY(!page.hasMore());
        const auto proformas = test::run(repo.getQuotationsPage(true, 1));
        QCOMPARE(proformas.total, 3);
        for (const SalesDoc& row : proformas.data) QVERIFY(row.isProforma);
        // Blanks are not a search; a number is.
        QCOMPARE(test::run(repo.getQuotationsPage(false, 1, QStringLiteral("   "))).total, 120);
        QCOMPARE(test::run(repo.getQuotationsPage(false, 1, QStringLiteral("QUO-117"))).total, 1);
        // The number exists, but on a quotation, so the proforma list must not find it.
        QCOMPARE(test::run(repo.getQuotationsPage(true, 1, QStringLiteral("QUO-117"))).total, 0);
        QCOMPARE(test::run(repo.getSalesOrdersPage(1, QStringLiteral("nobody"))).total, 0);
        // The client session is shared by the class, so it goes back to the shop the other tests
        // use.
        test::signInTo(*m_env, m_shop);
    }
};

// The controller and repository need an event loop but no widgets, so the test runs without a GUI
// application.
QTEST_GUILESS_MAIN(QuotationServerTest)

}  // namespace test_quotation_server

#include "test_quotation_server.moc"
