// The sales invoice form's controller against a running veltrona-server:
// live creates (numbered, stock out, the totals the form showed), pricing
// from the server, the credit-limit override by role, offline queueing and
// its single replay, editing and combined invoices.

#include "core/config/preference_keys.h"
#include "core/controllers/invoice_entry_controller.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/business_tools_repository.h"
#include "core/repositories/sales_repository.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/services/tally_service.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

namespace test_invoice_entry_server {

namespace {

// The first two digits of a GSTIN are the state code, so this business sits in 27. A customer
// whose number starts with 27 is billed within the state, one starting with 29 (Karnataka) across
// states; isInterState in the live-create test depends on that pair.
const QJsonObject kBusinessMap{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// The id of the invoice a live save created.
int savedId(const InvoiceSaveResult& r) {
    // Callers check for the Created outcome first; a queued save never gets here.
    return r.saved.value<Invoice>().id;
}

// What the screen would have shown, recorded.
struct ScreenLog {
    QStringList messages;
    QStringList stockDialogs;
    QList<bool> creditDialogsOffered;  // whether "Save anyway" was offered
    // Read when the dialog is answered, so a test sets it before calling save().
    bool answerSaveAnyway = false;

    // The callbacks hold a pointer to this log, so it must stay in place until the save has
    // finished. The tests keep it as a local and run save() to its end with test::run. One log may
    // serve several saves; its lists then keep growing.
    InvoiceSaveUi ui() {
        InvoiceSaveUi ui;
        ui.message = [this](const QString& text, EntryMessageTone) {
            messages << text;
        };
        // The texts are taken by value because this is a coroutine: reference parameters could
        // dangle once it is suspended.
        ui.stockDialog = [this](QString, QString text) -> QCoro::Task<> {
            stockDialogs << text;
            co_return;
        };
        // Records the offer even when the answer is fixed, so a test can tell "not offered" from
        // "offered and declined".
        ui.creditLimitDialog = [this](QString, bool offer) -> QCoro::Task<bool> {
            creditDialogsOffered << offer;
            co_return answerSaveAnyway;
        };
        return ui;
    }
};

}  // namespace

// One server, one business and one set of providers serve every slot, so stock and invoices left
// by one test are still there in the next. Tests therefore compare stock and counts with a value
// read beforehand, or set the stock themselves. A typical test signs in, opens a controller, fills
// its entry, saves with a ScreenLog, and then reads the result back through a repository or
// straight from the database.
class InvoiceEntryServerTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order: the providers go first, then this server, then the
    // environment the client was connected through.
    std::unique_ptr<test::TestServer> m_server;
    QString m_token;
    QString m_email;
    qint64 m_business = 0;
    qint64 m_customer = 0;   // Maharashtra: CGST + SGST
    qint64 m_karnataka = 0;  // IGST
    qint64 m_pen = 0;        // Pcs, boxes of 12, sale price 10
    qint64 m_bulb = 0;       // sale price 100, wholesale 90 from 10
    // What the form is told about the user's role, read through a callback in controller().
    QString m_role = QStringLiteral("owner");
    // The controllers get plain pointers to these three providers, so none of them may outlive
    // this object. In the tests they are locals of a slot.
    std::unique_ptr<CustomersProvider> m_customers;
    std::unique_ptr<ProductsProvider> m_products;
    std::unique_ptr<InvoicesProvider> m_invoices;

    // Works on the server's own database file with a connection that lives for this call only,
    // bypassing the HTTP endpoints. The function runs before withDb returns, so lambdas can
    // capture locals by reference and fill them in.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // A reply without a customer object gives id 0, because Qt's JSON lookups fall back to
    // defaults.
    qint64 addCustomer(const QString& name, const QString& gstin) {
        const auto r =
            m_server->post("/parties.php?action=add",
                           {{"type", "customer"}, {"name", name}, {"gstin", gstin}}, m_token);
        return r.json.value("customer").toObject().value("id").toInteger();
    }

