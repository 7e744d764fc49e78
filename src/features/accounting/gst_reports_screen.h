#pragma once

#include "core/models/gst_returns.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>

class FigureCard;
class QComboBox;
class QGridLayout;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class SpinnerRing;

// The GSTR-1 and GSTR-3B figures of one month as the server computes them,
// with the GST report CSV and the GSTR-1 JSON for the GST portal. Read-only.
class GstReportsScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit GstReportsScreen(QWidget* parent = nullptr);

    int month() const { return m_month; }
    int year() const { return m_year; }
    // Stores the month or year and loads it.
    void chooseMonth(int month);
    void chooseYear(int year);
    // The figures of the last load that arrived (and was the latest).
    const GstReturnFigures& figures() const { return m_figures; }
    bool isExporting() const { return m_exporting; }

    QComboBox* monthBox() const { return m_monthBox; }
    QComboBox* yearBox() const { return m_yearBox; }
    QPushButton* loadButton() const { return m_load; }
    QTabWidget* tabs() const { return m_tabs; }
    QPushButton* jsonButton() const { return m_jsonButton; }
    QPushButton* csvButton() const { return m_csvButton; }
    QList<FigureCard*> gstr1Cards() const { return m_gstr1Cards; }
    QList<FigureCard*> gstr3bCards() const { return m_gstr3bCards; }

    QCoro::Task<> exportCsv();
    QCoro::Task<> exportGstr1Json();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillYears();
    void showFigures();
    void setExporting(bool on);
    QCoro::Task<bool> confirmWarnings(QStringList warnings);

    int m_month = 1;
    int m_year = 2000;
    GstReturnFigures m_figures;
    bool m_exporting = false;

    QComboBox* m_monthBox = nullptr;
    QComboBox* m_yearBox = nullptr;
    QPushButton* m_load = nullptr;
    QTabWidget* m_tabs = nullptr;
    QGridLayout* m_gstr1Grid = nullptr;
    QGridLayout* m_gstr3bGrid = nullptr;
    QList<FigureCard*> m_gstr1Cards;
    QList<FigureCard*> m_gstr3bCards;
    QPushButton* m_jsonButton = nullptr;
    SpinnerRing* m_jsonSpinner = nullptr;
    QPushButton* m_csvButton = nullptr;
};
