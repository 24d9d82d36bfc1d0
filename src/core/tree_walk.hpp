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

// Depth first, the starting folder first and every folder before the folders
// below it, in listing order. A folder is listed only when the walk reaches
// it, after the visitor has handled its parent: a folder the visitor deleted
// meanwhile is skipped, as is any folder that cannot be listed. Links to
// folders appear among the subfolders but are not entered.
void walk_tree(const std::string& start, const WalkVisitor& visit, PathStyle style = native_style);

// The relative path of `name` inside the folder whose relative path is `relative`.
std::string child_relative(const std::string& relative, const std::string& name, PathStyle style = native_style);

} // namespace FileUtils
