// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/fs_error.hpp"

#include <string>

namespace FileSync {

enum class Nesting {
    apart,
    same,               // both name one folder
    copy_inside_source, // the copy lies somewhere below the source
    source_inside_copy, // the source lies somewhere below the copy
};

// How the two folders of a mirror lie, judged by the identity of each folder
// on the way up from them (so links, bind mounts and other spellings of a
// path count as what they reach). `follow_right_item`: a link at `dir2` is
// the folder it names; otherwise it is an entry the mirror replaces, and
// only the folders above it count.
Nesting nesting_of(const std::string& dir1, const std::string& dir2, bool follow_right_item);

// The refusal of a run whose folders lie so (nothing when apart).
FileUtils::Failure nesting_failure(Nesting nesting, const std::string& dir1, const std::string& dir2);

} // namespace FileSync
