// The quotation and order detail screens against a running veltrona-server:
// a pending quotation converts once and opens the new invoice, a converted
// one shows its locks, a confirmed order converts and takes stock, the
// template preference and the chooser's pick, and the route argument.

#include "core/config/preference_keys.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/invoices_provider.h"
#include "core/utils/currency_utils.h"
#include "features/quotations/sales_doc_detail_screen.h"
#include "features/quotations/template_chooser_dialog.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/message_bar.h"

#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_sales_doc_detail_screen {

namespace {

// Upper limit for one wait, 30 seconds. A wait ends as soon as its condition holds, so the size
// costs time just when something fails.
constexpr int kWaitMs = 30000;

// One opened detail screen with what it needs around it. Destruction runs in reverse order: the
// navigator goes before the stack it works on, and the stack with its pages before the invoices
// provider the screen points to. Keep the fields in this order.
struct Shown {
    std::unique_ptr<InvoicesProvider> invoices;
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    // Not owned here. It turns null when the screen is deleted, which is how the tests see that
    // the page was replaced.
    QPointer<SalesDocDetailScreen> screen;
    QVariant invoiceArgument;  // what "/invoices/detail" was opened with
    QVariant editArgument;
};

// Waits until a child of the window with this object name is visible. The returned pointer guards
// itself, so callers can go on to wait for it to become null when the dialog is closed and
// deleted.
template <typename T>
QPointer<T> waitForDialog(QWidget* window, const QString& name) {
    QPointer<T> found;
    test::waitUntil(
        {window},
        [&] {
            // Searched afresh on each round, because the dialog may not exist yet when the wait
            // begins.
            found = window->findChild<T*>(name);
            return found && found->isVisible();
        },
        kWaitMs);
    return found;
}

}  // namespace

