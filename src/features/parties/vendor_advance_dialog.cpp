/*
 * Takes an advance to a vendor through the shared payment form with a notes field added below it.
 * send() passes the entry to the purchase repository and keeps the figure that comes back, which
 * the caller reads after the dialog has closed.
 */
#include "features/parties/vendor_advance_dialog.h"

#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "ui_base/widgets/form_labels.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

VendorAdvanceDialog::VendorAdvanceDialog(const Vendor& vendor, QWidget* parent)
    : PaymentEntryDialog(QStringLiteral("Vendor Advance: ") + vendor.name,
                         QStringLiteral("vendorAdvanceDialog"), 420, parent),
      m_vendor(vendor) {
    setInvalidAmountText(QStringLiteral("Enter a valid vendor advance amount"));
    addPaymentFields({QStringLiteral("Advance Amount"), QString(), QStringLiteral("Payment Mode"),
                      QStringLiteral("Bank Transfer"), QStringLiteral("Advance Date"),
                      QDate(2020, 1, 1), QDate(2035, 1, 1)});

    m_notes = new QPlainTextEdit(QStringLiteral("Advance payment to ") + vendor.name, this);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setTabChangesFocus(true);
    // Two lines of the current font plus 24 pixels, so the height follows the font size.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    column()->addLayout(FormLabels::labelled(QStringLiteral("Notes"), m_notes, this));

    addButtons(QStringLiteral("Save Advance"), 16);
}

QCoro::Task<> VendorAdvanceDialog::send(Money amount, QString mode, QDate date) {
    // The dialog may be destroyed while the request runs, so the widgets are read before the await
    // and the result is stored only if the dialog is still there.
    QPointer<VendorAdvanceDialog> self(this);
    const auto day = isoDate(date);
    const auto notes = m_notes->toPlainText().trimmed();
    const std::optional<Money> available =
        co_await PurchaseRepository::instance().recordVendorAdvance(m_vendor.id, amount, mode, day,
                                                                    notes);
    if (self)
        m_available = available;
}
