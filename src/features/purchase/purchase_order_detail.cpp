/*
 * Shows one purchase order in a modal sheet and runs the work that can be done on it. The body
 * fetches the order, stores it with the permitted actions in the sheet, and builds the cards from
 * that shared state; each button calls back into a coroutine of the sheet. Most of these wait for
 * a dialog or a page and then call refresh(), which reads the order again before the list behind
 * is reloaded. Since the sheet can be destroyed during any wait, the coroutines hold a QPointer to
 * it and test that before going on.
 */
#include "features/purchase/purchase_order_detail.h"

#include "core/repositories/purchase_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "features/parties/vendor_advance_dialog.h"
#include "features/purchase/purchase_order_payment_dialog.h"
#include "features/purchase/purchase_order_receipt_dialog.h"
#include "features/purchase/purchase_order_return_dialog.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/document_detail_screen.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace display = purchase_order_display;

namespace {

// The result is empty when there are no stores or no AuthService among them, so actionsFor must
// cope with an unknown role.
std::optional<QString> signedInRole() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return auth ? auth->role() : std::nullopt;
}

QString money(const Money& m) {
    return CurrencyUtils::format(m.toDouble());
}

QLabel* muted(const QString& text, QWidget* parent) {
    QLabel* l = ui::plainLabel(text, parent);
    l->setWordWrap(true);
    AppTheme::setTextTone(l, AppTheme::Tone::Muted);
    return l;
}

// The icon is painted in a fixed colour, so it has to be chosen together with the button style:
// the on-brand colour over a filled button, the brand colour inside an outlined one.
QPushButton* actionButton(const QString& text, Glyph glyph, bool filled, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setIcon(glyphs::icon(
        glyph,
        filled ? AppTheme::named(AppTheme::Named::OnBrand) : AppTheme::tone(AppTheme::Tone::Brand),
        18));
    if (!filled)
        AppTheme::setButtonVariant(b, AppTheme::ButtonVariant::Outlined);
    return b;
}

}  // namespace

// The order's page inside the sheet: the detail body's loading, failure with
// Retry and cards, over the sheet's order and actions.
class OrderDetailBody : public DocumentDetailScreen {
public:
    explicit OrderDetailBody(PurchaseOrderDetailSheet* sheet)
        : DocumentDetailScreen({translateUiText(QStringLiteral("Purchase Order")), QString(),
                                QStringLiteral("detailScroll"), true},
                               {}, sheet),
          m_sheet(sheet) {
        // A refresh shows the spinner until the order is read again.
        setDocumentLoader(
            [sheet]() -> QCoro::Task<Apply> {
                // Counted before the request goes out, so a fetch that fails is counted too.
                ++sheet->m_loads;
                PurchaseOrderDetail d =
                    co_await PurchaseRepository::instance().getPurchaseOrder(sheet->m_orderId);
                // The fetched order is not written to the sheet here but in the returned function.
                // That function sets the order and its actions together, so the buttons cannot
                // belong to a different reading of the order than the figures. The role is asked
                // for again at that moment.
                co_return [sheet, d = std::move(d)] {
                    sheet->m_detail = d;
                    sheet->m_actions = display::actionsFor(d, signedInRole());
                };
            },
            false);
    }

    QCoro::Task<> load() { return loadDocument(); }

protected:
    // Nothing clears m_detail once it is set, so this stays true after the first successful load,
    // even while a later one is running or has failed.
    bool hasDocument() const override { return m_sheet->m_detail.has_value(); }
    void buildContent(QVBoxLayout* column) override;

private:
    void addActions(QVBoxLayout* column);
    void addFigures(QVBoxLayout* column, const PurchaseOrder& order);
    void addBills(QVBoxLayout* column, const QList<PurchaseBill>& bills);

    PurchaseOrderDetailSheet* m_sheet;
};

