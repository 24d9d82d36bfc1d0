// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/worker_pool.hpp"
#include "engine/left_tree.hpp"
#include "engine/right_facts.hpp"
#include "engine/run_versions.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace FileSync {

// Reads the right side on a thread of its own while the left tree is being
// listed: each left folder, as soon as it is listed, has its right
// counterpart read (`read_right_folder`) into the plan, so the walk that
// decides costs what the longer side costs, not both. It only reads: it
// opens right folders from the right item down without following links or
// crossing mounts, and writes nothing. A folder it could not read (or every
// folder, when no thread could be started) is read by the copy pass itself.
// The right item as it stands, opened only to read: `follow_item`, a link
// there is followed; else the item is opened through its parent, never
// through a link. None where it is not a folder there.
FileUtils::Folder open_right_item_as_is(const std::string& item, bool follow_item);

class RightReader {
public:
    // `item`: the right item's path; `follow_item`: a link there is
    // followed (the command line's RIGHT); `rule`: what makes a file there a
    // copy; `starter` starts its thread.
    RightReader(const std::string& item, bool follow_item, const RunVersions& versions, std::stop_token stop,
                const FileUtils::SameRule& rule, const FileUtils::ThreadStarter& starter = {});
    // Waits for the thread.
    ~RightReader();
    RightReader(const RightReader&) = delete;
    RightReader& operator=(const RightReader&) = delete;

    // A left folder listed, with the folder above it (none for the item) and
    // its name there: its right counterpart is to be read. Folders come
    // depth first, each after the one above it.
    void listed(LeftFolder& folder, const LeftFolder* parent, std::string_view name);
    // No more folders come: returns once every folder handed in is read.
    void finish();

private:
    struct Job {
        LeftFolder* folder;
        const LeftFolder* parent;
        std::string_view name;
    };
    // An open right folder on the way down, with the left folder it faces.
    struct Open {
        const LeftFolder* left;
        FileUtils::Folder right;
        std::string relative; // its path below the item, as patterns see it
    };

    void run();
    void read(const Job& job);
    FileUtils::Folder open_item() const;

    const std::string& item_;
    bool follow_item_;
    const RunVersions& versions_;
    std::stop_token stop_;
    FileUtils::SameRule rule_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool finished_ = false;
    std::vector<Open> path_; // the reader's own: the open folders down to the last one read
    std::thread thread_;
};

} // namespace FileSync
