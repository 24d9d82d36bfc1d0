// SPDX-License-Identifier: Apache-2.0
#include "core/worker_pool.hpp"

#include "core/processors.hpp"

#include <system_error>

namespace FileUtils {

const std::size_t MAX_WORKERS = [] {
    const std::size_t processors = usable_processors();
    return processors == 0 ? std::size_t{4} : processors;
}();

WorkerPool::WorkerPool(std::size_t most, ThreadStarter starter)
    : most_(most == 0 ? 1 : most),
      starter_(starter ? std::move(starter) : [](std::function<void()> body) { return std::thread(std::move(body)); }),
      process_(this_process())
{
    threads_.reserve(most_); // a thread once started always finds its place
}

WorkerPool::~WorkerPool()
{
    if (this_process() != process_) {
        // The threads are the parent's: nothing here to join, nor to tell,
        // and a thread object left joinable would end the process.
        [[maybe_unused]] static std::vector<std::thread>* parents_threads = nullptr;
        parents_threads = new std::vector<std::thread>(std::move(threads_));
        return;
    }
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

std::size_t WorkerPool::threads() const
{
    std::lock_guard lock(mutex_);
    return threads_.size();
}

bool WorkerPool::enqueue(std::function<void()> job)
{
    if (this_process() != process_) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (idle_ == 0 && threads_.size() < most_ && !cannot_grow_) {
            try {
                threads_.push_back(starter_([this] { run(); }));
            } catch (const std::system_error&) {
                cannot_grow_ = true; // fewer workers from now on
            }
        }
        if (threads_.empty()) {
            return false;
        }
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) {
                return; // closing, and every job has run
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // submit wraps the job in a packaged_task, which keeps an exception for the future, so it
        // does not leave this thread.
        job();
    }
}

WorkerPool& shared_pool()
{
    static WorkerPool pool;
    return pool;
}

} // namespace FileUtils
