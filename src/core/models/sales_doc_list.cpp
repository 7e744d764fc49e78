#include "core/models/sales_doc_list.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

SalesDocListTexts SalesDocListTexts::of(SalesDocKind kind) {
    SalesDocListTexts t;
    if (kind == SalesDocKind::Order) {
        t.title = QStringLiteral("Sales Orders");
        t.searchHint = QStringLiteral("Search orders...");
        t.emptyTitle = QStringLiteral("No sales orders yet");
        t.emptyMessage = QStringLiteral("Create a sales order to manage customer requests.");
        t.emptyAction = QStringLiteral("New Order");
        t.addRoute = QStringLiteral("/sales-orders/add");
        t.detailRoute = QStringLiteral("/sales-orders/detail");
        t.numberKey = QStringLiteral("order_number");
        return t;
    }
    const bool proforma = kind == SalesDocKind::Proforma;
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
    t.detailRoute = QStringLiteral("/quotations/detail");
    t.numberKey = QStringLiteral("quotation_number");
    return t;
}

namespace sales_doc_list {

QString title(const QJsonObject& row) {
    const QJsonValue v = row.value(QStringLiteral("party_name"));
    return v.isUndefined() || v.isNull() ? QString() : jsonTextForm(v);
}

QString subtitle(const QJsonObject& row, const QString& numberKey) {
    const auto text = [&](const QString& key) {
        const QJsonValue v = row.value(key);
        return v.isUndefined() || v.isNull() ? QString() : jsonTextForm(v);
    };
    return text(numberKey) + QStringLiteral(" \u2022 ") + text(QStringLiteral("date"));
}

QString totalText(const QJsonObject& row) {
    const Money total =
        readTypedNumber(jsonTextForm(row.value(QStringLiteral("total")))).value_or(Money());
    return CurrencyUtils::formatNoDecimal(total.toDouble());
}

}  // namespace sales_doc_list

SalesDocListModel::SalesDocListModel(QString numberKey, QObject* parent)
    : PagedListModel<QJsonObject>(
          [numberKey](const QJsonObject& row, int role) -> QVariant {
              switch (role) {
                  case Qt::DisplayRole:
                      return sales_doc_list::title(row);
                  case SubtitleRole:
                      return sales_doc_list::subtitle(row, numberKey);
                  case TotalTextRole:
                      return sales_doc_list::totalText(row);
                  default:
                      return {};
              }
          },
          parent) {}
