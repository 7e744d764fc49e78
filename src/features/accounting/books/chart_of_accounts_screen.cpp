/*
 * Groups the ledger accounts into cards and adds new accounts through a dialog. Each load replaces
 * m_accounts and runs rebuildCards(), which derives the groups once and gives them to both the
 * table model and the cards. openAddAccount() opens no second dialog while m_dialog is set, and
 * the dialog's save action runs saveAccount(), which sends the name and type, closes the dialog on
 * success and reloads. Dialog and screen can disappear independently while a request runs, so each
 * has its own guard pointer.
 */
#include "features/accounting/books/chart_of_accounts_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/ledger_dialogs.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

ChartOfAccountsScreen::ChartOfAccountsScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Chart of Accounts"), parent) {
    setObjectName(QStringLiteral("ChartOfAccountsScreen"));
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("accountGroups"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(12);
    column->addLayout(m_cards);
    column->addStretch(1);
    setBody(m_list);

    enableExport(QStringLiteral("Chart of Accounts"));
    m_journal = new QToolButton;
    m_journal->setObjectName(QStringLiteral("newJournalEntryButton"));
    m_journal->setToolTip(QStringLiteral("New Journal Entry"));
    m_journal->setIconSize(QSize(22, 22));
    // The icon is a picture drawn in the theme's app bar colour, so it is made inside the colour
    // binding and not once with the button.
    AppTheme::bindColors(this, [this] {
        m_journal->setIcon(glyphs::icon(Glyph::Book, AppTheme::current().appBarForeground, 22));
    });
    connect(m_journal, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this)) {
            const QString route = QStringLiteral("/journal-entries");
            const QVariant none;
            nav->push(route, none);
        }
    });
    addAppBarAction(m_journal);
    QPushButton* add =
        setAddAction(QStringLiteral("Add Account"), Glyph::Plus, [this] { openAddAccount(); });
    add->setObjectName(QStringLiteral("addAccountButton"));

    setLoader([this]() -> QCoro::Task<Apply> {
        QList<LedgerAccount> accounts = co_await AccountingRepository::instance().chartOfAccounts();
        // Storing the reply is left to the returned function, so a chartOfAccounts() that throws
        // leaves the accounts and cards as they were.
        co_return [this, accounts = std::move(accounts)] {
            m_accounts = accounts;
            rebuildCards();
        };
    });
    reload();
}

void ChartOfAccountsScreen::rebuildCards() {
    // Old cards are hidden at once because deleteLater leaves them alive until the event loop
    // runs; the layout items are not widgets and are deleted here.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const QList<AccountGroup> groups = chart_of_accounts::groups(m_accounts);
    chart_of_accounts::chartTable(*model(), groups);
    for (const AccountGroup& g : groups) {
        QFrame* card = ui::card(m_list);
        card->setObjectName(QStringLiteral("accountGroupCard"));
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(14, 10, 14, 10);
        rows->setSpacing(4);
        auto* head = new QHBoxLayout;
        QLabel* key = ui::plainLabel(g.key, card);
        key->setObjectName(QStringLiteral("groupKey"));
        AppTheme::setFontSize(key, 15, QFont::Bold);
        // Only the displayed number loses its sign: a total of -1500 is formatted as 1500, while
        // the table gets the groups unchanged.
        QLabel* total = ui::plainLabel(CurrencyUtils::format(g.total.abs().toDouble()), card);
        total->setObjectName(QStringLiteral("groupTotal"));
        AppTheme::setFontSize(total, 15, QFont::Bold);
        head->addWidget(key, 1);
        head->addWidget(total);
        rows->addLayout(head);
        for (const LedgerAccount& a : g.accounts) {
            auto* line = new QHBoxLayout;
            line->setContentsMargins(0, 4, 0, 0);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(0);
            QLabel* name = ui::plainLabel(a.name, card);
            name->setObjectName(QStringLiteral("accountName"));
            QLabel* sub = ui::plainLabel(a.subtitle(), card);
            sub->setObjectName(QStringLiteral("accountSubtitle"));
            ReportScreen::muteText(sub);
            AppTheme::setFontSize(sub, 12);
            texts->addWidget(name);
            texts->addWidget(sub);
            line->addLayout(texts, 1);
            QLabel* balance =
                ui::plainLabel(CurrencyUtils::format(a.balance.abs().toDouble()), card);
            balance->setObjectName(QStringLiteral("accountBalance"));
            AppTheme::setFontSize(balance, 14, QFont::DemiBold);
            line->addWidget(balance);
            rows->addLayout(line);
        }
        m_cards->addWidget(card);
    }
}

void ChartOfAccountsScreen::openAddAccount() {
    // m_dialog is a QPointer, so it turns null by itself when the dialog is destroyed, and adding
    // is possible again.
    if (m_dialog)
        return;
    // The parent is the window, so with this screen as a page inside it the dialog can outlive the
    // screen; saveAccount() allows for that.
    auto* dialog = new AddAccountDialog(window());
    openHeldDialog(this, m_dialog, dialog,
                   [this](QPointer<AddAccountDialog> shown) { saveAccount(std::move(shown)); });
}

QCoro::Task<> ChartOfAccountsScreen::saveAccount(QPointer<AddAccountDialog> dialog) {
    if (!dialog || dialog->isSaving())
        co_return;
    const QString name = dialog->name().trimmed();
    if (name.isEmpty()) {
        MessageBar::show(this, QStringLiteral("Account name is required"));
        co_return;
    }
    // Name and type are copied out before the wait, since the dialog may be gone after it.
    const QString type = dialog->type();
    QPointer<ChartOfAccountsScreen> self(this);
    dialog->setSaving(true);
    try {
        const AccountingRepository::Saved saved =
            co_await AccountingRepository::instance().createAccount(name, type);
        // With the screen gone no message is shown, but a dialog still open is freed from its
        // saving state.
        if (!self) {
            if (dialog)
                dialog->setSaving(false);
            co_return;
        }
        if (saved.success) {
            if (dialog) {
                dialog->setSaving(false);
                dialog->accept();
            }
            // The new account appears through the reload, which is another wait, so self is tested
            // again before the message.
            co_await reload();
            if (self)
                MessageBar::show(this, QStringLiteral("Account created"),
                                 QColor::fromRgba(MessageBar::kGreen));
            co_return;
        }
        // A refusal leaves the dialog open and reaches the last lines, which release it for
        // another try.
        MessageBar::show(this, saved.message.isEmpty() ? QStringLiteral("Failed to create account")
                                                       : saved.message);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (dialog)
        dialog->setSaving(false);
}
