// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace FileUtils {

// Paths are UTF-8 text everywhere inside the program. These two calls are the
// only crossings into std::filesystem: they go through char8_t so that Windows
// never reads the text in its narrow code page (which would break "é").
std::filesystem::path to_path(std::string_view utf8);
std::string to_utf8(const std::filesystem::path& path);

} // namespace FileUtils
