// SPDX-License-Identifier: Apache-2.0
#include "core/file_reader.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FileUtils {

FileReader::~FileReader()
{
    close();
}

FileReader::FileReader(FileReader &&other) noexcept : open_(other.open_), fd_(other.fd_)
{
    other.open_ = false;
    other.fd_ = -1;
}

FileReader &FileReader::operator=(FileReader &&other) noexcept
{
    if (this != &other) {
        close();
        open_ = other.open_;
        fd_ = other.fd_;
        other.open_ = false;
        other.fd_ = -1;
    }
    return *this;
}

void FileReader::close() noexcept
{
    if (open_) {
        ::close(fd_);
    }
    open_ = false;
    fd_ = -1;
}

FileReader FileReader::open(const Folder &folder, const std::string &name, bool follow, std::error_code &error)
{
    FileReader reader;
    const int fd = ::openat(folder.native(), name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return reader;
    }
    reader.open_ = true;
    reader.fd_ = fd;
    error.clear();
    return reader;
}

std::size_t FileReader::read(char *buffer, std::size_t size, std::error_code &error)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            error.clear();
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            error = std::error_code(errno, std::generic_category());
            return 0;
        }
    }
}

} // namespace FileUtils