// Needs a loaded order, as m_detail is dereferenced without a test. The references point into the
// sheet's own copy, so they serve only while the cards are being built; handlers that run later
// must capture values or the sheet.
void OrderDetailBody::buildContent(QVBoxLayout* column) {
    const PurchaseOrderDetail& d = *m_sheet->m_detail;
    const PurchaseOrder& o = d.order;
    // Everything the sheet shows sits in one page: the tests and the keyboard
    // reach the order's buttons through it.
    auto* page = new QWidget(column->parentWidget());
    // m_content is a QPointer and turns null by itself when this page is deleted. button() relies
    // on that between two builds.
    m_sheet->m_content = page;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    column->addWidget(page);

    auto* corner = new QWidget(page);
    auto* ch = new QHBoxLayout(corner);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(purchase_order_ui::statusBadge(display::detailStatus(o), corner), 0,
                  Qt::AlignTop);
    auto* close = new QPushButton(translateUiText(QStringLiteral("Close")), corner);
    close->setObjectName(QStringLiteral("closeButton"));
    AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
    connect(close, &QPushButton::clicked, m_sheet, &QDialog::reject);
    ch->addWidget(close, 0, Qt::AlignTop);
    const QString delivery =
        o.deliveryDate.isEmpty() ? QString() : QStringLiteral("Delivery: ") + o.deliveryDate;
    // An order without a delivery date passes an empty second line rather than a bare "Delivery: "
    // caption.
    QVBoxLayout* party = addPartyCard(
        v, o.vendorName, {o.orderNumber + QStringLiteral(" • ") + o.date, delivery}, corner);
    // The shared party card names its label partyName; here it is found under that name and
    // renamed, so anything looking for it on this sheet must ask for vendorName.
    if (QLabel* name = party->parentWidget()->findChild<QLabel*>(QStringLiteral("partyName")))
        name->setObjectName(QStringLiteral("vendorName"));
    addActions(party);

    addFigures(v, o);

    QVBoxLayout* items = addItemsCard(v);
    items->parentWidget()->setObjectName(QStringLiteral("itemsCard"));
    for (const PurchaseOrderLine& line : d.items)
        addItemLine(items, QStringLiteral("orderLine"), line.title(), display::lineQuantities(line),
                    money(line.total), {mutedText(display::linePrice(line), nullptr, 12)});

    addBills(v, d.linkedInvoices);

    if (!o.notes.isEmpty()) {
        QVBoxLayout* notes = addCard(v);
        notes->parentWidget()->setObjectName(QStringLiteral("notesCard"));
        notes->addWidget(weightedText(translateUiText(QStringLiteral("Notes")),
                                      notes->parentWidget(), QFont::Bold));
        QLabel* text = ui::plainLabel(o.notes, notes->parentWidget());
        text->setWordWrap(true);
        notes->addWidget(text);
    }
}

// Adds one button for each permitted action, in a fixed order, to a row at the foot of the party
// card. What is permitted was settled by the loader, so this method makes no checks of its own.
// With no action permitted the row holds only its stretch.
void OrderDetailBody::addActions(QVBoxLayout* card) {
    QWidget* frame = card->parentWidget();
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto add = [&](const QString& text, Glyph glyph, bool filled,
                         std::function<QCoro::Task<>()> work) {
        QPushButton* b = actionButton(text, glyph, filled, frame);
        // The sheet, not the button, is the context and the captured object, so the work started
        // by a click does not lean on a button that the next refresh may replace. The work is
        // copied into the handler because the parameter ends with this call.
        connect(b, &QPushButton::clicked, m_sheet,
                [sheet = m_sheet, work] { runShowingErrors(sheet, work); });
        buttons->addWidget(b);
    };
    const display::OrderActions& can = m_sheet->m_actions;
    PurchaseOrderDetailSheet* sheet = m_sheet;
    if (can.receive)
        add(translateUiText(QStringLiteral("Receive Goods")), Glyph::Box, true,
            [sheet] { return sheet->receiveGoods(); });
    if (can.purchaseReturn)
        add(translateUiText(QStringLiteral("Purchase Return")), Glyph::Swap, false,
            [sheet] { return sheet->purchaseReturn(); });
    if (can.payAdvance)
        add(translateUiText(QStringLiteral("Pay Advance")), Glyph::Wallet, false,
            [sheet] { return sheet->payAdvance(); });
    if (can.edit)
        add(translateUiText(QStringLiteral("Edit")), Glyph::Pencil, false,
            [sheet] { return sheet->edit(); });
    if (can.remove)
        add(translateUiText(QStringLiteral("Delete")), Glyph::Trash, false,
            [sheet] { return sheet->remove(); });
    buttons->addStretch(1);
    card->addLayout(buttons);
}

