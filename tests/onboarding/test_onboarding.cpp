// The first-run wizard as a person uses it: adding the first customer and
// product against a real veltrona-server, also while it is down (queued,
// then replayed), the request bodies, failures, and leaving the wizard.

#include "ui_base/app_stores.h"
#include "app/routes/app_routes.h"
#include "ui_base/routes/navigator.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/connectivity.h"
#include "core/platform/preferences.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/transport/connectivity_service.h"
#include "ui_base/widgets/form_keys.h"
#include "features/onboarding/onboarding_screen.h"
#include "support/fake_http_server.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace test_onboarding {

namespace {

// One account is registered in initTestCase() with this password, and signIn() logs in with it
// later.
const QString kPassword = QStringLiteral("correct horse 42");

// The real route table, with plain pages where this wizard or form leads,
// so the test watches where it goes without running those screens.
RouteTable routesWithStandIns() {
    RouteTable routes = AppRoutes::routes();
    // The lambda takes name by copy because it runs when the route is opened, long after the loop
    // variable is gone.
    for (const QString& name : {QStringLiteral("/dashboard"), QStringLiteral("/invoices/add")})
        routes.insert(name, [name](const RouteSettings&) -> QWidget* { return new QLabel(name); });
    return routes;
}

// One wizard in its own window, with the stores and navigator it works with. Members are built in
// declaration order: stack needs window, and nav needs stack. They are torn down in reverse, so
// the stores outlive the window and the pages in it.
struct Shell {
    AppStores stores;
    QWidget window;
    QStackedWidget* stack = new QStackedWidget(&window);
    Navigator nav{stack, routesWithStandIns()};
    // A QPointer, because leaving the wizard can destroy the widget while the Shell lives on; the
    // pointer then reads as null and does not dangle.
    QPointer<OnboardingScreen> screen = new OnboardingScreen;

