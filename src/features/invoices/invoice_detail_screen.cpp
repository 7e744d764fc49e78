/*
 * Shows one invoice with its lines and totals, and runs what can be done with it: printing,
 * payment, credit note, editing, deletion and e-invoice entries. The invoice lives in
 * InvoicesProvider; its changed signal runs rebuild(), which shows the document, the loading state
 * or the failure. Actions therefore change the store and let the signal redraw the screen. Most of
 * them are coroutines, which copy the invoice and hold the screen or store by QPointer, because
 * either can change or go away during a wait.
 */
#include "features/invoices/invoice_detail_screen.h"

#include "core/models/invoice_detail_display.h"
#include "core/pdf/document_output.h"
#include "core/pdf/thermal_receipt.h"
#include "core/platform/clock.h"
#include "core/providers/invoices_provider.h"
#include "core/services/invoice_documents.h"
#include "core/services/item_field_defs.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/rbac.h"
#include "core/utils/run_quietly.h"
#include "features/business/einvoice_actions.h"
#include "features/business_plus/invoice_profit_sheet.h"
#include "features/invoices/invoice_detail_dialogs.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/routes/route_arguments.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <climits>

// The base class is initialised before m_deps, so it gets `deps` before the move empties it. An id
// is taken only from 1 to INT_MAX: 0 or 2147483648 leaves m_id empty, and then nothing is loaded
// and no retry is offered.
InvoiceDetailScreen::InvoiceDetailScreen(QVariant argument, Deps deps, QWidget* parent)
    : DocumentDetailScreen({QStringLiteral("Invoice #"), QStringLiteral("invoiceActions"),
                            QStringLiteral("invoiceDetailScroll")},
                           deps, parent),
      m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("InvoiceDetailScreen"));
    // The argument is read once; a later change of it is not looked at.
    if (const auto id = route_args::invoiceId(argument); id && *id > 0 && *id <= INT_MAX)
        m_id = int(*id);
    // A store passed in by the caller wins over the shared one. Both may be missing, which is why
    // the methods below test the pointer before using it.
    if (!m_deps.store)
        if (AppStores* all = AppStores::current())
            m_deps.store = all->find<InvoicesProvider>();
    if (m_deps.store)
        connect(m_deps.store, &ListStore::changed, this, &InvoiceDetailScreen::rebuild);
    // Gives the screen a state to show before the store's first signal.
    rebuild();
}

// The pointer leads into the store's own data and may not outlive the next change there. Code that
// waits must copy the invoice first.
const Invoice* InvoiceDetailScreen::shown() const {
    if (!m_deps.store || !m_deps.store->selectedInvoice())
        return nullptr;
    return &*m_deps.store->selectedInvoice();
}

void InvoiceDetailScreen::showEvent(QShowEvent* event) {
    DocumentDetailScreen::showEvent(event);
    // Runs at every show, ahead of the m_started test, unlike the invoice itself.
    runQuietly([]() -> QCoro::Task<> {
        co_await ItemFieldDefs::load();
    }());
    if (m_started)
        return;
    // Qt sends a show event each time the widget reappears; the flag limits the automatic load to
    // the first one.
    m_started = true;
    if (m_id)
        reload();
}

// Only starts the load. The outcome arrives through the store's changed signal, so there is no
// result to handle here.
void InvoiceDetailScreen::reload() {
    if (!m_id || !m_deps.store)
        return;
    QPointer<InvoicesProvider> store(m_deps.store);
    const int id = *m_id;
    // The pointer and id are passed as parameters rather than captured: parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda at the end of the
    // statement.
    runQuietly([](QPointer<InvoicesProvider> s, int i) -> QCoro::Task<> {
        if (s)
            co_await s->loadInvoice(i);
    }(store, id));
}

void InvoiceDetailScreen::retry() {
    reload();
}

