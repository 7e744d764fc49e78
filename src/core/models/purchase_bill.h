#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// A purchase invoice (a vendor's bill) as the server lists it. Texts are
// kept as sent (dates included); amounts read leniently, 0 when missing or
// not a number. The rows of an order's linked bills carry only the id,
// number, date, status, due and total: the rest keeps its default.
struct PurchaseBill {
    int id = 0;
    QString invoiceNumber;
    QString vendorInvoice;  // the vendor's own number for the bill
    QString date;
    QString dueDate;
    QString paymentMode;
    int vendorId = 0;
    QString vendorName;  // party_name, else vendor_name
    QString partyPhone;
    QString partyGstin;
    bool isInterState = false;
    QString notes;
    Money subtotal;
    Money totalTax;
    Money cgst;
    Money sgst;
    Money igst;
    Money roundOff;
    Money total;
    QString tdsSection;
    Money tdsRate;
    Money tdsAmount;
    Money paidAmount;
    Money dueAmount;
    QString paymentStatus;  // "PAID", "PARTIAL" or "UNPAID", as sent
    int purchaseOrderId = 0;

    // Never fails: every field has a lenient reading.
    static PurchaseBill fromJson(const QJsonObject& o);
    // The keys fromJson reads, so a bill kept offline reads back the same.
    QJsonObject toJson() const;

    // "<invoice_number> • Due <amount>", as a payment's bill choice shows it.
    QString dueLabel() const;

    friend bool operator==(const PurchaseBill&, const PurchaseBill&) = default;
};
