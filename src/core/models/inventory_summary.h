#pragma once

#include "core/models/paginated_result.h"
#include "core/models/product.h"
#include "core/utils/money.h"

#include <QJsonObject>

// The totals of the stock summary (read only).
struct InventorySummary {
    int totalItems = 0;
    Money totalValue;
    int lowStockCount = 0;
    int outOfStockCount = 0;

    // Never fails: every field has a lenient reading.
    static InventorySummary fromJson(const QJsonObject& o);

    friend bool operator==(const InventorySummary&, const InventorySummary&) = default;
};

// One page of the stock summary: its products and the totals of the whole list.
struct StockSummaryPage : PaginatedResult<Product> {
    InventorySummary summary;
};
