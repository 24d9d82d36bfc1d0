// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace FileUtils {

// The processor count, or 4 when the system reports none; fixed once for the
// process. Each tree check opens a pool of this many threads.
extern const std::size_t MAX_WORKERS;

// A small fixed-size pool with future results. Destroying it waits until every
// job already handed to it has run: queued jobs are never dropped.
class WorkerPool {
public:
    explicit WorkerPool(std::size_t threads = MAX_WORKERS);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    template <typename Job>
    std::future<std::invoke_result_t<Job>> submit(Job job)
    {
        using Result = std::invoke_result_t<Job>;
        auto task = std::make_shared<std::packaged_task<Result()>>(std::move(job));
        std::future<Result> result = task->get_future();
        enqueue([task] { (*task)(); });
        return result;
    }

private:
    void enqueue(std::function<void()> job);
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace FileUtils
