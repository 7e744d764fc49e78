#pragma once

#include "features/accounting/period_register_screen.h"

// The sales register ("/sales-summary"): the sales invoices of a period.
class SalesSummaryScreen : public PeriodRegisterScreen {
    Q_OBJECT
public:
    explicit SalesSummaryScreen(QWidget* parent = nullptr);
};
