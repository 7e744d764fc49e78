#pragma once

#include "core/models/ledger_books.h"

#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class SpinnerRing;

// The form of a bank account: "Add Bank Account", or "Edit Bank Account"
// prefilled from the account given. Six fields; only the nickname is
// required here, the server checks the opening balance. It closes with true
// once the server took the account (or kept it offline); a refusal stays in
// the red bar with everything typed, and leaving with typed work asks first.
class AddBankScreen : public QWidget {
    Q_OBJECT
public:
    explicit AddBankScreen(std::optional<BankAccount> bank = std::nullopt,
                           QWidget* parent = nullptr);

    bool isEdit() const { return m_bank.has_value(); }
    BankForm form() const;
    QCoro::Task<> save();
    bool isSaving() const { return m_saving; }

    QLineEdit* nameField() const { return m_name; }
    QLineEdit* bankNameField() const { return m_bankName; }
    QLineEdit* accountNumberField() const { return m_accountNumber; }
    QLineEdit* ifscField() const { return m_ifsc; }
    QLineEdit* upiField() const { return m_upi; }
    QLineEdit* openingField() const { return m_opening; }
    QLabel* nameError() const { return m_nameError; }
    QPushButton* saveButton() const { return m_save; }

signals:
    // After a save the server took; the navigator gets true as the result.
    void saved();

private:
    void setSaving(bool saving);

    std::optional<BankAccount> m_bank;
    bool m_saving = false;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_bankName = nullptr;
    QLineEdit* m_accountNumber = nullptr;
    QLineEdit* m_ifsc = nullptr;
    QLineEdit* m_upi = nullptr;
    QLineEdit* m_opening = nullptr;
    QLabel* m_nameError = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};
