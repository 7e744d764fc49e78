// The product form, the units screen with its dialog and the item fields
// screen, offscreen against a running veltrona-server: what a person types
// and clicks, what they then see, and what the server holds afterwards.

#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/services/item_field_defs.h"
#include "features/inventory/add_product_screen.h"
#include "features/inventory/item_fields_screen.h"
#include "features/inventory/unit_dialog.h"
#include "features/inventory/units_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/printers.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/focus_in_view.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QtTest>

namespace test_inventory_screens {

namespace {

// Used both to register an account and to sign the app in to it, so the two always match.
const QString kPassword = QStringLiteral("secret pass 1");

// Waits for a visible top-level window of that object name, since dialogs may open only after the
// event loop has run. Returns null when none appears in time or when the window is not a T, so
// callers should check the result before using it.
template <typename T = QDialog>
T* openDialog(const QString& objectName) {
    T* found = nullptr;
    // The outcome of the wait is not needed, because found stays null unless a match turned up.
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == objectName && w->isVisible())
                found = qobject_cast<T*>(w);
        return found != nullptr;
    });
    return found;
}

// The child of that name the user can see (rebuilt rows leave hidden ones
// behind until they are deleted).
template <typename T = QWidget>
T* shown(QWidget* root, const char* name) {
    // isVisibleTo asks whether the widget would show if root did, so a hidden parent in between
    // rules it out, but root itself need not be on screen. The null returned when nothing matches
    // also serves the tests that expect a widget to be absent.
    for (T* w : root->findChildren<T*>(QLatin1String(name)))
        if (w->isVisibleTo(root))
            return w;
    return nullptr;
}

// Presses a button only if the user could: it must be shown and enabled. A failed check returns
// from this helper alone; the test is marked failed, but the calling slot goes on to its next
// line.
void click(QWidget* root, const char* name) {
    auto* button = shown<QAbstractButton>(root, name);
    QVERIFY2(button, name);
    QVERIFY2(button->isEnabled(), name);
    button->click();
}

// Replaces the whole text of the field. Unlike click, it looks the field up by name without asking
// whether it is shown.
void type(QWidget* root, const char* name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(QLatin1String(name));
    QVERIFY2(edit, name);
    edit->setText(text);
}

}  // namespace

