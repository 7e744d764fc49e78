/*
 * Lists journal entries page by page and saves new ones from a dialog. A reload fetches page 1 and
 * the chart of accounts and starts the list over; scrolling near the end appends the page after
 * m_page while m_mayHaveMore holds. The accounts serve the entry dialog, whose save action sends a
 * checked draft and reloads on success. Page state changes only in the functions the loaders
 * return, after their fetches have succeeded.
 */
#include "features/accounting/books/journal_entries_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "features/accounting/ledger_dialogs.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/message_bar.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableView>

namespace {

// How near the end of the list a scroll fetches the next page.
constexpr int kLoadMoreWithinPx = 200;

}  // namespace

JournalEntriesScreen::JournalEntriesScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Journal Entries"), parent) {
    setObjectName(QStringLiteral("JournalEntriesScreen"));
    setEmptyText(QStringLiteral("No journal entries yet"));
    enableExport(QStringLiteral("Journal Entries"));
    QPushButton* add = setAddAction(QStringLiteral("New Journal Entry"), Glyph::Plus, [this] {
        runShowingErrors(this, [this] { return openNewEntry(); });
    });
    add->setObjectName(QStringLiteral("newJournalEntryButton"));
    journal_tables::entryTable(*model(), {});

    setLoader([this]() -> QCoro::Task<Apply> {
        AccountingRepository& repo = AccountingRepository::instance();
        // Both replies are awaited before anything is stored, so a failure of either leaves the
        // old entries, page and accounts together.
        AccountingRepository::JournalPage first = co_await repo.journalEntries(1);
        QList<LedgerAccount> accounts = co_await repo.chartOfAccounts();
        co_return [this, first = std::move(first), accounts = std::move(accounts)] {
            m_entries = first.rows;
            m_page = 1;
            m_mayHaveMore = first.mayHaveMore;
            m_accounts = accounts;
            journal_tables::entryTable(*model(), m_entries);
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            // m_page moves only once the page has arrived: after page 1 this asks for 2, and if
            // that throws, m_page stays 1 and the next try asks for 2 again.
            const int next = m_page + 1;
            AccountingRepository::JournalPage more =
                co_await AccountingRepository::instance().journalEntries(next);
            co_return [this, next, more = std::move(more)] {
                m_page = next;
                m_mayHaveMore = more.mayHaveMore;
                m_entries.append(more.rows);
                model()->appendTableRows(journal_tables::entryRows(more.rows));
            };
        },
        [this] { return m_mayHaveMore; });
    // Scrolling to the end of the list fetches the next page.
    connect(table()->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) {
                const QScrollBar* bar = table()->view()->verticalScrollBar();
                // One scroll sends many values, so a running fetch blocks another. A maximum of 0
                // means nothing to scroll; with a maximum of 1000 the fetch starts from value 800.
                if (m_mayHaveMore && !isLoadingMore() && bar->maximum() > 0 &&
                    value >= bar->maximum() - kLoadMoreWithinPx)
                    runShowingErrors(this, [this] { return loadMore(); });
            });
    reload();
}

QCoro::Task<> JournalEntriesScreen::openNewEntry() {
    if (m_dialog)
        co_return;
    QPointer<JournalEntriesScreen> self(this);
    // Without accounts a load is tried first; the dialog then opens with whatever m_accounts
    // holds, even an empty list.
    if (m_accounts.isEmpty()) {
        co_await reload();
        if (!self)
            co_return;
    }
    auto* dialog = new JournalEntryDialog(m_accounts, Clock::today(), window());
    openHeldDialog(this, m_dialog, dialog,
                   [this](QPointer<JournalEntryDialog> shown) { saveEntry(std::move(shown)); });
}

QCoro::Task<> JournalEntriesScreen::saveEntry(QPointer<JournalEntryDialog> dialog) {
    if (!dialog || dialog->isSaving())
        co_return;
    // The draft is taken once, so what was checked is what is sent, even if the dialog closes
    // during the wait.
    const JournalDraft draft = dialog->draft();
    const JournalDraft::Check check = draft.check();
    if (check != JournalDraft::Check::Ready) {
        MessageBar::show(this, JournalDraft::message(check));
        co_return;
    }
    QPointer<JournalEntriesScreen> self(this);
    dialog->setSaving(true);
    try {
        const AccountingRepository::JournalSaved saved =
            co_await AccountingRepository::instance().createJournalEntry(draft);
        // A vanished screen takes neither this branch nor the message below, but still reaches the
        // end, where a surviving dialog leaves its saving state.
        if (self && saved.success) {
            if (dialog) {
                dialog->setSaving(false);
                dialog->accept();
            }
            // Later pages are dropped and the list starts again from page 1; the screen may vanish
            // meanwhile, hence the second test.
            co_await reload();
            if (self)
                MessageBar::show(this, QStringLiteral("Journal entry saved: ") + saved.entryNumber,
                                 QColor::fromRgba(MessageBar::kGreen));
            co_return;
        }
        if (self)
            MessageBar::show(this, saved.message.isEmpty()
                                       ? QStringLiteral("Failed to save journal entry")
                                       : saved.message);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (dialog)
        dialog->setSaving(false);
}
