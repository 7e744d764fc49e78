// The settings hub and its dialogs as a person sees them, against a real
// veltrona-server: which rows a role sees, the password change, the general
// settings dialogs, branches, the server address, language, logout, the
// module switches and the app PIN.

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/feature_flags_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "features/settings/account_dialogs.h"
#include "features/settings/app_preference_dialogs.h"
#include "features/settings/feature_toggles_section.h"
#include "features/settings/general_settings_dialogs.h"
#include "features/settings/passcode_dialog.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace test_settings_screen {

namespace {
// Seven characters, one more than the minimum of six that the password dialog enforces. Each user
// that signIn registers gets this password, so a test can type it as the current one.
const QString kPassword = QStringLiteral("secret1");
// Asked of the server directly by serverSettings, so the checks see what was stored and not what
// the client's services remember.
const QString kGetSettings = QStringLiteral("/settings.php?action=get_general_settings");

// Polls until a visible dialog of type T exists below the screen and returns it, or null when the
// wait runs out. Needed because the hub's handlers are coroutines: the dialog need not exist yet
// when the call that opens it returns.
template <typename T>
T* dialogOf(QWidget* screen) {
    T* found = nullptr;
    test::waitUntil({screen}, [&] {
        // A closed dialog can remain a child for a while, so hidden ones are skipped. Without this
        // the second Add Branch dialog could be mistaken for the one just rejected. If several are
        // visible, the last in the child list wins.
        for (T* d : screen->findChildren<T*>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}
}  // namespace

// One environment and one server last for the whole run, while init builds new stores for each
// test. The hub tests call signIn, then show, then drive the screen and look in three places: the
// widgets, the client's services and, through serverSettings, the server's own answer.
class SettingsScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order: the stores first, then the server, the environment
    // last. Keep them declared this way round, so that nothing outlives what it was set up with.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    // Borrowed from m_stores, as is m_theme. Both are set again by init and must not be used once
    // cleanup has reset the stores.
    AuthService* m_auth = nullptr;
    ThemeProvider* m_theme = nullptr;
    QString m_email;
    QString m_token;
    // The server keeps its users from one test to the next, so each sign-in needs an address of
    // its own. This counter goes into it and is not reset by init.
    int m_users = 0;

    // A hub on screen with its navigator. The navigator is declared after the stack it works on,
    // so it is destroyed before it. The screen pointer is only borrowed: the page belongs to the
    // navigation, and a test that replaces the root page must stop using it.
    struct Shown {
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
        SettingsScreen* screen = nullptr;
        QStringList pushed;
        // Names the page at the bottom of the stack. It tells a replaced root, as after a language
        // change, from a page merely pushed on top, which shows up in pushed instead.
        QString root() const { return Navigator::routeOf(nav->stack()->widget(0)).name; }
    };

    // Builds the hub as the root page of a real navigator. Its target screens are replaced by
    // empty widgets, so a tap is tested up to the route it asks for and no further.
    std::unique_ptr<Shown> show() {
        auto s = std::make_unique<Shown>();
        s->stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        // The route lambdas run long after this function has returned. They capture the plain
        // pointer because the Shown object stays at its heap address when the unique_ptr is handed
        // to the caller.
        Shown* raw = s.get();
        for (const char* name : {"/dashboard", "/login", "/business-setup", "/settings/users",
                                 "/settings/invoice", "/tally"}) {
            routes.insert(QString::fromLatin1(name), [raw](const RouteSettings& r) -> QWidget* {
                // Recorded as name, bar, argument. A route without an argument keeps the bar at
                // its end, as in "/settings/invoice|", so an unexpected argument would fail the
                // comparison.
                raw->pushed << r.name + QLatin1Char('|') + r.arguments.toString();
                return new QWidget;
            });
        }
        s->nav = std::make_unique<Navigator>(s->stack.get(), routes);
        s->screen = new SettingsScreen;
        s->nav->setRootPage(s->screen, {QStringLiteral("/settings"), {}});
        // A fixed size keeps the layout the same wherever the test runs. The keyboard test depends
        // on it when it checks that the focused row lies inside the viewport.
        s->stack->resize(1366, 768);
        s->stack->show();
        return s;
    }

    // A user with a business in `role`, signed in through the client.
    void signIn(const QString& role = QStringLiteral("owner")) {
        m_email = QStringLiteral("hub%1@example.in").arg(++m_users);
        // Registers through the server helper, not the client. The token it returns serves the
        // tests' own raw requests, while the client opens its own session in the login below.
        m_token = m_server->registerAndLogin(QStringLiteral("Asha"), m_email, kPassword,
                                             QStringLiteral("Asha Stores"), role);
        // login gives back an optional text, and the empty optional is the success case. The call
        // is run to its end here, so the user is signed in before the test goes on.
        QCOMPARE(test::run(m_auth->login(m_email, kPassword)), std::optional<QString>());
    }

    // Uses the token of the last signIn, so a user must be signed in first. If the reply lacks
    // "settings" the result is an empty object, and a comparison on one of its values then fails
    // instead of crashing.
    QJsonObject serverSettings() {
        return m_server->get(kGetSettings, m_token)
            .json.value(QStringLiteral("settings"))
            .toObject();
    }

    // Reads the message bar as it is now, without waiting. Right for texts set within the click
    // itself, and it thereby proves that no round trip came before them.
    static QString bar(QWidget* w) { return MessageBar::currentText(w); }
    // The waiting counterpart of bar, for texts that come only after the server has answered. It
    // compares the whole text, so an earlier message still on display does not end the wait.
    static bool barIs(QWidget* w, const QString& text) {
        return test::waitUntil({w}, [&] { return MessageBar::currentText(w) == text; });
    }

private slots:
    // Runs once, before the first test. The server has to be up before the client is connected,
    // because its base URL is known only then.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
    }

    void init() {
        // The tests compare English texts, so the language is put back here whatever the test
        // before it chose.
        AppLocalizations::setActive(QStringLiteral("en"));
        m_stores = std::make_unique<AppStores>();
        m_theme = m_stores->add(new ThemeProvider);
        m_stores->add(new FeatureFlagsProvider);
        m_auth = m_stores->add(new AuthService);
        // The theme loads its stored values asynchronously. Without this wait a test could read
        // the scale or locale too early, or have its own change overwritten by the late load.
        QVERIFY(test::waitUntil({m_theme}, [&] { return m_theme->isLoaded(); }));
    }

    // The order matters: windows are closed first, then deferred deletions are carried out, and
    // only then do the stores go, so that no widget is destroyed after a store it may still refer
    // to.
    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stores.reset();
        // Tests that point the client at a fake or second server leave an address that is dead
        // once they return. Both copies are put back, the stored preference and the one the
        // running ApiService uses.
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
    }

