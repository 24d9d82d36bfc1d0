// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/folder.hpp"
#include "core/fs_error.hpp"

#include <stop_token>
#include <string>

namespace FileUtils {

// The tree check leaves out files whose name begins with ".lock" (exact,
// case-sensitive prefix; folders are never left out).
bool is_lock_file(const std::string& name);

// Sizes alone decide: true when the file system reports the same size for
// both (links followed). Throws FsError when either cannot be asked about.
bool compare_files(const std::string& file1, const std::string& file2);

// Same folder names and file names at every level (".lock*" files and what
// the rule's patterns name left out), and every pair of entries the same by
// `rule` (by contents: read byte by byte). Questions run on the shared pool.
// A folder that cannot be listed, or a loop of links on the left, makes the
// trees differ; so does a stop request. `follow_right`: a link at `dir2` is
// the folder it names (a root the user named); else it is no copy.
// `right_left_out`: a folder name directly in `dir2` that is not compared.
// `unseen`, when given, is told the first entry that kept the check from
// seeing the trees whole (a folder that could not be opened or listed, a
// question that failed), where that is why they differ. Never throws for
// what it could not see.
bool are_directories_identical(const std::string& dir1, const std::string& dir2, std::stop_token cancel = {},
                               bool follow_right = false, const std::string& right_left_out = {},
                               Failure* unseen = nullptr, const SameRule& rule = {});

// Whether the entry at `right` is a copy of the entry at `left`, by `rule`:
// the item check of the marking pass and of `check`. Throws FsError when
// the left item itself cannot be asked about.
bool items_match(const std::string& left, const std::string& right, std::stop_token cancel = {},
                 bool follow_right = false, const std::string& right_left_out = {}, Failure* unseen = nullptr,
                 const SameRule& rule = {});

// The same for the item `name` ("Photos/" asks for a folder) of two roots
// held open: the marking pass opens its roots once for all their items.
bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name,
                 std::stop_token cancel = {}, Failure* unseen = nullptr, const SameRule& rule = {});

// The same, with what one listing of each root told of the item's name
// (null where that listing did not have it). A file beside a file, both
// with their listed sizes and times (Windows listings carry them), is
// decided from the listings with no question to the disk (but by contents):
// the answer is as fresh as the listings. Anything else is asked as above.
bool items_match(const Folder& left_root, const Folder& right_root, const std::string& name,
                 const NamedEntry* left_listed, const NamedEntry* right_listed, std::stop_token cancel = {},
                 Failure* unseen = nullptr, const SameRule& rule = {});

} // namespace FileUtils
