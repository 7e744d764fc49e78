#pragma once

#include "ui_base/widgets/report_screen.h"

#include <QJsonValue>

// The frame of the period reports (bill-wise and party-wise profit, the TCS
// register): one request for the period (1 April of this financial year to
// today at first), the period button, tiles, the table, a note under it, the
// export of the last reply's rows and "Refresh". A reply of an earlier period
// or refresh is dropped (ReportScreen counts the loads), and a failed load
// keeps the last reply's rows for the export.
class PeriodReportScreen : public ReportScreen {
    Q_OBJECT
public:
    PeriodReportScreen(const QString& title, const QString& exportTitle, const QString& note,
                       QWidget* parent = nullptr);

    // The figure shown on a tile, by its label; empty when there is none.
    QString tileValue(const QString& label) const;

protected:
    // The four tiles of the profit reports: sale value, cost, profit (green
    // from 0 up, red below) and margin.
    void addProfitTiles();
    void showProfitTiles(const QJsonValue& saleValue, const QJsonValue& cost,
                         const QJsonValue& profit, const QJsonValue& margin);
};
