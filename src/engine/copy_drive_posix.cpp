// SPDX-License-Identifier: Apache-2.0
#include "engine/copy_drive.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace FileSync {

CopyLock::~CopyLock()
{
    release();
}

void CopyLock::release() noexcept
{
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = -1;
    held_ = false;
}

CopyLock::Outcome CopyLock::take(const FileUtils::Folder& folder)
{
    if (holds(folder.identity())) {
        return Outcome::held;
    }
    release();
    // A description of its own: a flock belongs to the open description, and
    // the run's other handles on the folder (duplicates among them) come and go.
    const int fd = ::openat(folder.native(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Outcome::unknown;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(fd);
        return why == EWOULDBLOCK ? Outcome::in_use : Outcome::unknown;
    }
    fd_ = fd;
    id_ = folder.identity();
    held_ = true;
    return Outcome::held;
}

std::optional<std::uint64_t> free_bytes(const FileUtils::Folder& folder)
{
    struct statvfs figures{};
    if (::fstatvfs(folder.native(), &figures) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(figures.f_bavail) * static_cast<std::uint64_t>(figures.f_frsize);
}

} // namespace FileSync
