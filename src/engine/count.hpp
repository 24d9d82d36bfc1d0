// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/tree_reader.hpp"
#include "engine/progress.hpp"

#include <cstdint>
#include <stop_token>
#include <string>

namespace FileSync {

struct CountResult {
    std::int64_t match_correct = 0;
    std::int64_t match_incorrect = 0;
    std::int64_t non_match = 0;
    std::uint64_t match_correct_size = 0;
    std::uint64_t match_incorrect_size = 0;
    std::uint64_t non_match_size = 0;
    bool superseded = false; // a newer count took over (or the window closed)

    std::int64_t total() const { return match_correct + match_incorrect + non_match; }
};

// Counts the entries below the item on both sides, telling the figures so
// far every 123 entries and once at the end. Stops without another word as
// soon as a stop is asked for (a newer count supersedes this one so).
// Read-only: an entry that vanishes or cannot be measured counts as not
// present.
// `right_left_out`: a folder name directly in `dir2` that is not counted
// (the versions a mirror keeps there).
// The right-hand side is read on a thread of its own, ahead of the left;
// `reading` sets its bounds (tests: a starter that refuses, and hooks). When
// no thread can be had, one thread reads both sides in turn, to the same figures.
CountResult count_directory_comparison(const std::string& dir1, const std::string& dir2, CountProgress& progress,
                                       std::stop_token stop, const std::string& right_left_out = {},
                                       const FileUtils::TreeReaderOptions& reading = {});

} // namespace FileSync
