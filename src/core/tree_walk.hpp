// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/exclude_patterns.hpp"
#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "core/path_text.hpp"

#include <functional>
#include <string>
#include <system_error>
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

// Lists an open folder into its two groups: one listing, and a question only
// for a name whose kind the listing does not tell and for links.
std::error_code list_entries(const Folder& folder, FolderListing& listing);

// The names of the folder at a path (a link there followed) in its two
// groups; empty, with `error` set, when it cannot be opened or listed.
FolderListing list_path(const std::string& path, std::error_code& error);

// One folder as the walk reaches it, open: questions about its names ask it.
struct WalkFolder {
    const std::string& path;     // the start joined with the relative path, as built
    const std::string& relative; // "." for the start itself
    const FolderListing& listing;
    const Folder& folder;
};

// Return false to end the walk.
using WalkVisitor = std::function<bool(const WalkFolder&)>;

struct WalkOptions {
    // Links to folders are entered like folders (the source side), except
    // one that leads back to a folder above it (a loop), judged by identity.
    bool follow_links = false;
    // Set to false when a folder below the start could not be listed (or a
    // looping link was met): the walk then saw less than the whole tree.
    bool* complete = nullptr;
    // Told the relative path of each folder below the start that could not
    // be listed.
    std::function<void(const std::string& relative)> unlisted = {};
    // Told of each folder, the start included, that is there but could not
    // be opened or listed.
    std::function<void(const Failure& failure)> unseen = {};
    // A folder name the start's listing leaves out, neither visited nor
    // entered (the versions a mirror keeps); empty: none.
    std::string left_out = {};
    // What the user leaves out: dropped from every listing before the
    // visitor sees it, and never entered. `excluded_base` is the start's
    // path below the item the patterns speak of ('/' between names).
    const ExcludePatterns* excluded = nullptr;
    std::string excluded_base = {};
};

// Depth first, the starting folder first and every folder before the folders
// below it, in listing order. A folder is opened and listed only when the
// walk reaches it, through the folder that holds it, after the visitor has
// handled its parent: a folder the visitor deleted meanwhile is skipped, as
// is any folder that cannot be listed. Links to folders appear among the
// subfolders but are not entered unless followed. A start that cannot be
// opened yields nothing.
void walk_tree(const Folder& start, const WalkVisitor& visit, const WalkOptions& options = {},
               PathStyle style = native_style);
void walk_tree(const std::string& start, const WalkVisitor& visit, const WalkOptions& options = {},
               PathStyle style = native_style);

// A left folder beside its right-hand counterpart of the same relative path.
// `right` is null where the right has no usable counterpart: missing, not a
// folder, a link, another mount, or unlistable (its listing is then empty).
struct PairFolder {
    const std::string& relative; // "." for the starting pair
    const Folder& left;
    const FolderListing& left_listing;
    const Folder* right;
    const FolderListing& right_listing;
};

using PairVisitor = std::function<bool(const PairFolder&)>;

struct PairOptions {
    // Set to false when a left folder below the start could not be listed
    // or a link on the left looped back.
    bool* complete = nullptr;
    // Told of each left folder below the start that could not be listed,
    // with its right-hand counterpart (null when there is none).
    std::function<void(const std::string& relative, const Folder* right)> unlisted = {};
    // A folder name the right start's listing leaves out, as if it were
    // not there (the versions a mirror keeps); empty: none.
    std::string right_left_out = {};
    // Told of each folder on either side, the starting pair included, that
    // is there but could not be opened or listed.
    std::function<void(const Failure& failure)> unseen = {};
    // What the user leaves out, on both sides alike: dropped from both
    // listings before the visitor sees them, and never entered.
    const ExcludePatterns* excluded = nullptr;
};

// Drops from `listing` what `excluded` names, the listing being that of the
// folder at `folder_path` below the item ('/' between names, "" for the
// item). Nothing when `excluded` is null or empty. The names dropped are
// added to `dropped` when given.
void leave_out(FolderListing& listing, const ExcludePatterns* excluded, std::string_view folder_path,
               std::vector<std::string>* dropped = nullptr);
// The path below the item of the folder a walk calls `relative` ("." for
// its start, in `style`), the start being at `base`.
std::string pattern_path(std::string_view base, const std::string& relative, PathStyle style = native_style);

// Walks the left tree (links to folders followed, loops cut by identity)
// and beside it the right one: each right-hand folder is opened through the
// right folder that holds it, never through a link nor into another mount.
// Depth first, in the left's listing order; the visitor returns false to end
// the walk.
void walk_pair(const Folder& left, const Folder* right, const PairVisitor& visit, const PairOptions& options = {},
               PathStyle style = native_style);

// The relative path of `name` inside the folder whose relative path is `relative`.
std::string child_relative(const std::string& relative, const std::string& name, PathStyle style = native_style);

} // namespace FileUtils
