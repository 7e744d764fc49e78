// The business profile page as a person uses it: the GSTIN choosing the
// state, saving against a real veltrona-server (first business, another
// business with its own logo), and the replies that are failures.

#include "app/routes/app_routes.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/business_images.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/api_service.h"
#include "core/utils/gst_utils.h"
#include "features/setup/business_setup_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace test_business_setup_screen {

namespace {

// signIn registers the account with this value and then logs in with it, so both calls have to
// share it.
const QString kPassword = QStringLiteral("correct horse 42");
// The first two digits are the state code, 27 for Maharashtra, and the last character checks the
// rest. The tests type it in lower case and expect this capital form back.
const QString kGstin27 = QStringLiteral("27AAPFU0939F1ZV");

// A window with the navigation stack and the stores, as the root view has them.
// The real route table, with plain pages where this wizard or form leads,
// so the test watches where it goes without running those screens.
RouteTable routesWithStandIns() {
    RouteTable routes = AppRoutes::routes();
    for (const QString& name : {QStringLiteral("/dashboard"), QStringLiteral("/invoices/add")})
        routes.insert(name, [name](const RouteSettings&) -> QWidget* { return new QLabel(name); });
    return routes;
}

// One page in one window, with its own AuthService. The order of the members matters: nav is built
// from stack, so stack comes first, and as members are destroyed in reverse, the window and its
// pages go before the stores.
struct Shell {
    AppStores stores;
    QWidget window;
    QStackedWidget* stack = new QStackedWidget(&window);
    Navigator nav{stack, routesWithStandIns()};
    // This turns null by itself when the navigator deletes the page, as it may once a save has led
    // to another route.
    QPointer<BusinessSetupScreen> screen;

