/*
 * Builds the TCS report page: a body with the total and section tiles in one row and the table
 * below it. The constructor lays this out first, then hands the base a loader and starts it. The
 * loader fetches the report for the chosen period and returns a closure, which stores the report
 * and redraws the tiles and the table from that stored copy.
 */
#include "features/business_plus/tcs_register_screen.h"

#include "core/repositories/business_plus_repository.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TcsRegisterScreen::TcsRegisterScreen(QWidget* parent)
    : PeriodReportScreen(QStringLiteral("TCS Register"), QStringLiteral("TCS Register"),
                         ProfitDisplay::tcsNote(), parent) {
    setObjectName(QStringLiteral("TcsRegisterScreen"));
    // The section tiles change with every reply: they live in the body, on
    // the row of the total.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_sectionRow = new QHBoxLayout;
    m_sectionRow->setSpacing(8);
    addTile(QStringLiteral("Total TCS collected"), AppTheme::Tone::Brand, m_sectionRow);
    m_sectionRow->addStretch(1);
    column->addLayout(m_sectionRow);
    setBody(body);
    placeTable(column, 1);
    setLoader([this]() -> QCoro::Task<Apply> {
        const DateRange range = period();
        TcsReport report =
            co_await BusinessPlusRepository::instance().getTcsRegister(range.start, range.end);
        // A fetch that throws never gets here, so m_report and the tiles keep their earlier
        // content.
        co_return [this, report = std::move(report)] {
            m_report = report;
            tiles().first()->setValue(money(m_report.total));
            showSections();
            ProfitDisplay::tcsTable(*model(), m_report);
        };
    });
    reload();
}

void TcsRegisterScreen::showSections() {
    for (SummaryTile* tile : std::as_const(m_sectionTiles)) {
        // deleteLater frees the tile only later, so it leaves the layout now to keep the positions
        // below right.
        m_sectionRow->removeWidget(tile);
        tile->deleteLater();
    }
    m_sectionTiles.clear();
    int at = 1;  // after the total
    for (const auto& [section, amount] : std::as_const(m_report.bySection)) {
        auto* tile = new SummaryTile(QStringLiteral("Section ") + section,
                                     CurrencyUtils::format(numOf(amount)),
                                     AppTheme::named(AppTheme::Named::Sky));
        // Inserting at 1, 2, 3 keeps the report's order and leaves the stretch last.
        m_sectionRow->insertWidget(at++, tile);
        m_sectionTiles << tile;
    }
}

QStringList TcsRegisterScreen::sectionTiles() const {
    QStringList out;
    for (const SummaryTile* tile : m_sectionTiles)
        out << tile->label() + QLatin1Char('|') + tile->value();
    return out;
}
