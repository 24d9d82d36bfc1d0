// SPDX-License-Identifier: Apache-2.0
#include "ui/root_names.hpp"

#include "core/tree_walk.hpp"

std::vector<std::string> root_names(const std::string& root)
{
    std::vector<std::string> names;
    std::error_code error;
    const FileUtils::FolderListing listing = FileUtils::list_path(root, error);
    // The lists show the names sorted, so the two groups need no interleaving.
    for (const FileUtils::ListedEntry& folder : listing.folders) {
        names.push_back(folder.name + "/");
    }
    for (const FileUtils::ListedEntry& file : listing.files) {
        names.push_back(file.name);
    }
    return names;
}
