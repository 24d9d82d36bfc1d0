// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "settings/config_location.hpp"

#include <optional>
#include <string>
#include <vector>

namespace FileUtils {

// What the window saves beside the pair, each written only when it differs
// from what a file without it means, so older files read as they always did.
struct WindowChoices {
    bool keep_versions = false;   // the "Garder les versions" box; a missing key is off
    bool ask_mass_change = true;  // the question before a run that would change most of the copy; a missing key is on
    Compare compare = Compare::size; // the "Comparer aussi les dates" box: `time` when ticked
    std::vector<std::string> exclude = {}; // the patterns the window leaves out, one a line; none when empty
    // A saved patterns member that could not be read, as it stood (JSON):
    // written back as it was while no patterns replace it.
    std::string exclude_unread = {};
    bool moves = true; // what a mirror would delete that the left holds elsewhere is moved; a missing key is on
};

struct SavedPair {
    std::optional<std::string> left;
    std::optional<std::string> right;
    bool keep_versions = false;  // the window's "Garder les versions" box; a missing key is off
    bool ask_mass_change = true; // a missing key asks
    // The window's "Comparer aussi les dates" box: `time` when ticked; a
    // missing key (a file of an older version) is sizes alone.
    Compare compare = Compare::size;
    // The patterns of the window's "Exclusions…" editor, as the person
    // typed them; a missing key (an older file) is none.
    std::vector<std::string> exclude;
    // The patterns member as it stood when it is not a list of patterns
    // (JSON text, ASCII); empty when there is none or it was read.
    std::string exclude_unread;
    // Entries the left holds elsewhere are moved on the copy; a missing key
    // (a file of an older version) moves them.
    bool moves = true;
    std::string problem;         // why a setting beside the pair was not taken (it then keeps its default)

    // The pair is used only when both roots are there and non-empty.
    bool usable() const { return left && right && !left->empty() && !right->empty(); }
};

// The settings file's one line: {"left_path": "...", "right_path": "..."},
// strings escaped to printable ASCII (\u00e9 for "é", lower-case hex); with
// versions kept, `"keep_versions": true` follows the pair, with the
// question before mass changes off, `"ask_mass_change": false`, with
// times compared, `"compare": "time"`, with patterns, `"exclude": [...]`,
// and with moves off, `"moves": false`
// (members older versions of the program pass over).
std::string settings_text(const std::string& left_path, const std::string& right_path,
                          const WindowChoices& choices = {});

// Reads the text back. Text that is not valid JSON, not an object, or holds a
// path member that is not a string, gives an empty pair (as if there were no
// file). A keep_versions, ask_mass_change or moves member that is not true or false
// leaves the pair as read, that choice at its default, and `problem` saying
// so; a compare member that is neither "size" nor "time" likewise leaves
// sizes alone compared, and an exclude member that is not a list of strings
// leaves no pattern.
SavedPair parse_settings(const std::string& text);

// Writes the settings file anew (through a temporary file renamed over it,
// so a crash never leaves half a file), creating its folder first. Throws
// FsError.
void save_directories(const ConfigLocation& where, const std::string& left_path, const std::string& right_path,
                      const WindowChoices& choices = {});

// The saved pair, or an empty one when the file is missing or unusable.
SavedPair load_directories(const ConfigLocation& where);

} // namespace FileUtils
