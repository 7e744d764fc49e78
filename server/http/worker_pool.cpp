/*
 * Runs jobs on a fixed set of threads. enqueue puts a job straight into the slot of an idle worker
 * or, when none is idle, into m_jobs; run empties both and parks when they are empty. m_mutex
 * guards the slots, the idle list, the queue and the stop flag, and is released while a job runs.
 */
#include "http/worker_pool.h"

#include "http/waiting_room.h"

#include <cstdio>
#include <exception>
#include <utility>

namespace srv::transport_detail {

Pool::Pool(size_t workers, std::shared_ptr<WaitingRoom> room) : m_room(std::move(room)) {
    m_workers.reserve(workers);
    for (size_t i = 0; i < workers; ++i) m_workers.push_back(std::make_unique<Worker>());
    for (auto& w : m_workers) w->thread = std::thread([this, w = w.get()] { run(*w); });
}

void Pool::enqueue(std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_idle.empty()) {
        Worker* w = m_idle.back();
        m_idle.pop_back();
        w->job = std::move(fn);
        w->wake.notify_one();
        return;
    }
    m_jobs.push_back(std::move(fn));
}

void Pool::shutdown() {
    m_room->stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second call, such as the destructor's after an explicit shutdown, ends here.
        if (m_stopping)
            return;
        m_stopping = true;
        for (Worker* w : m_idle) w->wake.notify_one();
    }
    for (auto& w : m_workers)
        if (w->thread.joinable())
            w->thread.join();
}

void Pool::run(Worker& w) {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A job handed over directly goes before the queue.
        if (!w.job && !m_jobs.empty()) {
            w.job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        if (w.job) {
            std::function<void()> job = std::exchange(w.job, nullptr);
            lock.unlock();
            // A worker outlives any one request: what escapes it (no memory
            // for a reply) ends that request's connection, told, not the thread.
            try {
                job();
            } catch (const std::exception& e) {
                std::fprintf(stderr, "veltrona-server: a request failed: %s\n", e.what());
            } catch (...) {
                std::fprintf(stderr, "veltrona-server: a request failed\n");
            }
            // Frees what the job captured before the lock is retaken, so its destructors never run
            // under m_mutex.
            job = nullptr;
            lock.lock();
            continue;
        }
        // Reached only with the slot and queue empty, so jobs queued before the stop still run.
        if (m_stopping)
            return;
        m_idle.push_back(&w);
        w.wake.wait(lock, [&] { return w.job != nullptr || m_stopping; });
        if (!w.job)
            std::erase(m_idle, &w);
    }
}

}  // namespace srv::transport_detail
