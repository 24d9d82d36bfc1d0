// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/exclude_patterns.hpp"
#include "core/folder.hpp"
#include "core/identity_set.hpp"
#include "engine/entry_name.hpp"
#include "engine/sparse_list.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <stop_token>
#include <system_error>
#include <utility>
#include <vector>

namespace FileSync {

struct RightFacts;

// One name of a left folder as the run's single listing found it, links
// followed: `file` and `folder` are what the name leads to; `other` a pipe,
// a socket or a device; `missing` a name that could not be asked about (a
// link whose target is gone, an entry that vanished, a permission), its
// folder's `file_errors` saying why. A listed name is there for the whole
// run, whatever becomes of it. Kept small: a run holds one per entry.
struct LeftEntry {
    EntryName name;
    std::uint64_t size = 0;
    FileUtils::EntryKind kind = FileUtils::EntryKind::missing;
    bool link = false;
    // A file's modification time in seconds since 1970, held in what was
    // padding: the years 1970 to 2106 fit, and times outside are held at
    // the nearest end.
    std::uint32_t mtime = 0;

    // What the comparison rule needs of it.
    FileUtils::EntryStat stat() const
    {
        FileUtils::EntryStat answer;
        answer.kind = kind;
        answer.size = size;
        answer.mtime = mtime;
        return answer;
    }
};
static_assert(sizeof(LeftEntry) <= 32, "a run holds one LeftEntry per entry of the tree");

// A modification time as a LeftEntry holds it.
inline std::uint32_t held_time(std::int64_t seconds)
{
    return seconds < 0 ? 0 : seconds > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<std::uint32_t>(seconds);
}

// A right-hand name the left folder does not hold, found by the copy pass.
struct RightExtra {
    std::string name;
    bool folder = false;
};

// A left folder: listed completely, or not at all (`error` says why). Its
// subfolders are entered in listing order; `children[i]` belongs to
// `folders[i]`. The copy pass adds what the right holds in excess.
struct LeftFolder {
    LeftFolder();
    ~LeftFolder(); // where the right facts it may hold are known
    LeftFolder(LeftFolder&&) noexcept;
    LeftFolder& operator=(LeftFolder&&) noexcept;

    bool listed = false;
    // The right reader found it level with this one (every name facing an
    // entry of its kind, every file of its size, nothing in excess): all
    // there is to know of it then is which folder it was.
    bool read_level = false;
    bool extras_below = false;
    bool level = false; // the right side below was read level with it: nothing to write or delete
    std::error_code error;
    std::vector<LeftEntry> folders;
    std::vector<LeftEntry> files;
    std::vector<LeftFolder> children;
    // The names the user's patterns left out of this folder: not in the
    // listing, yet held by the left, so that what stands under them on the
    // right is spared whatever its kind.
    SparseList<EntryName> excluded;
    // Why a file could not be asked about, by its index in `files` (rare).
    SparseList<std::pair<std::size_t, std::error_code>> file_errors;

    std::error_code error_of(std::size_t file) const
    {
        for (const auto& [index, why] : file_errors) {
            if (index == file) {
                return why;
            }
        }
        return {};
    }

    SparseList<RightExtra> extras;
    // The right folder read facing it (by the right reader when it was
    // level, then by the copy pass, which writes to it): the delete pass
    // deletes its extras only in that very folder.
    FileUtils::Identity right_read;
    std::uint64_t right_mount = 0; // the mount it was read on
    // The right folder facing this one as the right reader found it ahead
    // of the copy pass, where it was not level; none where nothing was read.
    std::unique_ptr<RightFacts> right;
};

struct LeftTotals {
    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    std::int64_t excluded = 0; // entries the user's patterns left out (what lies below one is not looked at)
};

// What the listing must know of the copy, and what it tells of the source.
struct LeftBounds {
    // The copy's folders (the right item, the right root): a left folder that
    // is one of them, reached through a link or a bind mount, is left
    // unlisted with `copy_folder_error`: the copy is never copied into itself.
    std::vector<FileUtils::Identity> copy;
    // Filled with every left folder listed: the right side must never write
    // into or delete any of them, whatever path leads there.
    FileUtils::IdentitySet listed; // sealed once the listing is over
    // What the user leaves out below the item: such an entry is not listed
    // (its name is kept in `LeftFolder::excluded`) and nothing below it is
    // looked at. None when null.
    const FileUtils::ExcludePatterns* excluded = nullptr;
};

// The error a left folder that is the copy itself is kept unlisted with.
std::error_code copy_folder_error();

// Lists the whole left tree once, from the open item folder: each folder's
// names, what each leads to and each file's size. A link to a folder is
// entered like a folder, except one that leads back to a folder on its own
// path (a loop), which is left unlisted with the error ELOOP. A folder that
// cannot be listed is kept unlisted with its error; the walk goes on. What
// `bounds.excluded` names is left out of the listing and counted.
// Returns false when `stop` said so. `listed` hears of each folder listed,
// with the folder above it (none for the item) and its name there, before
// anything below it is listed.
using FolderListed = std::function<void(LeftFolder& folder, const LeftFolder* parent, std::string_view name)>;
bool list_left_tree(const FileUtils::Folder& item, LeftFolder& tree, LeftTotals& totals, LeftBounds& bounds,
                    const std::stop_token& stop, const FolderListed& listed = {});

} // namespace FileSync
