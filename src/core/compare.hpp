// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <functional>
#include <cstdint>
#include <stop_token>
#include <string>

namespace FileUtils {

// The tree check leaves out files whose name begins with ".lock" (exact,
// case-sensitive prefix; folders are never left out).
bool is_lock_file(const std::string& name);

// Sizes alone decide: two entries are the same when the file system reports
// the same size for both (links followed). Throws FsError when either size
// cannot be had.
bool compare_files(const std::string& file1, const std::string& file2);

// Total bytes of the files under the folder; links are not counted and a
// missing folder gives 0. Throws FsError for a file that cannot be measured.
// A stop request ends the walk early (the total is then partial).
std::uint64_t get_directory_size(const std::string& dir_path, std::stop_token cancel = {});
std::uint64_t get_directory_size(const std::string& dir_path, const std::function<bool()>& stop);

// Same folder names and file names at every level (".lock*" files left out)
// and equal sizes for every pair of files. Size comparisons run on a pool of
// MAX_WORKERS threads; a failed comparison is rethrown to the caller. A
// stop request ends the check early with false.
bool are_directories_identical(const std::string& dir1, const std::string& dir2,
                               std::stop_token cancel = {});

} // namespace FileUtils
