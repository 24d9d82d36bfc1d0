#include "ui/worker_set.hpp"

WorkerSet::~WorkerSet()
{
    join_all();
}

void WorkerSet::start(std::function<void()> task)
{
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->finished->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::thread([task = std::move(task), finished] {
                            task();
                            finished->store(true);
                        }),
                        finished});
}

void WorkerSet::join_all()
{
    // A worker may start another one (a mirror starts a marking pass): go
    // on until none is left.
    for (;;) {
        std::list<Worker> running;
        {
            std::lock_guard lock(mutex_);
            running.swap(workers_);
        }
        if (running.empty()) {
            return;
        }
        for (Worker& worker : running) {
            worker.thread.join();
        }
    }
}
