// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

// The window's worker threads: each runs one task with its own stop token.
// Finished ones are joined when the next one starts; every one is asked to
// stop and joined before the window goes.
class WorkerSet {
public:
    using Task = std::function<void(std::stop_token)>;
    // Starts a thread running the task; throws std::system_error when the
    // system refuses, as std::jthread does (tests hand in one that refuses).
    using Starter = std::function<std::jthread(Task task)>;

    explicit WorkerSet(Starter starter = {});
    ~WorkerSet();
    WorkerSet(const WorkerSet&) = delete;
    WorkerSet& operator=(const WorkerSet&) = delete;

    // The stop source of the started worker: asking it to stop is how an
    // operation is superseded. Once stop_all has run nothing starts. Throws
    // std::system_error when no thread could be started: nothing then runs.
    std::stop_source start(Task task);
    void stop_all();

private:
    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    Starter starter_;
    std::mutex mutex_;
    std::list<Worker> workers_;
    bool stopped_ = false;
};
