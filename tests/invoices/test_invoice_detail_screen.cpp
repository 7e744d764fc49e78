// The invoice detail screen against a running veltrona-server: the route
// argument forms, the status and its buttons, payments (busy guard, the
// overpayment refusal kept in the dialog), the credit note with its stock,
// the edit lock and delete by role.

#include "core/config/preference_keys.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/services/invoice_documents.h"
#include "core/services/item_field_defs.h"
#include "core/services/tally_service.h"
#include "core/utils/currency_utils.h"
#include "features/business/einvoice_dialogs.h"
#include "features/invoices/invoice_detail_dialogs.h"
#include "features/invoices/invoice_detail_screen.h"
#include "pdf/pdf_probe.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_invoice_detail_screen {

namespace {

const QString kCreate = QStringLiteral("/sales.php?action=create_invoice");

// Everything one open screen needs, kept together. Members are destroyed in reverse order: the
// navigator first, then the stack with its pages, and the store last, so reordering the fields
// would break the lifetimes.
struct Shown {
    std::unique_ptr<InvoicesProvider> store;  // outlives the screen that reads it
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    // Turns null once the screen is deleted, which is how a test sees that the page has really
    // gone.
    QPointer<InvoiceDetailScreen> screen;
};

// Looks the dialog up by object name again on each check, because it may not exist yet when the
// wait begins. The result of the wait is not passed on, so callers test the pointer. A QPointer is
// returned because tests go on to wait for it to become null when the dialog is deleted.
template <typename T>
QPointer<T> waitForDialog(QWidget* window, const QString& name) {
    QPointer<T> found;
    test::waitUntil({window}, [&] {
        found = window->findChild<T*>(name);
        return found && found->isVisible();
    });
    return found;
}

}  // namespace

// The tests share one server, shop, customer and product but create their own invoices. Stock
// therefore carries over from one test to the next, and the tests compare it with a value read
// beforehand instead of a fixed number.
class InvoiceDetailScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    test::Shop m_shop;
    qint64 m_customer = 0;
    qint64 m_product = 0;
    // Read by the screen through the role callback in open(); a test that needs another role sets
    // it before opening.
    QString m_role = QStringLiteral("owner");

    // Gives the callback a connection of its own for just this call, so tests look at what the
    // server has stored and not at what the client believes.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // The column holds a scaled integer, which is turned back into units here, so selling two
    // pieces lowers the answer by 2.
    double stock() {
        double s = 0;
        withDb([&](SqliteDb& db) {
            s = Money::fromUnits(
                    db.scalar("SELECT stock_micro FROM products WHERE id = ?", {m_product})
                        .toLongLong())
                    .toDouble();
        });
        return s;
    }

    // Counts the stored payment rows of one invoice, which shows whether a press was sent once,
    // twice or not at all.
    qint64 payments(qint64 invoice) {
        qint64 n = 0;
        withDb([&](SqliteDb& db) {
            n = db.scalar("SELECT COUNT(*) FROM invoice_payments WHERE invoice_id = ?", {invoice})
                    .toLongLong();
        });
        return n;
    }

    // 2 × 500 at 18 %: 1180 due, sold on credit so nothing is paid.
    qint64 createInvoice(const QString& date = QStringLiteral("2024-04-01")) {
        // Two pieces at 500 make 1000, and 18 % of that is 180. The product tracks its stock, so
        // each invoice also takes two pieces out, which the credit note and delete tests expect
        // back.
        const QJsonObject line{{"product_id", QString::number(m_product)},
                               {"quantity", "2.0"},
                               {"qty_display", "2.0"},
                               {"unit_used", "Pcs"},
                               {"price", "500.0"},
                               {"discount", "0.0"},
                               {"gst_rate", "18.0"}};
        const QJsonObject body{{"customer_id", QString::number(m_customer)},
                               {"date", date},
                               {"invoice_type", "TAX_INVOICE"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"round_off", "0"},
                               {"flat_discount", "0.0"},
                               {"tcs_rate", "0.0"},
                               {"items", QJsonArray{line}}};
        const auto r = m_server->post(kCreate, body, m_shop.token);
        // A refused request leaves no invoice in the reply and gives id 0, so the failure shows up
        // in the test that uses the id.
        return r.json.value("invoice").toObject().value("id").toInteger();
    }

    // An invoice of yesterday: a credit note made on it today still takes
    // back its GST.
    qint64 createRecentInvoice() {
        return createInvoice(QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    }

    // Pays through the server directly, so the state is in place before a screen is opened. A
    // failed QCOMPARE leaves only this helper: the failure is recorded but the calling test
    // carries on.
    void pay(qint64 id, const char* amount) {
        QCOMPARE(
            m_server
                ->post("/sales.php?action=record_payment",
                       {{"invoice_id", id}, {"amount", amount}, {"mode", "Cash"}}, m_shop.token)
                .status,
            200);
    }

    Shown open(const QVariant& argument) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        routes.insert(QStringLiteral("/invoices/add"),
                      [](const RouteSettings&) -> QWidget* { return new QLabel("entry form"); });
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        s.nav->setRootPage(new QLabel("list"), {QStringLiteral("/invoices"), {}});
        s.store = std::make_unique<InvoicesProvider>();
        InvoiceDetailScreen::Deps deps;
        deps.store = s.store.get();
        // A callback, not a fixed value, so the screen gets the role that m_role holds when it
        // asks.
        deps.role = [this]() -> std::optional<QString> {
            return m_role;
        };
        deps.business = [] {
            return std::optional<QJsonObject>(QJsonObject{{"name", "Shop"}});
        };
        // Made by hand and not through the route table, so that the store, role and business can
        // be passed in.
        s.screen = new InvoiceDetailScreen(argument, deps);
        // The task is held but not awaited, since this function has to return while the page is
        // still up.
        const QCoro::Task<QVariant> pushed =
            s.nav->pushPage(s.screen, {QStringLiteral("/invoices/detail"), argument});
        s.stack->resize(1000, 740);
        s.stack->show();
        return s;
    }

    // True only when store and screen agree: the right invoice is selected, no load is running and
    // the body is shown. With a status, both the record and the badge have to carry it, so a
    // screen that has not yet caught up with its store does not pass.
    static bool shows(const Shown& s, qint64 id, const QString& status = {}) {
        const auto& inv = s.store->selectedInvoice();
        return inv && inv->id == id && !s.store->isLoadingDetail() &&
               (status.isEmpty() || inv->paymentStatus == status) &&
               s.screen->bodyState() == InvoiceDetailScreen::BodyState::Shown &&
               (status.isEmpty() || s.screen->statusBadge()->text() == status);
    }

