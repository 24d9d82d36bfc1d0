// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/folder.hpp"
#include "engine/left_tree.hpp"
#include "engine/run_versions.hpp"

#include <cstdint>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace FileSync {

// The right folder an extra stands in, as it was read: the one facing the
// left folder `node`, which `names` lead to from the right item.
struct MoveSource {
    LeftFolder* node = nullptr;
    std::vector<std::string> names;
    FileUtils::Identity read;
    std::uint64_t mount = 0;
};

// A right-hand entry the run would delete that is, under another name or in
// another folder, an entry the left has and the right lacks: renamed on the
// copy, it need not be written again.
struct PlannedMove {
    std::size_t from = 0; // where the entry stands: the plan's source
    std::string name;
    bool folder = false;
    FileUtils::Identity id; // the entry as it was matched
    std::uint64_t bytes = 0; // the file's size, or every file's below the folder
    std::int64_t files = 0;
    // Where it goes: the subfolder (or file) `index` of the left folder `to`.
    LeftFolder* to = nullptr;
    std::size_t index = 0;
};

// The moves a run makes, found before its first write: by the left folder
// each goes into, so that the copy pass makes them as it reaches it.
class MovePlan {
public:
    void add(PlannedMove move);
    // The folders moves come from, each kept once for all its moves.
    std::size_t add_source(MoveSource source);
    MoveSource& source(std::size_t index) { return sources_[index]; }
    const MoveSource& source(std::size_t index) const { return sources_[index]; }
    const MoveSource& source(const PlannedMove& move) const { return sources_[move.from]; }
    bool empty() const { return moves_.empty(); }
    std::size_t size() const { return moves_.size(); }
    const std::vector<PlannedMove>& all() const { return moves_; }
    // The moves into the left folder `to` (none for most folders).
    std::vector<const PlannedMove*> into(const LeftFolder& to) const;
    // The files moved, and their bytes: taken off what the run was judged
    // to delete and to write.
    std::int64_t files() const;
    std::uint64_t bytes() const;

private:
    std::vector<PlannedMove> moves_;
    std::vector<MoveSource> sources_;
    std::unordered_multimap<const LeftFolder*, std::size_t> by_target_;
};

// Where the moves are looked for, and by which rule.
struct MoveSearch {
    const FileUtils::Folder* right_item = nullptr; // none: the copy is new, nothing to move
    std::string right_path;                        // the right item's path, for display
    const RunVersions* versions = nullptr;         // their folders are never moved, nor anything holding one
    const LeftBounds* bounds = nullptr;            // no folder of the source is ever moved
    FileUtils::SameRule rule = {};
    std::stop_token stop = {};
};

// The size from which one file of a unique size and time is taken for
// another of another name: below it, small look-alikes abound.
inline constexpr std::uint64_t move_least_bytes = std::uint64_t{1} << 20;

// Matches what the run would delete (the extras found while reading the
// right side, whose folders were read completely and face left folders
// listed completely) with what the left has that the right lacks:
// - a folder, when an extra folder holds the same tree as a new left folder
//   (the same names at every level, every file the same by the rule), found
//   by a signature of names and sizes and confirmed entry by entry;
// - a file, when exactly one extra file and exactly one new file have one
//   size and one modification time, and the same name or a size of at least
//   `move_least_bytes`.
// Anything ambiguous (two candidates on either side) is left to the copy.
// Reads the right side only; the plan's right facts must be those the
// judge left there.
MovePlan find_moves(LeftFolder& tree, const MoveSearch& search);

// The right folder `names` leads to from the right item (shown below
// `item_path`), opened name by name, never through a link nor into another
// mount; none, with `error`, where it cannot be.
FileUtils::Folder open_right_at(const FileUtils::Folder& item, const std::vector<std::string>& names,
                                const std::string& item_path, std::error_code& error);

} // namespace FileSync
