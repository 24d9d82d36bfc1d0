// SPDX-License-Identifier: Apache-2.0
#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"
#include "core/path_text.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace FileSync {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    // Closing reports late write failures (a full disk on some file systems).
    int close()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// The watch of one copy: how much to ask of each call, and after each
// stretch, whether to go on.
class Stretches {
public:
    explicit Stretches(const CopyWatch* watch) : watch_(watch) {}

    std::size_t size(std::size_t whole) const
    {
        return watch_ != nullptr ? static_cast<std::size_t>(std::min<std::uint64_t>(whole, copy_stretch)) : whole;
    }
    // 0 to go on, or ECANCELED once a stop was asked for.
    int done(std::uint64_t bytes) const
    {
        if (watch_ == nullptr) {
            return 0;
        }
        if (watch_->stop.stop_requested()) {
            return ECANCELED;
        }
        if (watch_->progress) {
            watch_->progress(bytes);
        }
        return 0;
    }

private:
    const CopyWatch* watch_;
};

// Each returns 0 or the errno of the failure, or `ended_early` where the
// source's data ended before the size it was measured at.
constexpr int ended_early = -1;

int write_all(int out, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(out, data, size);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return 0;
}

int copy_through_buffer(int in, int out, const Stretches& stretches, std::uint64_t& done)
{
    std::vector<char> buffer(std::size_t{1} << 20);
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got == 0) {
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (const int error = write_all(out, buffer.data(), static_cast<std::size_t>(got))) {
            return error;
        }
        done += static_cast<std::uint64_t>(got);
        if (const int error = stretches.done(done)) {
            return error;
        }
    }
}

bool not_supported_here(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

// Through the kernel where it can: copy_file_range (which also clones on file
// systems that share extents), else sendfile, else a large buffer. A call the
// file systems do not support falls through only before any byte is written.
// `done` is what was copied, up to the end of file as the reads found it.
int copy_contents(int in, int out, const Stretches& stretches, std::uint64_t& done)
{
    using Call = ssize_t (*)(int in, int out, std::size_t size);
    const Call calls[] = {
        [](int from, int to, std::size_t size) { return ::copy_file_range(from, nullptr, to, nullptr, size, 0); },
        [](int from, int to, std::size_t size) { return ::sendfile(to, from, nullptr, size); },
    };
    const std::size_t size = stretches.size(std::size_t{1} << 30);
    done = 0;
    for (const Call call : calls) {
        for (bool first = true;; first = false) {
            const ssize_t copied = call(in, out, size);
            if (copied == 0) {
                return 0;
            }
            if (copied < 0 && errno != EINTR) {
                if (first && not_supported_here(errno)) {
                    break;
                }
                return errno;
            }
            if (copied > 0) {
                done += static_cast<std::uint64_t>(copied);
                if (const int error = stretches.done(done)) {
                    return error;
                }
            }
        }
    }
    return copy_through_buffer(in, out, stretches, done);
}

// One stretch of the source at the same offset of the copy, through the
// kernel where it can, else through a buffer.
int copy_range(int in, int out, off_t offset, off_t end, const Stretches& stretches)
{
    off_t in_offset = offset;
    off_t out_offset = offset;
    bool kernel = true;
    std::vector<char> buffer;
    while (in_offset < end) {
        const std::size_t want = stretches.size(static_cast<std::size_t>(std::min<off_t>(end - in_offset, off_t{1} << 30)));
        if (kernel) {
            const ssize_t copied = ::copy_file_range(in, &in_offset, out, &out_offset, want, 0);
            if (copied > 0) {
                if (const int error = stretches.done(static_cast<std::uint64_t>(in_offset))) {
                    return error;
                }
                continue;
            }
            if (copied == 0) {
                return ended_early; // the source got shorter meanwhile, or read short
            }
            if (errno == EINTR) {
                continue;
            }
            if (!not_supported_here(errno)) {
                return errno;
            }
            kernel = false;
            buffer.resize(std::size_t{1} << 20);
        }
        const ssize_t got = ::pread(in, buffer.data(), std::min(want, buffer.size()), in_offset);
        if (got == 0) {
            return ended_early;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = ::pwrite(out, buffer.data() + put, static_cast<std::size_t>(got - put),
                                             out_offset + put);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return errno;
            }
            put += written;
        }
        in_offset += got;
        out_offset += got;
        if (const int error = stretches.done(static_cast<std::uint64_t>(in_offset))) {
            return error;
        }
    }
    return 0;
}

// A file with holes: only its data is copied, so the holes stay holes and a
// 1 GiB file of nothing takes no room on the copy.
int copy_sparse(int in, int out, off_t size, const Stretches& stretches)
{
    off_t data = 0;
    while (data < size) {
        data = ::lseek(in, data, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break; // nothing but a hole up to the end
            }
            return errno;
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0) {
            return errno;
        }
        hole = std::min(hole, size);
        if (const int error = copy_range(in, out, data, hole, stretches)) {
            return error;
        }
        data = hole;
    }
    return ::ftruncate(out, size) == 0 ? 0 : errno;
}

[[noreturn]] void fail(int error, const std::string& source, const std::string& destination)
{
    if (error == ended_early) {
        throw FileUtils::FsError(FileUtils::RunErrc::changed_while_copied, source, destination);
    }
    throw FileUtils::FsError(std::error_code(error, std::generic_category()), source, destination);
}

