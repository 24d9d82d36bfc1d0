// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/folder.hpp"
#include "engine/left_tree.hpp"

#include <cstdint>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace FileSync {

// The right folder facing a left folder, read once: what stands under each
// of the left folder's names, and the names the left folder does not hold.
struct RightFacts {
    FileUtils::Identity folder;    // the right folder read
    std::uint64_t mount = 0;       // the mount it was read on
    std::error_code listing_error; // it could not be listed: nothing else is known
    // What stands under each left name: by the left folder's subfolder
    // index, and by its file index. A file there is as large as the left
    // file unless `other_sizes` says otherwise: a copy that drifted has few
    // such files, and the facts of a whole tree wait here for the copy pass.
    std::vector<FileUtils::EntryKind> folders;
    std::vector<FileUtils::EntryKind> files;
    std::vector<std::pair<std::uint32_t, std::uint64_t>> other_sizes; // by file index, in order
    // Likewise a file there has the left file's time, unless the rule asks
    // for times and this says another that the rule tells apart.
    std::vector<std::pair<std::uint32_t, std::int64_t>> other_times; // by file index, in order
    // Why a name could not be asked about: by index, subfolders first, then files.
    std::vector<std::pair<std::size_t, std::error_code>> errors;
    std::vector<RightExtra> extras; // what the delete pass is to delete there
    // Right-hand names the user's patterns leave out there that the left
    // folder does not hold (kept as they are, and counted by the copy pass).
    std::int64_t excluded = 0;
    // Read level with its left folder: every subfolder faces a folder and
    // every file a file the same by the rule, nothing in excess or left out
    // by the user, nothing failed. The
    // lists above are then left empty: that is all there is to know.
    bool level = false;

    // Whether these facts were read from `right`: the same folder on the
    // same mount (a drive swapped for another with the same layout may give
    // the same device and inode).
    bool read_from(const FileUtils::Folder& right) const
    {
        return folder.known && folder == right.identity() && mount == right.mount_id();
    }

    // What stands under the left subfolder `i`'s name, or the file `i`'s
    // (`left` being that file).
    FileUtils::EntryStat folder_at(std::size_t i) const;
    FileUtils::EntryStat file_at(std::size_t i, const LeftEntry& left) const;

private:
    FileUtils::EntryStat at(FileUtils::EntryKind kind, std::size_t index) const;
};

// Reads the right folder `right`, there before this run, facing the left
// folder `node`: one listing, then one question for each left file the
// listing holds (its size and time) and for a name the listing does not tell enough
// about; none for a name the right lacks, except on a drive that ignores
// case, where the name is found under another case. `left_out`: names never
// mirrored there (the versions), neither matched nor extras. On a drive that
// ignores case, the entry a left name reached under another case is that
// name's copy, not an extra.
// A stop asked for while it reads (a folder of a million files takes
// seconds) ends the reading: the facts then carry `read_stopped()` as their
// listing error and are of no use. `rule`: what makes a file there the
// left file's copy, and what the user leaves out: a right-hand name its
// patterns name (`relative` being the folder's path below the item), or one
// the left holds and left out, is never an extra.
RightFacts read_right_folder(const LeftFolder& node, const FileUtils::Folder& right,
                             const std::vector<std::string_view>& left_out, const std::stop_token& stop = {},
                             const FileUtils::SameRule& rule = {}, std::string_view relative = {});

// The listing error of facts whose reading a stop ended.
std::error_code read_stopped();

} // namespace FileSync
