#pragma once

// The server's schema steps, one file each (step_NN_….cpp beside this
// header), oldest first. Migrations::all lists them in this order. Steps make
// tables and fill them; the triggers are defined in store/running, which
// makes them and rebuilds the running tables after the steps.

namespace srv {

// One step of the server's schema. Steps are applied in order, each in its own
// transaction, and PRAGMA user_version records how many have been applied.
struct Migration {
    const char* name;  // what the step adds, for error messages
    const char* sql;   // statements run with SqliteDb::exec (no request data, ever)
};

}  // namespace srv

namespace srv::schema {

Migration step01();  // accounts, businesses, tokens and idempotency records
Migration step02();  // parties (customers and vendors)
Migration step03();  // password reset codes and their request log
Migration step04();  // general settings of each business
Migration step05();  // products, sales documents, payments and document counters
Migration step06();  // product details, categories, stock moves, purchases and expenses
Migration step07();  // business logo and signature images
Migration step08();  // when each token was last used
Migration step09();  // indexes and running totals for large histories
Migration step10();  // salesmen, party-wise rates and serial numbers
Migration step11();  // units of measurement and custom item fields
Migration step12();  // recurring invoice templates and their runs
Migration step13();  // fixed asset register
Migration step14();  // godowns, stock transfers, batch sales and serials from purchase bills
Migration step15();  // running figures for reports
Migration step16();  // date of a recurring template's last refused run
Migration step17();  // running figures for purchase reports
Migration step18();  // index of invoices that name a salesman
Migration step19();  // sales per day and customer
Migration step20();  // run dates a recurring catch-up left out
Migration step21();  // search indexes of purchase bills and expenses
Migration step22();  // indexes of the purchase order list's status filter and search
Migration step23();  // running GST figures
Migration step24();  // payments with allocations and their running totals
Migration step25();  // margin on sales per day
Migration step26();  // branches of a business
Migration step27();  // indexes of the GST and TDS tools
Migration step28();  // running HSN figures
Migration step29();  // party ledger indexes
Migration step30();  // tally import identities
Migration step31();  // audit log of accepted writes
Migration step32();  // chart of accounts, journal entries and bank accounts
Migration step33();  // indexes for registers and profit reports
Migration step34();  // one ledger for the financial statements
Migration step35();  // TDS register index with its sums
Migration step36();  // cheque register
Migration step37();  // cash and bank book movements
Migration step38();  // e-invoice and e-way bill details on sales invoices
Migration step39();  // books lock and deleted invoices
Migration step40();  // digests of the running figures' definitions
Migration step41();  // running counts of bills and expenses
Migration step42();  // what credit notes give back on invoices
Migration step43();  // cash and bank books from the ledger
Migration step44();  // journal lines name their party
Migration step45();  // stock per product and day
Migration step46();  // the GST each note takes back
Migration step47();  // audit log numbered afresh
Migration step48();  // stock per product and month
Migration step49();  // sales profit per customer
Migration step50();  // invoice numbers used per financial year
Migration step51();  // GST return running record
Migration step52();  // sales register per day
Migration step53();  // last sale price per customer and product
Migration step54();  // GST returns across months
Migration step55();  // what debit notes take back on bills
Migration step56();  // the mix each note takes back
Migration step57();  // one number per document
Migration step58();  // stock at what it cost
Migration step59();  // documents being written
Migration step60();  // restores under way
Migration step61();  // what debit notes take off the stock's cost
Migration step62();  // no day figures
Migration step63();  // what a restore keeps: voucher numbers and the books lock
Migration step64();  // what credit notes take off the sale value
Migration step65();  // document numbers withdrawn
Migration step66();  // stock at a moving average
Migration step67();  // stock at cost worked a day at a time, from the moves that stand

}  // namespace srv::schema
