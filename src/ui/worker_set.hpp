#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

// The window's worker threads: each runs one task; finished ones are joined
// when the next one starts, and every one is joined before the window goes.
class WorkerSet {
public:
    WorkerSet() = default;
    ~WorkerSet();
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;

    void start(std::function<void()> task);
    void join_all();

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    std::mutex mutex_;
    std::list<Worker> workers_;
};
