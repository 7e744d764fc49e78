#pragma once

#include "core/models/stock_places.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

class QPushButton;

// Stock batches that have expired or expire within the chosen window, with
// their quantities and values. Read-only.
class ExpiryReportScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit ExpiryReportScreen(QWidget* parent = nullptr);

    QCoro::Task<> load() { return reload(); }
    // Sets the window (30, 60, 90 or 180 days) and reloads.
    void chooseWindow(int days);

    int window() const { return m_days; }
    QString error() const { return errorText(); }
    const ExpiryReport& report() const { return m_report; }
    QList<QPushButton*> chips() const { return m_chips; }
    SummaryTile* expiredTile() const { return m_expiredTile; }
    SummaryTile* expiringTile() const { return m_expiringTile; }

private:
    QList<QPushButton*> m_chips;
    SummaryTile* m_expiredTile = nullptr;
    SummaryTile* m_expiringTile = nullptr;
    int m_days = 90;
    ExpiryReport m_report;
};
