// SPDX-License-Identifier: Apache-2.0
#include "ui/posted_tasks.hpp"

// Passes tasks between threads through a vector guarded by one mutex, until close() shuts it for
// good.
void PostedTasks::post(std::function<void()> task)
{
    const std::lock_guard lock(mutex_);
    if (!closing_) {
        tasks_.push_back(std::move(task));
    }
}

std::vector<std::function<void()>> PostedTasks::take()
{
    std::vector<std::function<void()>> tasks;
    const std::lock_guard lock(mutex_);
    if (!closing_) {
        // The whole batch is swapped out, so the caller runs the tasks without the lock and a task
        // may itself post.
        tasks.swap(tasks_);
    }
    return tasks;
}

void PostedTasks::close()
{
    const std::lock_guard lock(mutex_);
    closing_ = true;
    tasks_.clear();
}

bool PostedTasks::closing() const
{
    const std::lock_guard lock(mutex_);
    return closing_;
}
