#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace srv::transport_detail {

class WaitingRoom;

// The workers: the one that went idle last takes the next connection. A
// thread that has just served a request has its stack, its heap arena and
// the caches of its core warm; handing work round every worker in turn
// (the library's pool wakes the one that has waited longest) made each
// request fault in memory that a cold thread's heap had given back, and
// spread the heap over as many arenas as workers. Stopping closes the
// waiting room first, so no connection is handed to a worker that is gone.
class Pool final : public httplib::TaskQueue {
public:
    Pool(size_t workers, std::shared_ptr<WaitingRoom> room);
    ~Pool() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    struct Worker {
        std::condition_variable wake;
        std::function<void()> job;
        std::thread thread;
    };

    void run(Worker& w);

    std::shared_ptr<WaitingRoom> m_room;
    std::vector<std::unique_ptr<Worker>> m_workers;
    std::mutex m_mutex;
    std::vector<Worker*> m_idle;  // the last one is the warmest
    std::deque<std::function<void()>> m_jobs;
    bool m_stopping = false;
};

}  // namespace srv::transport_detail
