// SPDX-License-Identifier: Apache-2.0
#include "core/utf8_path.hpp"

namespace FileUtils {

// Through char8_t: the narrow code page never reads the text.
std::filesystem::path to_path(std::string_view utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string to_utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

} // namespace FileUtils
