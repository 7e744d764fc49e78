// Every dialog that takes input, worked by keyboard alone as the platform
// delivers keys (to the window in front): it opens with the focus on its
// first field, Tab walks its fields top to bottom, Ctrl+S and Enter in its
// last field press its save button, and Escape cancels, asking first once
// something was typed. One table, one row per dialog class.

#include "core/models/books_close.h"
#include "core/models/business_profile.h"
#include "core/models/customer.h"
#include "core/models/fixed_asset.h"
#include "core/models/general_settings.h"
#include "core/models/invoice.h"
#include "core/models/ledger_books.h"
#include "core/models/party_rate.h"
#include "core/models/product.h"
#include "core/models/purchase_bill.h"
#include "core/models/purchase_order.h"
#include "core/models/simple_note.h"
#include "core/models/stock_places.h"
#include "core/models/vendor.h"
#include "core/services/auth_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/api_service.h"
#include "features/accounting/ledger_dialogs.h"
#include "features/business/einvoice_dialogs.h"
#include "features/business/fixed_asset_dialogs.h"
#include "features/business/godown_dialogs.h"
#include "features/business/salesmen_screen.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "features/challans/note_create_dialog.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/item_fields_screen.h"
#include "features/inventory/unit_dialog.h"
#include "features/invoices/invoice_detail_dialogs.h"
#include "features/parties/party_rate_dialog.h"
#include "features/parties/vendor_advance_dialog.h"
#include "features/parties/vendor_payment_dialog.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_order_payment_dialog.h"
#include "features/purchase/purchase_order_receipt_dialog.h"
#include "features/purchase/purchase_order_return_dialog.h"
#include "features/quotations/template_chooser_dialog.h"
#include "features/settings/account_dialogs.h"
#include "features/settings/add_user_dialog.h"
#include "features/settings/app_preference_dialogs.h"
#include "features/settings/close_year_tile.h"
#include "features/settings/general_settings_dialogs.h"
#include "features/settings/passcode_dialog.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/widgets/barcode_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/document_entry_sheet.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/record_payment_dialog.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/save_and_new.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace test_dialog_keys {

