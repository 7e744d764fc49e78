#pragma once

#include <QtGlobal>

class SqliteDb;

namespace srv {

// The numbers of the vouchers the books show for receipts (RCPT-), vendor
// payments (VPAY-), payments in and out (PIN-, POUT-), expenses (EXP-) and
// opening balances (OB-, OB-BANK-): kept on their rows (`voucher_no`), so
// a restore, which gives every row an id of this server's own, keeps them,
// and a backup carries them. Each kind is a series of its business: a new
// row takes the number after the largest its business has used (deleted
// rows keep theirs), the first 1. Rows of the server's writes before the
// numbers were kept hold their row's id as it was then.
class VoucherNumbers {
public:
    enum class Series {
        Receipt,        // invoice_payments
        VendorPayment,  // vendor_payments
        Payment,        // payments, in and out
        Expense,        // expenses
        PartyOpening,   // parties
        BankOpening,    // bank_accounts
    };

    // The number a new row of the series takes.
    static qint64 next(SqliteDb& db, Series series, qint64 businessId);
};

}  // namespace srv
