// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/worker_pool.hpp"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace FileUtils {

// One entry of a folder the reader listed, with the one question asked
// about it answered (links followed): what it is and, for a file, its size
// and its modification time.
struct ReadEntry {
    std::string name;
    bool link = false;                   // a symbolic link (to a folder or a file)
    EntryKind kind = EntryKind::missing; // missing: gone, or the question failed
    std::uint64_t size = 0;
    std::int64_t mtime = 0; // seconds since 1970
};

// One folder as the reader read it. Its key is its path below the start,
// the names joined by '\0' ("" for the start): since no name holds a '\0',
// the keys sort bytewise in the reader's walk order.
struct ReadFolder {
    std::string key;
    bool listed = false;  // its listing was read (else both groups are empty)
    std::error_code error; // why it could not be opened or listed, where it was not
    bool mounted = false; // another mount than its parent's: not listed nor entered
    Folder folder;        // held open for a mounted folder only, for whoever enters it
    std::vector<ReadEntry> folders; // links to folders among them, never entered
    std::vector<ReadEntry> files;   // anything else that is not a folder
};

// The key of `name` inside the folder keyed `parent`.
std::string child_key(const std::string& parent, const std::string& name);
// Whether the folder keyed `key` lies somewhere below the one keyed `above`.
bool key_below(const std::string& key, const std::string& above);
// Names in the order the reader walks them: bytewise.
void sort_by_name(std::vector<ReadEntry>& entries);

struct TreeReaderOptions {
    // The most folders waiting to be taken, and the most entries in them
    // (one folder larger than that still goes through, alone).
    std::size_t most_folders = 64;
    std::size_t most_entries = 1 << 16;
    // A folder name the start's listing leaves out, neither listed nor
    // entered (the versions a mirror keeps); empty: none.
    std::string left_out = {};
    // Starts the reader's thread; the default one starts a std::thread.
    ThreadStarter starter = {};
    // Told on the reader's thread after each listing, before its questions.
    std::function<void(const std::string& key)> listed = {};
    // Told on the reader's thread before it opens the subfolders of the
    // folder of this key, which it has handed over.
    std::function<void(const std::string& key)> entering = {};
    // Told on the reader's thread each time it waits for room.
    std::function<void()> waiting = {};
};

// Reads a tree on a thread of its own, ahead of the thread that takes its
// folders: every folder depth first, a folder before the folders below it,
// subfolders in bytewise order of their names, each folder listed once and
// each entry asked about once. A folder is opened through the one that holds
// it, never through a link and never into another mount (that folder is
// handed over open, unread). At most a bounded number of folders wait, so a
// tree of any size costs a bounded amount of memory; they are handed over in
// batches, not one by one. The stop token, stop() and the destructor end the
// thread promptly, even while it waits for room; the destructor joins it.
class TreeReader {
public:
    // `start` is read on the reader's thread: nothing else lists it meanwhile.
    TreeReader(const Folder& start, TreeReaderOptions options, std::stop_token stop);
    ~TreeReader();
    TreeReader(const TreeReader&) = delete;
    TreeReader& operator=(const TreeReader&) = delete;

    // False when the system refused the thread: nothing will be read.
    bool started() const { return thread_.joinable(); }

    // The next folder in walk order, waiting for it; null at the end (or
    // once stopped). An exception that ended the reader's thread is thrown
    // here. The folder stays valid until take() or the next peek().
    ReadFolder* peek();
    // Moves the folder peek() showed out of the reader.
    ReadFolder take();

    // Ends the reader's thread and waits for it.
    void stop();

private:
    void run();
    bool read(const Folder& folder, std::string& key);
    void read_listing(const Folder& folder, ReadFolder& record);
    void hand_over(ReadFolder record);
    bool flush();
    bool stopping() const;

    const Folder& start_;
    TreeReaderOptions options_;
    std::stop_token stop_token_;
    std::atomic<bool> stopping_ = false;
    std::atomic<bool> taker_waits_ = false;
    std::optional<std::stop_callback<std::function<void()>>> on_stop_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ReadFolder> waiting_; // handed over, not yet taken
    std::size_t waiting_entries_ = 0;
    bool done_ = false;
    std::exception_ptr failure_;

    std::vector<ReadFolder> batch_; // the reader's, not yet handed over
    std::size_t batch_entries_ = 0;

    std::deque<ReadFolder> taken_; // the taker's: handed over in one go
    std::thread thread_;
};

} // namespace FileUtils