// The order of the tests matters: a selected invoice comes first, so it stays on screen while it
// is being reloaded, and the loading state appears only when there is nothing to show. An error is
// considered last.
void InvoiceDetailScreen::rebuild() {
    const Invoice* invoice = shown();
    titleLabel()->setText(translateUiText(QStringLiteral("Invoice #")) +
                          (invoice ? invoice->invoiceNumber : QString()));
    if (invoice) {
        showDocument();
        return;
    }
    if (m_deps.store && m_deps.store->isLoadingDetail()) {
        showLoading();
        return;
    }
    const QString detailError = m_deps.store ? m_deps.store->detailError() : QString();
    // Left empty without an id, as reload() would then do nothing.
    std::function<void()> onRetry;
    if (m_id)
        onRetry = [this] {
            retry();
        };
    showFailed(detailError.isEmpty() ? QStringLiteral("Invoice not found.") : detailError,
               std::move(onRetry));
}

// Lists the actions particular to invoices. The profit and e-invoice entries are added only when
// there is an id, which is what allows the profit action to dereference m_id later without a test.
QList<DocumentDetailScreen::Action> InvoiceDetailScreen::extraActions() {
    QList<Action> actions{{"thermalPrint", "Thermal Print", Glyph::Receipt, [this] {
                               return thermalPrint();
                           }}};
    addEditAndDelete(actions,
                     Action{"editInvoice", "Edit Invoice", Glyph::Pencil,
                            [this] {
                                return editInvoice();
                            }},
                     Action{"deleteInvoice", "Delete Invoice", Glyph::Trash, [this] {
                                return deleteInvoice();
                            }});
    // What the invoice earned, for those who see the reports.
    if (m_id && Rbac::can(role(), Permission::viewReports))
        actions << Action{"invoiceProfit", "Profit on this invoice", Glyph::Chart, [this] {
                              return showInvoiceProfitSheet(this, *m_id);
                          }};
    // The e-invoice and e-way bill files and numbers, for those who work
    // with GST returns.
    if (m_id && Rbac::can(role(), Permission::viewGstReports))
        actions << Action{"einvoiceMenu", "e-Invoice / e-Way Bill", Glyph::Barcode, [this] {
                              return showEInvoiceMenu();
                          }};
    return actions;
}

// Built at the first call and reused afterwards; the screen owns it as its parent. Its entries
// look at m_id when triggered, not when the menu is built.
QMenu* InvoiceDetailScreen::einvoiceMenu() {
    if (m_einvoiceMenu)
        return m_einvoiceMenu;
    m_einvoiceMenu = new QMenu(this);
    m_einvoiceMenu->setObjectName(QStringLiteral("einvoiceMenu"));
    // The export calls take a list of ids, so the single invoice is wrapped in one.
    auto ids = [this] {
        return m_id ? QList<int>{*m_id} : QList<int>{};
    };
    m_einvoiceMenu->addAction(translateUiText(QStringLiteral("e-Invoice JSON")), this, [this, ids] {
        if (m_id)
            const QCoro::Task<> run = EInvoiceActions::exportEInvoiceJson(this, ids());
    });
    m_einvoiceMenu->addAction(
        translateUiText(QStringLiteral("e-Way Bill JSON")), this, [this, ids] {
            if (m_id)
                const QCoro::Task<> run = EInvoiceActions::exportEwayBillJson(this, ids());
        });
    // An entry the server saved reloads the invoice, which now prints it.
    using Entry = QCoro::Task<bool> (*)(QWidget*, int);
    // Shared by the two entries that differ only in the function they call. That works because
    // both have the signature described by Entry.
    auto enter = [this](Entry entry) {
        if (!m_id)
            return;
        // The inner lambda captures nothing and gets all it needs as parameters, which live in the
        // coroutine's frame. The task goes on after `run` is dropped at the end of this call.
        const QCoro::Task<> run = [](QPointer<InvoiceDetailScreen> self, int id,
                                     Entry e) -> QCoro::Task<> {
            auto saved = e(self, id);
            // The wait comes first and `self` is tested after it, so a screen closed during the
            // entry is not touched. A result of false skips the reload.
            if (co_await std::move(saved) && self)
                self->reload();
        }(this, *m_id, entry);
    };
    m_einvoiceMenu->addAction(translateUiText(QStringLiteral("Enter IRN")), this,
                              [enter] { enter(&EInvoiceActions::enterIrn); });
    m_einvoiceMenu->addAction(translateUiText(QStringLiteral("Enter e-way bill no.")), this,
                              [enter] { enter(&EInvoiceActions::enterEwayBill); });
    return m_einvoiceMenu;
}

