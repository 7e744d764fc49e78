/*
 * Shows the balance sheet as a column of cards and fills the export table from the same figures.
 * The path is one way: the loader fetches a BalanceSheet, the function it returns passes it to
 * apply, and apply stores it, rewrites the export table and rebuilds the cards with addSection.
 * The constructor also calls apply once with empty figures.
 */
#include "features/accounting/statements/balance_sheet_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/statement_rows.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

BalanceSheetScreen::BalanceSheetScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Balance Sheet"), parent) {
    setObjectName(QStringLiteral("BalanceSheetScreen"));
    setContentMargins(16, 12, 16, 12);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("balanceSections"));
    m_cards = statement_rows::cardColumn(m_list);
    setBody(m_list);

    enableExport(QStringLiteral("Balance Sheet"));
    // Needs m_list and m_cards, so it comes after both are made. It gives the screen its cards and
    // the export its table before the first reply.
    apply({});

    setLoader([this]() -> QCoro::Task<Apply> {
        BalanceSheet figures = co_await AccountingRepository::instance().balanceSheet();
        // The lambda is mutable because it moves the captured figures out, so it is good for a
        // single call; a second one would apply a moved-from sheet.
        co_return [this, figures = std::move(figures)]() mutable {
            apply(std::move(figures));
        };
    });
    reload();
}

// The flag debits picks the side each row shows: an account with debit 500 and credit 0 reads 500
// under Assets, which passes true, and would read 0 in a section that passes false. The total is
// taken as given and not added up from the rows.
void BalanceSheetScreen::addSection(const QString& title, const QList<StatementAccount>& rows,
                                    bool debits, double total) {
    QFrame* card = ui::card(m_list);
    card->setObjectName(QStringLiteral("sectionCard"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(6);
    QLabel* heading = ui::sectionHeading(title, card);
    heading->setObjectName(QStringLiteral("sectionTitle"));
    lines->addWidget(heading);
    for (const StatementAccount& a : rows) {
        const statement_rows::Row r = statement_rows::accountRow(
            lines, card, a.name, a.group, CurrencyUtils::format(debits ? a.debit : a.credit));
        r.value->setObjectName(QStringLiteral("accountAmount"));
    }
    // An empty section keeps its card and its total line, with this note in place of rows.
    if (rows.isEmpty()) {
        QLabel* none = ui::plainLabel(QStringLiteral("No entries yet"), card);
        none->setObjectName(QStringLiteral("noEntries"));
        ReportScreen::muteText(none);
        lines->addWidget(none);
    }
    statement_rows::divider(lines, card);
    statement_rows::summaryRow(lines, card, QStringLiteral("Total ") + title,
                               CurrencyUtils::format(total))
        .value->setObjectName(QStringLiteral("sectionTotal"));
    m_cards->addWidget(card);
}

void BalanceSheetScreen::apply(BalanceSheet figures) {
    // Stored first, because the export table and the cards below are all built from m_figures.
    m_figures = std::move(figures);
    StatementDisplay::balanceSheetExport(*model(), m_figures);
    // Each call builds a new set of cards, so the old ones must go first or they would pile up
    // with every reload.
    statement_rows::clear(m_cards);
    addSection(QStringLiteral("Assets"), m_figures.assets, true, m_figures.assetTotal);
    addSection(QStringLiteral("Liabilities"), m_figures.liabilities, false,
               m_figures.liabilityTotal);
    addSection(QStringLiteral("Equity"), m_figures.equity, false, m_figures.equityTotal);
    QFrame* summary = ui::card(m_list);
    summary->setObjectName(QStringLiteral("summaryCard"));
    auto* lines = new QVBoxLayout(summary);
    lines->setContentsMargins(14, 10, 14, 10);
    statement_rows::summaryRow(lines, summary, QStringLiteral("Assets"),
                               CurrencyUtils::format(m_figures.assetTotal))
        .value->setObjectName(QStringLiteral("assetsSummary"));
    // Totals of 300 for liabilities and 200 for equity show here as 500, to be read against the
    // assets line above.
    statement_rows::summaryRow(
        lines, summary, QStringLiteral("Liabilities + Equity"),
        CurrencyUtils::format(m_figures.liabilityTotal + m_figures.equityTotal))
        .value->setObjectName(QStringLiteral("liabilitiesEquitySummary"));
    m_cards->addWidget(summary);
}
