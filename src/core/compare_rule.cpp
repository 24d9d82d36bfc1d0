// SPDX-License-Identifier: Apache-2.0
#include "core/compare_rule.hpp"

namespace FileUtils {

bool SameRule::same_times(std::int64_t left, std::int64_t right) const
{
    if (compare != Compare::time) {
        return true;
    }
    const std::int64_t apart = left > right ? left - right : right - left;
    if (apart <= time_tolerance) {
        return true;
    }
    const std::int64_t off_an_hour = apart > hour_shift ? apart - hour_shift : hour_shift - apart;
    return off_an_hour <= time_tolerance;
}

bool SameRule::same_file(const EntryStat& left, const EntryStat& right) const
{
    return left.kind == EntryKind::file && right.kind == EntryKind::file && left.size == right.size &&
           same_times(left.mtime, right.mtime);
}

bool SameRule::same_entry(const EntryStat& left, const EntryStat& right) const
{
    if (left.kind == EntryKind::file) {
        return same_file(left, right);
    }
    return left.kind == EntryKind::folder && right.kind == EntryKind::folder;
}

std::string_view compare_name(Compare compare)
{
    switch (compare) {
    case Compare::size:
        return "size";
    case Compare::time:
        return "time";
    case Compare::contents:
        return "contents";
    }
    return "size";
}

std::optional<Compare> compare_named(std::string_view name)
{
    if (name == "size") {
        return Compare::size;
    }
    if (name == "time") {
        return Compare::time;
    }
    if (name == "contents") {
        return Compare::contents;
    }
    return std::nullopt;
}

} // namespace FileUtils
