#pragma once

#include "core/models/invoice_entry.h"
#include "core/models/invoice_entry_display.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

// The read-only sheet beside the invoice form: business header, bill-to,
// the lines and the totals. The sheet is built once and then brought in line
// with the entry on every change: only texts that differ are set, and rows
// are added or dropped only when the number of lines changes, so a keystroke
// on a long invoice touches a handful of labels.
class InvoicePreviewPanel : public QWidget {
    Q_OBJECT
public:
    // The widest the sheet grows on a very wide window.
    static constexpr int kSheetMaxWidth = 760;

    explicit InvoicePreviewPanel(QWidget* parent = nullptr);
    ~InvoicePreviewPanel() override;

    void showEntry(const InvoiceEntry& entry, const PreviewBusiness& business);

    // What the sheet shows, for tests: how many item rows, one row's cells
    // (item, qty, price, amount; none past the end) and the totals block's
    // labels with values.
    int itemCount() const { return int(m_rowWidgets.size()); }
    QStringList itemRow(int row) const;
    QList<std::pair<QString, QString>> totalRows() const { return m_totals; }
    QStringList headerLines() const { return m_header; }
    QString billToName() const { return m_billTo; }
    // The label of an item-table cell as placed (null when absent).
    QLabel* cellLabel(int row, int column) const;
    QWidget* sheet() const { return m_sheet; }

private:
    struct Row;
    struct TotalLine {
        QString label;
        QString value;
        QColor colour;
        bool bold = false;
    };
    void setHeader(const QStringList& left, const QStringList& right, bool addressLast);
    void setRowCount(int count);
    void setTotals(const QList<TotalLine>& lines);

    QScrollArea* m_scroll = nullptr;
    QWidget* m_sheet = nullptr;
    QWidget* m_band = nullptr;
    QVBoxLayout* m_bandLeft = nullptr;
    QVBoxLayout* m_bandRight = nullptr;
    QLabel* m_billName = nullptr;
    QLabel* m_billPhone = nullptr;
    QLabel* m_billGstin = nullptr;
    QLabel* m_payment = nullptr;
    QGridLayout* m_table = nullptr;
    QList<Row*> m_rowWidgets;
    QVBoxLayout* m_totalsBox = nullptr;
    QList<std::pair<QLabel*, QLabel*>> m_totalLabels;
    QList<std::pair<QString, QString>> m_totals;
    QStringList m_header;
    QStringList m_headerLeft;
    QStringList m_headerRight;
    QString m_billTo;
};