    void rowsFollowTheRole() {
        signIn(QStringLiteral("owner"));
        auto s = show();
        SettingsScreen* hub = s->screen;
        QCOMPARE(hub->entryTitle(1), QStringLiteral("Account"));
        QCOMPARE(hub->entryTitle(2), QStringLiteral("Asha"));
        QCOMPARE(hub->entrySubtitle(2), m_email);
        QCOMPARE(hub->entryTitle(42), QStringLiteral("Logout"));
        QCOMPARE(hub->entrySubtitle(30), QStringLiteral("Set up UPI payment details"));
        QCOMPARE(hub->entrySubtitle(27), QStringLiteral("INR (₹)"));
        QCOMPARE(hub->entrySubtitle(25), QStringLiteral("100% — adjust UI zoom"));
        QCOMPARE(hub->headerLines().value(0), QStringLiteral("Asha Stores"));
        QCOMPARE(hub->headerLines().value(2), QString());  // no GSTIN, no line
        // isVisibleTo asks whether the row would show if the hub did, so the window's own state
        // plays no part. The row number is passed as the message because a failure inside the loop
        // would otherwise not tell which row it was.
        for (int n : {14, 16, 17, 18, 19})
            QVERIFY2(hub->entry(n)->isVisibleTo(hub), qPrintable(QString::number(n)));

        // The hub stays open while another user signs in, so this checks that the rows follow a
        // change of role in place and not only when the screen is built.
        signIn(QStringLiteral("manager"));
        // Widgets released with deleteLater during the change of user are destroyed now, before
        // entry() is asked for rows again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (int n : {14, 16, 17, 18, 19})
            QVERIFY2(!hub->entry(n)->isVisibleTo(hub), qPrintable(QString::number(n)));
        QVERIFY(hub->entry(15)->isVisibleTo(hub));  // the "Data" header stays

        // Rows that open a screen push its route.
        qobject_cast<ClickableCard*>(hub->entry(9))->tap();
        qobject_cast<ClickableCard*>(hub->entry(10))->tap();
        // Comparing the whole list checks the order of the taps and also that neither row pushed a
        // second route.
        QCOMPARE(s->pushed, (QStringList{QStringLiteral("/business-setup|new_business"),
                                         QStringLiteral("/settings/invoice|")}));
    }