    // The page opens before anybody can have signed in. A test that signs in afterwards has to
    // call open() again, or the page won't have seen the account's business.
    explicit Shell(bool isNewBusiness = false) {
        stores.add(new AuthService);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        window.resize(700, 900);
        // help() asks isVisible(), which is true only when the parents up to the window are shown
        // as well.
        window.show();
        open(isNewBusiness);
    }
    // The new page becomes the root of the stack, so this can be called as often as needed, even
    // when a save has already moved on to the dashboard. From then on screen points at the new
    // page.
    void open(bool isNewBusiness) {
        screen = new BusinessSetupScreen(isNewBusiness);
        nav.setRootPage(screen, {QStringLiteral("/business-setup"), {}});
        QTest::qWait(1);  // the first frame: the current business is filled in
    }
    AuthService& auth() { return stores.get<AuthService>(); }
    // Finds a control by its object name. The result is null for an unknown name or a wrong widget
    // type, and the callers use it unchecked.
    template <class W = QLineEdit>
    W* field(const char* name) const {
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
    // Replaces the text by real key events, so the page sees a user's edit after each character.
    // Empty text only clears the field.
    void type(const char* name, const QString& text) const {
        QLineEdit* edit = field(name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // A hidden label gives an empty string, so comparing with an empty QString means that no help
    // or error is on show.
    QString help(const char* name) const {
        auto* label = screen->findChild<QLabel*>(QString::fromLatin1(name));
        return label->isVisible() ? label->text() : QString();
    }
    // Only presses the button. The request runs on after this returns, so a test waits for the
    // route or the message bar before it checks the outcome.
    void save() const { QTest::mouseClick(field<QPushButton>("saveButton"), Qt::LeftButton); }
    QString bar() { return MessageBar::currentText(&window); }
};

// A GSTIN of valid form for the two state digits.
QString validGstin(const QString& code) {
    // Two state digits and these 12 characters make 14, and the loop tries 36 candidates for the
    // 15th, the check character. For "27" the character V passes, which gives kGstin27.
    const QString body = code + QStringLiteral("AAPFU0939F1Z");
    for (QChar c : QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ")) {
        if (GstUtils::isValidGstin(body + c))
            return body + c;
    }
    // Empty means that no check character was accepted, for instance because the code did not have
    // two digits. A caller should test for it, as typing an empty text would prove nothing.
    return {};
}

// Makes a picture of a single colour to hand to the picker. PNG keeps colours exactly, so a test
// can tell by one pixel whose logo a file holds.
QString imageFile(const QString& dir, const QString& name, QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    const QString path = QDir(dir).filePath(name);
    image.save(path, "PNG");
    return path;
}

// The body of the last business save (the page shown after a save may send
// requests of its own).
QJsonObject lastBody(const test::FakeHttpServer& server) {
    // Searches from the newest request back. No matching request, or a body that is no JSON
    // object, gives an empty object.
    const auto requests = server.requests();
    for (auto it = requests.rbegin(); it != requests.rend(); ++it)
        if (it->target.find("setup_business") != std::string::npos)
            return QJsonDocument::fromJson(QByteArray::fromStdString(it->body)).object();
    return {};
}

}  // namespace

// The environment, the server and the file dialogs are made once and shared by all the tests, so
// preferences and accounts carry over from one to the next. Each test therefore signs in a new
// account where it needs one, and sets the picker's answer back when it is done.
class BusinessSetupScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    int m_accounts = 0;
    // Not owned here: FileDialogs holds the object from initTestCase() on, and this pointer is
    // good for as long as it stays installed.
    MemoryFileDialogs* m_dialogs = nullptr;  // what the image picker answers next

    // Signs a new account in through the session store; with a business name
    // the account already has that business.
    void signIn(Shell& shell, const QString& businessName = {}) {
        // The counter gives user1, user2 and so on, since the shared server still has the accounts
        // of earlier tests.
        const QString email = QStringLiteral("user%1@example.in").arg(++m_accounts);
        m_server->registerAndLogin(QStringLiteral("Asha Patil"), email, kPassword, businessName);
        // login() gives back something only on failure. A failing QVERIFY in a helper records the
        // failure but returns from the helper alone, so the calling test runs on.
        QVERIFY(!test::run(shell.auth().login(email, kPassword)));
    }

private slots:
    // Runs once before the tests. The server's address is put in the preferences before
    // ApiService::init(), so that it is there to be found.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        m_dialogs = dialogs.get();
        FileDialogs::install(std::move(dialogs));
    }

    // Qt Test calls this before each test and each data row. Some tests point ApiService at a fake
    // server that ends with them, and this brings it back to the real one.
    void init() { ApiService::instance().updateBaseUrl(m_server->baseUrl()); }

    // The steps build on each other: each starts from the text and the state that the one before
    // left in the form. Nothing is saved, so no account is needed.
    void gstinChoosesTheStateFromItsDigits() {
        Shell shell(true);
        // Lower-case typing counts as capitals.
        shell.type("gstinField", kGstin27.toLower());
        QCOMPARE(shell.help("gstinHelp"), QStringLiteral("State: Maharashtra (from GSTIN)"));
        QCOMPARE((shell.screen->chosenState()).value_or(QStringLiteral("(none)")),
                 QString(QStringLiteral("Maharashtra")));
        QCOMPARE(shell.field<QComboBox>("stateField")->currentText(),
                 QStringLiteral("Maharashtra"));
        // The body carries the capital form even though the typing was lower case.
        QCOMPARE(shell.screen->formBody().toJson().value(QStringLiteral("gstin")).toString(),
                 kGstin27);

        // One character less: the note goes, the state stays.
        QTest::keyClick(shell.field("gstinField"), Qt::Key_Backspace);
        // gstinNote() is only the "State: ..." note, while the help label also shows errors. At 14
        // characters the note is empty and the label is not.
        QCOMPARE(shell.screen->gstinNote(), QString());
        QCOMPARE((shell.screen->chosenState()).value_or(QStringLiteral("(none)")),
                 QString(QStringLiteral("Maharashtra")));
        QVERIFY(!shell.help("gstinHelp").isEmpty());  // the length message while typing

        // Valid, but 99 names no state of the table: nothing changes.
        const QString code99 = validGstin(QStringLiteral("99"));
        // Without this check an empty result would be typed as nothing, and the state would stay
        // the same for the wrong reason.
        QVERIFY(!code99.isEmpty());
        shell.type("gstinField", code99);
        QCOMPARE(shell.screen->gstinNote(), QString());
        // No error either: the GSTIN counts as valid although its state code is unknown.
        QCOMPARE(shell.help("gstinHelp"), QString());
        QCOMPARE((shell.screen->chosenState()).value_or(QStringLiteral("(none)")),
                 QString(QStringLiteral("Maharashtra")));

        // A valid GSTIN of another state replaces the choice.
        shell.type("gstinField", validGstin(QStringLiteral("29")));
        // A state taken from one GSTIN is not locked; 29 moves it from Maharashtra to Karnataka.
        QCOMPARE((shell.screen->chosenState()).value_or(QStringLiteral("(none)")),
                 QString(QStringLiteral("Karnataka")));
    }

