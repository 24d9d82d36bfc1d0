// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/move_match.hpp"
#include "engine/right_side.hpp"
#include "engine/run_guards.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace FileSync {

// The moves found before the run's first write, made by the copy pass as it
// reaches the left folder each goes into, before anything is written there.
// A move is made only where the entry would have been deleted: its right
// folder still the one read, the left item still the folder listed, and
// the left folder it faced still without its name. It is a rename between
// folders of one mount, opened from the right item without following a link
// or entering another mount, onto a name that is free. One that cannot be
// made leaves everything as it was: the copy pass copies what it would have
// brought, and the delete pass deletes the entry as usual.
class MoveStep {
public:
    MoveStep(MirrorRun& run, RunGuards& guards, RightSide& right_side)
        : run_(run), guards_(guards), right_side_(right_side)
    {
    }

    // The run's moves, and the items they are made between.
    void plan(MovePlan plan, const FileUtils::Folder& left_item, const FileUtils::Folder* right_item)
    {
        plan_ = std::move(plan);
        left_item_ = &left_item;
        right_item_ = right_item;
    }

    // What was moved into one right folder: the left folder's subfolder and
    // file indexes now there (in a dry run: that would be).
    struct Moved {
        bool made = false; // the right folder holds something new: what it holds is read again
        std::vector<std::size_t> folders;
        std::vector<std::size_t> files;

        bool folder(std::size_t i) const { return std::find(folders.begin(), folders.end(), i) != folders.end(); }
        bool file(std::size_t i) const { return std::find(files.begin(), files.end(), i) != files.end(); }
    };

    // Makes the moves into `right`, the right folder facing `node`
    // (`right_path` joined with a file's name gives its path, `right_base`
    // with a folder's); `existed`: it was there before this run.
    Moved into(LeftFolder& node, const FileUtils::Folder* right, const std::string& right_path,
               const std::string& right_base, bool existed);

private:
    // The folder holding the move's entry, if it is still the one read and
    // the entry in it still the one matched; else none.
    FileUtils::Folder source_of(const PlannedMove& move);
    // The right-hand path of the entry `name` of `from`, for display.
    std::string shown(const MoveSource& from, const std::string& name) const;
    // Whether the left folder the entry faced still lacks its name.
    bool still_absent_on_left(const PlannedMove& move) const;

    MirrorRun& run_;
    RunGuards& guards_;
    RightSide& right_side_;
    MovePlan plan_;
    const FileUtils::Folder* left_item_ = nullptr;
    const FileUtils::Folder* right_item_ = nullptr;
};

} // namespace FileSync
