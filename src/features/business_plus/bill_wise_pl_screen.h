#pragma once

#include "core/models/profit_reports.h"
#include "features/business_plus/period_report_screen.h"

// "/bill-wise-pl": sale value, cost, profit and margin per sales invoice of
// the period, a loss tinted red.
class BillWisePlScreen : public PeriodReportScreen {
    Q_OBJECT
public:
    explicit BillWisePlScreen(QWidget* parent = nullptr);
    const ProfitReport& report() const { return m_report; }

private:
    ProfitReport m_report;
};