    // Both strings are pasted into the SQL, so each must begin with a comma and the columns must
    // match the values one for one. Each product starts with 100 Pcs: quantities are stored in
    // millionths (100000000) and prices in paise (500 is 5.00).
    qint64 addProduct(const QString& name, const QString& extraColumns, const QString& values) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, "
                                      "purchase_price_paise, stock_micro %1) "
                                      "VALUES (?, ?, 'Pcs', 500, 100000000 %2)")
                           .arg(extraColumns, values),
                       {m_business, name});
            // SQLite keeps the last row id per connection, so it has to be read here, before this
            // one goes away.
            id = db.lastInsertRowId();
        });
        return id;
    }

    // Reads the current row, unlike product(), which returns what the provider loaded. Quantities
    // use Money too; fromUnits takes the stored millionths as they are, so 36000000 equals
    // Money(36).
    Money stock(qint64 product) {
        Money s;
        withDb([&](SqliteDb& db) {
            s = Money::fromUnits(
                db.scalar("SELECT stock_micro FROM products WHERE id = ?", {product}).toLongLong());
        });
        return s;
    }

    // Counts the whole business without soft-deleted rows, so it is only useful as a difference
    // before and after a step.
    qint64 invoiceCount() {
        qint64 n = 0;
        withDb([&](SqliteDb& db) {
            n = db.scalar(
                      "SELECT COUNT(*) FROM sales_invoices WHERE business_id = ? AND "
                      "deleted_at IS NULL",
                      {m_business})
                    .toLongLong();
        });
        return n;
    }

    // Switches three things together: the stored token, the session scope (business and email) and
    // the role the form sees. The role set here does not touch the server, where it is the
    // memberships row written by member(). Call it before controller(), so that the form opens as
    // the new user.
    void signIn(const QString& token, const QString& email, const QString& role) {
        test::run(AuthStorage::instance().writeToken(token));
        SessionScope::setCurrent({QString::number(m_business), email});
        m_role = role;
    }

    // Registers an account, makes it a member of the shared business and returns its token,
    // without signing the client in. The token of the first login is dropped; the second login
    // comes after the membership and the default business are set, so the returned token belongs
    // to a session started with both in place.
    QString member(const QString& tag, const QString& role) {
        const QString email = tag + QStringLiteral("@example.in");
        m_server->registerAndLogin(tag, email, QStringLiteral("secret pass 1"), QString());
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar("SELECT id FROM users WHERE email = ?", {email}).toLongLong();
            db.execute("INSERT INTO memberships (user_id, business_id, role) VALUES (?, ?, ?)",
                       {user, m_business, role});
            db.execute("UPDATE users SET default_business_id = ? WHERE id = ?", {m_business, user});
        });
        return m_server->registerAndLogin(tag, email, QStringLiteral("secret pass 1"), QString());
    }

    // Opens a form the way a screen would and returns it once open() has finished. The argument
    // chooses the kind: none for a new invoice, an Invoice for an edit, a CombinedInvoiceSource
    // for a combined one. The fixed time, 1 April 2024 at 11:00, keeps the run independent of the
    // real date.
    std::unique_ptr<InvoiceEntryController> controller(QVariant argument = {}) {
        InvoiceEntryController::Deps deps;
        deps.customers = m_customers.get();
        deps.products = m_products.get();
        deps.invoices = m_invoices.get();
        deps.source = InvoiceEntrySource::fromRepository();
        // Looks at m_role on each call, so a later signIn() also changes the answer for a
        // controller that is already open.
        deps.role = [this] {
            return std::optional<QString>(m_role);
        };
        deps.business = [] {
            return std::optional<QJsonObject>(kBusinessMap);
        };
        auto c = std::make_unique<InvoiceEntryController>(
            deps, false, QDateTime(QDate(2024, 4, 1), QTime(11, 0)));
        test::run(c->open(argument));
        return c;
    }

    // Searches the provider's loaded list, not the server. An id that is not in the list gives a
    // default Customer instead of a failure.
    Customer customer(qint64 id) {
        for (const Customer& c : m_customers->customers())
            if (c.id == id)
                return c;
        return {};
    }
    // A copy of the provider's row, with a default Product for an unknown id. Its stock can lag
    // behind changes made through withDb; use stock() for the current figure.
    Product product(qint64 id) {
        for (const Product& p : m_products->products())
            if (p.id == id)
                return p;
        return {};
    }

    // The count it returns is the number of queued saves sent: 2 after two offline saves, and 0
    // when run again.
    int replay() { return test::replayQueue(); }

