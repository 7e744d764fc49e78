#pragma once

#include "core/models/ledger_books.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>

#include "features/accounting/ledger_dialogs.h"
class QToolButton;
class QVBoxLayout;

// The business's ledger accounts, one card per account type in the order the
// server lists them, each account with its balance and each group with its
// total (shown without sign). "Add Account" adds one of the five types;
// "New Journal Entry" opens the journal. The export writes the same chart.
class ChartOfAccountsScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit ChartOfAccountsScreen(QWidget* parent = nullptr);

    // Opens "Add Account" (a new dialog each time).
    void openAddAccount();
    // What "Save" of the dialog does: a blank name is refused here, the rest
    // by the server; the dialog closes only when the account was created.
    QCoro::Task<> saveAccount(QPointer<AddAccountDialog> dialog);

    const QList<LedgerAccount>& accounts() const { return m_accounts; }
    AddAccountDialog* accountDialog() const { return m_dialog; }
    QToolButton* journalButton() const { return m_journal; }
    QWidget* groupList() const { return m_list; }

private:
    void rebuildCards();

    QList<LedgerAccount> m_accounts;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QToolButton* m_journal = nullptr;
    QPointer<AddAccountDialog> m_dialog;
};
