// SPDX-License-Identifier: Apache-2.0
#include "core/exclude_patterns.hpp"

#include <algorithm>

namespace FileUtils {
namespace {

char folded(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_char(char a, char b, NameCase name_case)
{
    return name_case == NameCase::exact ? a == b : folded(a) == folded(b);
}

// A glob against a relative path, on views alone: '*' and '?' never cross
// a '/', "**/" stands for any number of whole names, "**" elsewhere for
// any run of characters. Backtracks; patterns are short.
bool glob_matches(std::string_view pattern, std::string_view text, NameCase name_case)
{
    while (!pattern.empty()) {
        if (pattern.starts_with("**")) {
            pattern.remove_prefix(2);
            if (pattern.starts_with('/')) {
                const std::string_view rest = pattern.substr(1);
                if (glob_matches(rest, text, name_case)) {
                    return true;
                }
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == '/' && glob_matches(rest, text.substr(i + 1), name_case)) {
                        return true;
                    }
                }
                return false;
            }
            for (std::size_t i = 0; i <= text.size(); ++i) {
                if (glob_matches(pattern, text.substr(i), name_case)) {
                    return true;
                }
            }
            return false;
        }
        if (pattern.front() == '*') {
            pattern.remove_prefix(1);
            for (std::size_t i = 0;; ++i) {
                if (glob_matches(pattern, text.substr(i), name_case)) {
                    return true;
                }
                if (i == text.size() || text[i] == '/') {
                    return false;
                }
            }
        }
        if (text.empty()) {
            return false;
        }
        if (pattern.front() == '?' ? text.front() == '/' : !same_char(pattern.front(), text.front(), name_case)) {
            return false;
        }
        pattern.remove_prefix(1);
        text.remove_prefix(1);
    }
    return text.empty();
}

} // namespace

ExcludePatterns::ExcludePatterns(const std::vector<std::string>& patterns, NameCase name_case) : case_(name_case)
{
    for (const std::string& line : patterns) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        Pattern pattern;
        std::string_view glob = line;
        while (glob.ends_with('/')) {
            glob.remove_suffix(1);
            pattern.folders_only = true;
        }
        if (glob.starts_with('/')) {
            glob.remove_prefix(1);
            pattern.by_path = true;
        }
        if (glob.empty()) {
            continue;
        }
        // "**/name" names an entry at any depth: the name alone is asked.
        while (glob.starts_with("**/") && glob.find('/', 3) == std::string_view::npos && !pattern.by_path) {
            glob.remove_prefix(3);
        }
        pattern.by_path = pattern.by_path || glob.find('/') != std::string_view::npos;
        pattern.glob = std::string(glob);
        pattern.shape = shape_of(pattern.glob, pattern.by_path);
        patterns_.push_back(std::move(pattern));
    }
}

ExcludePatterns::Shape ExcludePatterns::shape_of(std::string_view glob, bool by_path)
{
    const auto wild = [](std::string_view text) { return text.find_first_of("*?") != std::string_view::npos; };
    if (!wild(glob)) {
        return Shape::literal;
    }
    if (by_path || glob.size() < 2) {
        return Shape::general;
    }
    if (glob.front() == '*' && !wild(glob.substr(1))) {
        return Shape::suffix;
    }
    if (glob.back() == '*' && !wild(glob.substr(0, glob.size() - 1))) {
        return Shape::prefix;
    }
    return Shape::general;
}

bool ExcludePatterns::Pattern::matches(std::string_view text, NameCase name_case) const
{
    const auto same = [name_case](std::string_view a, std::string_view b) { return same_name(a, b, name_case); };
    const std::string_view fixed = glob;
    switch (shape) {
    case Shape::literal:
        return same(fixed, text);
    case Shape::suffix:
        return text.size() >= fixed.size() - 1 && same(fixed.substr(1), text.substr(text.size() - (fixed.size() - 1)));
    case Shape::prefix:
        return text.size() >= fixed.size() - 1 && same(fixed.substr(0, fixed.size() - 1), text.substr(0, fixed.size() - 1));
    case Shape::general:
        break;
    }
    return glob_matches(fixed, text, name_case);
}

bool ExcludePatterns::excludes(std::string_view relative, bool folder) const
{
    const std::size_t slash = relative.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
    for (const Pattern& pattern : patterns_) {
        if (pattern.folders_only && !folder) {
            continue;
        }
        if (pattern.matches(pattern.by_path ? relative : name, case_)) {
            return true;
        }
    }
    return false;
}

bool same_name(std::string_view a, std::string_view b, NameCase name_case)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [name_case](char x, char y) { return same_char(x, y, name_case); });
}

std::string entry_path(std::string_view folder, std::string_view name)
{
    std::string path(folder);
    if (!path.empty()) {
        path += '/';
    }
    path += name;
    return path;
}

std::vector<std::string> pattern_lines(std::string_view text)
{
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.emplace_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace FileUtils
