/*
 * Shows the bank accounts as cards and keeps the report's table model in step with them. A reload
 * runs the loader, which fetches the list and hands back a function that stores it and calls
 * rebuildCards(), so cards and table come from the same m_banks. Editing and deleting are
 * coroutines that wait for a page or an answer, then reload, so a change appears through a fresh
 * fetch and not by patching the list. Both hold a guard pointer because the screen can go away
 * while they wait.
 */
#include "features/accounting/books/banks_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/books/add_bank_screen.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

BanksScreen::BanksScreen(QWidget* parent) : ReportScreen(QStringLiteral("Bank Accounts"), parent) {
    setObjectName(QStringLiteral("BanksScreen"));
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("bankCards"));
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    // Cards get a layout of their own, so rebuildCards() can empty it without touching the empty
    // state or the stretch below.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(8);
    column->addLayout(m_cards);
    m_empty = new EmptyState(
        glyphs::icon(Glyph::Bank, AppTheme::tone(AppTheme::Tone::Muted), 56),
        QStringLiteral("No bank accounts added yet"), QString(), QStringLiteral("Add Bank Account"),
        [this] { runShowingErrors(this, [this] { return editBank(std::nullopt); }); }, m_list);
    m_empty->setObjectName(QStringLiteral("banksEmpty"));
    m_empty->hide();
    column->addWidget(m_empty);
    column->addStretch(1);
    setBody(m_list);

    enableExport(QStringLiteral("Bank Accounts"));
    QPushButton* add = setAddAction(QStringLiteral("Add Bank Account"), Glyph::Plus, [this] {
        runShowingErrors(this, [this] { return editBank(std::nullopt); });
    });
    add->setObjectName(QStringLiteral("addBankButton"));

    // The fetch comes before any member changes: if banks() throws, no function is returned and
    // the old list and cards stay.
    setLoader([this]() -> QCoro::Task<Apply> {
        QList<BankAccount> banks = co_await AccountingRepository::instance().banks();
        co_return [this, banks = std::move(banks)] {
            m_banks = banks;
            rebuildCards();
        };
    });
    reload();
}

void BanksScreen::rebuildCards() {
    // takeAt gives up ownership of the layout item, so it is deleted here, while its card is a
    // separate object owned by m_list. deleteLater waits for the event loop, so the card is hidden
    // first or it could still show beside the new ones.
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    bank_tables::bankTable(*model(), m_banks);
    // With no accounts the loop below adds no card and the empty state stands alone.
    m_empty->setVisible(m_banks.isEmpty());
    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    for (const BankAccount& b : m_banks) {
        QFrame* card = ui::card(m_list);
        card->setObjectName(QStringLiteral("bankCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 10, 8, 10);
        row->setSpacing(12);
        auto* badge = new QLabel(card);
        badge->setPixmap(glyphs::pixmap(Glyph::Bank, brand, 24));
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        AppTheme::setTint(badge, AppTheme::Tone::Brand, AppTheme::TintShape::Chip);
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = ui::plainLabel(b.name, card);
        name->setObjectName(QStringLiteral("bankName"));
        AppTheme::setFontSize(name, 15, QFont::DemiBold);
        texts->addWidget(name);
        for (const QString& line : b.detailLines()) {
            QLabel* detail = ui::plainLabel(line, card);
            detail->setObjectName(QStringLiteral("bankDetail"));
            ReportScreen::muteText(detail);
            AppTheme::setFontSize(detail, 12);
            texts->addWidget(detail);
        }
        row->addLayout(texts, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        QLabel* balance = ui::plainLabel(CurrencyUtils::format(b.balance.toDouble()), card);
        balance->setObjectName(QStringLiteral("bankBalance"));
        balance->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AppTheme::setFontSize(balance, 15, QFont::Bold);
        AppTheme::setTextTone(balance,
                              b.isOverdrawn() ? AppTheme::Tone::Danger : AppTheme::Tone::Success);
        balance->setProperty("overdrawn", b.isOverdrawn());
        right->addWidget(balance);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        auto* edit = new QToolButton(card);
        edit->setObjectName(QStringLiteral("editBankButton"));
        edit->setToolTip(QStringLiteral("Edit"));
        edit->setAutoRaise(true);
        edit->setIcon(glyphs::icon(Glyph::Pencil, brand, 20));
        // The lambda holds its own copy of the account, so the button does not depend on m_banks,
        // which the next load replaces.
        connect(edit, &QToolButton::clicked, this,
                [this, b] { runShowingErrors(this, [this, b] { return editBank(b); }); });
        auto* remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("deleteBankButton"));
        remove->setToolTip(QStringLiteral("Delete"));
        remove->setAutoRaise(true);
        remove->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 20));
        connect(remove, &QToolButton::clicked, this,
                [this, b] { runShowingErrors(this, [this, b] { return deleteBank(b); }); });
        actions->addWidget(edit);
        actions->addWidget(remove);
        right->addLayout(actions);
        row->addLayout(right);
        m_cards->addWidget(card);
    }
}

QCoro::Task<> BanksScreen::editBank(std::optional<BankAccount> bank) {
    QPointer<BanksScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    auto* form = new AddBankScreen(bank);
    // Waits until the page closes. AddBankScreen gives true after a save; an empty result converts
    // to false and causes no reload.
    const QVariant result = co_await nav->pushPage(form);
    if (self && result.toBool())
        co_await reload();
}

// The account is a copy held by the coroutine, since the card it came from may be gone before the
// answer.
QCoro::Task<> BanksScreen::deleteBank(BankAccount bank) {
    QPointer<BanksScreen> self(this);
    const auto question = QStringLiteral("Remove \"%1\"? This cannot be undone.").arg(bank.name);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Delete Bank Account?"), question,
                              QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    // The question can outlast the screen, so both the answer and the screen are checked.
    if (!yes || !self)
        co_return;
    // The id is optional and is dereferenced below, so an account without one stops here.
    if (!bank.id) {
        MessageBar::show(this,
                         QStringLiteral("This bank account cannot be deleted: it has no id."));
        co_return;
    }
    try {
        const AccountingRepository::Saved reply =
            co_await AccountingRepository::instance().deleteBank(*bank.id);
        if (!self)
            co_return;
        // A refusal does not return: the list is still reloaded below, which fetches the accounts
        // as the server has them. An exception does return, leaving the list as it was.
        if (!reply.success)
            MessageBar::show(this, reply.message.isEmpty()
                                       ? QStringLiteral("Failed to delete bank account")
                                       : reply.message);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    if (self)
        co_await reload();
}
