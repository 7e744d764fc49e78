#include "store/schema/schema_steps.h"

#include <string>

namespace srv::schema {

namespace {

// A numbered document kind: its table and the column holding its number.
struct NumberedTable {
    const char* table;
    const char* column;
};

constexpr NumberedTable kNumberedTables[] = {
    {"sales_invoices", "invoice_number"},   {"purchase_bills", "bill_number"},
    {"credit_notes", "credit_number"},      {"debit_notes", "debit_number"},
    {"quotations", "quotation_number"},     {"sales_orders", "order_number"},
    {"purchase_orders", "order_number"},    {"delivery_challans", "challan_number"},
};

std::string oneNumberPerDocumentSql() {
    std::string sql = "\n";
    for (const NumberedTable& t : kNumberedTables) {
        const std::string table = t.table;
        const std::string column = t.column;
        sql += "UPDATE " + table + " SET " + column + " = " + column + " || '-' || id WHERE id IN (\n"
               "    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (\n"
               "                        PARTITION BY business_id, " + column +
               " COLLATE NOCASE ORDER BY id) AS n\n"
               "                      FROM " + table + ")\n"
               "     WHERE n > 1);\n"
               "CREATE UNIQUE INDEX IF NOT EXISTS " + table + "_number_unique\n"
               "    ON " + table + "(business_id, " + column + " COLLATE NOCASE);\n";
    }
    return sql;
}

}  // namespace

// One number per document: a number names one document of its series in a
// business (invoices, bills, credit and debit notes, quotations and
// proformas, sales and purchase orders, challans), case aside, held by a
// unique index. A number a business already used twice (a voucher read from
// Tally under a number the series then gave again) stays on the first
// document; the later ones get their id after a dash, so each keeps a
// number of its own. The statements are the same for each kind, in the
// order of the table above.
Migration step57() {
    static const std::string sql = oneNumberPerDocumentSql();
    return {"one number per document", sql.c_str()};
}

}  // namespace srv::schema
