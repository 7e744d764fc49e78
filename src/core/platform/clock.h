#pragma once

#include <QDate>
#include <QDateTime>
#include <QStringView>
#include <QTime>
#include <functional>

// The one source of the current time for the application. Tests replace the
// wall clock, the monotonic clock or both; an empty function restores the
// real one.
class Clock {
public:
    // Local wall-clock time.
    static QDateTime now();
    static QDate today() { return now().date(); }
    static QTime timeNow() { return now().time(); }
    static qint64 nowMicros();  // microseconds since the epoch, from now()

    // 1 April of the financial year holding today (of last year in January
    // to March).
    static QDate financialYearStart();
    // A quick period worked out from today, as the period chips offer it:
    // "this_month", "last_month", "this_quarter" (its calendar quarter) and
    // "this_fy" give their first and last day; "all" and any other key give
    // two null dates (no period).
    struct Period {
        QDate from;
        QDate to;
    };
    static Period quickPeriod(QStringView key);
    // The first of this month to today.
    static Period monthToDate();

    // Milliseconds of a clock that never steps back; for intervals only.
    static qint64 monotonicMs();

    static void setForTesting(std::function<QDateTime()> wall);
    static void setMonotonicForTesting(std::function<qint64()> milliseconds);
};