    void invalidInputSendsNothing() {
        test::FakeHttpServer fake;
        // This comes after init() has set the real address, and sends whatever the page might
        // request to the fake, which records it.
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        Shell shell(true);
        // Blanks alone count as no name.
        shell.type("nameField", QStringLiteral("   "));
        // This is kGstin27 with A in place of V: length and layout are right, and only the check
        // character is wrong.
        shell.type("gstinField", QStringLiteral("27AAPFU0939F1ZA"));
        shell.save();
        QCOMPARE(shell.help("nameError"), QStringLiteral("Business name is required"));
        QCOMPARE(shell.help("gstinHelp"), *GstUtils::gstinError(QStringLiteral("27AAPFU0939F1ZA")));
        // A request would leave only when the event loop runs. Without this wait the list would be
        // empty in any case.
        QTest::qWait(50);
        QVERIFY(fake.requests().empty());
        QVERIFY(!shell.screen->isSaving());
    }

    // The whole way through the real server: fill in the form, save by the keyboard, then compare
    // what the session, the preferences and the logo files hold.
    void firstBusinessIsSavedAndTheDashboardTakesOver() {
        Shell shell;
        signIn(shell);
        QVERIFY(!shell.auth().business());
        // The page made by the constructor was built before the sign-in, so a new one is opened
        // for this account.
        shell.open(false);

        shell.type("nameField", QStringLiteral("  Patil Traders "));
        shell.type("gstinField", kGstin27.toLower());
        shell.type("cityField", QStringLiteral("Pune"));
        shell.screen->setCategory(QStringLiteral("Grocery & FMCG"));
        // The answer has to be waiting before pickLogo() asks for a file.
        m_dialogs->answerNext(
            imageFile(m_env->dir(), QStringLiteral("wide.png"), {800, 200}, Qt::red));
        test::run(shell.screen->pickLogo());
        // No business id yet: the pick waits in the staging file.
        QCOMPARE((shell.screen->logoFile()).value_or(QStringLiteral("(none)")),
                 QString(BusinessImages::stagingPath(BusinessImages::Kind::Logo)));
        // This relies on the test order: the tests before this one store no logo in the shared
        // preferences.
        QVERIFY(!m_env->prefs().contains(QStringLiteral("business_logo_path")));

        // Ctrl+S from the field being typed in saves, as the button does.
        KeyboardShortcutService::instance().init();
        // A scope guard, because a failing QVERIFY returns early and the service would stay active
        // for the tests that follow.
        const auto stopKeys = qScopeGuard([] { KeyboardShortcutService::instance().dispose(); });
        SaveShortcuts::forgetLastTrigger();
        shell.window.activateWindow();
        // Keyboard focus and shortcuts work only in the active window.
        QVERIFY(QTest::qWaitForWindowActive(&shell.window));
        shell.field("cityField")->setFocus();
        // The key goes to the native window and not straight to the field, so it passes through
        // the same dispatch as a real key press.
        QTest::keyClick(shell.window.windowHandle(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(
            test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }, 10000));
        // The dashboard has replaced the setup page, so there is no way back to the form.
        QCOMPARE(shell.nav.depth(), 1);
        const QJsonObject business = shell.auth().business().value_or(QJsonObject());
        // toInteger() gives 0 for a missing id, so the check that follows also proves that there
        // is one.
        const qint64 id = business.value(QStringLiteral("id")).toInteger();
        QVERIFY(id > 0);
        QCOMPARE(business.value(QStringLiteral("name")).toString(),
                 QStringLiteral("Patil Traders"));
        QCOMPARE(business.value(QStringLiteral("gstin")).toString(), kGstin27);
        // Nobody chose this state by hand; it came from the digits 27 of the GSTIN.
        QCOMPARE(business.value(QStringLiteral("state")).toString(), QStringLiteral("Maharashtra"));
        QCOMPARE(business.value(QStringLiteral("category")).toString(),
                 QStringLiteral("Grocery & FMCG"));
        QCOMPARE((shell.auth().role()).value_or(QStringLiteral("(none)")),
                 QString(QStringLiteral("owner")));

        // The logo became this business's copy, shrunk to fit 400 × 400.
        const QString logo = BusinessImages::filePath(BusinessImages::Kind::Logo, id);
        QCOMPARE((m_env->prefs().getString(QStringLiteral("business_logo_path")))
                     .value_or(QStringLiteral("(none)")),
                 QString(logo));
        // The picked image was 800 × 200. Halving it brings the longer side to 400 and keeps the
        // proportions, which gives 400 × 100.
        QCOMPARE(QImage(logo).size(), QSize(400, 100));
        // A staging file left behind could turn up as the logo of the next business.
        QVERIFY(!QFileInfo::exists(BusinessImages::stagingPath(BusinessImages::Kind::Logo)));
        // The stored profile must not carry the image data that went out with the request.
        QVERIFY(!m_env->prefs()
                     .getString(QStringLiteral("business_data"))
                     .value_or(QString())
                     .contains(QStringLiteral("base64")));
        // The dialogs are shared, so the next test should find no file chosen.
        m_dialogs->answerNext(std::nullopt);
    }

