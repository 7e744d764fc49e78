/*
 * Sets up the parts the period reports share and fills the four profit tiles from a reply's
 * totals.
 */
#include "features/business_plus/period_report_screen.h"

#include "core/models/profit_reports.h"
#include "core/platform/clock.h"
#include "ui_base/widgets/ui_helpers.h"

PeriodReportScreen::PeriodReportScreen(const QString& title, const QString& exportTitle,
                                       const QString& note, QWidget* parent)
    : ReportScreen(title, parent) {
    table()->setObjectName(QStringLiteral("reportTable"));
    setContentMargins(16, 12, 16, 12);
    const QDate today = Clock::today();
    // The financial year starts on 1 April, so on a day in February the period begins in April of
    // the calendar year before.
    enablePeriod({QDate(fyStartYear(today), 4, 1), today});
    enableExport(exportTitle);
    addNote(note)->setObjectName(QStringLiteral("reportNote"));
}

// Matches the label exactly; if two tiles had the same label, the first would win.
QString PeriodReportScreen::tileValue(const QString& label) const {
    for (const SummaryTile* tile : tiles())
        if (tile->label() == label)
            return tile->value();
    return {};
}

// The order matters: showProfitTiles writes to these tiles by position, not by label.
void PeriodReportScreen::addProfitTiles() {
    addTile(QStringLiteral("Sale value (excl. GST)"), AppTheme::Tone::Brand);
    addTile(QStringLiteral("Cost of goods sold"), AppTheme::Tone::Warning);
    addTile(QStringLiteral("Profit"), AppTheme::Tone::Success);
    addTile(QStringLiteral("Margin"), AppTheme::Tone::Brand)
        ->setColour(AppTheme::named(AppTheme::Named::Sky));
}

void PeriodReportScreen::showProfitTiles(const QJsonValue& saleValue, const QJsonValue& cost,
                                         const QJsonValue& profit, const QJsonValue& margin) {
    const QList<SummaryTile*> shown = tiles();
    // A report that never called addProfitTiles has fewer tiles, and indexing them would run past
    // the list.
    if (shown.size() < 4)
        return;
    shown[0]->setValue(money(saleValue));
    shown[1]->setValue(money(cost));
    shown[2]->setValue(money(profit));
    shown[2]->setColour(ui::toneColor(ProfitDisplay::profitTone(profit)));
    shown[3]->setValue(ProfitDisplay::marginText({saleValue, cost, profit, margin}));
}
