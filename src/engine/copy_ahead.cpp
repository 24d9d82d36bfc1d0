// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_ahead.hpp"

#include "core/fs_error.hpp"

#include <exception>
#include <system_error>
#include <utility>

namespace FileSync {

CopyAhead::CopyAhead(const FileUtils::ThreadStarter& start, std::stop_token stop_now, std::size_t threads)
    : stop_now_(std::move(stop_now))
{
    threads_.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        std::thread thread;
        try {
            auto body = [this] { run(); };
            thread = start ? start(body) : std::thread(body);
        } catch (const std::exception&) {
        }
        if (!thread.joinable()) {
            break; // fewer threads; none: the copy pass copies every file itself
        }
        threads_.push_back(std::move(thread));
    }
}

CopyAhead::~CopyAhead()
{
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) {
        thread.join();
    }
    for (const Entry& entry : entries_) {
        if (entry.finished && !entry.done.error) {
            (void)entry.job.to->remove_file(entry.done.copy.name);
        }
    }
}

bool CopyAhead::full() const
{
    std::lock_guard lock(mutex_);
    return entries_.size() >= most_waiting;
}

void CopyAhead::hand_over(Job job)
{
    {
        std::lock_guard lock(mutex_);
        entries_.push_back(Entry{std::move(job), {}, false});
    }
    changed_.notify_all();
}

bool CopyAhead::waiting() const
{
    std::lock_guard lock(mutex_);
    return !entries_.empty();
}

bool CopyAhead::oldest_done() const
{
    std::lock_guard lock(mutex_);
    return !entries_.empty() && entries_.front().finished;
}

std::pair<CopyAhead::Job, CopyAhead::Done> CopyAhead::take_oldest()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entries_.empty() || entries_.front().finished; });
    if (entries_.empty()) {
        return {};
    }
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    --next_;
    return {std::move(entry.job), std::move(entry.done)};
}

void CopyAhead::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return closing_ || next_ < entries_.size(); });
        if (closing_) {
            return;
        }
        // Entries stay where they are while later ones are added and done
        // ones taken: this one is neither until it is finished.
        Entry& entry = entries_[next_];
        ++next_;
        lock.unlock();
        Done done;
        if (stop_now_.stop_requested()) {
            done.error = copy_stopped();
        } else {
            try {
                const CopyWatch watch{{}, stop_now_};
                done.copy = copy_to_temporary(*entry.job.from, entry.job.name, *entry.job.to, entry.job.source,
                                              entry.job.destination, &watch);
            } catch (const FileUtils::FsError& error) {
                done.failed(error);
            } catch (const std::exception&) {
                done.failed(FileUtils::FsError(std::make_error_code(std::errc::io_error), entry.job.source));
            }
        }
        lock.lock();
        entry.done = std::move(done);
        entry.finished = true;
        changed_.notify_all();
    }
}

} // namespace FileSync
