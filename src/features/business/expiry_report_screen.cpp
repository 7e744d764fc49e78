/*
 * Shows the batches that expire within a chosen number of days, with two stock value totals above
 * the table. The constructor builds the controls and registers a loader; each reload fetches the
 * report for m_days and returns a closure that updates the tiles and the table. A chip click
 * stores its window in m_days and reloads.
 */
#include "features/business/expiry_report_screen.h"

#include "core/repositories/stock_places_repository.h"
#include "core/utils/currency_utils.h"

#include <QPushButton>

ExpiryReportScreen::ExpiryReportScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Batch Expiry"), parent) {
    setObjectName(QStringLiteral("ExpiryReportScreen"));
    table()->setObjectName(QStringLiteral("expiryTable"));
    setContentMargins(16, 16, 16, 16);
    setSpacing(12, 12, 12);
    for (int days : ExpiryReport::kWindows) {
        auto* chip = new QPushButton(QStringLiteral("Next %1 days").arg(days));
        chip->setObjectName(QStringLiteral("windowChip%1").arg(days));
        chip->setCheckable(true);
        connect(chip, &QPushButton::clicked, this, [this, days] { chooseWindow(days); });
        addControl(chip);
        // Chips are kept in the order of kWindows, because the loader pairs the two lists by
        // index.
        m_chips << chip;
    }
    addControl(new QWidget, 1);
    // The label stays empty until a report supplies it.
    m_expiredTile = addTile(QString(), AppTheme::Tone::Danger);
    m_expiredTile->setObjectName(QStringLiteral("expiredTile"));
    m_expiringTile =
        addTile(QStringLiteral("Expired + expiring stock value"), AppTheme::Tone::Warning);
    m_expiringTile->setObjectName(QStringLiteral("expiringTile"));
    QWidget* note =
        addNote(QStringLiteral("Turn on \"Track batch & expiry\" for an item, then enter the "
                               "batch and expiry on purchase bills. Sales automatically use the "
                               "batch that expires first."));
    note->setObjectName(QStringLiteral("expiryNote"));
    AppTheme::setFontSize(note, 16);  // the hint reads at body size here
    enableExport(QStringLiteral("Batch Expiry"));

    setLoader([this]() -> QCoro::Task<Apply> {
        // Clicking a checkable button toggles it, so clicking the active chip would switch it off.
        // Setting every chip from m_days turns it back on and clears the others.
        for (int i = 0; i < m_chips.size(); ++i)
            m_chips[i]->setChecked(ExpiryReport::kWindows[i] == m_days);
        ExpiryReport report = co_await StockPlacesRepository::instance().getExpiryReport(m_days);
        // The closure owns the report, since the coroutine's local variable is gone once it has
        // returned.
        co_return [this, report = std::move(report)] {
            m_report = report;
            m_expiredTile->setLabel(m_report.expiredLabel());
            m_expiredTile->setValue(CurrencyUtils::format(m_report.expiredValue));
            m_expiringTile->setValue(CurrencyUtils::format(m_report.expiringValue));
            expiryTable(*model(), m_report);
        };
    });
    // The first load comes last because the loader uses the chips and tiles built above.
    reload();
}

void ExpiryReportScreen::chooseWindow(int days) {
    // m_days must change before reload(), as the loader reads it when it runs.
    m_days = days;
    reload();
}
