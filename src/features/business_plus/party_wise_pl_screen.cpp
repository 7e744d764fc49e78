/*
 * Loads the profit per customer for the chosen period and shows the totals on four tiles and the
 * rows in the table.
 */
#include "features/business_plus/party_wise_pl_screen.h"

#include "core/repositories/business_plus_repository.h"

PartyWisePlScreen::PartyWisePlScreen(QWidget* parent)
    : PeriodReportScreen(QStringLiteral("Party-wise Profit & Loss"),
                         QStringLiteral("Party-wise Profit"), ProfitDisplay::costNote(), parent) {
    setObjectName(QStringLiteral("PartyWisePlScreen"));
    addProfitTiles();
    setLoader([this]() -> QCoro::Task<Apply> {
        // Read before the wait, so both ends of the range belong to the same request.
        const DateRange range = period();
        ProfitReport report =
            co_await BusinessPlusRepository::instance().getPartyWiseProfit(range.start, range.end);
        co_return [this, report = std::move(report)] {
            m_report = report;
            const ProfitFigures& t = m_report.totals;
            showProfitTiles(t.saleValue, t.cost, t.profit, t.margin);
            ProfitDisplay::partyWiseTable(*model(), m_report);
        };
    });
    // Comes last because the first load needs the tiles and the loader to be in place.
    reload();
}
