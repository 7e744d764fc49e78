#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the GST return file needs without reading every invoice of a month:
// each invoice it reads whole or that may break one of its rules, with what
// its warnings need (gst_return_invoices), and the B2CS invoices' lines by
// month, customer's state and rate (gst_month_b2c). Kept by
// store/running/gst_return.cpp.
Migration step51() {
    return {"GST return running record", R"SQL(
CREATE TABLE IF NOT EXISTS gst_return_invoices (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    listed INTEGER NOT NULL,   -- 1: the return reads the invoice and its lines
    date TEXT NOT NULL,
    invoice_id INTEGER NOT NULL,
    invoice_number TEXT NOT NULL,
    party_state TEXT NOT NULL,
    faults INTEGER NOT NULL,   -- 1 GST off taxable × rate, 2 IGST charged, 4 CGST or SGST charged
    bad_hsn TEXT,              -- "position:code" of each HSN not shaped, char(31) apart
    PRIMARY KEY (business_id, listed, date, invoice_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS gst_month_b2c (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,            -- 'YYYY-MM'
    party_state TEXT NOT NULL,
    inter INTEGER NOT NULL,         -- the invoice's is_inter_state
    rate_micro INTEGER NOT NULL,
    lines INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, party_state, inter, rate_micro)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
