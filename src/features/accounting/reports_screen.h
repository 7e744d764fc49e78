#pragma once

#include "core/models/gst_returns.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>

class ClickableCard;
class FigureCard;
class QVBoxLayout;

// The reports hub: the overview of the books (profit and loss, cash and
// bank, outstanding) as the server computes it for this financial year, a
// tile for every report and GST screen, and the whole-book exports.
class ReportsScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit ReportsScreen(QWidget* parent = nullptr);

    const ReportsOverview& overview() const { return m_overview; }
    QList<FigureCard*> cards() const { return m_cards; }
    QList<ClickableCard*> reportTiles() const { return m_reportTiles; }
    QList<ClickableCard*> exportTiles() const { return m_exportTiles; }

    // Waits for an export already started and shows its failure, if any.
    QCoro::Task<> runExport(QCoro::Task<> exporting);

private:
    void showOverview();

    ReportsOverview m_overview;
    QVBoxLayout* m_cardRow = nullptr;
    QWidget* m_cardHolder = nullptr;
    QList<FigureCard*> m_cards;
    QList<ClickableCard*> m_reportTiles;
    QList<ClickableCard*> m_exportTiles;
};
