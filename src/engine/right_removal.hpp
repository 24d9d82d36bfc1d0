// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/excluded_entries.hpp"
#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "engine/storage_release.hpp"

#include <functional>
#include <string>

namespace FileSync {

// Told of each entry that could not be deleted: its path and why.
using RemovalReport = std::function<void(const FileUtils::Failure& failure)>;

// Deletes the entry `name` of an open right-hand folder as itself: a file,
// a link (never what it names), or a folder with everything in it. A folder
// is entered only through the folder that holds it, never through a link,
// and never when it lies on another device than its parent (a mount point):
// that one is reported and left as it is, with the folders above it. Returns
// true when the entry is gone. `display` is the entry's path as shown.
// `protect` is asked about every folder before anything in it is deleted:
// true keeps it and everything above it, and nothing more is deleted (a
// folder of the source reached through another path).
using RemovalGuard = std::function<bool(const FileUtils::Folder& folder)>;

// Whether the rule's patterns keep the right-hand folder `name` of
// `parent` (in the folder at `relative`) from going whole: they name it,
// or it holds what they name.
bool spares_folder(const FileUtils::SameRule& rule, const FileUtils::Folder& parent, const std::string& name,
                   const std::string& relative);

bool remove_right_entry(const FileUtils::Folder& parent, const std::string& name, bool folder,
                        const std::string& display, StorageRelease* release, const RemovalReport& report,
                        const RemovalGuard& protect = {});

} // namespace FileSync
