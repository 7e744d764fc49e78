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
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_core.h"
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

PurchaseOrderDetailSheet::PurchaseOrderDetailSheet(int orderId, PurchaseOrderListHooks list,
                                                   QWidget* parent)
    : QDialog(parent), m_orderId(orderId), m_list(std::move(list)) {
    setObjectName(QStringLiteral("purchaseOrderDetail"));
    setWindowTitle(translateUiText(QStringLiteral("Purchase Order")));
    setModal(true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_core = new ListCore(this);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget;
    m_contentHolder = new QVBoxLayout(holder);
    m_contentHolder->setContentsMargins(20, 16, 20, 20);
    scroll->setWidget(holder);
    m_core->setContent(scroll);
    m_core->setLoader([this]() -> QCoro::Task<ListCore::Apply> {
        PurchaseOrderDetail d = co_await PurchaseRepository::instance().getPurchaseOrder(m_orderId);
        co_return [this, d = std::move(d)] {
            m_detail = d;
            showLoaded();
        };
    });
    outer->addWidget(m_core);
    // The first fetch reloads nothing behind: the list was just shown.
    m_core->refresh();
}

PurchaseOrderDetailSheet::State PurchaseOrderDetailSheet::state() const {
    if (m_core->isLoading())
        return State::Loading;
    return m_core->view() == ListCore::View::Error ? State::Failed : State::Loaded;
}

int PurchaseOrderDetailSheet::loads() const {
    return m_core->loads();
}

QPushButton* PurchaseOrderDetailSheet::button(const QString& text) const {
    if (!m_content)
        return nullptr;
    for (QPushButton* b : m_content->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QCoro::Task<> PurchaseOrderDetailSheet::refresh() {
    QPointer<PurchaseOrderDetailSheet> self(this);
    co_await m_core->reload();
    if (self && m_list.reload)
        co_await m_list.reload();
}

void PurchaseOrderDetailSheet::showLoaded() {
    m_actions = display::actionsFor(*m_detail, signedInRole());
    if (m_content)
        m_content->deleteLater();
    m_content = buildContent(*m_detail);
    m_contentHolder->addWidget(m_content);
}

void PurchaseOrderDetailSheet::notify(const QString& text) {
    MessageBar::show(this, text, QColor::fromRgba(MessageBar::kGreen));
}

QWidget* PurchaseOrderDetailSheet::buildContent(const PurchaseOrderDetail& d) {
    const PurchaseOrder& o = d.order;
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* vendor = ui::plainLabel(o.vendorName, page);
    vendor->setObjectName(QStringLiteral("vendorName"));
    AppTheme::setFontSize(vendor, 20, QFont::Bold);
    names->addWidget(vendor);
    names->addWidget(muted(o.orderNumber + QStringLiteral(" • ") + o.date, page));
    if (!o.deliveryDate.isEmpty())
        names->addWidget(muted(QStringLiteral("Delivery: ") + o.deliveryDate, page));
    header->addLayout(names, 1);
    header->addWidget(purchase_order_ui::statusBadge(display::detailStatus(o), page), 0,
                      Qt::AlignTop);
    auto* close = new QPushButton(translateUiText(QStringLiteral("Close")), page);
    close->setObjectName(QStringLiteral("closeButton"));
    AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(close, 0, Qt::AlignTop);
    v->addLayout(header);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    const auto add = [&](const QString& text, Glyph glyph, bool filled,
                         std::function<QCoro::Task<>()> work) {
        QPushButton* b = actionButton(text, glyph, filled, page);
        connect(b, &QPushButton::clicked, this, [this, work] { runShowingErrors(this, work); });
        buttons->addWidget(b);
    };
    if (m_actions.receive)
        add(translateUiText(QStringLiteral("Receive Goods")), Glyph::Box, true,
            [this] { return receiveGoods(); });
    if (m_actions.purchaseReturn)
        add(translateUiText(QStringLiteral("Purchase Return")), Glyph::Swap, false,
            [this] { return purchaseReturn(); });
    if (m_actions.payAdvance)
        add(translateUiText(QStringLiteral("Pay Advance")), Glyph::Wallet, false,
            [this] { return payAdvance(); });
    if (m_actions.edit)
        add(translateUiText(QStringLiteral("Edit")), Glyph::Pencil, false,
            [this] { return edit(); });
    if (m_actions.remove)
        add(translateUiText(QStringLiteral("Delete")), Glyph::Trash, false,
            [this] { return remove(); });
    buttons->addStretch(1);
    v->addLayout(buttons);

    QFrame* figures = ui::card(page);
    auto* fh = new QHBoxLayout(figures);
    fh->setContentsMargins(16, 12, 16, 12);
    const auto figure = [&](const QString& caption, const QString& value, const QString& name,
                            bool blue) {
        auto* box = new QVBoxLayout;
        box->addWidget(muted(caption, figures));
        QLabel* l = ui::plainLabel(value, figures);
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
    v->addWidget(figures);

    QFrame* items = ui::card(page);
    items->setObjectName(QStringLiteral("itemsCard"));
    auto* iv = new QVBoxLayout(items);
    iv->setContentsMargins(16, 12, 16, 12);
    iv->addWidget(ui::sectionHeading(translateUiText(QStringLiteral("Items")), items));
    for (const PurchaseOrderLine& line : d.items) {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = ui::plainLabel(line.title(), items);
        AppTheme::setFontSize(name, 13, QFont::DemiBold);
        texts->addWidget(name);
        texts->addWidget(muted(display::lineQuantities(line), items));
        texts->addWidget(muted(display::linePrice(line), items));
        row->addLayout(texts, 1);
        QLabel* total = ui::plainLabel(money(line.total), items);
        AppTheme::setFontSize(total, 13, QFont::DemiBold);
        row->addWidget(total, 0, Qt::AlignTop);
        iv->addLayout(row);
    }
    v->addWidget(items);

    QFrame* bills = ui::card(page);
    bills->setObjectName(QStringLiteral("billsCard"));
    auto* bv = new QVBoxLayout(bills);
    bv->setContentsMargins(16, 12, 16, 12);
    bv->addWidget(
        ui::sectionHeading(translateUiText(QStringLiteral("Linked Vendor Bills")), bills));
    if (d.linkedInvoices.isEmpty())
        bv->addWidget(muted(translateUiText(QStringLiteral("No vendor bill created yet.")), bills));
    for (const PurchaseBill& bill : d.linkedInvoices) {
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
        connect(open, &QPushButton::clicked, this,
                [this, bill] { runShowingErrors(this, [this, bill] { return openBill(bill); }); });
        actions->addWidget(open);
        if (bill.dueAmount > Money()) {
            auto* pay = new QPushButton(translateUiText(QStringLiteral("Record Payment")), card);
            AppTheme::setButtonVariant(pay, AppTheme::ButtonVariant::Text);
            connect(pay, &QPushButton::clicked, this, [this, bill] {
                runShowingErrors(this, [this, bill] { return recordPayment(bill); });
            });
            actions->addWidget(pay);
        }
        cv->addLayout(actions, 2, 0, 1, 2);
        bv->addWidget(card);
    }
    v->addWidget(bills);

    if (!o.notes.isEmpty()) {
        QFrame* notes = ui::card(page);
        notes->setObjectName(QStringLiteral("notesCard"));
        auto* nv = new QVBoxLayout(notes);
        nv->setContentsMargins(16, 12, 16, 12);
        nv->addWidget(ui::sectionHeading(translateUiText(QStringLiteral("Notes")), notes));
        QLabel* text = ui::plainLabel(o.notes, notes);
        text->setWordWrap(true);
        nv->addWidget(text);
        v->addWidget(notes);
    }
    v->addStretch(1);
    return page;
}

QCoro::Task<> PurchaseOrderDetailSheet::receiveGoods() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    QPointer<GoodsReceiptDialog> dialog =
        new GoodsReceiptDialog(m_detail->order, m_detail->items, this);
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return;
    const GoodsReceipt receipt = dialog->receipt();
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !receipt.bill)
        co_return;
    co_await refresh();
    if (!self)
        co_return;
    // Said over the main window, where the new bill is about to open.
    if (receipt.advanceApplied > Money() && m_list.showSuccess)
        m_list.showSuccess(QStringLiteral("Goods received. Vendor advance applied: ") +
                           money(receipt.advanceApplied));
    co_await openBill(*receipt.bill);
}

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
    Vendor vendor;
    vendor.id = m_detail->order.vendorId;
    vendor.name = m_detail->order.vendorName.isEmpty() ? QStringLiteral("Vendor")
                                                       : m_detail->order.vendorName;
    QPointer<VendorAdvanceDialog> dialog = new VendorAdvanceDialog(vendor, this);
    dialog->setInvalidAmountText(translateUiText(QStringLiteral("Enter a valid advance amount.")));
    const int result = co_await awaitDialog(dialog);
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

QCoro::Task<> PurchaseOrderDetailSheet::edit() {
    if (!m_detail || !m_list.editOrder)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    const bool saved = co_await m_list.editOrder(*m_detail);
    if (self && saved)
        co_await refresh();
}

QCoro::Task<> PurchaseOrderDetailSheet::remove() {
    if (!m_detail)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    const QString number = m_detail->order.orderNumber;
    const bool yes = co_await askToConfirm(
        this, translateUiText(QStringLiteral("Delete Purchase Order")),
        QStringLiteral("Delete ") + number + QStringLiteral("? This cannot be undone."),
        translateUiText(QStringLiteral("Cancel")), translateUiText(QStringLiteral("Delete")), true);
    if (!yes || !self)
        co_return;
    try {
        co_await PurchaseRepository::instance().deletePurchaseOrder(m_orderId);
        if (m_list.showSuccess)
            m_list.showSuccess(translateUiText(QStringLiteral("Purchase order deleted.")));
        if (m_list.reload)
            co_await m_list.reload();
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    if (self)
        accept();
}

QCoro::Task<> PurchaseOrderDetailSheet::openBill(PurchaseBill bill) {
    Navigator* nav = m_list.page ? Navigator::of(m_list.page) : nullptr;
    if (!nav)
        co_return;
    QPointer<PurchaseOrderDetailSheet> self(this);
    // The bill's page opens in the main window, under this sheet: the sheet
    // steps aside until the page is closed, then comes back refreshed.
    hide();
    co_await nav->push(QStringLiteral("/purchase-invoices/detail"), bill.toJson());
    if (!self)
        co_return;
    show();
    co_await refresh();
}

QCoro::Task<> PurchaseOrderDetailSheet::recordPayment(PurchaseBill bill) {
    QPointer<PurchaseOrderDetailSheet> self(this);
    QPointer<LinkedBillPaymentDialog> dialog = new LinkedBillPaymentDialog(bill, this);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    if (self && result == QDialog::Accepted)
        co_await refresh();
}
