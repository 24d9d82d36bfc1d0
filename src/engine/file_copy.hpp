// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/folder.hpp"
#include "core/fs_error.hpp"
#include "engine/replacement_batch.hpp"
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

// Whether a copy may take the place of an entry already under its name: a
// new file (nothing was there when the folder was read) never replaces one
// that appeared since; that one is left as it is and the copy fails with
// `file_exists`, for the next run to decide.
enum class Placement : std::uint8_t { replace, new_only };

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
// the background. With `batch`, a copy that replaces a file waits complete
// beside it, and the batch puts it on the device before it takes its place
// (POSIX; on Windows it takes its place at once). Returns whether the
// modification time was carried over (a comparison by time needs it).
// Throws FileUtils::FsError.
bool copy_file_into(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease* release = nullptr, const CopyWatch* watch = nullptr,
                    ReplacementBatch* batch = nullptr, Placement placement = Placement::replace);

// A copy made in two halves, the second on another thread than the first:
// the complete contents, times and permission bits in a temporary file of
// the destination folder, not yet in place.
struct TemporaryCopy {
    std::string name;       // in the destination folder
    std::uint64_t size = 0; // the source's size as copied
    bool time_kept = true;  // the source's modification time was carried over
};
// Whether this system's copies can be made in two halves (POSIX).
bool copies_in_two_halves();
// The first half of copy_file_into: `name` of `from` copied into a new
// temporary file of `to`. Throws FileUtils::FsError, leaving nothing behind.
TemporaryCopy copy_to_temporary(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                                const std::string& source, const std::string& destination,
                                const CopyWatch* watch = nullptr);
// The second half: the temporary copy put in place as `target` of `to`,
// exactly as copy_file_into would (the batch, the placement). Throws
// FileUtils::FsError, the temporary file removed and the old copy whole.
void put_in_place(const FileUtils::Folder& to, const TemporaryCopy& copy, const std::string& target,
                  const std::string& source, const std::string& destination, StorageRelease* release = nullptr,
                  ReplacementBatch* batch = nullptr, Placement placement = Placement::replace);

// Whether a copy failed for want of space (a full disk or a used-up quota):
// the one test of it, the core's.
using FileUtils::out_of_space;

// The name of the temporary file a copy writes first, inside the
// destination's folder: a new one each time.
std::string temporary_copy_name();

} // namespace FileSync
