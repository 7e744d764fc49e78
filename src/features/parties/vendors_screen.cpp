/*
 * The vendors version of the party list: it supplies the texts and two extra row actions, and runs
 * those actions. runExtra() picks the vendor of the row and awaits the matching dialog method.
 * Each of those shows a message bar after an accepted close and then reloads the list. They are
 * coroutines, so after an await they check that the screen still exists before using it.
 */
#include "features/parties/vendors_screen.h"

#include "core/providers/vendors_provider.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/currency_utils.h"
#include "features/parties/party_stores.h"
#include "features/parties/vendor_advance_dialog.h"
#include "features/parties/vendor_payment_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"

#include <QLineEdit>
#include <QPointer>

VendorsScreen::VendorsScreen(QWidget* parent)
    : VendorsScreen(partyStore<VendorsProvider>(), parent) {}

VendorsScreen::VendorsScreen(VendorsProvider& store, QWidget* parent)
    : PartyListScreen(PartyKind::Vendor, partyListAccess(store), parent), m_store(store) {
    setObjectName(QStringLiteral("VendorsScreen"));
    // Called here rather than left to the base constructor, because virtual calls made from there
    // would not reach the overrides below.
    build(QStringLiteral("Vendors"));
}

QList<PartyListScreen::MenuEntry> VendorsScreen::extraEntries() const {
    // The second text of each entry is the value runExtra() compares with, so the two must change
    // together.
    return {{QStringLiteral("Record Payment"), QStringLiteral("payment")},
            {QStringLiteral("Pay Advance"), QStringLiteral("advance")}};
}

QCoro::Task<> VendorsScreen::runExtra(int row, QString value) {
    if (row < 0 || row >= m_store.vendors().size())
        co_return;
    // A copy, since the store's list may change while a dialog is open.
    const Vendor vendor = m_store.vendors().at(row);
    if (value == QLatin1String("payment"))
        co_await showPaymentDialog(vendor);
    else if (value == QLatin1String("advance"))
        co_await showAdvanceDialog(vendor);
}

QString VendorsScreen::deleteTitle() const {
    return QStringLiteral("Delete Vendor");
}

QString VendorsScreen::deleteText(const QString& name) const {
    return QStringLiteral("Delete \"") + name + QStringLiteral("\"? This cannot be undone.");
}

PartyListScreen::EmptyTexts VendorsScreen::emptyTexts() const {
    return {QStringLiteral("No vendors yet"),
            QStringLiteral("Add your first vendor to start tracking payables."),
            QStringLiteral("Add Vendor")};
}

QCoro::Task<> VendorsScreen::showPaymentDialog(Vendor vendor) {
    QPointer<VendorsScreen> self(this);
    QList<PurchaseBill> bills;
    try {
        bills = co_await PurchaseRepository::instance().getVendorOpenInvoices(vendor.id);
    } catch (...) {
        // The action just ends: nothing to pay against is known.
        co_return;
    }
    if (!self)
        co_return;
    if (bills.isEmpty()) {
        MessageBar::show(
            this,
            QStringLiteral("No unpaid vendor bills found for ") + vendor.name + QStringLiteral("."),
            QColor::fromRgba(MessageBar::kAmber));
        co_return;
    }
    auto* dialog = new VendorPaymentDialog(vendor, bills, this);
    // Only the result code is needed from this dialog, so it may delete itself on closing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const int result = co_await awaitDialog(dialog);
    if (!self || result != QDialog::Accepted)
        co_return;
    MessageBar::show(this, QStringLiteral("Vendor payment recorded"),
                     QColor::fromRgba(MessageBar::kGreen));
    co_await reload();
}

QCoro::Task<> VendorsScreen::showAdvanceDialog(Vendor vendor) {
    QPointer<VendorsScreen> self(this);
    auto* dialog = new VendorAdvanceDialog(vendor, this);
    // This dialog must outlive its closing, because its figure is read afterwards; it is therefore
    // deleted by hand below. As a child of the screen it can also vanish with it, which the
    // pointer shows as null.
    const QPointer<VendorAdvanceDialog> open(dialog);
    const int result = co_await awaitDialog(dialog);
    const std::optional<Money> available = open ? open->availableAdvance() : std::optional<Money>();
    if (open)
        open->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    // A kept-offline advance has no figure yet; 0 would be wrong.
    const QString message =
        available ? QStringLiteral("Vendor advance saved. Available advance: ") +
                        CurrencyUtils::format(available->toDouble())
                  : QStringLiteral("Vendor advance saved offline. It will sync when connected.");
    MessageBar::show(this, message, QColor::fromRgba(MessageBar::kGreen));
    // Reloaded so that the list is read again after the advance.
    co_await reload();
}