// popup() returns at once, so this task is finished while the menu is still open.
QCoro::Task<> InvoiceDetailScreen::showEInvoiceMenu() {
    QMenu* menu = einvoiceMenu();
    const QToolButton* button = action(QStringLiteral("einvoiceMenu"));
    // The menu opens at the button's lower left corner: for a button 32 pixels high that is its
    // point (0, 32). Without such a button it opens at the mouse pointer.
    menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
    co_return;
}

// Dereferences shown() untested, so it may run only while an invoice is selected; rebuild() checks
// that before it calls showDocument().
void InvoiceDetailScreen::buildContent(QVBoxLayout* column) {
    const Invoice& inv = *shown();
    // Cleared because each build creates new buttons: an unpaid invoice sets only the pay button,
    // a paid one only the credit button.
    m_payButton = nullptr;
    m_creditButton = nullptr;

    // Header card: party, status, number, date, mode.
    QVBoxLayout* header = addPartyCard(
        column, inv.partyName,
        {inv.partyPhone, inv.partyGstin.isEmpty() ? QString() : "GSTIN: " + inv.partyGstin},
        badge(inv.paymentStatus, ui::toneOf(InvoiceDetailDisplay::statusTone(inv.paymentStatus)),
              nullptr, AppTheme::BadgeShape::Outlined));
    addFacts(header,
             {{QStringLiteral("Invoice No"), inv.invoiceNumber},
              {QStringLiteral("Date"), inv.date},
              {QStringLiteral("Payment"), inv.paymentMode}},
             false);

    // Lines and totals.
    QVBoxLayout* lines = addItemsCard(column);
    // The labels below need the card itself as their parent, and addItemsCard() returns only its
    // layout.
    QWidget* linesCard = lines->parentWidget();
    for (const InvoiceItem& item : inv.items) {
        // Stays empty for an item with neither a description nor serial numbers; with both, the
        // description comes first.
        QList<QLabel*> notes;
        if (!item.description.isEmpty()) {
            QLabel* d = mutedText(item.description, linesCard, 11);
            QFont f = d->font();
            f.setItalic(true);
            d->setFont(f);
            notes << d;
        }
        if (!item.serialNos.isEmpty())
            notes << mutedText(QStringLiteral("S/N: ") + item.serialNos, linesCard, 11);
        addItemLine(lines, QStringLiteral("invoiceLine"), item.productName,
                    InvoiceDetailDisplay::lineSubtitle(item),
                    CurrencyUtils::format(item.totalAmount.toDouble()), notes);
    }
    lines->addWidget(divider(linesCard));
    for (const InvoiceDetailDisplay::TotalRow& t : InvoiceDetailDisplay::totals(inv)) {
        // Such a row only asks for a rule between the totals; its label and value are not used.
        if (t.divider) {
            lines->addWidget(divider(linesCard));
            continue;
        }
        addTotalLine(lines, t.label, t.value, t.bold,
                     t.tone ? std::optional(ui::toneOf(*t.tone)) : std::nullopt);
    }

    QWidget* content = column->parentWidget();
    // Each key of the next step works in every state: the button shown
    // takes its own, the other says why there is nothing to do.
    if (!inv.isPaid()) {
        m_payButton = addPayButton(column, [this] { return recordPayment(); });
        sayWhyNot(content, DocumentKey::CreditNote,
                  QStringLiteral("A sales return is made on a paid invoice: record its payment "
                                 "first (Ctrl+R)."));
    } else {
        sayWhyNot(content, DocumentKey::RecordPayment,
                  QStringLiteral("Nothing is due on this invoice: it is paid in full."));
        m_creditButton =
            new QPushButton(glyphs::icon(Glyph::Swap, AppTheme::tone(AppTheme::Tone::Warning), 18),
                            buttonText(QStringLiteral("Sales Return / Credit Note")), content);
        m_creditButton->setObjectName(QStringLiteral("creditNote"));
        giveKey(m_creditButton, DocumentKey::CreditNote,
                QStringLiteral("Sales Return / Credit Note"));
        AppTheme::setButtonVariant(m_creditButton, AppTheme::ButtonVariant::Outlined);
        AppTheme::setButtonTone(m_creditButton, AppTheme::Tone::Warning);
        // createCreditNote() lets errors of its own steps escape, so it is started through
        // runShowingErrors() instead of being called directly.
        connect(m_creditButton, &QPushButton::clicked, this,
                [this] { runShowingErrors(this, [this] { return createCreditNote(); }); });
        column->addWidget(m_creditButton);
    }
}

