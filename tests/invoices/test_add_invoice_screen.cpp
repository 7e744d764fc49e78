// The sales invoice entry screen offscreen against a running veltrona-server:
// an invoice typed through the screen is saved and listed with its total;
// the preview's breakpoint, steppers, barcode entry, Save & New and the
// disabled save while loading.

#include "core/models/invoice_list_model.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/utils/currency_utils.h"
#include "features/invoices/add_invoice_screen.h"
#include "features/invoices/invoice_preview_panel.h"
#include "features/invoices/invoices_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/field_mark.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_add_invoice_screen {

namespace {

// Handed to each screen by deps(). Asha Traders gets the same GSTIN in initTestCase, so seller and
// buyer are registered alike in the tests that pick that customer.
const QJsonObject kBusinessMap{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Finds a visible top-level window by its type, polling until one appears. When several fit, the
// last one found is returned, so a dialog left open by one step can be mistaken for the next.
// Gives null when the wait runs out.
template <typename T>
T* openDialog() {
    T* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Sends real key events, because QLineEdit reports textEdited for typing but not for setText.
// Selecting everything first makes the keys replace the old text. A widget that is no line edit,
// or null, fails the check and is left alone.
void typeInto(QWidget* widget, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

// All tests work in one shop, created once with two customers and two products, and what they save
// stays there. A test opens a form with show(), fills it through the pick helpers and typeInto,
// and checks the entry behind it, the widgets, or the rows in the server's database.
class AddInvoiceScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Its token is used for direct requests, its businessId for reading and writing the database.
    test::Shop m_shop;
    qint64 m_customer = 0;
    // Comes after the server and the environment, so the stores are destroyed first.
    std::unique_ptr<AppStores> m_stores;
    // These three are given to m_stores and kept here as plain pointers. deps() reads them each
    // time it runs, so exchanging one affects the screens opened afterwards.
    CustomersProvider* m_customers = nullptr;
    ProductsProvider* m_products = nullptr;
    InvoicesProvider* m_invoices = nullptr;

    // The stack is declared ahead of the navigator that points to it, so the navigator is
    // destroyed first. The screen is a page of the stack and goes with it, so it must not be used
    // after the Shown is gone.
    struct Shown {
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
        AddInvoiceScreen* screen = nullptr;
        // The page showing now, which after Save & New is no longer the one in screen. Null when
        // that page is of another type.
        AddInvoiceScreen* top() const {
            return qobject_cast<AddInvoiceScreen*>(stack->currentWidget());
        }
    };

    // Providers and source are the real ones and reach the test server; role and business are
    // fixed answers, so the form does not depend on what the session says about them.
    InvoiceEntryController::Deps deps() {
        InvoiceEntryController::Deps d;
        d.customers = m_customers;
        d.products = m_products;
        d.invoices = m_invoices;
        d.source = InvoiceEntrySource::fromRepository();
        d.role = [] {
            return std::optional<QString>(QStringLiteral("owner"));
        };
        d.business = [] {
            return std::optional<QJsonObject>(kBusinessMap);
        };
        return d;
    }

    // Puts a form into a stack with its own navigator. The width decides the layout, with the
    // preview starting at 900. With waitForForm it returns once the form is up and the customers
    // are there, which the pickers need; pass false to see the loading state.
    Shown show(int width, bool waitForForm = true) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        // A page a save may lead to; a blank widget is enough, as no test looks inside it.
        routes.insert(QStringLiteral("/invoices/detail"),
                      [](const RouteSettings&) -> QWidget* { return new QWidget; });
        // Save & New opens its next form through this route. The arguments carry over what it
        // keeps, and deps() gives it the same stores.
        routes.insert(QStringLiteral("/invoices/add"),
                      [this](const RouteSettings& settings) -> QWidget* {
                          return new AddInvoiceScreen(settings.arguments, deps());
                      });
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        s.screen = new AddInvoiceScreen({}, deps());
        s.nav->setRootPage(s.screen, {QStringLiteral("/invoices/add"), {}});
        s.stack->resize(width, 760);
        s.stack->show();
        // The outcome of the wait is not checked here; if it runs out, the calling test fails at
        // its own first check.
        if (waitForForm)
            test::waitUntil({m_customers}, [&] {
                return s.screen->bodyState() == AddInvoiceScreen::BodyState::Form &&
                       !m_customers->customers().isEmpty();
            });
        return s;
    }

    // Goes the way a person does: click, type, Enter on the row found. The search ignores case, as
    // "asha" finds Asha Traders. The entry is filled after the dialog has closed, hence the wait.
    // A failed check ends this helper but not the test that called it.
    void pickCustomer(AddInvoiceScreen* screen, const QString& search) {
        QTest::mouseClick(screen->customerField(), Qt::LeftButton);
        auto* picker = openDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen}, [&] { return screen->entry().customer.has_value(); }));
        QCOMPARE(screen->customerField()->text(), screen->entry().customer->name);
    }

    void pickProduct(AddInvoiceScreen* screen, int line, const QString& search) {
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(line, "item")),
                          Qt::LeftButton);
        auto* picker = openDialog<ProductPickerDialog>();
        QVERIFY(picker);
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->entry().items[line].product.has_value(); }));
    }

    // Writes straight to the server's database. The columns and values are pieces of SQL pasted
    // into the statement, each starting with a comma, so pass fixed text and keep the two in step;
    // name and business id are bound. The stock of 1,000,000,000 millionths is 1000 pieces, plenty
    // for the sales made here.
    qint64 addProduct(const QString& name, const QString& columns, const QString& values) {
        SqliteDb db;
        db.open(m_server->dbPath());
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, "
                                  "stock_micro %1) VALUES (?, ?, 'Pcs', 1000000000 %2)")
                       .arg(columns, values),
                   {m_shop.businessId, name});
        return db.lastInsertRowId();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("screen"));
        test::signInTo(*m_env, m_shop);
        // Set explicitly, because the tests compare whole money texts such as "₹1,210".
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        const auto r = m_server->post(
            "/parties.php?action=add",
            {{"type", "customer"}, {"name", "Asha Traders"}, {"gstin", "27AAPFU0939F1ZV"}},
            m_shop.token);
        // Kept for the edit test, which builds an invoice for this customer.
        m_customer = r.json.value("customer").toObject().value("id").toInteger();
        m_server->post("/parties.php?action=add", {{"type", "customer"}, {"name", "Ravi Kumar"}},
                       m_shop.token);
        // A pen costs 1000 paise, ₹10, a piece, and a box holds 12,000,000 millionths, 12 pieces.
        // No GST rate is given for either product; the totals below count on 18 %.
        addProduct("Pen", ", alt_unit, alt_unit_conversion_micro, sale_price_paise",
                   ", 'Box', 12000000, 1000");
        // ₹100 a piece, with the barcode that the barcode test types.
        addProduct("Bulb", ", sale_price_paise, barcode", ", 10000, '8901234'");
        // Created after the sign-in and after the products were written, so the first load already
        // finds them.
        m_stores = std::make_unique<AppStores>();
        m_customers = m_stores->add(new CustomersProvider);
        m_products = m_stores->add(new ProductsProvider);
        m_invoices = m_stores->add(new InvoicesProvider);
    }

    // Runs before each test. The last trigger is remembered outside any one screen, so without
    // this a shortcut in one test could affect the next.
    void init() { SaveShortcuts::forgetLastTrigger(); }

    void typedInvoiceIsSavedAndListed() {
        Shown s = show(1300);
        AddInvoiceScreen* screen = s.screen;
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("New Sales Invoice"));
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Bulb");
        typeInto(screen->lineEditor(0, "qty"), "2");
        QTest::mouseClick(screen->grid()->addButton(), Qt::LeftButton);
        QCOMPARE(screen->entry().items.size(), 2);
        pickProduct(screen, 1, "Pen");
        // The pen goes in boxes of 12: the price follows the unit.
        auto* unit = qobject_cast<QPushButton*>(screen->lineEditor(1, "unit"));
        QVERIFY(unit);
        QCOMPARE(unit->text(), QStringLiteral("Pcs"));
        // One click switches straight to the other unit, with no menu between. The editor is then
        // asked for again and not reused, so the check holds even if the line was rebuilt.
        QTest::mouseClick(unit, Qt::LeftButton);
        QCOMPARE(qobject_cast<QPushButton*>(screen->lineEditor(1, "unit"))->text(),
                 QStringLiteral("Box"));
        // 12 pieces at ₹10 each make ₹120 a box.
        QCOMPARE(qobject_cast<QLineEdit*>(screen->lineEditor(1, "price"))->text(),
                 QStringLiteral("120.00"));

        // 2 × 100 + 1 box × 120 = 320, GST 18% = 57.60, rounded to 378.
        QCOMPARE(screen->footerText("Items"), QStringLiteral("2"));
        // Whole rupees where the figure is whole, its paise where it has any.
        QCOMPARE(screen->footerText("Subtotal"), QStringLiteral("₹320"));
        QCOMPARE(screen->footerText("GST"), QStringLiteral("₹57.60"));
        QCOMPARE(screen->footerText("Total"), QStringLiteral("₹378.00"));
        QCOMPARE(screen->preview()->itemCount(), 2);
        // Cell 1 of a preview row is the quantity with its unit.
        QCOMPARE(screen->preview()->itemRow(1).value(1), QStringLiteral("1 Box"));

        // Set up before the click, so the signal cannot be missed.
        QSignalSpy finished(screen, &AddInvoiceScreen::saveFinished);
        QTest::mouseClick(screen->saveInvoiceButton(), Qt::LeftButton);
        // wait() counts emissions that come after it starts. That works here because the save
        // needs a round trip to the server and cannot finish inside the click; a refused save can,
        // and is awaited differently below.
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<InvoiceSaveResult>();
        QCOMPARE(int(result.outcome), int(InvoiceSaveResult::Outcome::Created));

        SqliteDb db;
        db.open(m_server->dbPath());
        // Reads the newest invoice of this shop; ₹378 is stored as 37800 paise.
        QCOMPARE(db.scalar("SELECT total_paise FROM sales_invoices WHERE business_id = ? "
                           "ORDER BY id DESC LIMIT 1",
                           {m_shop.businessId})
                     .toLongLong(),
                 37800);

        // The list shares the provider the form saved through. The new invoice must be its first
        // row.
        InvoicesScreen list(m_invoices);
        list.resize(1000, 700);
        list.show();
        QVERIFY(test::waitUntil([&] { return list.model()->rowCount() > 0; }));
        const QModelIndex first = list.model()->index(0);
        QCOMPARE(first.data(InvoiceListModel::PartyRole).toString(),
                 QStringLiteral("Asha Traders"));
        QCOMPARE(first.data(InvoiceListModel::TotalTextRole).toString(), QStringLiteral("₹378"));
    }

    void previewFromNineHundredPixels() {
        // The choice is a stored preference shared by the tests, so it is set here and not
        // assumed.
        Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), true);
        {
            // 900 is the narrowest width that shows the preview; the next block takes one pixel
            // less. Each block has its own scope, so one form is gone before the next opens.
            Shown s = show(900);
            AddInvoiceScreen* screen = s.screen;
            QVERIFY(screen->previewToggle()->isVisible());
            QVERIFY(screen->previewShown());
            QVERIFY(screen->preview()->isVisible());
            // The form first: about 55 % of the page, never under the narrow column.
            QCOMPARE(screen->formColumn()->width(), AddInvoiceScreen::formColumnWidth(900));
            QVERIFY(screen->formColumn()->width() >= AddInvoiceScreen::kFormColumn);
            QCOMPARE(AddInvoiceScreen::formColumnWidth(1366), AddInvoiceScreen::kFormColumnWide);
            QVERIFY(!screen->grid()->isTable());
            QCOMPARE(screen->preview()->billToName(), QStringLiteral("—"));
            QCOMPARE(screen->preview()->itemCount(), 1);
            // An untouched form has one line with quantity 1 and no product. With no unit to
            // follow, the quantity reads "1 " with its blank, and the other cells show dashes.
            QCOMPARE(screen->preview()->itemRow(0), (QStringList{"—", "1 ", "—", "—"}));
        }
        {
            Shown s = show(899);
            QVERIFY(!s.screen->previewToggle()->isVisible());
            QVERIFY(!s.screen->preview()->isVisible());
        }
        {
            // Hidden on a wide window, the lines form a table; the choice is kept.
            Shown s = show(1300);
            QVERIFY(!s.screen->grid()->isTable());
            QTest::mouseClick(s.screen->previewToggle(), Qt::LeftButton);
            QVERIFY(!s.screen->preview()->isVisible());
            // The table appears after the layout has been redone, not within the click, so it has
            // to be awaited.
            QVERIFY(test::waitUntil([&] { return s.screen->grid()->isTable(); }));
            QCOMPARE(Preferences::instance().getBool(QStringLiteral("invoice_live_preview")),
                     std::optional<bool>(false));
            // A form with one line has no remove control; with two both lines have one.
            QVERIFY(!s.screen->grid()->removeButton(0));
            s.screen->addItem();
            QVERIFY(s.screen->grid()->removeButton(0) && s.screen->grid()->removeButton(1));
            // Simple mode drops the GST column; Full mode shows it.
            QVERIFY(!s.screen->grid()->headerTexts().contains("GST %"));
            QTest::mouseClick(s.screen->fullChip(), Qt::LeftButton);
            QVERIFY(s.screen->grid()->headerTexts().contains("GST %"));
            QVERIFY(s.screen->dueDateTile()->isVisible());
        }
        // The last block switched the preview off; without this later tests would start with it
        // hidden.
        Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), true);
    }

    void formColumnFitsBesideThePreview_data() {
        QTest::addColumn<int>("width");
        // The narrowest width with a preview, where the column is tightest, and two common screen
        // widths.
        QTest::newRow("900") << 900;
        QTest::newRow("laptop") << 1366;
        QTest::newRow("full HD") << 1920;
    }
    void formColumnFitsBesideThePreview() {
        QFETCH(int, width);
        Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), true);
        Shown s = show(width);
        AddInvoiceScreen* screen = s.screen;
        // Full mode shows the due date, GST and TCS fields that are measured below.
        QTest::mouseClick(screen->fullChip(), Qt::LeftButton);
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Pen");
        screen->addItem();
        QVERIFY(screen->previewShown());
        // Lets pending layout work finish, as positions read before it would be out of date.
        QCoreApplication::processEvents();
        // Nothing of the form lies beyond its column: the column never
        // scrolls sideways, so whatever did would be cut off.
        auto* column = qobject_cast<QScrollArea*>(screen->formColumn());
        QVERIFY(column);
        QWidget* viewport = column->viewport();
        QVERIFY(column->widget()->width() <= viewport->width());
        // The list mixes fields near the top, a line's last column and the TCS box. The casts are
        // there because a braced list needs one element type.
        for (QWidget* w :
             {static_cast<QWidget*>(screen->invoiceDateTile()),
              static_cast<QWidget*>(screen->dueDateTile()),
              static_cast<QWidget*>(screen->paymentModeBox()),
              static_cast<QWidget*>(screen->customerField()), screen->lineEditor(1, "gst"),
              static_cast<QWidget*>(screen->tcsSectionBox())}) {
            QVERIFY(w);
            // Positions are translated into the viewport's coordinates, since the widgets sit at
            // different depths inside the form.
            const QRect placed(w->mapTo(viewport, QPoint(0, 0)), w->size());
            // right() is left + width − 1, so "less than the width" still allows a widget that
            // ends on the last visible pixel.
            QVERIFY2(placed.left() >= 0 && placed.right() < viewport->width(),
                     qPrintable(w->objectName()));
            // Fitting by being squeezed does not count: each widget keeps at least the width it
            // asks for.
            QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(w->objectName()));
        }
        // The preview takes the rest; its sheet keeps a page's width.
        QVERIFY(screen->preview()->sheet()->width() <= InvoicePreviewPanel::kSheetMaxWidth);
        QVERIFY(screen->preview()->x() >= screen->formColumn()->geometry().right());
    }

    void typingRedrawsOnceAndOnlyWhatChanged() {
        Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), true);
        Shown s = show(1300);
        AddInvoiceScreen* screen = s.screen;
        pickProduct(screen, 0, "Bulb");
        screen->addItem();
        pickProduct(screen, 1, "Pen");
        // Draws what the two picks left waiting, so that it is not counted with the typing below.
        QCoreApplication::processEvents();
        // The labels themselves are kept, not just their texts. Finding the same pointers later
        // shows that the rows were updated in place and not built again.
        QLabel* otherAmount = screen->preview()->cellLabel(1, 3);
        QLabel* typedAmount = screen->preview()->cellLabel(0, 3);
        QVERIFY(otherAmount && typedAmount);
        const QString otherText = otherAmount->text();

        QSignalSpy redrawn(screen, &AddInvoiceScreen::redrawn);
        auto* qty = qobject_cast<QLineEdit*>(screen->lineEditor(0, "qty"));
        qty->setFocus();
        qty->selectAll();
        // Two key presses, so the quantity passes through 1 on its way to 12; that step must not
        // cause a redraw of its own.
        QTest::keyClicks(qty, "12");
        // A burst of keystrokes is drawn once, on the next turn of the loop.
        QCOMPARE(redrawn.count(), 0);
        QVERIFY(redrawn.wait(5000));
        // Gives a second redraw the chance to arrive, so the count of 1 means something.
        QCoreApplication::processEvents();
        QCOMPARE(redrawn.count(), 1);
        // 12 × ₹100 + 18 % GST; the other line's row is the same widget, untouched.
        QCOMPARE(screen->preview()->cellLabel(0, 3), typedAmount);
        // 12 × ₹100 = ₹1,200 and 18 % of it is ₹216, together ₹1,416: the amount column includes
        // GST, while the subtotal below leaves it out.
        QCOMPARE(typedAmount->text(), CurrencyUtils::format(1416));
        QCOMPARE(screen->preview()->cellLabel(1, 3), otherAmount);
        QCOMPARE(otherAmount->text(), otherText);
        QCOMPARE(screen->preview()->itemRow(0).value(1), QStringLiteral("12 Pcs"));
        // The form's figures followed too: 12 × ₹100 + one ₹10 pen.
        QCOMPARE(screen->footerText("Subtotal"), QStringLiteral("₹1,210"));
    }

    void tcsSectionReachesTheSavedInvoice() {
        // At 800 the window is too narrow for the preview, so the figures are read from the
        // footer.
        Shown s = show(800);
        AddInvoiceScreen* screen = s.screen;
        // Simple mode keeps TCS out of sight.
        QVERIFY(!screen->tcsSectionBox()->isVisible());
        QTest::mouseClick(screen->fullChip(), Qt::LeftButton);
        QVERIFY(screen->tcsSectionBox()->isVisible());
        QCOMPARE(screen->tcsSectionBox()->currentText(), QStringLiteral("No TCS"));
        QVERIFY(!screen->tcsRateField()->isVisible());
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Bulb");

        QComboBox* section = screen->tcsSectionBox();
        // Setting the index from code does not emit activated, which Qt keeps for a choice by the
        // user, so the test emits it itself. An unknown code gives −1 and stops here.
        const auto choose = [&](const QString& code) {
            const int at = section->findData(code);
            QVERIFY(at >= 0);
            section->setCurrentIndex(at);
            emit section->activated(at);
        };
        choose(QStringLiteral("206C(1H)"));
        QCOMPARE(section->currentText(), QStringLiteral("206C(1H) – Sale of goods"));
        QVERIFY(screen->tcsRateField()->isVisible());
        // Choosing the section fills in its rate, with nothing typed.
        QCOMPARE(screen->tcsRateField()->text(), QStringLiteral("0.1"));
        // ₹100 + 18 % GST = ₹118; 0.1 % of it is 0.118, ₹0.12.
        QCOMPARE(screen->footerText(QStringLiteral("TCS @ 0.100% (+)")),
                 CurrencyUtils::format(0.12));
        typeInto(screen->tcsRateField(), "1");
        // The footer's label contains the rate, so a text under the new label means the typed rate
        // has been drawn. It is awaited because redrawing comes after the key press.
        QVERIFY(test::waitUntil({screen}, [&] {
            return !screen->footerText(QStringLiteral("TCS @ 1% (+)")).isEmpty();
        }));
        // 1 % of ₹118 is ₹1.18.
        QCOMPARE(screen->footerText(QStringLiteral("TCS @ 1% (+)")), CurrencyUtils::format(1.18));
        // The preview must list the TCS row exactly when it is shown, which keeps the check right
        // for either layout.
        QCOMPARE(screen->preview()->totalRows().contains(std::pair<QString, QString>(
                     QStringLiteral("TCS"), CurrencyUtils::format(1.18))),
                 screen->previewShown());

        QSignalSpy finished(screen, &AddInvoiceScreen::saveFinished);
        QTest::mouseClick(screen->saveInvoiceButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        QCOMPARE(int(finished.first().first().value<InvoiceSaveResult>().outcome),
                 int(InvoiceSaveResult::Outcome::Created));
        SqliteDb db;
        db.open(m_server->dbPath());
        // The column name is pasted into the statement, so it takes fixed names from this test;
        // the business id is bound.
        const auto saved = [&](const char* column) {
            return db.scalar(QStringLiteral("SELECT %1 FROM sales_invoices WHERE business_id = ? "
                                            "ORDER BY id DESC LIMIT 1")
                                 .arg(QLatin1String(column)),
                             {m_shop.businessId});
        };
        QCOMPARE(saved("tcs_section").toString(), QStringLiteral("206C(1H)"));
        // Rates are stored in millionths of a percent and amounts in paise: 1 % is 1,000,000 and
        // ₹1.18 is 118.
        QCOMPARE(saved("tcs_rate_micro").toLongLong(), 1000000);
        QCOMPARE(saved("tcs_amount_paise").toLongLong(), 118);
    }

    void tcsBackToNoneClearsTheRate() {
        Shown s = show(800);
        AddInvoiceScreen* screen = s.screen;
        QTest::mouseClick(screen->fullChip(), Qt::LeftButton);
        QComboBox* section = screen->tcsSectionBox();
        // Chooses a section first and then none, so that there is something to clear.
        for (const QString& code : {QStringLiteral("OTHER"), QString()}) {
            const int at = section->findData(code);
            section->setCurrentIndex(at);
            emit section->activated(at);
        }
        QCOMPARE(screen->entry().tcsSection, QString());
        // The rate must go with the section and not stay behind in a field that is no longer seen.
        QCOMPARE(screen->tcsRateField()->text(), QString());
        QVERIFY(!screen->tcsRateField()->isVisible());
    }

    void enterWalksTheFormAndNeverSaves() {
        Shown s = show(800);
        AddInvoiceScreen* screen = s.screen;
        QTest::mouseClick(screen->fullChip(), Qt::LeftButton);
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Bulb");
        screen->addItem();
        QSignalSpy finished(screen, &AddInvoiceScreen::saveFinished);
        // focusWidget() of the window names the child that has its focus even while the window is
        // not the active one, so this walk needs no activation.
        QWidget* top = s.stack.get();
        // Focuses a field, presses Enter in it and returns where the focus went, so each check
        // below is one step of the walk.
        const auto enterFrom = [&](QWidget* w) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
            return top->focusWidget();
        };
        const auto line = [&](int i, const char* field) {
            return screen->lineEditor(i, QString::fromLatin1(field));
        };
        // From the payment mode Enter goes to the line's description; the item button, which would
        // open a picker, is not a stop.
        QCOMPARE(enterFrom(screen->paymentModeBox()), line(0, "description"));
        QCOMPARE(enterFrom(line(0, "description")), line(0, "qty"));
        QCOMPARE(enterFrom(line(0, "qty")), line(0, "price"));
        QCOMPARE(enterFrom(line(0, "price")), line(0, "discount"));
        QCOMPARE(enterFrom(line(0, "discount")), line(0, "gst"));
        // On into the line added after the form was built.
        QCOMPARE(enterFrom(line(0, "gst")), line(1, "description"));
        QCOMPARE(enterFrom(line(1, "gst")), static_cast<QWidget*>(screen->flatDiscountField()));
        QCOMPARE(enterFrom(screen->flatDiscountField()),
                 static_cast<QWidget*>(screen->tcsSectionBox()));
        // No section: the rate is skipped, on to the notes.
        QWidget* notes = enterFrom(screen->tcsSectionBox());
        QCOMPARE(notes ? notes->objectName() : QString(), QStringLiteral("notes"));

        // Simple mode: the last field is a line's discount; Enter there stays.
        QTest::mouseClick(screen->simpleChip(), Qt::LeftButton);
        QCOMPARE(enterFrom(line(1, "discount")), line(1, "discount"));
        // A save started by Enter could begin or end a little later, so some time passes before
        // the count is read.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!screen->controller().isSaving());
    }

    void steppersAndPaymentNote() {
        Shown s = show(800);
        AddInvoiceScreen* screen = s.screen;
        auto* qty = qobject_cast<QLineEdit*>(screen->lineEditor(0, "qty"));
        QCOMPARE(qty->text(), QStringLiteral("1"));
        // Minus at 1 changes nothing: the stepper does not go down to 0.
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(0, "line_minus")),
                          Qt::LeftButton);
        QCOMPARE(qty->text(), QStringLiteral("1"));
        typeInto(qty, "2.5");
        QCOMPARE(screen->entry().items[0].qtyText, QStringLiteral("2.5"));
        // Plus adds a whole 1 to what was typed and keeps the fraction: 2.5 becomes 3.5, in the
        // field and in the entry alike.
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(0, "line_plus")),
                          Qt::LeftButton);
        QCOMPARE(qty->text(), QStringLiteral("3.5"));
        QCOMPARE(screen->entry().items[0].qtyText, QStringLiteral("3.5"));

        // Tab walks the form in reading order, also through lines added later.
        screen->addItem();
        QList<QWidget*> chain;
        // The focus chain is a ring, so the walk ends on coming back to the customer field. The
        // limit of 5000 stops it should the start never come round again.
        for (QWidget* w = screen->customerField()->nextInFocusChain();
             w && w != screen->customerField() && chain.size() < 5000; w = w->nextInFocusChain())
            chain << w;
        const auto at = [&](QWidget* w) {
            return chain.indexOf(w);
        };
        // indexOf gives −1 for a widget that is not in the chain, which would pass any "less than"
        // check. With this first position known to be 0 or more, each widget that must come after
        // it has to be in the chain too.
        QVERIFY(at(screen->paymentModeBox()) >= 0);
        QVERIFY(at(screen->paymentModeBox()) < at(screen->lineEditor(0, "item")));
        QVERIFY(at(screen->lineEditor(0, "item")) < at(screen->lineEditor(0, "qty")));
        QVERIFY(at(screen->lineEditor(0, "qty")) < at(screen->lineEditor(1, "item")));
        QVERIFY(at(screen->lineEditor(1, "item")) < at(screen->grid()->addButton()));
        QVERIFY(at(screen->grid()->addButton()) < at(screen->saveInvoiceButton()));

        QComboBox* mode = screen->paymentModeBox();
        // isHidden() looks at the note's own flag, so the result does not depend on whether its
        // parents are showing.
        QVERIFY(screen->creditNote()->isHidden());
        const int credit = mode->findData(QStringLiteral("Credit"));
        QCOMPARE(mode->itemText(credit), QStringLiteral("Credit (Create unpaid invoice)"));
        // As with the TCS section, setting the index from code is no user choice, so activated is
        // emitted by hand.
        mode->setCurrentIndex(credit);
        emit mode->activated(credit);
        QCOMPARE(screen->entry().paymentMode, QStringLiteral("Credit"));
        QVERIFY(!screen->creditNote()->isHidden());
    }

    void barcodeEntry_data() {
        // The two rows type the same padded barcode. The Search button trims it and finds Bulb;
        // Enter looks it up with its blanks and finds nothing.
        QTest::addColumn<bool>("viaSearch");
        QTest::addColumn<bool>("matches");
        QTest::newRow("Search trims") << true << true;
        QTest::newRow("Enter takes the text as typed") << false << false;
    }
    void barcodeEntry() {
        QFETCH(bool, viaSearch);
        QFETCH(bool, matches);
        Shown s = show(800);
        s.screen->scanProductBarcode(0);
        auto* dialog = openDialog<BarcodeDialog>();
        QVERIFY(dialog);
        QTest::keyClicks(dialog->field(), " 8901234 ");
        if (viaSearch)
            QTest::mouseClick(dialog->searchButton(), Qt::LeftButton);
        else
            QTest::keyClick(dialog->field(), Qt::Key_Return);
        // Checked with no wait, so the lookup must be done by the time the click or key press
        // returns.
        QCOMPARE(s.screen->entry().items[0].product.has_value(), matches);
        if (matches)
            QCOMPARE(s.screen->entry().items[0].product->name, QStringLiteral("Bulb"));
        else
            QCOMPARE(MessageBar::currentText(s.screen),
                     QStringLiteral("No product found for barcode:  8901234 "));
    }

    void saveAndNewCarriesCustomerAndDate() {
        Shown s = show(800);
        AddInvoiceScreen* screen = s.screen;
        pickCustomer(screen, "ravi");
        // Replaces the day and keeps the time. It is put straight into the entry, since the date
        // picker has a test of its own.
        QDateTime date = screen->entry().date;
        date.setDate(QDate(2024, 6, 3));
        screen->controller().entry().date = date;
        pickProduct(screen, 0, "Bulb");
        QSignalSpy finished(screen, &AddInvoiceScreen::saveFinished);
        // Ctrl+Shift+S reaches the form through its shortcuts wrapper.
        QVERIFY(SaveShortcuts::trigger(true));
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<InvoiceSaveResult>();
        QCOMPARE(int(result.next), int(InvoiceSaveResult::Next::NewForm));
        // The old screen is compared by address and not used again, as it may be gone once the new
        // form has taken its place.
        QVERIFY(test::waitUntil([&] { return s.top() && s.top() != screen; }));
        AddInvoiceScreen* next = s.top();
        // The new form is there before its customer is, so that has to be awaited separately.
        QVERIFY(test::waitUntil({next}, [&] { return next->entry().customer.has_value(); }));
        QCOMPARE(next->entry().customer->name, QStringLiteral("Ravi Kumar"));
        QCOMPARE(next->entry().date.date(), QDate(2024, 6, 3));
        // Customer and date are carried over, the items are not: the new form starts with an empty
        // line.
        QVERIFY(!next->entry().items[0].product.has_value());
    }

    void editModeKeepsAnUnlistedPaymentMode() {
        // Built in memory and never saved. Passing an invoice as the argument is what puts the
        // screen into edit mode.
        Invoice invoice;
        invoice.id = 5;
        invoice.partyId = int(m_customer);
        invoice.partyName = QStringLiteral("Asha Traders");
        invoice.date = QStringLiteral("2024-04-01");
        invoice.paymentMode = QStringLiteral("Barter");
        AddInvoiceScreen screen(QVariant::fromValue(invoice), deps());
        screen.resize(800, 700);
        screen.show();
        QCOMPARE(screen.titleLabel()->text(), QStringLiteral("Edit Invoice"));
        QVERIFY(!screen.simpleChip()->isVisible());
        QVERIFY(screen.saveAndNewButton()->isHidden());
        // Waits for the payment mode as well as the form, so the box is read after the invoice has
        // been filled in.
        QVERIFY(test::waitUntil([&] {
            return screen.bodyState() == AddInvoiceScreen::BodyState::Form &&
                   screen.entry().paymentMode == QLatin1String("Barter");
        }));
        QCOMPARE(screen.paymentModeBox()->currentText(), QStringLiteral("Barter"));
        // Seven entries with Barter among them: a mode the box does not know is added, not
        // replaced by a listed one, which would change the invoice on its next save.
        QCOMPARE(screen.paymentModeBox()->count(), 7);
        QVERIFY(!screen.dueDateTile()->isHidden());
    }

    // Leaving by Escape or the back button: an untouched form goes at once;
    // a filled one asks, Keep editing keeps every line, Discard leaves.
    void leavingAFilledInvoiceAsks() {
        // Needed for the Escape key. It serves the whole application, so the end of the test
        // disposes of it again.
        KeyboardShortcutService::init();
        QStackedWidget stack;
        RouteTable routes;
        routes.insert(QStringLiteral("/invoices/add"), [this](const RouteSettings& settings) {
            return new AddInvoiceScreen(settings.arguments, deps());
        });
        Navigator nav(&stack, routes);
        // The navigator is a local variable, so the main pointer is set back to null before the
        // test returns; otherwise it would point to a dead object.
        Navigator::setMain(&nav);
        // A blank page lies underneath, so an open form means depth 2 and having left it means
        // depth 1.
        nav.setRootPage(new QWidget, {QStringLiteral("/"), {}});
        stack.resize(1000, 760);
        stack.show();
        stack.activateWindow();
        // Shortcuts need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&stack));
        const auto open = [&] {
            nav.push(QStringLiteral("/invoices/add"));
            auto* screen = qobject_cast<AddInvoiceScreen*>(nav.currentPage());
            test::waitUntil({m_customers, screen}, [&] {
                return screen->bodyState() == AddInvoiceScreen::BodyState::Form &&
                       !m_customers->customers().isEmpty();
            });
            return screen;
        };
        const auto escape = [&] {
            // Sent to the window and not to a widget, so the key takes the route of a real one,
            // shortcuts included.
            QTest::keyClick(stack.windowHandle(), Qt::Key_Escape);
            QCoreApplication::processEvents();
        };
        // Looks at any visible dialog and accepts it by its object name. With no dialog open it
        // takes the full wait of openDialog before it returns null.
        const auto question = [] {
            QDialog* found = openDialog<QDialog>();
            return found && found->objectName() == QLatin1String("confirmDialog") ? found : nullptr;
        };

        AddInvoiceScreen* screen = open();
        escape();
        // Nothing was entered, so one Escape is enough and no question comes up.
        QCOMPARE(nav.depth(), 1);

        screen = open();
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Bulb");
        typeInto(screen->lineEditor(0, "qty"), "3");
        QTest::mouseClick(screen->grid()->addButton(), Qt::LeftButton);
        pickProduct(screen, 1, "Pen");
        escape();
        QDialog* ask = question();
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Discard changes?"));
        QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                          Qt::LeftButton);
        // Waits for the question to be gone before checking that the page is the same one, with
        // both lines, the quantity and the customer.
        QVERIFY(test::waitUntil([&] { return !question(); }));
        QCOMPARE(nav.currentPage(), screen);
        QCOMPARE(screen->entry().items.size(), 2);
        QCOMPARE(screen->entry().items[0].qtyText, QStringLiteral("3"));
        QCOMPARE(screen->entry().items[1].product->name, QStringLiteral("Pen"));
        QCOMPARE(screen->entry().customer->name, QStringLiteral("Asha Traders"));

        // The second way out, the back button, must ask the same question; this time it is
        // answered with Discard.
        QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("backButton")),
                          Qt::LeftButton);
        ask = question();
        QVERIFY(ask);
        QTest::mouseClick(ask->findChild<QPushButton*>(QStringLiteral("confirmButton")),
                          Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return nav.depth() == 1; }));
        Navigator::setMain(nullptr);
        KeyboardShortcutService::dispose();
    }

    // The date is typed as well as picked; 31/02/2026 is shown as invalid
    // beside the field, never becomes the invoice's date and nothing is sent.
    void impossibleTypedDateIsRefused() {
        Shown s = show(1000);
        AddInvoiceScreen* screen = s.screen;
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Bulb");
        const QDate before = screen->entry().date.date();
        // Counts the shop's invoices in the database. Other tests save into the same shop, so the
        // count is compared with an earlier one and not with 0.
        const auto invoices = [&] {
            SqliteDb db;
            db.open(m_server->dbPath());
            return db
                .scalar("SELECT COUNT(*) FROM sales_invoices WHERE business_id = ?",
                        {m_shop.businessId})
                .toLongLong();
        };
        const qint64 saved = invoices();

        QTest::mouseClick(screen->dateTile(), Qt::LeftButton);
        auto* picker = openDialog<DatePickerDialog>();
        QVERIFY(picker);
        // The field has the focus as soon as the picker opens, so a date can be typed without a
        // click.
        QCOMPARE(picker->focusWidget(), picker->field());
        QTest::keyClicks(picker->field(), "31/02/2026");
        QVERIFY(picker->errorLabel()->isVisible());
        QCOMPARE(picker->errorLabel()->text(), QStringLiteral("Invalid date"));
        // Enter on an invalid date must neither close the picker nor move the calendar to some
        // nearby day, so the day shown before is remembered.
        const QDate shownBefore = picker->calendar()->selectedDate();
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->calendar()->selectedDate(), shownBefore);
        QCOMPARE(screen->entry().date.date(), before);
        // The dialog may be deleted once it closes. A QPointer turns null then, where the plain
        // pointer would dangle.
        QPointer<DatePickerDialog> open(picker);
        QTest::keyClick(picker->field(), Qt::Key_Escape);
        QVERIFY(test::waitUntil([&] { return !open || !open->isVisible(); }));
        QCOMPARE(screen->entry().date.date(), before);
        QCOMPARE(invoices(), saved);

        // A day typed short is taken.
        QTest::mouseClick(screen->dateTile(), Qt::LeftButton);
        picker = openDialog<DatePickerDialog>();
        QVERIFY(picker);
        // Read as day, month, year, with a two-digit year in this century: 1 April 2025.
        QTest::keyClicks(picker->field(), "1-4-25");
        QVERIFY(!picker->errorLabel()->isVisible());
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->entry().date.date() == QDate(2025, 4, 1); }));
    }

    // A save refused by a check puts the cursor on the field at fault and
    // marks it, besides the message bar; nothing is sent.
    void refusedSavePointsAtItsField() {
        Shown s = show(1000);
        AddInvoiceScreen* screen = s.screen;
        // Presses Save and checks the four signs of a refusal: the outcome NotSent, the message,
        // the focus on the field and its mark. The spy is new for each call, so a count of 1
        // belongs to this attempt. A failed check ends the lambda, not the test.
        const auto saveAndExpect = [&](QWidget* field, const QString& message) {
            QVERIFY(field);
            QSignalSpy finished(screen, &AddInvoiceScreen::saveFinished);
            QTest::mouseClick(screen->saveInvoiceButton(), Qt::LeftButton);
            // A refusal may end within the click.
            QVERIFY(test::waitUntil([&] { return finished.count() == 1; }));
            const auto result = finished.first().first().value<InvoiceSaveResult>();
            QCOMPARE(int(result.outcome), int(InvoiceSaveResult::Outcome::NotSent));
            QCOMPARE(MessageBar::currentText(screen), message);
            QCOMPARE(screen->window()->focusWidget(), field);
            QVERIFY(FieldMark::of(field));
        };
        // The checks run in the order customer, products, quantity. Each step below puts one right
        // and so reaches the next.
        saveAndExpect(screen->customerField(), QStringLiteral("Please select a customer"));
        pickCustomer(screen, "asha");
        QVERIFY(!FieldMark::of(screen->customerField()));  // gone once the field is used
        saveAndExpect(screen->lineEditor(0, "item"),
                      QStringLiteral("Please select products for all items"));
        pickProduct(screen, 0, "Bulb");
        // 0 is a number but no valid quantity; the message names the product so the line can be
        // found.
        typeInto(screen->lineEditor(0, "qty"), "0");
        QCoreApplication::processEvents();
        saveAndExpect(screen->lineEditor(0, "qty"),
                      QStringLiteral("Enter a quantity above 0 for Bulb"));
    }

    // A party that arrives while the sheet is open is listed there at once,
    // so what is typed and Enter pick it (the store may still be loading
    // when the sheet opens).
    void openPickerTakesPartiesThatArrive() {
        Shown s = show(800);
        QTest::mouseClick(s.screen->customerField(), Qt::LeftButton);
        auto* picker = openDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        // Typed before any such party exists, so no customer matches yet.
        QTest::keyClicks(picker->searchField(), QStringLiteral("Zubin"));
        QCOMPARE(picker->list()->count(), 1);  // "Add New Customer" alone
        m_server->post("/parties.php?action=add", {{"type", "customer"}, {"name", "Zubin Stores"}},
                       m_shop.token);
        // Reloads the store while the picker stays open; the picker has to filter the new list by
        // the text already typed.
        test::run(m_customers->loadAll());
        // Zubin Stores and the "Add New Customer" row. Enter then picks the customer, so the match
        // must have become the current row.
        QCOMPARE(picker->list()->count(), 2);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return s.screen->entry().customer.has_value(); }));
        QCOMPARE(s.screen->entry().customer->name, QStringLiteral("Zubin Stores"));
    }

    // A list arriving in the background keeps the row the user arrowed to.
    void openPickerKeepsItsPlace() {
        Shown s = show(800);
        QTest::mouseClick(s.screen->customerField(), Qt::LeftButton);
        auto* picker = openDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        // Searched by part of the text, since a row may show more than the name.
        const QList<QListWidgetItem*> ravi =
            picker->list()->findItems(QStringLiteral("Ravi Kumar"), Qt::MatchContains);
        QCOMPARE(ravi.size(), 1);
        picker->list()->setCurrentItem(ravi.first());
        // Anand comes before Ravi in the alphabet, so in a sorted list Ravi's row number moves;
        // keeping the number and not the customer would then select someone else.
        m_server->post("/parties.php?action=add",
                       {{"type", "customer"}, {"name", "Anand Agencies"}}, m_shop.token);
        test::run(m_customers->loadAll());
        QVERIFY(!picker->list()->findItems(QStringLiteral("Anand"), Qt::MatchContains).isEmpty());
        // The current item is asked for again, because refilling the list may have deleted the one
        // found earlier.
        QVERIFY(picker->list()->currentItem()->text().contains(QStringLiteral("Ravi Kumar")));
        // Closed by hand, so that no open picker is left for a later openDialog to find.
        picker->reject();
    }

    // Exchanges two of the shared providers for empty ones, which later forms would get as well.
    // Qt runs the tests in the order they are declared, so a test added after this one would start
    // with these.
    void nothingSavesWhileLoading() {
        // Fresh stores that hold nothing yet.
        m_customers = m_stores->add(new CustomersProvider);
        m_products = m_stores->add(new ProductsProvider);
        // Does not wait for the form, since the loading state is what is being checked.
        Shown s = show(800, false);
        AddInvoiceScreen* screen = s.screen;
        QCOMPARE(int(screen->bodyState()), int(AddInvoiceScreen::BodyState::Loading));
        QVERIFY(!screen->saveAction()->isEnabled());
        QVERIFY(!screen->saveInvoiceButton()->isEnabled());
        QVERIFY(!screen->saveAndNewButton()->isEnabled());
        // The shortcut must be turned down as well; false means that no form took it.
        QVERIFY(!SaveShortcuts::trigger(false));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->bodyState() == AddInvoiceScreen::BodyState::Form; }));
        // Once the form is up the button works again, so the block lasts no longer than the
        // loading.
        QVERIFY(screen->saveInvoiceButton()->isEnabled());
    }
};

// Creates a QApplication, which the widgets need, and runs the tests in one process, so
// preferences and currency settings carry over from one to the next.
QTEST_MAIN(AddInvoiceScreenTest)

}  // namespace test_add_invoice_screen

#include "test_add_invoice_screen.moc"