private slots:
    // The order matters: the client needs the server's address, the shop supplies the token and
    // business that the add helpers use, and signIn() comes before the providers are created.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("entry"));
        m_email = shop.email;
        m_token = shop.token;
        m_business = shop.businessId;
        signIn(m_token, m_email, QStringLiteral("owner"));
        m_customer = addCustomer("Asha Traders", "27AAPFU0939F1ZV");
        m_karnataka = addCustomer("Bengaluru Stores", "29AABCT1332L1ZA");
        // In stored units, a Box is 12 Pcs (12000000 millionths) and the sale price is 1000 paise,
        // 10.00.
        m_pen = addProduct("Pen", ", alt_unit, alt_unit_conversion_micro, sale_price_paise",
                           ", 'Box', 12000000, 1000");
        m_bulb = addProduct("Bulb",
                            ", sale_price_paise, wholesale_price_paise, "
                            "wholesale_min_qty_micro",
                            ", 10000, 9000, 10000000");
        m_customers = std::make_unique<CustomersProvider>();
        m_products = std::make_unique<ProductsProvider>();
        m_invoices = std::make_unique<InvoicesProvider>();
    }

    void init() {
        // A failed QCOMPARE leaves its slot at once, so a test may end with the server stopped or
        // another member signed in. Both are put right before each slot and each data row. The
        // client was connected only once, so a restarted server has to answer at the same base
        // URL.
        if (!m_server->isRunning())
            m_server->start();
        signIn(m_token, m_email, QStringLiteral("owner"));
    }

    void createdLiveWithTheTotalsShown_data() {
        QTest::addColumn<QString>("typedLines");  // product:qty*price-discount@gst[:box]; …
        QTest::addColumn<bool>("karnataka");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcs");
        QTest::addColumn<bool>("roundOff");
        QTest::newRow("within the state") << "bulb:2*100-10@18" << false << "0"
                                          << "" << false;
        QTest::newRow("between states") << "bulb:2*100-10@18;pen:3*50@5" << true << "0"
                                        << "" << false;
        QTest::newRow("discounts") << "bulb:3*33.33-12@12;pen:4*25-5@28" << false << "12.40"
                                   << "" << false;
        QTest::newRow("TCS and round-off") << "bulb:2*100-10@18" << false << "12.40"
                                           << "206C(1H)" << true;
        // Each half of 200.21 at 5 % is 5.00525: CGST and SGST 5.01 on the form and stored.
        QTest::newRow("equal halves at an odd paisa") << "bulb:1*200.21@5" << false << "0"
                                                      << "" << false;
        QTest::newRow("rounded up, alternate unit")
            << "pen:2*120@12:box;bulb:1*99.5@0" << false << "0"
            << "" << true;
    }
    // Types the row's lines into the form, notes the totals before saving, and compares them with
    // the invoice fetched back from the server. Form and server each have to arrive at the same
    // amounts.
    void createdLiveWithTheTotalsShown() {
        QFETCH(QString, typedLines);
        QFETCH(bool, karnataka);
        QFETCH(QString, flat);
        QFETCH(QString, tcs);
        QFETCH(bool, roundOff);
        auto c = controller();
        InvoiceEntry& e = c->entry();
        test::run(c->selectCustomer(customer(karnataka ? m_karnataka : m_customer)));
        QCOMPARE(e.isInterState, karnataka);
        // A new form already holds a line; without clearing it, the typed lines would not start at
        // index 0.
        e.items.clear();
        QMap<qint64, Money> before;
        // For "pen:2*120@12:box" the groups are pen, 2, 120, an empty discount, 12 and ":box". The
        // discount and the box mark are optional, and an empty discount is entered as "0" below.
        static const QRegularExpression re(
            QStringLiteral("^(\\w+):([\\d.]+)\\*([\\d.]+)(?:-([\\d.]+))?@([\\d.]+)(:box)?$"));
        for (const QString& part : typedLines.split(';')) {
            const auto m = re.match(part);
            QVERIFY2(m.hasMatch(), qPrintable(part));
            const qint64 id = m.captured(1) == "pen" ? m_pen : m_bulb;
            // Read before anything is saved. A product named twice in a row would just store the
            // same figure again.
            before.insert(id, stock(id));
            e.items << InvoiceEntryLine();
            const int i = int(e.items.size()) - 1;
            // The product and the unit go in first, and the row's quantity, price, discount and
            // GST rate after them, so that the row's figures are the ones that stand.
            e.applyProduct(i, product(id));
            if (!m.captured(6).isEmpty())
                e.toggleAltUnit(i);
            e.items[i].qtyText = m.captured(2);
            // Goes through setPriceTyped rather than priceText because a typed price is kept when
            // the form reprices its lines, as pricesComeFromTheServer shows.
            e.setPriceTyped(i, m.captured(3));
            e.items[i].discountText = m.captured(4).isEmpty() ? "0" : m.captured(4);
            e.items[i].gstRate = Money::fromString(QStringView(m.captured(5)));
        }
        e.flatDiscountText = flat;
        e.chooseTcsSection(tcs);
        e.roundOff = roundOff;
        // Taken before the save, so the comparison is with what the user had on screen.
        const InvoiceTotals shown = e.totals();
        // Added up per product and in the primary unit, since stock is kept in Pcs: 2 boxes of 12
        // count as 24.
        QMap<qint64, Money> sold;
        for (const InvoiceEntryLine& l : e.items) sold[l.product->id] += l.qtyInPrimaryUnit();

        QList<SavedInvoice> live;
        c->onLiveSaved = [&](const SavedInvoice& s) {
            live << s;
        };
        ScreenLog log;
        const InvoiceSaveResult r = test::run(c->save(log.ui()));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Created));
        QCOMPARE(int(r.next), int(InvoiceSaveResult::Next::OpenDetail));
        QCOMPARE(log.messages, QStringList{"Invoice created!"});
        QVERIFY(!c->isSaving());
        // The callback must fire exactly once for a live save.
        QCOMPARE(live.size(), 1);
        QVERIFY(live[0].invoiceNumber.startsWith("INV"));
        QCOMPARE(live[0].id, savedId(r));
        QCOMPARE(live[0].partyMap.value("name").toString(),
                 customer(karnataka ? m_karnataka : m_customer).name);
        // The next step is OpenDetail, so the provider must already have the new invoice selected.
        QCOMPARE(m_invoices->selectedInvoice()->id, savedId(r));

        // Fetched anew rather than taken from the save result, so the checks below cover what was
        // stored.
        const Invoice stored = test::run(SalesRepository::instance().getInvoice(savedId(r)));
        QCOMPARE(stored.invoiceNumber, live[0].invoiceNumber);
        // The form's totals may carry more than two decimals, while the stored ones have two.
        QCOMPARE(stored.subtotal, shown.subtotal.round(2));
        // CGST and SGST are compared separately because the halves are rounded one by one: for
        // 200.21 at 5 % they add up to 10.02, while the undivided tax of 10.0105 would round to
        // 10.01.
        QCOMPARE(stored.totalCgst, shown.cgst.round(2));
        QCOMPARE(stored.totalSgst, shown.sgst.round(2));
        QCOMPARE(stored.totalIgst, shown.igst.round(2));
        QCOMPARE(stored.flatDiscount, shown.flatDiscount.round(2));
        // TCS and round-off are compared without rounding, so the form itself has to produce the
        // stored precision.
        QCOMPARE(stored.tcsAmount, shown.tcsAmount);
        QCOMPARE(stored.roundOff, shown.roundOff);
        QCOMPARE(stored.totalAmount, shown.grandTotal.round(2));
        for (auto it = sold.cbegin(); it != sold.cend(); ++it)
            QCOMPARE(stock(it.key()), before[it.key()] - it.value());
    }

    void pricesComeFromTheServer() {
        // A party rate for the bulb, a last sale of the pen at 9.50.
        const qint64 regular = addCustomer("Regular Stores", "27AAPFU0939F1ZV");
        // Never gets a rate or a sale, so selecting this customer shows what happens to prices
        // filled in for the previous one.
        const qint64 fresh = addCustomer("Fresh Stores", "27AAPFU0939F1ZV");
        // The rate is in millionths, unlike the product prices in paise: 95000000 is 95.00.
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO party_rates (business_id, customer_id, product_id, rate_micro) "
                "VALUES (?, ?, ?, 95000000)",
                {m_business, regular, m_bulb});
        });
        // Posted straight to the server, so the form has no part in making this last price. It
        // also sells one pen.
        const QJsonObject earlier{
            {"customer_id", QString::number(regular)},
            {"date", "2024-03-01"},
            {"payment_mode", "Cash"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_pen)},
                                             {"quantity", "1.0"},
                                             {"price", "9.5"},
                                             {"gst_rate", "18.0"}}}}};
        QCOMPARE(m_server->post("/sales.php?action=create_invoice", earlier, m_token).status, 200);

        // The replies arrive typed: the bulb's agreed rate, the pen's last sale.
        const CustomerPricing pricing =
            test::run(BusinessToolsRepository::instance().getPricing(int(regular)));
        // The whole map is compared: the pen must not appear as an agreed rate, and below the bulb
        // must not appear as a last sale.
        QCOMPARE(pricing.partyRates, (PartyRateMap{{int(m_bulb), Money(95)}}));
        const LastSalePriceMap last =
            test::run(BusinessToolsRepository::instance().getLastPrices(int(regular)));
        QCOMPARE(last.keys(), QList<int>{int(m_pen)});
        QCOMPARE(last.value(int(m_pen)).price, Money::fromString("9.5"));
        QCOMPARE(last.value(int(m_pen)).unitUsed, product(m_pen).unit);

        auto c = controller();
        InvoiceEntry& e = c->entry();
        // The bulb is there twice, once with the price the form fills in and once with a typed
        // one, to show that only the first follows the customer.
        e.items = {InvoiceEntryLine(), InvoiceEntryLine(), InvoiceEntryLine()};
        e.applyProduct(0, product(m_bulb));
        e.applyProduct(1, product(m_pen));
        e.applyProduct(2, product(m_bulb));
        e.setPriceTyped(2, "97");
        // No customer is chosen yet, so the sale prices apply. One bulb is below the 10 from which
        // the wholesale 90 starts.
        QCOMPARE(e.items[0].priceText, QStringLiteral("100.00"));
        QCOMPARE(e.items[1].priceText, QStringLiteral("10.00"));

        test::run(c->selectCustomer(customer(regular)));
        // The bulb takes the agreed rate and the pen its last sale price; the 97 typed for the
        // second bulb wins over the agreed 95.
        QCOMPARE(e.items[0].priceText, QStringLiteral("95.00"));
        QCOMPARE(e.items[1].priceText, QStringLiteral("9.50"));
        QCOMPARE(e.items[2].priceText, QStringLiteral("97"));
        // Another customer without price data: back to the level prices; the
        // typed price stays.
        test::run(c->selectCustomer(customer(fresh)));
        QCOMPARE(e.items[0].priceText, QStringLiteral("100.00"));
        QCOMPARE(e.items[1].priceText, QStringLiteral("10.00"));
        QCOMPARE(e.items[2].priceText, QStringLiteral("97"));
    }

    void salesmenLoadWithTheForm() {
        test::run(
            BusinessToolsRepository::instance().saveSalesman(std::nullopt, "Ravi", "98", Money(2)));
        auto c = controller();
        // The list is waited for, as it may arrive after open() has returned.
        QVERIFY(test::waitUntil([&] { return !c->entry().salesmen.isEmpty(); }));
        QCOMPARE(c->entry().salesmen.first().name, QStringLiteral("Ravi"));
        c->entry().salesmanId = c->entry().salesmen.first().id;
        // The choice must also reach the request that is sent, not just the form.
        QCOMPARE(c->entry().request(false).salesmanId,
                 std::optional<int>(c->entry().salesmen.first().id));
    }

    // Runs the same over-limit sale twice, first as staff and then as manager. Only the manager is
    // offered "Save anyway", and only the manager's invoice is stored.
    void creditLimitOverrideIsForManagers() {
        const qint64 limited = addCustomer("Credit Stores", "27AAPFU0939F1ZV");
        withDb([&](SqliteDb& db) {
            // 100000 paise is a limit of 1000.00.
            db.execute("UPDATE parties SET credit_limit_paise = 100000 WHERE id = ?", {limited});
        });
        const QString staff = member("entry-staff", "staff");
        const QString manager = member("entry-manager", "manager");
        // fill() looks the customer up in the provider, so the list is reloaded after the row was
        // added and its limit set.
        test::run(m_customers->loadAll());

        const auto fill = [&](InvoiceEntryController& c) {
            test::run(c.selectCustomer(customer(limited)));
            c.entry().paymentMode = QStringLiteral("Credit");
            c.entry().applyProduct(0, product(m_bulb));
            // 20 bulbs come to 1800.00 even at the wholesale 90, well over the limit before tax.
            c.entry().items[0].qtyText = QStringLiteral("20");
        };
        const qint64 count = invoiceCount();

        signIn(staff, "entry-staff@example.in", "staff");
        auto c = controller();
        fill(*c);
        ScreenLog staffLog;
        staffLog.answerSaveAnyway = true;  // not offered: answering yes changes nothing
        InvoiceSaveResult r = test::run(c->save(staffLog.ui()));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Cancelled));
        // One entry, false: the dialog was shown to explain, without the choice to go on.
        QCOMPARE(staffLog.creditDialogsOffered, QList<bool>{false});
        QVERIFY(r.message.contains("credit limit"));
        QCOMPARE(invoiceCount(), count);

        signIn(manager, "entry-manager@example.in", "manager");
        c = controller();
        fill(*c);
        ScreenLog managerLog;
        managerLog.answerSaveAnyway = true;
        // The second argument asks for Save & New, so the result carries values for the next form
        // instead of opening the invoice.
        r = test::run(c->save(managerLog.ui(), true));
        // A single entry also shows that the override is not asked for again when the save goes
        // on.
        QCOMPARE(managerLog.creditDialogsOffered, QList<bool>{true});
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Created));
        QCOMPARE(int(r.next), int(InvoiceSaveResult::Next::NewForm));
        // A live save has its number, so the label includes it; an offline one is just "Invoice".
        QVERIFY(r.savedAndNewLabel.startsWith("Invoice INV"));
        // Customer and payment mode are carried over to the next form.
        QCOMPARE(r.carry->get<qint64>("customer_id"), std::optional<qint64>(limited));
        QCOMPARE(r.carry->get<QString>("payment_mode"), std::optional<QString>("Credit"));
        QCOMPARE(invoiceCount(), count + 1);
        QVERIFY(!c->isSaving());
    }

    // Saves twice with the server stopped, then replays. Both invoices must reach the server once,
    // and a second replay must find nothing left.
    void offlineSaveIsQueuedAndReplayedOnce() {
        auto c = controller();
        test::run(c->selectCustomer(customer(m_customer)));
        c->entry().applyProduct(0, product(m_bulb));
        bool pushed = false;
        c->onLiveSaved = [&](const SavedInvoice&) {
            pushed = true;
        };
        const qint64 count = invoiceCount();
        const Money before = stock(m_bulb);

        m_server->stop();
        ScreenLog log;
        InvoiceSaveResult r = test::run(c->save(log.ui()));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Queued));
        QCOMPARE(int(r.next), int(InvoiceSaveResult::Next::Close));
        // The user sees the same message as for a live save; only the outcome and the missing
        // onLiveSaved call tell them apart.
        QCOMPARE(log.messages, QStringList{"Invoice created!"});
        QVERIFY(!pushed);
        // Save & New offline: the label without a number.
        r = test::run(c->save(log.ui(), true));
        QCOMPARE(r.savedAndNewLabel, QStringLiteral("Invoice"));
        // Exactly 2, so the queue must be empty when this test starts.
        QCOMPARE(OfflineQueueService::instance().pendingCount(), 2);

        m_server->start();
        QCOMPARE(replay(), 2);
        QCOMPARE(replay(), 0);
        QCOMPARE(invoiceCount(), count + 2);
        // The same form was saved twice with one bulb each, hence 2 less.
        QCOMPARE(stock(m_bulb), before - 2);
    }

    // A created invoice goes to Tally in the background; a voucher Tally
    // refuses is reported, and neither the save nor the queue waits on it.
    void createdInvoiceIsPushedToTally() {
        test::TallyStandIn tally;
        // Only requests with a voucher are refused. The ledger and the stock item succeed, so the
        // push gets as far as its last step.
        tally.setHandler([](const test::TallyStandIn::Request& r) {
            if (r.text().contains(QStringLiteral("<VOUCHER")))
                return test::TallyStandIn::Reply{500, "voucher refused"};
            return test::TallyStandIn::Reply{200, "<RESPONSE>ok</RESPONSE>"};
        });
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        TallyService::instance().resetForTesting();
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });

        auto c = controller();
        test::run(c->selectCustomer(customer(m_customer)));
        c->entry().applyProduct(0, product(m_bulb));
        QStringList reported;
        // Set before the save, because the push runs in the background once the invoice is
        // created.
        c->reportTallyFailure = [&](const QString& text) {
            reported << text;
        };
        ScreenLog log;
        const InvoiceSaveResult r = test::run(c->save(log.ui()));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Created));
        QCOMPARE(log.messages, QStringList{"Invoice created!"});

        // save() has already returned with success, so the failure can only be waited for.
        QVERIFY(test::waitUntil([&] { return !reported.isEmpty(); }, 20000));
        QCOMPARE(reported.size(), 1);
        QVERIFY2(reported[0].startsWith("Invoice saved, but Tally push failed: "),
                 qPrintable(reported[0]));
        const QStringList bodies = tally.bodies();
        // The order counts, since the voucher refers to the ledger and the stock item. Exactly
        // three requests also means the refused voucher had not been sent again by now.
        QCOMPARE(bodies.size(), 3);  // the ledger, one stock item, the voucher
        QVERIFY(bodies[0].contains(QStringLiteral("<LEDGER")));
        QVERIFY(bodies[0].contains(customer(m_customer).name));
        QVERIFY(bodies[1].contains(QStringLiteral("<STOCKITEM")));
        QVERIFY(bodies[2].contains(QStringLiteral("<VOUCHER")));
        // The invoice stays saved.
        QCOMPARE(test::run(SalesRepository::instance().getInvoice(savedId(r))).id, savedId(r));

        // Kept offline: nothing to push.
        m_server->stop();
        const InvoiceSaveResult queued = test::run(c->save(log.ui()));
        QCOMPARE(int(queued.outcome), int(InvoiceSaveResult::Outcome::Queued));
        // A request that must not come cannot be waited for, so a wrongly started push gets 200 ms
        // to show up. The count then has to be the same 3.
        QTest::qWait(200);
        QCOMPARE(tally.requests().size(), 3);
        m_server->start();
        // Sends the invoice kept offline, so it does not stay in the queue for later tests.
        QCOMPARE(replay(), 1);
    }

    // Creates an invoice with its own type, payment mode, round-off and flat discount, opens it
    // for editing and saves without a change. Whatever the form lost while loading would show as a
    // difference in the second fetch.
    void editingSavesTheInvoiceUnchanged() {
        auto c = controller();
        test::run(c->selectCustomer(customer(m_customer)));
        InvoiceEntry& e = c->entry();
        e.invoiceType = QStringLiteral("BILL_OF_SUPPLY");
        e.paymentMode = QStringLiteral("Credit");
        e.roundOff = false;
        e.flatDiscountText = QStringLiteral("10.5");
        e.applyProduct(0, product(m_pen));
        e.items[0].qtyText = QStringLiteral("3");
        // Switches the line to boxes: the 3 typed above now means 3 × 12 = 36 Pcs.
        e.toggleAltUnit(0);
        ScreenLog log;
        const InvoiceSaveResult created = test::run(c->save(log.ui()));
        QCOMPARE(int(created.outcome), int(InvoiceSaveResult::Outcome::Created));
        const Invoice saved = test::run(SalesRepository::instance().getInvoice(savedId(created)));

        // Only 36 pens were in stock for this invoice's own 36; they count as available.
        withDb([&](SqliteDb& db) {
            // The pen's stock stays at 0 after this test; the combined invoice test sells only
            // bulbs.
            db.execute("UPDATE products SET stock_micro = 0 WHERE id = ?", {m_pen});
        });
        auto edit = controller(QVariant::fromValue(saved));
        QVERIFY(edit->entry().isEdit());
        // The form turns the stored 36 Pcs back into boxes. The text is now formatted from a
        // number, hence "3.0" and not the "3" that was typed.
        QCOMPARE(edit->entry().items[0].qtyText, QStringLiteral("3.0"));
        QVERIFY(edit->entry().items[0].useAltUnit);
        const InvoiceSaveResult updated = test::run(edit->save(log.ui()));
        QCOMPARE(int(updated.outcome), int(InvoiceSaveResult::Outcome::Updated));
        QCOMPARE(log.messages.last(), QStringLiteral("Invoice updated!"));

        const Invoice again = test::run(SalesRepository::instance().getInvoice(savedId(created)));
        QCOMPARE(again.totalAmount, saved.totalAmount);
        QCOMPARE(again.flatDiscount, Money::fromString("10.5"));
        QCOMPARE(again.invoiceType, QStringLiteral("BILL_OF_SUPPLY"));
        // The optional must hold false: an empty one would mean that the choice to switch
        // round-off off was not kept.
        QCOMPARE(again.roundOffEnabled, std::optional<bool>(false));
        QCOMPARE(again.items[0].quantity, Money(36));
        // The update gives back the old 36 and takes the new 36, so 0 + 36 - 36 leaves 0. Counting
        // only the new lines would give -36.
        QCOMPARE(stock(m_pen), Money(0));
    }

    // Bills an order and a delivery challan in one invoice, then checks that the order is closed
    // and that the challan points to the invoice.
    void combinedInvoiceBillsItsOrderAndChallan() {
        const QJsonObject order{
            {"customer_id", QString::number(m_customer)},
            {"date", "2024-04-01"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_bulb)},
                                             {"quantity", "3"},
                                             {"price", "120"},
                                             {"gst_rate", "18"}}}}};
        const qint64 orderId = m_server->post("/sales.php?action=create_order", order, m_token)
                                   .json.value("order")
                                   .toObject()
                                   .value("id")
                                   .toInteger();
        // A refused request would leave the id at 0 through the JSON defaults.
        QVERIFY(orderId > 0);
        QCOMPARE(m_server
                     ->post("/sales.php?action=create_delivery_challan",
                            {{"customer_id", QString::number(m_customer)}, {"date", "2024-04-01"}},
                            m_token)
                     .status,
                 200);
        qint64 challanId = 0;
        withDb([&](SqliteDb& db) {
            // Picks the newest challan of the business, which is the one just created, as nothing
            // else adds any in between.
            challanId = db.scalar("SELECT MAX(id) FROM delivery_challans WHERE business_id = ?",
                                  {m_business})
                            .toLongLong();
        });

        CombinedInvoiceSource source;
        source.customerId = int(m_customer);
        source.orderIds = {orderId};
        source.challanIds = {challanId};
        // Repeats the order's line: 3 bulbs at 120 with 18 % GST.
        source.lines = {{int(m_bulb), 3, 120, 0, 18}};
        source.notes = QStringLiteral("Combined");
        auto c = controller(QVariant::fromValue(source));
        QCOMPARE(c->entry().customer->id, int(m_customer));
        // The order's 120 must stand, not the bulb's own sale price of 100.
        QCOMPARE(c->entry().items[0].priceText, QStringLiteral("120.00"));
        ScreenLog log;
        const InvoiceSaveResult r = test::run(c->save(log.ui()));
        QCOMPARE(int(r.outcome), int(InvoiceSaveResult::Outcome::Created));
        // Inside a lambda, a failed QCOMPARE leaves only the lambda, but the failure is still
        // recorded for the test.
        withDb([&](SqliteDb& db) {
            QCOMPARE(
                db.scalar("SELECT status FROM sales_orders WHERE id = ?", {orderId}).toString(),
                QStringLiteral("DELIVERED"));
            QCOMPARE(db.scalar("SELECT invoice_id FROM delivery_challans WHERE id = ?", {challanId})
                         .toLongLong(),
                     qint64(savedId(r)));
        });
    }
};

QTEST_GUILESS_MAIN(InvoiceEntryServerTest)

}  // namespace test_invoice_entry_server

#include "test_invoice_entry_server.moc"
