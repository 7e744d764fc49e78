#pragma once

#include "core/models/ledger_books.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <optional>

class EmptyState;
class QVBoxLayout;

// The business's bank accounts, one card each with its balance (green, red
// when overdrawn), the bank, account number and UPI id, and edit and delete.
// Adding and editing open AddBankScreen; the list reloads when it closes
// with true. The export writes the same accounts.
class BanksScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit BanksScreen(QWidget* parent = nullptr);

    // Opens the form (none: a new account); reloads when it saved.
    QCoro::Task<> editBank(std::optional<BankAccount> bank);
    // Asks "Delete Bank Account?" first; a refusal shows the server's reason.
    QCoro::Task<> deleteBank(BankAccount bank);

    const QList<BankAccount>& banks() const { return m_banks; }
    QWidget* cardList() const { return m_list; }
    EmptyState* emptyState() const { return m_empty; }

private:
    void rebuildCards();

    QList<BankAccount> m_banks;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
    EmptyState* m_empty = nullptr;
};
