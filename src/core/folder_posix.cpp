// SPDX-License-Identifier: Apache-2.0
#include "core/folder.hpp"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace FileUtils {
namespace {

// Implements Folder on POSIX descriptors: an open folder owns one descriptor, and its entries are
// named relative to it, so work stays in the same folder even if its path is renamed meanwhile.
// Opening and duplicating hand a fresh descriptor to take, which fills in identity and mount or
// closes it again. Failures come back as codes built from errno, so last_error has to run before
// another system call can change it.
std::error_code last_error()
{
    return {errno, std::generic_category()};
}

EntryKind kind_of(mode_t mode)
{
    if (S_ISREG(mode)) {
        return EntryKind::file;
    }
    if (S_ISDIR(mode)) {
        return EntryKind::folder;
    }
    if (S_ISLNK(mode)) {
        return EntryKind::link;
    }
    return EntryKind::other;
}

EntryKind kind_of(unsigned char type)
{
    switch (type) {
    case DT_REG:
        return EntryKind::file;
    case DT_DIR:
        return EntryKind::folder;
    case DT_LNK:
        return EntryKind::link;
    // Some file systems do not tell the type in a listing. Missing then means "not told", not
    // "gone": the kind has to be asked for with stat.
    case DT_UNKNOWN:
        return EntryKind::missing;
    default:
        return EntryKind::other;
    }
}

Identity identity_from(const struct stat& st)
{
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

EntryStat stat_answer(int failed, const struct stat& st)
{
    EntryStat answer;
    if (failed != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            answer.error = last_error();
        }
        return answer;
    }
    answer.kind = kind_of(st.st_mode);
    answer.size = static_cast<std::uint64_t>(st.st_size);
    answer.mtime = static_cast<std::int64_t>(st.st_mtim.tv_sec); // rounded down: tv_nsec is never negative
    answer.id = identity_from(st);
    return answer;
}

int open_flags(bool follow)
{
    // O_DIRECTORY makes the open fail on anything but a folder. O_NOFOLLOW refuses a link in the
    // last part of the path only; links in earlier parts are still followed.
    return O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
}

} // namespace

Folder::~Folder()
{
    close();
}

Folder::Folder(Folder&& other) noexcept
    : open_(std::exchange(other.open_, false)),
      path_(std::move(other.path_)),
      identity_(other.identity_),
      mount_(other.mount_),
      mount_root_(other.mount_root_),
      native_(std::exchange(other.native_, -1))
{
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    // Without this check a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        close();
        open_ = std::exchange(other.open_, false);
        path_ = std::move(other.path_);
        identity_ = other.identity_;
        mount_ = other.mount_;
        mount_root_ = other.mount_root_;
        native_ = std::exchange(other.native_, -1);
    }
    return *this;
}

void Folder::close() noexcept
{
    if (open_ && native_ >= 0) {
        ::close(native_);
    }
    // Resetting both makes a second close, such as the destructor's, do nothing.
    open_ = false;
    native_ = -1;
}

Folder Folder::open(const std::string& path, bool follow, std::error_code& error)
{
    Folder folder;
    folder.path_ = path;
    folder.take(::open(path.c_str(), open_flags(follow)), error);
    return folder;
}

Folder Folder::open_child(const std::string& name, bool follow, std::string display, std::error_code& error) const
{
    note_entry_question();
    Folder folder;
    folder.path_ = std::move(display);
    folder.take(::openat(native_, name.c_str(), open_flags(follow)), error);
    return folder;
}

// Owns `fd` from here on: it is either stored in the folder or closed. A negative `fd` is accepted
// and reported through the errno that the failed open left behind.
void Folder::take(int fd, std::error_code& error)
{
    // One question gives the identity and the mount: statx where the system
    // has it, fstat (the device alone) where it does not.
    struct statx sx {};
    // The empty path with AT_EMPTY_PATH asks about the descriptor itself. For a negative fd the
    // call is skipped, which also keeps the open's errno intact.
    const bool told = fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW,
                                         STATX_TYPE | STATX_INO | STATX_MNT_ID, &sx) == 0;
    struct stat st {};
    if (fd < 0 || (!told && ::fstat(fd, &st) != 0)) {
        // Taken before the close below, which could overwrite errno.
        error = last_error();
        if (fd >= 0) {
            ::close(fd);
        }
        return;
    }
    error.clear();
    open_ = true;
    native_ = fd;
    if (told) {
        identity_ = {makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, true};
        // A kernel that does not fill in the mount id gets the device number instead, so comparing
        // mounts then comes down to comparing devices.
        mount_ = (sx.stx_mask & STATX_MNT_ID) != 0 ? sx.stx_mnt_id : identity_.device;
        mount_root_ = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
                      (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    } else {
        identity_ = identity_from(st);
        mount_ = identity_.device;
    }
}

