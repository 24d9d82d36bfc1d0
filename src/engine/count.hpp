// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "core/tree_reader.hpp"
#include "engine/progress.hpp"

#include "core/fs_error.hpp"

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace FileSync {

// The most folders a count names as not seen: a failing drive may make
// thousands; the first ones tell the user where to look.
inline constexpr std::size_t most_unseen = 100;

struct CountResult {
    std::int64_t match_correct = 0;
    std::int64_t match_incorrect = 0;
    std::int64_t non_match = 0;
    std::uint64_t match_correct_size = 0;
    std::uint64_t match_incorrect_size = 0;
    std::uint64_t non_match_size = 0;
    bool superseded = false; // a newer count took over (or the window closed)
    // The folders, on either side, that are there but could not be opened or
    // listed (the first `most_unseen` of them; `unseen_total` counts all),
    // the item itself included: what lies below them is not known, and is
    // counted as on one side only. A root that could not be listed leads.
    std::vector<FileUtils::Failure> unseen;
    std::int64_t unseen_total = 0;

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
// `rule`: what makes two files the same.
CountResult count_directory_comparison(const std::string& dir1, const std::string& dir2, CountProgress& progress,
                                       std::stop_token stop, const std::string& right_left_out = {},
                                       const FileUtils::TreeReaderOptions& reading = {},
                                       const FileUtils::SameRule& rule = {});

} // namespace FileSync
