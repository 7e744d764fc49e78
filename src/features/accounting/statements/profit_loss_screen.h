#pragma once

#include "core/export/report_tables.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SpinnerRing;

// The profit and loss statement of a period the user picks (from 1 January
// of this year to today when opened): the result, sales, purchases, gross
// profit, operating expenses by category, depreciation and the net figure,
// as the server computes them. "Export CSV" saves the statement of the
// period shown, fetched again by the export service.
class ProfitLossScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit ProfitLossScreen(QWidget* parent = nullptr);

    QDate from() const { return m_from; }
    QDate to() const { return m_to; }
    const ReportTables::ProfitLoss& figures() const { return m_figures; }
    QLabel* periodLabel() const { return m_period; }
    QWidget* statement() const { return m_list; }
    QToolButton* exportCsvButton() const { return m_exportButton; }
    QToolButton* rangeButton() const { return m_rangeButton; }
    bool isExporting() const { return m_exporting; }

    // A start picker, then an end picker from the start on; both run to a
    // year after today. Cancelling either leaves the period as it was.
    void pickRange();
    QCoro::Task<> exportCsv();

    // The last day a picker offers.
    static QDate lastPickableDay();

private:
    void apply(ReportTables::ProfitLoss figures);
    void setExporting(bool on);

    QDate m_from;
    QDate m_to;
    ReportTables::ProfitLoss m_figures;
    bool m_exporting = false;
    QLabel* m_period = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_cards = nullptr;
    QStackedWidget* m_exportSlot = nullptr;
    QToolButton* m_exportButton = nullptr;
    SpinnerRing* m_ring = nullptr;
    QToolButton* m_rangeButton = nullptr;
};
