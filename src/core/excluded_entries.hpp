// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/exclude_patterns.hpp"
#include "core/folder.hpp"

#include <string>
#include <string_view>
#include <unordered_set>

namespace FileUtils {

// What the user's patterns make of entries on the copy's side, where links
// are never followed: the mirror, the count and the tree check ask these,
// so that what one keeps the others do not call a difference.

// Whether the patterns name the right-hand entry at `relative` (below the
// item, '/' between names) of kind `kind`: a folder as a folder, a link as
// either (it may lead to a folder, and a walk that follows it takes it for
// one), anything else as a file.
bool excludes_entry(const ExcludePatterns& excluded, std::string_view relative, EntryKind kind);

// Whether the right-hand folder `name` of `parent` (at `relative` below the
// item) holds, at any depth, an entry the patterns name: such a folder is
// never deleted whole. Read only, never through a link nor into another
// mount (that one is not entered: false); a folder that cannot be read
// counts as holding one, since nothing is known of it.
bool holds_excluded(const Folder& parent, const std::string& name, const ExcludePatterns& excluded,
                    const std::string& relative);

// The folders of the open right-hand folder `folder` (at `relative` below
// the item), itself included, that hold at any depth what the patterns name
// (or could not be read), by their paths below the item: one reading of the
// tree for a walk that asks of each folder in it.
std::unordered_set<std::string> folders_holding_excluded(const Folder& folder, const ExcludePatterns& excluded,
                                                         const std::string& relative);

// Whether the right-hand folder `name` of `parent` holds something the
// patterns name and nothing else, at any depth: the mirror keeps it as it
// is, so it is no difference. False where it cannot be read.
bool only_excluded(const Folder& parent, const std::string& name, const ExcludePatterns& excluded,
                   const std::string& relative);

} // namespace FileUtils
