// The bill list and the bill detail: paging through 120 bills with a failed
// further page, and the detail against a running veltrona-server (the
// number at once from the register's map, the cards, the payment with its
// checks, day and Tally voucher, the lock, roles, delete refused by the
// server, Edit's argument, and the PDF in every layout).

#include "core/config/preference_keys.h"
#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/services/tally_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/purchase/purchase_invoice_detail_dialogs.h"
#include "features/purchase/purchase_invoice_detail_screen.h"
#include "features/purchase/purchase_invoices_screen.h"
#include "pdf/pdf_probe.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_bill_screens {

namespace {

// Upper limit in milliseconds for one wait on a dialog, a request or a page change.
constexpr int kWaitMs = 30000;

// Polls for a visible child of the given type and object name. The wait's own result is dropped,
// so callers must check the pointer: after a timeout it is null if no such child exists, or points
// to one that is still hidden. The QPointer turns null once the dialog is deleted, which later
// waits rely on.
template <typename T>
QPointer<T> waitForDialog(QWidget* window, const QString& name) {
    QPointer<T> found;
    test::waitUntil(
        {window},
        [&] {
            // Looked up afresh on each poll, because the dialog may be created some time after the
            // click that asks for it.
            found = window->findChild<T*>(name);
            return found && found->isVisible();
        },
        kWaitMs);
    return found;
}

// Holds one open screen and what it needs. Members are destroyed in reverse order, so the
// navigator goes before the stack it was given. The screen is a QPointer because the navigator can
// delete the page while a test still holds this struct.
struct Shown {
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    QPointer<QWidget> screen;
    QList<RouteSettings> pushed;  // the routes opened from the screen
};

// Builds a window with a home page and the screen under test on top. The make function runs only
// after the navigator exists and has its root page.
std::unique_ptr<Shown> show(std::function<QWidget*()> make, const QString& route,
                            const QVariant& argument) {
    auto s = std::make_unique<Shown>();
    s->stack = std::make_unique<QStackedWidget>();
    RouteTable routes;
    // The route handlers write to this address. It stays valid when the unique_ptr is returned,
    // since moving the pointer does not move the struct.
    Shown* raw = s.get();
    // Both target routes open a plain label and record their settings, so a test can check the
    // route name and argument without building the real target screens.
    for (const char* r : {"/purchase-invoices/detail", "/purchase-invoices/add"})
        routes.insert(QString::fromLatin1(r), [raw](const RouteSettings& settings) -> QWidget* {
            raw->pushed << settings;
            return new QLabel(settings.name);
        });
    s->nav = std::make_unique<Navigator>(s->stack.get(), routes);
    // The home page lies beneath the screen, so there is a page to return to when the screen
    // leaves.
    s->nav->setRootPage(new QLabel("home"), {QStringLiteral("/dashboard"), {}});
    s->screen = make();
    // The task is not awaited, so this function returns while the screen is still open.
    const QCoro::Task<QVariant> pushed = s->nav->pushPage(s->screen, {route, argument});
    s->stack->resize(1366, 768);
    s->stack->show();
    return s;
}

}  // namespace

class BillScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // One server serves the whole class. Tests that need a bill create their own, so a payment or
    // a delete in one does not disturb the next.
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_vendor = 0;
    qint64 m_product = 0;
    // Read through a callback each time the screen asks for the role. Set it before openBill();
    // init() puts it back to owner.
    QString m_role = QStringLiteral("owner");

    // Opens the server's own database file for the length of one call. Use it for data to be set
    // up or checked without going through a request; the reference handed to the callback must not
    // be kept.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // 2 × 500 at 18 % on credit: 1180 due.
    QJsonObject createBill() {
        // Figures are sent as text. The price of 500 given here is what counts, not the purchase
        // price stored with the product.
        const QJsonObject line{{"product_id", QString::number(m_product)},
                               {"quantity", "2"},
                               {"qty_display", "2"},
                               {"unit_used", "Pcs"},
                               {"price", "500"},
                               {"gst_rate", "18"}};
        // With round_off at 0 the total stays at exactly 1000 + 180 = 1180, the figure that the
        // payment tests subtract from.
        const QJsonObject body{{"vendor_id", QString::number(m_vendor)},
                               {"date", "2026-04-01"},
                               {"due_date", "2026-04-30"},
                               {"vendor_invoice", "V-77"},
                               {"payment_mode", "Credit"},
                               {"is_inter_state", "0"},
                               {"round_off", "0"},
                               {"notes", ""},
                               {"items", QJsonArray{line}}};
        const auto r = m_server->post("/purchase.php?action=create_invoice", body, m_shop.token);
        // A refused request yields an empty object here rather than an error, so a failure shows
        // up later, in the test that uses the bill.
        return r.json.value("invoice").toObject();
    }

    // Opens the detail with the role and business replaced. The load dependency is left as passed;
    // with the default one the bill comes from the running server.
    std::unique_ptr<Shown> openBill(const QJsonObject& argument,
                                    PurchaseInvoiceDetailDeps deps = {}) {
        deps.role = [this]() -> std::optional<QString> {
            return m_role;
        };
        deps.business = [] {
            return std::optional<QJsonObject>(QJsonObject{{"name", "Veltrona Test Shop"}});
        };
        return show([argument, deps] { return new PurchaseInvoiceDetailScreen(argument, deps); },
                    QStringLiteral("/purchase-invoices/detail"), argument);
    }

    // Gives null once the screen is deleted, so a test that expects the screen to leave must check
    // the pointer in the struct instead.
    static PurchaseInvoiceDetailScreen* detail(const Shown& s) {
        return qobject_cast<PurchaseInvoiceDetailScreen*>(s.screen.data());
    }

    // Made for polling: while a bill loads or reloads, the screen, the body or the badge may not
    // be there yet. Each is tested before the next is used, and the badge text must match exactly.
    static bool shown(const Shown& s, const QString& status) {
        PurchaseInvoiceDetailScreen* d = detail(s);
        return d && d->bodyState() == DocumentDetailScreen::BodyState::Shown && d->statusBadge() &&
               d->statusBadge()->text() == status;
    }

    // Opens the payment dialog by its button, or by the key its tip names.
    QPointer<BillPaymentDialog> openPayment(const Shown& s, bool byKey = false) {
        // The button must exist. A fully paid bill has none, as rolesLocksAndRefusals() checks, so
        // this helper is for bills that still have something due.
        QPushButton* pay = detail(s)->recordPaymentButton();
        // In the key path, a tip with any other wording means that no key is sent. The wait below
        // then runs out and the caller's check fails, which ties the tip to the shortcut.
        if (!byKey)
            pay->click();
        else if (pay->toolTip() == QStringLiteral("Record Payment (Ctrl+R)")) {
            // A window shortcut needs its window active.
            s.stack->activateWindow();
            // Giving up here avoids a long wait for a dialog that a key press in an inactive
            // window could not open.
            if (!QTest::qWaitForWindowActive(s.stack.get()))
                return nullptr;
            // The key goes to the window rather than to the button, so the shortcut has to work
            // wherever the focus is.
            QTest::keyClick(s.stack.get(), Qt::Key_R, Qt::ControlModifier);
        }
        return waitForDialog<BillPaymentDialog>(s.stack.get(), QStringLiteral("billPaymentDialog"));
    }