// The tests share one server, shop, customer and product. Each one makes its own document with
// create(), shows it with open() and waits for loaded() before reading the screen. Invoices and
// stock change along the way, so those are compared with a value taken earlier in the same test.
class SalesDocDetailScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_customer = 0;
    qint64 m_fan = 0;
    // The screens read this through a callback, so a test sets it before opening the screen it is
    // meant for; init() puts it back to owner.
    QString m_role = QStringLiteral("owner");

    // Reaches the server's database file directly, to set states and read results that the screen
    // does not show.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Stock is stored as an integer in units of Money::kScale, so the 50 fans written as 50 ×
    // kScale read back here as 50.0.
    double stock() {
        double s = 0;
        withDb([&](SqliteDb& db) {
            s = Money::fromUnits(db.scalar("SELECT stock_micro FROM products WHERE id = ?", {m_fan})
                                     .toLongLong())
                    .toDouble();
        });
        return s;
    }

    // Counted for this shop across the whole class, so a test must compare with an earlier count
    // and not with a fixed number.
    qint64 invoiceCount() {
        qint64 n = 0;
        withDb([&](SqliteDb& db) {
            n = db.scalar("SELECT COUNT(*) FROM sales_invoices WHERE business_id = ?",
                          {m_shop.businessId})
                    .toLongLong();
        });
        return n;
    }

    // 2 fans at 150 + 18 %, optionally between states; `status` stored as given.
    QJsonObject create(bool order, const QString& status, bool inter = false) {
        // 2 × 150 is 300, and 18 % on it is 54, which gives the total of 354 the screen tests
        // expect.
        const QJsonObject line{{"product_id", QString::number(m_fan)},
                               {"quantity", "2.0"},
                               {"price", "150.0"},
                               {"gst_rate", "18.0"}};
        const QJsonObject body{{"customer_id", QString::number(m_customer)},
                               {"date", "2026-01-05"},
                               {"valid_until", "2026-02-05"},
                               {"is_inter_state", inter ? "1" : "0"},
                               {"round_off", "0"},
                               {"items", QJsonArray{line}}};
        const auto r = m_server->post(
            order ? "/sales.php?action=create_order" : "/sales.php?action=create_quotation", body,
            m_shop.token);
        const QJsonObject doc = r.json.value(order ? "order" : "quotation").toObject();
        // The server creates the document and the status is then written over in the table. That
        // way a test can have an ACCEPTED or DELIVERED document without going through a
        // conversion.
        withDb([&](SqliteDb& db) {
            // SQL cannot bind a table name as a parameter, so it is put in as text, picked from
            // two fixed names.
            db.execute(QStringLiteral("UPDATE %1 SET status = ? WHERE id = ?")
                           .arg(order ? "sales_orders" : "quotations"),
                       {status, doc.value("id").toInteger()});
        });
        // This is the create reply from before the status was written over, so a screen that shows
        // the new status must have fetched the document itself.
        return doc;
    }

    // Puts the real detail screen on a navigator whose other routes are plain labels that note
    // their argument. It returns while the screen is still loading, so callers wait for loaded()
    // before they look at the content.
    std::unique_ptr<Shown> open(bool order, const QVariant& argument) {
        auto s = std::make_unique<Shown>();
        s->stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        // The route lambdas keep this plain pointer. It stays valid when the unique_ptr is
        // returned, since the Shown object itself does not move.
        Shown* raw = s.get();
        routes.insert(QStringLiteral("/invoices/detail"),
                      [raw](const RouteSettings& settings) -> QWidget* {
                          raw->invoiceArgument = settings.arguments;
                          return new QLabel("invoice detail");
                      });
        for (const char* form : {"/quotations/add", "/sales-orders/add"})
            routes.insert(QString::fromLatin1(form),
                          [raw](const RouteSettings& settings) -> QWidget* {
                              raw->editArgument = settings.arguments;
                              return new QLabel("entry form");
                          });
        s->nav = std::make_unique<Navigator>(s->stack.get(), routes);
        // A page under the detail screen makes the depth count meaningful: list and detail are 2,
        // and still 2 once the invoice has replaced the detail.
        s->nav->setRootPage(new QLabel("list"), {QStringLiteral("/quotations"), {}});
        s->invoices = std::make_unique<InvoicesProvider>();
        SalesDocDetailScreen::Deps deps;
        deps.invoices = s->invoices.get();
        // Reads m_role at the time of the call, not at the time the screen is built.
        deps.role = [this]() -> std::optional<QString> {
            return m_role;
        };
        deps.business = [] {
            return std::optional<QJsonObject>(QJsonObject{{"name", "Shop"}});
        };
        s->screen = new SalesDocDetailScreen(order, argument, deps);
        // The task stands for the page's result, which comes when the page closes. It is held but
        // not run to its end, as this function must return while the page is open.
        const QCoro::Task<QVariant> pushed = s->nav->pushPage(
            s->screen,
            {order ? QStringLiteral("/sales-orders/detail") : QStringLiteral("/quotations/detail"),
             argument});
        s->stack->resize(1000, 740);
        s->stack->show();
        return s;
    }

    // The pointer is tested first because the screen may already have been deleted.
    static bool loaded(const Shown& s) {
        return s.screen && s.screen->bodyState() == SalesDocDetailScreen::BodyState::Shown;
    }

    // Takes the user's path: the button, the confirmation, then the invoice page. Arrival on the
    // invoice route is the sign that the conversion is through, so callers can check counts and
    // stock right after it.
    void convertThroughTheDialog(Shown& s) {
        QVERIFY(s.screen->convertButton());
        s.screen->convertButton()->click();
        auto confirm = waitForDialog<QDialog>(s.stack.get(), QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QVERIFY(test::waitUntil(
            [&] { return s.nav->currentRoute().name == QStringLiteral("/invoices/detail"); },
            kWaitMs));
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("docdetail"));
        test::signInTo(*m_env, m_shop);
        // Set before a screen is opened, as the expected texts below contain amounts with the
        // rupee sign and two decimals.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        const auto r =
            m_server->post("/parties.php?action=add",
                           {{"type", "customer"}, {"name", "Asha Traders"}}, m_shop.token);
        m_customer = r.json.value("customer").toObject().value("id").toInteger();
        withDb([&](SqliteDb& db) {
            // Stock tracking is switched on and starts at 50, so that a converted order has
            // something to take from.
            db.execute(
                "INSERT INTO products (business_id, name, unit, stock_micro, track_stock) "
                "VALUES (?, 'Fan', 'Pcs', ?, 1)",
                {m_shop.businessId, qint64(50) * Money::kScale});
            // Read inside the same withDb call, because the last row id belongs to that
            // connection.
            m_fan = db.lastInsertRowId();
        });
    }

    // Role and template preference are shared by the tests and changed by some of them, so each
    // test starts again from an owner with no template chosen.
    void init() {
        m_role = QStringLiteral("owner");
        m_env->prefs().setString(PreferenceKeys::invoiceTemplate, QString());
    }

    void pendingQuotationConvertsOnceOpeningTheInvoice() {
        const QJsonObject q = create(false, QStringLiteral("PENDING"));
        const qint64 before = invoiceCount();
        auto s = open(false, QVariant::fromValue(q));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        QCOMPARE(s->screen->titleLabel()->text(), QStringLiteral("Quotation Detail"));
        QCOMPARE(s->screen->statusBadge()->text(), QStringLiteral("PENDING"));
        // The helper texts join the cells of a row with a bar, so one comparison covers label,
        // value and order.
        QCOMPARE(s->screen->headerTexts(), (QStringList{"Customer|Asha Traders", "Date|2026-01-05",
                                                        "Valid Until|2026-02-05"}));
        QCOMPARE(s->screen->lineTexts(), QStringList{"Fan|2 Pcs × ₹150  GST: 18%|₹354.00"});
        // Within the state the 54 of tax is split into 27 CGST and 27 SGST, and no IGST row
        // appears.
        QCOMPARE(s->screen->totalsTexts(), (QStringList{"Subtotal|₹300.00", "CGST|₹27.00",
                                                        "SGST|₹27.00", "Grand Total|₹354.00"}));
        QCOMPARE(s->screen->convertButton()->text(), QStringLiteral("Convert to Invoice"));

        convertThroughTheDialog(*s);
        // Replaced, not kept under the invoice (deleted on the next turn of the event loop).
        QVERIFY(test::waitUntil([&] { return !s->screen; }, kWaitMs));
        // The list and the invoice. A depth of 3 would mean that the detail screen was still
        // underneath.
        QCOMPARE(s->nav->depth(), 2);
        QCOMPARE(invoiceCount(), before + 1);
        QCOMPARE(MessageBar::currentText(s->stack.get()), QStringLiteral("Invoice created!"));
        // The invoice page was opened with the new invoice's id as its argument; the provider must
        // have the same invoice selected.
        const qint64 invoiceId = s->invoiceArgument.toLongLong();
        QVERIFY(invoiceId > 0);
        QVERIFY(s->invoices->selectedInvoice());
        QCOMPARE(qint64(s->invoices->selectedInvoice()->id), invoiceId);

        // Opened again it is ACCEPTED: no second conversion is offered.
        auto again = open(false, QVariant::fromValue(q));
        QVERIFY(test::waitUntil([&] { return loaded(*again); }, kWaitMs));
        QCOMPARE(again->screen->statusBadge()->text(), QStringLiteral("ACCEPTED"));
        QVERIFY(!again->screen->convertButton());
        // Reopening must not have made an invoice of its own.
        QCOMPARE(invoiceCount(), before + 1);
    }

    // One closed state for each kind of document. The dialog titles differ by kind, and the delete
    // title says "Sales Order" where the lock title says "Order".
    void convertedDocumentsShowTheirLocks_data() {
        QTest::addColumn<bool>("order");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("lockTitle");
        QTest::addColumn<QString>("deleteTitle");
        QTest::newRow("accepted quotation") << false << "ACCEPTED"
                                            << "Quotation Locked"
                                            << "Delete Quotation";
        QTest::newRow("delivered order") << true << "DELIVERED"
                                         << "Order Locked"
                                         << "Delete Sales Order";
    }
    void convertedDocumentsShowTheirLocks() {
        QFETCH(bool, order);
        QFETCH(QString, status);
        QFETCH(QString, lockTitle);
        QFETCH(QString, deleteTitle);
        const QJsonObject doc = create(order, status);
        auto s = open(order, QVariant::fromValue(doc));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        // A document in its closed state offers no conversion, while edit and delete stay
        // clickable and explain themselves in a notice.
        QVERIFY(!s->screen->convertButton());

        s->screen->action(QStringLiteral("editDocument"))->click();
        auto notice = waitForDialog<QDialog>(s->stack.get(), QStringLiteral("noticeDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), lockTitle);
        notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->click();
        // Both notices carry the same object name, so the first must be gone before the second is
        // looked for, or the search could find the old one.
        QVERIFY(test::waitUntil([&] { return !notice; }, kWaitMs));
        // The edit click must not have left the detail page.
        QCOMPARE(s->nav->currentPage(), s->screen.data());

        s->screen->action(QStringLiteral("deleteDocument"))->click();
        notice = waitForDialog<QDialog>(s->stack.get(), QStringLiteral("noticeDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->windowTitle(), deleteTitle);
        QVERIFY(notice->findChild<QLabel*>(QStringLiteral("noticeText"))
                    ->text()
                    .endsWith(QStringLiteral("cannot be deleted.")));
        // The delete notice reuses the notice dialog, with a button that reads Cancel.
        QCOMPARE(notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->text(),
                 QStringLiteral("Cancel"));
        notice->findChild<QPushButton*>(QStringLiteral("noticeButton"))->click();
        QVERIFY(test::waitUntil([&] { return !notice; }, kWaitMs));
        // The detail screen is still there, so the delete click removed neither the page nor its
        // content.
        QVERIFY(s->screen);
    }

    // Runs the same conversion for an order between states: the 54 of tax stands as one IGST row,
    // and the two fans leave the stock.
    void confirmedOrderConvertsAndStockFalls() {
        const QJsonObject o = create(true, QStringLiteral("CONFIRMED"), true);
        // Taken just before the conversion, because other tests in this class may already have
        // changed the stock of the same product.
        const double before = stock();
        auto s = open(true, QVariant::fromValue(o));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        QCOMPARE(s->screen->titleLabel()->text(), QStringLiteral("Order Detail"));
        QCOMPARE(s->screen->statusBadge()->text(), QStringLiteral("CONFIRMED"));
        QCOMPARE(s->screen->totalsTexts(),
                 (QStringList{"Subtotal|₹300.00", "IGST|₹54.00", "Grand Total|₹354.00"}));
        convertThroughTheDialog(*s);
        QCOMPARE(stock(), before - 2);
    }

    void editOpensTheFormWithTheLines() {
        // A rejected quotation is not open for conversion but is not locked either, so edit goes
        // to the form without a notice.
        const QJsonObject q = create(false, QStringLiteral("REJECTED"));
        auto s = open(false, QVariant::fromValue(q));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        QVERIFY(!s->screen->convertButton());
        s->screen->action(QStringLiteral("editDocument"))->click();
        QVERIFY(test::waitUntil(
            [&] { return s->nav->currentRoute().name == QStringLiteral("/quotations/add"); },
            kWaitMs));
        // The screen was opened with plain JSON, yet the form receives a SalesDoc with its one
        // line, so it does not depend on the short argument.
        const SalesDoc record = s->editArgument.value<SalesDoc>();
        QCOMPARE(record.id, std::optional<qint64>(q.value("id").toInteger()));
        QCOMPARE(record.items.size(), 1);
    }

    // Two preference names that these documents have no layout for fall back to classic; violet is
    // used as it is.
    void templatePreferenceAndChooserPick_data() {
        QTest::addColumn<QString>("preference");
        QTest::addColumn<int>("layout");
        QTest::newRow("tally falls back") << "tally" << int(InvoiceTemplate::classic);
        QTest::newRow("gstPro falls back") << "gstPro" << int(InvoiceTemplate::classic);
        QTest::newRow("violet kept") << "violet" << int(InvoiceTemplate::violet);
    }
    void templatePreferenceAndChooserPick() {
        QFETCH(QString, preference);
        QFETCH(int, layout);
        // Written before the screen is opened, since the screen reads the preference when it
        // loads.
        m_env->prefs().setString(PreferenceKeys::invoiceTemplate, preference);
        const QJsonObject q = create(false, QStringLiteral("PENDING"));
        auto s = open(false, QVariant::fromValue(q));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        QCOMPARE(int(s->screen->currentTemplate()), layout);

        s->screen->action(QStringLiteral("chooseTemplate"))->click();
        auto chooser =
            waitForDialog<TemplateChooserDialog>(s->stack.get(), QStringLiteral("templateChooser"));
        QVERIFY(chooser);
        // The chooser marks the layout in use, which for tally and gstPro is the fallback and not
        // the stored name.
        QVERIFY(chooser->row(InvoiceTemplate(layout))->isChecked());
        // No row is offered for tally, in line with the fallback above.
        QVERIFY(!chooser->row(InvoiceTemplate::tally));
        // "Clean & light" shows its ampersand, not an underlined shortcut.
        for (QPushButton* row : chooser->findChildren<QPushButton*>())
            QVERIFY2(QKeySequence::mnemonic(row->text()).isEmpty(), qPrintable(row->text()));
        chooser->row(InvoiceTemplate::compact)->click();
        QVERIFY(test::waitUntil(
            [&] { return s->screen->currentTemplate() == InvoiceTemplate::compact; }, kWaitMs));

        // The pick lasts until the next load, which reads the preference again.
        QCoro::Task<> reload = s->screen->load();
        test::run(std::move(reload));
        // Back to the layout from the preference, which shows that choosing compact did not
        // overwrite the stored value.
        QCOMPARE(int(s->screen->currentTemplate()), layout);
    }

    // Covers arguments that cannot lead to a document, an id that the server refuses, and the
    // actions a staff member gets.
    void argumentWithoutIdAndRoles() {
        // A bare "7" is not a record with an id, so the screen has failed by the time open()
        // returns and no wait is needed.
        auto missing = open(false, QVariant(QStringLiteral("7")));
        QCOMPARE(missing->screen->bodyState(), SalesDocDetailScreen::BodyState::Failed);
        QCOMPARE(missing->screen->errorView()->messageLabel()->text(),
                 QStringLiteral("Quotation not found."));
        // Loading again with the same argument could not succeed, so no Retry is offered here,
        // unlike for the unknown id further down.
        QVERIFY(!missing->screen->errorView()->retryButton());
        // An id that is present but null counts as missing.
        auto order = open(true, QVariant::fromValue(QJsonObject{{"id", QJsonValue()}}));
        QCOMPARE(order->screen->errorView()->messageLabel()->text(),
                 QStringLiteral("Order not found."));
        QVERIFY(!order->screen->action(QStringLiteral("previewPdf")));

        // An id the server does not know: its error, with Retry.
        auto unknown = open(false, QVariant::fromValue(QJsonObject{{"id", "99999"}}));
        QVERIFY(test::waitUntil(
            [&] { return unknown->screen->bodyState() == SalesDocDetailScreen::BodyState::Failed; },
            kWaitMs));
        QVERIFY(unknown->screen->errorView()->retryButton());

        // Set before the screen is opened. Staff can still print, but the delete action is absent
        // altogether, not just disabled.
        m_role = QStringLiteral("staff");
        const QJsonObject q = create(false, QStringLiteral("PENDING"));
        auto s = open(false, QVariant::fromValue(q));
        QVERIFY(test::waitUntil([&] { return loaded(*s); }, kWaitMs));
        QVERIFY(s->screen->action(QStringLiteral("printPdf")));
        QVERIFY(!s->screen->action(QStringLiteral("deleteDocument")));
    }
};

// Widgets need a full QApplication, which this macro sets up.
QTEST_MAIN(SalesDocDetailScreenTest)

}  // namespace test_sales_doc_detail_screen

#include "test_sales_doc_detail_screen.moc"
