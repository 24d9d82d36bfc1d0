// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/mirror_run.hpp"
#include "engine/mirror_tally.hpp"
#include "engine/move_step.hpp"
#include "engine/right_facts.hpp"
#include "engine/right_side.hpp"
#include "engine/run_guards.hpp"
#include "engine/run_versions.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace FileSync {

// One open folder of each side, with the paths shown for them. The right
// folder is absent in a dry run where it would have been created.
struct FolderPair {
    const FileUtils::Folder& left;
    const FileUtils::Folder* right;
    const std::string& left_path;
    const std::string& right_path; // what its entries' paths are joined to
    const std::string& right_base; // what its subfolders' paths are joined to
    bool right_existed;            // it was there before this run
    const std::string& relative;   // its path below the item, as the user's patterns see it
};

// The pass that brings the right side level with the listed left tree,
// folder by folder: each right folder as read once (ahead, by the right
// reader, or here), subfolders made, files checked or copied, and what the
// right holds in excess noted in the tree for the delete pass.
class CopyPass {
public:
    CopyPass(MirrorRun& run, RunGuards& guards, RunVersions& versions, RightSide& right_side, MirrorTally& tally)
        : run_(run), guards_(guards), versions_(versions), right_side_(right_side), tally_(tally)
    {
    }

    // Marks each folder below `node` (and `node`) whose right side was read
    // level with it: every name read and asked about without failure, every
    // file facing a file of its size, every subfolder facing a folder that
    // is level too, nothing in excess, no versions folder there, and no
    // right folder read that is a folder of the source. Nothing there is to
    // be written or deleted: the copy pass tells its files up to date
    // without opening a folder. Returns whether `node` is level.
    bool mark_level(LeftFolder& node);

    // The left folder `node` onto the pair's right folder, and everything below.
    void copy_folder(LeftFolder& node, const FolderPair& pair);

    // The moves the pass makes as it reaches the folders they go into.
    MoveStep& moves() { return moves_; }

    // The guarded file step: whatever fails skips this file, says so, and
    // the pass goes on. `there` is the right-hand entry facing it.
    void file_step(const LeftEntry& file, const std::error_code& why_unreadable, const FileUtils::Folder& left,
                   const FileUtils::Folder* right, const FileUtils::EntryStat& there, const std::string& source,
                   const std::string& destination, const std::string& target_name);

private:
    // Opens the left and right subfolder `name` and copies the one onto the other.
    void enter(LeftFolder& child, const FolderPair& pair, const std::string& name, const std::string& left_path,
               const std::string& right_path, bool right_existed);
    // Whether the level folder `node`, the subfolder `name` of `parent`, and
    // every folder below it are still the folders that were read: each
    // opened (never through a link, never into another mount) and its
    // identity and mount compared with what was read.
    bool still_level(const LeftFolder& node, const FileUtils::Folder& parent, const std::string& name,
                     const std::string& path) const;
    // A level folder's files, and those below, told up to date.
    void check_level(LeftFolder& node, const std::string& left_path, const std::string& right_path);
    // A file found up to date; `start`: when its step began.
    void up_to_date(const LeftEntry& file, const std::string& source, const std::string& destination, double start);
    // The figures told after a file and every few MiB inside a long one:
    // `in_hand` bytes of the file being copied, for `in_hand_time` seconds
    // so far, count in the figures and bars but not in the result.
    void show_statistics(std::uint64_t in_hand = 0, double in_hand_time = 0);

    MirrorRun& run_;
    RunGuards& guards_;
    RunVersions& versions_;
    RightSide& right_side_;
    MirrorTally& tally_;
    MoveStep moves_{run_, guards_, right_side_};
};

} // namespace FileSync
