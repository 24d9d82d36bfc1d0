// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder_listing.hpp"
#include "core/path_text.hpp"

#include <functional>
#include <string>

namespace FileUtils {

// One folder as the walk reaches it.
struct WalkFolder {
    const std::string& path;     // the start joined with the relative path, as built
    const std::string& relative; // "." for the start itself
    const FolderListing& listing;
};

// Return false to end the walk.
using WalkVisitor = std::function<bool(const WalkFolder&)>;

struct WalkOptions {
    // Links to folders are entered like folders (the source side), except
    // one that leads back to a folder on its own path (a loop).
    bool follow_links = false;
    // Set to false when a folder below the start could not be listed (or a
    // looping link was met): the walk then saw less than the whole tree.
    bool* complete = nullptr;
    // Told the relative path of each folder below the start that could not
    // be listed.
    std::function<void(const std::string& relative)> unlisted = {};
};

// Depth first, the starting folder first and every folder before the folders
// below it, in listing order. A folder is listed only when the walk reaches
// it, after the visitor has handled its parent: a folder the visitor deleted
// meanwhile is skipped, as is any folder that cannot be listed. Links to
// folders appear among the subfolders but are not entered.
void walk_tree(const std::string& start, const WalkVisitor& visit, PathStyle style = native_style);
void walk_tree(const std::string& start, const WalkVisitor& visit, const WalkOptions& options,
               PathStyle style = native_style);

// The relative path of `name` inside the folder whose relative path is `relative`.
std::string child_relative(const std::string& relative, const std::string& name, PathStyle style = native_style);

} // namespace FileUtils
