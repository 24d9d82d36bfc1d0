// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/file_copy.hpp"
#include "engine/storage_release.hpp"

#include <string>

namespace zembrill_test {

// The mirror's own copy (copy_file_into) between the folders that hold two
// paths: what the tests of the copy drive. Throws FileUtils::FsError.
void copy_between(const std::string& source, const std::string& destination,
                  FileSync::StorageRelease* release = nullptr, const FileSync::CopyWatch* watch = nullptr);

// The mirror's own deletion (remove_right_entry) of the entry at a path, a
// folder with everything in it: what the tests of deleting drive. Throws
// FileUtils::FsError with the first failure.
void remove_at(const std::string& path, FileSync::StorageRelease* release = nullptr);

} // namespace zembrill_test