bool same_time(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open source is still the file it was measured as before the
// copy: the same size, and neither written to nor changed otherwise (a
// truncation, a rewrite in place) since. `copied` is what the reads gave.
int still_as_measured(int in, const struct stat& measured, std::uint64_t copied)
{
    struct stat now {};
    if (::fstat(in, &now) != 0) {
        return errno;
    }
    const bool same = copied == static_cast<std::uint64_t>(measured.st_size) && now.st_size == measured.st_size &&
                      same_time(now.st_mtim, measured.st_mtim) && same_time(now.st_ctim, measured.st_ctim);
    return same ? 0 : ended_early;
}

} // namespace

TemporaryCopy copy_to_temporary(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                                const std::string& source, const std::string& destination, const CopyWatch* watch)
{
    // Non-blocking open: a named pipe in the tree must not hang the mirror.
    FileDescriptor in(::openat(from.native(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (in.get() < 0) {
        fail(errno, source, destination);
    }
    struct stat st {};
    if (::fstat(in.get(), &st) != 0) {
        fail(errno, source, destination);
    }
    if (!S_ISREG(st.st_mode)) {
        fail(EINVAL, source, destination);
    }
    // A name left over by an interrupted run (or a file of the user's) is
    // never overwritten: take the next free one. O_EXCL never follows a link.
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = temporary_copy_name();
        created = ::openat(to.native(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (created < 0 && errno != EEXIST) {
            break;
        }
    }
    FileDescriptor out(created);
    if (out.get() < 0) {
        fail(errno, source, destination);
    }
    const bool sparse = static_cast<off_t>(st.st_blocks) * 512 < st.st_size;
    const Stretches stretches(watch);
    // A copy holds exactly the bytes of the file as measured, or it is not
    // placed: a file truncated or rewritten while it is read, or a read that
    // ends early (a failing drive), would otherwise replace a good old copy
    // with a fragment.
    std::uint64_t copied = static_cast<std::uint64_t>(st.st_size); // the sparse copy fails on an early end itself
    int error = sparse ? copy_sparse(in.get(), out.get(), st.st_size, stretches)
                       : copy_contents(in.get(), out.get(), stretches, copied);
    if (error == 0) {
        error = still_as_measured(in.get(), st, copied);
    }
    if (error != 0) {
        ::unlinkat(to.native(), temporary.c_str(), 0);
        fail(error, source, destination);
    }
    // Refused by some file systems (permission bits on FAT): not a failure.
    // Setuid and setgid never travel: a copy made as root must not hand out
    // another user's rights.
    (void)::fchmod(out.get(), st.st_mode & 01777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    const bool time_kept = ::futimens(out.get(), times) == 0;
    if (out.close() != 0) {
        const int error = errno;
        ::unlinkat(to.native(), temporary.c_str(), 0);
        fail(error, source, destination);
    }
    return TemporaryCopy{temporary, static_cast<std::uint64_t>(st.st_size), time_kept};
}

void put_in_place(const FileUtils::Folder& to, const TemporaryCopy& copy, const std::string& target,
                  const std::string& source, const std::string& destination, StorageRelease* release,
                  ReplacementBatch* batch, Placement placement)
{
    const std::string& temporary = copy.name;
    if (temporary == target) {
        // The left file bears the very name the copy took, which could only
        // be made because nothing was there: the copy is in place already.
        return;
    }
    struct stat old {};
    const bool asked = batch != nullptr && ::fstatat(to.native(), target.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (batch != nullptr && !asked && errno != ENOENT) {
        // Whether an older copy is there is not known: it is not replaced unseen.
        const int error = errno;
        ::unlinkat(to.native(), temporary.c_str(), 0);
        fail(error, source, destination);
    }
    if (asked && S_ISREG(old.st_mode)) {
        // An older copy is there: it stays until the new one is on the device.
        if (const std::error_code error = batch->add(to, temporary, target, source, destination, copy.size)) {
            throw FileUtils::FsError(error, source, destination);
        }
        return;
    }
    if (placement == Placement::new_only) {
        if (const std::error_code error = to.move_to(temporary, to, target)) {
            ::unlinkat(to.native(), temporary.c_str(), 0);
            throw FileUtils::FsError(error, source, destination);
        }
        return;
    }
    const int held = release != nullptr ? release->hold(to, target) : -1;
    if (::renameat(to.native(), temporary.c_str(), to.native(), target.c_str()) != 0) {
        const int error = errno;
        StorageRelease::keep(held);
        ::unlinkat(to.native(), temporary.c_str(), 0);
        fail(error, source, destination);
    }
    if (release != nullptr) {
        release->release(held);
    }
}

bool copies_in_two_halves()
{
    return true;
}

namespace {

bool copy_once(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
               const std::string& target, const std::string& source, const std::string& destination,
               StorageRelease* release, const CopyWatch* watch, ReplacementBatch* batch, Placement placement)
{
    const TemporaryCopy copy = copy_to_temporary(from, name, to, source, destination, watch);
    put_in_place(to, copy, target, source, destination, release, batch, placement);
    return copy.time_kept;
}

} // namespace


bool copy_file_into(const FileUtils::Folder& from, const std::string& name, const FileUtils::Folder& to,
                    const std::string& target, const std::string& source, const std::string& destination,
                    StorageRelease* release, const CopyWatch* watch, ReplacementBatch* batch, Placement placement)
{
    // Without the background release the space of the files replaced so far
    // would be free already: a copy that runs short waits for it and tries
    // once more, so a full drive fails the same files as before.
    const bool space_owed = release != nullptr && release->pending();
    try {
        return copy_once(from, name, to, target, source, destination, release, watch, batch, placement);
    } catch (const FileUtils::FsError& error) {
        if (!space_owed || !out_of_space(error.code())) {
            throw;
        }
        release->drain();
        return copy_once(from, name, to, target, source, destination, release, watch, batch, placement);
    }
}

} // namespace FileSync
