#pragma once

#include <QDate>
#include <QDateTime>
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

    // Milliseconds of a clock that never steps back; for intervals only.
    static qint64 monotonicMs();

    static void setForTesting(std::function<QDateTime()> wall);
    static void setMonotonicForTesting(std::function<qint64()> milliseconds);
};
