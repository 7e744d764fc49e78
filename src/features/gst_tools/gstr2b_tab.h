#pragma once

#include "core/models/gst_tools.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <optional>

class QLabel;
class QPushButton;
class SpinnerRing;
class SummaryTile;

// GSTR-2B matching: the file the user downloaded from the GST portal goes to
// the server, which matches its supplier invoices with the purchase bills;
// the four status tiles filter the rows (a second tap shows all again) and
// the export writes the rows shown. Nothing is kept once the page closes.
class Gstr2bTab : public ReportScreen {
    Q_OBJECT
public:
    explicit Gstr2bTab(QWidget* parent = nullptr);

    // Picks the file and asks the server to match it; ends when the reply has
    // been shown or the failure reported.
    QCoro::Task<> pickAndMatch();
    // Tapping a status tile: that status, or all rows when it is the one
    // already chosen.
    void tapStatus(const QString& status);

    bool isBusy() const { return m_busy; }
    const QString& filter() const { return m_filter; }
    const std::optional<gst_tools::MatchResult>& result() const { return m_result; }
    QPushButton* chooseButton() const { return m_choose; }
    QList<SummaryTile*> statusTiles() const { return m_statusTiles; }
    SummaryTile* riskTile() const { return m_riskTile; }
    QLabel* periodLabel() const { return m_period; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setBusy(bool busy);
    void showResult();

    bool m_busy = false;
    QString m_filter = gst_tools::kAllRows;
    std::optional<gst_tools::MatchResult> m_result;

    QPushButton* m_choose = nullptr;
    SpinnerRing* m_spinner = nullptr;
    QWidget* m_resultPart = nullptr;
    QLabel* m_period = nullptr;
    QList<SummaryTile*> m_statusTiles;
    SummaryTile* m_riskTile = nullptr;
};