// ---- Documents -----------------------------------------------------------------------

QString InvoiceDetailScreen::pdfName() const {
    const Invoice* current = shown();
    return current ? current->invoiceNumber : QString();
}

// Not a coroutine itself: it passes on the task it is given, so the AppError is thrown at the call
// and not when the task is awaited.
QCoro::Task<QByteArray> InvoiceDetailScreen::renderPdf() {
    const Invoice* current = shown();
    if (!current)
        throw AppError(QStringLiteral("The invoice is no longer open."));
    return InvoiceDocuments::salesInvoicePdf(*current, business());
}

QCoro::Task<> InvoiceDetailScreen::thermalPrint() {
    const Invoice* current = shown();
    // Refuses a second print while one is running, since the busy flag is not cleared until the
    // end.
    if (isBusy() || !current)
        co_return;
    // A copy, because the store may replace its selected invoice while the receipt is being made.
    const Invoice invoice = *current;
    QPointer<InvoiceDetailScreen> self(this);
    setBusy(true);
    // The error is kept until after the try block, so that one test of `self` covers success and
    // failure alike, and setBusy(false) is reached on both ways.
    std::exception_ptr failure;
    try {
        const InvoiceDocuments::ThermalSettings settings = InvoiceDocuments::thermalSettings();
        const auto businessInfo = business();
        const QByteArray bytes =
            co_await InvoiceDocuments::thermalReceiptPdf(invoice, businessInfo, settings);
        // If the screen was closed while the receipt was being made, nothing is sent to the
        // printer.
        if (!self)
            co_return;
        const ThermalReceipt::RollPaper paper = ThermalReceipt::paperFor(settings.paperSize);
        co_await DocumentOutput::current().printRoll(bytes, invoice.invoiceNumber, paper.widthMm,
                                                     paper.marginMm);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        showErrorSnackBar(self, failure, QStringLiteral("Thermal print error: "));
    setBusy(false);
}

// ---- Payment, credit note, edit, delete -------------------------------------------------

QCoro::Task<> InvoiceDetailScreen::recordPayment() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoicesProvider> store(m_deps.store);
    // Runs when the dialog submits, perhaps long after this point, so it holds the store weakly
    // and copies the id. Throwing reports the vanished store to the dialog as a failed request.
    PaymentDialog::Submit submit = [store, id = invoice.id](Money amount,
                                                            QString mode) -> QCoro::Task<> {
        if (!store)
            throw AppError(QStringLiteral("The invoice is no longer open."));
        // Taken at the moment of sending, so a dialog left open past midnight records the new day,
        // in the form yyyy-MM-dd.
        const QString date = Clock::today().toString(Qt::ISODate);
        co_await store->recordPayment(id, mode, date, amount);
    };
    auto asking = PaymentDialog::ask(new PaymentDialog(invoice.dueAmount, submit, window()));
    const auto recorded = co_await std::move(asking);
    // Empty when no payment was recorded, and then nothing goes to Tally. Only local copies are
    // used after the wait, so the screen need not exist any more.
    if (recorded)
        runQuietly(
            TallyAutoPush::payment(true, recorded->mode, invoice.partyName, recorded->amount));
}

