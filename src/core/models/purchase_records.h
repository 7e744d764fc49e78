#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QString>

// The smaller purchase records: expenses, debit notes and the rows of the two
// purchase reports. Texts are kept as sent (dates included); figures read
// leniently, 0 when missing or not a number.

struct Expense {
    int id = 0;
    QString date;
    QString category;
    QString description;
    QString paymentMode;
    Money amount;

    // Never fails: every field has a lenient reading.
    static Expense fromJson(const QJsonObject& o);
    // The keys fromJson reads, so an expense kept offline reads back the same.
    QJsonObject toJson() const;

    friend bool operator==(const Expense&, const Expense&) = default;
};

// A debit note: a return of goods to a vendor, or an amount the vendor owes back.
struct DebitNote {
    int id = 0;
    QString debitNumber;
    int vendorId = 0;
    QString vendorName;  // vendor_name, else party_name
    QString date;
    Money amount;
    QString reason;
    QString invoiceRef;  // the bill or order it refers to, as text

    static DebitNote fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const DebitNote&, const DebitNote&) = default;
};

// One vendor's bills of a period.
struct PurchaseByVendorRow {
    QString vendorName;
    int billCount = 0;
    Money totalAmount;
    Money paidAmount;
    Money dueAmount;

    static PurchaseByVendorRow fromJson(const QJsonObject& o);

    friend bool operator==(const PurchaseByVendorRow&, const PurchaseByVendorRow&) = default;
};

// One product bought in a period.
struct PurchaseByProductRow {
    QString productName;
    Money quantity;
    QString unit;
    Money gstAmount;
    Money totalAmount;

    static PurchaseByProductRow fromJson(const QJsonObject& o);

    friend bool operator==(const PurchaseByProductRow&, const PurchaseByProductRow&) = default;
};
