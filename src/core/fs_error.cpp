// SPDX-License-Identifier: Apache-2.0
#include "core/fs_error.hpp"

namespace FileUtils {
std::string describe(const std::error_code& code, const std::string& path, const std::string& other_path)
{
    std::string text = "[Errno " + std::to_string(code.value()) + "] " + code.message();
    if (!path.empty()) {
        text += ": '" + path + "'";
    }
    if (!other_path.empty()) {
        text += " -> '" + other_path + "'";
    }
    return text;
}

FsError::FsError(std::error_code code, std::string path, std::string other_path)
    : std::system_error(code), text_(describe(code, path, other_path)), path_(std::move(path))
{
}

} // namespace FileUtils
