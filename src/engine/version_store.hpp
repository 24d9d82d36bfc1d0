// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "engine/right_removal.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FileSync {

// The folder directly under the right root where the window keeps versions.
inline constexpr std::string_view versions_folder_name = ".zembrill-versions";
// How long a run's versions are kept unless told otherwise.
inline constexpr int default_keep_days = 30;

// Keeping what a mirror replaces or deletes: where, and for how long.
struct VersionsOptions {
    std::string folder; // where the run folders go; empty: nothing is kept, deletions delete
    // The right item's path inside what a run folder mirrors, one name each
    // (the window: the item's name; the command line: nothing, RIGHT itself).
    std::vector<std::string> prefix;
    int keep_days = default_keep_days; // run folders older than this go at the start of a run

    bool on() const { return !folder.empty(); }
};

// "2026-12-15 143005": the run's start in local time, sortable, and a name
// every system accepts.
std::string run_folder_name(std::chrono::system_clock::time_point start);
// The start a run folder's name tells, with or without the " 2" a second run
// in the same second adds; none for any other name.
std::optional<std::chrono::system_clock::time_point> run_folder_time(std::string_view name);

// One run's folder in the versions folder, made when the first entry goes
// there. Every entry is moved in by a rename from its open parent folder
// into open folders of the store, all on the copy's mount: nothing is
// copied, nothing is followed through a link, and an entry that cannot be
// moved stays where it was.
class VersionStore {
public:
    VersionStore(const VersionsOptions& options, std::chrono::system_clock::time_point start);
    VersionStore(const VersionStore&) = delete;
    VersionStore& operator=(const VersionStore&) = delete;

    // Opens the folder that holds the versions folder (the versions folder
    // itself when it is there) and checks it shares the mount of `copy`.
    // Returns why it cannot be used (a refusal); empty when it can.
    FileUtils::Failure open(const FileUtils::Folder& copy);
    // The folder that holds the versions folder, and the versions folder
    // itself when it is there: what the mirror leaves out of the copy.
    const FileUtils::Folder& holder() const { return holder_; }
    const std::string& name() const { return name_; }
    const FileUtils::Identity& identity() const { return identity_; }
    // This run's folder's name in the versions folder; empty until made.
    const std::string& run_name() const { return run_name_; }

    // Deletes the run folders older than the days to keep; every other
    // entry of the versions folder stays. Failures go to `report`.
    void remove_old_runs(std::chrono::system_clock::time_point now, const RemovalReport& report);

    // Moves the entry `name` of `parent` to `relative` (its path below the
    // right item, one name each, its own name last) in this run's folder.
    // Returns why it could not be moved (the entry then stays); empty once
    // moved. `protect` as for a deletion: asked about every folder moved.
    FileUtils::Failure move(const FileUtils::Folder& parent, const std::string& name, bool folder,
                     const std::vector<std::string>& relative, const RemovalGuard& protect = {});

private:
    // The run's folder below which `folders` leads, made where missing.
    const FileUtils::Folder* folder_for(const FileUtils::Folder& parent, const std::vector<std::string>& folders,
                                        FileUtils::Failure& problem);
    bool open_store(bool create, FileUtils::Failure& problem);
    bool open_run(FileUtils::Failure& problem);

    const VersionsOptions& options_;
    std::chrono::system_clock::time_point start_;
    FileUtils::Folder holder_; // what holds the versions folder
    std::string name_;         // the versions folder's name in it
    FileUtils::Identity identity_;
    FileUtils::Folder store_; // the versions folder, once there
    FileUtils::Folder run_;   // this run's folder, once made
    std::string run_name_;
    // The last folder moved into, by its path below the run folder: moves
    // come folder by folder.
    std::vector<std::string> last_path_;
    FileUtils::Folder last_;
};

} // namespace FileSync
