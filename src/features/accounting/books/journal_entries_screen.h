#pragma once

#include "core/models/ledger_books.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>

#include "features/accounting/ledger_dialogs.h"

// The journal vouchers, newest first, 200 a page with further pages loaded
// as the list is scrolled, and "New Journal Entry": a dialog whose entry is
// sent only when every line has an account and an amount and the debits
// equal the credits to the paisa.
class JournalEntriesScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit JournalEntriesScreen(QWidget* parent = nullptr);

    // Opens the dialog, first loading the accounts when none are held.
    QCoro::Task<> openNewEntry();
    // The dialog's "Save".
    QCoro::Task<> saveEntry(QPointer<JournalEntryDialog> dialog);

    const QList<JournalEntryRow>& entries() const { return m_entries; }
    const QList<LedgerAccount>& accounts() const { return m_accounts; }
    JournalEntryDialog* entryDialog() const { return m_dialog; }

private:
    QList<JournalEntryRow> m_entries;
    QList<LedgerAccount> m_accounts;
    int m_page = 1;
    bool m_mayHaveMore = false;
    QPointer<JournalEntryDialog> m_dialog;
};
