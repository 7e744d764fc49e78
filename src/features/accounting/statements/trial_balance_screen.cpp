/*
 * Passes each set of figures through one function, apply(), which stores them and then refreshes
 * the table, the two total tiles and the banner. The constructor builds those widgets, applies an
 * empty set, then registers a loader and starts it with reload(). The loader awaits the repository
 * and hands back a closure, so fetching the figures and showing them stay separate steps.
 */
#include "features/accounting/statements/trial_balance_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

TrialBalanceScreen::TrialBalanceScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Trial Balance"), parent) {
    setObjectName(QStringLiteral("TrialBalanceScreen"));
    setContentMargins(16, 12, 16, 12);
    setSpacing(10, 10);
    table()->setObjectName(QStringLiteral("trialBalanceTable"));
    table()->setEmptyText(QStringLiteral("No accounts"));

    m_banner = ui::plainLabel(QString(), this);
    m_banner->setObjectName(QStringLiteral("matchBanner"));
    m_banner->setContentsMargins(12, 10, 12, 10);
    AppTheme::setFontSize(m_banner, 14, QFont::DemiBold);
    addControl(m_banner, 1);

    m_debit = addTile(QStringLiteral("Total Debit"), AppTheme::Tone::Brand);
    m_credit = addTile(QStringLiteral("Total Credit"), AppTheme::Tone::Brand);

    enableExport(QStringLiteral("Trial Balance"));
    // Must come after the banner and tiles are made, because apply() writes to all three through
    // their pointers.
    apply({});

    setLoader([this]() -> QCoro::Task<Apply> {
        TrialBalance figures = co_await AccountingRepository::instance().trialBalance();
        // The closure is mutable so that the captured figures can be moved on into apply(); in a
        // const closure std::move would only copy them.
        co_return [this, figures = std::move(figures)]() mutable {
            apply(std::move(figures));
        };
    });
    reload();
}

void TrialBalanceScreen::apply(TrialBalance figures) {
    m_figures = std::move(figures);
    StatementDisplay::trialBalanceTable(*model(), m_figures);
    // The names take the width the amounts leave.
    table()->view()->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_debit->setValue(CurrencyUtils::format(m_figures.totalDebit));
    m_credit->setValue(CurrencyUtils::format(m_figures.totalCredit));
    // The flag arrives with the figures; the two totals are not compared here.
    const bool matched = m_figures.balanced;
    m_banner->setText(matched ? QStringLiteral("✓  Trial balance is matched")
                              : QStringLiteral("⚠  Trial balance is not matched"));
    const AppTheme::Tone tone = matched ? AppTheme::Tone::Success : AppTheme::Tone::Warning;
    AppTheme::setTint(m_banner, tone, AppTheme::TintShape::Banner);
    AppTheme::setTextTone(m_banner, tone);
}
