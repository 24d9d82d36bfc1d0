// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "engine/storage_release.hpp"

#include <string>

namespace FileSync {

// Copies a file's contents, then its modification and access times and its
// permission bits, onto `destination`, overwriting it. The copy is written to
// a temporary file beside the destination and renamed over it only once
// complete: a copy that fails (full disk, vanished source) leaves the earlier
// destination as it was and no temporary file behind. Times and permission
// bits that the destination's file system refuses are let go; the contents
// are what a copy promises. With `release`, the storage of the file it
// replaces is given back in the background. Throws FileUtils::FsError.
void copy_file_safely(const std::string& source, const std::string& destination, StorageRelease* release = nullptr);

// The same copy from the entry `name` of an open source folder (a link there
// is followed) onto `target` in an open destination folder, written as a
// temporary file of that folder and renamed over `target` inside it: nothing
// is written through a link on the destination side. Holes of a sparse
// source stay holes; setuid and setgid bits are never carried over. `source`
// and `destination` are the paths the error names.
void copy_file_into(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease* release = nullptr);

// Whether a copy failed for want of space (a full disk or a used-up quota).
bool out_of_space(const std::error_code& error);

// The name of the temporary file a copy onto `destination` writes first.
std::string temporary_copy_path(const std::string& destination);
// The temporary name alone, inside the destination's folder.
std::string temporary_copy_name();

// Deletes a file, or a folder with everything in it, never following a link:
// a link (or a junction) is deleted as itself and its target left alone.
// With `release`, the storage is given back in the background. Throws
// FileUtils::FsError.
void remove_entry(const std::string& path, StorageRelease* release = nullptr);

namespace detail {
// The platform's part of remove_entry, before anything is deleted. Windows:
// a link or junction is deleted here as itself (true), never what it names,
// and a read-only entry is made deletable, as Linux deletes it. POSIX: false.
bool prepare_removal(const std::string& path);
} // namespace detail

} // namespace FileSync
