// SPDX-License-Identifier: Apache-2.0
#include "ui/worker_set.hpp"

#include <atomic>
#include <memory>

// Keeps the running threads in a list under one mutex, each with a shared flag that is raised when
// its task returns. Starting a worker first drops those whose flag is up, which joins them with
// hardly a wait; stopping empties the list and joins the rest. Without a starter, tasks run on a
// plain std::jthread.
WorkerSet::WorkerSet(Starter starter)
    : starter_(starter ? std::move(starter) : [](Task task) { return std::jthread(std::move(task)); })
{
}

WorkerSet::~WorkerSet()
{
    stop_all();
}

std::stop_source WorkerSet::start(Task task)
{
    std::lock_guard lock(mutex_);
    workers_.remove_if([](const Worker& worker) { return worker.finished->load(); }); // joins them
    if (stopped_) {
        std::stop_source stopped;
        stopped.request_stop();
        return stopped;
    }
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread = starter_([task = std::move(task), finished](std::stop_token stop) {
        // The thread's one boundary: each task turns its own failures into
        // what the window shows; whatever escapes it must not end the program.
        try {
            task(std::move(stop));
        } catch (...) {
        }
        finished->store(true);
    });
    Worker& worker = workers_.emplace_back(Worker{std::move(thread), finished});
    return worker.thread.get_stop_source();
}

void WorkerSet::stop_all()
{
    // A worker may start another one (a mirror starts a marking pass): go on
    // until none is left.
    for (;;) {
        // The list is taken out under the lock but joined outside it: a worker calling start needs
        // the same mutex before it can end.
        std::list<Worker> running;
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
            running.swap(workers_);
        }
        if (running.empty()) {
            return;
        }
        // All are asked before any is joined, so they wind down side by side.
        for (Worker& worker : running) {
            worker.thread.request_stop();
        }
        running.clear(); // joins
    }
}
