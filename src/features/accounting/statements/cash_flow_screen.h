#pragma once

#include "core/models/financial_statements.h"
#include "ui_base/widgets/report_screen.h"

class QVBoxLayout;

// Cash in and out of operating, investing and financing activities, the net
// of each and the net change in cash, shown as the server sends them (no
// period is sent; nothing is worked out here), and exported as one table.
class CashFlowScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit CashFlowScreen(QWidget* parent = nullptr);

    const CashFlowStatement& figures() const { return m_figures; }
    QWidget* cards() const { return m_list; }

private:
    void apply(CashFlowStatement figures);
    void addSection(const QString& title, const CashActivity& activity);

    CashFlowStatement m_figures;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
};
