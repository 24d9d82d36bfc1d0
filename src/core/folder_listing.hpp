// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <system_error>
#include <string>
#include <vector>

namespace FileUtils {

struct ListedEntry {
    std::string name;
    bool link = false; // a symbolic link (to a folder or a file)
};

// A folder's immediate entries in the order the file system lists them,
// hidden and system ones included. A link to a folder counts as a folder
// (links are followed to classify), anything else that is not a folder as a
// file.
struct FolderListing {
    std::vector<ListedEntry> folders;
    std::vector<ListedEntry> files;
};

// Empty when the folder cannot be listed: missing, not a folder, unreadable;
// `error`, when given, then receives the system's reason. An entry whose name
// cannot be read as text (an unpaired surrogate on Windows) is left out: no
// operation can name it, so none copies or deletes it.
std::optional<FolderListing> list_folder(const std::string& path, std::error_code* error = nullptr);

} // namespace FileUtils
