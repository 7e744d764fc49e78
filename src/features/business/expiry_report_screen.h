#pragma once

#include "core/models/stock_places.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class ExportMenuButton;
class QPushButton;
class QStackedWidget;
class ReportTable;
class SummaryTile;

// Stock batches that have expired or expire within the chosen window, with
// their quantities and values. Read-only.
class ExpiryReportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExpiryReportScreen(QWidget* parent = nullptr);

    QCoro::Task<> load();
    // Sets the window (30, 60, 90 or 180 days) and reloads.
    void chooseWindow(int days);

    int window() const { return m_days; }
    bool isLoading() const { return m_loading; }
    const QString& error() const { return m_error; }
    const ExpiryReport& report() const { return m_report; }
    QList<QPushButton*> chips() const { return m_chips; }
    SummaryTile* expiredTile() const { return m_expiredTile; }
    SummaryTile* expiringTile() const { return m_expiringTile; }
    ReportTable* table() const { return m_table; }
    ExportMenuButton* exportButton() const { return m_export; }

private:
    void rebuild();

    QStackedWidget* m_stack = nullptr;
    QWidget* m_errorHost = nullptr;
    QList<QPushButton*> m_chips;
    SummaryTile* m_expiredTile = nullptr;
    SummaryTile* m_expiringTile = nullptr;
    ReportTable* m_table = nullptr;
    ExportMenuButton* m_export = nullptr;
    int m_days = 90;
    bool m_loading = true;
    QString m_error;
    ExpiryReport m_report;
};
