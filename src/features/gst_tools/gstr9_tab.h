#pragma once

#include "core/models/gst_tools.h"
#include "ui_base/widgets/report_screen.h"

#include <QList>

class FigureCard;
class QComboBox;
class QVBoxLayout;

// GSTR-9: one financial year's annual-return figures as the server computes
// them from the books, in cards, with the two HSN summaries; the export
// writes the outward HSN summary (Table 17) as shown. A year chosen while
// another loads wins: the earlier reply is dropped.
class Gstr9Tab : public ReportScreen {
    Q_OBJECT
public:
    explicit Gstr9Tab(QWidget* parent = nullptr);

    int year() const { return m_year; }
    // Stores the financial year (its start year) and loads it.
    void chooseYear(int startYear);

    QComboBox* yearBox() const { return m_yearBox; }
    QList<FigureCard*> cards() const { return m_cards; }
    TableModel* inwardModel() const { return m_inward; }
    ReportTable* inwardTable() const { return m_inwardTable; }
    const gst_tools::AnnualSummary& summary() const { return m_summary; }

private:
    void showSummary();

    int m_year = 0;
    gst_tools::AnnualSummary m_summary;
    QComboBox* m_yearBox = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    QList<FigureCard*> m_cards;
    TableModel* m_inward = nullptr;
    ReportTable* m_inwardTable = nullptr;
};