    Shell() {
        stores.add(new AuthService);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        window.resize(600, 800);
        // The wizard is handed over as a widget and not opened by its route name, so the test
        // keeps a pointer to the very instance on show.
        nav.setRootPage(screen, {QStringLiteral("/onboarding"), {}});
        window.show();
    }
    AuthService& auth() { return stores.get<AuthService>(); }
    template <class W = QPushButton>
    W* find(const char* name) const {
        // Looks only beneath the wizard, so pages opened after it are out of reach, and the wizard
        // must still exist. The result is null when no child has that name and type.
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
    void click(const char* name) const { QTest::mouseClick(find(name), Qt::LeftButton); }
    // Sends key events where setText() would put the text in directly, so the field's own handling
    // of each key takes part: a refused character is dropped, and a name is capitalised as it goes
    // in. Clearing first makes a second call replace the text.
    void type(const char* name, const QString& text) const {
        auto* edit = find<QLineEdit>(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Saving ends some time after the click, so the page is polled for up to 10 seconds. The null
    // check comes first because the wizard may be gone by then.
    bool onPage(int page) const {
        return test::waitUntil([&] { return screen && screen->page() == page; }, 10000);
    }
};

}  // namespace

// The tests share one server, one account and one set of process-wide services, set up in
// initTestCase(); init() puts back the address and the done flag before each test. Each test
// builds its own Shell, but rows on the real server stay. Qt Test runs the slots in declaration
// order, and firstCustomerAndProductReachTheServer() compares whole tables, so a test that adds
// rows to the real server has to come after it.
class OnboardingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Not owned: initTestCase() gives the object to Connectivity and keeps this pointer to switch
    // the reported network kind.
    FakeConnectivity* m_connectivity = nullptr;
    QString m_email;

    // Reads the server's database file directly, so a check does not depend on what the client
    // believes it saved. The query must name its column v; under another name each row would come
    // back as an empty string. Several columns are joined with '|' into one value, as in "Masala
    // Tea|1250".
    QStringList serverRows(const char* sql) {
        SqliteDb db;
        db.open(m_server->dbPath());
        QStringList out;
        for (const QVariantMap& row : db.query(QString::fromLatin1(sql)))
            out << row.value(QStringLiteral("v")).toString();
        return out;
    }

    // login() gives back something that tests false on success, hence the negation. The business
    // is checked as well because the request body test takes its company_id from it.
    void signIn(Shell& shell) {
        QVERIFY(!test::run(shell.auth().login(m_email, kPassword)));
        QVERIFY(shell.auth().business());
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // The account is registered straight on the server, before the client services start, so a
        // Shell only has to log in.
        m_server = std::make_unique<test::TestServer>();
        m_email = QStringLiteral("asha@example.in");
        m_server->registerAndLogin(QStringLiteral("Asha Patil"), m_email, kPassword,
                                   QStringLiteral("Patil Traders"));
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(2000, 5000);
        // The local database goes into the test environment's own directory, which keeps the run
        // apart from data of an installed application.
        LocalDatabase::instance().resetForTesting(m_env->dir() +
                                                  QStringLiteral("/veltrona_erp.db"));
        auto connectivity = std::make_unique<FakeConnectivity>();
        // The plain pointer has to be taken before the move, since the unique_ptr is empty
        // afterwards.
        m_connectivity = connectivity.get();
        Connectivity::install(std::move(connectivity));
        test::run(ConnectivityService::instance().init());
        FormKeys::install();
    }

    // Three tests point ApiService at a fake server that is gone when they return, and finishing
    // the wizard sets the done flag. Without this reset the next test would talk to a dead address
    // or start with the wizard already done.
    void init() {
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        m_env->prefs().remove(QStringLiteral("onboarding_done"));
    }

    void shownUntilFinishedOnce() {
        // A missing flag and a stored false both mean the wizard is still due; markDone() is what
        // turns the answer round.
        QVERIFY(test::run(OnboardingScreen::shouldShow()));
        m_env->prefs().setBool(QStringLiteral("onboarding_done"), false);
        QVERIFY(test::run(OnboardingScreen::shouldShow()));
        test::run(OnboardingScreen::markDone());
        QVERIFY(!test::run(OnboardingScreen::shouldShow()));
    }

    void firstCustomerAndProductReachTheServer() {
        Shell shell;
        signIn(shell);
        // A quarter on page 0 and 1.0 on page 3 fit four pages counted from one: 1/4 at the start,
        // 4/4 at the end.
        QCOMPARE(shell.screen->progress(), 0.25);
        shell.click("getStartedButton");
        QCOMPARE(shell.screen->page(), 1);
        shell.type("customerNameField", QStringLiteral("ravi traders"));
        // Typed in lower case, the name is capitalised in the field itself, before anything is
        // saved; the server row further down has the same spelling.
        QCOMPARE(shell.find<QLineEdit>("customerNameField")->text(),
                 QStringLiteral("Ravi Traders"));
        shell.click("saveCustomerButton");
        QVERIFY(shell.onPage(2));
        QVERIFY(shell.screen->customerSaved());
        // The first step's widgets still exist after the wizard has moved on, so its button can be
        // read from page 2.
        QCOMPARE(shell.find("saveCustomerButton")->text(), QStringLiteral("Saved ✓"));

        shell.type("productNameField", QStringLiteral("Masala Tea"));
        // The blanks around the price must not reach the amount: " 12.50 " is stored as 12.50 *
        // 100 = 1250 paise.
        shell.type("productPriceField", QStringLiteral(" 12.50 "));
        shell.click("saveProductButton");
        QVERIFY(shell.onPage(3));
        QVERIFY(shell.screen->productSaved());
        QCOMPARE(shell.screen->progress(), 1.0);
        // The phone was left empty and is stored as an empty string. Were it NULL, SQL's || would
        // make the whole value NULL and the row would read as "" and not "Ravi Traders|".
        QCOMPARE(
            serverRows("SELECT name || '|' || phone AS v FROM parties WHERE type = 'customer'"),
            QStringList{QStringLiteral("Ravi Traders|")});
        QCOMPARE(serverRows("SELECT name || '|' || sale_price_paise AS v FROM products"),
                 QStringList{QStringLiteral("Masala Tea|1250")});

        // "Go to Dashboard": the wizard is done and not beneath the dashboard.
        shell.click("goToDashboardButton");
        // Polls the navigator and not the wizard, which may no longer exist once the dashboard is
        // open.
        QVERIFY(test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }));
        QCOMPARE(shell.nav.depth(), 1);
        QVERIFY(!test::run(OnboardingScreen::shouldShow()));
    }