Folder Folder::duplicate(std::error_code& error) const
{
    Folder copy;
    copy.path_ = path_;
    const int fd = ::fcntl(native_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        error = last_error();
        return copy;
    }
    error.clear();
    // The same open folder, whatever has been renamed or mounted since: its
    // identity and its mount are this handle's, with no question to ask.
    copy.open_ = true;
    copy.native_ = fd;
    copy.identity_ = identity_;
    copy.mount_ = mount_;
    copy.mount_root_ = mount_root_;
    return copy;
}

bool Folder::mounted_below(const Folder& parent) const
{
    // The device alone would miss a bind mount of the same file system: its device number is
    // equal, but its mount id differs and it is the root of a mount.
    return mount_root_ || mount_ != parent.mount_ || identity_.device != parent.identity_.device;
}

// Straight from readdir on a second descriptor of the folder, its entry
// types sparing a question per entry.
std::error_code Folder::list(std::vector<NamedEntry>& entries) const
{
    entries.clear();
    // fdopendir takes over the descriptor and closedir closes it, so the stream gets a copy and
    // the folder stays open.
    const int copy = ::dup(native_);
    if (copy < 0) {
        return last_error();
    }
    DIR* stream = ::fdopendir(copy);
    if (stream == nullptr) {
        const std::error_code error = last_error();
        ::close(copy);
        return error;
    }
    ::rewinddir(stream); // the copy shares its position with the folder's own descriptor
    std::error_code error;
    for (;;) {
        // readdir returns null both at the end and on failure; only an errno cleared beforehand
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (entry == nullptr) {
            if (errno != 0) {
                error = last_error();
                // A listing cut short is dropped, so half a folder cannot pass for a whole one.
                entries.clear();
            }
            break;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        entries.push_back({std::string(name), kind_of(entry->d_type)});
    }
    ::closedir(stream);
    return error;
}

EntryStat Folder::stat(const std::string& name, bool follow) const
{
    note_entry_question();
    struct stat st {};
    const int failed = ::fstatat(native_, name.c_str(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW);
    return stat_answer(failed, st);
}

std::error_code Folder::make_folder(const std::string& name) const
{
    // The process's umask takes its bits away from 0777.
    return ::mkdirat(native_, name.c_str(), 0777) == 0 ? std::error_code() : last_error();
}

std::error_code Folder::remove_file(const std::string& name) const
{
    return ::unlinkat(native_, name.c_str(), 0) == 0 ? std::error_code() : last_error();
}

std::error_code Folder::remove_folder(const std::string& name) const
{
    // rmdir never follows a link; a link named here is a file to unlinkat.
    struct stat st {};
    if (::fstatat(native_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return remove_file(name);
    }
    return ::unlinkat(native_, name.c_str(), AT_REMOVEDIR) == 0 ? std::error_code() : last_error();
}

std::error_code Folder::rename(const std::string& from, const std::string& to) const
{
    // Replaces a file already at `to`, unlike move_to, which refuses one.
    return ::renameat(native_, from.c_str(), native_, to.c_str()) == 0 ? std::error_code() : last_error();
}

std::error_code Folder::move_to(const std::string& from, const Folder& into, const std::string& to) const
{
    if (::renameat2(native_, from.c_str(), into.native_, to.c_str(), RENAME_NOREPLACE) == 0) {
        return {};
    }
    // Only these two codes mean that the no-replace rename is not supported. Others, such as
    // EEXIST for a taken name or EXDEV for another file system, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        return last_error();
    }
    // A file system without the no-replace rename: asked first, then renamed.
    struct stat st {};
    if (::fstatat(into.native_, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return std::make_error_code(std::errc::file_exists);
    }
    return ::renameat(native_, from.c_str(), into.native_, to.c_str()) == 0 ? std::error_code() : last_error();
}

bool Folder::same_mount(const Folder& other) const
{
    // Linux refuses a rename between two mounts even of one file system, so equal devices are not
    // enough.
    return mount_ == other.mount_ && identity_.device == other.identity_.device;
}

std::error_code Folder::sync_file_system() const
{
    // Flushes the whole file system that holds the folder, not just the folder's own entries.
    return ::syncfs(native_) == 0 ? std::error_code() : last_error();
}

Identity identity_of(const std::string& path)
{
    struct stat st {};
    // Follows links, and reports a failure only as a default Identity.
    return ::stat(path.c_str(), &st) == 0 ? identity_from(st) : Identity{};
}

} // namespace FileUtils
