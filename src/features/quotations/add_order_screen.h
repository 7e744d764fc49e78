#pragma once

#include "features/quotations/add_quotation_screen.h"

// The sales order entry form ("/sales-orders/add"): the quotation form with
// an expected delivery date, its own texts and requests, and a stricter
// loading and error view.
class AddOrderScreen : public AddQuotationScreen {
    Q_OBJECT
public:
    explicit AddOrderScreen(QVariant argument = {},
                            std::optional<QuotationEntryController::Deps> deps = std::nullopt,
                            QWidget* parent = nullptr)
        : AddQuotationScreen(SalesDocKind::Order, std::move(argument), std::move(deps), parent) {}
};
