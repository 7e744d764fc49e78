#pragma once

#include "features/accounting/payments/payment_list_screen.h"

// The payments made to vendors (route /payment-out).
class PaymentOutScreen : public PaymentListScreen {
    Q_OBJECT
public:
    explicit PaymentOutScreen(QWidget* parent = nullptr) : PaymentListScreen(false, parent) {
        setObjectName(QStringLiteral("PaymentOutScreen"));
    }
};
