#pragma once

#include "core/models/invoice_entry.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The business block of the preview, read from the general settings.
struct PreviewBusiness {
    QString name = QStringLiteral("Your Business");
    QString gstin;
    QString phone;
    QString address;

    // "Your Business" when the name is not set (an empty name stays empty).
    static PreviewBusiness fromSettings(const QJsonObject& settings);
};

// The read-only sheet beside the invoice form: business header, bill-to,
// the lines and the totals, redrawn from the entry on every change.
class InvoicePreviewPanel : public QWidget {
    Q_OBJECT
public:
    explicit InvoicePreviewPanel(QWidget* parent = nullptr);

    void showEntry(const InvoiceEntry& entry, const PreviewBusiness& business);

    // What the sheet shows, for tests: the item table's cells row by row
    // (item, qty, price, amount) and the totals block's labels with values.
    QList<QStringList> itemRows() const { return m_rows; }
    QList<std::pair<QString, QString>> totalRows() const { return m_totals; }
    QStringList headerLines() const { return m_header; }
    QString billToName() const { return m_billTo; }

private:
    QScrollArea* m_scroll = nullptr;
    QWidget* m_sheet = nullptr;
    QList<QStringList> m_rows;
    QList<std::pair<QString, QString>> m_totals;
    QStringList m_header;
    QString m_billTo;
};