    // Signing in needs the server, so it comes before the server is stopped. Both saves are then
    // made offline, and the checks at the end look at the rows the replay left on the server.
    void addedWhileTheServerIsDownAndReplayedLater() {
        auto& connectivity = ConnectivityService::instance();
        Shell shell;
        signIn(shell);
        // Both halves are needed: the client is told there is no network, and a request sent all
        // the same would find nobody listening.
        m_connectivity->setKinds({QStringLiteral("none")});
        m_server->stop();

        shell.click("getStartedButton");
        shell.type("customerNameField", QStringLiteral("Offline Customer"));
        shell.type("customerPhoneField", QStringLiteral("9822012345"));
        shell.click("saveCustomerButton");
        QVERIFY(shell.onPage(2));
        QVERIFY(shell.screen->customerSaved());  // queued counts as saved
        shell.type("productNameField", QStringLiteral("Offline Product"));
        shell.click("saveProductButton");
        QVERIFY(shell.onPage(3));
        QVERIFY(shell.screen->productSaved());
        // One entry for the customer and one for the product.
        QCOMPARE(connectivity.pendingCount(), 2);

        // The server has to be up before the network is reported as back, because that report is
        // what sets off the replay.
        m_server->start();
        QSignalSpy changed(&connectivity, &ConnectivityService::changed);
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        QVERIFY(test::waitUntil([&] { return connectivity.pendingCount() == 0; }, 15000));
        // An empty queue alone does not show that the entries were accepted; this rules out that
        // they were set aside as failed.
        QCOMPARE(connectivity.failedCount(), 0);
        // Looks for the row among others, since the customer and product of the earlier test are
        // still in these tables.
        QVERIFY(serverRows("SELECT name || '|' || phone AS v FROM parties")
                    .contains(QStringLiteral("Offline Customer|9822012345")));
        // The price field was never filled in, and an empty price arrives as 0 paise.
        QVERIFY(serverRows("SELECT name || '|' || sale_price_paise AS v FROM products")
                    .contains(QStringLiteral("Offline Product|0")));
    }

    void requestBodiesCarryTheFieldsAsTyped_data() {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("sent");
        // Each row runs the test once: price is what is typed, sent is the text expected in the
        // request.
        QTest::newRow("empty price") << ""
                                     << "0";
        QTest::newRow("blanks around") << "  99.5 "
                                       << "99.5";
        // Traced key by key: 1 and 2 go in, a, b and c are refused, then the point, 4 and 5 go in,
        // and 6 is refused as a third decimal, leaving 12.45.
        QTest::newRow("letters and a third decimal are not taken") << "12abc.456"
                                                                   << "12.45";
    }
    void requestBodiesCarryTheFieldsAsTyped() {
        QFETCH(QString, price);
        QFETCH(QString, sent);
        test::FakeHttpServer fake;
        fake.reply(200, R"({"success":true,"message":"Added"})");
        Shell shell;
        signIn(shell);
        // Switched only after signIn(), which needs the real server. A login sent to the fake
        // would also be counted among its requests, and exactly two are expected below.
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        // The id goes out as a string of digits. The JSON comparison tells a string from a number,
        // so it is converted here in the same way.
        const QString companyId =
            QString::number(shell.auth().business()->value(QStringLiteral("id")).toInteger());

        shell.click("getStartedButton");
        // Blanks inside the name stay, those around it are dropped: the body below has "Meena
        // Stores".
        shell.type("customerNameField", QStringLiteral("  Meena Stores  "));
        shell.click("saveCustomerButton");
        QVERIFY(shell.onPage(2));
        shell.type("productNameField", QStringLiteral("Soap"));
        shell.type("productPriceField", price);
        shell.click("saveProductButton");
        QVERIFY(shell.onPage(3));

        const auto requests = fake.requests();
        // Exactly one request for each step, the customer first; the indexes below rely on that
        // order.
        QCOMPARE(requests.size(), size_t(2));
        QCOMPARE(QString::fromStdString(requests[0].target),
                 QStringLiteral("/erp/api/parties.php?action=add"));
        const QJsonObject customer =
            QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
        // The whole object is compared, so an extra or a missing field fails too. An empty phone
        // is sent as an empty string and not left out.
        QCOMPARE(customer, (QJsonObject{{QStringLiteral("type"), QStringLiteral("customer")},
                                        {QStringLiteral("name"), QStringLiteral("Meena Stores")},
                                        {QStringLiteral("phone"), QString()},
                                        {QStringLiteral("company_id"), companyId}}));
        QCOMPARE(QString::fromStdString(requests[1].target),
                 QStringLiteral("/erp/api/inventory.php?action=add"));
        const QJsonObject product =
            QJsonDocument::fromJson(QByteArray::fromStdString(requests[1].body)).object();
        QCOMPARE(product, (QJsonObject{{QStringLiteral("name"), QStringLiteral("Soap")},
                                       {QStringLiteral("sale_price"), sent},
                                       {QStringLiteral("company_id"), companyId}}));
    }

