/*
 * Builds the stock summary's totals from a JSON object; a missing key reaches the parse helpers as
 * an undefined value instead of stopping the read.
 */
#include "core/models/inventory_summary.h"

#include "core/models/json_fields.h"

InventorySummary InventorySummary::fromJson(const QJsonObject& o) {
    InventorySummary s;
    s.totalItems = parseInt(o.value(QLatin1String("total_items")));
    s.totalValue = parseMoney(o.value(QLatin1String("total_value")));
    s.lowStockCount = parseInt(o.value(QLatin1String("low_stock_count")));
    s.outOfStockCount = parseInt(o.value(QLatin1String("out_of_stock_count")));
    return s;
}
