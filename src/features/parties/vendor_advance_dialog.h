#pragma once

#include "core/models/vendor.h"
#include "core/utils/money.h"
#include "ui_base/widgets/save_cancel_row.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDialog>
#include <optional>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Records money paid to a vendor ahead of any bill. Saves itself and closes
// accepted once the server (or the offline queue) took the advance.
class VendorAdvanceDialog : public QDialog {
    Q_OBJECT
public:
    explicit VendorAdvanceDialog(const Vendor& vendor, QWidget* parent = nullptr);

    // After an accepted close: the vendor's available advance, or none when
    // the advance was kept offline.
    std::optional<Money> availableAdvance() const { return m_available; }
    bool isSaving() const { return m_saving; }

    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeField() const { return m_mode; }
    QDateEdit* dateField() const { return m_date; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    // What an amount that is not above 0 is refused with (the vendors
    // screen's sentence unless set).
    void setInvalidAmountText(const QString& text) { m_invalidAmount = text; }

    // "Save Advance".
    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    Vendor m_vendor;
    bool m_saving = false;
    std::optional<Money> m_available;
    QString m_invalidAmount = QStringLiteral("Enter a valid vendor advance amount");
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QDateEdit* m_date = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    SaveCancelRow m_buttons;
};
