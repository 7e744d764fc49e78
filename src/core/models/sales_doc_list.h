#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/quotation_entry.h"

#include <QJsonObject>
#include <QString>

// The lists of quotations, proforma invoices and sales orders: their texts
// by kind and what one row shows. The list shows no status.
struct SalesDocListTexts {
    QString title;         // "Quotations", "Proforma Invoices", "Sales Orders"
    QString searchHint;    // "Search quotations...", "Search orders..."
    QString emptyTitle;    // "No quotations yet"
    QString emptyMessage;  // the kind's invitation
    QString emptyAction;   // "New Quotation", "New Order"
    QString addRoute;      // the entry form of the kind
    QString detailRoute;   // the detail screen (one for quotations and proformas)
    QString numberKey;     // "quotation_number" / "order_number"

    static SalesDocListTexts of(SalesDocKind kind);
};

namespace sales_doc_list {

// `party_name` (empty when missing).
QString title(const QJsonObject& row);
// The number, " • " and the date, both as received.
QString subtitle(const QJsonObject& row, const QString& numberKey);
// `total` read as a number (missing or unreadable: 0), without decimals.
QString totalText(const QJsonObject& row);

}  // namespace sales_doc_list

// The loaded rows, page by page; Qt::DisplayRole is the title.
class SalesDocListModel : public PagedListModel<QJsonObject> {
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, TotalTextRole };

    explicit SalesDocListModel(QString numberKey, QObject* parent = nullptr);
};
