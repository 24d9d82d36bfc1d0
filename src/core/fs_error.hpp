// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <system_error>

namespace FileUtils {

// The one sentence for a failure: the system's error number and text and the
// path (or paths) it concerns, as "[Errno 13] Permission denied: 'path'".
std::string describe(const std::error_code& code, const std::string& path, const std::string& other_path = {});

// The one error type the file operations throw: the operating system's own
// text together with the path (or paths) it concerns, so the window can show
// the user exactly what failed and where. It is a system_error: code()
// tells a full disk from any other failure.
class FsError : public std::system_error {
public:
    FsError(std::error_code code, std::string path, std::string other_path = {});

    const char* what() const noexcept override { return text_.c_str(); }
    const std::string& path() const noexcept { return path_; }

private:
    std::string text_;
    std::string path_;
};

} // namespace FileUtils
