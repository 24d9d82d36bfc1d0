// SPDX-License-Identifier: Apache-2.0
#include "fault_rules.hpp"

#include <cerrno>
#include <charconv>
#include <sstream>
#include <utility>

namespace faultfs {
namespace {

bool matches_from(std::string_view pattern, std::string_view path)
{
    while (!pattern.empty()) {
        if (pattern.substr(0, 2) == "**") {
            const std::string_view rest = pattern.substr(2);
            for (std::size_t skip = 0; skip <= path.size(); ++skip) {
                if (matches_from(rest, path.substr(skip))) {
                    return true;
                }
            }
            return false;
        }
        if (pattern.front() == '*') {
            const std::string_view rest = pattern.substr(1);
            for (std::size_t skip = 0; skip <= path.size(); ++skip) {
                if (matches_from(rest, path.substr(skip))) {
                    return true;
                }
                if (skip < path.size() && path[skip] == '/') {
                    return false; // one star stays within a name
                }
            }
            return false;
        }
        if (path.empty() || path.front() != pattern.front()) {
            return false;
        }
        pattern.remove_prefix(1);
        path.remove_prefix(1);
    }
    return path.empty();
}

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool path_matches(std::string_view pattern, std::string_view path)
{
    if (pattern == "." || pattern == "/") {
        return path.empty();
    }
    while (!pattern.empty() && pattern.front() == '/') {
        pattern.remove_prefix(1);
    }
    return matches_from(pattern, path);
}

int errno_named(std::string_view name)
{
    static constexpr std::pair<std::string_view, int> names[] = {
        {"EIO", EIO},         {"ENOSPC", ENOSPC}, {"EACCES", EACCES}, {"EPERM", EPERM},   {"EROFS", EROFS},
        {"ENOENT", ENOENT},   {"EDQUOT", EDQUOT}, {"EBUSY", EBUSY},   {"ENOTEMPTY", ENOTEMPTY},
        {"EEXIST", EEXIST},   {"ENOTDIR", ENOTDIR}, {"EISDIR", EISDIR}, {"EINVAL", EINVAL},
        {"ENAMETOOLONG", ENAMETOOLONG}, {"EFBIG", EFBIG}, {"ENOTCONN", ENOTCONN}, {"ENXIO", ENXIO},
    };
    for (const auto& [known, value] : names) {
        if (known == name) {
            return value;
        }
    }
    const std::optional<std::uint64_t> value = number(name);
    return value && *value > 0 && *value < 4096 ? static_cast<int>(*value) : 0;
}

Rules parse_rules(std::string_view text)
{
    Rules parsed;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        Rule rule;
        if (!(words >> rule.op) || rule.op.front() == '#') {
            continue;
        }
        std::string target;
        if (!(words >> target)) {
            parsed.bad.push_back("no path (or count) in: " + line);
            continue;
        }
        bool good = true;
        if (rule.op == "nth") {
            const std::optional<std::uint64_t> n = number(target);
            good = n && *n > 0;
            rule.nth = n.value_or(0);
        } else {
            rule.pattern = target;
        }
        for (std::string word; good && words >> word;) {
            const std::size_t equals = word.find('=');
            const std::string_view key = std::string_view(word).substr(0, equals);
            const std::string_view value =
                equals == std::string::npos ? std::string_view() : std::string_view(word).substr(equals + 1);
            if (key == "errno") {
                rule.error = errno_named(value);
                good = rule.error != 0;
            } else if (key == "after") {
                rule.after = number(value);
                good = rule.after.has_value();
            } else if (key == "short") {
                rule.short_at = number(value);
                good = rule.short_at.has_value();
            } else {
                good = false;
            }
        }
        if (!good) {
            parsed.bad.push_back("cannot read: " + line);
            continue;
        }
        // Closing a file fails in its flush: the kernel drops a release's answer.
        if (rule.op == "release" || rule.op == "close") {
            rule.op = "flush";
        }
        parsed.rules.push_back(std::move(rule));
    }
    return parsed;
}

} // namespace faultfs
