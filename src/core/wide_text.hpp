// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace FileUtils {

// Windows only: the crossing between the program's UTF-8 text and the
// UTF-16 of the system's calls. Invalid sequences become U+FFFD; nothing
// goes through a code page.
std::wstring to_wide(std::string_view utf8);
std::string from_wide(std::wstring_view utf16);
// None when `utf16` holds a lone surrogate (a name NTFS allows, which no
// UTF-8 text can name): a path must never be changed into another one.
std::optional<std::string> from_wide_exact(std::wstring_view utf16);

} // namespace FileUtils