// Both figures get a stretch of 1 and so share the width equally. Their object names are the
// handles by which the value labels can be found.
void OrderDetailBody::addFigures(QVBoxLayout* column, const PurchaseOrder& o) {
    QVBoxLayout* card = addCard(column);
    QWidget* frame = card->parentWidget();
    auto* fh = new QHBoxLayout;
    const auto figure = [&](const QString& caption, const QString& value, const QString& name,
                            bool blue) {
        auto* box = new QVBoxLayout;
        box->addWidget(muted(caption, frame));
        QLabel* l = ui::plainLabel(value, frame);
        l->setObjectName(name);
        AppTheme::setFontSize(l, 18, QFont::Bold);
        if (blue)
            AppTheme::setTextTone(l, AppTheme::Tone::Brand);
        box->addWidget(l);
        fh->addLayout(box, 1);
    };
    figure(translateUiText(QStringLiteral("Order Total")), money(o.total),
           QStringLiteral("orderTotal"), false);
    figure(translateUiText(QStringLiteral("Available Vendor Advance")), money(o.availableAdvance),
           QStringLiteral("availableAdvance"), true);
    card->addLayout(fh);
}

// Adds a card for the linked bills even when there are none, with a line saying so. Each bill
// becomes a small grid: number and total in the first row, subtitle in the second, buttons across
// both columns in the third.
void OrderDetailBody::addBills(QVBoxLayout* column, const QList<PurchaseBill>& linked) {
    QVBoxLayout* bv = addCard(column);
    QWidget* bills = bv->parentWidget();
    bills->setObjectName(QStringLiteral("billsCard"));
    bv->addWidget(
        weightedText(translateUiText(QStringLiteral("Linked Vendor Bills")), bills, QFont::Bold));
    if (linked.isEmpty())
        bv->addWidget(muted(translateUiText(QStringLiteral("No vendor bill created yet.")), bills));
    PurchaseOrderDetailSheet* sheet = m_sheet;
    for (const PurchaseBill& bill : linked) {
        QFrame* card = ui::card(bills);
        card->setObjectName(QStringLiteral("billCard"));
        auto* cv = new QGridLayout(card);
        cv->setContentsMargins(12, 8, 12, 8);
        QLabel* number = ui::plainLabel(bill.invoiceNumber, card);
        AppTheme::setFontSize(number, 13, QFont::DemiBold);
        cv->addWidget(number, 0, 0);
        QLabel* subtitle = muted(display::billSubtitle(bill), card);
        subtitle->setObjectName(QStringLiteral("billSubtitle"));
        cv->addWidget(subtitle, 1, 0);
        QLabel* total = ui::plainLabel(money(bill.total), card);
        AppTheme::setFontSize(total, 13, QFont::Bold);
        cv->addWidget(total, 0, 1, Qt::AlignRight);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* open = new QPushButton(translateUiText(QStringLiteral("Open Bill")), card);
        AppTheme::setButtonVariant(open, AppTheme::ButtonVariant::Text);
        // The bill is captured by value: the list it comes from lies inside m_detail, which a
        // refresh overwrites.
        connect(open, &QPushButton::clicked, sheet, [sheet, bill] {
            runShowingErrors(sheet, [sheet, bill] { return sheet->openBill(bill); });
        });
        actions->addWidget(open);
        // Payment is offered only while something is owed. A bill with 250 due gets both buttons;
        // one with 0 due, or a negative due amount, gets Open Bill alone.
        if (bill.dueAmount > Money()) {
            auto* pay = new QPushButton(translateUiText(QStringLiteral("Record Payment")), card);
            AppTheme::setButtonVariant(pay, AppTheme::ButtonVariant::Text);
            connect(pay, &QPushButton::clicked, sheet, [sheet, bill] {
                runShowingErrors(sheet, [sheet, bill] { return sheet->recordPayment(bill); });
            });
            actions->addWidget(pay);
        }
        cv->addLayout(actions, 2, 0, 1, 2);
        bv->addWidget(card);
    }
}

