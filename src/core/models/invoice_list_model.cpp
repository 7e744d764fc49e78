/*
 * Holds a copy of the invoices and serves them to a view one row at a time, with the texts worked
 * out on each data() call. setInvoices is the only way in, and it tells the view whether rows were
 * added or everything changed.
 */
#include "core/models/invoice_list_model.h"

#include "core/models/dashboard_summary.h"
#include "core/models/invoice_entry_display.h"
#include "core/utils/currency_utils.h"

InvoiceListModel::InvoiceListModel(QObject* parent) : QAbstractListModel(parent) {}

void InvoiceListModel::setInvoices(const QList<Invoice>& invoices) {
    const int old = int(m_rows.size());
    bool grows = invoices.size() > old;
    // Growth needs a longer list whose first rows match the held ones. With 20 held and 40 given,
    // rows 20 to 39 are inserted; from an empty list all rows are.
    for (int i = 0; grows && i < old; ++i)
        grows = invoices[i].id == m_rows[i].id &&
                invoices[i].totalAmount == m_rows[i].totalAmount &&
                invoices[i].paymentStatus == m_rows[i].paymentStatus &&
                invoices[i].dueAmount == m_rows[i].dueAmount;
    if (grows) {
        beginInsertRows({}, old, int(invoices.size()) - 1);
        // The rows change only between the begin and end calls, as Qt requires for the view's row
        // count to stay in step.
        m_rows = invoices;
        endInsertRows();
        return;
    }
    beginResetModel();
    m_rows = invoices;
    endResetModel();
}

int InvoiceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Invoice& inv = m_rows[index.row()];
    switch (role) {
        case Qt::DisplayRole:
        case PartyRole:
            return inv.partyName.isEmpty() ? QStringLiteral("Customer") : inv.partyName;
        case IdRole:
            return inv.id;
        case InitialsRole:
            // Uses the raw name, so a nameless party shows "Customer" beside "?".
            return partyInitials(inv.partyName);
        case StatusRole:
            return inv.paymentStatus;
        case StatusToneRole:
            return int(dashboard::invoiceStatusTone(inv.paymentStatus));
        case SubtitleRole:
            return inv.invoiceNumber + QStringLiteral(" • ") + inv.date;
        case TotalTextRole:
            return CurrencyUtils::formatNoDecimal(inv.totalAmount.toDouble());
        case DueTextRole:
            return inv.dueAmount > 0 ? QStringLiteral("Due: ") +
                                           CurrencyUtils::formatNoDecimal(inv.dueAmount.toDouble())
                                     : QString();
        default:
            return {};
    }
}
