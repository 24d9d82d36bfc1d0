// SPDX-License-Identifier: Apache-2.0
#include "ui/start_roots.hpp"

#include "core/tree_walk.hpp"
#include "settings/config_location.hpp"

#include <algorithm>

namespace {

// Picks the starting roots on a system without drive letters: the saved pair if usable, otherwise
// the home folder and a mounted folder found by roots_without_drives, which calls the sorted
// listing here. Listing errors are not reported; an empty result simply makes the search move on.
std::vector<std::string> sorted_subfolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const FileUtils::ListedEntry& entry : FileUtils::list_path(folder, error).folders) {
        names.push_back(entry.name);
    }
    // The caller takes the first name, so sorting makes the choice independent of the order on
    // disk.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// No drive letters here: the home folder, and a removable drive's mount point.
RootPair start_roots(const FileUtils::SavedPair& saved)
{
    if (saved.usable()) {
        return with_saved_settings({*saved.left, *saved.right}, saved);
    }
    return with_saved_settings(roots_without_drives(dialog_fallback_folder(),
                                                    FileUtils::environment_variable("USER").value_or(""),
                                                    sorted_subfolders),
                               saved);
}

// Also serves as the left root in start_roots; without HOME it is "/".
std::string dialog_fallback_folder()
{
    return FileUtils::environment_variable("HOME").value_or("/");
}