// The hooks are moved into m_list before the body is made and the first load starts. That load
// goes straight to the body and not through refresh(), which would call the list's reload hook as
// well.
PurchaseOrderDetailSheet::PurchaseOrderDetailSheet(int orderId, PurchaseOrderListHooks list,
                                                   QWidget* parent)
    : QDialog(parent), m_orderId(orderId), m_list(std::move(list)) {
    setObjectName(QStringLiteral("purchaseOrderDetail"));
    setWindowTitle(translateUiText(QStringLiteral("Purchase Order")));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new OrderDetailBody(this);
    outer->addWidget(m_body);
    // The first fetch reloads nothing behind: the list was just shown.
    runShowingErrors(this, [body = m_body] { return body->load(); });
}

// Translates the body's state into the sheet's own enum. Shown leaves the switch and becomes
// Loaded. The switch has no default, so a compiler can warn when a new body state is left out.
PurchaseOrderDetailSheet::State PurchaseOrderDetailSheet::state() const {
    switch (m_body->bodyState()) {
        case DocumentDetailScreen::BodyState::Loading:
            return State::Loading;
        case DocumentDetailScreen::BodyState::Failed:
            return State::Failed;
        case DocumentDetailScreen::BodyState::Shown:
            break;
    }
    return State::Loaded;
}

int PurchaseOrderDetailSheet::loads() const {
    return m_loads;
}

// Compares with the text on the button, so for a translated caption the caller must pass the
// translated text. Several bills have buttons with the same text, and then the first one found is
// returned. The result belongs to the current page, so do not keep it across a refresh.
QPushButton* PurchaseOrderDetailSheet::button(const QString& text) const {
    if (!m_content)
        return nullptr;
    for (QPushButton* b : m_content->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The order is read before the list, one after the other. After the first wait the sheet may be
// gone, so self is tested before m_list is touched; a missing reload hook simply ends the work
// there.
QCoro::Task<> PurchaseOrderDetailSheet::refresh() {
    QPointer<PurchaseOrderDetailSheet> self(this);
    co_await m_body->load();
    if (self && m_list.reload)
        co_await m_list.reload();
}

void PurchaseOrderDetailSheet::notify(const QString& text) {
    MessageBar::show(this, text, QColor::fromRgba(MessageBar::kGreen));
}

// Runs the goods receipt from dialog to new bill: read the receipt, refresh the sheet and the
// list, report any advance used, then open the bill. Without a loaded order it does nothing.
QCoro::Task<> PurchaseOrderDetailSheet::receiveGoods() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    QPointer<GoodsReceiptDialog> dialog =
        new GoodsReceiptDialog(m_detail->order, m_detail->items, this);
    const int result = co_await awaitDialog(dialog);
    // The dialog is a child of the sheet and dies with it, so a null pointer here means there is
    // no receipt left to read.
    if (!dialog)
        co_return;
    // The receipt is copied out before the dialog is handed to deleteLater, as the rest of this
    // method outlives the dialog.
    const GoodsReceipt receipt = dialog->receipt();
    dialog->deleteLater();
    // The test for a bill is what allows receipt.bill to be dereferenced at the end.
    if (!self || result != QDialog::Accepted || !receipt.bill)
        co_return;
    co_await refresh();
    if (!self)
        co_return;
    // Said over the main window, where the new bill is about to open.
    if (receipt.advanceApplied > Money() && m_list.showSuccess)
        m_list.showSuccess(QStringLiteral("Goods received. Vendor advance applied: ") +
                           money(receipt.advanceApplied));
    // openBill refreshes again when the bill's page closes, so changes made there show up as well.
    co_await openBill(*receipt.bill);
}

// Hands the order and its lines to the return dialog, and reads everything again only if the
// dialog was accepted. The dialog is disposed of on either outcome, unless it has already gone.
QCoro::Task<> PurchaseOrderDetailSheet::purchaseReturn() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    QPointer<PurchaseReturnDialog> dialog =
        new PurchaseReturnDialog(m_detail->order, m_detail->items, this);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (self && result == QDialog::Accepted)
        co_await refresh();
}