namespace {

using Make = std::function<QDialog*(QWidget* parent)>;

// Decides which steps of the test a row goes through. The question on Escape is tried on Form and
// Document, Enter in the last field on Form alone, and the closing Escape over a typed search on
// Picker. A wrong kind makes a row fail or quietly skips a check.
enum class Kind {
    Form,      // Enter in the last field and Ctrl+S save; Escape asks once typed into
    Document,  // lines of items: Enter moves on, only Ctrl+S saves
    Picker,    // holds no work: Escape closes whatever its search holds
};

// One row of the table. `make` is called more than once in a row's test, so it must return a new
// dialog each time, built on the parent it is given.
struct DialogCase {
    const char* name;
    Make make;
    // Rows that leave the kind out are forms, which get the strictest keyboard checks.
    Kind kind = Kind::Form;
};

QJsonObject product(int id, const char* name) {
    return {{"id", id}, {"name", name}, {"sale_price", 120}, {"stock", 10}, {"unit", "Nos"}};
}

// Builds the sample records and the table over them. The row factories run after this function has
// returned, so they capture the records by value; a capture by reference would dangle. It is
// called once to name the rows and again in each row's test, so it must give the same rows in the
// same order every time.
QList<DialogCase> cases() {
    const Vendor vendor = Vendor::fromJson({{"id", 7}, {"name", "Mehta Suppliers"}});
    const QList<PurchaseBill> bills{PurchaseBill::fromJson(
        {{"id", 3}, {"invoice_number", "PUR-0003"}, {"total_amount", 500}, {"due_amount", 500}})};
    const QList<Customer> customers{Customer::fromJson({{"id", 4}, {"name", "Ravi Traders"}})};
    const QList<Product> products{Product::fromJson(product(9, "Lamp")),
                                  Product::fromJson(product(10, "Bulb"))};
    const PurchaseOrder order = PurchaseOrder::fromJson(
        {{"id", 5}, {"order_number", "PO-0005"}, {"vendor_id", 7}, {"status", "PARTIAL"}});
    // Both lines are part received: 5 ordered less 2 received leaves 3 pending, and 4 less 1
    // leaves 3. The same two lines therefore serve the goods receipt row, which needs something
    // pending, and the purchase return row, which needs something received.
    const QList<PurchaseOrderLine> lines{
        PurchaseOrderLine::fromJson({{"id", 11},
                                     {"product_name", "Lamp"},
                                     {"quantity", 5},
                                     {"received_quantity", 2},
                                     {"pending_quantity", 3},
                                     {"net_received_quantity", 2}}),
        PurchaseOrderLine::fromJson({{"id", 12},
                                     {"product_name", "Bulb"},
                                     {"quantity", 4},
                                     {"received_quantity", 1},
                                     {"pending_quantity", 3},
                                     {"net_received_quantity", 1}})};
    QList<LedgerAccount> accounts;
    // Only the first element names std::pair; that settles the type of the list, and the bare
    // braces after it convert to it.
    for (const auto& [id, name] : {std::pair{1, "Cash"}, {2, "Rent"}, {3, "Bank"}}) {
        LedgerAccount a;
        a.id = id;
        a.name = QString::fromLatin1(name);
        accounts << a;
    }
    const QList<Godown> godowns{Godown::fromJson({{"id", 1}, {"name", "Shop Floor"}}),
                                Godown::fromJson({{"id", 2}, {"name", "Warehouse"}})};
    const FixedAsset asset = FixedAsset::fromJson({{"id", 2}, {"name", "Delivery van"}});
    const QList<NoteCustomer> noteCustomers{{QStringLiteral("4"), QStringLiteral("Ravi Traders")}};
    // This and the next two stand in for the save callbacks of their dialogs. They finish at once
    // with an empty result and never reach the fake server. They capture nothing, so the coroutine
    // does not depend on the lambda object staying alive.
    const auto noNote = [](NoteDraft) -> QCoro::Task<NoteWriteReply> {
        co_return {};
    };
    const auto noCredit = [](QString) -> QCoro::Task<CreatedCreditNote> {
        co_return {};
    };
    const auto noPayment = [](Money, QString) -> QCoro::Task<> {
        co_return;
    };
    using GS = GeneralSettingsDialog::Kind;
    // Makes a factory for each kind of settings dialog, so five rows share one constructor call.
    // The inner lambda copies `kind`, since the outer call is over long before the dialog is made.
    const auto settings = [](GS kind) {
        return [kind](QWidget* p) -> QDialog* {
            return new GeneralSettingsDialog(kind, GeneralSettings{}, {0, 5, 12, 18, 28},
                                             QStringLiteral("INR"), QStringLiteral("₹"),
                                             QStringLiteral("en_IN"), p);
        };
    };
    // A new input dialog is covered by adding its row here; the test finds rows by position, so
    // nothing else has to change.
    return {
        {"vendor payment",
         [=](QWidget* p) {
             return new VendorPaymentDialog(vendor, bills, p);
         }},
        {"vendor advance",
         [=](QWidget* p) {
             return new VendorAdvanceDialog(vendor, p);
         }},
        {"party rate",
         [=](QWidget* p) {
             return new PartyRateDialog(customers, products, std::nullopt, p);
         }},
        {"credit note",
         [=](QWidget* p) {
             return new CreditNoteDialog("INV-0002", noCredit, p);
         }},
        {"salesman",
         [](QWidget* p) {
             return new SalesmanDialog(std::nullopt, p);
         }},
        {"transport",
         [](QWidget* p) {
             return new TransportDialog(p);
         }},
        {"irn",
         [](QWidget* p) {
             return new IrnDialog(p);
         }},
        {"e-way bill",
         [](QWidget* p) {
             return new EwayBillDialog(p);
         }},
        {"godown",
         [](QWidget* p) {
             return new GodownDialog(std::nullopt, p);
         }},
        {"stock transfer",
         [=](QWidget* p) {
             return new TransferDialog(products, godowns, p);
         }},
        {"fixed asset",
         [](QWidget* p) {
             return new FixedAssetDialog(std::nullopt, p);
         }},
        {"dispose asset",
         [=](QWidget* p) {
             return new DisposeAssetDialog(asset, p);
         }},
        {"change password",
         [](QWidget* p) {
             return new ChangePasswordDialog(p);
         }},
        {"server url",
         [](QWidget* p) {
             return new ServerUrlDialog(QStringLiteral("http://127.0.0.1:1"), p);
         }},
        {"language",
         [](QWidget* p) {
             return new LanguageDialog(QStringLiteral("en"), p);
         }},
        {"display scale",
         [](QWidget* p) {
             return new ScaleDialog(1.0, p);
         }},
        {"switch business",
         [](QWidget* p) {
             return new SwitchBusinessDialog(
                 {BusinessProfile::fromJson({{"id", 1}, {"name", "Asha Stores"}}),
                  BusinessProfile::fromJson({{"id", 2}, {"name", "Asha Traders"}})},
                 1, p);
         }},
        {"add user",
         [](QWidget* p) {
             return new AddUserDialog(p);
         }},
        {"passcode",
         [](QWidget* p) {
             return new PasscodeSettingsDialog(p);
         }},
        {"tax rates", settings(GS::TaxRates)},
        {"financial year", settings(GS::FinancialYear)},
        {"currency", settings(GS::Currency)},
        {"payment modes", settings(GS::PaymentModes)},
        {"notifications", settings(GS::Notifications)},
        {"add branch",
         [](QWidget* p) {
             return new AddBranchDialog(p);
         }},
        {"close year",
         [](QWidget* p) {
             // A fixed day instead of today keeps the years on offer, and so the fields on screen,
             // the same whenever the test runs.
             return new CloseYearDialog(books_close::yearOffers(QDate(2026, 12, 16)), true, p);
         }},
        {"add account",
         [](QWidget* p) {
             return new AddAccountDialog(p);
         }},
        {"journal entry",
         [=](QWidget* p) {
             return new JournalEntryDialog(accounts, QDate(2026, 12, 16), p);
         }},
        {"delivery challan",
         [=](QWidget* p) {
             return new NoteCreateDialog(NoteKind::Challan, noteCustomers, noNote, p);
         }},
        {"debit note",
         [=](QWidget* p) {
             return new NoteCreateDialog(NoteKind::DebitNote, noteCustomers, noNote, p);
         }},
        {"item field",
         [](QWidget* p) {
             return new ItemFieldDialog(std::nullopt, p);
         }},
        {"unit",
         [](QWidget* p) {
             return new UnitDialog(std::nullopt, p);
         }},
        {"text prompt",
         [](QWidget* p) {
             return new TextPromptDialog(
                 {QStringLiteral("promptDialog"), QStringLiteral("Rename"), QStringLiteral("Name"),
                  QString(), QString(), QStringLiteral("Cancel"), QStringLiteral("Save")},
                 p);
         }},
        {"stock adjust",
         [=](QWidget* p) {
             return new StockAdjustDialog(products.first(), p);
         }},
        {"linked bill payment",
         [=](QWidget* p) {
             return new LinkedBillPaymentDialog(bills.first(), p);
         }},
        {"purchase return",
         [=](QWidget* p) {
             return new PurchaseReturnDialog(order, lines, p);
         }},
        {"goods receipt",
         [=](QWidget* p) {
             return new GoodsReceiptDialog(order, lines, p);
         }},
        {"purchase order",
         [=](QWidget* p) {
             return new DocumentEntrySheet(
                 new PurchaseOrderForm({vendor}, products, std::nullopt, std::nullopt), p);
         },
         Kind::Document},
        {"add serials",
         [=](QWidget* p) {
             // The 9 is the id of Lamp in `products`; change the two together.
             return new AddSerialsDialog(products, 9, p);
         }},
        {"serial picker",
         [](QWidget* p) {
             return new SerialPickerDialog(
                 QStringLiteral("Lamp"),
                 SerialChoice({QStringLiteral("SN1"), QStringLiteral("SN2")}, {}, 1), p);
         },
         Kind::Picker},
        {"template chooser",
         [](QWidget* p) {
             return new TemplateChooserDialog(InvoiceTemplate::classic, p);
         }},
        {"record payment",
         [=](QWidget* p) {
             return new RecordPaymentDialog(Money::fromUnits(50000), QStringLiteral("Amount"),
                                            noPayment, p);
         }},
        {"customer picker",
         [=](QWidget* p) { return new CustomerPickerDialog(customers, {}, {}, p); }, Kind::Picker},
        {"product picker",
         [=](QWidget* p) { return new ProductPickerDialog(products, {}, {}, {}, p); },
         Kind::Picker},
        {"date picker",
         [](QWidget* p) {
             return new DatePickerDialog(QDate(2026, 12, 16), QDate(2017, 1, 1),
                                         QDate(2026, 12, 16), {}, p);
         },
         Kind::Picker},
        {"invoice date range",
         [](QWidget* p) {
             return new InvoiceDateRangeDialog(std::nullopt, QDate(2017, 1, 1), QDate(2026, 12, 16),
                                               {}, p);
         },
         Kind::Picker},
        {"date range", [](QWidget* p) { return new DateRangeDialog(DateRange{}, p); },
         Kind::Picker},
        {"barcode", [](QWidget* p) { return new BarcodeDialog({}, p); }, Kind::Picker},
    };
}

// Enter belongs to the text in these editors, where it starts a new line, so they cannot stand for
// the last field that saves. Both classes are asked for because QPlainTextEdit does not derive
// from QTextEdit.
bool multiLine(const QWidget* w) {
    return qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The fields a person sees in the dialog, top to bottom, then left to right
// (rows of two fields side by side read left first).
QList<QWidget*> fieldsOnScreen(QDialog* dialog) {
    QList<QWidget*> fields;
    // Keeps only what Tab can really stop at. A widget with a focus proxy hands the focus on and
    // would never be seen holding it, and a child that is a window of its own, or sits in one, is
    // not part of this dialog's Tab round.
    for (QWidget* w : dialog->findChildren<QWidget*>())
        if (PageFocus::isField(w) && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus) && w->window() == dialog)
            fields << w;
    // Fields sit in different containers, so their own positions cannot be compared; mapping to
    // the dialog gives them one origin.
    const auto place = [dialog](const QWidget* w) {
        return w->mapTo(dialog, QPoint());
    };
    std::stable_sort(fields.begin(), fields.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = place(a), pb = place(b);
        // Tops up to 8 pixels apart count as one row, since controls of different height on a row
        // rarely start level. With tops at 100 and 105 the one further left comes first; with 100
        // and 109 the upper one does, wherever it stands.
        if (std::abs(pa.y() - pb.y()) > 8)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return fields;
}

// The field (or control) that holds the focus now, seen from outside: a
// drop-down or spin box holds it through its own editor.
QWidget* focused(QDialog* dialog) {
    QWidget* f = QApplication::focusWidget();
    // Climbs from an inner editor to the control that names it as its focus proxy. It stops at the
    // first field, below the dialog itself, or where the parent gives its focus to something else.
    while (f && f->parentWidget() && f->parentWidget() != dialog && !PageFocus::isField(f) &&
           f->parentWidget()->focusProxy() == f)
        f = f->parentWidget();
    // Covers a field that holds its editor without naming it as focus proxy, where the loop above
    // does not climb.
    if (f && !PageFocus::isField(f) && f->parentWidget() && PageFocus::isField(f->parentWidget()))
        f = f->parentWidget();
    // Null when nothing in the application has the focus, so callers must not use the result
    // unchecked.
    return f;
}

// Finds the question asked before typed work is dropped, or null when none is showing. Visibility
// counts because an answered question can stay a child of the dialog for a while after it closes.
// The dialog must not be null.
QDialog* confirmOver(QDialog* dialog) {
    for (QDialog* d : dialog->findChildren<QDialog*>())
        if (d->objectName() == QLatin1String("confirmDialog") && d->isVisible())
            return d;
    return nullptr;
}

}  // namespace

// Runs one test per row of cases() against a shared environment and fake server set up once. Each
// row opens its dialog afresh for every stage that closes it, sends keys through press(), and
// waits for the outcome instead of expecting it at once.
class DialogKeysTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared after the environment, so it is destroyed first; the stores are already gone by
    // then, reset in cleanupTestCase.
    std::unique_ptr<test::FakeHttpServer> m_server;
    std::unique_ptr<AppStores> m_stores;

