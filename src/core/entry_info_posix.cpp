// SPDX-License-Identifier: Apache-2.0
#include "core/entry_info.hpp"

#include "core/entry_stat.hpp"
#include "core/path_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace FileUtils {
namespace {

bool is_not_found(int error)
{
    // ENOTDIR counts as absence too: for "a/b" where a is a plain file, nothing can exist at b.
    return error == ENOENT || error == ENOTDIR;
}

// What a stat told, or why it told nothing (errno is the failure's).
EntryInfo stat_answer(int failed, const struct stat& st)
{
    EntryInfo info;
    if (failed != 0) {
        const int error = errno;
        if (!is_not_found(error)) {
            info.presence = Presence::unknown;
            info.error = std::error_code(error, std::generic_category());
        }
        // Not found leaves the defaults: presence absent and an empty error.
        return info;
    }
    info.presence = Presence::present;
    info.folder = S_ISDIR(st.st_mode);
    info.regular = S_ISREG(st.st_mode);
    info.size = static_cast<std::uint64_t>(st.st_size);
    return info;
}

} // namespace

EntryInfo detail::stat_path(const std::string& path)
{
    struct stat st {};
    const int failed = ::stat(path.c_str(), &st);
    return stat_answer(failed, st);
}

bool is_link_or_junction(const std::string& path)
{
    const std::string entry = detail::without_trailing_separators(path);
    struct stat st {};
    return ::lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool same_file(const std::string& first, const std::string& second)
{
    struct stat a {};
    struct stat b {};
    // Inode numbers are unique only within one device, so both must agree; a failed stat on either
    // side gives false, even for two missing paths.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

FolderHandle::~FolderHandle()
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

EntryInfo FolderHandle::query(const std::string& name) const
{
    if (!opened_) {
        // Set before the open, so a failed open is not retried: fd_ stays -1 and every later
        // question goes by the joined path.
        opened_ = true;
        // O_PATH needs no read permission on the folder itself, and O_DIRECTORY makes the open
        // fail on anything else.
        fd_ = ::open(path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd_ >= 0) {
        struct stat st {};
        // Flags of 0 follow links as stat does; "x/" on a plain file fails with ENOTDIR and so
        // reads as absent.
        const int failed = ::fstatat(fd_, name.c_str(), &st, 0);
        return stat_answer(failed, st);
    }
    return query_entry(join_path(path_, name));
}

} // namespace FileUtils
