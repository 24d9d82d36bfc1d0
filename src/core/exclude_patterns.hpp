// SPDX-License-Identifier: Apache-2.0
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace FileUtils {

// How names are told apart: as the file system does. NTFS and FAT ignore
// the case of letters (at least A to Z); the file systems of Linux do not.
enum class NameCase : std::uint8_t { exact, ascii_blind };
#ifdef _WIN32
inline constexpr NameCase native_name_case = NameCase::ascii_blind;
#else
inline constexpr NameCase native_name_case = NameCase::exact;
#endif

// What the user leaves out, compiled once and asked per entry without
// allocating. A pattern without a '/' inside names entries at any depth
// by their name ("*.tmp", "Thumbs.db", "~$*"); one with a '/' inside (or
// at its start) names a path below the item ("build/cache", "/notes.txt").
// A trailing '/' means folders only ("node_modules/"). '*' stands for any
// run of characters within a name, '?' for one, and "**" for any run of
// whole names, none included ("**/cache/", "docs/**/*.bak"). The item the
// user names is never asked about: patterns leave out what lies below it.
class ExcludePatterns {
public:
    ExcludePatterns() = default;
    // Blank lines and lines starting with '#' are passed over; a pattern
    // that is only slashes names nothing and is passed over too.
    explicit ExcludePatterns(const std::vector<std::string>& patterns, NameCase name_case = native_name_case);

    bool empty() const { return patterns_.empty(); }
    std::size_t size() const { return patterns_.size(); }

    // Whether the entry at `relative` (its path below the item, names
    // joined by '/', its own name last) is left out; `folder`: it is a
    // folder, or a link the walk takes for one (a left link is followed).
    bool excludes(std::string_view relative, bool folder) const;

private:
    // Most patterns users give are a name, "*.ext" or "prefix*": those are
    // matched by one comparison, the others by the glob.
    enum class Shape : std::uint8_t { literal, suffix, prefix, general };

    struct Pattern {
        std::string glob;
        bool folders_only = false;
        bool by_path = false; // matched against the whole relative path, else the name
        Shape shape = Shape::general;

        bool matches(std::string_view text, NameCase name_case) const;
    };

    static Shape shape_of(std::string_view glob, bool by_path);

    std::vector<Pattern> patterns_;
    NameCase case_ = native_name_case;
};

// Whether two names are one name as the file system tells names apart.
bool same_name(std::string_view a, std::string_view b, NameCase name_case = native_name_case);

// The path patterns see for the entry `name` of the folder at `folder`
// below the item ("" for the item itself): names joined by '/'.
std::string entry_path(std::string_view folder, std::string_view name);

// The lines of a pattern file as patterns: one a line, a '\r' before the
// line's end dropped (a file written on Windows).
std::vector<std::string> pattern_lines(std::string_view text);

} // namespace FileUtils
