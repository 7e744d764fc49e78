/*
 * Derives the preset ranges from the one date passed in, with both ends inclusive; most ends are
 * the day before a following start, which takes care of month lengths and leap years.
 */
#include "core/models/report_period.h"

#include "core/utils/date_utils.h"

QList<ReportPeriodPreset> ReportPeriodPreset::all(const QDate& today) {
    const QDate monthStart(today.year(), today.month(), 1);
    const QDate lastMonthStart = monthStart.addMonths(-1);
    // Integer division finds the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7,
    // July.
    const QDate quarterStart(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    const int fy = fyStartYear(today);
    return {
        {QStringLiteral("this_month"),
         QStringLiteral("This Month"),
         {monthStart, monthStart.addMonths(1).addDays(-1)}},
        {QStringLiteral("last_month"),
         QStringLiteral("Last Month"),
         {lastMonthStart, monthStart.addDays(-1)}},
        {QStringLiteral("this_quarter"),
         QStringLiteral("This Quarter"),
         {quarterStart, quarterStart.addMonths(3).addDays(-1)}},
        {QStringLiteral("this_fy"),
         QStringLiteral("This Financial Year"),
         {QDate(fy, 4, 1), QDate(fy + 1, 3, 31)}},
    };
}
