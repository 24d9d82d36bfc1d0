#pragma once

#include <optional>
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

// Empty when the folder cannot be listed: missing, not a folder, unreadable.
std::optional<FolderListing> list_folder(const std::string& path);

} // namespace FileUtils
