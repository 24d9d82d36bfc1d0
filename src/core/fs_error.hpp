#pragma once

#include <stdexcept>
#include <string>
#include <system_error>

namespace FileUtils {

// The one error type the file operations throw: the operating system's own
// text together with the path (or paths) it concerns, so the window can show
// the user exactly what failed and where.
class FsError : public std::runtime_error {
public:
    FsError(std::error_code code, std::string path, std::string other_path = {});

    const std::error_code& code() const noexcept { return code_; }
    const std::string& path() const noexcept { return path_; }
    const std::string& other_path() const noexcept { return other_path_; }

private:
    std::error_code code_;
    std::string path_;
    std::string other_path_;
};

// The last system error of the calling thread (errno, or GetLastError on Windows).
std::error_code last_system_error();

} // namespace FileUtils
