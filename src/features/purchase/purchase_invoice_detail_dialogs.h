#pragma once

#include "ui_base/widgets/record_payment_dialog.h"

// "Record Payment" against one purchase bill ("Amount Paid (₹)").
class BillPaymentDialog : public RecordPaymentDialog {
    Q_OBJECT
public:
    BillPaymentDialog(Money due, Submit submit, QWidget* parent = nullptr);
};
