// SPDX-License-Identifier: Apache-2.0
#include "ui/root_names.hpp"

#include "core/folder_listing.hpp"

std::vector<std::string> root_names(const std::string& root)
{
    std::vector<std::string> names;
    const auto listing = FileUtils::list_folder(root);
    if (!listing) {
        return names;
    }
    // The lists show the names sorted, so the two groups need no interleaving.
    for (const FileUtils::ListedEntry& folder : listing->folders) {
        names.push_back(folder.name + "/");
    }
    for (const FileUtils::ListedEntry& file : listing->files) {
        names.push_back(file.name);
    }
    return names;
}
