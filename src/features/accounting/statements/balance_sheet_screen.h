#pragma once

#include "core/models/financial_statements.h"
#include "ui_base/widgets/report_screen.h"

class QVBoxLayout;

// Assets, liabilities and equity with their balances and totals as the
// server computes them (no date is sent): a card per section, then
// "Assets" beside "Liabilities + Equity" (the one sum the client makes). The
// export writes every section's rows and its total.
class BalanceSheetScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit BalanceSheetScreen(QWidget* parent = nullptr);

    const BalanceSheet& figures() const { return m_figures; }
    QWidget* sections() const { return m_list; }

private:
    void apply(BalanceSheet figures);
    void addSection(const QString& title, const QList<StatementAccount>& rows, bool debits,
                    double total);

    BalanceSheet m_figures;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
};
