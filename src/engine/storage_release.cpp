// SPDX-License-Identifier: Apache-2.0
#include "engine/storage_release.hpp"


#include <system_error>

namespace FileSync {
namespace {

// Several at once: the device overlaps its discards. The bound keeps the
// process far from its limit of open files, however low it was set.
constexpr std::size_t release_threads = 4;

} // namespace

StorageRelease::~StorageRelease()
{
    drain();
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
}

void StorageRelease::release(int handle)
{
    if (handle < 0) {
        return;
    }
    std::unique_lock lock(mutex_);
    given_.wait(lock, [this] { return handles_.size() + in_hand_ < most_held_; });
    if (threads_.size() < release_threads && threads_.size() < handles_.size() + in_hand_ + 1) {
        try {
            threads_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
            if (threads_.empty()) { // no thread to be had: give it back here
                lock.unlock();
                close_(handle);
                return;
            }
        }
    }
    handles_.push_back(handle);
    lock.unlock();
    work_.notify_one();
}

void StorageRelease::keep(int handle)
{
    close_handle(handle);
}

bool StorageRelease::pending()
{
    std::lock_guard lock(mutex_);
    return !handles_.empty() || in_hand_ > 0;
}

void StorageRelease::drain()
{
    std::unique_lock lock(mutex_);
    given_.wait(lock, [this] { return handles_.empty() && in_hand_ == 0; });
}

void StorageRelease::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [this] { return closing_ || !handles_.empty(); });
        if (handles_.empty()) {
            return; // closing, and everything given back
        }
        const int handle = handles_.front();
        handles_.pop_front();
        ++in_hand_;
        lock.unlock();
        close_(handle); // the last reference: the file system frees the blocks here
        lock.lock();
        --in_hand_;
        given_.notify_all(); // a caller waiting for room, or for all of it
    }
}

} // namespace FileSync
