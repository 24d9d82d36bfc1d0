#pragma once

#include "core/folder.hpp"
#include "engine/storage_release.hpp"

#include <cstdint>
#include <functional>
#include <stop_token>
#include <string>
#include <system_error>

namespace FileSync {

// What a copy tells while it runs, and what stops it part way. With a watch
// the contents go in stretches of at most `copy_stretch` bytes (a stretch
// takes well under 250 ms even on a slow USB drive), told after each one.
struct CopyWatch {
    // The file's bytes done so far (its position, for a file with holes).
    std::function<void(std::uint64_t done)> progress = {};
    // Asked for: the copy ends at the next stretch, its temporary file
    // removed and the destination as it was; it throws copy_stopped().
    std::stop_token stop = {};
};
inline constexpr std::uint64_t copy_stretch = std::uint64_t{4} << 20;

// The error of a copy that a CopyWatch's stop ended.
inline std::error_code copy_stopped()
{
    return std::make_error_code(std::errc::operation_canceled);
}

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
                    StorageRelease* release = nullptr, const CopyWatch* watch = nullptr);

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
