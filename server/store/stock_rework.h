#pragma once

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace srv {

// Works the stock days that wait (StockChain) after the writes that left
// them have answered: a thread of the store takes turns of the write lock as
// the business whose days they are, each turn a transaction that stops once
// it has taken kSliceMilliseconds (a day is never split), so a back-dated
// write, its edit or its delete keeps no business waiting for long, and the
// first start after an upgrade answers at once while each business's chain
// is brought up to date on its own. A business's stock and cost figures are
// never read half worked: a read that meets days waiting waits for them
// (waitFor), and past kReadWait says in words that they are being brought
// up to date.
class StockRework {
public:
    // What a turn works at most, and what a write works itself before it
    // answers, of the write lock.
    static constexpr qint64 kSliceMilliseconds = 8;
    // How long a read waits for its business's days before it answers 503.
    static constexpr std::chrono::seconds kReadWait{5};

    // What the thread needs of the store (ServerStore gives it).
    struct Store {
        // The businesses with days waiting (a read).
        std::function<QList<qint64>()> waiting;
        // Whether none of the business's days waits (a read).
        std::function<bool(qint64)> current;
        // A turn of the write lock as the business, unless `stop` is set
        // first (then false): its days worked for at most
        // kSliceMilliseconds, in a transaction of its own.
        std::function<bool(qint64, const std::atomic<bool>& stop)> turn;
        // Whether the business is being restored: its figures come with its
        // rows, and nothing of it is worked meanwhile.
        std::function<bool(qint64)> restoring;
    };

    explicit StockRework(Store store);
    ~StockRework();
    StockRework(const StockRework&) = delete;
    StockRework& operator=(const StockRework&) = delete;

    void start();
    // Stops between turns (a turn under way rolls back at the store's
    // interrupt); the days left wait for the next start.
    void stop();
    // Days were left waiting, or worked (a write's own): look for them now,
    // and readers waiting look again.
    void wake();
    // Waits until none of the business's days waits, up to `deadline`;
    // answers whether none does.
    bool waitFor(qint64 businessId, std::chrono::steady_clock::time_point deadline);

private:
    void run();

    const Store m_store;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;    // the thread: days may wait
    std::condition_variable m_worked;  // readers: a turn ended
    bool m_woken = false;
    bool m_stop = false;
    quint64 m_generation = 0;             // a turn ended or a wake came since
    std::atomic<bool> m_stopping{false};  // m_stop, read without the mutex
};

}  // namespace srv
