/*
 * Stores repeating sales invoices as a template, its lines and a log of its runs. The template
 * carries the schedule and the next date due, the lines carry what to bill, and each run records
 * either the invoice raised or the error. Deleting a template removes its lines and its runs with
 * it.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step12() {
    // A monthly template starting on 31 January falls on the last day of February at runs_done 1
    // and on 31 March at runs_done 2; stepping from the February date instead would stay on the
    // 28th. next_date stores that result so due templates can be found by index, and must change
    // together with runs_done. The due index leads with the date, not the business, so one scan
    // finds active templates of all businesses. A refused run with scheduled 1 takes its date too,
    // so a second such row for it fails, while rows with scheduled 0 may repeat a date.
    return {"recurring invoice templates and their runs", R"SQL(
-- A template raises a sales invoice on every date of its schedule: the first
-- invoice date (start_date) plus runs_done periods, counted from start_date so
-- that a template on the 31st comes back to the 31st after a shorter month.
CREATE TABLE recurring_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    created_by INTEGER NOT NULL DEFAULT 0,
    title TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
    start_date TEXT NOT NULL,
    runs_done INTEGER NOT NULL DEFAULT 0,
    next_date TEXT NOT NULL,
    end_date TEXT NOT NULL DEFAULT '',            -- '' : no end
    payment_mode TEXT NOT NULL DEFAULT 'Credit',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    total_paise INTEGER NOT NULL DEFAULT 0,       -- one invoice at today's figures
    item_count INTEGER NOT NULL DEFAULT 0,
    last_generated TEXT,                          -- NULL: never
    last_error TEXT NOT NULL DEFAULT '',          -- why the last scheduled run raised nothing
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX recurring_templates_list ON recurring_templates(business_id, id DESC);
CREATE INDEX recurring_templates_due ON recurring_templates(next_date) WHERE is_active = 1;
CREATE TABLE recurring_template_items (
    template_id INTEGER NOT NULL REFERENCES recurring_templates(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL,
    price_micro INTEGER NOT NULL,
    discount_micro INTEGER NOT NULL DEFAULT 0,
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (template_id, position)
);
-- One row per invoice raised from a template (or refused, with the reason).
-- A scheduled date runs once: the unique index is the guard.
CREATE TABLE recurring_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    template_id INTEGER NOT NULL REFERENCES recurring_templates(id) ON DELETE CASCADE,
    run_date TEXT NOT NULL,
    scheduled INTEGER NOT NULL,                   -- 1: the schedule; 0: generate now
    invoice_id INTEGER,
    error TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX recurring_runs_once ON recurring_runs(template_id, run_date) WHERE scheduled = 1;
)SQL"};
}

}  // namespace srv::schema
