// SPDX-License-Identifier: Apache-2.0
#pragma once

#include "core/compare_rule.hpp"
#include "ui/update_queue.hpp"

#include <cstdint>
#include <memory>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

// What one marking pass reads: its own copies, so a later refresh can
// replace the window's names and roots while the pass runs.
struct MarkingInput {
    std::uint64_t generation = 0;
    std::vector<std::string> items; // the merged list, sorted
    std::set<std::string> left_names;
    std::set<std::string> right_names;
    std::string left_root;
    std::string right_root;
    FileUtils::SameRule rule; // what makes an item the same on both sides
    // What `rule.excluded` points at, held while the pass runs.
    std::shared_ptr<const FileUtils::ExcludePatterns> patterns;
};

// Marks each item as the same on both sides or not, posting one message per
// item and a final "done". The pass lists each root once: a file pair whose
// listings tell their sizes (Windows) is marked from them with no question
// per item, so its marker is as fresh as that listing (the next pass
// refreshes it). An item whose comparison fails (an entry vanished or
// unreadable) is marked different and the pass goes on. A stop request (a
// newer refresh, or the window closing) ends the pass at the next item, or
// inside a tree check, without "done".
void compare_directories(const MarkingInput& input, UpdateQueue& queue, std::stop_token stop);
