// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "engine/status_panel.hpp"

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

// The three-line summary: up to date, out of date, and present on one side only.
std::string count_summary(const CountResult& count);

// Counts the entries below the item on both sides, refreshing the summary and
// the file bar's maximum every 123 entries. Stops without another change as
// soon as a stop is asked for (a newer count supersedes this one so).
// Read-only: an entry that vanishes or cannot be measured counts as not
// present.
// `right_left_out`: a folder name directly in `dir2` that is not counted
// (the versions a mirror keeps there).
CountResult count_directory_comparison(const std::string& dir1, const std::string& dir2, StatusPanel& panel,
                                       std::stop_token stop, const std::string& right_left_out = {});

} // namespace FileSync
