#pragma once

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

// The name of the temporary file a copy onto `destination` writes first.
std::string temporary_copy_path(const std::string& destination);

// Deletes a file, or a folder with everything in it, never following a link:
// a link (or a junction) is deleted as itself and its target left alone.
// With `release`, the storage is given back in the background. Throws
// FileUtils::FsError.
void remove_entry(const std::string& path, StorageRelease* release = nullptr);

} // namespace FileSync
