// The salesmen and fixed asset screens against a running veltrona-server,
// reached through a recording proxy: what they show, what their dialogs
// refuse, and what they ask of the server.

#include "app/routes/app_routes.h"
#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/repositories/business_tools_repository.h"
#include "core/repositories/fixed_assets_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "features/business/fixed_asset_dialogs.h"
#include "features/business/fixed_assets_screen.h"
#include "features/business/salesmen_screen.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/period_selector.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace test_business_screens {

namespace {

// Stored preferences are plain strings, so a JSON object is flattened to compact UTF-8 text before
// signIn() hands it to them.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The match is on a label's whole text, not a part of it, so "2.5% commission" does not match a
// label that goes on with a phone number. It searches nested children too and ignores visibility:
// a hidden label with the right text counts as shown.
bool showsText(QWidget* root, const QString& text) {
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text)
            return true;
    return false;
}

}  // namespace

// The cases share one server, one proxy and one database for the whole run. A case that opens a
// screen starts with signIn(), which gives it a shop of its own, so rows left by another case stay
// out of its lists. Members are declared in building order and so destroyed in reverse: navigator,
// page stack and stores go before the proxy and the server.
class BusinessScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Counts the shops made so far and keeps their names apart on the shared server: biz1, biz2
    // and so on.
    int m_shops = 0;

    // Leaves a shown page stack and navigator for a fresh shop. The old ones go first and in
    // reverse order of building, because the navigator was given a bare pointer to the stack. Call
    // it before anything that reads m_shop, m_stack or m_nav: all three are empty until the first
    // call.
    void signIn() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        m_shop = test::newShop(*m_server, QStringLiteral("biz%1").arg(++m_shops));
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        // Both records are written before checkAuthState() runs below, so the new AuthService
        // starts from the account and business of this shop and not from those of the case before.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", "biz"}, {"email", m_shop.email}, {"role", "owner"}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", "Biz Traders"}}));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        // Run to its end before the navigator is built, so no page is opened while the sign-in
        // state is still being worked out.
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        // Drops whatever the sign-in itself asked for, so that a case counting requests starts
        // from none.
        m_proxy->clear();
    }

    // Hands the callback a connection of its own to the server's database file, for that one call.
    // It reads what the API does not return and writes rows past the API's checks. Results leave
    // through variables captured by reference.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Waits for a dialog of type T somewhere below the page stack and returns it, or nullptr if
    // none appears in time, so callers check the result before using it. Hidden dialogs are passed
    // over, since a closed one may still be a child. If several match, the last one found wins.
    // The name is needed where the type alone says too little, as with a plain QDialog.
    template <typename T>
    T* visibleDialog(const QString& objectName = {}) {
        T* found = nullptr;
        test::waitUntil([&] {
            for (T* d : m_stack->findChildren<T*>())
                if (d->isVisible() && (objectName.isEmpty() || d->objectName() == objectName))
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // Answers the question dialog with yes after checking its title. A failed check returns from
    // this helper only, not from the case that called it, so the caller still runs on to its next
    // wait.
    void confirm(const QString& title) {
        QDialog* dialog = visibleDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(), title);
        dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    }

    // The recorded requests that contain the given text, in the order the proxy holds them. Choose
    // the text with care: "action=salesmen" leaves out the commission request, which is spelled
    // "salesman_commission".
    QStringList asked(const QString& what) const {
        QStringList out;
        for (const QString& r : m_proxy->requests())
            if (r.contains(what))
                out << r;
        return out;
    }

private slots:
    // Runs once before the cases. The server must be up first, as the proxy needs its port, and
    // the client is then pointed at the proxy so that what the screens ask for is recorded on the
    // way.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
        // Fixes currency and locale for the run, so the amounts expected through
        // CurrencyUtils::format() are written the same way as those on the screens.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Takes the pages down while the proxy and the server are still there, in the same order as
    // signIn() does.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    // Follows one credit invoice through both commission bases, then adds and removes a salesman.
    // The steps build on each other: Ravi has no sales, so Asha's 2.5% of 1000 is the whole total
    // of 25, and the later counts go from 2 to 3 and back to 2.
    void salesmenAndTheirCommission() {
        signIn();
        // One salesman without a phone and one with, as the card text differs between the two.
        for (const QJsonObject& s :
             {QJsonObject{{"name", "Asha"}, {"phone", ""}, {"commission_pct", 2.5}},
              QJsonObject{{"name", "Ravi"}, {"phone", "9876543210"}, {"commission_pct", 10}}})
            QCOMPARE(
                m_server->post("/business_tools.php?action=save_salesman", s, m_shop.token).status,
                200);
        qint64 asha = 0;
        withDb([&](SqliteDb& db) {
            // The invoice needs the salesman's id, which is looked up by name within this shop
            // because the save reply above is checked for its status only.
            asha = db.scalar("SELECT id FROM salesmen WHERE name = 'Asha' AND business_id = ?",
                             {m_shop.businessId})
                       .toLongLong();
            // The product goes straight into the table. Its price there does not matter to the
            // commission, since the invoice line carries its own price of 1000.
            db.execute(
                "INSERT INTO products (business_id, name, unit, sale_price_paise, "
                "stock_micro) VALUES (?, 'Pen', 'Pcs', 1000, 1000000000)",
                {m_shop.businessId});
        });
        qint64 productId = 0;
        withDb([&](SqliteDb& db) {
            // The business alone is enough to find it: the shop is new and this is its only
            // product.
            productId =
                db.scalar("SELECT id FROM products WHERE business_id = ?", {m_shop.businessId})
                    .toLongLong();
        });
        const qint64 customer = m_server
                                    ->post("/parties.php?action=add",
                                           {{"type", "customer"}, {"name", "Kiran"}}, m_shop.token)
                                    .json.value("customer")
                                    .toObject()
                                    .value("id")
                                    .toInteger();
        // Billed today on credit: 1000 taxable, nothing collected yet.
        const QJsonObject line{{"product_id", productId}, {"quantity", "1"}, {"qty_display", "1"},
                               {"unit_used", "Pcs"},      {"price", "1000"}, {"discount", "0"},
                               {"gst_rate", "18"}};
        // One piece at 1000 without discount is 1000 taxable, with 18% GST on top. Commission is
        // expected on the taxable part: 2.5% of 1000 is 25, where the 1180 with tax would give
        // 29.5.
        const QJsonObject invoice{{"customer_id", customer},
                                  {"date", isoDate(Clock::today())},
                                  {"due_date", ""},
                                  {"invoice_type", "TAX_INVOICE"},
                                  {"payment_mode", "Credit"},
                                  {"is_inter_state", "0"},
                                  {"is_inter_state_manual", "0"},
                                  {"round_off", "0"},
                                  {"notes", ""},
                                  {"flat_discount", "0"},
                                  {"tcs_section", ""},
                                  {"tcs_rate", "0"},
                                  {"salesman_id", asha},
                                  {"items", QJsonArray{line}}};
        QCOMPARE(m_server->post("/sales.php?action=create_invoice", invoice, m_shop.token).status,
                 200);
        // The counts below are about what the screen asks for, so requests from the preparation
        // are dropped first.
        m_proxy->clear();

        m_nav->push(QStringLiteral("/salesmen"));
        auto* screen = qobject_cast<SalesmenScreen*>(m_nav->currentPage());
        QVERIFY(screen);
        // The page is current at once but its data comes later; cards and tiles are read only when
        // the tabs have replaced the loading view.
        QVERIFY(test::waitUntil([&] { return screen->view() == SalesmenScreen::View::Tabs; }));
        QCOMPARE(screen->tabs()->tabText(0), QStringLiteral("Commission"));
        QCOMPARE(screen->tabs()->tabText(1), QStringLiteral("Salesmen"));
        const QDate today = Clock::today();
        // The period starts on the first of the current month and ends today, so an invoice dated
        // today falls inside it on any day the test runs, even on the 1st when both ends are the
        // same.
        QCOMPARE(screen->period().start, QDate(today.year(), today.month(), 1));
        QCOMPARE(screen->period().end, today);
        QCOMPARE(screen->basis(), CommissionBasis::Invoiced);
        QCOMPARE(screen->salesmanCards().size(), 2);
        QVERIFY(showsText(screen->salesmanCards()[0], QStringLiteral("2.5% commission")));
        // A rate of 10 is shown with one decimal as 10.0%, and the bullet and phone appear only
        // where there is a phone: Asha's label ends after "commission".
        QVERIFY(
            showsText(screen->salesmanCards()[1], QStringLiteral("10.0% commission • 9876543210")));
        QVERIFY(showsText(screen->totalTile(), CurrencyUtils::format(25)));
        const QString period =
            QStringLiteral("from=%1&to=%2")
                .arg(isoDate(QDate(today.year(), today.month(), 1)), isoDate(today));
        // Opening the screen costs a single commission request. The size is checked before element
        // 0 is read.
        QCOMPARE(asked("salesman_commission").size(), 1);
        QVERIFY(asked("salesman_commission")[0].endsWith(period + "&basis=invoiced"));

        // On collection: same period, both tabs reloaded, nothing earned yet.
        m_proxy->clear();
        screen->basisSelector()->pick(QStringLiteral("collected"));
        // The basis is part of the condition because the tabs were already showing before the
        // pick; the view alone could be true too early, with the old figures still up.
        QVERIFY(test::waitUntil([&] {
            return screen->view() == SalesmenScreen::View::Tabs &&
                   screen->basis() == CommissionBasis::Collected;
        }));
        QCOMPARE(asked("action=salesmen").size(), 1);
        QCOMPARE(asked("salesman_commission").size(), 1);
        QVERIFY(asked("salesman_commission")[0].endsWith(period + "&basis=collected"));
        // The invoice is on credit and no payment was entered, so the same 1000 that earned 25
        // when invoiced earns 0 when collected.
        QVERIFY(showsText(screen->totalTile(), CurrencyUtils::format(0)));

        // A new salesman with an empty rate is saved at 0 %.
        screen->addButton()->click();
        auto* dialog = visibleDialog<SalesmanDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add Salesman"));
        // Only the name is filled in; the rate field stays as the dialog opened it.
        dialog->nameField()->setText(QStringLiteral("Zoya"));
        dialog->saveButton()->click();
        // The list grows from 2 to 3 only once the save has gone through and the salesmen were
        // read again.
        QVERIFY(test::waitUntil([&] { return screen->salesmen().size() == 3; }));
        QCOMPARE(screen->salesmen().last().name, QStringLiteral("Zoya"));
        // A default Money is zero, so the empty rate has to come back as 0 and not keep the
        // salesman from being saved.
        QCOMPARE(screen->salesmen().last().commissionPct, Money());

        // Removing asks first, then the list reloads without them.
        screen->salesmanCards()[1]
            ->findChild<QToolButton*>(QStringLiteral("deleteButton"))
            ->click();
        // The title names the salesman, which also proves that the second card clicked above was
        // Ravi's and not Zoya's.
        confirm(QStringLiteral("Remove Ravi?"));
        QVERIFY(test::waitUntil([&] { return screen->salesmen().size() == 2; }));
        QCOMPARE(screen->salesmanCards().size(), 2);
    }

    // One asset is taken through its whole life: refused, added, disposed of, restored, valued a
    // year back and deleted. Each step needs the state the one before it left, so their order
    // matters.
    void fixedAssetRegister() {
        signIn();
        m_nav->push(QStringLiteral("/fixed-assets"));
        auto* screen = qobject_cast<FixedAssetsScreen*>(m_nav->currentPage());
        QVERIFY(screen);
        // The register view also stands for an empty register; the shop is new, so no assets are
        // expected yet.
        QVERIFY(
            test::waitUntil([&] { return screen->view() == FixedAssetsScreen::View::Register; }));
        const QDate today = Clock::today();
        QCOMPARE(screen->asOfButton()->text(),
                 QStringLiteral("Values as on ") + showDate(isoDate(today)));
        // isVisibleTo() asks whether the widget would show if the screen did, so the answer does
        // not depend on the window itself being on display.
        QVERIFY(screen->emptyState()->isVisibleTo(screen));
        for (SummaryTile* tile : screen->tiles())
            QVERIFY(showsText(tile, CurrencyUtils::format(0)));

        // A cost of 0 is refused under the field and nothing is sent.
        m_proxy->clear();
        screen->addButton()->click();
        auto* dialog = visibleDialog<FixedAssetDialog>();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add fixed asset"));
        dialog->nameField()->setText(QStringLiteral("Lathe"));
        dialog->costField()->setText(QStringLiteral("0"));
        dialog->rateField()->setText(QStringLiteral("15"));
        dialog->saveButton()->click();
        QVERIFY(dialog->costError()->isVisibleTo(dialog));
        QCOMPARE(dialog->costError()->text(), QStringLiteral("Enter cost"));
        // Gives the event loop time to send a request that the click might have queued. Looking
        // straight after the click could find nothing merely because it was too early.
        QTest::qWait(50);
        QVERIFY(asked("save_fixed_asset").isEmpty());

        // "None" hides rate and salvage; WDV brings them back as they were.
        dialog->methodBox()->setCurrentIndex(dialog->methodBox()->findData("NONE"));
        QVERIFY(!dialog->rateField()->isVisibleTo(dialog));
        QVERIFY(!dialog->salvageField()->isVisibleTo(dialog));
        dialog->methodBox()->setCurrentIndex(dialog->methodBox()->findData("WDV"));
        QVERIFY(dialog->rateField()->isVisibleTo(dialog));
        // The rate typed before the switch is still there, so trying another method does not cost
        // the user what was entered.
        QCOMPARE(dialog->rateField()->text(), QStringLiteral("15"));

        // The refused dialog is still open and keeps its other fields, so correcting the cost and
        // setting the date is enough to save.
        dialog->costField()->setText(QStringLiteral("100000"));
        // A purchase exactly one year back gives one year of depreciation: 15% of 100000 is 15000,
        // which leaves the 85000 expected on the card.
        dialog->setPurchaseDate(today.addYears(-1));
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 1; }));
        FixedAssetCard* card = screen->cards()[0];
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Lathe"));
        QCOMPARE(card->valueLabel()->text(), CurrencyUtils::format(85000));
        QVERIFY(card->subtitleLabel()->text().contains(QStringLiteral("WDV @ 15.0%")));
        QVERIFY(!screen->emptyState()->isVisibleTo(screen));
        // With a single asset in the register, this tile's figure equals the value on its card.
        QVERIFY(showsText(screen->tiles()[2], CurrencyUtils::format(85000)));

        // Sold with the amount left empty: 0 received.
        QCOMPARE(card->menu()->actions()[1]->text(), QStringLiteral("Sell / scrap"));
        // Menu entries are reached by position, and the second one changes with the asset's state,
        // so its text is checked before it is triggered.
        card->menu()->actions()[1]->trigger();
        auto* sell = visibleDialog<DisposeAssetDialog>();
        QVERIFY(sell);
        QCOMPARE(sell->windowTitle(), QStringLiteral("Sell / scrap Lathe"));
        QCOMPARE(sell->dateButton()->text(), QStringLiteral("Date: ") + showDate(isoDate(today)));
        sell->saveButton()->click();
        // Cards are fetched from the screen at each try, never kept across a reload, and the list
        // is tested for being empty before element 0 is read.
        QVERIFY(test::waitUntil([&] {
            return !screen->cards().isEmpty() &&
                   screen->cards()[0]->titleLabel()->text() ==
                       QStringLiteral("Lathe  (disposed ") + showDate(isoDate(today)) + ")";
        }));
        // The query names no business, so it relies on this asset being the only row in the table.
        // A case that adds assets to the same server would need a filter here.
        withDb([&](SqliteDb& db) {
            QCOMPARE(db.scalar("SELECT disposal_amount_paise FROM fixed_assets").toLongLong(), 0);
        });

        // Undo goes at once, without a question.
        card = screen->cards()[0];
        // The same menu position now offers the way back, as the asset is disposed of.
        QCOMPARE(card->menu()->actions()[1]->text(), QStringLiteral("Undo sell / scrap"));
        card->menu()->actions()[1]->trigger();
        QVERIFY(test::waitUntil([&] {
            return !screen->cards().isEmpty() &&
                   screen->cards()[0]->titleLabel()->text() == QStringLiteral("Lathe");
        }));

        // Values as on a year back: bought that day, nothing written off yet.
        m_proxy->clear();
        screen->setAsOf(today.addYears(-1));
        // The register was already showing before the date changed, so the wait also asks for the
        // new date on the button.
        QVERIFY(test::waitUntil([&] {
            return screen->view() == FixedAssetsScreen::View::Register &&
                   screen->asOfButton()->text() ==
                       QStringLiteral("Values as on ") + showDate(isoDate(today.addYears(-1)));
        }));
        // The plural "fixed_assets" picks the request for the list; the save and dispose actions
        // are spelled in the singular.
        QVERIFY(asked("fixed_assets")[0].endsWith("as_of=" + isoDate(today.addYears(-1))));
        // On the day of purchase no time has passed, so the value is the full cost of 100000,
        // against 85000 today.
        QCOMPARE(screen->cards()[0]->valueLabel()->text(), CurrencyUtils::format(100000));

        // Delete asks first.
        screen->cards()[0]->menu()->actions()[2]->trigger();
        // Nothing is removed until this question is answered; the list is then waited for until
        // its only card is gone.
        confirm(QStringLiteral("Delete asset?"));
        QVERIFY(test::waitUntil([&] { return screen->cards().isEmpty(); }));
        QVERIFY(screen->emptyState()->isVisibleTo(screen));
    }

    // What goes over the wire for a disposal, its undo and the commission
    // report, seen by a scripted server.
    void requestBodies() {
        // This server lives only inside this case, so the shared client borrows its address and
        // has to be given the proxy's again before the case ends.
        test::FakeHttpServer fake;
        fake.reply(200, QJsonObject{{"success", true}, {"message", "OK"}});
        m_env->connectClient(fake.baseUrl());
        FixedAssetsRepository& assets = FixedAssetsRepository::instance();
        // The ids go in once as a number and once as text, to show that the repository passes them
        // on in the type it was given.
        test::run(assets.undoDispose(QJsonValue(5)));
        test::run(assets.dispose(QJsonValue("6"), QDate(2025, 2, 3), 0));
        test::run(BusinessToolsRepository::instance().getSalesmanCommission(
            QDate(2025, 5, 1), QDate(2025, 5, 31), CommissionBasis::Collected));
        // Switched back before the first check: a failing QCOMPARE leaves the function at once,
        // and the client would otherwise keep the address of a server that is gone.
        m_env->connectClient(m_proxy->baseUrl());

        // A screen still open from an earlier case reads its assets again
        // after the writes; only what the repository sent is looked at.
        QList<test::RecordedRequest> requests;
        for (const test::RecordedRequest& r : fake.requests())
            if (r.targetText().contains("dispose_fixed_asset") ||
                r.targetText().contains("salesman_commission"))
                requests << r;
        // Guards the indexes 0 to 2 used below, which follow the order of the three calls above.
        QCOMPARE(int(requests.size()), 3);
        QVERIFY(requests[0].targetText().endsWith("/business_plus.php?action=dispose_fixed_asset"));
        const QJsonObject undo = requests[0].json();
        // QJsonObject returns its keys sorted, so the order here is alphabetical and not that of
        // sending. The exact list also shows that an undo carries no disposal amount.
        QCOMPARE(undo.keys(), QStringList({"disposed_date", "id"}));
        QCOMPARE(undo.value("id").toInteger(), 5);
        // The type is checked separately because toString() gives an empty string for null as
        // well, and the undo must send a real empty string.
        QVERIFY(undo.value("disposed_date").isString());
        QCOMPARE(undo.value("disposed_date").toString(), QString());
        const QJsonObject sale = requests[1].json();
        QCOMPARE(sale.value("id"), QJsonValue("6"));  // as received
        QCOMPARE(sale.value("disposed_date"), QJsonValue("2025-02-03"));
        QVERIFY(sale.value("disposal_amount").isDouble());
        QCOMPARE(sale.value("disposal_amount").toDouble(), 0.0);
        QVERIFY(requests[2].targetText().endsWith(
            "/business_tools.php?action=salesman_commission&from=2025-05-01&to=2025-05-31"
            "&basis=collected"));
    }
};

QTEST_MAIN(BusinessScreensTest)

}  // namespace test_business_screens

#include "test_business_screens.moc"
