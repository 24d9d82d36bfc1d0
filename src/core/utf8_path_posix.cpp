// SPDX-License-Identifier: Apache-2.0
#include "core/utf8_path.hpp"

namespace FileUtils {

// POSIX names are bytes; keep them as they are, valid UTF-8 or not.
std::filesystem::path to_path(std::string_view utf8)
{
    return std::filesystem::path(std::string(utf8));
}

std::string to_utf8(const std::filesystem::path& path)
{
    return path.native();
}

} // namespace FileUtils
