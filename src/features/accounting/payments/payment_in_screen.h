#pragma once

#include "features/accounting/payments/payment_list_screen.h"

// The payments received from customers (route /payment-in).
class PaymentInScreen : public PaymentListScreen {
    Q_OBJECT
public:
    explicit PaymentInScreen(QWidget* parent = nullptr) : PaymentListScreen(true, parent) {
        setObjectName(QStringLiteral("PaymentInScreen"));
    }
};
