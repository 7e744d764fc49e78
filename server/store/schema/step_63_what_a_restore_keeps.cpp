#include "store/schema/schema_steps.h"

namespace srv::schema {

// What a restore keeps of the books as they were:
// - the numbers of the vouchers the books show for receipts, vendor
//   payments, payments, expenses and opening balances
//   (store/voucher_numbers.h) were their rows' ids, which a restore gives
//   anew: each row keeps its number in `voucher_no` (0: none given), and the
//   rows made before keep the number they showed, their id. An index per
//   series finds its largest number;
// - the books lock a backup carries, noted with the restore under way until
//   its end applies it (store/restore_jobs.h).
Migration step63() {
    return {"what a restore keeps: voucher numbers and the books lock", R"SQL(
ALTER TABLE invoice_payments ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
ALTER TABLE vendor_payments ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
ALTER TABLE payments ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
ALTER TABLE expenses ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
ALTER TABLE parties ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
ALTER TABLE bank_accounts ADD COLUMN voucher_no INTEGER NOT NULL DEFAULT 0;
UPDATE invoice_payments SET voucher_no = id;
UPDATE vendor_payments SET voucher_no = id;
UPDATE payments SET voucher_no = id;
UPDATE expenses SET voucher_no = id;
UPDATE parties SET voucher_no = id;
UPDATE bank_accounts SET voucher_no = id;
CREATE INDEX invoice_payments_voucher ON invoice_payments(business_id, voucher_no);
CREATE INDEX vendor_payments_voucher ON vendor_payments(business_id, voucher_no);
CREATE INDEX payments_voucher ON payments(business_id, voucher_no);
CREATE INDEX expenses_voucher ON expenses(business_id, voucher_no);
CREATE INDEX parties_voucher ON parties(business_id, voucher_no);
CREATE INDEX bank_accounts_voucher ON bank_accounts(business_id, voucher_no);
ALTER TABLE restore_jobs ADD COLUMN locked_until TEXT NOT NULL DEFAULT '';
)SQL"};
}

}  // namespace srv::schema
