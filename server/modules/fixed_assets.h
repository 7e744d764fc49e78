#pragma once

#include "core/utils/money.h"

#include <QDate>
#include <QString>

namespace srv::fixed_assets {

// How an asset loses value: "WDV" charges the rate on the value left at the
// start of each year, "SLM" charges the rate on (cost − salvage) every year,
// "NONE" charges nothing.
struct DepreciationInput {
    Money cost;
    Money salvage;
    Money ratePct;  // per year
    QString method;
    QDate purchased;
};

// Depreciation from the purchase date up to `until` (the as-of date, or the
// disposal date when that comes first), in paise. Whole years run from one
// purchase anniversary to the next; the part year after the last anniversary
// is charged by its share of days in that year. Each year's charge is rounded
// to the paisa, and the total never takes the value below salvage (nor below
// zero). Nothing before the purchase date.
qint64 accumulatedPaise(const DepreciationInput& in, const QDate& until);

}  // namespace srv::fixed_assets