    void anotherBusinessNeverTakesTheLogoInUse() {
        Shell shell;
        signIn(shell);
        shell.open(false);
        shell.type("nameField", QStringLiteral("Shop A"));
        m_dialogs->answerNext(imageFile(m_env->dir(), QStringLiteral("a.png"), {64, 64}, Qt::blue));
        test::run(shell.screen->pickLogo());
        shell.save();
        QVERIFY(
            test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }, 10000));
        // Kept as a copy, because business() gives shop B after the second save.
        const std::optional<QJsonObject> shopA = shell.auth().business();
        const QString logoA = BusinessImages::filePath(BusinessImages::Kind::Logo,
                                                       *BusinessImages::businessId(shopA));
        const QString tokenA = m_env->secure().values.value(QStringLiteral("auth_token_secure"));

        // "Add New Business": the current business is not filled in.
        shell.open(true);
        QCOMPARE(shell.field("nameField")->text(), QString());
        // Shop A has a logo stored at this point, and the new form must not offer it.
        QVERIFY(!(shell.screen->logoFile()));
        // This flag asks for a new business; the ids compared further down show that shop A was
        // not overwritten.
        QCOMPARE(shell.screen->formBody().toJson().value(QStringLiteral("create_new")),
                 QJsonValue(true));
        shell.type("nameField", QStringLiteral("Shop B"));
        m_dialogs->answerNext(
            imageFile(m_env->dir(), QStringLiteral("b.png"), {64, 64}, Qt::green));
        test::run(shell.screen->pickLogo());
        // While B is unsaved, A still prints its own logo.
        QCOMPARE((m_env->prefs().getString(QStringLiteral("business_logo_path")))
                     .value_or(QStringLiteral("(none)")),
                 QString(logoA));
        // B's pick is waiting in the staging file, so A's own file still has the blue picture.
        QCOMPARE(QImage(logoA).pixelColor(1, 1), QColor(Qt::blue));