    // A key as the platform delivers it: to the window in front.
    static void press(QDialog* dialog, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes to the active modal window even when `dialog` is another one, just as a
        // question on top would take it from a person. `dialog` is only the fallback, and
        // whichever is chosen must have been shown, or it has no window handle.
        QWidget* front = QApplication::activeModalWidget();
        if (!front)
            front = dialog;
        // The test presses keys much faster than a person, and a save key close behind another is
        // taken for a double press and swallowed. Clearing the last trigger lets Enter save right
        // after Ctrl+S without waiting.
        SaveShortcuts::forgetLastTrigger();
        QTest::keyClick(front->windowHandle(), key, mods);
        // Lets work queued by the key run before the caller looks. Slower results, such as a
        // server reply, still need waitUntil.
        QCoreApplication::processEvents();
    }

    // Opens a fresh instance of the row's dialog over a laptop-sized window.
    QDialog* open(const DialogCase& c, QWidget* window) {
        QDialog* dialog = c.make(window);
        // open() returns at once, where exec() would block here and no key could be sent.
        dialog->open();
        // Null tells the caller the dialog never came on screen; the caller checks it before
        // sending keys.
        if (!QTest::qWaitForWindowExposed(dialog))
            return nullptr;
        QTest::qWait(0);  // the dialog's own queued settling
        return dialog;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // Saves go to a server that refuses, so no dialog leaves its state.
        m_server = std::make_unique<test::FakeHttpServer>();
        // The refusal is in the body: the status is 200 but `success` is false. Dialogs that save
        // through the server therefore stay open, and Enter can be tried after Ctrl+S.
        m_server->reply(200, R"({"success":false,"message":"Not now"})");
        m_env->connectClient(m_server->baseUrl());
        m_stores = std::make_unique<AppStores>();
        m_stores->add(new AuthService);
        KeyboardShortcutService::init();
    }

