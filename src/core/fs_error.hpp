// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

namespace FileUtils {

// Why a run leaves something out or refuses to start where the system
// itself reports no error: the folders it works on are not what they were,
// or not what a copy may be.
enum class RunErrc {
    source_changed = 1,       // the source root is no longer the folder the run listed
    copy_changed,             // the copy root is no longer the folder the run wrote to
    mount_point,              // another file system is mounted on a right-hand folder
    copy_reached_from_source, // a left folder is the copy, reached another way
    link_to_missing_folder,   // the copy folder named is a link to nothing
    copy_missing,             // the folder the copy goes into is not there
    same_folder,              // source and copy are one folder
    copy_inside_source,       // the copy lies below the source
    source_inside_copy,       // the source lies below the copy
    file_onto_folder,         // the source is a file and the copy a folder
    source_folder,            // a right-hand folder is a folder of the source
    versions_unusable,        // the versions folder cannot be reached (its cause follows)
    versions_is_copy,         // the copy named is where versions are kept
    versions_inside_source,   // the versions folder lies below the source
    versions_place,           // a left entry's place on the copy is the versions folder
    version_not_kept,         // an entry could not be moved into the versions (its cause follows)
    versions_named_as_root,   // the versions folder is named as a root or "."
    versions_is_link,         // the versions folder is a link
    versions_not_folder,      // the versions folder is a file or another kind of entry
    versions_other_drive,     // the versions folder is on another drive than the copy
    versions_not_here,        // a folder below the copy is on another drive than the versions
    version_held,             // a folder holds something that cannot be moved (its cause follows)
    old_copy_not_kept,        // a replaced file's old copy (the other path) could not be moved into the versions
    folder_replaced,          // a right-hand folder is no longer the one the copy pass wrote to
    changed_while_copied,     // the source file read other bytes than it measured (it changed, or read short)
    not_removed,              // the system said an entry was deleted, and it is still there
    not_in_listing,           // a left entry its folder's listing left out without an error
    not_enough_space,         // the run's copies cannot fit in the copy drive's free space
    mass_change_refused,      // the run would delete or replace most of the copy, and that was not allowed
    copy_in_use,              // another mirror into the same copy is running
    time_not_kept,            // a copy's modification time could not be set, which a comparison by time needs
    left_out_on_copy,         // what stands on the copy where a left file goes is a folder the user leaves out
};

// The category of RunErrc codes.
const std::error_category& run_category();
// Makes RunErrc values usable as error codes.
std::error_code make_error_code(RunErrc code);

// Whether the failure is a full disk (or a full quota).
bool out_of_space(const std::error_code& error);

// A failure to put what was written on the device (a flush of a file or of
// its file system), kept apart from other failures so that the run ends on
// it: the system's own code and text are kept.
std::error_code not_on_device(const std::error_code& cause);
// Whether a failure is one made by not_on_device.
bool is_not_on_device(const std::error_code& error);

// A failure as a value: the entry it concerns, the code, and the paths its
// sentence names; the sentences are made where a failure is shown
// (words/failure_text.hpp).
struct FailureCause {
    std::error_code error;
    std::string path;       // the path the cause concerns
    std::string other_path; // a second path it names, if any
};

struct Failure {
    std::string path; // the entry it concerns
    std::error_code error;
    std::string other_path; // a second path the failure names (the copy, a destination, what held a folder)
    // Where the error was met, when that is not `path` (a copy's
    // destination, the copy folder as the system reached it); empty: `path`.
    std::string error_path;
    // What explains it, the nearest first (failure_because), each naming
    // what it concerns.
    std::vector<FailureCause> causes;

    explicit operator bool() const { return static_cast<bool>(error); }
    // The path the error names.
    const std::string& named_path() const { return error_path.empty() ? path : error_path; }
};

// The failure made from a code and the path (and other path) it concerns.
Failure failure_at(const std::string& path, const std::error_code& code, const std::string& other_path = {});

// The failure `code` at `path` (naming `other_path` where it names one)
// that `cause` explains: the cause and what explains it follow its own.
Failure failure_because(const std::string& path, const std::error_code& code, const Failure& cause,
                        const std::string& other_path = {});

class FsError;
// The failure of the entry `path` that `error` tells, at the paths the
// error names.
Failure failure_of(const std::string& path, const FsError& error);

// The one error type the file operations throw: the system's code together
// with the path (or paths) it concerns, so the window can show the user
// exactly what failed and where (its sentence is describe's). It is a
// system_error: code() tells a full disk from any other failure.
class FsError : public std::system_error {
public:
    FsError(std::error_code code, std::string path, std::string other_path = {});

    const std::string& path() const noexcept { return path_; }
    const std::string& other_path() const noexcept { return other_path_; }

private:
    std::string path_;
    std::string other_path_;
};

} // namespace FileUtils

template <>
struct std::is_error_code_enum<FileUtils::RunErrc> : std::true_type {};
