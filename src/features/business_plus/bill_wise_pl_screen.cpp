/*
 * Loads the profit per sales invoice for the chosen period and shows the totals on four tiles and
 * the rows in the table.
 */
#include "features/business_plus/bill_wise_pl_screen.h"

#include "core/repositories/business_plus_repository.h"

BillWisePlScreen::BillWisePlScreen(QWidget* parent)
    : PeriodReportScreen(QStringLiteral("Bill-wise Profit & Loss"),
                         QStringLiteral("Bill-wise Profit"), ProfitDisplay::costNote(), parent) {
    setObjectName(QStringLiteral("BillWisePlScreen"));
    addProfitTiles();
    setLoader([this]() -> QCoro::Task<Apply> {
        const DateRange range = period();
        ProfitReport report =
            co_await BusinessPlusRepository::instance().getBillWiseProfit(range.start, range.end);
        // The screen changes only when this returned closure runs, so a load that throws leaves
        // m_report and the tiles as they were.
        co_return [this, report = std::move(report)] {
            m_report = report;
            const ProfitFigures& t = m_report.totals;
            showProfitTiles(t.saleValue, t.cost, t.profit, t.margin);
            ProfitDisplay::billWiseTable(*model(), m_report);
        };
    });
    reload();
}
