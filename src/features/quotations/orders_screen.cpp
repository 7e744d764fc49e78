/*
 * Supplies the sales-order variant of the shared document list, reading pages from the sales
 * repository unless the caller passes a page source of its own.
 */
#include "features/quotations/orders_screen.h"

#include "core/repositories/sales_repository.h"

namespace {

SalesDocListScreen::PageSource orderPages() {
    return [](int page, QString query) {
        return SalesRepository::instance().getSalesOrdersPage(page, query);
    };
}

}  // namespace

OrdersScreen::OrdersScreen(PageSource source, QWidget* parent)
    : SalesDocListScreen(SalesDocKind::Order, source ? std::move(source) : orderPages(), parent) {
    setObjectName(QStringLiteral("OrdersScreen"));
}
