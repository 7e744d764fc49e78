#pragma once

#include <QtGlobal>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace srv {

// The memory request bodies may take at once, across every request of one
// server: the bytes of a body as it is read and an estimate of what its
// parsed form takes, held until the request is answered. A single body is
// capped in size, but without this many large ones arriving together would
// each be read and parsed at the same time. A request that would pass the
// budget waits a little for others to finish; when no room comes it is
// refused with 503, before any of it is acted on.
class ParseBudget {
public:
    // capacity <= 0: no bound.
    ParseBudget(qint64 capacity, std::chrono::milliseconds wait);
    ParseBudget(const ParseBudget&) = delete;
    ParseBudget& operator=(const ParseBudget&) = delete;

    qint64 capacity() const { return m_capacity; }
    // The bytes the requests under way hold now.
    qint64 inUse() const;

    // What one request holds; it gives all of it back when it goes.
    class Lease {
    public:
        explicit Lease(ParseBudget* budget) : m_budget(budget) {}
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;

        // Holds `bytes` more, waiting up to the budget's wait for room.
        // Throws ApiError 503 when none came, 413 when it never could (more
        // than the whole budget). Without a budget it only counts.
        void grow(qint64 bytes);
        // Gives back up to `bytes` of what it holds (held ahead of need).
        void release(qint64 bytes);
        qint64 held() const { return m_held; }

    private:
        ParseBudget* m_budget;
        qint64 m_held = 0;
    };

private:
    const qint64 m_capacity;
    const std::chrono::milliseconds m_wait;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    qint64 m_inUse = 0;
};

}  // namespace srv
