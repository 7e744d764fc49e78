#pragma once

#include "core/models/profit_reports.h"
#include "features/business_plus/period_report_screen.h"

#include <QList>

class QHBoxLayout;

// "/tcs-register": the sales invoices of the period that collected TCS, the
// total collected and a tile per section in the server's order.
class TcsRegisterScreen : public PeriodReportScreen {
    Q_OBJECT
public:
    explicit TcsRegisterScreen(QWidget* parent = nullptr);
    const TcsReport& report() const { return m_report; }
    // The section tiles as shown: "Section 206C(1H)|₹1.18".
    QStringList sectionTiles() const;

private:
    void showSections();

    TcsReport m_report;
    QHBoxLayout* m_sectionRow = nullptr;
    QList<SummaryTile*> m_sectionTiles;
};