        shell.save();
        // open(true) went back to the setup route, so this waits for the second save and can't be
        // met by the first.
        QVERIFY(
            test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }, 10000));
        const std::optional<QJsonObject> shopB = shell.auth().business();
        QCOMPARE(shopB->value(QStringLiteral("name")).toString(), QStringLiteral("Shop B"));
        QVERIFY(BusinessImages::businessId(shopB) != BusinessImages::businessId(shopA));
        const QString logoB = BusinessImages::filePath(BusinessImages::Kind::Logo,
                                                       *BusinessImages::businessId(shopB));
        QCOMPARE((m_env->prefs().getString(QStringLiteral("business_logo_path")))
                     .value_or(QStringLiteral("(none)")),
                 QString(logoB));
        QCOMPARE(QImage(logoB).pixelColor(1, 1), QColor(Qt::green));
        QCOMPARE(QImage(logoA).pixelColor(1, 1), QColor(Qt::blue));
        // The session moved to the new business's token.
        QVERIFY(m_env->secure().values.value(QStringLiteral("auth_token_secure")) != tokenA);
        // Asking for shop A finds A's file although the preference now names B's logo, so the
        // lookup goes by the business and not by the last path stored.
        QCOMPARE((BusinessImages::currentPath(BusinessImages::Kind::Logo, shopA))
                     .value_or(QStringLiteral("(none)")),
                 QString(logoA));
        m_dialogs->answerNext(std::nullopt);
    }

    // The profile is changed through the session store and not through the form, to give it values
    // that the form has to cope with when it opens.
    void editingOpensWithTheStoredProfile() {
        Shell shell;
        signIn(shell, QStringLiteral("Stored Shop"));
        QJsonObject stored = *shell.auth().business();
        stored.insert(QStringLiteral("state"), QStringLiteral("27"));  // a code, not a name
        stored.insert(QStringLiteral("type"), QStringLiteral("Kiosk"));
        stored.insert(QStringLiteral("gstin"), kGstin27);
        test::run(shell.auth().saveBusiness(stored, std::nullopt, std::nullopt));
        shell.open(false);
        QCOMPARE(shell.field("nameField")->text(), QStringLiteral("Stored Shop"));
        QCOMPARE(shell.field("gstinField")->text(), kGstin27);
        // The stored code matches no state name, so nothing is chosen. The stored GSTIN begins
        // with 27 as well, yet filling it in does not choose a state as typing does.
        QVERIFY(!(shell.screen->chosenState()));
        const QJsonObject body = shell.screen->formBody().toJson();
        // With no state chosen the key is sent as null; the stored code is not passed on.
        QCOMPARE(body.value(QStringLiteral("state")), QJsonValue(QJsonValue::Null));
        // The stored type is kept and not replaced by Retail, which a new profile starts with.
        QCOMPARE(body.value(QStringLiteral("type")).toString(), QStringLiteral("Kiosk"));
        QVERIFY(!body.contains(QStringLiteral("create_new")));
        // With no category chosen the key is left out, unlike the state, which is sent as null.
        QVERIFY(!body.contains(QStringLiteral("category")));
    }

    // The first three rows are HTTP 200 replies that still count as failures, and the last is an
    // HTTP error. The shown column is the beginning of the message, not always all of it.
    void failedRepliesKeepTheInput_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");
        QTest::newRow("success false")
            << 200 << QByteArray(R"({"success":false,"message":"GSTIN already registered"})")
            << "GSTIN already registered";
        QTest::newRow("success false without a message")
            << 200 << QByteArray(R"({"success":false})") << "Failed to save";
        // Only the boolean true is success; the text "true" is not.
        QTest::newRow("success as text")
            << 200 << QByteArray(R"({"success":"true"})") << "Failed to save";
        QTest::newRow("refused") << 403
                                 << QByteArray(R"({"success":false,"message":"Not allowed"})")
                                 << "Could not save business profile: ";
    }
    void failedRepliesKeepTheInput() {
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        test::FakeHttpServer fake;
        fake.reply(status, reply.toStdString());
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        Shell shell(true);
        shell.type("nameField", QStringLiteral("Patil Traders"));
        shell.save();
        QVERIFY(test::waitUntil([&] { return !shell.bar().isEmpty(); }));
        QVERIFY(shell.bar().startsWith(shown));
        QCOMPARE(MessageBar::currentColour(&shell.window), QColor::fromRgba(MessageBar::kRed));
        // Waited for separately, as the message may appear before the page has finished saving.
        QVERIFY(test::waitUntil([&] { return !shell.screen->isSaving(); }));
        // The same page is still on top, so the user can correct the input and save again.
        QCOMPARE(shell.nav.currentPage(), shell.screen.data());
        QCOMPARE(shell.field("nameField")->text(), QStringLiteral("Patil Traders"));
        QVERIFY(!shell.auth().business());
        // One press makes one request; a failure is not retried.
        QCOMPARE(fake.requests().size(), size_t(1));
    }

    // The reply says success but has no business in it, so the page falls back on the fields it
    // sent. That body has entries meant only for the request, which must not end up in the stored
    // profile.
    void successWithoutABusinessStoresTheFieldsSent() {
        test::FakeHttpServer fake;
        fake.reply(200, R"({"success":true,"message":"Saved"})");
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        Shell shell(true);
        shell.type("nameField", QStringLiteral("Patil Traders"));
        m_dialogs->answerNext(
            imageFile(m_env->dir(), QStringLiteral("sig.png"), {900, 100}, Qt::black));
        test::run(shell.screen->pickSignature());
        m_dialogs->answerNext(
            imageFile(m_env->dir(), QStringLiteral("logo.png"), {50, 50}, Qt::black));
        test::run(shell.screen->pickLogo());
        // A logo that was picked and then removed before saving must not be sent.
        shell.screen->removeLogo();
        shell.save();
        QVERIFY(test::waitUntil([&] { return shell.nav.currentRoute().name == "/dashboard"; }));

        const QJsonObject sent = lastBody(fake);
        QVERIFY(!sent.contains(QStringLiteral("logo_base64")));
        QVERIFY(sent.contains(QStringLiteral("signature_base64")));
        // The signature was 900 × 100. Bringing the width to 600 makes the height 66.67, which is
        // cut to 66.
        QCOMPARE(QImage::fromData(
                     QByteArray::fromBase64(
                         sent.value(QStringLiteral("signature_base64")).toString().toLatin1()))
                     .size(),
                 QSize(600, 66));
        QCOMPARE(sent.value(QStringLiteral("create_new")), QJsonValue(true));
        // toString() is empty for a missing key too, so this accepts an empty GSTIN as well as
        // none.
        QCOMPARE(sent.value(QStringLiteral("gstin")).toString(), QString());
        QCOMPARE(sent.value(QStringLiteral("type")).toString(), QStringLiteral("Retail"));
        const QJsonObject business = shell.auth().business().value_or(QJsonObject());
        QCOMPARE(business.value(QStringLiteral("name")).toString(),
                 QStringLiteral("Patil Traders"));
        // The image data and the create_new flag belong to the request alone and are taken out
        // before the fields are stored.
        QVERIFY(!business.contains(QStringLiteral("signature_base64")));
        QVERIFY(!business.contains(QStringLiteral("create_new")));
        m_dialogs->answerNext(std::nullopt);
    }
};

QTEST_MAIN(BusinessSetupScreenTest)

}  // namespace test_business_setup_screen

#include "test_business_setup_screen.moc"
