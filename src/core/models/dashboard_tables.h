#pragma once

#include "core/models/dashboard_summary.h"
#include "core/models/table_model.h"

// The dashboard's lists as table models: the screen lays out one card per
// row from them, and the same rows can be exported or shown as a table.
// Amounts show as whole currency units, as on the dashboard's tiles.
namespace dashboard {

// Name, Stock ("Stock: 2.5 Kg"); at most `limit` rows.
enum LowStockColumn { LowStockName, LowStockLevel };
void fillLowStock(TableModel& model, const QList<LowStockItem>& rows, int limit);

// Customer, Total (Money).
enum TopCustomerColumn { TopCustomerName, TopCustomerTotal };
void fillTopCustomers(TableModel& model, const QList<TopCustomer>& rows);

// Party ("Customer" when none), Subtitle ("INV-0 • 2026-12-13"), Date (as a
// date), Total (Money), Status; each row carries the invoice's id
// (RowDataRole), which its detail page opens on. At most `limit` rows.
enum RecentInvoiceColumn {
    InvoiceParty,
    InvoiceSubtitle,
    InvoiceDate,
    InvoiceTotal,
    InvoiceStatus
};
void fillRecentInvoices(TableModel& model, const QList<RecentInvoice>& rows, int limit);

// An amount in whole currency units ("₹1,25,000").
QString wholeMoneyText(const TableCell& cell);

}  // namespace dashboard
