// The party-wise rates screen offscreen against a running veltrona-server:
// cards and search (the filter survives a reload), the rate dialog's rules
// (nothing sent without a customer, an item and a rate above 0; an item's
// sale price fills an empty rate only), editing that moves a rate to a new
// item without leaving the old one, delete after a question, a failed load
// with retry and a refused save.

#include "app/routes/app_routes.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/type_ahead_field.h"
#include "features/parties/party_rate_dialog.h"
#include "features/parties/party_rates_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"

#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace test_party_rates_screen {

namespace {

// The upper limit for a load from the server; the waits return as soon as their condition holds.
constexpr int kWaitMs = 20000;

// The stored user and business are kept in preferences as JSON text, which signIn() builds with
// this.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// One server runs for the whole class, but each test begins with signIn(), which makes a new
// business with its own customers and items, so no test sees another's rates. The usual path is
// signIn(), perhaps seedRate() to put rows straight into the database, then openScreen(). After
// driving the screen or its dialog, a test compares storedRates() with what the cards show.
class PartyRatesScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Declared so that destruction runs from navigator to stack to stores, and then to the server:
    // pages go before the stores they use. signIn() resets the three in the same order.
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Raised by each signIn() to keep the user, email and business names distinct on the shared
    // server.
    int m_shops = 0;
    // Row ids of the two customers and two items that the latest signIn() inserted.
    qint64 m_asha = 0;
    qint64 m_ravi = 0;
    qint64 m_pen = 0;
    qint64 m_ink = 0;

