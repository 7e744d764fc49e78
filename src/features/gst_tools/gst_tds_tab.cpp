/*
 * Serves both TDS reports from one page, with the kind given at construction choosing the titles,
 * the notes, the repository call and the table layout. The loader reads the period, awaits the
 * matching report and hands back a function that stores it in m_report and calls showReport. That
 * method redraws tiles and table from m_report alone, so it can also run before the first reply,
 * when it shows a default-constructed report.
 */
#include "features/gst_tools/gst_tds_tab.h"

#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "core/utils/currency_utils.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace {

constexpr int kTilesPerRow = 4;

}  // namespace

GstTdsTab::GstTdsTab(Kind kind, QWidget* parent)
    : ReportScreen(kind == Kind::Register ? QStringLiteral("TDS Register")
                                          : QStringLiteral("TDS Receivable"),
                   parent),
      m_kind(kind) {
    const bool reg = kind == Kind::Register;
    setObjectName(reg ? QStringLiteral("TdsRegisterTab") : QStringLiteral("TdsReceivableTab"));
    setEmbedded();
    // The period has to be in place before reload, because the loader reads it through period()
    // when it runs.
    const auto [from, to] = gst_tools::defaultTdsPeriod(Clock::today());
    enablePeriod(DateRange{from, to});
    enableExport(reg ? QStringLiteral("TDS Register") : QStringLiteral("TDS Receivable"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    setBody(body);  // first: the table it takes below stays shown
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    m_tileGrid = new QGridLayout;
    m_tileGrid->setSpacing(8);
    // With the same stretch on each column, a lone total tile keeps about a quarter of the width
    // instead of filling the row.
    for (int c = 0; c < kTilesPerRow; ++c) m_tileGrid->setColumnStretch(c, 1);
    column->addLayout(m_tileGrid);
    placeTable(column, 1);
    setEmptyText(reg ? QStringLiteral("No bills with TDS in this period.")
                     : QStringLiteral("No payments with TDS in this period."));
    addNote(reg ? QStringLiteral("Deduct TDS on a purchase bill (TDS section field). Deposit it by "
                                 "the 7th of next month and file 26Q quarterly.")
                : QStringLiteral("Record TDS on Payment In when a customer pays less after "
                                 "deducting TDS. Match these against Form 26AS / AIS before "
                                 "filing your income-tax return."));

    setLoader([this]() -> QCoro::Task<Apply> {
        const DateRange range = period();
        BusinessToolsRepository& repo = BusinessToolsRepository::instance();
        gst_tools::TdsReport report;
        if (m_kind == Kind::Register)
            report = co_await repo.getTdsRegister(range.start, range.end);
        else
            report = co_await repo.getTdsReceivable(range.start, range.end);
        // The report travels inside the returned function, so the page keeps its old figures until
        // that function is run.
        co_return [this, report = std::move(report)] {
            m_report = report;
            showReport();
        };
    });
    showReport();
    reload();
}

void GstTdsTab::showReport() {
    for (SummaryTile* tile : m_tiles) {
        m_tileGrid->removeWidget(tile);
        // deleteLater leaves the tile alive until the event loop runs again, so it is hidden now
        // to keep it from showing among the new ones.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    const bool reg = m_kind == Kind::Register;
    auto* total = new SummaryTile(
        reg ? QStringLiteral("Total TDS deducted") : QStringLiteral("TDS receivable"),
        CurrencyUtils::format(m_report.total));
    total->setObjectName(QStringLiteral("totalTile"));
    m_tiles << total;
    for (const auto& [section, amount] : m_report.bySection) {
        auto* tile =
            new SummaryTile(QStringLiteral("Section ") + section, CurrencyUtils::format(amount),
                            AppTheme::tone(AppTheme::Tone::Brand));
        m_tiles << tile;
    }
    // Fills row by row: the sixth tile, index 5, lands in row 1, column 1.
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tileGrid->addWidget(m_tiles[i], i / kTilesPerRow, i % kTilesPerRow);
    if (reg)
        gst_tools::tdsRegisterTable(*model(), m_report);
    else
        gst_tools::tdsReceivableTable(*model(), m_report);
}