private slots:
    // The order matters: the client is connected before the stores are made, and the shop is
    // signed in before its customer and product are created.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_stores = std::make_unique<AppStores>();
        m_shop = test::newShop(*m_server, QStringLiteral("detail"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        // Answers an empty list of item field definitions at once, so no extra fields can turn up
        // in the line texts.
        ItemFieldDefs::setSource(ItemFieldDefs::Source{
            []() -> QCoro::Task<QList<ItemFieldDef>> { co_return QList<ItemFieldDef>{}; }, {}});
        const auto r = m_server->post(
            "/parties.php?action=add",
            {{"type", "customer"}, {"name", "Asha Traders"}, {"phone", "9876543210"}},
            m_shop.token);
        m_customer = r.json.value("customer").toObject().value("id").toInteger();
        withDb([&](SqliteDb& db) {
            // Starts with 100 pieces, written in the scaled form that stock() converts back. Stock
            // tracking is switched on so that sales and returns move the number.
            db.execute(
                "INSERT INTO products (business_id, name, unit, purchase_price_paise, "
                "stock_micro, track_stock) VALUES (?, 'Lamp', 'Pcs', 5000, ?, 1)",
                {m_shop.businessId, qint64(100) * Money::kScale});
            m_product = db.lastInsertRowId();
        });
    }

    // The source is static, so it is taken out again and does not outlast the class.
    void cleanupTestCase() { ItemFieldDefs::setSource(std::nullopt); }

    // Some tests change the role, and may stop halfway, so each test starts as owner again.
    void init() { m_role = QStringLiteral("owner"); }

    void routeArgumentsOpenTheSameInvoice_data() {
        QTest::addColumn<int>("form");  // 0 int, 1 Invoice, 2 map with text id, 3 map with number
        QTest::newRow("an integer") << 0;
        QTest::newRow("an Invoice") << 1;
        QTest::newRow("a map, id as text") << 2;
        QTest::newRow("a map, id as number") << 3;
    }
    void routeArgumentsOpenTheSameInvoice() {
        QFETCH(int, form);
        const qint64 id = createInvoice();
        // Holds nothing but the id, so the customer, lines and totals checked below have to come
        // from the server and not from the record passed in.
        Invoice record;
        record.id = int(id);
        const QVariant argument = form == 0   ? QVariant(int(id))
                                  : form == 1 ? QVariant::fromValue(record)
                                  : form == 2 ? QVariant(QJsonObject{{"id", QString::number(id)}})
                                              : QVariant(QJsonObject{{"id", id}});
        Shown s = open(argument);
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));
        QVERIFY(s.screen->titleLabel()->text().startsWith(QStringLiteral("Invoice #INV-")));
        QCOMPARE(s.screen->headerTexts(),
                 (QStringList{QStringLiteral("Asha Traders"), QStringLiteral("9876543210")}));
        QCOMPARE(s.screen->lineTexts().size(), 1);
        // Compared only up to the thousands separator of the amount, so the check covers the
        // line's name, quantity, price and rate but not its exact total.
        QVERIFY2(s.screen->lineTexts().first().startsWith(
                     QStringLiteral("Lamp|2.0 Pcs × ₹500.00 | GST: 18%|₹1,")),
                 qPrintable(s.screen->lineTexts().first()));
        QVERIFY(s.screen->totalsTexts().contains(QStringLiteral("Due|₹1,180.00")));
        // The two buttons follow the status: an unpaid invoice offers a payment and has no credit
        // note button at all, not merely a disabled one.
        QVERIFY(s.screen->recordPaymentButton());
        QVERIFY(!s.screen->creditNoteButton());
    }

    void unusableArgumentsShowNotFound_data() {
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("map id x") << QVariant(QJsonObject{{"id", "x"}});
        // A bare text is refused even when it holds digits, although the same digits inside a map
        // under "id" would be accepted.
        QTest::newRow("text") << QVariant(QStringLiteral("7"));
        QTest::newRow("none") << QVariant();
    }
    void unusableArgumentsShowNotFound() {
        QFETCH(QVariant, argument);
        Shown s = open(argument);
        // There is no wait here: without a usable id nothing is loaded, and the failure has to
        // stand as soon as the screen is open.
        QVERIFY(!s.screen->invoiceId());
        QCOMPARE(s.screen->bodyState(), InvoiceDetailScreen::BodyState::Failed);
        QCOMPARE(s.screen->errorView()->messageLabel()->text(),
                 QStringLiteral("Invoice not found."));
        // A retry would have no id to ask for, so none is offered, and the document actions are
        // missing as well.
        QVERIFY(!s.screen->errorView()->retryButton());
        QVERIFY(!s.store->isLoadingDetail());
        QVERIFY(!s.screen->action(QStringLiteral("previewPdf")));
    }

    void missingInvoiceShowsTheStoreErrorWithRetry() {
        // A well-formed id that no invoice has. Unlike an unusable argument this one goes to the
        // server, so the store's error appears together with a retry button.
        Shown s = open(987654);
        QVERIFY(test::waitUntil([&] {
            return s.screen->bodyState() == InvoiceDetailScreen::BodyState::Failed &&
                   !s.store->isLoadingDetail();
        }));
        QVERIFY(s.screen->errorView()->retryButton());
        QVERIFY(!s.screen->errorView()->messageLabel()->text().isEmpty());
    }

    // A receipt saved on another page: back on the invoice, the page shows
    // what the server holds now (PAID), not what it showed before.
    void aReceiptSavedElsewhereShowsWhenTheInvoiceComesBack() {
        const qint64 id = createInvoice();
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));
        // Covers the invoice with another page, so that popping it is what brings the screen back
        // to the front.
        const QCoro::Task<QVariant> receipt =
            s.nav->pushPage(new QLabel("receipt"), {QStringLiteral("/payment-in/add"), {}});
        // Recorded through the repository and not through the screen's store, which hears nothing
        // of it. Only a reload on returning can turn the badge to PAID.
        test::run(SalesRepository::instance().recordPayment(
            int(id), QStringLiteral("Cash"), QStringLiteral("2024-04-02"),
            Money::fromString(QLatin1String("1180"))));
        s.nav->pop();
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PAID")); }));
    }

    // Takes one invoice through its whole life: part payment, a refused overpayment, the remaining
    // payment, a credit note and a refused second one. Each step relies on the state the one
    // before it left behind.
    void paymentsUpToPaidThenACreditNote() {
        const qint64 id = createRecentInvoice();
        // Read after the sale, so the two sold pieces are already missing from it and the credit
        // note has to add them back.
        const double stockBefore = stock();
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));

        // Part payment through the dialog.
        s.screen->recordPaymentButton()->click();
        auto dialog = waitForDialog<PaymentDialog>(s.stack.get(), QStringLiteral("paymentDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("1180.00"));
        QCOMPARE(dialog->modeBox()->currentText(), QStringLiteral("Cash"));
        // These entries are turned down in the dialog itself: it never becomes busy and stays
        // open, and the payment count further down shows that nothing was stored.
        for (const char* refused : {"0", "-5", "abc", ""}) {
            dialog->amountField()->setText(QString::fromLatin1(refused));
            dialog->saveButton()->click();
            QVERIFY(!dialog->isBusy());
            QVERIFY(dialog->isVisible());
        }
        dialog->amountField()->setText(QStringLiteral("500"));
        dialog->modeBox()->setCurrentText(QStringLiteral("UPI"));
        dialog->saveButton()->click();
        // The pointer becomes null when the dialog is deleted, so this waits until the save has
        // gone through and the dialog is gone.
        QVERIFY(test::waitUntil([&] { return !dialog; }));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PARTIAL")); }));
        QVERIFY(s.screen->recordPaymentButton());
        // 1180 less the 500 just paid leaves 680.00, which is also what the next dialog offers.
        QVERIFY(s.screen->totalsTexts().contains(QStringLiteral("Due|₹680.00")));

        // More than is due: refused, the dialog keeps the entry and says why.
        s.screen->recordPaymentButton()->click();
        dialog = waitForDialog<PaymentDialog>(s.stack.get(), QStringLiteral("paymentDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("680.00"));
        // The dialog has no upper limit of its own, so 1000 against 680 due is sent and refused by
        // the server, whose message names the amount still due.
        dialog->amountField()->setText(QStringLiteral("1000"));
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return dialog->errorLabel()->isVisible(); }));
        QVERIFY2(dialog->errorLabel()->text().contains(QStringLiteral("680.00")),
                 qPrintable(dialog->errorLabel()->text()));
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("1000"));
        QVERIFY(dialog->isVisible());
        // Still only the payment of 500: the refused one left no row.
        QCOMPARE(payments(id), 1);

        // The rest, pressed twice while the first press is on its way: sent once.
        dialog->amountField()->setText(QStringLiteral("680"));
        // Calls save() directly, because a click on the disabled button would be swallowed by Qt
        // and the guard inside save() would never be tried.
        dialog->save();
        QVERIFY(dialog->isBusy());
        QVERIFY(!dialog->saveButton()->isEnabled());
        dialog->save();
        dialog->reject();  // no escape while busy
        QVERIFY(test::waitUntil([&] { return !dialog; }));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PAID")); }));
        // The 500 and the 680, one row each; a second send of the same press would show up as a
        // third row or as an error in the dialog.
        QCOMPARE(payments(id), 2);
        // Once nothing is due the buttons change places: the payment button goes and the credit
        // note button appears.
        QVERIFY(!s.screen->recordPaymentButton());
        QVERIFY(s.screen->creditNoteButton());

        // The credit note puts the stock back and names its number.
        s.screen->creditNoteButton()->click();
        auto note =
            waitForDialog<CreditNoteDialog>(s.stack.get(), QStringLiteral("creditNoteDialog"));
        QVERIFY(note);
        QCOMPARE(note->reasonField()->text(), QStringLiteral("Sales Return"));
        // The spaces around the reason are there to be trimmed; the stored row below has to read
        // just "Damaged".
        note->reasonField()->setText(QStringLiteral("  Damaged "));
        note->createButton()->click();
        QVERIFY(test::waitUntil(
            [&] { return MessageBar::currentText(s.stack.get()).startsWith("Credit note CN-"); }));
        QVERIFY(MessageBar::currentText(s.stack.get())
                    .endsWith(QStringLiteral(" created. Stock restored.")));
        // Exactly the two sold pieces have come back.
        QCOMPARE(stock(), stockBefore + 2);
        // Reads the newest note by its id. A failed comparison in this lambda leaves only the
        // lambda, so the test goes on with the failure recorded.
        withDb([&](SqliteDb& db) {
            QCOMPARE(
                db.scalar("SELECT reason FROM credit_notes ORDER BY id DESC LIMIT 1").toString(),
                QStringLiteral("Damaged"));
        });

        // A second note is refused: the dialog shows why and stays.
        s.screen->creditNoteButton()->click();
        note = waitForDialog<CreditNoteDialog>(s.stack.get(), QStringLiteral("creditNoteDialog"));
        QVERIFY(note);
        note->createButton()->click();
        QVERIFY(test::waitUntil([&] { return note->errorLabel()->isVisible(); }));
        QVERIFY(note->isVisible());
        // Cancel has to work after a refusal too, and the wait makes sure that the dialog is gone
        // before the window is taken down.
        note->cancelButton()->click();
        QVERIFY(test::waitUntil([&] { return !note; }));
    }

    // The document actions have keys, said in their tips: Ctrl+R opens the
    // payment dialog, Ctrl+E the entry form, as their buttons do.
    void actionKeysAreShownAndWork() {
        const qint64 id = createInvoice();
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));
        // The tips are part of the check, since they are where a user learns the keys.
        QCOMPARE(s.screen->action(QStringLiteral("printPdf"))->toolTip(),
                 QStringLiteral("Print (Ctrl+P)"));
        QCOMPARE(s.screen->recordPaymentButton()->toolTip(),
                 QStringLiteral("Record Payment (Ctrl+R)"));
        QVERIFY(s.screen->action(QStringLiteral("deleteInvoice"))->toolTip().endsWith("(Del)"));
        // Qt shortcuts work only in the active window, so the key is sent after the window has
        // really become active.
        s.stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.stack.get()));

        QTest::keyClick(s.stack.get(), Qt::Key_R, Qt::ControlModifier);
        auto dialog = waitForDialog<PaymentDialog>(s.stack.get(), QStringLiteral("paymentDialog"));
        QVERIFY(dialog);
        // Closed without saving; the count of 0 below shows that opening the dialog by key records
        // nothing.
        dialog->reject();
        QVERIFY(test::waitUntil([&] { return !dialog; }));
        QCOMPARE(payments(id), 0);

        // The dialog had taken the activation, so the window has to be made active again before
        // the next key.
        s.stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.stack.get()));
        QTest::keyClick(s.stack.get(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(test::waitUntil(
            [&] { return s.nav->currentRoute().name == QStringLiteral("/invoices/add"); }));
    }

    // The help's keys for the next step work on the invoice's page in every
    // state it is in: the one its button offers opens that dialog, the
    // other says in words why there is nothing to do, and neither is lost.
    void nextStepKeysInEveryState_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("mods");       // with Qt::Key_R
        QTest::addColumn<QString>("opens");  // a dialog's name, or empty
        QTest::addColumn<QString>("says");   // the message bar's start, or empty
        const int ctrl = Qt::ControlModifier;
        const int ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
        // Two states with money due and two without, each tried with both keys, make eight rows.
        // In each state one key opens a dialog and the other gives a message, so exactly one of
        // "opens" and "says" is filled.
        for (const char* open : {"UNPAID", "PARTIAL"}) {
            QTest::addRow("%s, Ctrl+R", open) << open << ctrl << "paymentDialog"
                                              << "";
            QTest::addRow("%s, Ctrl+Alt+R", open) << open << ctrlAlt << ""
                                                  << "A sales return is made on a paid invoice";
        }
        for (const char* settled : {"PAID", "CREDITED"}) {
            QTest::addRow("%s, Ctrl+Alt+R", settled) << settled << ctrlAlt << "creditNoteDialog"
                                                     << "";
            QTest::addRow("%s, Ctrl+R", settled) << settled << ctrl << ""
                                                 << "Nothing is due on this invoice";
        }
    }
    void nextStepKeysInEveryState() {
        QFETCH(QString, state);
        QFETCH(int, mods);
        QFETCH(QString, opens);
        QFETCH(QString, says);
        // Dated yesterday, because the CREDITED case makes a credit note on it today.
        const qint64 id = createRecentInvoice();
        if (state == QLatin1String("PARTIAL"))
            pay(id, "500");
        // CREDITED needs the full payment first, since a sales return is made on a paid invoice;
        // the note is then added on top.
        if (state == QLatin1String("PAID") || state == QLatin1String("CREDITED"))
            pay(id, "1180");
        if (state == QLatin1String("CREDITED"))
            QCOMPARE(m_server
                         ->post("/sales.php?action=create_credit_note",
                                {{"invoice_id", id}, {"reason", "Returned"}}, m_shop.token)
                         .status,
                     200);
        // CREDITED is a name used only by this test: the invoice keeps the status PAID after its
        // credit note, and that is what the badge shows.
        const QString shown = state == QLatin1String("CREDITED") ? QStringLiteral("PAID") : state;
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, shown); }));
        s.stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.stack.get()));
        // The modifiers travel through the data table as an int and are turned back into flags
        // here.
        QTest::keyClick(s.stack.get(), Qt::Key_R, Qt::KeyboardModifiers(mods));
        if (!opens.isEmpty()) {
            auto dialog = waitForDialog<QDialog>(s.stack.get(), opens);
            QVERIFY2(dialog, qPrintable(opens));
            dialog->reject();
            QVERIFY(test::waitUntil([&] { return !dialog; }));
        } else {
            QVERIFY(test::waitUntil(
                [&] { return MessageBar::currentText(s.stack.get()).startsWith(says); }));
            // The message has to be all that happens; a dialog opened along with it would be modal
            // and would be caught here.
            QVERIFY(!QApplication::activeModalWidget());
        }
    }

    // The same button is pressed before and after a part payment: first it leads to the entry
    // form, then to a notice. The button stays in place either way, and the lock is applied on the
    // press.
    void editFollowsTheLock() {
        const qint64 id = createInvoice();
        {
            // The block ends the first window, its store and its screen before the invoice is
            // changed and opened afresh.
            Shown s = open(int(id));
            QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));
            s.screen->action(QStringLiteral("editInvoice"))->click();
            QVERIFY(test::waitUntil(
                [&] { return s.nav->currentRoute().name == QStringLiteral("/invoices/add"); }));
            QVERIFY(s.nav->pop(false));
        }
        // Any payment is enough: 100 of 1180 makes the invoice PARTIAL, which already locks it.
        pay(id, "100");
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PARTIAL")); }));
        s.screen->action(QStringLiteral("editInvoice"))->click();
        auto notice = waitForDialog<QDialog>(s.stack.get(), QStringLiteral("noticeDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), QStringLiteral("Invoice Locked"));
        QVERIFY(!notice->findChild<QLabel*>(QStringLiteral("noticeText"))->text().isEmpty());
        notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->click();
        QVERIFY(test::waitUntil([&] { return !notice; }));
        // Still on the detail page, so the press did not open the form behind the notice.
        QCOMPARE(s.nav->currentPage(), s.screen.data());
    }

    void deleteByRole() {
        const qint64 id = createInvoice();
        // Read after the sale, so a successful delete has to raise it by two and a refused one has
        // to leave it alone.
        const double stockBefore = stock();
        m_role = QStringLiteral("staff");
        {
            Shown s = open(int(id));
            QVERIFY(test::waitUntil([&] { return shows(s, id); }));
            // The action is missing altogether for staff, while printing is still offered.
            QVERIFY(!s.screen->action(QStringLiteral("deleteInvoice")));
            QVERIFY(s.screen->action(QStringLiteral("printPdf")));
        }
        // The server refuses a staff member too.
        const QString staff =
            m_server->registerAndLogin(QStringLiteral("clerk"), QStringLiteral("clerk@example.in"),
                                       QStringLiteral("secret pass 1"), QString());
        // Puts the new user into this shop as staff directly in the database, and makes it the
        // user's default business so that a later sign-in lands there.
        withDb([&](SqliteDb& db) {
            const qint64 user =
                db.scalar("SELECT id FROM users WHERE email = 'clerk@example.in'").toLongLong();
            db.execute(
                "INSERT INTO memberships (user_id, business_id, role) VALUES (?, ?, "
                "'staff')",
                {user, m_shop.businessId});
            db.execute("UPDATE users SET default_business_id = ? WHERE id = ?",
                       {m_shop.businessId, user});
        });
        // Signs in again after the membership was added; this token, not the first one, is used
        // for the request below.
        const QString staffToken =
            m_server->registerAndLogin(QStringLiteral("clerk"), QStringLiteral("clerk@example.in"),
                                       QStringLiteral("secret pass 1"), QString());
        // Sent without the screen, so the 403 shows that the rule holds on the server and does not
        // rest on the hidden button.
        QCOMPARE(m_server
                     ->request(QStringLiteral("DELETE"),
                               QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {},
                               staffToken)
                     .status,
                 403);

        m_role = QStringLiteral("manager");
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id); }));
        // The refused request must not have put the stock back: it would have risen by 2, well
        // over the margin of 0.5.
        QVERIFY(stock() < stockBefore + 0.5);
        s.screen->action(QStringLiteral("deleteInvoice"))->click();
        auto confirm = waitForDialog<QDialog>(s.stack.get(), QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QVERIFY(confirm->findChild<QLabel*>(QStringLiteral("confirmText"))
                    ->text()
                    .endsWith(QStringLiteral("? This will restore stock and cannot be undone.")));
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        // The screen is deleted once the invoice is gone, which clears the pointer and uncovers
        // the list page.
        QVERIFY(test::waitUntil([&] { return !s.screen; }));
        QCOMPARE(s.nav->currentRoute().name, QStringLiteral("/invoices"));
        QCOMPARE(stock(), stockBefore + 2);
        // Asks the server itself, so the invoice is known to be gone there and not just in the
        // store.
        QCOMPARE(m_server
                     ->get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id),
                           m_shop.token)
                     .status,
                 404);
    }

    // With auto-push on, the receipt and the credit note follow in the
    // background; Tally's answer changes nothing on screen.
    void paymentAndCreditNoteReachTally() {
        // Listens in Tally's place and keeps the bodies it receives. It is declared before the
        // cleanup below, so it is still there when auto-push is switched off.
        test::TallyStandIn tally;
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        // Called after the preferences are set and again in the cleanup, so the service does not
        // carry on with what it held before.
        TallyService::instance().resetForTesting();
        // Runs even when a failed QVERIFY returns early; otherwise later tests would go on pushing
        // to a port where nothing listens any more.
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });
        const qint64 id = createRecentInvoice();
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("UNPAID")); }));
        s.screen->recordPaymentButton()->click();
        auto dialog = waitForDialog<PaymentDialog>(s.stack.get(), QStringLiteral("paymentDialog"));
        QVERIFY(dialog);
        dialog->modeBox()->setCurrentText(QStringLiteral("UPI"));
        dialog->saveButton()->click();
        // The push follows the save in the background, so the collected bodies are searched again
        // and again for up to ten seconds.
        const auto sent = [&](const QString& text) {
            return test::waitUntil([&] { return tally.bodies().join(QString()).contains(text); },
                                   10000);
        };
        QVERIFY(sent(QStringLiteral("Payment received (UPI)")));
        // A payment by UPI has to name the bank in what is sent; the amount was left at the
        // offered 1180, so the invoice is PAID afterwards.
        QVERIFY(tally.bodies().join(QString()).contains(QStringLiteral("Bank")));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PAID")); }));

        s.screen->creditNoteButton()->click();
        auto note =
            waitForDialog<CreditNoteDialog>(s.stack.get(), QStringLiteral("creditNoteDialog"));
        QVERIFY(note);
        note->reasonField()->setText(QStringLiteral(" Wrong size "));
        note->createButton()->click();
        QVERIFY(sent(QStringLiteral("Wrong size")));
        // The reason was typed with spaces around it, and the untrimmed form must not turn up in
        // anything sent.
        QVERIFY(!tally.bodies().join(QString()).contains(QStringLiteral(" Wrong size ")));
    }

    // The delete action stays in place on a paid invoice but leads to a notice whose button only
    // closes it, so there is nothing to confirm and the screen survives.
    void paidInvoiceOffersNoDelete() {
        const qint64 id = createInvoice();
        pay(id, "1180");
        Shown s = open(int(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id, QStringLiteral("PAID")); }));
        s.screen->action(QStringLiteral("deleteInvoice"))->click();
        auto notice = waitForDialog<QDialog>(s.stack.get(), QStringLiteral("noticeDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->text(),
                 QStringLiteral("Cancel"));
        QVERIFY(notice->findChild<QLabel*>(QStringLiteral("noticeText"))
                    ->text()
                    .contains(QStringLiteral("is PAID and cannot be deleted")));
        notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->click();
        QVERIFY(test::waitUntil([&] { return !notice; }));
        QVERIFY(s.screen);
    }

    // The e-invoice menu offers its four operations to those who work with
    // GST returns; a saved IRN or e-way bill number reloads the invoice,
    // which then prints them.
    void einvoiceMenuSavesAndReloads() {
        // The id is passed as a qint64 in this test, a further argument form next to the int,
        // record and maps tried above.
        const qint64 id = createInvoice();
        m_role = QStringLiteral("staff");
        {
            Shown s = open(QVariant::fromValue(id));
            QVERIFY(test::waitUntil([&] { return shows(s, id); }));
            QVERIFY(!s.screen->action(QStringLiteral("einvoiceMenu")));
        }
        m_role = QStringLiteral("owner");
        Shown s = open(QVariant::fromValue(id));
        QVERIFY(test::waitUntil([&] { return shows(s, id); }));
        QVERIFY(s.screen->action(QStringLiteral("einvoiceMenu")));
        // The pointer is used again after the IRN is saved, so the menu has to outlive the reload
        // in between. Its entries are reached by position, which the list comparison below fixes:
        // 2 is the IRN and 3 the e-way bill number.
        QMenu* menu = s.screen->einvoiceMenu();
        QStringList entries;
        for (QAction* a : menu->actions()) entries << a->text();
        QCOMPARE(entries, (QStringList{"e-Invoice JSON", "e-Way Bill JSON", "Enter IRN",
                                       "Enter e-way bill no."}));

        const QString irn(64, QLatin1Char('f'));
        menu->actions().at(2)->trigger();
        auto irnDialog = waitForDialog<IrnDialog>(s.screen, QStringLiteral("irnDialog"));
        QVERIFY(irnDialog);
        // Pasted as a JSON reply, from which the dialog has to pick out the IRN, the
        // acknowledgement number and its date.
        irnDialog->pasteField()->setPlainText(
            QStringLiteral(
                R"({"Irn": "%1", "AckNo": 112010036563310, "AckDt": "2024-04-01 11:39:00"})")
                .arg(irn));
        irnDialog->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        // Checks the screen's own store, so it passes only after the save has been followed by a
        // reload.
        QVERIFY(test::waitUntil(
            [&] { return shows(s, id) && s.store->selectedInvoice()->irn == irn; }));

        menu->actions().at(3)->trigger();
        auto ewb = waitForDialog<EwayBillDialog>(s.screen, QStringLiteral("ewayBillDialog"));
        QVERIFY(ewb);
        ewb->numberField()->setText(QStringLiteral("341009876512"));
        ewb->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QVERIFY(test::waitUntil(
            [&] { return shows(s, id) && s.store->selectedInvoice()->ewbNo == "341009876512"; }));

        // Prints the invoice as the store now holds it, so the numbers in the PDF have made the
        // whole trip to the server and back.
        const auto pages = test::pdfprobe::pages(test::run(InvoiceDocuments::salesInvoicePdf(
            *s.store->selectedInvoice(), QJsonObject{{"name", "Shop"}})));
        // The text can only be read with an outside tool. Where it is absent the test is marked as
        // skipped from here on, but the menu and reload checks above have already run.
        if (!pages)
            QSKIP("pdftotext is not installed");
        const QString text = pages->join('\n');
        QVERIFY(text.contains(QStringLiteral("IRN: ") + irn));
        // The acknowledgement number was a JSON number of 15 digits and has to be printed in full,
        // neither rounded nor in exponent form.
        QVERIFY(text.contains(QStringLiteral("Ack No: 112010036563310")));
    }
};

QTEST_MAIN(InvoiceDetailScreenTest)

}  // namespace test_invoice_detail_screen

#include "test_invoice_detail_screen.moc"
