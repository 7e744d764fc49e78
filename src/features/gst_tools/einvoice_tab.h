#pragma once

#include "core/models/einvoice.h"
#include "ui_base/widgets/report_screen.h"

#include <QList>
#include <QPointer>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class OutlineCard;

// The sales invoices of a period that can be e-invoiced, with what is stored
// for each (IRN, e-way bill number): pick invoices, download the IRP or
// e-way bill JSON for them, and enter the numbers the portals issued. "B2B
// only" hides invoices without a GSTIN; ids picked on hidden rows stay
// picked. Every load empties the selection.
class EInvoiceTab : public ReportScreen {
    Q_OBJECT
public:
    explicit EInvoiceTab(QWidget* parent = nullptr);

    const QList<einvoice::Candidate>& rows() const { return m_rows; }
    const QList<int>& selectedIds() const { return m_selected; }
    bool b2bOnly() const { return m_b2bOnly; }
    // The rows shown now, in the reply's order.
    QList<einvoice::Candidate> visibleRows() const;

    QPushButton* b2bChip() const { return m_b2bChip; }
    QPushButton* einvoiceButton() const { return m_einvoiceButton; }
    QPushButton* ewayBillButton() const { return m_ewayBillButton; }
    QCheckBox* selectAllBox() const { return m_selectAll; }
    QLabel* emptyLabel() const { return m_empty; }
    // The checkbox of a visible row, by invoice id; null when not shown.
    QCheckBox* rowBox(int id) const;

    void setB2bOnly(bool on);
    void toggle(int id);
    void setAllVisible(bool on);
    // The row menu's two entries; reload when the entry answers true.
    QCoro::Task<> enterIrn(int id);
    QCoro::Task<> enterEwayBill(int id);

private:
    void showRows();
    void refreshSelection();

    QList<einvoice::Candidate> m_rows;
    QList<int> m_selected;  // in the order picked
    bool m_b2bOnly = true;

    QPushButton* m_b2bChip = nullptr;
    QPushButton* m_einvoiceButton = nullptr;
    QPushButton* m_ewayBillButton = nullptr;
    QLabel* m_empty = nullptr;
    OutlineCard* m_card = nullptr;
    QCheckBox* m_selectAll = nullptr;
    QVBoxLayout* m_lines = nullptr;
    QList<QPointer<QCheckBox>> m_boxes;
};