private slots:
    // The order matters: the client needs the server's address, signing in needs the shop, and the
    // vendor request needs the shop's token. The vendor and product ids kept here are used by each
    // bill that createBill() makes.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("bills"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        const auto r = m_server->post(
            "/parties.php?action=add",
            {{"type", "vendor"}, {"name", "Kisan Supplies"}, {"phone", "9876543210"}},
            m_shop.token);
        m_vendor = r.json.value("vendor").toObject().value("id").toInteger();
        // The product is written straight into the table. Its price column is in paise, so 5000
        // means ₹50; the bill sends its own price of 500.
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO products (business_id, name, unit, purchase_price_paise, "
                "stock_micro, track_stock) VALUES (?, 'Lamp', 'Pcs', 5000, 0, 1)",
                {m_shop.businessId});
            // This must follow the insert on the same connection, because SQLite keeps the last
            // row id per connection.
            m_product = db.lastInsertRowId();
        });
    }

    // Qt Test runs this before each test function and data row, so a test that ends early as staff
    // does not affect the next one.
    void init() { m_role = QStringLiteral("owner"); }
    // Runs after a failed test too, so a clock fixed by one test does not leak into the others.
    void cleanup() { Clock::setForTesting({}); }

    // 120 bills: 50, then 100, then 120, then nothing more is asked. A further
    // page that fails keeps the rows and the same page is asked again.
    void billsLoadPageByPage() {
        // These two locals are captured by reference below. They are declared before the screen's
        // holder and so outlive the screen that calls the source.
        QList<int> asked;
        bool failNext = false;
        PurchaseInvoicesScreen::PageSource source =
            [&](int page, QString) -> QCoro::Task<PaginatedResult<PurchaseBill>> {
            // The page is noted before a failure is thrown, so a failed request counts as asked.
            // That is why page 2 appears twice in the final list.
            asked << page;
            if (failNext) {
                // The failure is used up at once, so the retry succeeds without the test having to
                // reset anything.
                failNext = false;
                throw AppError(QStringLiteral("Cannot connect to server."));
            }
            PaginatedResult<PurchaseBill> r;
            // Page 1 gives indexes 0 to 49 and page 2 gives 50 to 99. Page 3 stops at min(120,
            // 150), which leaves 20 bills.
            for (int i = (page - 1) * 50; i < std::min(120, page * 50); ++i) {
                PurchaseBill b;
                b.id = i + 1;
                b.invoiceNumber = QStringLiteral("PB-%1").arg(i + 1);
                b.paymentStatus = i == 0 ? QStringLiteral("PARTIAL") : QString();
                r.data << b;
            }
            r.total = 120;
            r.page = page;
            r.limit = 50;
            co_return r;
        };
        auto s = show([&] { return new PurchaseInvoicesScreen(source); },
                      QStringLiteral("/purchase-invoices"), {});
        auto* list = qobject_cast<PurchaseInvoicesScreen*>(s->screen.data());
        const auto rows = [&] {
            return list->model()->rowCount();
        };
        // The screen asks for its first page by itself; no call to loadMore() is needed for it.
        QVERIFY(test::waitUntil([&] { return rows() == 50; }, kWaitMs));

        failNext = true;
        test::run(list->loadMore());
        // The failed page must neither clear the list nor move the page counter on. The next call
        // asks for page 2 again and brings the count to 100.
        QCOMPARE(rows(), 50);
        QCOMPARE(MessageBar::currentText(s->stack.get()),
                 QStringLiteral("Cannot connect to server."));
        test::run(list->loadMore());
        QCOMPARE(rows(), 100);
        test::run(list->loadMore());
        QCOMPARE(rows(), 120);
        test::run(list->loadMore());
        // The fourth successful-looking call adds no entry: with 120 of 120 rows held, loadMore()
        // must not send a request.
        QCOMPARE(asked, (QList<int>{1, 2, 2, 3}));

        // A row opens its detail with the bill as a map; back, page 1 again.
        list->openRow(0);
        QVERIFY(test::waitUntil([&] { return s->pushed.size() == 1; }, kWaitMs));
        const QJsonObject arg = s->pushed[0].arguments.toJsonObject();
        QCOMPARE(arg.value("invoice_number").toString(), QStringLiteral("PB-1"));
        s->nav->pop();
        // Going back triggers a fresh read without any call from the test, which makes page 1 the
        // fifth request.
        QVERIFY(test::waitUntil([&] { return asked.size() == 5; }, kWaitMs));
        QCOMPARE(asked.last(), 1);
    }

    // From the purchase register: only id and number. The title shows the
    // number at once, the cards follow.
    void registerMapShowsTheNumberThenTheBill() {
        const QJsonObject bill = createBill();
        const QString number = bill.value("invoice_number").toString();
        // The argument holds none of the vendor, dates or lines, so what is checked after the wait
        // must come from the server.
        auto s = openBill({{"id", bill.value("id")}, {"invoice_number", number}});
        // Checked before any wait, so the number has to come from the argument and not from a
        // reply.
        QCOMPARE(detail(*s)->titleLabel()->text(), QStringLiteral("Purchase #") + number);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));
        const QStringList header = detail(*s)->headerTexts();
        QVERIFY(header.contains(QStringLiteral("Kisan Supplies")));
        // Header entries read "label|value", so this covers the caption and the value together.
        QVERIFY(header.contains(QStringLiteral("Vendor Inv|V-77")));
        QVERIFY(header.contains(QStringLiteral("Due Date|2026-04-30")));
        QCOMPARE(detail(*s)->lineTexts().size(), 1);
        QVERIFY(detail(*s)->totalsTexts().contains(QStringLiteral("Due|₹1,180.00")));
    }

    void aMapWithoutAWholeIdSendsNothing_data() {
        QTest::addColumn<QVariant>("argument");
        QTest::newRow("no id") << QVariant(QJsonObject{{"invoice_number", "PB-1"}});
        // The text starts with a digit, but the id must be a whole number throughout; reading just
        // the leading 1 would open some other bill.
        QTest::newRow("not a number") << QVariant(QJsonObject{{"id", "1 OR 1=1"}});
        QTest::newRow("not a map") << QVariant(QStringLiteral("PB-1"));
    }
    void aMapWithoutAWholeIdSendsNothing() {
        QFETCH(QVariant, argument);
        int loads = 0;
        PurchaseInvoiceDetailDeps deps;
        // Replaces the request with a counter, so any attempt to load is seen without involving
        // the server.
        deps.load = [&](qint64, PurchaseBillDetail) -> QCoro::Task<PurchaseBillDetail> {
            ++loads;
            co_return PurchaseBillDetail{};
        };
        auto s = show([&] { return new PurchaseInvoiceDetailScreen(argument, deps); },
                      QStringLiteral("/purchase-invoices/detail"), argument);
        QCOMPARE(detail(*s)->bodyState(), DocumentDetailScreen::BodyState::Failed);
        // Leaves time for a load that was merely queued to run before the counter is read.
        QTest::qWait(50);
        QCOMPARE(loads, 0);
        // With no bill to hand over, the edit action must not exist at all.
        QVERIFY(!detail(*s)->action(QStringLiteral("editBill")));
    }

    // The amount is checked first; a payment carries the day it was entered,
    // reaches Tally on "Bank" (UPI) or "Cash", and the bill is read again.
    void paymentIsCheckedDatedAndPushed() {
        test::TallyStandIn tally;
        MemoryPreferences& prefs = m_env->prefs();
        // Points the app's Tally settings at the local listener and turns automatic pushing on, so
        // saving a payment is enough to send a voucher.
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        // The service is a single instance shared by the whole process, so it is reset after the
        // settings change and again on the way out.
        TallyService::instance().resetForTesting();
        // Runs on early returns as well, since a failed QVERIFY leaves the function at once. It is
        // declared after the listener and therefore runs before the listener is destroyed.
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });
        // This day differs from the bill's date and its due date, so finding it on the payment
        // proves that it came from the clock.
        const QDateTime entered(QDate(2026, 5, 10), QTime(11, 0));
        Clock::setForTesting([entered] { return entered; });
        const QJsonObject bill = createBill();
        const qint64 id = bill.value("id").toInteger();
        auto s = openBill(bill);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));

        QPointer<BillPaymentDialog> dialog = openPayment(*s, true);
        QVERIFY(dialog);
        // The field starts with the due as plain digits, without currency sign or grouping, so it
        // can be saved as it stands.
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("1180.00"));
        for (const char* typed : {"0.00", "abc", ""}) {
            dialog->amountField()->setText(QString::fromLatin1(typed));
            dialog->saveButton()->click();
            // Compared straight after the click with no wait, so the refusal must come from the
            // dialog itself and not from a reply.
            QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Enter a valid payment amount."));
            QVERIFY(dialog->isVisible());
        }
        // More than the due: the server's refusal, in the open dialog.
        dialog->amountField()->setText(QStringLiteral("5000"));
        dialog->saveButton()->click();
        // The dialog must have stopped being busy as well as show the new text, because the next
        // step types into it and saves again.
        QVERIFY(test::waitUntil(
            [&] {
                return !dialog->isBusy() &&
                       dialog->errorLabel()->text().contains("more than the due");
            },
            kWaitMs));
        dialog->amountField()->setText(QStringLiteral("500"));
        dialog->modeBox()->setCurrentText(QStringLiteral("UPI"));
        dialog->saveButton()->click();
        // The badge turns to PARTIAL once the bill has been read again; 1180 less 500 then leaves
        // the 680 checked below.
        QVERIFY(test::waitUntil([&] { return shown(*s, "PARTIAL"); }, kWaitMs));
        QVERIFY(detail(*s)->totalsTexts().contains(QStringLiteral("Paid|₹500.00")));
        QVERIFY(detail(*s)->totalsTexts().contains(QStringLiteral("Due|₹680.00")));
        // Joins the bodies received so far and polls, because the voucher may arrive after the
        // dialog has finished saving.
        const auto sent = [&](const QString& text) {
            return test::waitUntil([&] { return tally.bodies().join(QString()).contains(text); },
                                   kWaitMs);
        };
        QVERIFY(sent(QStringLiteral("Payment made (UPI)")));
        // A copy taken before the second payment. Taken later, it would include the cash voucher
        // and the check for no Cash ledger would fail.
        const QString upi = tally.bodies().join(QString());
        QVERIFY(upi.contains(QStringLiteral("<LEDGERNAME>Bank</LEDGERNAME>")) ||
                upi.contains(QStringLiteral(">Bank<")));
        QVERIFY(!upi.contains(QStringLiteral(">Cash<")));
        QStringList dates;
        withDb([&](SqliteDb& db) {
            for (const QVariantMap& r :
                 db.query("SELECT date, mode FROM vendor_payments WHERE bill_id = ?", {id}))
                dates << r.value("date").toString() + "/" + r.value("mode").toString();
        });
        // A single entry also shows that the refused amounts, 5000 among them, left no payment
        // behind.
        QCOMPARE(dates, QStringList{"2026-05-10/UPI"});

        dialog = openPayment(*s);
        QVERIFY(dialog);
        // The prefill follows the new due of 680, not the bill's total.
        QCOMPARE(dialog->amountField()->text(), QStringLiteral("680.00"));
        dialog->amountField()->setText(QStringLiteral("100"));
        dialog->saveButton()->click();  // "Cash", the first mode
        QVERIFY(sent(QStringLiteral("Payment made (Cash)")));
        // The paid figure adds up over both payments: 500 + 100 = 600.
        QVERIFY(test::waitUntil(
            [&] { return detail(*s)->totalsTexts().contains(QStringLiteral("Paid|₹600.00")); },
            kWaitMs));
    }

    // Staff edit but do not delete; a bill that is paid in the meantime is
    // refused by the server and the screen stays; a locked bill is not edited.
    void rolesLocksAndRefusals() {
        const QJsonObject bill = createBill();
        const qint64 id = bill.value("id").toInteger();
        // Set before opening, so the screen is built with the staff role in force.
        m_role = QStringLiteral("staff");
        auto s = openBill(bill);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));
        QVERIFY(detail(*s)->action(QStringLiteral("editBill")));
        // For staff the delete action is missing, not just disabled.
        QVERIFY(!detail(*s)->action(QStringLiteral("deleteBill")));

        m_role = QStringLiteral("owner");
        // The second screen is built before the first holder is released, so both exist for a
        // moment.
        s = openBill(bill);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));
        // Edit hands the bill with its lines to the entry form.
        detail(*s)->action(QStringLiteral("editBill"))->click();
        QVERIFY(test::waitUntil([&] { return s->pushed.size() == 1; }, kWaitMs));
        const QJsonObject arg = s->pushed[0].arguments.toJsonObject();
        QCOMPARE(s->pushed[0].name, QStringLiteral("/purchase-invoices/add"));
        QCOMPARE(arg.value("id").toInteger(), id);
        QCOMPARE(arg.value("items").toArray().size(), 1);
        // toInteger() gives 0 for a JSON string, so this needs a numeric product id. createBill()
        // sent it as text, so the argument must hold the line as the server returned it.
        QCOMPARE(arg.value("items").toArray()[0].toObject().value("product_id").toInteger(),
                 m_product);
        s->nav->pop();
        // The next steps act on the detail, so it has to be the current page again first.
        QVERIFY(test::waitUntil([&] { return s->nav->currentPage() == s->screen; }, kWaitMs));

        // Paid behind the screen's back: the server refuses the delete.
        m_server->post("/purchase.php?action=record_payment",
                       {{"invoice_id", id}, {"amount", "1180"}, {"mode", "Cash"}}, m_shop.token);
        // The screen still shows UNPAID and knows nothing of the payment just posted, so it offers
        // the delete and the decision falls to the server.
        detail(*s)->action(QStringLiteral("deleteBill"))->click();
        auto confirm = waitForDialog<QDialog>(s->stack.get(), QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QVERIFY(test::waitUntil(
            [&] { return MessageBar::currentText(s->stack.get()).contains("cannot"); }, kWaitMs));
        QCOMPARE(MessageBar::currentColour(s->stack.get()), QColor::fromRgba(MessageBar::kRed));
        // A refusal must leave the page in place: it is neither deleted nor replaced as the
        // current one.
        QVERIFY(s->screen);
        QCOMPARE(s->nav->currentPage(), s->screen.data());

        // Read again, the bill is locked: Edit shows why, Delete offers only Cancel.
        test::run(detail(*s)->load());
        // No polling is needed here, because test::run() has already carried the reload to its
        // end.
        QVERIFY(shown(*s, "PAID"));
        QVERIFY(!detail(*s)->recordPaymentButton());
        detail(*s)->action(QStringLiteral("editBill"))->click();
        auto notice = waitForDialog<QDialog>(s->stack.get(), QStringLiteral("noticeDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("noticeTitle"))->text(),
                 QStringLiteral("Invoice Locked"));
        notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->click();
        // Closing may either hide the notice or delete it, so both outcomes are accepted.
        QVERIFY(test::waitUntil([&] { return !notice || !notice->isVisible(); }, kWaitMs));
        // Still the one entry from the first Edit, which shows that the locked bill did not open
        // the form.
        QCOMPARE(s->pushed.size(), 1);
    }

    // Follows a delete that succeeds: the warning, the page closing, and the bill gone from the
    // server.
    void deleteLeavesWithTrue() {
        const QJsonObject bill = createBill();
        auto s = openBill(bill);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));
        detail(*s)->action(QStringLiteral("deleteBill"))->click();
        auto confirm = waitForDialog<QDialog>(s->stack.get(), QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        // The user must be told that deleting also takes back the stock the bill brought in.
        QVERIFY(confirm->findChild<QLabel*>(QStringLiteral("confirmText"))
                    ->text()
                    .contains(QStringLiteral("reverse the stock")));
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        // The pointer turns null when the page object is destroyed, so this waits for more than a
        // page being hidden.
        QVERIFY(test::waitUntil([&] { return !s->screen; }, kWaitMs));
        // Asks the server directly, since a closed page alone would not prove that the bill was
        // removed.
        QCOMPARE(m_server
                     ->get(QStringLiteral("/purchase.php?action=invoice_detail&id=%1")
                               .arg(bill.value("id").toInteger()),
                           m_shop.token)
                     .status,
                 404);
    }

    void billPrintsInEveryLayout() {
        const QJsonObject bill = createBill();
        const QString number = bill.value("invoice_number").toString();
        auto s = openBill(bill);
        QVERIFY(test::waitUntil([&] { return shown(*s, "UNPAID"); }, kWaitMs));
        // The layouts are listed by hand, so a new InvoiceTemplate value is not covered until it
        // is added here.
        for (InvoiceTemplate layout :
             {InvoiceTemplate::classic, InvoiceTemplate::modern, InvoiceTemplate::minimal,
              InvoiceTemplate::executive, InvoiceTemplate::compact, InvoiceTemplate::tally,
              InvoiceTemplate::gstPro, InvoiceTemplate::violet}) {
            const QByteArray pdf = test::run(detail(*s)->renderBill(layout));
            const std::optional<QStringList> pages = test::pdfprobe::pages(pdf);
            // The probe returns an optional; stopping here keeps the text check below from reading
            // an empty one.
            QVERIFY(pages);
            const QString text = pages->join(QString());
            // Violet writes its titles in title case, for every document.
            const Qt::CaseSensitivity cs =
                layout == InvoiceTemplate::violet ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // On failure this prints the layout's number and the first 600 characters found, since
            // the loop would not otherwise say which layout broke.
            QVERIFY2(text.contains(QStringLiteral("PURCHASE INVOICE"), cs),
                     qPrintable(QString::number(int(layout)) + text.left(600)));
            // The bill number is compared with exact case in each layout, violet included.
            QVERIFY(text.contains(number));
        }
    }
};

QTEST_MAIN(BillScreensTest)

}  // namespace test_bill_screens

#include "test_bill_screens.moc"
