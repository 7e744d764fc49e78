#include "core/platform/clock.h"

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
    return now().toMSecsSinceEpoch() * 1000;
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
