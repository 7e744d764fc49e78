#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/quotation_entry.h"
#include "core/models/sales_doc_detail.h"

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

    static SalesDocListTexts of(SalesDocKind kind);
};

namespace sales_doc_list {

// The party's name (empty when missing).
QString title(const SalesDoc& row);
// The number, " • " and the date, both as received.
QString subtitle(const SalesDoc& row);
// The total without decimals.
QString totalText(const SalesDoc& row);

}  // namespace sales_doc_list

// The loaded rows, page by page; Qt::DisplayRole is the title.
class SalesDocListModel : public PagedListModel<SalesDoc> {
public:
    enum Role { SubtitleRole = Qt::UserRole + 1, TotalTextRole };

    explicit SalesDocListModel(QObject* parent = nullptr);
};