    void cleanupTestCase() {
        // Takes things down in the reverse of initTestCase: the shortcuts first, then the stores,
        // while the environment and the server are still there.
        KeyboardShortcutService::dispose();
        m_stores.reset();
    }

    void everyDialogWorksByKeyboard_data() {
        QTest::addColumn<int>("row");
        const QList<DialogCase> all = cases();
        // A row carries only its index; the test builds the table again and looks up the same
        // place.
        for (int i = 0; i < all.size(); ++i) QTest::newRow(all[i].name) << i;
    }

    void everyDialogWorksByKeyboard() {
        QFETCH(int, row);
        // Copied, because the list is a temporary that is gone after this line.
        const DialogCase c = cases().at(row);
        // Outlives `dialog` below. When a failed check leaves the function early, a dialog still
        // parented to this window is deleted with it.
        QWidget window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Opens on its first field; a chooser without fields on a control of its own.
        QPointer<QDialog> dialog = open(c, &window);
        // The QPointer turns null when a dialog deletes itself, which is why later checks read a
        // null `dialog` as closed.
        QVERIFY(dialog);
        const QList<QWidget*> fields = fieldsOnScreen(dialog);
        // The window system hands over the focus some time after the window is exposed, so the
        // first field is compared only once something has it.
        QVERIFY(test::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
        if (!fields.isEmpty())
            QCOMPARE(focused(dialog), fields.first());
        else
            QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        // The frame counts the title bar too, so the whole dialog has to fit the height of the
        // window it opens over.
        QVERIFY(dialog->frameGeometry().height() <= 768);

        // Tab reaches every field, top to bottom, lines included.
        QList<QWidget*> visited;
        // Notes a field the first time it has the focus, then presses Tab; buttons in between are
        // passed over. With three fields in a row, three rounds fill the list. The limit of 200
        // ends the loop when Tab cannot reach a field, and the comparison below then fails.
        for (int i = 0; i < 200 && visited.size() < fields.size(); ++i) {
            QWidget* now = focused(dialog);
            if (fields.contains(now) && !visited.contains(now))
                visited << now;
            press(dialog, Qt::Key_Tab);
        }
        // Compares order as well as content, so a field reached too early fails just like one
        // never reached.
        QCOMPARE(visited, fields);

        // Untouched, Escape cancels at once.
        press(dialog, Qt::Key_Escape);
        QVERIFY(test::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
        if (dialog)  // a picker deletes itself on closing
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        // Deleting null does nothing, so this suits both a dialog that is merely hidden and one
        // that has already deleted itself.
        delete dialog.data();

        dialog = open(c, &window);
        QVERIFY(dialog);
        // The fields must be read again: those in `fields` belonged to the dialog just deleted.
        const QList<QWidget*> again = fieldsOnScreen(dialog);
        QAbstractButton* save = DialogKeys::saveButton(dialog);
        // Without a save button the spy still needs an object and a signal, so it watches the
        // dialog's own accepted(). The signals are given as strings because the two classes are
        // chosen at run time. The spies keep their counts even if the dialog deletes itself.
        QSignalSpy pressed(save ? static_cast<QObject*>(save) : dialog.data(),
                           save ? SIGNAL(clicked(bool)) : SIGNAL(accepted()));
        // Some saves may accept the dialog without a click on the button, so both signals count as
        // a save. One key can raise both, for a total of 2, so the checks below ask for growth and
        // not for an exact number.
        QSignalSpy accepted(dialog.data(), &QDialog::accepted);

        // Typed into, Escape asks before dropping it; "Keep editing" keeps it.
        QWidget* text = nullptr;
        // The `!text` test keeps the first match, the topmost text input. It stays null in a
        // dialog of drop-downs or check boxes, and the Escape question is then not tried.
        for (QWidget* f : again)
            if (PageFocus::isTextInput(f) && !text)
                text = f;
        if (text && c.kind != Kind::Picker) {
            text->setFocus();
            // A digit is accepted by number fields, which refuse letters, as well as by plain text
            // fields.
            press(dialog, Qt::Key_1);
            press(dialog, Qt::Key_Escape);
            QDialog* ask = nullptr;
            // The lambda stores what it finds, so once the wait succeeds `ask` is the visible
            // question.
            QVERIFY(test::waitUntil([&] { return (ask = confirmOver(dialog)) != nullptr; }));
            // The question is now the modal window in front, so this second Escape answers it and
            // must leave the dialog beneath open.
            press(ask, Qt::Key_Escape);
            QVERIFY(test::waitUntil([&] { return !confirmOver(dialog); }));
            QVERIFY(dialog && dialog->isVisible());
        }
        // The steps below start from the save button, so a dialog without one ends its row here.
        if (!save) {
            delete dialog.data();
            return;
        }

        // Ctrl+S presses the save button, from whichever field.
        (again.isEmpty() ? static_cast<QWidget*>(dialog) : again.first())->setFocus();
        press(dialog, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::waitUntil([&] { return pressed.size() + accepted.size() > 0; }));

        // Enter in the last single-line field saves too.
        QWidget* last = nullptr;
        if (dialog)  // a picker deletes itself once it has its answer
            for (QWidget* f : fieldsOnScreen(dialog))
                if (!multiLine(f))
                    last = f;
        // The order of these conditions matters. Ctrl+S may have closed or deleted the dialog, and
        // the button with it, so `save` is touched only after the dialog is known to be alive. A
        // disabled button, as during a save still running, would ignore Enter.
        if (c.kind == Kind::Form && last && dialog && dialog->isVisible() && save->isEnabled()) {
            // Ctrl+S has already been counted, so Enter must raise the total: from 1, say, to at
            // least 2.
            const qsizetype before = pressed.size() + accepted.size();
            last->setFocus();
            press(dialog, Qt::Key_Return);
            QVERIFY(test::waitUntil([&] { return pressed.size() + accepted.size() > before; }));
        }
        delete dialog.data();

        // A picker holds no work: typed into its search, Escape still closes it.
        if (c.kind == Kind::Picker && text) {
            // `text` pointed into a dialog deleted by now; it only tells that there is a text
            // input and must not be dereferenced. The key below goes in without setFocus, relying
            // on the picker opening with the focus on its first field, as checked above.
            dialog = open(c, &window);
            QVERIFY(dialog);
            press(dialog, Qt::Key_1);
            press(dialog, Qt::Key_Escape);
            QVERIFY(test::waitUntil([&] { return !dialog || !dialog->isVisible(); }));
            // confirmOver needs a live dialog, so the null test comes first. A picker that closed
            // by deleting itself passes.
            QVERIFY(!dialog || !confirmOver(dialog));
            delete dialog.data();
        }
    }
};

QTEST_MAIN(DialogKeysTest)

}  // namespace test_dialog_keys

#include "test_dialog_keys.moc"
