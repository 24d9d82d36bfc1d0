// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/storage_release.hpp"

#include <functional>
#include <string>

namespace FileSync {

// Told of each entry that could not be deleted: its path and why.
using RemovalReport = std::function<void(const std::string& path, const std::string& why)>;

// The text given for a folder left alone because another file system is
// mounted on it.
extern const char* const mount_point_text;

// Deletes the entry `name` of an open right-hand folder as itself: a file,
// a link (never what it names), or a folder with everything in it. A folder
// is entered only through the folder that holds it, never through a link,
// and never when it lies on another device than its parent (a mount point):
// that one is reported and left as it is, with the folders above it. Returns
// true when the entry is gone. `display` is the entry's path as shown.
bool remove_right_entry(const FileUtils::Folder& parent, const std::string& name, bool folder,
                        const std::string& display, StorageRelease* release, const RemovalReport& report);

} // namespace FileSync
