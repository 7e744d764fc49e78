/*
 * Supplies the wording, routes and row texts for the lists of quotations, proforma invoices and
 * sales orders. SalesDocListTexts::of covers the fixed texts by kind, while the functions in
 * sales_doc_list format a single SalesDoc. The model passes its paged base a function that maps
 * each role to one of those formatters, so a row's text is worked out whenever a view asks for it.
 */
#include "core/models/sales_doc_list.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

SalesDocListTexts SalesDocListTexts::of(SalesDocKind kind) {
    SalesDocListTexts t;
    // Orders have their own wording and return early; the code below only has to tell quotations
    // from proforma invoices.
    if (kind == SalesDocKind::Order) {
        t.title = QStringLiteral("Sales Orders");
        t.searchHint = QStringLiteral("Search orders...");
        t.emptyTitle = QStringLiteral("No sales orders yet");
        t.emptyMessage = QStringLiteral("Create a sales order to manage customer requests.");
        t.emptyAction = QStringLiteral("New Order");
        t.addRoute = QStringLiteral("/sales-orders/add");
        t.detailRoute = QStringLiteral("/sales-orders/detail");
        return t;
    }
    const bool proforma = kind == SalesDocKind::Proforma;
    // The capitalised singular and the lower-case plural are joined into the texts below: a
    // proforma gives "New Proforma Invoice" and "No proforma invoices yet".
    const QString label =
        proforma ? QStringLiteral("Proforma Invoice") : QStringLiteral("Quotation");
    const QString plural =
        proforma ? QStringLiteral("proforma invoices") : QStringLiteral("quotations");
    t.title = proforma ? QStringLiteral("Proforma Invoices") : QStringLiteral("Quotations");
    t.searchHint = QStringLiteral("Search ") + plural + QStringLiteral("...");
    t.emptyTitle = QStringLiteral("No ") + plural + QStringLiteral(" yet");
    t.emptyMessage = proforma
                         ? QStringLiteral(
                               "Create a proforma invoice to send an advance bill to your "
                               "customer.")
                         : QStringLiteral("Create a quotation to send pricing to your customers.");
    t.emptyAction = QStringLiteral("New ") + label;
    t.addRoute =
        proforma ? QStringLiteral("/proforma-invoices/add") : QStringLiteral("/quotations/add");
    // Both kinds open the same detail route, whereas their add routes differ.
    t.detailRoute = QStringLiteral("/quotations/detail");
    return t;
}

namespace sales_doc_list {

QString title(const SalesDoc& row) {
    return row.partyName;
}

QString subtitle(const SalesDoc& row) {
    return row.number + QStringLiteral(" \u2022 ") + row.date;
}

QString totalText(const SalesDoc& row) {
    return CurrencyUtils::formatNoDecimal(row.total.toDouble());
}

}  // namespace sales_doc_list

SalesDocListModel::SalesDocListModel(QObject* parent)
    : PagedListModel<SalesDoc>(
          [](const SalesDoc& row, int role) -> QVariant {
              switch (role) {
                  case Qt::DisplayRole:
                      return sales_doc_list::title(row);
                  case SubtitleRole:
                      return sales_doc_list::subtitle(row);
                  case TotalTextRole:
                      return sales_doc_list::totalText(row);
                  // An invalid QVariant is how a Qt model says it has nothing for a role, so views
                  // fall back to their defaults.
                  default:
                      return {};
              }
          },
          parent) {}
