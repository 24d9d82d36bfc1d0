// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <system_error>

namespace FileUtils {

// Whether an entry is there. `unknown` is a test that failed for another
// reason than "not found" (a permission, a device error): callers that would
// delete on the strength of an absence treat it as present.
enum class Presence { absent, present, unknown };

// What one stat of a path tells, links followed.
struct EntryInfo {
    Presence presence = Presence::absent;
    bool folder = false;
    bool regular = false; // a regular file
    std::uint64_t size = 0;
    std::error_code error; // set when presence is unknown
};

EntryInfo query_entry(const std::string& path);

// Existence tests follow symbolic links; a file means a regular file.
bool exists(const std::string& path);
bool is_directory(const std::string& path);

// Whether the path itself (not what it names) is a symbolic link, or on
// Windows any reparse point (a link or a junction). Trailing separators are
// ignored: "R/Photos/" asks about the entry Photos.
bool is_link_or_junction(const std::string& path);

// Whether two paths name the same file on disk (same device and inode), links
// followed. Always false where the system gives no such identity (Windows).
bool same_file(const std::string& first, const std::string& second);

// The size the file system reports, links followed. Throws FsError.
std::uint64_t entry_size(const std::string& path);

// A folder opened once to ask about many entries inside it: the system then
// looks up one name instead of walking the whole path again for each entry.
// Its answers are those of query_entry and entry_size on the joined path,
// which it falls back to where the folder cannot be opened (and on Windows).
// The folder is opened at the first question; one thread asks at a time.
class FolderHandle {
public:
    explicit FolderHandle(std::string path);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    const std::string& path() const { return path_; }
    EntryInfo query(const std::string& name) const;
    // Throws FsError naming the joined path.
    std::uint64_t size(const std::string& name) const;

private:
    std::string path_;
    mutable int fd_ = -1;
    mutable bool opened_ = false;
};

} // namespace FileUtils