QCoro::Task<> InvoiceDetailScreen::createCreditNote() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    QPointer<InvoicesProvider> store(m_deps.store);
    CreditNoteDialog::Submit submit =
        [store, id = invoice.id](QString reason) -> QCoro::Task<CreatedCreditNote> {
        if (!store)
            throw AppError(QStringLiteral("The invoice is no longer open."));
        co_return co_await store->createCreditNote(id, reason);
    };
    QPointer<InvoiceDetailScreen> self(this);
    // Its parent is the window, which may be destroyed during the wait and take the dialog with
    // it; the QPointer then turns null.
    QPointer<CreditNoteDialog> dialog =
        new CreditNoteDialog(invoice.invoiceNumber, submit, window());
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    // Both are copied out before the dialog is deleted, since note() returns a reference into it.
    const QString reason = dialog->reason();
    const CreatedCreditNote note = dialog->note();
    delete dialog.data();
    // Tested only after the deletion, so a cancelled dialog is freed too.
    if (result != QDialog::Accepted)
        co_return;
    // The Tally push and the store's reload come before the test of `self`: they concern the data
    // and go ahead even if the screen was closed. Only the message needs the screen.
    runQuietly(TallyAutoPush::returnNote(true, reason, invoice.partyName, invoice.totalAmount));
    if (store)
        co_await store->loadInvoice(invoice.id);
    if (!self)
        co_return;
    MessageBar::show(self,
                     QStringLiteral("Credit note %1 created. Stock restored.").arg(note.number),
                     QColor::fromRgba(MessageBar::kGreen));
}

QCoro::Task<> InvoiceDetailScreen::editInvoice() {
    const Invoice* current = shown();
    if (!current)
        co_return;
    // The same copy serves the lock check and the editor, so both see one state of the invoice
    // even if the store changes in between.
    const Invoice invoice = *current;
    QPointer<InvoiceDetailScreen> self(this);
    const auto reason = InvoiceDetailDisplay::lockReason(invoice);
    const bool refused =
        co_await refuseWhenLocked(QStringLiteral("Invoice Locked"), reason, QStringLiteral("OK"));
    // A locked invoice ends here, before the editor opens. `self` is tested as well, because the
    // wait may have outlived the screen.
    if (refused || !self)
        co_return;
    const auto value = QVariant::fromValue(invoice);
    const bool saved = co_await openEditor(QStringLiteral("/invoices/add"), value);
    // Leaving the editor without saving causes no reload.
    if (self && saved && m_id)
        reload();
}

QCoro::Task<> InvoiceDetailScreen::deleteInvoice() {
    const Invoice* current = shown();
    if (!current || !m_deps.store)
        co_return;
    const Invoice invoice = *current;
    const QString text = InvoiceDetailDisplay::deleteQuestion(invoice);
    // A paid invoice is not deleted from here: the text is shown as a notice with a single button,
    // and the method ends without a request.
    if (invoice.isPaid()) {
        co_await showNotice(this, QStringLiteral("Delete Invoice"), text, QStringLiteral("Cancel"));
        co_return;
    }
    QPointer<InvoicesProvider> store(m_deps.store);
    // Named first: g++ 12 mishandles a lambda written inside co_await.
    std::function<QCoro::Task<>()> removing = [store, id = invoice.id]() -> QCoro::Task<> {
        if (!store)
            throw AppError(QStringLiteral("The invoice is no longer open."));
        co_await store->remove(id);
    };
    QCoro::Task<> asking =
        confirmAndDelete(QStringLiteral("Delete Invoice"), text, std::move(removing));
    co_await std::move(asking);
}
