/*
 * Runs database jobs one at a time on a background thread. Callers queue a job under the mutex and
 * wake the loop, which takes jobs out under the lock but runs them unlocked, so more can be queued
 * meanwhile. Stopping sets a flag, lets the queue drain and joins the thread.
 */
#include "core/database/sqlite_worker.h"

#include <QThread>

SqliteWorker::SqliteWorker() {
    m_thread.reset(QThread::create([this] { loop(); }));
    m_thread->setObjectName(QStringLiteral("sqlite-worker"));
    m_thread->start();
}

SqliteWorker::~SqliteWorker() {
    stop();
}

void SqliteWorker::post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            m_jobs.push_back(std::move(job));
            m_wake.notify_one();
            return;
        }
    }
    // Runs on the caller's thread after the lock is released, so the job may call back into this
    // object.
    job(nullptr);
}

void SqliteWorker::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_jobs.empty() || m_stopping; });
            // Stopping still runs what was submitted before: a queued write
            // must not be dropped because the application is closing.
            if (m_jobs.empty())
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(&m_db);
    }
    m_db.close();
}

void SqliteWorker::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread->wait();
}

bool SqliteWorker::isStopped() const {
    std::lock_guard lock(m_mutex);
    return m_stopping;
}
