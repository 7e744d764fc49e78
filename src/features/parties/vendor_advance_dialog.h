#pragma once

#include "core/models/vendor.h"
#include "core/utils/money.h"
#include "ui_base/widgets/payment_entry_dialog.h"

#include <optional>

class QPlainTextEdit;

// Records money paid to a vendor ahead of any bill. Saves itself and closes
// accepted once the server (or the offline queue) took the advance.
class VendorAdvanceDialog : public PaymentEntryDialog {
    Q_OBJECT
public:
    explicit VendorAdvanceDialog(const Vendor& vendor, QWidget* parent = nullptr);

    // After an accepted close: the vendor's available advance, or none when
    // the advance was kept offline.
    std::optional<Money> availableAdvance() const { return m_available; }

    QPlainTextEdit* notesField() const { return m_notes; }

    // What an amount that is not above 0 is refused with (the vendors
    // screen's sentence unless set).
    using PaymentEntryDialog::setInvalidAmountText;

private:
    QCoro::Task<> send(Money amount, QString mode, QDate date) override;

    Vendor m_vendor;
    std::optional<Money> m_available;
    QPlainTextEdit* m_notes = nullptr;
};
