#pragma once

#include <QString>

class SqliteDb;

namespace srv {

// Batches of products that track batch and expiry. A batch is a product's
// (batch number, expiry date) pair on live purchase bills; it holds what those
// bills brought in less what sales invoices took from it (batch_allocations).
class BatchStock {
public:
    // Takes the invoice's lines of batch-tracked products out of their
    // batches, the batch that expires first first (undated batches last). A
    // quantity beyond what the batches hold stays unallocated.
    static void allocateSale(SqliteDb& db, qint64 businessId, qint64 invoiceId);
    // Gives back what the invoice took (an edit or a delete).
    static void releaseSale(SqliteDb& db, qint64 invoiceId);
};

// The serial-number register's link to purchase bills.
class SerialRegister {
public:
    // Records the serials on the bill's lines as in stock, naming the bill;
    // serials already in the register are left as they are.
    static void recordBill(SqliteDb& db, qint64 businessId, qint64 billId);
    // Removes the bill's serials that are still in stock (the bill is deleted
    // or rewritten); sold ones stay, without the bill.
    static void dropBill(SqliteDb& db, qint64 billId);
    // Splits typed serials on line breaks and commas, trimmed, blanks and
    // repeats left out, in the order typed.
    static QStringList split(const QString& text);
};

}  // namespace srv