    // A record the server refuses is not passed over as saved: the step
    // stays, with the server's reason under its save row and the input as
    // typed, and the closing "You're all set!" page does not come. A name of
    // blanks is still a skip that sends nothing.
    void refusedSaveStaysOnTheStepWithTheMessage_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("success false")
            << 200 << QByteArray(R"({"success":false,"message":"Name already exists"})")
            << "Name already exists";
        QTest::newRow("refused") << 422 << QByteArray(R"({"success":false,"message":"Bad price"})")
                                 << "Bad price";
        // The body is not JSON, so there is no server message to quote. An empty shown means the
        // test asks only for some message, whatever its wording.
        QTest::newRow("server fault") << 500 << QByteArray("oops") << "";
    }
    void refusedSaveStaysOnTheStepWithTheMessage() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        test::FakeHttpServer fake;
        fake.reply(status, reply.toStdString());
        // No sign-in in this test, so the fake receives nothing but the wizard's own saves and its
        // request count can be checked exactly.
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        Shell shell;
        // Gives the text only when the label is shown within the wizard, so one comparison covers
        // both wording and visibility. isVisibleTo() asks about the label relative to the wizard,
        // whatever the state of the window.
        const auto error = [&](const char* name) {
            auto* label = shell.find<QLabel>(name);
            return label->isVisibleTo(shell.screen) ? label->text() : QString();
        };
        shell.click("getStartedButton");
        shell.type("customerNameField", QStringLiteral("Ravi"));
        shell.type("customerPhoneField", QStringLiteral("98220"));
        shell.click("saveCustomerButton");
        // Waits for the saving state to end, because after a refusal there is no page change to
        // wait for.
        QVERIFY(test::waitUntil([&] { return !shell.screen->isSavingCustomer(); }));
        QCOMPARE(shell.screen->page(), 1);
        QVERIFY(!shell.screen->customerSaved());
        QVERIFY(!error("customerError").isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(error("customerError"), shown);
        QCOMPARE(shell.screen->customerFailure(), error("customerError"));
        QCOMPARE(shell.find<QLineEdit>("customerNameField")->text(), QStringLiteral("Ravi"));
        QCOMPARE(shell.find<QLineEdit>("customerPhoneField")->text(), QStringLiteral("98220"));
        // The button is back to its first wording and does not say "Saved ✓". The doubled && is
        // how Qt writes a plain ampersand in a button text.
        QCOMPARE(shell.find("saveCustomerButton")->text(), QStringLiteral("Save && Continue"));

        // Skipping leaves the refused customer behind without another request, which the count of
        // two below confirms.
        shell.click("skipCustomerButton");
        QVERIFY(shell.onPage(2));
        shell.type("productNameField", QStringLiteral("Soap"));
        shell.type("productPriceField", QStringLiteral("25"));
        shell.click("saveProductButton");
        QVERIFY(test::waitUntil([&] { return !shell.screen->isSavingProduct(); }));
        QCOMPARE(shell.screen->page(), 2);
        QVERIFY(!shell.screen->productSaved());
        QVERIFY(!error("productError").isEmpty());
        if (!shown.isEmpty())
            QCOMPARE(error("productError"), shown);
        QCOMPARE(shell.find<QLineEdit>("productNameField")->text(), QStringLiteral("Soap"));
        QCOMPARE(shell.find<QLineEdit>("productPriceField")->text(), QStringLiteral("25"));
        // One refused customer and one refused product.
        QCOMPARE(fake.requests().size(), size_t(2));

        // Accepted on a second try: the reason goes, the wizard moves on.
        fake.reply(200, R"({"success":true,"message":"Added"})");
        shell.click("saveProductButton");
        QVERIFY(shell.onPage(3));
        QVERIFY(shell.screen->productSaved());
        QVERIFY(error("productError").isEmpty());

        // A name of blanks is a skip: nothing is sent.
        Shell again;
        again.click("getStartedButton");
        again.type("customerNameField", QStringLiteral("   "));
        again.click("saveCustomerButton");
        QVERIFY(again.onPage(2));
        // Reaching page 2 does not by itself mean that a customer was saved; the two are tracked
        // apart.
        QVERIFY(!again.screen->customerSaved());
        // Still the two refused saves and the accepted retry; the blank name added nothing.
        QCOMPARE(fake.requests().size(), size_t(3));
    }

    // The wizard worked from the keyboard: each step opens at its first
    // field, Enter goes from field to field and saves from the last, and the
    // price takes only a price.
    void keyboardWalksTheWizard() {
        test::FakeHttpServer fake;
        fake.reply(200, R"({"success":true,"message":"Added"})");
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        Shell shell;
        shell.window.activateWindow();
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // focus checks would read empty names without this wait.
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        const auto focused = [] {
            QWidget* w = QApplication::focusWidget();
            return w ? w->objectName() : QString();
        };
        // The key goes to the window and not to a chosen widget, so it lands wherever the focus
        // really is. Pending events are then processed, so that a focus change they bring is done
        // before the next check.
        const auto press = [&](Qt::Key key) {
            QTest::keyClick(shell.window.windowHandle(), key);
            QCoreApplication::processEvents();
        };
        QCOMPARE(focused(), QStringLiteral("getStartedButton"));
        press(Qt::Key_Return);
        QVERIFY(shell.onPage(1));
        QCOMPARE(focused(), QStringLiteral("customerNameField"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("meena"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("customerPhoneField"));
        // Enter in the name field only moves on; the save waits for Enter in the last field of the
        // step.
        QVERIFY(fake.requests().empty());
        press(Qt::Key_Return);
        QVERIFY(shell.onPage(2));
        QCOMPARE(focused(), QStringLiteral("productNameField"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("tea"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("productPriceField"));
        // The minus and the x are refused, 1, 2, the point, 5 and 0 go in, and the last 5 would be
        // a third decimal, so 12.50 is left.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("-1x2.505"));
        QCOMPARE(shell.find<QLineEdit>("productPriceField")->text(), QStringLiteral("12.50"));
        press(Qt::Key_Return);
        QVERIFY(shell.onPage(3));
        QCOMPARE(fake.requests().size(), size_t(2));
        // The price travels as the text in the field, with its final zero, and not as a number
        // that would shorten it to 12.5.
        QCOMPARE(fake.requests()[1].json().value(QStringLiteral("sale_price")).toString(),
                 QStringLiteral("12.50"));
        QCOMPARE(focused(), QStringLiteral("createInvoiceButton"));
    }

    // Two ways out, each with a wizard of its own. The inner block destroys the first Shell before
    // the second is built, and the flag is removed in between because the first way out has set
    // it.
    void skipAndCreateFirstInvoiceFinishTheWizard() {
        {
            Shell shell;
            shell.click("skipSetupButton");
            QVERIFY(test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }));
            QCOMPARE(shell.nav.depth(), 1);
            QVERIFY(!test::run(OnboardingScreen::shouldShow()));
        }
        m_env->prefs().remove(QStringLiteral("onboarding_done"));
        Shell shell;
        // Steps through by calling next() directly, from page 0 to page 3, with no form filled in
        // and nothing saved.
        for (int i = 0; i < 3; ++i) shell.screen->next();
        shell.screen->next();  // nothing beyond the last page
        QCOMPARE(shell.screen->page(), 3);
        shell.click("createInvoiceButton");
        QVERIFY(test::waitUntil([&] { return shell.nav.currentRoute().name == "/invoices/add"; }));
        QCOMPARE(shell.nav.depth(), 2);  // the dashboard beneath the form
        QVERIFY(!test::run(OnboardingScreen::shouldShow()));
    }
};

QTEST_MAIN(OnboardingTest)

}  // namespace test_onboarding

#include "test_onboarding.moc"
