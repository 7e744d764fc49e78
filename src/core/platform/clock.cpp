/*
 * Reads a wall clock and a steady clock, each replaceable through a function kept in a static, and
 * works out calendar periods from the wall clock. The periods start from today() and so from
 * now(), which lets one wall override move them all; monotonicMs() follows its own override.
 */
#include "core/platform/clock.h"

#include "core/models/report_period.h"
#include "core/utils/date_utils.h"

#include <chrono>

namespace {
std::function<QDateTime()>& wallOverride() {
    static std::function<QDateTime()> fn;
    return fn;
}

std::function<qint64()>& monotonicOverride() {
    static std::function<qint64()> fn;
    return fn;
}
}  // namespace

QDateTime Clock::now() {
    return wallOverride() ? wallOverride()() : QDateTime::currentDateTime();
}

qint64 Clock::nowMicros() {
    if (!wallOverride()) {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
    // An overridden wall clock is read at millisecond precision, so the last three digits are
    // zero: 1234 ms gives 1234000.
    return now().toMSecsSinceEpoch() * 1000;
}

QDate Clock::financialYearStart() {
    return QDate(fyStartYear(today()), 4, 1);
}

Clock::Period Clock::quickPeriod(QStringView key) {
    for (const ReportPeriodPreset& preset : ReportPeriodPreset::all(today()))
        if (preset.key == key)
            return {preset.period.from, preset.period.to};
    return {};
}

qint64 Clock::monotonicMs() {
    if (monotonicOverride())
        return monotonicOverride()();
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::setForTesting(std::function<QDateTime()> wall) {
    wallOverride() = std::move(wall);
}

void Clock::setMonotonicForTesting(std::function<qint64()> milliseconds) {
    monotonicOverride() = std::move(milliseconds);
}

Clock::Period Clock::monthToDate() {
    // Reads the day once, so both ends agree even if midnight passes during the call.
    const QDate day = today();
    return {QDate(day.year(), day.month(), 1), day};
}