QCoro::Task<> PurchaseOrderDetailSheet::payAdvance() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    // The order carries only the vendor's id and name, so just those two fields are filled in. A
    // blank name is replaced by the word "Vendor".
    Vendor vendor;
    vendor.id = m_detail->order.vendorId;
    vendor.name = m_detail->order.vendorName.isEmpty() ? QStringLiteral("Vendor")
                                                       : m_detail->order.vendorName;
    QPointer<VendorAdvanceDialog> dialog = new VendorAdvanceDialog(vendor, this);
    dialog->setInvalidAmountText(translateUiText(QStringLiteral("Enter a valid advance amount.")));
    const int result = co_await awaitDialog(dialog);
    // Read while the dialog still exists. An empty optional means that no figure is known, which
    // is different from an advance of 0.
    const std::optional<Money> available =
        dialog ? dialog->availableAdvance() : std::optional<Money>();
    if (dialog)
        dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    // Kept offline, the server has not seen the advance: there is no figure
    // to show yet, and 0 would be wrong.
    notify(available
               ? QStringLiteral("Vendor advance saved. Available advance: ") + money(*available)
               : translateUiText(
                     QStringLiteral("Vendor advance saved offline. It will sync when connected.")));
    co_await refresh();
}

// Does nothing without a loaded order or an edit hook. The hook takes the order by value, so the
// form works on its own copy, and a cancelled form returns false and leaves the sheet as it is.
QCoro::Task<> PurchaseOrderDetailSheet::edit() {
    if (!m_detail || !m_list.editOrder)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    const bool saved = co_await m_list.editOrder(*m_detail);
    if (self && saved)
        co_await refresh();
}

// Asks first, then deletes, reports, reloads the list and closes the sheet. It does not call
// refresh(), because the order it would fetch has just been deleted.
QCoro::Task<> PurchaseOrderDetailSheet::remove() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    const QString number = m_detail->order.orderNumber;
    const auto title = translateUiText(QStringLiteral("Delete Purchase Order"));
    const auto cancel = translateUiText(QStringLiteral("Cancel"));
    const auto confirm = translateUiText(QStringLiteral("Delete"));
    const bool yes = co_await askToConfirm(
        this, title,
        QStringLiteral("Delete ") + number + QStringLiteral("? This cannot be undone."), cancel,
        confirm, true);
    if (!yes || !self)
        co_return;
    try {
        co_await PurchaseRepository::instance().deletePurchaseOrder(m_orderId);
        if (m_list.showSuccess)
            m_list.showSuccess(translateUiText(QStringLiteral("Purchase order deleted.")));
        if (m_list.reload)
            co_await m_list.reload();
    } catch (...) {
        // The exception is dealt with here and does not reach the runShowingErrors around the
        // button. The sheet stays open with the error shown over it, since co_return skips the
        // accept() below.
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    if (self)
        accept();
}

// The bill is taken by value and so lives in the coroutine's frame, whatever refreshes do to
// m_detail meanwhile. The navigator is looked up before the sheet is hidden: if the list's page is
// gone or has none, the call ends with the sheet still visible.
QCoro::Task<> PurchaseOrderDetailSheet::openBill(PurchaseBill bill) {
    Navigator* nav = m_list.page ? Navigator::of(m_list.page) : nullptr;
    if (!nav)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    // The bill's page opens in the main window, under this sheet: the sheet
    // steps aside until the page is closed, then comes back refreshed.
    hide();
    const auto json = bill.toJson();
    co_await nav->push(QStringLiteral("/purchase-invoices/detail"), json);
    if (!self)
        co_return;
    show();
    co_await refresh();
}

// Pays one linked bill through its dialog. After acceptance the whole order is read again, so the
// due amount, and with it the Record Payment button, comes from the server and is not worked out
// here.
QCoro::Task<> PurchaseOrderDetailSheet::recordPayment(PurchaseBill bill) {
    QPointer<PurchaseOrderDetailSheet> self(this);
    QPointer<LinkedBillPaymentDialog> dialog = new LinkedBillPaymentDialog(bill, this);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (self && result == QDialog::Accepted)
        co_await refresh();
}
