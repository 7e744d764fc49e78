#pragma once

#include "core/models/profit_reports.h"
#include "features/business_plus/period_report_screen.h"

// "/party-wise-pl": sale value, cost, profit and margin per customer over
// the period, a loss tinted red.
class PartyWisePlScreen : public PeriodReportScreen {
    Q_OBJECT
public:
    explicit PartyWisePlScreen(QWidget* parent = nullptr);
    const ProfitReport& report() const { return m_report; }

private:
    ProfitReport m_report;
};
