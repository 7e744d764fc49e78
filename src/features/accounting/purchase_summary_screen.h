#pragma once

#include "features/accounting/period_register_screen.h"

// The purchase register ("/purchase-summary"): the purchase bills of a period.
class PurchaseSummaryScreen : public PeriodRegisterScreen {
    Q_OBJECT
public:
    explicit PurchaseSummaryScreen(QWidget* parent = nullptr);
};
