#include "engine/file_copy.hpp"

#include "core/fs_error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>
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

// Each returns 0 or the errno of the failure.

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

int copy_through_buffer(int in, int out)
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
    }
}

bool not_supported_here(int error)
{
    return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == EPERM;
}

// Through the kernel where it can: copy_file_range (which also clones on file
// systems that share extents), else sendfile, else a large buffer. A call the
// file systems do not support falls through only before any byte is written.
int copy_contents(int in, int out)
{
    using Call = ssize_t (*)(int in, int out);
    const Call calls[] = {
        [](int from, int to) { return ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0); },
        [](int from, int to) { return ::sendfile(to, from, nullptr, std::size_t{1} << 30); },
    };
    for (const Call call : calls) {
        for (bool first = true;; first = false) {
            const ssize_t copied = call(in, out);
            if (copied == 0) {
                return 0;
            }
            if (copied < 0 && errno != EINTR) {
                if (first && not_supported_here(errno)) {
                    break;
                }
                return errno;
            }
        }
    }
    return copy_through_buffer(in, out);
}

[[noreturn]] void fail(int error, const std::string& source, const std::string& destination)
{
    throw FileUtils::FsError(std::error_code(error, std::generic_category()), source, destination);
}

void copy_once(const std::string& source, const std::string& destination, StorageRelease* release)
{
    // Non-blocking open: a named pipe in the tree must not hang the mirror.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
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
    // never overwritten: take the next free one.
    std::string temporary;
    int created = -1;
    for (int attempt = 0; attempt < 100 && created < 0; ++attempt) {
        temporary = temporary_copy_path(destination);
        created = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (created < 0 && errno != EEXIST) {
            break;
        }
    }
    FileDescriptor out(created);
    if (out.get() < 0) {
        fail(errno, source, destination);
    }
    if (const int error = copy_contents(in.get(), out.get())) {
        ::unlink(temporary.c_str());
        fail(error, source, destination);
    }
    // Refused by some file systems (permission bits on FAT): not a failure.
    (void)::fchmod(out.get(), st.st_mode & 07777);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(out.get(), times);
    int held = -1;
    bool placed = out.close() == 0;
    if (placed) {
        held = release != nullptr ? release->hold(destination) : -1;
        placed = ::rename(temporary.c_str(), destination.c_str()) == 0;
    }
    if (!placed) {
        const int error = errno;
        StorageRelease::keep(held);
        ::unlink(temporary.c_str());
        fail(error, source, destination);
    }
    if (release != nullptr) {
        release->release(held);
    }
}

bool out_of_space(const FileUtils::FsError& error)
{
    return error.code() == std::errc::no_space_on_device || error.code().value() == EDQUOT;
}

} // namespace

void copy_file_safely(const std::string& source, const std::string& destination, StorageRelease* release)
{
    // Without the background release the space of the files replaced so far
    // would be free already: a copy that runs short waits for it and tries
    // once more, so a full drive fails the same files as before.
    const bool space_owed = release != nullptr && release->pending();
    try {
        copy_once(source, destination, release);
    } catch (const FileUtils::FsError& error) {
        if (!space_owed || !out_of_space(error)) {
            throw;
        }
        release->drain();
        copy_once(source, destination, release);
    }
}

} // namespace FileSync
