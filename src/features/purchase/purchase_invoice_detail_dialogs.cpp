/*
 * Sets the amount label and object name; the base dialog does the rest.
 */
#include "features/purchase/purchase_invoice_detail_dialogs.h"

BillPaymentDialog::BillPaymentDialog(Money due, Submit submit, QWidget* parent)
    : RecordPaymentDialog(due, QStringLiteral("Amount Paid (₹)"), std::move(submit), parent) {
    setObjectName(QStringLiteral("billPaymentDialog"));
}