// One server, one set of stores and one navigator serve all the tests. Each test first signs in
// under a tag of its own, which gives it a fresh shop, then drives the page on top of the
// navigator and reads the result back from the server with that shop's token. Tests that count
// rows rely on the shop being empty at the start.
class InventoryScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order: the navigator and the stack with its pages go first,
    // then the stores, and the server after them. Reordering these lines would let pages outlive
    // the stores.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // Plain pointers to objects handed to m_stores in initTestCase; this class does not delete
    // them.
    AuthService* m_auth = nullptr;
    ProductsProvider* m_products = nullptr;
    // The account of the latest signIn; serverRows and the direct posts use its token.
    test::Shop m_shop;

    // Signs a new owner (or staff member) in through the session store.
    void signIn(const QString& tag, const QString& role = QStringLiteral("owner")) {
        // The tag makes both the address and the shop name, so a different tag stands for a
        // different shop.
        m_shop.email = tag + QStringLiteral("@example.in");
        // There are two logins. This one gives the token for the test's own requests; the login
        // below signs in the app whose screens are tested.
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email, kPassword,
                                                  tag + QStringLiteral(" Traders"), role);
        // login yields a text when it was refused and nothing when it worked, so an empty optional
        // is the good case.
        const std::optional<QString> refused = test::run(m_auth->login(m_shop.email, kPassword));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
        // Drops the definitions of the previous shop. Otherwise the wait in openForm would end at
        // once on the old set, and the form would show the fields of another shop.
        ItemFieldDefs::clear();
    }

    // Asks the server directly and not the app's stores, so a test sees what was really stored. A
    // reply without a "data" array reads as an empty list.
    QJsonArray serverRows(const QString& path) const {
        return m_server->get(path, m_shop.token).json.value(QStringLiteral("data")).toArray();
    }

    // Gives the product only when the shop has exactly one; none and several both give an empty
    // object. Checks on its fields therefore also prove that nothing was stored twice.
    QJsonObject onlyProduct() const {
        const QJsonArray rows = serverRows(QStringLiteral("/inventory.php?action=products"));
        return rows.size() == 1 ? rows.first().toObject() : QJsonObject();
    }

    // Null when the current page is of another class, so it also tells which screen is on top.
    template <typename T>
    T* top() const {
        return qobject_cast<T*>(m_nav->currentPage());
    }

    // Opens the form for a new product, or for editing when the argument holds one. The result of
    // the push is dropped here; tests that need it push the route themselves.
    AddProductScreen* openForm(const QVariant& argument = {}) {
        m_nav->push(QStringLiteral("/products/add"), argument);
        auto* form = top<AddProductScreen>();
        // The unit list and the field definitions have arrived.
        test::waitUntil([form] { return ItemFieldDefs::isLoaded(); });
        return form;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        // The client gets the address of the test server before any store exists that could send a
        // request.
        m_env->connectClient(m_server->baseUrl());
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
        m_products = m_stores->add(new ProductsProvider);
        m_stack = std::make_unique<QStackedWidget>();
        // A fixed size keeps the layout the same on every machine. The scroll test needs the form
        // to be longer than this window.
        m_stack->resize(1366, 768);
        RouteTable routes{
            {QStringLiteral("/home"),
             [](const RouteSettings&) {
                 return new QWidget;
             }},
            {QStringLiteral("/products/add"),
             [](const RouteSettings& s) {
                 // The argument given to push reaches the form here; this is the only route that
                 // uses it.
                 return new AddProductScreen(s.arguments);
             }},
            {QStringLiteral("/units"),
             [](const RouteSettings&) {
                 return new UnitsScreen;
             }},
            {QStringLiteral("/item-fields"),
             [](const RouteSettings&) {
                 return new ItemFieldsScreen;
             }},
        };
        m_nav = std::make_unique<Navigator>(m_stack.get(), routes);
        // The pages must sit in a shown window, or isVisible would be false for all their fields.
        m_stack->show();
    }

    // Runs before each test and closes whatever the last one left open, also when it stopped at a
    // failed check. The home page is pushed the first time only and then stays at the bottom.
    void init() {
        SaveShortcuts::forgetLastTrigger();
        while (m_nav->depth() > 1) m_nav->pop();
        if (m_nav->depth() == 0)
            m_nav->push(QStringLiteral("/home"));
    }

    void aNewProductIsStoredAsTyped() {
        signIn(QStringLiteral("form-new"));
        // Pushed directly to keep the result, which arrives when the form closes itself after the
        // save.
        auto pushed = m_nav->push(QStringLiteral("/products/add"));
        auto* form = top<AddProductScreen>();
        QVERIFY(form);
        type(form, "nameField", QStringLiteral("  Steel Bolt "));
        type(form, "salePriceField", QStringLiteral("12.5"));
        type(form, "purchasePriceField", QStringLiteral("8"));
        type(form, "stockField", QStringLiteral("40"));
        // The order matters: batch tracking goes on first and is still on when stock tracking is
        // turned off. The save must then send both as off.
        click(form, "trackBatchSwitch");
        click(form, "trackStockSwitch");  // off: batch tracking is not sent as on
        QVERIFY(!shown(form, "stockSection"));
        form->setAltUnitOn(true);
        // Leaves a chosen unit behind before the switch goes off, so the save has something to
        // ignore.
        form->pickAltUnit(QStringLiteral("Box"));
        form->setAltUnitOn(false);  // off again: no alternate unit
        click(form, "saveButton");
        // Waits until the form has closed with true; only then is the product sure to be on the
        // server.
        QCOMPARE(test::run(std::move(pushed)), QVariant(true));

        const QJsonObject p = onlyProduct();
        QCOMPARE(p.value("name").toString(), QStringLiteral("Steel Bolt"));
        // The GST field was never touched, so 18 is the form's own default.
        QCOMPARE(p.value("gst_rate").toDouble(), 18.0);
        // The opening stock is kept although tracking is off and its section is hidden.
        QCOMPARE(p.value("stock").toDouble(), 40.0);
        QCOMPARE(p.value("track_stock").toString(), QStringLiteral("0"));
        QCOMPARE(p.value("track_batch").toString(), QStringLiteral("0"));
        QCOMPARE(p.value("alt_unit").toString(), QString());
        // Without an alternate unit the conversion is stored as 1.
        QCOMPARE(p.value("alt_unit_conversion").toDouble(), 1.0);
    }

    void checksStopTheSaveWithTheirTexts() {
        signIn(QStringLiteral("form-checks"));
        AddProductScreen* form = openForm();
        // Opened and loaded, nothing typed: leaving it does not ask.
        QVERIFY(!LeaveGuard::hasUnsavedChanges(form));
        // Spaces alone count as a change for the leave guard, yet as an empty name for the save.
        type(form, "nameField", QStringLiteral("   "));
        QVERIFY(LeaveGuard::hasUnsavedChanges(form));
        // Two different faults in two price fields: "12a" is no number at all, while "-1" is a
        // number below zero, and each has its own text.
        type(form, "salePriceField", QStringLiteral("12a"));
        type(form, "mrpField", QStringLiteral("-1"));
        click(form, "saveButton");
        // The cursor goes to the first field in error.
        QCOMPARE(m_stack->focusWidget(), form->findChild<QWidget*>("nameField"));
        QCOMPARE(form->fieldError(ProductField::Name), QStringLiteral("Required"));
        QCOMPARE(form->fieldError(ProductField::SalePrice), QStringLiteral("Enter a valid price"));
        QCOMPARE(form->fieldError(ProductField::Mrp), QStringLiteral("Cannot be negative"));
        // No save is under way, so the empty list read next cannot be a matter of reading too
        // early.
        QVERIFY(!form->isSaving());
        QVERIFY(serverRows(QStringLiteral("/inventory.php?action=products")).isEmpty());
    }

    // The field taking the focus at the foot of the long form is scrolled
    // into view.
    void theFocusedFieldOfTheLastSectionIsInView() {
        FocusInView::install();
        signIn(QStringLiteral("form-scroll"));
        AddProductScreen* form = openForm();
        // A widget has the focus only while its window is active, so without this the wait for
        // hasFocus below would run out.
        m_stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
        QWidget* last = nullptr;
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // Only text fields are candidates; the lowest one is found by its top edge, measured
            // in the form's own coordinates.
            const bool field = qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w);
            if (field && w->isVisible() &&
                (!last || w->mapTo(form, QPoint()).y() > last->mapTo(form, QPoint()).y()))
                last = w;
        }
        QVERIFY(last);
        auto* area = form->findChild<QScrollArea*>();
        QVERIFY(area);
        // Guards the test itself: if the field were already fully in view, the last check would
        // pass without any scrolling.
        QVERIFY2(!area->viewport()->rect().contains(
                     QRect(last->mapTo(area->viewport(), QPoint()), last->size())),
                 "the form is short enough to show its last field anyway");
        last->setFocus(Qt::OtherFocusReason);
        QVERIFY(test::waitUntil({last}, [&] { return last->hasFocus(); }));
        // The whole field must lie inside the viewport, not just its top edge.
        QVERIFY(area->viewport()->rect().contains(
            QRect(last->mapTo(area->viewport(), QPoint()), last->size())));
    }

    void aLowSalePriceAsksAndCancelSendsNothing() {
        signIn(QStringLiteral("form-low"));
        AddProductScreen* form = openForm();
        type(form, "nameField", QStringLiteral("Loss Leader"));
        // A sale price of 90 below a purchase price of 100 is what brings up the question.
        type(form, "salePriceField", QStringLiteral("90"));
        type(form, "purchasePriceField", QStringLiteral("100"));
        click(form, "saveButton");
        QDialog* ask = openDialog(QStringLiteral("confirmDialog"));
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Low Sale Price"));
        click(ask, "cancelButton");
        // The form is judged only once the dialog is gone, so that the cancel has taken effect.
        QVERIFY(test::waitClosed(ask));
        // The same form must still be on top, with its input, ready for a second try.
        QCOMPARE(top<AddProductScreen>(), form);
        QVERIFY(!form->isSaving());
        QVERIFY(serverRows(QStringLiteral("/inventory.php?action=products")).isEmpty());

        // The cancel is not remembered: saving again asks again, and this time the answer is yes.
        click(form, "saveButton");
        ask = openDialog(QStringLiteral("confirmDialog"));
        click(ask, "confirmButton");
        // openForm keeps no result to wait for, so the server is asked until the product appears.
        QVERIFY(test::waitUntil([&] { return !onlyProduct().isEmpty(); }));
    }

    void editingShowsTheCurrentStockAndUpdatesInPlace() {
        signIn(QStringLiteral("form-edit"));
        // The product is posted straight to the server, so the edit starts from stored data and
        // not from what the form itself had sent.
        QCOMPARE(m_server
                     ->post(QStringLiteral("/inventory.php?action=add"),
                            {{"name", "Rice"},
                             {"sale_price", "50"},
                             {"opening_stock", "7"},
                             {"alt_unit", "Bag"},
                             {"alt_unit_conversion", "0.5"}},
                            m_shop.token)
                     .status,
                 200);
        // Passing a product as the argument is what puts the form in edit mode.
        const Product rice = Product::fromJson(onlyProduct());
        auto pushed = m_nav->push(QStringLiteral("/products/add"), QVariant::fromValue(rice));
        auto* form = top<AddProductScreen>();
        QVERIFY(form->isEditing());
        auto* stock = form->findChild<QLineEdit*>(QStringLiteral("stockField"));
        // In edit mode the stock is shown but cannot be typed over.
        QVERIFY(stock->isReadOnly());
        QCOMPARE(stock->text(), QStringLiteral("7.0"));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("stockLabel"))->text(),
                 QStringLiteral("Current Stock"));
        QVERIFY(!shown(form, "saveAndNewButton"));
        QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("saveButton"))->text(),
                 QStringLiteral("Update Product"));
        QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("conversionField"))->text(),
                 QStringLiteral("0.5"));
        // The alternate unit's fields keep moving with Enter.
        auto* conversion = form->findChild<QLineEdit*>(QStringLiteral("conversionField"));
        conversion->setFocus();
        QTest::keyClick(conversion, Qt::Key_Return);
        // Asks the window for its focus widget and not the field for hasFocus, which would need an
        // active window.
        QCOMPARE(form->window()->focusWidget(),
                 form->findChild<QWidget*>(QStringLiteral("barcodeField")));
        type(form, "salePriceField", QStringLiteral("55"));
        click(form, "saveButton");
        QCOMPARE(test::run(std::move(pushed)), QVariant(true));
        const QJsonObject after = onlyProduct();
        QCOMPARE(after.value("sale_price").toDouble(), 55.0);
        // Booking the opening stock a second time would give 14.
        QCOMPARE(after.value("stock").toDouble(), 7.0);  // not booked again
        QCOMPARE(after.value("alt_unit_conversion").toDouble(), 0.5);
    }

    void saveAndNewCarriesCategoryUnitGstAndTracking() {
        signIn(QStringLiteral("form-next"));
        m_server->post(QStringLiteral("/inventory.php?action=add_category"), {{"name", "Grain"}},
                       m_shop.token);
        // The server sends the id as a number, but the category box holds ids as text, so it is
        // converted before the search.
        const QString grain =
            QString::number(serverRows(QStringLiteral("/inventory.php?action=categories"))
                                .first()
                                .toObject()
                                .value("id")
                                .toInteger());
        // Must come before the form is opened: the category was posted past the app, so the
        // provider has to fetch it for the box to offer it.
        test::run(m_products->loadAll());
        auto pushed = m_nav->push(QStringLiteral("/products/add"));
        auto* form = top<AddProductScreen>();
        auto* category = form->findChild<QComboBox*>(QStringLiteral("categoryField"));
        const int grainIndex = category->findData(grain);
        // findData gives -1 when the id is missing, and the first entry must not be the category
        // either.
        QVERIFY(grainIndex > 0);
        category->setCurrentIndex(grainIndex);
        // setCurrentIndex does not emit activated, which Qt sends only for a choice made by the
        // user. It is emitted by hand so the form reacts as it would to a real choice; the GST box
        // below needs the same.
        emit category->activated(grainIndex);
        form->pickUnit(QStringLiteral("Kg"));
        auto* gst = form->findChild<QComboBox*>(QStringLiteral("gstField"));
        const int five = gst->findText(QStringLiteral("5% GST"));
        QVERIFY(five >= 0);
        gst->setCurrentIndex(five);
        emit gst->activated(five);
        click(form, "trackStockSwitch");
        type(form, "nameField", QStringLiteral("Wheat"));
        type(form, "salePriceField", QStringLiteral("30"));
        click(form, "saveAndNewButton");
        // The first form closes with true, as after a plain save, although another form takes its
        // place.
        QCOMPARE(test::run(std::move(pushed)), QVariant(true));

        auto* next = top<AddProductScreen>();
        // The old form has closed, so its pointer is only compared from here on and never used.
        QVERIFY(next && next != form);
        QVERIFY(!next->isEditing());
        const ProductDraft d = next->draft();
        QCOMPARE(d.categoryId, std::optional<QString>(grain));
        QCOMPARE(d.unit, QStringLiteral("Kg"));
        QCOMPARE(d.gstRate, Money(5));
        QVERIFY(!d.trackStock);
        // What belongs to one item is not carried over: name and price start empty.
        QVERIFY(d.name.isEmpty() && d.salePrice.isEmpty());
        QCOMPARE(MessageBar::currentText(next),
                 QStringLiteral("Item Wheat saved — ready for the next one"));
        QCOMPARE(onlyProduct().value("category").toString(), QStringLiteral("Grain"));
    }

    void aNewUnitFromTheFormIsSelectedAndARefusalShowsTheServersMessage() {
        signIn(QStringLiteral("form-unit"));
        m_server->post(QStringLiteral("/inventory.php?action=units"),
                       {{"sub_action", "add"}, {"name", "Tin"}}, m_shop.token);
        AddProductScreen* form = openForm();
        // openForm waits only for the field definitions, so the units need a wait of their own.
        QVERIFY(test::waitUntil({form}, [form] { return form->unitList() == QStringList{"Tin"}; }));
        QCOMPARE(form->draft().unit, QStringLiteral("Tin"));  // no Pcs on the server

        // This entry of the unit list stands for no unit; picking it opens the dialog.
        form->pickUnit(AddProductScreen::kNewUnit);
        auto* dialog = openDialog<UnitDialog>(QStringLiteral("unitDialog"));
        QVERIFY(dialog);
        // A missing name is caught beside the field, while the duplicate below is refused by the
        // server and shown as the dialog's message.
        click(dialog, "saveButton");
        QCOMPARE(dialog->nameError()->text(), QStringLiteral("Required"));
        // Differs from the stored "Tin" only in case and is still refused; the message repeats the
        // name as typed here.
        type(dialog, "unitNameField", QStringLiteral("tin"));
        click(dialog, "saveButton");
        QVERIFY(
            test::waitUntil({dialog}, [dialog] { return dialog->message()->isVisibleTo(dialog); }));
        QCOMPARE(dialog->message()->text(), QStringLiteral("A unit named tin already exists."));
        QVERIFY(dialog->isVisible());
        type(dialog, "unitNameField", QStringLiteral("  Crate "));
        // Enter in the symbol field saves as the main button does.
        QTest::keyClick(dialog->symbolField(), Qt::Key_Return);
        // The form takes over the new unit by itself, with the spaces around the name removed.
        QVERIFY(test::waitUntil({form},
                                [form] { return form->draft().unit == QStringLiteral("Crate"); }));
        QVERIFY(form->unitList().contains(QStringLiteral("Crate")));
    }

    void unitsScreenListsSearchesAndHidesChangesFromStaff() {
        signIn(QStringLiteral("units-owner"));
        for (const char* name : {"Dozen", "Box"})
            m_server->post(QStringLiteral("/inventory.php?action=units"),
                           {{"sub_action", "add"}, {"name", name}}, m_shop.token);
        m_nav->push(QStringLiteral("/units"));
        auto* screen = top<UnitsScreen>();
        QVERIFY(test::waitUntil({screen}, [screen] { return !screen->isLoading(); }));
        QCOMPARE(screen->infoLabel()->text(),
                 QStringLiteral("2 units. These appear as options when creating products and "
                                "alternate units. Tap a unit to rename it."));
        // The search ignores case: "DOZ" leaves only Dozen of the two units.
        screen->searchField()->setText(QStringLiteral("DOZ"));
        QCOMPARE(screen->shownUnits().size(), 1);
        QVERIFY(shown(screen, "addUnitFab"));
        screen->searchField()->setText(QStringLiteral("Zz"));
        QVERIFY(test::waitUntil({screen}, [screen] { return shown(screen, "unitsEmptyText"); }));
        // The text repeats the search in lower case, so "Zz" comes back as "zz".
        QCOMPARE(shown<QLabel>(screen, "unitsEmptyText")->text(),
                 QStringLiteral("No units match \"zz\""));
        m_nav->pop();

        // The staff member belongs to a new shop, which has no units; hence the empty text and the
        // count of 0.
        signIn(QStringLiteral("units-staff"), QStringLiteral("staff"));
        m_nav->push(QStringLiteral("/units"));
        screen = top<UnitsScreen>();
        QVERIFY(test::waitUntil({screen}, [screen] { return !screen->isLoading(); }));
        QVERIFY(!shown(screen, "addUnitFab"));
        QVERIFY(test::waitUntil({screen}, [screen] { return shown(screen, "unitsEmptyText"); }));
        // An empty list has an add button of its own, so staff must be refused in both places.
        QVERIFY(!shown(screen, "emptyAddUnit"));
        // The sentence about tapping to rename is left out for those who may not change units.
        QCOMPARE(screen->infoLabel()->text(),
                 QStringLiteral("0 units. These appear as options when creating products and "
                                "alternate units."));
    }

    void itemFieldsAreEditedAndSavedAsOneSet() {
        signIn(QStringLiteral("fields-screen"));
        m_nav->push(QStringLiteral("/item-fields"));
        auto* screen = top<ItemFieldsScreen>();
        QVERIFY(test::waitUntil({screen}, [screen] { return !screen->isLoading(); }));
        QVERIFY(screen->saveButton()->isEnabled());
        // Fills the set up to its limit, one dialog per field. The first is named Colour and
        // marked for printing, the others Field 2 and so on.
        for (int i = 1; i <= ItemFieldsScreen::kMaxFields; ++i) {
            QVERIFY(
                test::waitUntil({screen}, [screen] { return shown(screen, "addFieldButton"); }));
            // Called without an argument, edit starts a new field.
            screen->edit();
            auto* dialog = openDialog<ItemFieldDialog>(QStringLiteral("itemFieldDialog"));
            QVERIFY(dialog);
            type(dialog, "fieldNameField",
                 i == 1 ? QStringLiteral("   ") : QStringLiteral(" Field %1 ").arg(i));
            if (i == 1) {  // a blank name keeps the dialog open
                click(dialog, "okButton");
                QVERIFY(dialog->isVisible());
                type(dialog, "fieldNameField", QStringLiteral("Colour"));
                dialog->printBox()->setChecked(true);
            }
            click(dialog, "okButton");
            // The next round starts only when the list has grown to i, so no field is added on top
            // of an unfinished one.
            QVERIFY(test::waitUntil({screen}, [&] { return screen->fields().size() == i; }));
        }
        // At the limit the add button disappears; removing one field brings it back.
        QVERIFY(!shown(screen, "addFieldButton"));
        // The index counts from zero, so this removes the tenth field and leaves Colour and Field
        // 2 to Field 9.
        screen->removeAt(9);
        QVERIFY(test::waitUntil({screen}, [screen] { return shown(screen, "addFieldButton"); }));
        screen->saveButton()->click();
        // The set goes to the server in one save, and the message and the stored rows are checked
        // only when it has ended.
        QVERIFY(test::waitUntil({screen}, [screen] { return !screen->isSaving(); }));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Item fields saved"));
        const QJsonArray stored =
            serverRows(QStringLiteral("/business_plus.php?action=item_fields"));
        QCOMPARE(stored.size(), 9);
        QCOMPARE(stored.first().toObject(),
                 (QJsonObject{{"name", "Colour"}, {"show_on_invoice", true}}));
        QCOMPARE(stored.last().toObject().value("name").toString(), QStringLiteral("Field 9"));
        // Saving also refreshes the definitions the rest of the app reads, and only the field
        // marked for printing is listed.
        QCOMPARE(ItemFieldDefs::printableItemFields(), QStringList{QStringLiteral("Colour")});

        // The form shows one field per definition, noted when printed.
        m_nav->pop();
        // No signIn in between, so the form works with the set just saved.
        AddProductScreen* form = openForm();
        QCOMPARE(form->fieldDefs().size(), 9);
        QVERIFY(test::waitUntil({form}, [form] { return shown(form, "customSection"); }));
    }
};

QTEST_MAIN(InventoryScreensTest)

}  // namespace test_inventory_screens

#include "test_inventory_screens.moc"
