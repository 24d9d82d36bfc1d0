// SPDX-License-Identifier: Apache-2.0
#include "core/path_text.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace FileUtils {
namespace {

// Works on paths purely as text, without asking the file system, so links are not resolved and
// nothing has to exist. The PathStyle argument picks the rules: Windows style adds the backslash,
// drives and names compared without ASCII case. relative_path rests on normalise, which cuts a
// path into a drive and clean parts, while joining and splitting into parent and name work on the
// raw text.
bool is_separator(char c, PathStyle style)
{
    return c == '/' || (style == PathStyle::windows && c == '\\');
}

bool is_bare_drive(std::string_view path)
{
    return path.size() == 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

char ascii_lower(char c)
{
    // Changes A to Z only, whatever the locale, so the bytes of a UTF-8 sequence stay as they are.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct SplitPath {
    std::string drive; // "C:" on Windows, empty otherwise
    std::vector<std::string> parts;
};

// "a/./b//../c" becomes the parts a and c. A leading separator is not recorded: "/a" and "a" give
// the same parts, so relative_path needs two absolute or two relative paths.
SplitPath normalise(std::string_view path, PathStyle style)
{
    SplitPath split;
    if (style == PathStyle::windows && path.size() >= 2 && path[1] == ':') {
        split.drive = std::string(path.substr(0, 2));
        path.remove_prefix(2);
    }
    std::size_t begin = 0;
    // `begin` may equal the size: that last round sees an empty part, which is skipped, and then
    // moves past the end.
    while (begin <= path.size()) {
        std::size_t end = begin;
        while (end < path.size() && !is_separator(path[end], style)) {
            ++end;
        }
        const std::string_view part = path.substr(begin, end - begin);
        if (part == "..") {
            // ".." takes back the last real name. With none left it is kept in a relative path
            // ("../x") but dropped at a root, where "/../x" is "/x".
            if (!split.parts.empty() && split.parts.back() != "..") {
                split.parts.pop_back();
            } else if (path.empty() || !is_separator(path.front(), style)) {
                split.parts.emplace_back(part);
            }
        } else if (!part.empty() && part != ".") {
            split.parts.emplace_back(part);
        }
        begin = end + 1;
    }
    return split;
}

bool same_name(std::string_view a, std::string_view b, PathStyle style)
{
    if (style == PathStyle::posix) {
        return a == b;
    }
    return same_ignoring_ascii_case(a, b);
}

} // namespace

std::string ascii_lowercase(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), ascii_lower);
    return lower;
}

bool same_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::string join_path(std::string_view first, std::string_view second, PathStyle style)
{
    std::string joined(first);
    // A bare drive gets no separator: "C:" and "x" make "C:x", relative to the drive's current
    // folder, where "C:\x" would start at its root.
    const bool needs_separator = !first.empty() && !is_separator(first.back(), style) &&
                                 !(style == PathStyle::windows && is_bare_drive(first));
    if (needs_separator) {
        joined += style == PathStyle::windows ? '\\' : '/';
    }
    // `second` is appended as it is, even if it starts with a separator.
    joined += second;
    return joined;
}

std::string relative_path(std::string_view path, std::string_view start, PathStyle style)
{
    const SplitPath target = normalise(path, style);
    const SplitPath base = normalise(start, style);
    // No chain of ".." leads from one drive to another. In POSIX style both drives are empty, so
    // this never throws.
    if (!same_name(target.drive, base.drive, style)) {
        throw std::invalid_argument("path is on another drive than its start");
    }
    std::size_t common = 0;
    while (common < target.parts.size() && common < base.parts.size() &&
           same_name(target.parts[common], base.parts[common], style)) {
        ++common;
    }
    // One ".." for each part of the start beyond the common ones: from "/a/d/e" to "/a/b/c" one
    // part is shared, which gives "../../b/c".
    std::vector<std::string> parts(base.parts.size() - common, "..");
    parts.insert(parts.end(), target.parts.begin() + static_cast<std::ptrdiff_t>(common), target.parts.end());
    if (parts.empty()) {
        return ".";
    }
    const char separator = style == PathStyle::windows ? '\\' : '/';
    std::string relative = parts.front();
    for (std::size_t i = 1; i < parts.size(); ++i) {
        relative += separator;
        relative += parts[i];
    }
    return relative;
}

std::string display_path(std::string_view root, std::string_view item, PathStyle style)
{
    std::string path = join_path(root, item, style);
    if (style == PathStyle::windows) {
        // Windows style only: on POSIX a backslash is an ordinary character of a name.
        std::replace(path.begin(), path.end(), '\\', '/');
    }
    return path;
}

} // namespace FileUtils

namespace FileUtils {

ParentAndName parent_and_name(std::string_view path, PathStyle style)
{
    // Trailing separators go, so "/a/b//" gives "/a" and "b", but the one that makes "/" or "C:\"
    // a root stays.
    while (path.size() > 1 && is_separator(path.back(), style) &&
           !(style == PathStyle::windows && path.size() == 3 && path[1] == ':')) {
        path.remove_suffix(1);
    }
    std::size_t cut = path.size();
    while (cut > 0 && !is_separator(path[cut - 1], style)) {
        --cut;
    }
    if (cut == 0) {
        // "C:x" has no separator, yet its parent is the drive: it splits into "C:" and "x".
        if (style == PathStyle::windows && is_bare_drive(path.substr(0, std::min<std::size_t>(2, path.size()))) &&
            path.size() > 2) {
            return {std::string(path.substr(0, 2)), std::string(path.substr(2))};
        }
        return {".", std::string(path)};
    }
    std::string_view parent = path.substr(0, cut);
    // Keep the separator of a root ("/", "C:\"); drop the others.
    while (parent.size() > 1 && is_separator(parent.back(), style) &&
           !(style == PathStyle::windows && parent.size() == 3 && parent[1] == ':')) {
        parent.remove_suffix(1);
    }
    // For a root the name is empty and the parent is the root itself; stat_path relies on that
    // empty name to recognise it.
    return {std::string(parent), std::string(path.substr(cut))};
}

} // namespace FileUtils

namespace FileUtils {

bool ends_with_separator(std::string_view path, PathStyle style)
{
    // parent_and_name drops trailing separators, so stat_path asks here whether the path insisted
    // on a folder.
    return !path.empty() && (path.back() == '/' || (style == PathStyle::windows && path.back() == '\\'));
}

} // namespace FileUtils
