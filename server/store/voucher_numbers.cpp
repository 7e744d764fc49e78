/*
 * Finds a new voucher's number by reading the largest in its series' table for the business and
 * adding one; nothing is reserved, so two calls before a row is written give the same number.
 */
#include "store/voucher_numbers.h"

#include "core/database/sqlite_db.h"

namespace srv {

namespace {

// A table name cannot be a bound parameter, so it is put into the SQL text, and comes only from
// these literals.
const char* tableOf(VoucherNumbers::Series series) {
    switch (series) {
        case VoucherNumbers::Series::Receipt:
            return "invoice_payments";
        case VoucherNumbers::Series::VendorPayment:
            return "vendor_payments";
        case VoucherNumbers::Series::Payment:
            return "payments";
        case VoucherNumbers::Series::Expense:
            return "expenses";
        case VoucherNumbers::Series::PartyOpening:
            return "parties";
        case VoucherNumbers::Series::BankOpening:
            return "bank_accounts";
    }
    return "";
}

}  // namespace

// With no rows MAX is NULL, read as 0, so the first number is 1; after 7 and 9 comes 10, the gap
// left unfilled.
qint64 VoucherNumbers::next(SqliteDb& db, Series series, qint64 businessId) {
    // The largest, on the series' index (business_id, voucher_no).
    return db.scalar(QStringLiteral("SELECT MAX(voucher_no) FROM %1 WHERE business_id = ?")
                         .arg(QLatin1String(tableOf(series))),
                     {businessId})
               .toLongLong() +
           1;
}

}  // namespace srv
