#pragma once

#include "core/models/invoice.h"

#include <QAbstractListModel>
#include <QList>

// The invoices a list shows, in the order given. Rows that only grow at the
// end (the next page of the same list) are inserted in place, so the view
// keeps its scroll position; any other change resets the model.
class InvoiceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        PartyRole,       // the party name, "Customer" when empty
        InitialsRole,    // one or two capital letters, or "?"
        StatusRole,      // the payment status as received
        StatusToneRole,  // int(StatusTone)
        SubtitleRole,    // "INV-0001 • 2024-04-01"
        TotalTextRole,   // whole currency units
        DueTextRole,     // "Due: ₹500", empty when nothing is due
    };

    explicit InvoiceListModel(QObject* parent = nullptr);

    void setInvoices(const QList<Invoice>& invoices);
    const QList<Invoice>& invoices() const { return m_rows; }
    const Invoice& at(int row) const { return m_rows.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Invoice> m_rows;
};
