// SPDX-License-Identifier: Apache-2.0
#include "settings/append_line.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FileUtils {

std::error_code append_line(const std::string& path, std::string_view text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ssize_t written = 0;
    do {
        written = ::write(fd, text.data(), text.size());
    } while (written < 0 && errno == EINTR);
    std::error_code error;
    if (written < 0) {
        error = {errno, std::generic_category()};
    } else if (static_cast<std::size_t>(written) != text.size()) {
        error = std::make_error_code(std::errc::no_space_on_device); // a short append: the disk is full
    }
    if (::close(fd) != 0 && !error) {
        error = {errno, std::generic_category()};
    }
    return error;
}

} // namespace FileUtils
