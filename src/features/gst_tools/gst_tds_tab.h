#pragma once

#include "core/models/gst_tools.h"
#include "ui_base/widgets/report_screen.h"

#include <QList>

class QGridLayout;

// The TDS the business withheld on its purchase bills (register), or that
// its customers withheld from their payments (receivable), over a period:
// the total and one tile per section, the rows, and an export of every row.
// A period chosen while another loads wins: the earlier reply is dropped.
class GstTdsTab : public ReportScreen {
    Q_OBJECT
public:
    enum class Kind { Register, Receivable };

    explicit GstTdsTab(Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return m_kind; }
    const gst_tools::TdsReport& report() const { return m_report; }
    // The total tile, then one per section in the reply's order.
    QList<SummaryTile*> figureTiles() const { return m_tiles; }

private:
    void showReport();

    Kind m_kind;
    gst_tools::TdsReport m_report;
    QGridLayout* m_tileGrid = nullptr;
    QList<SummaryTile*> m_tiles;
};
