// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <string>
#include <string_view>

namespace FileUtils {

// How paths are written: Windows (drive letters, "\" and "/" both separate,
// names compared without case) or POSIX ("/" only; "\" is part of a name).
// These are pure text operations, so the Windows rules are tested everywhere.
enum class PathStyle { windows, posix };

#ifdef _WIN32
inline constexpr PathStyle native_style = PathStyle::windows;
#else
inline constexpr PathStyle native_style = PathStyle::posix;
#endif

// Puts one separator between the parts only when the first does not already
// end with one (nor is a bare drive such as "C:"); nothing is normalised, so
// "D:\Photos/" and "." give "D:\Photos/.".
std::string join_path(std::string_view first, std::string_view second, PathStyle style = native_style);

// The normalised path of `path` relative to `start`; the start itself is ".".
// Throws std::invalid_argument when the two lie on different Windows drives.
std::string relative_path(std::string_view path, std::string_view start, PathStyle style = native_style);

// The same text but for the case of ASCII letters.
bool same_ignoring_ascii_case(std::string_view a, std::string_view b);
// The text with its ASCII letters in lower case.
std::string ascii_lowercase(std::string_view text);

// Whether the path ends with a separator ("Backups/"): it then names a folder.
bool ends_with_separator(std::string_view path, PathStyle style = native_style);

// The folder a path lies in and the name it has there, trailing separators
// left out of the name: "D:\Photos/" gives "D:\" and "Photos"; a path
// without a separator lies in ".". A root ("/", "C:\") has an empty name.
struct ParentAndName {
    std::string parent;
    std::string name;
};
ParentAndName parent_and_name(std::string_view path, PathStyle style = native_style);

// The root joined with the item, shown with "/" in place of "\" on Windows.
std::string display_path(std::string_view root, std::string_view item, PathStyle style = native_style);

} // namespace FileUtils