    void keyboardWalksEveryRowInView() {
        signIn();
        auto s = show();
        // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
        // null and the key presses below would have no target.
        s->stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s->stack.get()));
        const QList<QWidget*> rows = s->screen->keyboardRows();
        // Guards the walk itself: with only a few rows the last one would be in view from the
        // start and the scrolling would go untested.
        QVERIFY(rows.size() > 30);
        rows.first()->setFocus();
        // One press fewer than there are rows: 31 rows need 30 presses from the first to the last.
        // Each key goes to whichever widget has the focus, so a row that is skipped or holds on to
        // the focus changes where the walk ends.
        for (int i = 1; i < rows.size(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QWidget* last = QApplication::focusWidget();
        QCOMPARE(last->objectName(), QStringLiteral("row:logout"));
        // The row's rectangle in viewport coordinates. The viewport must contain all of it, so a
        // logout row that has the focus but is scrolled only partly into view fails.
        const QRect inView(last->mapTo(s->screen->scrollArea()->viewport(), QPoint()),
                           last->size());
        QVERIFY(s->screen->scrollArea()->viewport()->rect().contains(inView));
        QTest::keyClick(last, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("row:help"));
    }

    void changePassword() {
        signIn();
        auto s = show();
        SettingsScreen* hub = s->screen;
        ChangePasswordDialog* d = hub->showChangePasswordDialog();
        QSignalSpy ended(d, &ChangePasswordDialog::updateFinished);
        // Five characters, one short of the limit. The message is read straight after the click,
        // so the rule is applied in the dialog before a request goes out, and even with the
        // current password left blank.
        d->newField()->setText(QStringLiteral("abcde"));
        d->confirmField()->setText(QStringLiteral("abcde"));
        d->updateButton()->click();
        QCOMPARE(bar(hub), QStringLiteral("Password must be at least 6 characters"));

        // A wrong current password is refused by the server: the dialog and
        // what was typed stay.
        const QString next = QStringLiteral("      ");
        d->currentField()->setText(QStringLiteral("wrong1"));
        // Six spaces meet the minimum exactly. If the dialog trimmed them the length would be 0
        // and the local rule would answer, not the server.
        d->newField()->setText(next);
        d->confirmField()->setText(next);
        d->updateButton()->click();
        QVERIFY(barIs(hub, QStringLiteral("Current password is incorrect.")));
        QVERIFY(d->isVisible());
        QVERIFY(!d->isBusy());
        QCOMPARE(d->newField()->text(), next);

        // A guarded pointer, because the dialog may delete itself once it succeeds. Only the
        // current password is typed again: the new one is still in its two fields from the refused
        // attempt.
        QPointer<ChangePasswordDialog> alive(d);
        d->currentField()->setText(kPassword);
        d->updateButton()->click();
        QVERIFY(barIs(hub, QStringLiteral("Password changed successfully")));
        QVERIFY(test::waitUntil([&] { return !alive || !alive->isVisible(); }));
        QVERIFY(m_auth->isAuthenticated());
        // Logs in at the server with the six spaces, apart from the client's session, which must
        // have survived the change. This shows that the password itself was replaced and not just
        // reported as changed.
        QCOMPARE(
            m_server
                ->post(QStringLiteral("/auth.php?action=login"),
                       {{QStringLiteral("email"), m_email}, {QStringLiteral("password"), next}})
                .status,
            200);
    }

    void switchWithOneBusinessShowsItMarked() {
        signIn();
        auto s = show();
        // The task is held and not awaited: the handler is suspended for as long as its dialog is
        // open, so running it to the end here would block before the test could answer the dialog.
        // The other dialog tests do the same.
        const QCoro::Task<> opened = s->screen->showSwitchBusinessDialog();
        auto* d = dialogOf<SwitchBusinessDialog>(s->screen);
        QVERIFY(d);
        QCOMPARE(d->rows().size(), 1);
        QCOMPARE(d->rows().first()->property("current").toBool(), true);
        // The current business is a plain row and not a card, so it cannot be tapped to switch to
        // itself.
        QVERIFY(!qobject_cast<ClickableCard*>(d->rows().first()));
        d->reject();

        // No business at all: said in the bar, no dialog.
        test::FakeHttpServer fake;
        fake.reply(200, R"({"success":true,"data":[]})");
        ApiService::instance().updateBaseUrl(fake.baseUrl());
        QSignalSpy ended(s->screen, &SettingsScreen::handlerFinished);
        const QCoro::Task<> again = s->screen->showSwitchBusinessDialog();
        // wait() only notices signals emitted after it starts. The count is looked at first in
        // case the handler had already finished during the call above.
        QVERIFY(ended.count() > 0 || ended.wait(5000));
        QCOMPARE(bar(s->screen),
                 QStringLiteral("No other businesses found. Create one via \"Add New Business\"."));
    }

    void taxRatesSaveWhatReads() {
        signIn();
        auto s = show();
        const QCoro::Task<> opened =
            s->screen->showGeneralSettingsDialog(GeneralSettingsDialog::Kind::TaxRates);
        auto* d = dialogOf<GeneralSettingsDialog>(s->screen);
        QVERIFY(d);
        // The new business's list as the server keeps it.
        QCOMPARE(d->fields().first()->text(), QStringLiteral("0, 5, 12, 18, 28"));
        // Covers each kind of entry: a whole number, a fraction, a word, a blank and a repeat. The
        // word and the blank are dropped while order and the repeated 5 stay, so the server holds
        // 5, 12.5, 18, 5.
        d->fields().first()->setText(QStringLiteral("5, 12.5, abc, , 18, 5"));
        d->saveButton()->click();
        QVERIFY(barIs(s->screen, QStringLiteral("Tax rates saved")));
        QCOMPARE(serverSettings().value(QStringLiteral("tax_rates")),
                 QJsonValue(QJsonArray{5, 12.5, 18, 5}));
        // The client's service must know the new rate without a reload by the test. The 40 on the
        // next line was never typed: gstRates() offers rates beyond the saved list.
        QVERIFY(BusinessSettingsService::instance().gstRates().contains(12.5));
        QVERIFY(BusinessSettingsService::instance().gstRates().contains(40));
    }

    void currencyOfSpacesShowsRupee() {
        signIn();
        auto s = show();
        const QCoro::Task<> opened =
            s->screen->showGeneralSettingsDialog(GeneralSettingsDialog::Kind::Currency);
        auto* d = dialogOf<GeneralSettingsDialog>(s->screen);
        QVERIFY(d);
        // Field 1 holds the symbol. Blanks alone are accepted by the dialog, but they are not used
        // as a symbol: the service falls back to the rupee sign.
        d->fields().at(1)->setText(QStringLiteral("   "));
        d->saveButton()->click();
        QVERIFY(barIs(s->screen, QStringLiteral("Currency settings saved")));
        QCOMPARE(serverSettings().value(QStringLiteral("currency_symbol")), QJsonValue(QString()));
        QCOMPARE(BusinessSettingsService::instance().currencySymbol(), QStringLiteral("₹"));
    }

    void notificationsSaveAsText() {
        signIn();
        // Stored elsewhere as the number 1: not "on" for this dialog.
        const GeneralSettings loaded =
            GeneralSettings::fromJson({{QStringLiteral("notification_low_stock"), 1}});
        // The dialog is built straight from parsed settings, without the hub, so the exact stored
        // form can be chosen. Only the low stock value is given; the payment switch starts from
        // what is absent.
        GeneralSettingsDialog d(GeneralSettingsDialog::Kind::Notifications, loaded, {},
                                QStringLiteral("INR"), QStringLiteral("₹"),
                                QStringLiteral("en_IN"));
        QCOMPARE(d.switches().at(0)->isChecked(), false);
        d.switches().at(1)->setChecked(true);
        // Values are written as the texts "0" and "1", not as numbers or booleans. The number 1
        // that was loaded showed as off and is therefore written back as "0", although nobody
        // touched that switch.
        QCOMPARE(d.values().toJson(),
                 (QJsonObject{{QStringLiteral("notification_low_stock"), "0"},
                              {QStringLiteral("notification_payment_due"), "1"}}));
    }

    void branchesListAndAdd() {
        signIn();
        auto s = show();
        BranchesDialog* d = s->screen->showBranchesDialog();
        QVERIFY(test::waitUntil({d}, [&] { return !d->isLoading(); }));
        QVERIFY(d->findChild<QLabel*>(QStringLiteral("noBranches"))->isVisible());

        // Cancelled: the list is loaded again all the same.
        QSignalSpy loads(d, &BranchesDialog::loadFinished);
        // The spy was made after the first load had ended, so the wait below can be satisfied only
        // by a new load.
        d->addButton()->click();
        auto* add = dialogOf<AddBranchDialog>(d);
        QVERIFY(add);
        add->reject();
        QVERIFY(loads.wait(5000));

        // A nameless branch is refused: the dialog stays with the address typed.
        d->addButton()->click();
        add = dialogOf<AddBranchDialog>(d);
        add->addressField()->setText(QStringLiteral("FC Road"));
        add->saveButton()->click();
        // The message appears in the bar of the branches dialog, which lies between the hub and
        // the Add dialog, so that is where it is looked for.
        QVERIFY(barIs(d, QStringLiteral("Branch name is required")));
        QVERIFY(add->isVisible());
        add->nameField()->setText(QStringLiteral(" Pune West "));
        add->saveButton()->click();
        // A successful save triggers the reload, and the list is read only after it. One branch
        // proves that neither the cancelled nor the refused attempt stored anything, and its name
        // has lost the blanks typed around it.
        QVERIFY(loads.wait(5000));
        QCOMPARE(d->branches().size(), 1);
        QCOMPARE(d->branches().first().name, QStringLiteral("Pune West"));
    }

    void serverUrlIsTestedBeforeUse() {
        signIn();
        auto s = show();
        const QCoro::Task<> opened = s->screen->showServerUrlDialog();
        auto* d = dialogOf<ServerUrlDialog>(s->screen);
        QVERIFY(d);
        QCOMPARE(d->urlField()->text(), m_server->baseUrl());
        QSignalSpy ended(d, &ServerUrlDialog::saveFinished);

        // Plain http to a public host is turned down before a request is made, which is why the
        // bar can be read at once.
        d->urlField()->setText(QStringLiteral("http://erp.example.com/erp/api"));
        d->saveButton()->click();
        QCOMPARE(bar(s->screen),
                 QStringLiteral("Use https:// for public servers. http:// is allowed only for "
                                "localhost or private LAN servers."));

        // A server that answers but does not pass: its words in red, nothing kept.
        test::FakeHttpServer fake;
        // Three ways to fail, each with its own wording: an answer with success false passes on
        // the server's message, another status is named by its number, and no connection at all
        // gives a fixed text.
        for (const auto& [status, body, text] :
             {std::tuple{200, R"({"success":false,"message":"Maintenance"})", "Maintenance"},
              std::tuple{404, "not here", "Server responded with 404."},
              std::tuple{0, "", "Cannot reach server."}}) {
            if (status)
                fake.reply(status, body);
            // Signals of the round before are dropped. Otherwise the count would already be above
            // zero and the checks would run before this round's test of the address had finished.
            ended.clear();
            // Status 0: a port nobody listens on.
            d->urlField()->setText(status ? fake.baseUrl()
                                          : QStringLiteral("http://127.0.0.1:1/erp/api"));
            d->saveButton()->click();
            QVERIFY(ended.count() > 0 || ended.wait(15000));
            QCOMPARE(bar(s->screen), QLatin1String(text));
            QVERIFY(d->isVisible());
            QCOMPARE(ApiService::instance().baseUrl(), m_server->baseUrl());
        }

        // A second server: tested, then every request goes there.
        test::TestServer other;
        // The blanks and the closing slash are typed on purpose. What is stored and used must
        // equal the plain base URL, so that paths can be appended to it directly.
        d->urlField()->setText(QStringLiteral("  ") + other.baseUrl() + QStringLiteral("/ "));
        d->saveButton()->click();
        QVERIFY(barIs(s->screen, QStringLiteral("Server URL updated")));
        // The preference decides the address after a restart and ApiService the one in use now.
        // Both must change together.
        QCOMPARE(Preferences::instance().getString(QString(PreferenceKeys::apiBaseUrl)),
                 other.baseUrl());
        QCOMPARE(ApiService::instance().baseUrl(), other.baseUrl());
    }

    void languageIsStoredSentAndReopensDashboard() {
        signIn();
        auto s = show();
        const QCoro::Task<> chosen = s->screen->chooseLanguage();
        auto* d = dialogOf<LanguageDialog>(s->screen);
        QVERIFY(d);
        QCOMPARE(d->rows().first()->property("current").toBool(), true);
        qobject_cast<ClickableCard*>(d->rows().at(1))->tap();
        // The hub is no longer the root page after this. The checks that follow therefore read the
        // theme and the server and leave s->screen alone.
        QVERIFY(test::waitUntil([&] { return s->root() == QLatin1String("/dashboard"); }));
        QCOMPARE(m_theme->locale(), QStringLiteral("hi"));
        QCOMPARE(serverSettings().value(QStringLiteral("language_code")),
                 QJsonValue(QStringLiteral("hi")));
    }

    void languageDialogInHindi() {
        // init has made English the active language, so the Hindi texts show that the dialog takes
        // its wording from the code it is given.
        LanguageDialog d(QStringLiteral("hi"));
        QCOMPARE(d.title(), QStringLiteral("भाषा"));
        QCOMPARE(d.cancelButton()->text(), QStringLiteral("रद्द करें"));
        QCOMPARE(d.rows().at(1)->property("current").toBool(), true);
        QCOMPARE(d.rows().at(2)->findChild<QLabel*>(QStringLiteral("title"))->text(),
                 QStringLiteral("मराठी"));
    }

    void scaleDialogSteps() {
        ScaleDialog d(1.0);
        QCOMPARE(d.percentLabel()->text(), QStringLiteral("100%"));
        QTest::keyClick(d.slider(), Qt::Key_Right);
        QCOMPARE(d.percentLabel()->text(), QStringLiteral("105%"));
        // QSlider limits a value to its range, so the far too low and far too high values land on
        // the ends: 70% and 130%. One arrow key moves a single step of 5%.
        d.slider()->setValue(-10);
        QCOMPARE(d.percentLabel()->text(), QStringLiteral("70%"));
        d.slider()->setValue(100);
        QCOMPARE(d.percentLabel()->text(), QStringLiteral("130%"));

        signIn();
        auto s = show();
        const QCoro::Task<> opened = s->screen->showScaleDialog();
        auto* hubDialog = dialogOf<ScaleDialog>(s->screen);
        hubDialog->slider()->setValue(3);
        hubDialog->reject();
        // There is no signal to wait for when nothing should happen. The short pause lets the
        // suspended handler resume after the rejection, so a scale applied by mistake would be
        // seen. The logout and PIN tests pause for the same reason.
        QTest::qWait(20);
        QCOMPARE(m_theme->scale(), 1.0);
    }

    void cancelledLogoutKeepsTheUser() {
        signIn();
        auto s = show();
        const QCoro::Task<> asked = s->screen->logout();
        QDialog* confirm = nullptr;
        QVERIFY(test::waitUntil([&] {
            // The question is looked for from the window down and as a plain QDialog, since
            // neither its exact type nor its parent matters here.
            for (QDialog* d : s->screen->window()->findChildren<QDialog*>())
                if (d->isVisible())
                    confirm = d;
            return confirm != nullptr;
        }));
        confirm->reject();
        QTest::qWait(20);
        QVERIFY(m_auth->isAuthenticated());
        QCOMPARE(s->root(), QStringLiteral("/settings"));
    }

    void moduleSwitchesAreStored() {
        auto* flags = AppStores::current()->find<FeatureFlagsProvider>();
        QVERIFY(test::waitUntil({flags}, [&] { return flags->isLoaded(); }));
        FeatureTogglesSection section(flags);
        // With nothing stored for the modules, each switch starts out on.
        for (ToggleSwitch* t : section.switches()) QVERIFY(t->isChecked());
        // The tap goes to the row and not to the switch, so it also checks that the row passes it
        // on. Provider, switch and stored preference must then agree.
        section.rows().at(1)->tap();  // Sales Orders
        QCOMPARE(flags->showSalesOrders(), false);
        QCOMPARE(section.switches().at(1)->isChecked(), false);
        QCOMPARE(m_env->prefs().getBool(QStringLiteral("feature_sales_orders")), false);
        // A restart reads it back.
        FeatureFlagsProvider again;
        QVERIFY(test::waitUntil([&] { return again.isLoaded(); }));
        QCOMPARE(again.showSalesOrders(), false);
        // Off and on again stores true, not nothing.
        section.rows().at(1)->tap();
        QCOMPARE(m_env->prefs().getBool(QStringLiteral("feature_sales_orders")), true);
    }

    void pinIsSetAndRemovalCanBeCancelled() {
        // The secure store belongs to the environment shared by the whole run. The entry is
        // removed so that the dialog opens in the form for setting a first PIN.
        m_env->secure().values.remove(QStringLiteral("app_passcode"));
        auto d = std::make_unique<PasscodeSettingsDialog>();
        d->show();
        QVERIFY(test::waitUntil([&] { return !d->isLoading(); }));
        QCOMPARE(d->title(), QStringLiteral("Set App Passcode"));
        QVERIFY(d->hintLabel()->isVisible());
        QVERIFY(!d->removeButton()->isVisible());
        d->pinField()->setText(QStringLiteral("1234"));
        d->confirmField()->setText(QStringLiteral("4321"));
        d->saveButton()->click();
        QCOMPARE(d->errorLabel()->text(), QStringLiteral("PINs do not match"));
        QVERIFY(!m_env->secure().values.contains(QStringLiteral("app_passcode")));

        // Makes the secure store refuse the next operation. The PINs match this time, so the
        // attempt gets as far as storing, and the dialog must stay open and show the error.
        m_env->secure().failNext = true;
        d->confirmField()->setText(QStringLiteral("1234"));
        d->saveButton()->click();
        QVERIFY(test::waitUntil([&] {
            return d->errorLabel()->text().startsWith(QStringLiteral("Could not save the PIN: "));
        }));
        QVERIFY(d->isVisible());

        // The confirmation still reads 1234 without blanks. The save succeeds, so the blanks are
        // removed before the two are compared, and the PIN is stored without them.
        d->pinField()->setText(QStringLiteral(" 1234 "));
        d->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !d->isVisible(); }));
        QCOMPARE(m_env->secure().values.value(QStringLiteral("app_passcode")),
                 QStringLiteral("1234"));

        // A new dialog finds the stored PIN when it loads and therefore offers to change or remove
        // it.
        auto again = std::make_unique<PasscodeSettingsDialog>();
        again->show();
        QVERIFY(test::waitUntil([&] { return !again->isLoading(); }));
        QCOMPARE(again->title(), QStringLiteral("Change / Remove Passcode"));
        QVERIFY(again->removeButton()->isVisible());
        again->removeButton()->click();
        QDialog* confirm = nullptr;
        QVERIFY(test::waitUntil([&] {
            for (QDialog* c : again->findChildren<QDialog*>())
                if (c->isVisible())
                    confirm = c;
            return confirm != nullptr;
        }));
        confirm->reject();
        QTest::qWait(20);
        QVERIFY(again->isVisible());
        // Rejecting the question must leave the dialog open and the PIN in place, so removal
        // happens only after a confirmation.
        QCOMPARE(m_env->secure().values.value(QStringLiteral("app_passcode")),
                 QStringLiteral("1234"));
    }
};

QTEST_MAIN(SettingsScreenTest)

}  // namespace test_settings_screen

#include "test_settings_screen.moc"
