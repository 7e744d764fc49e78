#pragma once

#include "core/models/profit_reports.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QStackedWidget;
class ReportTable;
class SpinnerRing;
class SummaryTile;
class TableModel;

// What one sales invoice earned, as the server works it out: sale value
// without GST, cost, profit with the margin, and the same per line, with the
// cost note and "Open Bill-wise P&L report". A modal sheet over the calling
// screen, 60 % of its window's height at first (the user can resize it);
// Escape or a click on the close button dismisses it.
class InvoiceProfitSheet : public QDialog {
    Q_OBJECT
public:
    InvoiceProfitSheet(qint64 invoiceId, QWidget* parent);

    // Sends the request and shows its answer (or the failure's text).
    QCoro::Task<> load();

    bool isLoading() const;
    QString failureText() const;
    QString tileValue(int tile) const;
    QString tileLabel(int tile) const;
    QColor profitColour() const;
    const TableModel* model() const { return m_model; }
    QPushButton* reportButton() const { return m_report; }
    // Whether the user asked for the bill-wise report.
    bool wantsReport() const { return m_wantsReport; }

private:
    void showProfit(const InvoiceProfit& profit);

    qint64 m_id;
    bool m_wantsReport = false;
    QStackedWidget* m_pages = nullptr;
    SpinnerRing* m_spinner = nullptr;
    QLabel* m_failure = nullptr;
    QList<SummaryTile*> m_tiles;
    TableModel* m_model = nullptr;
    ReportTable* m_table = nullptr;
    QPushButton* m_report = nullptr;
};

// Opens the sheet for the invoice over `context` and completes when it
// closes; when the user chose the report button, "/bill-wise-pl" is opened
// from `context`'s navigator after the sheet has closed.
QCoro::Task<> showInvoiceProfitSheet(QWidget* context, qint64 invoiceId);
