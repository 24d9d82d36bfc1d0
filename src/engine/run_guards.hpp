// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"

#include <string>

namespace FileSync {

// What keeps a run's writes off the source, and its deletions off a copy
// whose source is no longer the folder listed: identities taken as the run
// starts, asked again before each step that could lose data.
class RunGuards {
public:
    explicit RunGuards(MirrorRun& run) : run_(run) {}

    LeftBounds bounds;                 // the copy's folders; every left folder listed
    FileUtils::Identity left_identity; // the left item as the run listed it

    // The copy folder the run writes to, as it found it.
    void set_copy(const FileUtils::Identity& identity, const std::string& path);
    // False, ending the run, when a right-hand folder is a folder of the
    // source (reached through a bind mount or another spelling of a path):
    // the source lies inside the copy, and nothing more is written or deleted.
    bool source_apart(const FileUtils::Folder& right);
    // The left root is still the folder the run listed: a drive pulled or
    // unmounted under it leaves an empty folder in its place, which must
    // never make the copy look like extras. Said once, then false for good.
    bool left_root_unchanged();
    // Whether the left root was found changed.
    bool left_changed() const { return left_changed_; }
    // False, ending the run, when the copy folder is no longer the one the
    // run wrote to: a drive pulled or unmounted leaves another folder (or
    // none) at its path.
    bool copy_unchanged();

private:
    MirrorRun& run_;
    FileUtils::Identity copy_id_;
    std::string copy_path_;
    bool left_changed_ = false;
};

} // namespace FileSync
