// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/exclude_patterns.hpp"
#include "core/folder.hpp"

#include <atomic>
#include <cstdint>
#include <optional>
#include <string_view>

namespace FileUtils {

// What beyond the kind and the size makes two files the same. `size` is the
// default: a file edited in place at the same size is then never copied
// again, which `time` catches. `contents` is for the tree check alone: the
// bytes of files of one size are read and compared, times play no part.
enum class Compare : std::uint8_t { size, time, contents };

// How far apart two modification times may be and still be one time: FAT
// keeps times to 2 seconds, and some drives report every time an hour off
// once daylight saving time begins or ends.
inline constexpr std::int64_t time_tolerance = 2;
inline constexpr std::int64_t hour_shift = 3600;

// The one rule for "the same", asked by the tree check, the count, the
// marking pass and the mirror, so that they always agree. Kinds first: a
// left file (links followed) matches only a right-hand file, a left folder
// only a right-hand folder (whose contents are compared apart); a right-hand
// link, pipe or device is never a copy, and a left entry that is none of a
// file or a folder is never copied. Then sizes, then with `time` the
// modification times.
struct SameRule {
    Compare compare = Compare::size;
    // With `contents`: counts the bytes read on the left as the check goes
    // (its progress), when given. Read from any thread.
    std::atomic<std::uint64_t>* contents_read = nullptr;
    // What the user leaves out below the item, on both sides alike: neither
    // compared nor counted as a difference. None when null; it outlives
    // every operation it is handed to.
    const ExcludePatterns* excluded = nullptr;

    // Whether the entry at `relative` (below the item, '/' between names)
    // is left out.
    bool leaves_out(std::string_view relative, bool folder) const
    {
        return excluded != nullptr && excluded->excludes(relative, folder);
    }

    bool wants_times() const { return compare == Compare::time; }
    // Whether files of one size are to be read and compared byte by byte.
    bool reads_contents() const { return compare == Compare::contents; }
    // Whether two modification times (seconds) are one by this rule: always
    // with `size`; with `time` within the tolerance, or a whole hour apart
    // within the tolerance.
    bool same_times(std::int64_t left, std::int64_t right) const;
    // Whether the right-hand entry is a copy of the left one, as an entry:
    // a file of a file (size, time), a folder of a folder.
    bool same_entry(const EntryStat& left, const EntryStat& right) const;
    // A file beside a file: the same size, and the same time when asked for.
    bool same_file(const EntryStat& left, const EntryStat& right) const;
};

// The rule's name as the command line and the settings spell it.
std::string_view compare_name(Compare compare);
// The rule a name spells; empty for an unknown name.
std::optional<Compare> compare_named(std::string_view name);

} // namespace FileUtils