    // Opens the server's database file for the length of one call, going round the server and its
    // checks on roles. The function runs before withDb() returns, so callers may capture their
    // locals by reference.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb d;
        d.open(m_server->dbPath());
        fn(d);
    }

    // A new business whose user has `role`, with two customers and two
    // items, signed in on the client with fresh stores.
    void signIn(const QString& role) {
        // The old navigator and pages must go before the stores, as pages hold on to data from
        // them.
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        const QString tag = QStringLiteral("rates%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business, role);
        withDb([&](SqliteDb& d) {
            // The business is looked up by its name, which the counter in the tag keeps unique.
            m_shop.businessId =
                d.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
            // The new id has to be read on the same connection right after the insert, as SQLite
            // keeps the last row id for each connection.
            auto party = [&](const char* name) {
                d.execute("INSERT INTO parties (business_id, type, name) VALUES (?, 'customer', ?)",
                          {m_shop.businessId, QString::fromLatin1(name)});
                return d.lastInsertRowId();
            };
            m_asha = party("Asha Traders");
            m_ravi = party("Ravi Stores");
            auto product = [&](const char* name, const char* unit, int paise) {
                d.execute(
                    "INSERT INTO products (business_id, name, unit, sale_price_paise) "
                    "VALUES (?, ?, ?, ?)",
                    {m_shop.businessId, QString::fromLatin1(name), QString::fromLatin1(unit),
                     paise});
                return d.lastInsertRowId();
            };
            // Sale prices are in paise: 1000 is ₹10.00 and 4550 is ₹45.50, the figures the cards
            // and the dialog are checked against.
            m_pen = product("Blue Pen", "Pcs", 1000);
            m_ink = product("Ink Bottle", "Btl", 4550);
        });
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        // User and business are in the preferences before checkAuthState() is called below, and
        // they match the account just registered, role included.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", tag}, {"email", m_shop.email}, {"role", role}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", business}}));
        // Built anew for each sign-in, so customers and items of the previous business are not
        // carried over. They have to exist before the navigator opens a page.
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        m_stores->add(new CustomersProvider);
        m_stores->add(new ProductsProvider);
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        // A page beneath, so that the rates screen is opened on top of another one and is not the
        // bottom of the stack.
        m_nav->push(QStringLiteral("/day-book"));
    }

    // The rate is in millionths of a rupee, unlike the sale price in paise: 9'500'000 is ₹9.50.
    // Writing the row directly also lets a test start with a rate that its own user may not
    // create.
    void seedRate(qint64 customer, qint64 product, qint64 rateMicro) {
        withDb([&](SqliteDb& d) {
            d.execute(
                "INSERT INTO party_rates (business_id, customer_id, product_id, rate_micro) "
                "VALUES (?, ?, ?, ?)",
                {m_shop.businessId, customer, product, rateMicro});
        });
    }

    // (customer, product, rate) rows as the server holds them.
    QList<QList<qint64>> storedRates() {
        QList<QList<qint64>> out;
        withDb([&](SqliteDb& d) {
            // Limited to the current business, since the table also holds the rates of earlier
            // tests; ordered by id so that the lists can be compared as they are.
            for (const QVariantMap& r :
                 d.query("SELECT customer_id, product_id, rate_micro FROM party_rates "
                         "WHERE business_id = ? ORDER BY id",
                         {m_shop.businessId}))
                out << QList<qint64>{r.value("customer_id").toLongLong(),
                                     r.value("product_id").toLongLong(),
                                     r.value("rate_micro").toLongLong()};
        });
        return out;
    }

    // Opens the rates screen and waits until it shows the expected number of cards. Null means
    // that another page came up or the wait ran out, and callers check for it.
    PartyRatesScreen* openScreen(int cards) {
        m_nav->push(QStringLiteral("/party-rates"));
        auto* screen = qobject_cast<PartyRatesScreen*>(m_nav->currentPage());
        if (!screen)
            return nullptr;
        const bool ready = test::waitUntil(
            {screen},
            [&] {
                // The card count alone is not enough, above all when 0 is expected. Customers and
                // items must have arrived too, because the dialog offers its choices from them.
                return screen->view() == PartyRatesScreen::View::List &&
                       screen->cards().size() == cards && !partyStore().customers().isEmpty() &&
                       !m_stores->get<ProductsProvider>().products().isEmpty();
            },
            kWaitMs);
        return ready ? screen : nullptr;
    }

    // Looked up on each call, as signIn() replaces the stores and a kept reference would dangle.
    CustomersProvider& partyStore() { return m_stores->get<CustomersProvider>(); }

    PartyRateDialog* dialogOf(PartyRatesScreen* screen) {
        PartyRateDialog* found = nullptr;
        test::waitUntil({screen}, [&] {
            // A dialog closed earlier may still be a child of the screen, so only a visible one
            // counts. The result is null if none appears in time.
            for (auto* d : screen->findChildren<PartyRateDialog*>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // Types over whatever the field holds and takes the first suggestion. The text need not be the
    // start of the name: "pen" finds "Blue Pen".
    static void pick(TypeAheadField* field, const QString& typed) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        // An empty list would leave pick(0) with nothing to choose, so the test fails at this
        // point.
        QVERIFY(!field->options().isEmpty());
        field->pick(0);
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        // Currency and locale are fixed so that the expected texts, such as ₹10.00, do not depend
        // on the machine's settings.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void init() {
        // One test stops the server on purpose; if it fails before starting it again, the tests
        // after it still get a running one.
        if (!m_server->isRunning())
            m_server->start();
    }

    void cardsAndASearchThatSurvivesAReload() {
        signIn(QStringLiteral("owner"));
        seedRate(m_asha, m_pen, 9'500'000);
        seedRate(m_ravi, m_ink, 40'000'000);
        PartyRatesScreen* screen = openScreen(2);
        QVERIFY(screen);
        PartyRateCard* first = screen->cards().first();
        QCOMPARE(first->titleLabel()->text(), QStringLiteral("Blue Pen"));
        // The small line has the item's own sale price, 1000 paise, while the rate label has the
        // party's 9'500'000 millionths, ₹9.50.
        QCOMPARE(first->subtitleLabel()->text(),
                 QStringLiteral("Asha Traders • Sale price ₹10.00"));
        QCOMPARE(first->rateLabel()->text(), QStringLiteral("₹9.50"));

        QTest::keyClicks(screen->searchField(), QStringLiteral("ink"));
        QCOMPARE(screen->cards().size(), 1);
        QCOMPARE(screen->cards().first()->titleLabel()->text(), QStringLiteral("Ink Bottle"));
        // keyClicks() adds to what is there, so the field now reads "inkzzz", which matches
        // neither item.
        QTest::keyClicks(screen->searchField(), QStringLiteral("zzz"));
        QVERIFY(screen->cards().isEmpty());
        auto* empty = qobject_cast<EmptyState*>(screen->emptyState());
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No party rates yet"));

        // A reload fetches the rates again but must leave the search text alone and apply it to
        // the new rows.
        test::run(screen->load());
        QCOMPARE(screen->searchField()->text(), QStringLiteral("inkzzz"));
        QVERIFY(screen->cards().isEmpty());
        // Both cards come back without another load, so the filter had only hidden them.
        screen->searchField()->clear();
        QCOMPARE(screen->cards().size(), 2);
    }

    void dialogSavesAndEditingMovesTheRate() {
        signIn(QStringLiteral("owner"));
        PartyRatesScreen* screen = openScreen(0);
        QVERIFY(screen);
        QVERIFY(screen->emptyState());

        // -1 asks for a new rate, and an index of 0 or above edits that card. edit() is still
        // under way while the dialog is open, so its result is kept and waited for only after the
        // dialog has been worked.
        auto editing = screen->edit(-1);
        PartyRateDialog* dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add party rate"));
        QCOMPARE(dialog->rateLabel()->text(),
                 QStringLiteral("Rate for this party (₹ per unit, excl. GST)"));
        // Without an item there is no sale price to show, and the unit in the label above is the
        // general "unit"; picking the ink turns it into "Btl".
        QVERIFY(!dialog->salePriceLine()->isVisibleTo(dialog));
        dialog->saveButton()->click();
        QVERIFY(dialog->isVisible());  // nothing chosen

        pick(dialog->customerField(), QStringLiteral("asha"));
        QCOMPARE(dialog->customer()->id, int(m_asha));
        pick(dialog->itemField(), QStringLiteral("ink"));
        // The item's sale price fills the empty rate.
        QCOMPARE(dialog->rateField()->text(), QStringLiteral("45.5"));
        QCOMPARE(dialog->rateLabel()->text(),
                 QStringLiteral("Rate for this party (₹ per Btl, excl. GST)"));
        QCOMPARE(dialog->salePriceLine()->text(), QStringLiteral("Sale price ₹45.50"));
        // Zero, nothing and zero written with decimals all keep the dialog open, although customer
        // and item are already chosen.
        for (const char* bad : {"0", "", "0.000"}) {
            dialog->rateField()->setText(QString::fromLatin1(bad));
            dialog->saveButton()->click();
            QVERIFY(dialog->isVisible());
        }
        // Typing without picking leaves the earlier choice.
        QTest::keyClicks(dialog->customerField(), QStringLiteral("xyz"));
        QCOMPARE(dialog->customer()->id, int(m_asha));
        dialog->rateField()->setText(QStringLiteral("44"));
        dialog->saveButton()->click();
        // Waits until the edit is finished, not just until the dialog has closed, so that the
        // stored row and the new card can be checked straight away. The same variable is filled
        // again for the next dialog.
        test::run(std::move(editing));
        // The 44 typed is stored as 44 * 1'000'000, and the sale price filled in earlier has left
        // no trace.
        QCOMPARE(storedRates(), (QList<QList<qint64>>{{m_asha, m_ink, 44'000'000}}));
        QCOMPARE(screen->cards().size(), 1);

        // Opened again and moved to another item: the old rate goes.
        editing = screen->edit(0);
        dialog = dialogOf(screen);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit party rate"));
        QCOMPARE(dialog->customerField()->text(), QStringLiteral("Asha Traders"));
        QCOMPARE(dialog->itemField()->text(), QStringLiteral("Ink Bottle"));
        // A whole rate is put back into the field with one decimal: 44'000'000 reads "44.0".
        QCOMPARE(dialog->rateField()->text(), QStringLiteral("44.0"));
        // The pen's sale price is ₹10.00, but the field is not empty, so the rate already there
        // stays.
        pick(dialog->itemField(), QStringLiteral("pen"));
        QCOMPARE(dialog->rateField()->text(), QStringLiteral("44.0"));  // kept
        // Enter in the rate field saves just as the button does.
        QTest::keyClick(dialog->rateField(), Qt::Key_Return);
        test::run(std::move(editing));
        // One row is left, now for the pen. A save that only added the new pair would leave the
        // ink row beside it.
        QCOMPARE(storedRates(), (QList<QList<qint64>>{{m_asha, m_pen, 44'000'000}}));
        QCOMPARE(screen->cards().size(), 1);
        QCOMPARE(screen->cards().first()->titleLabel()->text(), QStringLiteral("Blue Pen"));

        // Cancel sends nothing.
        editing = screen->edit(0);
        dialog = dialogOf(screen);
        QVERIFY(dialog);
        dialog->rateField()->setText(QStringLiteral("1"));
        dialog->cancelButton()->click();
        test::run(std::move(editing));
        // The 1 typed before cancelling would be 1'000'000; the row still has the earlier rate.
        QCOMPARE(storedRates(), (QList<QList<qint64>>{{m_asha, m_pen, 44'000'000}}));
    }

    void deleteAsksFirst() {
        signIn(QStringLiteral("owner"));
        seedRate(m_asha, m_pen, 9'000'000);
        PartyRatesScreen* screen = openScreen(1);
        QVERIFY(screen);
        // The question is answered with no first and then with yes on the same card, so the first
        // round also proves that refusing leaves the rate in place for the second.
        for (bool confirm : {false, true}) {
            auto removing = screen->remove(0);
            QDialog* ask = nullptr;
            QVERIFY(test::waitUntil({screen}, [&] {
                // Searched from the window, so the question is found whether its parent is the
                // screen or something above it. The visibility test passes over the dialog of the
                // round before, which may not be deleted yet.
                for (auto* d :
                     screen->window()->findChildren<QDialog*>(QStringLiteral("confirmDialog")))
                    if (d->isVisible())
                        ask = d;
                return ask != nullptr;
            }));
            // The question names the item, so the user can see which rate is about to go.
            QVERIFY(ask->findChild<QLabel*>("confirmText")->text().contains("Blue Pen"));
            if (confirm)
                ask->findChild<QPushButton*>("confirmButton")->click();
            else
                ask->reject();
            test::run(std::move(removing));
            // One row after the refusal, none after the confirmation.
            QCOMPARE(storedRates().size(), confirm ? 0 : 1);
        }
        QVERIFY(screen->cards().isEmpty());
        QVERIFY(screen->emptyState());
    }

    void failedLoadRetriesAndRefusedSaveShowsWhy() {
        // The staff role can read the rates, which the first half needs, but not change them,
        // which the second half tests.
        signIn(QStringLiteral("staff"));
        seedRate(m_asha, m_pen, 9'000'000);
        PartyRatesScreen* screen = openScreen(1);
        QVERIFY(screen);

        // The screen has loaded once by now, so this is a reload that fails: the error view takes
        // the place of a list that was already on show.
        m_server->stop();
        test::run(screen->load());
        QCOMPARE(screen->view(), PartyRatesScreen::View::Error);
        auto* retry = screen->bodyWidget()->findChild<QPushButton*>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        // The server must be back before the click, since the button starts a new load at once.
        m_server->start();
        retry->click();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->view() == PartyRatesScreen::View::List; }, kWaitMs));
        QCOMPARE(screen->cards().size(), 1);

        // Staff may not change rates: the server's refusal shows, nothing changes.
        auto editing = screen->edit(0);
        PartyRateDialog* dialog = dialogOf(screen);
        QVERIFY(dialog);
        dialog->rateField()->setText(QStringLiteral("8"));
        dialog->saveButton()->click();
        // A refused save ends the edit as well; it does not leave the call waiting.
        test::run(std::move(editing));
        QCOMPARE(MessageBar::currentColour(screen), QColor::fromRgba(MessageBar::kRed));
        // The wording belongs to the server, so only the colour and the presence of a text are
        // checked.
        QVERIFY(!MessageBar::currentText(screen).isEmpty());
        // Still 9'000'000 and not the 8'000'000 that the typed 8 would have become.
        QCOMPARE(storedRates(), (QList<QList<qint64>>{{m_asha, m_pen, 9'000'000}}));
        QCOMPARE(screen->cards().size(), 1);
    }
};

QTEST_MAIN(PartyRatesScreenTest)

}  // namespace test_party_rates_screen

#include "test_party_rates_screen.moc"
