/*
 * Shows cash movements as one card per activity and a last card for the net change, and fills the
 * export table from the same figures. The loader fetches a CashFlowStatement and returns a
 * function that hands it to apply, which stores it, rewrites the table and rebuilds the cards
 * through addSection. The constructor runs apply once with empty figures before the first load, so
 * the layout is there from the start.
 */
#include "features/accounting/statements/cash_flow_screen.h"

#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/statement_rows.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

CashFlowScreen::CashFlowScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Cash Flow"), parent) {
    setObjectName(QStringLiteral("CashFlowScreen"));
    setContentMargins(16, 12, 16, 12);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("cashFlowCards"));
    m_cards = statement_rows::cardColumn(m_list);
    setBody(m_list);

    enableExport(QStringLiteral("Cash Flow"));
    // Must follow the creation of m_list and m_cards, since apply clears the one and parents new
    // cards to the other.
    apply({});

    setLoader([this]() -> QCoro::Task<Apply> {
        CashFlowStatement figures = co_await AccountingRepository::instance().cashFlow();
        // Moves its captured figures into apply, hence mutable, and so it can serve only one call.
        co_return [this, figures = std::move(figures)]() mutable {
            apply(std::move(figures));
        };
    });
    reload();
}

// Adds one card at the end of the column, so the order of the calls in apply is the order on
// screen.
void CashFlowScreen::addSection(const QString& title, const CashActivity& activity) {
    QFrame* card = ui::card(m_list);
    card->setObjectName(QStringLiteral("activityCard"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 10, 14, 10);
    lines->setSpacing(6);
    lines->addWidget(ui::sectionHeading(title, card));
    statement_rows::row(lines, card, QStringLiteral("Cash In"),
                        CurrencyUtils::format(activity.cashIn));
    statement_rows::row(lines, card, QStringLiteral("Cash Out"),
                        CurrencyUtils::format(activity.cashOut));
    statement_rows::divider(lines, card);
    // The returned row gives access to its value label, which is named here; the Cash In and Cash
    // Out rows stay unnamed.
    statement_rows::row(lines, card, QStringLiteral("Net"), CurrencyUtils::format(activity.net),
                        true)
        .value->setObjectName(QStringLiteral("activityNet"));
    m_cards->addWidget(card);
}

void CashFlowScreen::apply(CashFlowStatement figures) {
    // The export table and the cards both read m_figures, so it has to be set before either is
    // built.
    m_figures = figures;
    StatementDisplay::cashFlowTable(*model(), m_figures);
    // Without this, every reload would add four more cards below the old ones.
    statement_rows::clear(m_cards);
    addSection(QStringLiteral("Operating Activities"), m_figures.operating);
    addSection(QStringLiteral("Investing Activities"), m_figures.investing);
    addSection(QStringLiteral("Financing Activities"), m_figures.financing);
    QFrame* card = ui::card(m_list);
    card->setObjectName(QStringLiteral("netChangeCard"));
    auto* lines = new QVBoxLayout(card);
    lines->setContentsMargins(14, 12, 14, 12);
    const statement_rows::Row net =
        statement_rows::row(lines, card, QStringLiteral("Net Change in Cash"),
                            CurrencyUtils::format(m_figures.netChange), true);
    net.value->setObjectName(QStringLiteral("netChange"));
    // The tone is the same for a rise and a fall; only the formatted amount tells them apart.
    AppTheme::setTextTone(net.value, AppTheme::Tone::Brand);
    m_cards->addWidget(card);
}
