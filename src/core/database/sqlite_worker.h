#pragma once

#include "core/database/sqlite_db.h"

#include <QFuture>
#include <QPromise>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class QThread;

// A background thread that owns one SqliteDb and runs the jobs given to it one
// at a time, in the order they were submitted. submit() hands back a QFuture
// that the caller co_awaits (include <qcoro/qcorofuture.h>); whatever the job
// returns is the future's result, and whatever it throws (SqliteError, ...) is
// rethrown to the awaiting caller.
//
// stop() (also run by the destructor) lets the jobs already submitted finish,
// closes the connection and joins the thread; jobs submitted after that fail
// at once with a SqliteError.
class SqliteWorker {
public:
    SqliteWorker();
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker&) = delete;
    SqliteWorker& operator=(const SqliteWorker&) = delete;

    // fn is called on the worker thread as fn(SqliteDb&). It must not touch
    // objects the caller's thread may change meanwhile: capture by value.
    template <typename Fn>
    auto submit(Fn fn) -> QFuture<std::invoke_result_t<Fn&, SqliteDb&>>;

    void stop();
    bool isStopped() const;

private:
    // Called with the connection, or with nullptr when the worker has stopped.
    using Job = std::function<void(SqliteDb*)>;
    void post(Job job);
    void loop();

    SqliteDb m_db;  // touched by the worker thread only
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stopping = false;
    std::unique_ptr<QThread> m_thread;
};

template <typename Fn>
auto SqliteWorker::submit(Fn fn) -> QFuture<std::invoke_result_t<Fn&, SqliteDb&>> {
    using R = std::invoke_result_t<Fn&, SqliteDb&>;
    auto promise = std::make_shared<QPromise<R>>();
    auto work = std::make_shared<Fn>(std::move(fn));
    QFuture<R> future = promise->future();
    promise->start();
    post([promise, work](SqliteDb* db) {
        try {
            if (!db)
                throw SqliteError(21 /* SQLITE_MISUSE */,
                                  QStringLiteral("The local database has been shut down."));
            if constexpr (std::is_void_v<R>) {
                (*work)(*db);
            } else {
                promise->addResult((*work)(*db));
            }
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
