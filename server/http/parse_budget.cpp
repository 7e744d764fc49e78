#include "http/parse_budget.h"

#include "base/reply.h"

#include <algorithm>

namespace srv {

namespace {
QString megabytes(qint64 bytes) {
    return QStringLiteral("%1 MB").arg((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

// What a refused request is told: the budget, and when to come back (as
// its Retry-After says).
QString busyText(qint64 capacity) {
    return QStringLiteral(
               "The server is busy reading as many large requests as it takes: at most %1 at "
               "once. Please try again in 2 seconds.")
        .arg(megabytes(capacity));
}
}  // namespace

ParseBudget::ParseBudget(qint64 capacity, std::chrono::milliseconds wait)
    : m_capacity(capacity), m_wait(wait) {}

qint64 ParseBudget::inUse() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_inUse;
}

ParseBudget::Lease::~Lease() {
    if (!m_budget || m_budget->m_capacity <= 0 || m_held == 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_budget->m_mutex);
        m_budget->m_inUse -= m_held;
    }
    m_budget->m_freed.notify_all();
}

void ParseBudget::Lease::release(qint64 bytes) {
    bytes = std::min(bytes, m_held);
    if (bytes <= 0)
        return;
    m_held -= bytes;
    if (!m_budget || m_budget->m_capacity <= 0)
        return;
    {
        std::lock_guard<std::mutex> lock(m_budget->m_mutex);
        m_budget->m_inUse -= bytes;
    }
    m_budget->m_freed.notify_all();
}

void ParseBudget::Lease::grow(qint64 bytes) {
    if (bytes <= 0)
        return;
    if (!m_budget || m_budget->m_capacity <= 0) {
        m_held += bytes;
        return;
    }
    ParseBudget& b = *m_budget;
    // More than the whole budget would never find room: no use waiting.
    if (m_held + bytes > b.m_capacity)
        throw ApiError(413, QStringLiteral("The request is too large: it would take more than "
                                           "the %1 the server reads at once. Please send less "
                                           "at a time.")
                                .arg(megabytes(b.m_capacity)));
    std::unique_lock<std::mutex> lock(b.m_mutex);
    const bool room =
        b.m_freed.wait_for(lock, b.m_wait, [&] { return b.m_inUse + bytes <= b.m_capacity; });
    if (!room)
        throw ApiError(503, busyText(b.m_capacity), 2);
    b.m_inUse += bytes;
    m_held += bytes;
}

}  // namespace srv
