// SPDX-License-Identifier: Apache-2.0
#include "engine/run_versions.hpp"

#include "core/path_text.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace FileSync {

using FileUtils::Folder;
using Written = MirrorRun::Written;

bool RunVersions::open()
{
    const MirrorOptions& options = run_.options;
    const FileUtils::ParentAndName item = FileUtils::parent_and_name(run_.dir2);
    const std::string& root = options.follow_right_item ? run_.dir2 : item.parent;
    std::error_code error;
    if (const Folder root_folder = Folder::open(root, true, error)) {
        left_out_.push_back({root_folder.identity(), std::string(versions_folder_name)});
    }
    if (options.versions.on() && inside_missing_copy()) {
        // A copy folder this run makes holds nothing to replace or delete:
        // the store, made inside it at a later run's first move, is not
        // needed yet. The folder the copy goes into is judged as always,
        // when the mirror makes the copy folder.
    } else if (options.versions.on()) {
        // The window's item may be a link to elsewhere: its root is the
        // copy. A copy that cannot be opened is refused here, as it would be
        // later: never a run that deletes for want of a store.
        Folder copy;
        if (options.follow_right_item) {
            copy = Folder::open(run_.dir2, true, error);
        }
        if (!copy) {
            copy = run_.open_copy_root(item.parent, options.follow_right_item ? run_.dir2 : item.parent);
            if (!copy) {
                return false;
            }
        }
        store_.emplace(options.versions, std::chrono::system_clock::now());
        if (const FileUtils::Failure problem = store_->open(copy)) {
            run_.end(problem, Written::nothing);
            return false;
        }
        left_out_.push_back({store_->holder().identity(), store_->name()});
    }
    const FileUtils::Identity item_id = FileUtils::identity_of(run_.dir2);
    const FileUtils::Identity parent_id = FileUtils::identity_of(item.parent);
    for (const LeftOut& out : left_out_) {
        if ((parent_id.known && parent_id == out.parent && item.name == out.name) ||
            (store_ && item_id.known && item_id == store_->identity())) {
            run_.end(FileUtils::failure_at(run_.dir2, FileUtils::RunErrc::versions_is_copy), Written::nothing);
            return false;
        }
    }
    if (store_ && !options.dry_run) {
        store_->remove_old_runs(std::chrono::system_clock::now(), [this](const FileUtils::Failure& failure) {
            run_.report(failure);
            ++run_.result.deletions_failed;
        });
    }
    return true;
}

bool RunVersions::inside_missing_copy() const
{
    const std::string& dir2 = run_.dir2;
    if (!FileUtils::stat_path(dir2, false).absent()) {
        return false;
    }
    try {
        const std::string below = FileUtils::relative_path(run_.options.versions.folder, dir2);
        return below != "." && !below.starts_with("..");
    } catch (const std::invalid_argument&) {
        return false; // another drive
    }
}

bool RunVersions::inside(const LeftBounds& bounds) const
{
    return store_ && (bounds.listed.contains(store_->holder().identity()) ||
                      (store_->identity().known && bounds.listed.contains(store_->identity())));
}

std::vector<std::string_view> RunVersions::left_out_in(const Folder* right) const
{
    return right != nullptr ? left_out_in(right->identity()) : std::vector<std::string_view>{};
}

std::vector<std::string_view> RunVersions::left_out_in(const FileUtils::Identity& right) const
{
    std::vector<std::string_view> names;
    for (const LeftOut& out : left_out_) {
        if (out.parent == right) {
            names.push_back(out.name);
        }
    }
    return names;
}

FileUtils::Failure RunVersions::move(const Folder& parent, const std::string& name, bool folder,
                                     const std::string& path, const RemovalGuard& protect)
{
    FileUtils::Failure problem = store_->move(parent, name, folder, relative_of(path), protect);
    if (!problem && run_.result.versions_run.empty()) {
        run_.result.versions_run = FileUtils::join_path(run_.options.versions.folder, store_->run_name());
    }
    return problem;
}

std::vector<std::string> RunVersions::relative_of(const std::string& path) const
{
    std::vector<std::string> parts = run_.options.versions.prefix;
    std::string_view tail = path;
    if (tail.starts_with(run_.dir2)) {
        tail.remove_prefix(run_.dir2.size());
    }
    const auto separator = [](char c) {
        return c == '/' || (FileUtils::native_style == FileUtils::PathStyle::windows && c == '\\');
    };
    while (!tail.empty()) {
        std::size_t end = 0;
        while (end < tail.size() && !separator(tail[end])) {
            ++end;
        }
        if (const std::string_view part = tail.substr(0, end); !part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        tail.remove_prefix(std::min(end + 1, tail.size()));
    }
    if (parts.empty()) {
        parts.push_back(FileUtils::parent_and_name(run_.dir2).name); // RIGHT itself, a file
    }
    return parts;
}

} // namespace FileSync
