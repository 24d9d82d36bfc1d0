// SPDX-License-Identifier: Apache-2.0
#include "engine/right_reader.hpp"

#include "core/path_text.hpp"

#include <system_error>

namespace FileSync {

using FileUtils::Folder;

RightReader::RightReader(const std::string& item, bool follow_item, const RunVersions& versions,
                         std::stop_token stop, const FileUtils::SameRule& rule,
                         const FileUtils::ThreadStarter& starter)
    : item_(item), follow_item_(follow_item), versions_(versions), stop_(std::move(stop)), rule_(rule)
{
    try {
        thread_ = starter ? starter([this] { run(); }) : std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread: nothing is read ahead, and the copy pass reads each folder itself.
    }
}

RightReader::~RightReader()
{
    finish();
}

void RightReader::listed(LeftFolder& folder, const LeftFolder* parent, std::string_view name)
{
    if (!thread_.joinable()) {
        return;
    }
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        jobs_.push_back(Job{&folder, parent, name});
    }
    wake_.notify_one();
}

void RightReader::finish()
{
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        finished_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void RightReader::run()
{
    // Reading on failure would tell the copy pass less, never more: a job
    // that throws ends the reading, and the copy pass reads the rest.
    try {
        for (;;) {
            Job job{};
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return finished_ || !jobs_.empty(); });
                if (jobs_.empty()) {
                    break;
                }
                job = jobs_.front();
                jobs_.pop_front();
            }
            if (stop_.stop_requested()) {
                continue; // the listing stops too; what was handed in is dropped
            }
            read(job);
        }
    } catch (...) {
        const std::lock_guard<std::mutex> guard(mutex_);
        jobs_.clear();
    }
    path_.clear();
}

void RightReader::read(const Job& job)
{
    Folder right;
    std::string relative;
    if (job.parent == nullptr) {
        path_.clear();
        right = open_item();
    } else {
        while (!path_.empty() && path_.back().left != job.parent) {
            path_.pop_back();
        }
        if (!path_.empty()) {
            relative = FileUtils::entry_path(path_.back().relative, job.name);
        }
        if (!path_.empty() && path_.back().right) {
            const Folder& above = path_.back().right;
            const std::string name(job.name);
            std::error_code error;
            right = above.open_child(name, false, FileUtils::join_path(above.path(), name), error);
            if (right && right.mounted_below(above)) {
                right = Folder(); // another file system: the copy pass says so and leaves it
            }
        }
    }
    if (right) {
        RightFacts facts =
            read_right_folder(*job.folder, right, versions_.left_out_in(&right), stop_, rule_, relative);
        if (facts.listing_error == read_stopped()) {
            // Nothing kept: the copy pass, were it to come here, reads it itself.
        } else if (facts.level) {
            // Most folders of a copy: three values, not an object each.
            job.folder->right_read = facts.folder;
            job.folder->right_mount = facts.mount;
            job.folder->read_level = true;
        } else {
            job.folder->right = std::make_unique<RightFacts>(std::move(facts));
        }
    }
    path_.push_back(Open{job.folder, std::move(right), std::move(relative)});
}

Folder open_right_item_as_is(const std::string& item, bool follow_item)
{
    std::error_code error;
    if (follow_item) {
        return Folder::open(item, true, error);
    }
    const FileUtils::ParentAndName at = FileUtils::parent_and_name(item);
    if (at.name.empty() || at.name == "." || at.name == "..") {
        return Folder::open(item, true, error);
    }
    const Folder root = Folder::open(at.parent, true, error);
    if (!root) {
        return {};
    }
    return root.open_child(at.name, false, item, error);
}

Folder RightReader::open_item() const
{
    return open_right_item_as_is(item_, follow_item_);
}

} // namespace FileSync
