// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/open_files.hpp"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FileSync {

// Gives back, on background threads, the storage of the files a mirror
// replaces or deletes. On a drive that hands freed blocks back to the device
// at once (an SSD mounted with online discard), freeing a file is a wait on
// the device for each one. The names still go at the moment they always did;
// a handle held on the entry across its deletion only lets its blocks be
// freed a little later, several at a time, while the mirror goes on.
// Destroying it waits until every block has been given back.
class StorageRelease {
public:
    // `close` gives one handle back; a test may slow it down.
    using Closer = std::function<void(int handle)>;
    explicit StorageRelease(Closer close = close_handle) : close_(std::move(close)) {}
    ~StorageRelease();
    StorageRelease(const StorageRelease&) = delete;
    StorageRelease& operator=(const StorageRelease&) = delete;

    // A handle on the entry `name` of an open folder itself, never on what a
    // link names, taken just before the entry is deleted or replaced; -1 when
    // none can be had (no entry, or a system without such handles).
    int hold(const FileUtils::Folder& folder, const std::string& name);
    // The entry is gone: its storage is given back in the background.
    void release(int handle);
    // The entry is still there (its deletion failed): the handle just closes.
    static void keep(int handle);

    // Whether some storage handed over has not been given back yet.
    bool pending();
    // Waits until everything handed over has been given back.
    void drain();

private:
    static void close_handle(int handle);
    void run();

    Closer close_;
    std::mutex mutex_;
    // Two conditions, so that a handle handed over wakes one thread rather
    // than every one, and only a caller waiting for room hears one go.
    std::condition_variable work_;  // a handle waits, or closing
    std::condition_variable given_; // a handle was given back
    std::deque<int> handles_;
    std::size_t in_hand_ = 0; // being closed by a thread
    // The most handles held at once: a share of the open files the process
    // may have, as it was when the run started.
    const std::size_t most_held_ = FileUtils::open_file_share(8, 4, 256);
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

} // namespace FileSync
