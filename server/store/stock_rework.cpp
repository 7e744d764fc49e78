/*
 * Works waiting stock figures on a background thread and lets readers wait for a business to
 * become current. wake sets a flag that run picks up; run then gives each waiting business a turn,
 * over and over, until a pass gets nothing done. m_generation, raised under the mutex by wake and
 * after each turn, tells sleepers in waitFor to look again. stop sets its flags, wakes both sides
 * and joins the thread.
 */
#include "store/stock_rework.h"

#include <QtDebug>

#include <exception>
#include <utility>

namespace srv {

StockRework::StockRework(Store store) : m_store(std::move(store)) {}

StockRework::~StockRework() {
    stop();
}

void StockRework::start() {
    if (m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = false;
        m_woken = true;  // days left by the last run, or by the start
    }
    m_stopping = false;
    m_thread = std::thread([this] { run(); });
}

void StockRework::stop() {
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a thread between testing its condition and going to sleep cannot
        // miss it.
        m_stop = true;
    }
    m_stopping = true;
    m_wake.notify_all();
    m_worked.notify_all();
    m_thread.join();
}

void StockRework::wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_woken = true;
        ++m_generation;
    }
    m_wake.notify_one();
    m_worked.notify_all();
}

bool StockRework::waitFor(qint64 businessId, std::chrono::steady_clock::time_point deadline) {
    wake();
    for (;;) {
        quint64 seen = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Read before the store is asked: a turn that ends between the question and the wait
            // has already changed the number, so the wait returns at once.
            seen = m_generation;
        }
        if (m_store.current(businessId))
            return true;
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_worked.wait_until(lock, deadline, [&] { return m_stop || m_generation != seen; }) ||
            m_stop)
            return false;
    }
}

void StockRework::run() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Woken by a write or a read; a look now and then all the same,
            // for days left by work that wakes nobody (an import in turns,
            // a restore that gave up).
            m_wake.wait_for(lock, std::chrono::seconds(1), [&] { return m_woken || m_stop; });
            if (m_stop)
                return;
            m_woken = false;
        }
        for (;;) {
            QList<qint64> businesses;
            try {
                businesses = m_store.waiting();
            } catch (const std::exception& e) {
                qWarning("Stock figures: %s", e.what());
                break;
            }
            bool worked = false;
            for (const qint64 business : std::as_const(businesses)) {
                // A business being restored gets its figures with its rows.
                if (m_stopping || m_store.restoring(business))
                    continue;
                try {
                    if (!m_store.turn(business, m_stopping))
                        return;
                    worked = true;
                } catch (const std::exception& e) {
                    qWarning("Stock figures of business %lld: %s", static_cast<long long>(business),
                             e.what());
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    // Raised after a failed turn too, so waiters check again.
                    ++m_generation;
                }
                m_worked.notify_all();
            }
            // If every turn failed or was skipped, the loop ends and the thread goes back to its
            // timed wait instead of retrying without pause.
            if (!worked || m_stopping)
                break;
        }
    }
}

}  // namespace srv
