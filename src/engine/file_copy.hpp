// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/storage_release.hpp"

#include <string>

namespace FileSync {

// Copies the entry `name` of an open source folder (a link there is
// followed) onto `target` in an open destination folder: contents, then the
// modification and access times and the permission bits. It is written as a
// temporary file of that folder and renamed over `target` inside it only once
// complete: a copy that fails (full disk, vanished source) leaves the earlier
// destination as it was and no temporary file behind, and nothing is written
// through a link on the destination side. Times and permission bits that the
// destination's file system refuses are let go; the contents are what a copy
// promises. Holes of a sparse source stay holes; setuid and setgid bits are
// never carried over. `source` and `destination` are the paths the error
// names. With `release`, the storage of the file it replaces is given back in
// the background. Throws FileUtils::FsError.
void copy_file_into(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease* release = nullptr);

// Whether a copy failed for want of space (a full disk or a used-up quota).
bool out_of_space(const std::error_code& error);

// The name of the temporary file a copy writes first, inside the
// destination's folder: a new one each time.
std::string temporary_copy_name();

} // namespace FileSync
