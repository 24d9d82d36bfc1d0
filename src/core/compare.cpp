// SPDX-License-Identifier: Apache-2.0
#include "core/compare.hpp"

#include "core/entry_info.hpp"
#include "core/path_text.hpp"
#include "core/tree_walk.hpp"
#include "core/worker_pool.hpp"

#include <algorithm>
#include <deque>
#include <future>
#include <string_view>
#include <utility>
#include <vector>

namespace FileUtils {
namespace {

bool cancelled(const std::stop_token& cancel)
{
    return cancel.stop_requested();
}

bool has_link(const std::vector<ListedEntry>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const ListedEntry& entry) { return entry.link; });
}


// The names of a group as a sorted list, ".lock*" files left out when asked:
// order and duplicates play no part in the comparison. Views into the
// listing, which outlives the comparison.
std::vector<std::string_view> name_set(const std::vector<ListedEntry>& entries, bool skip_lock_files)
{
    std::vector<std::string_view> names;
    names.reserve(entries.size());
    for (const ListedEntry& entry : entries) {
        if (!skip_lock_files || !is_lock_file(entry.name)) {
            names.push_back(entry.name);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// One folder's size comparisons, in listing order: the first pair that
// differs, or fails, decides the folder's result. A job holds the two folders
// and the names, not two full paths per file: jobs wait in the pool's queue
// for the whole walk.
struct FolderComparison {
    std::string left;
    std::string right;
    std::vector<std::string> names;
    std::stop_token cancel;

    bool operator()() const
    {
        const FolderHandle left_folder(left);
        const FolderHandle right_folder(right);
        for (const std::string& name : names) {
            if (cancelled(cancel)) {
                return false;
            }
            const std::uint64_t left_size = left_folder.size(name);
            if (left_size != right_folder.size(name)) {
                return false;
            }
        }
        return true;
    }
};

// The total size of some files of one folder.
struct FolderSize {
    std::string folder;
    std::vector<std::string> names;

    std::uint64_t operator()() const
    {
        const FolderHandle files(folder);
        std::uint64_t total = 0;
        for (const std::string& name : names) {
            // A file gone since the listing holds nothing any more.
            const EntryInfo info = files.query(name);
            if (info.presence == Presence::unknown) {
                files.size(name); // throws with the system's reason
            }
            total += info.presence == Presence::present ? info.size : 0;
        }
        return total;
    }
};

// Walks the left tree name by name, handing the size comparisons to the pool
// and taking their results in the order they were handed out. Only a few
// folders' jobs wait at a time, so a cancel (or a difference) is acted on at
// once even in a tree of 100,000 files. Each folder is listed once per side:
// equal folder names at every level the walk reaches leave nothing on the
// right that the walk has not seen.
bool trees_match(const std::string& dir1, const std::string& dir2, const std::stop_token& cancel)
{
    const std::size_t most_ahead = 4 * MAX_WORKERS;
    bool same = true;
    bool complete = true;
    std::deque<std::future<bool>> pending;
    WorkerPool pool;
    const auto take_oldest = [&] {
        const bool result = pending.front().get(); // rethrows a failed comparison
        pending.pop_front();
        return result;
    };
    // Links on the left are followed, as the mirror copies what they lead to.
    walk_tree(dir1, [&](const WalkFolder& folder) {
        if (cancelled(cancel)) {
            return same = false;
        }
        // A counterpart that is missing or cannot be listed proves nothing
        // the same; a link on the right is no copy, whatever it leads to.
        const std::string counterpart = join_path(dir2, folder.relative);
        const auto listed = list_folder(counterpart);
        if (!listed || has_link(listed->folders) || has_link(listed->files)) {
            return same = false;
        }
        if (name_set(folder.listing.folders, false) != name_set(listed->folders, false) ||
            name_set(folder.listing.files, true) != name_set(listed->files, true)) {
            return same = false;
        }
        FolderComparison job{folder.path, counterpart, {}, cancel};
        for (const ListedEntry& file : folder.listing.files) {
            if (!is_lock_file(file.name)) {
                job.names.push_back(file.name);
            }
        }
        if (!job.names.empty()) {
            pending.push_back(pool.submit(std::move(job)));
        }
        if (pending.size() > most_ahead && !take_oldest()) {
            return same = false;
        }
        return true;
    }, WalkOptions{true, &complete});
    if (!same || !complete) {
        return false; // the pool still finishes every job it was given
    }
    while (!pending.empty()) {
        if (!take_oldest() || cancelled(cancel)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool is_lock_file(const std::string& name)
{
    return name.rfind(".lock", 0) == 0;
}

bool compare_files(const std::string& file1, const std::string& file2)
{
    return entry_size(file1) == entry_size(file2);
}

std::uint64_t get_directory_size(const std::string& dir_path, std::stop_token cancel)
{
    return get_directory_size(dir_path, [cancel] { return cancelled(cancel); });
}

// Listing stays on the calling thread while the pool asks each folder's
// sizes, which halves a large tree's wait; the totals are taken in walk
// order, so a failure raised is the first one the walk meets.
std::uint64_t get_directory_size(const std::string& dir_path, const std::function<bool()>& stop)
{
    // A few folders ahead keep the pool busy; more would only hold their
    // names in memory while the walk runs ahead.
    const std::size_t most_ahead = 4 * MAX_WORKERS;
    std::deque<std::future<std::uint64_t>> pending;
    std::uint64_t total = 0;
    WorkerPool pool;
    walk_tree(dir_path, [&](const WalkFolder& folder) {
        FolderSize job{folder.path, {}};
        for (const ListedEntry& file : folder.listing.files) {
            if (!file.link) {
                job.names.push_back(file.name);
            }
        }
        if (!job.names.empty()) {
            pending.push_back(pool.submit(std::move(job)));
        }
        if (pending.size() > most_ahead) {
            total += pending.front().get(); // rethrows a failed measure
            pending.pop_front();
        }
        return !stop();
    });
    for (std::future<std::uint64_t>& size : pending) {
        total += size.get();
    }
    return total;
}

bool are_directories_identical(const std::string& dir1, const std::string& dir2, std::stop_token cancel)
{
    return !is_link_or_junction(dir2) && is_directory(dir1) && trees_match(dir1, dir2, cancel);
}

} // namespace FileUtils
