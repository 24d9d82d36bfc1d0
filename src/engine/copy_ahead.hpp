// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/worker_pool.hpp"
#include "engine/file_copy.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace FileSync {

// Copies the contents of small files into temporary files of their
// destination folders on threads of its own, taken in the order they are
// handed over, while the copy pass goes on deciding, telling and putting
// copies in place, in that order: both cores copy. It writes nothing but new temporary files; what a
// run shows and counts, and every rename, stay with the copy pass.
class CopyAhead {
public:
    // One file to copy: the open folders (held until the copy is taken),
    // the source's name there, and the paths an error names.
    struct Job {
        std::shared_ptr<const FileUtils::Folder> from;
        std::shared_ptr<const FileUtils::Folder> to;
        std::string name;
        std::string source;
        std::string destination;
    };
    // How it went: the temporary copy, or the error and the paths it names.
    struct Done {
        TemporaryCopy copy;
        std::error_code error;
        std::string error_path; // where the error was met
        std::string other_path;

        void failed(const FileUtils::FsError& failure)
        {
            error = failure.code();
            error_path = failure.path();
            other_path = failure.other_path();
        }
        // The failure of the entry `source` it tells.
        FileUtils::Failure failure(const std::string& source) const
        {
            return FileUtils::failure_of(source, FileUtils::FsError(error, error_path, other_path));
        }
    };

    // Most jobs handed over and not taken back: as many temporary files and
    // open folders at most.
    static constexpr std::size_t most_waiting = 16;

    // Up to `threads` threads, fewer when the system refuses one (none:
    // running() is then false). A stop of `stop_now` ends the copies in hand
    // and every one after them.
    CopyAhead(const FileUtils::ThreadStarter& start, std::stop_token stop_now, std::size_t threads = 2);
    // Waits for the copy in hand; removes the temporary files of the copies
    // never taken back.
    ~CopyAhead();
    CopyAhead(const CopyAhead&) = delete;
    CopyAhead& operator=(const CopyAhead&) = delete;

    bool running() const { return !threads_.empty(); }
    bool full() const;
    // Hands a file over (at most `most_waiting` not taken back).
    void hand_over(Job job);
    // Whether a job is handed over and not taken back, and whether the
    // oldest one is done.
    bool waiting() const;
    bool oldest_done() const;
    // The oldest job and how it went, once done (waits for it).
    std::pair<Job, Done> take_oldest();

private:
    struct Entry {
        Job job;
        Done done;
        bool finished = false;
    };

    void run();

    std::stop_token stop_now_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Entry> entries_; // oldest first; those before `next_` are taken by a thread
    std::size_t next_ = 0;      // the first entry no thread has taken yet
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace FileSync
