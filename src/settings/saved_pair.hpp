// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "settings/config_location.hpp"

#include <optional>
#include <string>

namespace FileUtils {

struct SavedPair {
    std::optional<std::string> left;
    std::optional<std::string> right;

    // The pair is used only when both roots are there and non-empty.
    bool usable() const { return left && right && !left->empty() && !right->empty(); }
};

// The settings file's one line: {"left_path": "...", "right_path": "..."},
// strings escaped to printable ASCII (\u00e9 for "é", lower-case hex).
std::string settings_text(const std::string& left_path, const std::string& right_path);

// Reads the text back. Text that is not valid JSON, not an object, or holds a
// member that is not a string, gives an empty pair (as if there were no file).
SavedPair parse_settings(const std::string& text);

// Writes the settings file anew (through a temporary file renamed over it,
// so a crash never leaves half a file), creating its folder first. Throws
// FsError.
void save_directories(const ConfigLocation& where, const std::string& left_path, const std::string& right_path);

// The saved pair, or an empty one when the file is missing or unusable.
SavedPair load_directories(const ConfigLocation& where);

} // namespace FileUtils
