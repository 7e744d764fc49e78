#pragma once

#include "core/models/financial_statements.h"
#include "ui_base/widgets/report_screen.h"

class QLabel;

// Every account with its debit or credit balance and the two totals, as the
// server computes them, under a banner that says whether the server found
// them matched. The table shown is the table exported (with its "Total" row).
class TrialBalanceScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit TrialBalanceScreen(QWidget* parent = nullptr);

    const TrialBalance& figures() const { return m_figures; }
    QLabel* banner() const { return m_banner; }

private:
    void apply(TrialBalance figures);

    TrialBalance m_figures;
    QLabel* m_banner = nullptr;
    SummaryTile* m_debit = nullptr;
    SummaryTile* m_credit = nullptr;
};
