// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace FileUtils {

// The processors this process may use, or 4 when the system reports none;
// fixed once for the process: the most threads the tree checks' pool grows to.
extern const std::size_t MAX_WORKERS;

// Starts a thread running `body`. It throws std::system_error when the
// system refuses, as std::thread does; tests hand in one that refuses.
using ThreadStarter = std::function<std::thread(std::function<void()> body)>;

// A pool with future results that grows one thread at a time, as jobs wait,
// up to its limit. A thread the system refuses to start is a decision, not
// an accident: the pool goes on with the threads it has, and with none at
// all it runs each job on the thread that hands it in. Destroying the pool
// waits until every job already handed to it has run: none is dropped. In a
// child made by fork() (a test running a piece as another user) the pool has
// no threads, and its lock may have been held by one at the fork: there every
// job runs on the thread that hands it in, the lock untouched.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t most = MAX_WORKERS, ThreadStarter starter = {});
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <typename Job>
    std::future<std::invoke_result_t<Job>> submit(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        if (!enqueue([task] { (*task)(); })) {
            (*task)(); // no thread could be started: the job runs here
        }
        return result;
    }

    // The threads running now.
    std::size_t threads() const;

private:
    // False when no thread runs and none could be started: the job was not taken.
    bool enqueue(std::function<void()> job);
    void run();

    std::size_t most_;
    ThreadStarter starter_;
    std::uint64_t process_; // the process whose threads these are
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t idle_ = 0;
    bool cannot_grow_ = false;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// The process's one pool for tree checks, made at its first use and kept
// for the life of the program.
WorkerPool& shared_pool();

} // namespace FileUtils
