#pragma once

#include "core/models/registers.h"
#include "ui_base/widgets/report_screen.h"

#include <QList>

class QToolButton;

// The register of a period, sales invoices or purchase bills (the two twins
// SalesSummaryScreen and PurchaseSummaryScreen): the period (this month to
// today at first), six tiles of the period's totals from the server (total,
// paid, due and the three GSTs), and the documents newest first, 50 at a
// time: the next page is asked when the table is scrolled to within 200 px
// of its end (or by "Load more"), with a progress row meanwhile; the app
// bar's calendar opens the period picker. A row opens the document's detail (a click,
// or Enter). The export fetches the whole period, whatever is on screen.
// A reply of an earlier period or refresh is dropped (ReportScreen counts
// the loads), so rows and totals are always the period's shown.
class PeriodRegisterScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit PeriodRegisterScreen(RegisterKind kind, QWidget* parent = nullptr);

    RegisterKind kind() const { return m_kind; }
    const QList<RegisterRow>& rows() const { return m_rows; }
    int pageCounter() const { return m_page; }
    int total() const { return m_total; }
    bool hasMore() const { return m_rows.size() < m_total; }
    // The figure shown on a tile: 0 total, 1 paid, 2 due, 3 CGST, 4 SGST, 5 IGST.
    QString tileText(int tile) const;
    QToolButton* calendarButton() const { return m_calendar; }
    // What the export writes (filled by its last run).
    const TableModel* exportModel() const { return m_exportModel; }

    // Opens the detail of the row shown at `row`.
    void openRow(int row);

private:
    void applyPage(RegisterPage page, bool reset);

    RegisterKind m_kind;
    QList<RegisterRow> m_rows;
    int m_page = 1;
    int m_total = 0;
    RegisterTotals m_totals;
    TableModel* m_exportModel = nullptr;
    QToolButton* m_calendar = nullptr;
};
