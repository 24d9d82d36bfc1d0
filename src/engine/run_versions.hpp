// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/right_removal.hpp"
#include "engine/version_store.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace FileSync {

// A run's versions: the folders it never mirrors (the right root's own
// versions folder always, the store when versions are kept), and the store
// that replaced and deleted entries are moved into.
class RunVersions {
public:
    explicit RunVersions(MirrorRun& run) : run_(run) {}

    // Leaves the versions folders out; with versions on, opens the store
    // (not made) and deletes its old runs. A store that cannot be used, or a
    // right item that is a versions folder, refuses the run: false.
    bool open();
    // Whether entries go into the versions instead of being deleted.
    bool on() const { return store_.has_value(); }
    // Whether the store lies among the source's folders: the run is refused.
    bool inside(const LeftBounds& bounds) const;
    // The names of the versions folders inside this right folder (most often none).
    std::vector<std::string_view> left_out_in(const FileUtils::Folder* right) const;
    std::vector<std::string_view> left_out_in(const FileUtils::Identity& right) const;

    // Moves the entry `name` of `parent`, shown as `path`, into this run's
    // folder; why it could not be, as for VersionStore::move.
    FileUtils::Failure move(const FileUtils::Folder& parent, const std::string& name, bool folder,
                            const std::string& path, const RemovalGuard& protect = {});

private:
    // A versions folder on the right: the entry `name` of the folder `parent`.
    struct LeftOut {
        FileUtils::Identity parent;
        std::string name;
    };

    // Whether the versions folder lies inside a copy folder that is not
    // there yet (the run makes it).
    bool inside_missing_copy() const;

    // An entry's path below what a run folder mirrors, from its path as
    // shown: the right item's own path, then the names below it.
    std::vector<std::string> relative_of(const std::string& path) const;

    MirrorRun& run_;
    std::optional<VersionStore> store_; // none when versions are off
    std::vector<LeftOut> left_out_;     // never listed nor written on the right
};

} // namespace FileSync
