// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/native_folder.hpp"

#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace FileUtils {

// What an entry is. `link` is a symbolic link (or, on Windows, any reparse
// point) asked about as itself; `other` is a pipe, a socket or a device.
enum class EntryKind : std::uint8_t { missing, file, folder, link, other };

// Which file an entry is on its volume: device and inode on POSIX, volume
// serial number and file index on Windows. Two entries with the same known
// identity are one entry reached twice (a link, a bind mount, another case).
struct Identity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool known = false;

    friend bool operator==(const Identity&, const Identity&) = default;
};

// What one question about one name tells. `missing` with an error is a
// question that failed for another reason than "not found" (a permission, a
// loop of links, a device error): never an absence.
struct EntryStat {
    EntryKind kind = EntryKind::missing;
    std::uint64_t size = 0;
    // The last modification, in whole seconds since 1970 (rounded down):
    // the comparison rule's tolerance is seconds wide.
    std::int64_t mtime = 0;
    Identity id;
    std::error_code error;

    bool absent() const { return kind == EntryKind::missing && !error; }
};

// A name as the listing gives it, with its kind where the listing tells it
// without another question (`missing`: not told), and a file's size where
// the listing tells that too (Windows: the folder's listing carries sizes;
// POSIX: it does not, and `sized` stays false).
struct NamedEntry {
    std::string name;
    EntryKind kind = EntryKind::missing;
    std::uint64_t size = 0;
    bool sized = false; // `size` (and `mtime`) is the listing's answer for this file
    std::int64_t mtime = 0; // seconds since 1970, where `sized`
};

// A folder held open so that everything done inside it names one entry of
// that very folder: a folder renamed, unmounted or swapped for a link after
// it was opened is not followed elsewhere, and paths of any depth work since
// no call spells the whole path. Operations return the system's error code
// (empty on success) and never follow a link on the name they act on.
class Folder {
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // `follow`: a link at the path is followed (a root the user chose); else
    // a link there fails to open.
    static Folder open(const std::string& path, bool follow, std::error_code& error);
    // A folder inside this one; `display` is the path shown for it.
    Folder open_child(const std::string& name, bool follow, std::string display, std::error_code& error) const;

    // Another handle on the same open folder, for work that outlives this one.
    Folder duplicate(std::error_code& error) const;

    explicit operator bool() const { return open_; }
    const std::string& path() const { return path_; } // as built by joining, for display
    const Identity& identity() const { return identity_; }
    // Which mount holds it (POSIX: the mount's id; 0 where the system has no
    // such number): a drive unplugged and another mounted in its place gives
    // another number, even where the device and inode come out the same.
    std::uint64_t mount_id() const { return mount_; }
    // Whether this folder is the root of another mount than `parent`'s: a
    // file system mounted here, or a bind mount of a folder of the same one,
    // which the device number alone does not tell apart.
    bool mounted_below(const Folder& parent) const;
    const NativeFolder& native() const { return native_; }

    // Every name in listing order ("." and ".." left out; names that cannot
    // be read as text left out, since nothing could name them again).
    std::error_code list(std::vector<NamedEntry>& entries) const;
    // One question about one name; `follow`: a link is asked about as what it names.
    EntryStat stat(const std::string& name, bool follow) const;

    std::error_code make_folder(const std::string& name) const;
    // Deletes a file, a link (as itself) or another non-folder entry.
    std::error_code remove_file(const std::string& name) const;
    // Deletes an empty folder (a link or a junction to a folder as itself).
    std::error_code remove_folder(const std::string& name) const;
    // Within this folder; replaces a file `to`, never a folder.
    std::error_code rename(const std::string& from, const std::string& to) const;
    // Moves the entry `from` of this folder (a file, a link as itself, or a
    // folder with its contents) into the open folder `into` as `to`, by a
    // rename on one file system: never a copy, and never over an entry that
    // is already there.
    std::error_code move_to(const std::string& from, const Folder& into, const std::string& to) const;
    // Whether both folders lie on one mount, so that a rename between them
    // moves an entry without copying it.
    bool same_mount(const Folder& other) const;
    // Puts everything written to this folder's file system on the device
    // (POSIX: syncfs); the error says when some of it could not be written.
    std::error_code sync_file_system() const;

private:
    void close() noexcept;
    // POSIX: holds a descriptor just opened, or records why it could not be.
    void take(int fd, std::error_code& error);

    bool open_ = false;
    std::string path_;
    Identity identity_;
    std::uint64_t mount_ = 0; // which mount holds it (POSIX: the mount's id)
    bool mount_root_ = false; // the system says it is a mount's root
    NativeFolder native_{};
};

// How many questions about one entry (Folder::stat, Folder::open_child)
// this thread has asked so far: the cost of wide roots is counted in them.
std::uint64_t entry_questions_on_this_thread();
// Counts one such question (the platform files' Folder calls it).
void note_entry_question();

// The identity of the entry at a path, links followed; unknown when it
// cannot be asked.
Identity identity_of(const std::string& path);

// One question about the entry at a path, asked of the folder that holds it
// (`follow`: a link there is asked about as what it names). A path ending
// in a separator asks for a folder: anything else there is missing.
EntryStat stat_path(const std::string& path, bool follow);

// Existence tests follow links; a file, in them, means a regular file.
bool exists(const std::string& path);

} // namespace FileUtils
