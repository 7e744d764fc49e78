#pragma once

#include "features/quotations/sales_doc_list_screen.h"

// "/sales-orders": the sales orders of the business.
class OrdersScreen : public SalesDocListScreen {
    Q_OBJECT
public:
    explicit OrdersScreen(PageSource source = {}, QWidget* parent = nullptr);
};
